#include "cgame/cg_services_weapons.h"

#include <cstring>

#include "cgame/cg_main.h"
#include "cgame/cg_weapon_options.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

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

float R_ScaleLodDist(float distance, int)
{
    return distance;
}

void CL_ConsolePrint(int, int channel, const char *text, int, int, int)
{
    Com_Printf(static_cast<conChannel_t>(channel), "%s", text);
}
