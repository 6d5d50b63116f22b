/*
 * Manages a small fixed set of shader constants, in which bit n of usedMask says whether slot n
 * holds anything. Names are turned into constant numbers through the material code-constant table,
 * and the numbers into slots by a search of the set. The setters write through one checked slot
 * accessor and change only slots already in use; none of them claims a slot. A caller thus finds
 * the slot by name first and then sets its value.
 */
#include "gfx_d3d/r_shader_constant_set.h"

#include <cstring>

#include "gfx_d3d/r_material_args.h"

void R_ShaderConstantSetClear(GfxShaderConstantSet *set)
{
    // Only the mask is cleared. Old constants and values stay in memory but no longer count,
    // because the readers here test the mask first.
    set->usedMask = 0;
}

bool R_ShaderConstantSetIsUsed(const GfxShaderConstantSet *set)
{
    return set->usedMask != 0;
}

void R_ShaderConstantSetCopy(const GfxShaderConstantSet *from, GfxShaderConstantSet *to)
{
    to->usedMask = from->usedMask;
    for (int slot = 0; slot < GFX_SHADER_CONSTANT_SET_SLOTS; ++slot) {
        // Unused slots are skipped, so the target keeps its old contents there: mask 0x5 copies
        // slots 0 and 2 only.
        if (!(from->usedMask & (1u << slot)))
            continue;
        to->constants[slot] = from->constants[slot];
        std::memcpy(to->values[slot], from->values[slot], sizeof(to->values[slot]));
    }
}

static int R_CodeConstantForName(const char *name)
{
    int count;
    const CodeSourceInfo *table = Material_CodeConstantTable(&count);
    for (int i = 0; i < count; ++i) {
        // Entries with members are passed over, even when the name matches. The low byte of the
        // index gives a result from 0 to 255, which cannot be mistaken for the -1 of a failed
        // search.
        if (!table[i].members && !std::strcmp(table[i].name, name))
            return table[i].index & 0xFF;
    }
    return -1;
}

int R_ShaderConstantSetFindIndex(const GfxShaderConstantSet *set, const char *name)
{
    const int constant = R_CodeConstantForName(name);
    // An unknown name ends here; a known name whose constant is not in the set gives the same -1
    // further down.
    if (constant < 0)
        return -1;
    for (int slot = 0; slot < GFX_SHADER_CONSTANT_SET_SLOTS; ++slot) {
        // The used bit must be tested too, since a cleared slot may still hold a matching constant
        // number.
        if ((set->usedMask & (1u << slot)) && set->constants[slot] == constant)
            return slot;
    }
    return -1;
}

static float *R_ShaderConstantSetSlot(GfxShaderConstantSet *set, int slot)
{
    // The cast turns a negative slot into a huge number, so one comparison covers both ends. It
    // must come before the shift, which needs a valid slot.
    if (static_cast<unsigned>(slot) >= GFX_SHADER_CONSTANT_SET_SLOTS || !(set->usedMask & (1u << slot)))
        return nullptr;
    return set->values[slot];
}

bool R_ShaderConstantSetSetVector(GfxShaderConstantSet *set, int slot, const float value[4])
{
    return R_ShaderConstantSetSetFloat4(set, slot, value[0], value[1], value[2], value[3]);
}

bool R_ShaderConstantSetSetFloat4(GfxShaderConstantSet *set, int slot, float x, float y, float z, float w)
{
    float *v = R_ShaderConstantSetSlot(set, slot);
    // False means nothing was written.
    if (!v)
        return false;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
    return true;
}

static bool R_ShaderConstantSetSetComponent(GfxShaderConstantSet *set, int slot, int component, float value)
{
    float *v = R_ShaderConstantSetSlot(set, slot);
    if (!v)
        return false;
    // The component is not checked; the four callers below pass 0 to 3. The other three components
    // keep their values.
    v[component] = value;
    return true;
}

bool R_ShaderConstantSetSetX(GfxShaderConstantSet *set, int slot, float value)
{
    return R_ShaderConstantSetSetComponent(set, slot, 0, value);
}

bool R_ShaderConstantSetSetY(GfxShaderConstantSet *set, int slot, float value)
{
    return R_ShaderConstantSetSetComponent(set, slot, 1, value);
}

bool R_ShaderConstantSetSetZ(GfxShaderConstantSet *set, int slot, float value)
{
    return R_ShaderConstantSetSetComponent(set, slot, 2, value);
}

bool R_ShaderConstantSetSetW(GfxShaderConstantSet *set, int slot, float value)
{
    return R_ShaderConstantSetSetComponent(set, slot, 3, value);
}
