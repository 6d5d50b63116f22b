#include "cgame/cg_services_weaponsound.h"

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_autosims.h"
#include "cgame/cg_local.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "clientscript/scr_stringlist.h"
#include "universal/com_vector.h"

namespace {

constexpr int kPerkRateOfFire = 52;
constexpr int kOtherFlagsViewer = 6;
int s_nearMissCalls;

} // namespace

void CG_FireWeaponSoundStandIn(int localClientNum, centity_t *cent, int event, int eventParm, const char *tagName,
                               Weapon overrideWeapon, const player_state_t *ps, bool leftHand)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap || !cent || !ps)
        return;
    const Weapon weapon = BG_GetWeaponIndex(overrideWeapon) ? overrideWeapon : cent->nextState.weapon;
    if (!BG_GetWeaponIndex(weapon) || !BG_ValidateWeaponNumber(weapon) || !BG_GetWeaponVariantDef(weapon))
        return;
    const int number = cent->nextState.number;
    const player_state_t &viewer = cgameGlob->nextSnap->ps;
    const bool isPlayer = (viewer.otherFlags & kOtherFlagsViewer) && viewer.clientNum == number;
    const bool firstPerson = cent->nextState.eType == ET_PLAYER && CG_LocalClientNumFromClientNum(number) >= 0;
    vec3_t axis[3];
    AnglesToAxis(cent->pose.angles, axis);
    const bool lastShot = event == EV_FIRE_WEAPON_LASTSHOT || event == EV_FIRE_WEAPON_LASTSHOT_LEFT;
    const bool burstFirstShot = BG_IsBurstFireType(BG_GetWeaponFireType(weapon)) && eventParm == 1;
    const bool rof = BG_HasPerk(ps->perks, kPerkRateOfFire) || BG_WeaponHasPerk(BG_GetViewmodelWeapon(ps), kPerkRateOfFire);
    CG_WeaponFireSingle(localClientNum, CG_MakeSoundEntHandle(localClientNum, number), weapon, isPlayer, firstPerson,
                        leftHand, lastShot, cent->pose.origin, axis[0], tagName ? SL_FindString(tagName) : 0, rof,
                        event == EV_FIRE_WEAPON_SCRIPTED, burstFirstShot);
}

void CG_PlayFakeFireNearMiss(int, const float *, const float *)
{
    ++s_nearMissCalls;
}

int CG_FakeFireNearMissStandInCalls()
{
    return s_nearMissCalls;
}

void CG_ResetFakeFireNearMissStandIn()
{
    s_nearMissCalls = 0;
}
