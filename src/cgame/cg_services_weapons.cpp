#include "cgame/cg_services_weapons.h"

#include <cstring>

#include "cgame/cg_weapon_options.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "qcommon/com_print.h"

namespace {

// The code constants of the weapon parameters, as the renderer numbers them.
struct WeaponParamConstant {
    const char *name;
    uint8_t code;
};
constexpr WeaponParamConstant WEAPON_PARAM_CONSTANTS[] = {
    {"weaponParam0", 179}, {"weaponParam1", 180}, {"weaponParam2", 181}, {"weaponParam3", 182},
    {"weaponParam4", 183}, {"weaponParam5", 184}, {"weaponParam6", 185},
};

} // namespace

bool CG_WeaponOptionsSuitWeapon(uint32_t options, Weapon weapon)
{
    return CG_IsWeaponRenderOptionsValid(options, weapon);
}

void CG_PrepareWeaponOptionMaterials(uint32_t options, Weapon weapon)
{
    CG_PrintWeaponRenderOptions(options, weapon);
}

void CG_GetWeaponImpactEffects(int, int, const FxEffectDef **effect, unsigned int *soundId)
{
    *effect = nullptr;
    *soundId = 0;
}

void CG_ComputeLocalPlayerAimTrace(BulletHitInfo *, int, int *count)
{
    *count = 0;
}

float R_ScaleLodDist(float distance, int)
{
    return distance;
}

int R_ShaderConstantSetAddConstant(GfxShaderConstantSet *set, const char *name)
{
    int code = -1;
    for (const WeaponParamConstant &constant : WEAPON_PARAM_CONSTANTS) {
        if (!std::strcmp(constant.name, name))
            code = constant.code;
    }
    if (code < 0)
        return -1;
    int freeSlot = -1;
    for (int slot = 0; slot < GFX_SHADER_CONSTANT_SET_SLOTS; ++slot) {
        const bool used = (set->usedMask & (1u << slot)) != 0;
        if (used && set->constants[slot] == code)
            return slot;
        if (!used && freeSlot < 0)
            freeSlot = slot;
    }
    if (freeSlot < 0)
        return -1;
    set->usedMask = static_cast<uint8_t>(set->usedMask | (1u << freeSlot));
    set->constants[freeSlot] = static_cast<uint8_t>(code);
    std::memset(set->values[freeSlot], 0, sizeof(set->values[freeSlot]));
    return freeSlot;
}

void CL_ConsolePrint(int, int channel, const char *text, int, int, int)
{
    Com_Printf(static_cast<conChannel_t>(channel), "%s", text);
}

bool CG_IsEmpActive(int)
{
    return false;
}

bool CG_IsRangefinderTargetLocked(int)
{
    return false;
}
