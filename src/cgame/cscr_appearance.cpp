/*
 * Carries out the client script methods that change an entity's model, scale, attachments,
 * visibility, compass icon, surface and trigger settings. A handler turns its scr_entref_t into a
 * centity_t, returns without a change when that gives null, checks its arguments where needed and
 * then mostly writes into cent->scriptLooks. Those fields are the state the methods share, and
 * CScr_GetEntityScale and CScr_GetEntityRenderFlags turn two of them into values for drawing.
 * CScr_SetModel instead writes nextState.index and drops the entity's DObj, and CScr_LaunchRagdoll
 * hands its velocity straight on.
 */
#include "cgame/cscr_appearance.h"

#include <cmath>
#include <cstdlib>

#include "cgame/cg_dobj.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_main.h"
#include "cgame/cg_ragdoll.h"
#include "cgame/cg_spawn.h"
#include "cgame/cscr_methods.h"
#include "cgame/cg_ents_links.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "sound/snd_banks.h"
#include "universal/com_surfacetypes.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
// These two constants belong together: 10 x 6553.5 is 65535, the top of a uint16_t. A larger
// maximum needs a smaller unit, or the stored scale would wrap.
constexpr float kMaxScale = 10.0f;
constexpr float kScaleUnit = 6553.5f;
constexpr int kMaterialType2D = 7;

// "*" and a number: that model; false for any other name.
} // namespace

centity_t *CScr_GetDirectSelf(scr_entref_t entref)
{
    // The client number is range-checked before it is used to look up that client's globals, so
    // the order of these tests matters.
    if (entref.classnum != CLASS_NUM_ENTITY || entref.entnum >= CSCR_MAX_ENTITIES ||
        entref.client >= MAX_LOCAL_CLIENTS || !CG_GetLocalClientGlobals(entref.client)) {
        Scr_ObjectError(kInst, "not an entity");
        return nullptr;
    }
    return CG_GetEntity(entref.client, entref.entnum);
}

int CScr_ScriptMoverModelArg(int localClientNum, centity_t *cent, const char *name, unsigned int paramIndex)
{
    if (name[0] == '*') {
        // A brush model by number: only numbers the model table holds.
        char *end = nullptr;
        const long number = std::strtol(name + 1, &end, 10);
        // "*12" gives 12. A lone "*" leaves end at name + 1 and "*3x" leaves it on the x, so both
        // are errors, as is a number at or past CG_GAME_MODELS.
        if (end == name + 1 || *end || number < 0 || number >= CG_GAME_MODELS) {
            Scr_ParamErrorf(kInst, paramIndex, "model '%s' is not a brush model number", name);
            return -1;
        }
        return static_cast<int>(number);
    }
    const int model = CG_FindModelIndex(name, localClientNum);
    if (model < 0 || model >= CG_GAME_MODELS) {
        Scr_Error(kInst, Scr_FormatErrorText("model '%s' not precached\n", name).text, true);
        return -1;
    }
    // Reached only by a model found by name; a "*N" model has returned above with the entity's
    // flags untouched.
    cent->flags |= CSCR_CENT_FLAG_PRECACHED_MODEL;
    return model;
}

void CScr_SetModel(scr_entref_t entref)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    if (cent->nextState.eType != ET_SCRIPTMOVER) {
        Scr_Error(kInst, "SetModel can only be called on a script mover\n", true);
        return;
    }
    const char *name = Scr_GetString(kInst, 0);
    if (!name[0]) {
        cent->nextState.index = 0;
        return;
    }
    const int model = CScr_ScriptMoverModelArg(entref.client, cent, name, 0);
    // The script error is already raised, so the entity keeps its old index and DObj.
    if (model < 0)
        return;
    cent->nextState.index = static_cast<uint16_t>(model);
    // The entity pass makes the animated model again from the new index.
    CG_FreeEntityDObj(entref.client, cent->nextState.number);
}

void CScr_SetScale(scr_entref_t entref)
{
    centity_t *cent = CScr_GetDirectSelf(entref);
    if (!cent)
        return;
    if (cent->nextState.eType != ET_SCRIPTMOVER) {
        Scr_Error(kInst, "Can only set scale on script movers", false);
        return;
    }
    const float scale = Scr_GetFloat(kInst, 0);
    // The 16-bit scale holds 0..10; anything else would wrap.
    if (!(scale >= 0.0f && scale <= kMaxScale)) {
        Scr_ParamErrorf(kInst, 0, "scale %g is not 0..10", scale);
        return;
    }
    // Rounds to the nearest step: 2 is stored as 13107 and reads back as 2, while 1.5 is stored as
    // 9830 and reads back as about 1.49996. A positive scale below about 0.000076 rounds to 0,
    // which CScr_GetEntityScale reads as 1.
    cent->scriptLooks.scale = static_cast<uint16_t>(std::lround(scale * kScaleUnit));
}

float CScr_GetEntityScale(const centity_t *cent)
{
    // The stored scale counts only on script movers; an entity of another type takes the 0 path
    // and gets 1.
    const uint16_t scale = cent->nextState.eType == ET_SCRIPTMOVER ? cent->scriptLooks.scale : 0;
    return scale ? static_cast<float>(scale) / kScaleUnit : 1.0f;
}

uint32_t CScr_GetEntityRenderFlags(const centity_t *cent)
{
    // The renderer draws such an entity's surfaces with the view model's.
    return (cent->scriptLooks.flags2 & CSCR_LOOKS_VIEWMODEL_RENDER) ? GFX_DRAW_FLAG_REGION_SEVEN : 0u;
}

void CScr_Attach(scr_entref_t entref)
{
    if (entref.classnum != CLASS_NUM_ENTITY) {
        Scr_ParamError(kInst, 0, "Attach param isn't an entity.");
        return;
    }
    centity_t *cent = CScr_GetDirectSelf(entref);
    if (!cent)
        return;
    const char *name = Scr_GetString(kInst, 0);
    const char *tag = Scr_GetNumParam(kInst) > 1 ? Scr_GetString(kInst, 1) : "tag_origin";
    const int model = CG_FindModelIndex(name, entref.client);
    // Index 0 is refused because a 0 in attachModels marks a free slot. Unlike CScr_SetModel, this
    // returns without raising a script error.
    if (model <= 0 || model >= CG_GAME_MODELS)
        return;
    CScrEntityLooks &looks = cent->scriptLooks;
    // The first free slot wins: one attach fills slot 0, the next fills slot 1, even with the same
    // model, and a third falls through to the error below the loop.
    for (int slot = 0; slot < CSCR_ATTACHMENTS; ++slot) {
        if (looks.attachModels[slot])
            continue;
        looks.attachModels[slot] = static_cast<uint16_t>(model);
        looks.attachTags[slot] = SL_GetString(tag, 0);
        return;
    }
    Scr_Error(kInst, Scr_FormatErrorText("failed to attach model '%s' to tag '%s'", name, tag).text, false);
}

void CScr_Show(scr_entref_t entref)
{
    if (centity_t *cent = CScr_GetDirectSelf(entref))
        cent->scriptLooks.hidden = false;
}

void CScr_Hide(scr_entref_t entref)
{
    if (centity_t *cent = CScr_GetDirectSelf(entref))
        cent->scriptLooks.hidden = true;
}

void CG_SetCompassIcon(centity_t *cent, const char *material)
{
    cent->flags |= CSCR_CENT_FLAG_COMPASS_ICON;
    cent->scriptLooks.compassIcon = Material_RegisterHandle(material, kMaterialType2D, false, -1);
}

void CScr_SetCompassIconMethod(scr_entref_t entref)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    CG_SetCompassIcon(cent, Scr_GetString(kInst, 0));
}

void CScr_LaunchRagdoll(scr_entref_t entref)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    vec3_t velocity;
    Scr_GetVector(kInst, 0, velocity);
    // A NaN or infinite component is stopped here, before it can reach the ragdoll launch.
    if (!Scr_IsFiniteVector(velocity)) {
        Scr_ParamError(kInst, 0, "velocity must be finite");
        return;
    }
    CG_LaunchEntityRagdoll(entref.client, cent, velocity);
}

void CScr_SetMaterialOverride(scr_entref_t entref)
{
    centity_t *cent = CScr_GetDirectSelf(entref);
    if (!cent)
        return;
    const int type = Com_SurfaceTypeFromName(Scr_GetString(kInst, 0));
    // A name whose type is zero or negative stores 0, the value CScr_ClearMaterialOverride writes,
    // so it also drops an earlier override.
    cent->scriptLooks.surfaceOverride = static_cast<uint8_t>(type > 0 ? type : 0);
}

void CScr_ClearMaterialOverride(scr_entref_t entref)
{
    if (centity_t *cent = CScr_GetDirectSelf(entref))
        cent->scriptLooks.surfaceOverride = 0;
}

void CScr_SetStepTriggerSound(scr_entref_t entref)
{
    centity_t *cent = CScr_GetDirectSelf(entref);
    if (!cent)
        return;
    cent->scriptLooks.stepTriggerSound = SND_GetAliasId(Scr_GetString(kInst, 0));
}

void CScr_ClearStepTriggerSound(scr_entref_t entref)
{
    if (centity_t *cent = CScr_GetDirectSelf(entref))
        cent->scriptLooks.stepTriggerSound = 0;
}

void CScr_SetAmbientTrigger(scr_entref_t entref)
{
    // The bits are ORed in, so classes already in the mask stay and a repeated call changes
    // nothing. The player and team 0 classes are not among those added.
    if (centity_t *cent = CScr_GetDirectSelf(entref))
        cent->scriptLooks.triggerClassMask |=
            CSCR_TRIGGER_CLASS_VEHICLE | CSCR_TRIGGER_CLASS_ACTOR_TEAM2 | CSCR_TRIGGER_CLASS_ACTOR_TEAM1;
}

void CScr_SetViewModelRenderFlag(scr_entref_t entref)
{
    centity_t *cent = CScr_GetDirectSelf(entref);
    if (!cent)
        return;
    // Client-only entities are numbered from CG_MAX_SNAPSHOT_ENTITIES up, so the difference is the
    // slot: 5 past the limit is slot 5. A snapshot entity gives a negative number, which must be
    // rejected before the slot lookup.
    const int fakeIndex = entref.entnum - CG_MAX_SNAPSHOT_ENTITIES;
    if (fakeIndex < 0 || !CG_FakeEntInUse(entref.client, fakeIndex)) {
        Scr_Error(kInst, "setviewmodelrenderflag can only be called on a client-only entity in use", false);
        return;
    }
    // Any nonzero argument sets the flag and zero clears it; the other bits of flags2 are kept
    // either way.
    if (Scr_GetInt(kInst, 0))
        cent->scriptLooks.flags2 |= CSCR_LOOKS_VIEWMODEL_RENDER;
    else
        cent->scriptLooks.flags2 &= ~static_cast<uint32_t>(CSCR_LOOKS_VIEWMODEL_RENDER);
}
