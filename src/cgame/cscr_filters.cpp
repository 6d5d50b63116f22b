/*
 * Fills, from client script methods, the post-process stage kept in the first local client's
 * CgameGlobals and the shader constant sets kept on entities. Handlers that take stage indexes
 * check them with IndexArgs, fetch the state with Filters, then write one entry; without a client
 * game they write nothing. A material must be mapped to an index with CScr_MapMaterial before a
 * pass or an overlay can take it. The two shader constant handlers work on self instead, and
 * repeat the write on the view model's set when self is the local player.
 */
#include "cgame/cscr_filters.h"

#include <cmath>
#include <initializer_list>

#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_visionsets.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "cgame/cscr_methods.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "gfx_d3d/r_material.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
// The stage belongs to the first local client.
constexpr int kLocalClient = 0;
constexpr int kVisionSetInfrared = 4;

const char kMapMaterialUsage[] = "USAGE: ent map_material( <material index 0-63 >, <material name>)\n";
const char kPassMaterialUsage[] =
    "USAGE: ent set_filter_pass_material( <filterindex 0-3>, <passindex 0-15>, <materialindex 0-63>, <targetindex "
    "0-4>, <sampler0index 0-4>, <sampler0index 0-4> )\n";
const char kPassMaterialMissing[] =
    "USAGE: ent set_filter_pass_material( <filterindex 0-3>, <passindex 0-15>, <materialindex 0-63>, <targetindex "
    "0-4>, <sampler0index 0-4>, <sampler0index 0-4> ) - no material at that index\n";
const char kPassEnabledUsage[] =
    "USAGE: ent set_filter_pass_enabled( <filterindex 0-3>, <passindex 0-16>, <enabled true/false> )\n";
const char kPassQuadsUsage[] =
    "USAGE: ent set_filter_pass_quads( <filterindex 0-3>, <passindex 0-15>, <passquads 0-400> )\n";
const char kPassConstantUsage[] = "USAGE: ent set_filter_pass_constant( <filterindex 0-3>, <passindex 0-16>, "
                                  "<constantindex 0-16>, <value> )\n";
const char kBitFlagUsage[] =
    "USAGE: ent set_filter_pass_constant( <filterindex 0-7>, <bitindex 0-31>, <setOrClear 0-1> )\n";
const char kOverlayEnabledUsage[] = "USAGE: ent set_overlay_enabled( <overlayindex 0-3>, <enable true/false> )\n";
const char kOverlayMaterialUsage[] =
    "USAGE: ent set_overlay_material( <overlayIndex 0-3>, <materialindex 0-63>, <sortindex 0-2> )\n";
const char kOverlayMaterialMissing[] = "USAGE: ent set_overlay_material( <overlayIndex 0-3>, <materialindex 0-63>, "
                                       "<sortindex 0-2> ) - no material at that index\n";
const char kOverlayConstantUsage[] =
    "USAGE: ent set_overlay_constant( <overlayindex 0-3>, <constantindex 0-16>, <value> )\n";

// The stage of the first local client; null without a client game.
CScrFilterState *Filters()
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(kLocalClient);
    return cgameGlob ? &cgameGlob->scriptFilters : nullptr;
}

// Reads the int arguments first..first+count-1 and checks each against its bound (exclusive);
// false after the usage error.
bool IndexArgs(unsigned int first, std::initializer_list<int> bounds, int *out, const char *usage)
{
    // The output needs one slot per bound, since accepted values are stored as the loop goes. With
    // bounds {8, 4, 64} and arguments 2, 5, 1, the 2 is stored, then 5 fails against 4: the error
    // is raised, the third argument is not read, and out keeps the 2. Callers therefore use the
    // output only after a true result.
    unsigned int i = first;
    for (const int bound : bounds) {
        const int value = Scr_GetInt(kInst, i);
        if (value < 0 || value >= bound) {
            Scr_Error(kInst, usage, false);
            return false;
        }
        *out++ = value;
        ++i;
    }
    return true;
}

// A finite float argument; false after the argument error.
bool FiniteArg(unsigned int index, float *out)
{
    *out = Scr_GetFloat(kInst, index);
    // The output already holds the rejected value here, so callers must leave on false before they
    // store it in the stage. An infinity or NaN is reported against its own argument index.
    if (!std::isfinite(*out)) {
        Scr_ParamError(kInst, index, "value must be a finite number");
        return false;
    }
    return true;
}

// The material mapped at the index; null after the error that none is.
Material *MappedMaterial(const CScrFilterState *state, int index, const char *missing)
{
    // The index is used unchecked, so it must have passed IndexArgs with CSCR_FILTER_MATERIALS
    // first.
    Material *material = state->materials[index];
    if (!material)
        Scr_Error(kInst, missing, false);
    return material;
}

// The resolved self, and for the local player's own entity the constant set its view model is
// drawn with (its snapshot entity's; self is the predicted one), else null.
centity_t *SelfWithPlayer(scr_entref_t entref, GfxShaderConstantSet **viewModel)
{
    *viewModel = nullptr;
    // The output was cleared before this lookup, so callers may test viewModel after any return.
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return nullptr;
    // The client comes from the entity reference, not from kLocalClient, so the view model belongs
    // to the client whose entity the script called on. Before the first snapshot there is no
    // player number to compare with, and viewModel stays null.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(entref.client);
    if (cgameGlob && cgameGlob->nextSnap && entref.entnum == cgameGlob->nextSnap->ps.clientNum)
        *viewModel = &CG_GetEntity(entref.client, entref.entnum)->scriptLooks.shaderConstants;
    return cent;
}

} // namespace

void CScr_MapMaterial(scr_entref_t)
{
    int index = 0;
    if (!IndexArgs(0, {CSCR_FILTER_MATERIALS}, &index, kMapMaterialUsage))
        return;
    const char *name = Scr_GetString(kInst, 1);
    CScrFilterState *state = Filters();
    // Mapping an index again replaces its table entry only. Passes and overlays copied the earlier
    // pointer, so they keep the old material until it is set on them again.
    if (state)
        state->materials[index] = Material_RegisterHandle(name, 0, false, -1);
}

void CScr_SetFilterPassMaterial(scr_entref_t)
{
    int args[3] = {};
    if (!IndexArgs(0, {CSCR_FILTERS, CSCR_FILTER_PASSES, CSCR_FILTER_MATERIALS}, args, kPassMaterialUsage))
        return;
    CScrFilterState *state = Filters();
    if (!state)
        return;
    // An index that is in range but has no material raises an error and leaves the pass as it was,
    // including its target and samplers.
    Material *material = MappedMaterial(state, args[2], kPassMaterialMissing);
    if (!material)
        return;
    // The pass stores the material pointer rather than the index. Its enabled flag, quads and
    // constants are not touched, so a script can set those before or after the material.
    CScrFilterPass &pass = state->passes[args[0]][args[1]];
    pass.material = material;
    pass.target = 0;
    pass.sampler0 = 0;
    pass.sampler1 = 0;
}

void CScr_SetFilterPassEnabled(scr_entref_t)
{
    int args[2] = {};
    if (!IndexArgs(0, {CSCR_FILTERS, CSCR_FILTER_PASSES}, args, kPassEnabledUsage))
        return;
    // Any nonzero integer enables the pass; the value is read before the state is looked up, so
    // its argument is consumed even without a client game.
    const bool enabled = Scr_GetInt(kInst, 2) != 0;
    if (CScrFilterState *state = Filters())
        state->passes[args[0]][args[1]].enabled = enabled ? 1 : 0;
}

void CScr_SetFilterPassQuads(scr_entref_t)
{
    int args[3] = {};
    // The bounds are exclusive, so the + 1 lets the full count through: 400 quads pass and 401
    // raises the usage error.
    if (!IndexArgs(0, {CSCR_FILTERS, CSCR_FILTER_PASSES, CSCR_FILTER_MAX_QUADS + 1}, args, kPassQuadsUsage))
        return;
    if (CScrFilterState *state = Filters())
        state->passes[args[0]][args[1]].quads = args[2];
}

void CScr_SetFilterPassConstant(scr_entref_t)
{
    int args[3] = {};
    float value = 0.0f;
    // The short circuit means the value is read only after all three indexes passed, so one bad
    // call raises one error.
    if (!IndexArgs(0, {CSCR_FILTERS, CSCR_FILTER_PASSES, CSCR_FILTER_CONSTANTS}, args, kPassConstantUsage) ||
        !FiniteArg(3, &value))
        return;
    if (CScrFilterState *state = Filters())
        state->passes[args[0]][args[1]].constants[args[2]] = value;
}

void CScr_SetFilterBitFlag(scr_entref_t)
{
    int args[2] = {};
    if (!IndexArgs(0, {CSCR_FILTERS, 32}, args, kBitFlagUsage))
        return;
    const bool set = Scr_GetInt(kInst, 2) != 0;
    CScrFilterState *state = Filters();
    if (!state)
        return;
    // The shift is done on an unsigned 1 because bit 31 is allowed. Setting bit 3 in flags 0x5
    // gives 0xD, and clearing it again gives 0x5; the other bits of the filter's word survive
    // either way.
    const uint32_t bit = 1u << args[1];
    state->flags[args[0]] = set ? (state->flags[args[0]] | bit) : (state->flags[args[0]] & ~bit);
}

void CScr_SetOverlayEnabled(scr_entref_t)
{
    int overlay = 0;
    if (!IndexArgs(0, {CSCR_OVERLAYS}, &overlay, kOverlayEnabledUsage))
        return;
    const bool enabled = Scr_GetInt(kInst, 1) != 0;
    if (CScrFilterState *state = Filters())
        state->overlays[overlay].enabled = enabled ? 1 : 0;
}

void CScr_SetOverlayMaterial(scr_entref_t)
{
    int args[3] = {};
    if (!IndexArgs(0, {CSCR_OVERLAYS, CSCR_FILTER_MATERIALS, CSCR_OVERLAY_SORTS}, args, kOverlayMaterialUsage))
        return;
    CScrFilterState *state = Filters();
    if (!state)
        return;
    // The lookup comes before both writes, so a failed call changes neither the overlay's material
    // nor its sort index.
    Material *material = MappedMaterial(state, args[1], kOverlayMaterialMissing);
    if (!material)
        return;
    state->overlays[args[0]].material = material;
    state->overlays[args[0]].sortIndex = args[2];
}

void CScr_SetOverlayConstant(scr_entref_t)
{
    int args[2] = {};
    float value = 0.0f;
    if (!IndexArgs(0, {CSCR_OVERLAYS, CSCR_FILTER_CONSTANTS}, args, kOverlayConstantUsage) || !FiniteArg(2, &value))
        return;
    // Constants live in the overlay itself, apart from its material, so changing the material
    // keeps them.
    if (CScrFilterState *state = Filters())
        state->overlays[args[0]].constants[args[1]] = value;
}

void CScr_SetInfraredVisionSet(scr_entref_t)
{
    const char *name = Scr_GetString(kInst, 0);
    // The name picks a vision file: it stays a plain file name.
    if (name[0] && !CG_IsSafeServerFileName(name)) {
        Scr_ParamErrorf(kInst, 0, "bad vision set name '%s'", name);
        return;
    }
    CScrFilterState *state = Filters();
    if (!state)
        return;
    // The copy is cut to fit the 64-byte field, terminator included. The vision set call below
    // gets the stored copy, so the state and the applied set carry the same name even when it was
    // cut.
    I_strlcpy(state->infraredVisionSet, name, sizeof(state->infraredVisionSet));
    CG_SetVisionSet(kLocalClient, kVisionSetInfrared, 0, state->infraredVisionSet, 0);
}

void CScr_SetSonarEnabled(scr_entref_t)
{
    Scr_GetInt(kInst, 0);
}

void CScr_ForceInfraredMaterialsStreaming(scr_entref_t)
{
    const bool force = Scr_GetInt(kInst, 0) != 0;
    if (CScrFilterState *state = Filters())
        state->forceInfraredMaterialsStreaming = force ? 1 : 0;
}

namespace {

// Reads x..w from argument first on, missing ones as 0; false after an argument error.
bool ConstantValues(unsigned int first, float values[4])
{
    // The argument count decides which components are read. With first 3 and five arguments, x and
    // y come from arguments 3 and 4, while z and w become 0.
    const unsigned int count = Scr_GetNumParam(kInst);
    for (unsigned int i = 0; i < 4; ++i) {
        values[i] = 0.0f;
        if (first + i < count && !FiniteArg(first + i, &values[i]))
            return false;
    }
    return true;
}

// Must succeed before a slot reaches MapConstant, which uses it both as an array index and as a
// shift count.
bool SlotArg(unsigned int index, int *slot)
{
    *slot = Scr_GetInt(kInst, index);
    if (*slot < 0 || *slot >= GFX_SHADER_CONSTANT_SET_SLOTS) {
        Scr_ParamErrorf(kInst, index, "shader constant slot %d is not 0..%d", *slot,
                        GFX_SHADER_CONSTANT_SET_SLOTS - 1);
        return false;
    }
    return true;
}

// Maps the named code constant to the slot of the set; false when the name is no code constant.
bool MapConstant(GfxShaderConstantSet *set, int slot, const char *name)
{
    // The name is resolved into an empty set, where the added constant lands in entry 0, and that
    // entry is then copied to the slot the script chose. An unknown name thus leaves the real set
    // unchanged. Slot 2 sets bit 0x4 of usedMask; a slot mapped before is overwritten.
    GfxShaderConstantSet probe{};
    if (R_ShaderConstantSetAddConstant(&probe, name) < 0)
        return false;
    set->constants[slot] = probe.constants[0];
    set->usedMask = static_cast<uint8_t>(set->usedMask | (1u << slot));
    return true;
}

} // namespace

void CScr_MapShaderConstant(scr_entref_t entref)
{
    GfxShaderConstantSet *viewModel = nullptr;
    // Argument 0 has to name a valid local client, but the entity and the view model both come
    // from entref.
    centity_t *cent = SelfWithPlayer(entref, &viewModel);
    if (!cent || CScr_GetLocalClientNumArg(0) < 0)
        return;
    int slot = 0;
    float values[4];
    if (!SlotArg(1, &slot))
        return;
    const char *name = Scr_GetString(kInst, 2);
    // All four values are read before anything is mapped, so a non-finite one cannot leave a slot
    // mapped without its values.
    if (!ConstantValues(3, values))
        return;
    GfxShaderConstantSet *set = &cent->scriptLooks.shaderConstants;
    // The script gets 0 for an unknown constant name and 1 once the slot is mapped. The earlier
    // exits push no result.
    if (!MapConstant(set, slot, name)) {
        Scr_AddInt(kInst, 0);
        return;
    }
    R_ShaderConstantSetSetFloat4(set, slot, values[0], values[1], values[2], values[3]);
    // The view model set needs its own mapping, since it is a separate set with its own usedMask.
    if (viewModel && MapConstant(viewModel, slot, name))
        R_ShaderConstantSetSetFloat4(viewModel, slot, values[0], values[1], values[2], values[3]);
    Scr_AddInt(kInst, 1);
}

// Changes the four values of a slot without choosing the constant it feeds; that choice is made in
// CScr_MapShaderConstant. Values start at argument 2 here, as there is no name argument, and
// components left out are written as 0 rather than kept.
void CScr_SetShaderConstant(scr_entref_t entref)
{
    GfxShaderConstantSet *viewModel = nullptr;
    centity_t *cent = SelfWithPlayer(entref, &viewModel);
    if (!cent || CScr_GetLocalClientNumArg(0) < 0)
        return;
    int slot = 0;
    float values[4];
    if (!SlotArg(1, &slot) || !ConstantValues(2, values))
        return;
    R_ShaderConstantSetSetFloat4(&cent->scriptLooks.shaderConstants, slot, values[0], values[1], values[2], values[3]);
    if (viewModel)
        R_ShaderConstantSetSetFloat4(viewModel, slot, values[0], values[1], values[2], values[3]);
}
