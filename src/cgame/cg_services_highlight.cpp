/*
 * Picks one of two infrared flag values by a dvar read on each call, and passes the sonar range
 * query on to the weapon properties.
 */
#include "cgame/cg_services_highlight.h"

#include "bgame/bg_weapon_props.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"

namespace {

constexpr unsigned int kInfraredDefaultMaterial = 128;
// 384 is 256 + 128, so bit 128 is set in either answer and cannot tell the two apart.
constexpr unsigned int kInfraredMaterials = 384;

} // namespace

unsigned int CG_GetInfraredMaterialFlags()
{
    return CG_DvarBool("cg_infraredUseDefaultMaterial", false) ? kInfraredDefaultMaterial : kInfraredMaterials;
}

float BG_GetWeaponSonarRange(Weapon weapon)
{
    return BG_GetMmsMaxDist(weapon);
}
