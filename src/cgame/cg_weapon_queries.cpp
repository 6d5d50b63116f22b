/*
 * Works out, from player states, client info and entities, which weapon is in view and whether a
 * missile or remote view has taken over. Weapon{0} stands for no weapon, so results are tested by
 * index before a definition is read. Locked and attached entity numbers are range-checked before
 * CG_GetEntity sees them. CG_GetPlayerViewWeapon builds on the seat and turret lookups, and
 * CG_IsRemoteViewActive on the missile and seat ones. Nothing is cached: an answer follows the
 * state at the time of the call.
 */
#include "cgame/cg_weapon_queries.h"

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapons.h"
#include "cgame/cg_vehicle.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xanim.h"

namespace {

constexpr int kSnapshotEntities = 1024;
constexpr int kMaxClients = 18;
constexpr int kLinkFlagsWeaponViewOnly = 4;
constexpr int kGuidedHellfire = 2;
constexpr int kGuidedTv = 6;

const player_state_t &PredictedState(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    return cgameGlob->predictedPlayerState;
}

// The snapshot entity a player state names; null for none or a number outside the snapshot
// entities (the number comes from the network).
const centity_t *LockedEntity(int localClientNum, int entityNum)
{
    if (entityNum < 0 || entityNum >= kSnapshotEntities || entityNum == ENTITYNUM_NONE)
        return nullptr;
    return CG_GetEntity(localClientNum, entityNum);
}

bool EntityValid(const centity_t *cent)
{
    // Null is accepted, so a result of LockedEntity can be passed straight in.
    return cent && (cent->flags & CENT_FLAG_NEXT_VALID);
}

// Seats count from 1 but gunnerWeaponIndex counts from 0, so seat 1 reads entry 0. A null
// definition or a seat outside 1..VEH_GUNNERS gives no weapon.
Weapon GunnerSeatWeapon(const VehicleDef *def, int seat)
{
    if (!def || seat < 1 || seat > VEH_GUNNERS)
        return Weapon{0};
    return BG_MakeWeapon(def->gunnerWeaponIndex[seat - 1] & 0xFF);
}

} // namespace

// A vehicle that disables the player's weapons is asked first, then a turret. If that yields no
// weapon, the viewmodel weapon is the fallback, as it is on foot.
Weapon CG_GetPlayerViewWeapon(const player_state_t *ps, int localClientNum)
{
    ASSERT(ps);
    Weapon weapon{0};
    if (BG_PlayerWeaponsDisabledInVehicle(ps))
        weapon = CG_GetVehicleSeatWeapon(ps, localClientNum);
    else if (ps->eFlags & EF_TURRET)
        weapon = CG_GetViewTurretWeapon(localClientNum);
    if (!BG_GetWeaponIndex(weapon))
        weapon = BG_GetViewmodelWeapon(ps);
    return weapon;
}

// Reads the local client's predicted state, not a state handed in by the caller. Both the turret
// flag and a view lock are needed before the locked entity is taken for the turret.
Weapon CG_GetViewTurretWeapon(int localClientNum)
{
    const player_state_t &ps = PredictedState(localClientNum);
    if (!(ps.eFlags & EF_TURRET) || !ps.viewlocked)
        return Weapon{0};
    const centity_t *turret = LockedEntity(localClientNum, ps.viewlocked_entNum);
    return turret ? turret->nextState.weapon : Weapon{0};
}

Weapon CG_GetVehicleSeatWeapon(const player_state_t *ps, int localClientNum)
{
    ASSERT_MSG(ps, "(ps)");
    if (!BG_WeaponsDisabledInVehicle(ps->eFlags))
        return Weapon{0};
    const centity_t *vehicle = LockedEntity(localClientNum, ps->viewlocked_entNum);
    if (!vehicle)
        return Weapon{0};
    const VehicleDef *def = CG_GetVehicleDef(vehicle);
    // A gunner's weapon comes from the vehicle definition alone; the weapon carried by the vehicle
    // entity is not consulted.
    if (ps->vehiclePos >= 1 && ps->vehiclePos <= VEH_GUNNERS)
        return GunnerSeatWeapon(def, ps->vehiclePos);
    if (ps->vehiclePos != 0)
        return Weapon{0};
    // Position 0 is left here. The weapon on the vehicle entity wins over the gun that the
    // definition gives the driver.
    if (BG_GetWeaponIndex(vehicle->nextState.weapon))
        return vehicle->nextState.weapon;
    // driverControlledGunPos counts from 0 and a negative value means none: 2 is passed on as seat
    // 3, which reads gunnerWeaponIndex[2].
    if (def && def->driverControlledGunPos >= 0)
        return GunnerSeatWeapon(def, def->driverControlledGunPos + 1);
    return Weapon{0};
}

Weapon CG_GetMeleeAttackWeapon(const player_state_t *ps, int)
{
    ASSERT(ps);
    // The held weapon is checked as known before its melee property is read; otherwise the
    // separate melee weapon is the answer.
    return BG_IsKnownWeapon(ps->weapon) && BG_WeaponIsMeleeCapable(ps->weapon) ? ps->weapon : ps->meleeWeapon;
}

Weapon CG_GetClientWeapon(int clientNum, int localClientNum)
{
    ASSERT_MSG(clientNum >= 0 && clientNum < kMaxClients, "(clientNum >= 0 && clientNum < 18)");
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT_MSG(cgameGlob, "(cgameGlob)");
    const cg_client_info_t &ci = cgameGlob->clientinfo[clientNum];
    const int vehicleNum = ci.attachedVehEntNum;
    // An attached client never falls through to its own entity's weapon: outside the gunner seats,
    // or with an invalid vehicle entity, the answer is no weapon.
    if (vehicleNum != ENTITYNUM_NONE && vehicleNum >= 0 && vehicleNum < kSnapshotEntities) {
        const centity_t *vehicle = CG_GetEntity(localClientNum, vehicleNum);
        if (ci.attachedVehSeat >= 1 && ci.attachedVehSeat <= VEH_GUNNERS && EntityValid(vehicle))
            return GunnerSeatWeapon(CG_GetVehicleDef(vehicle), ci.attachedVehSeat);
        return Weapon{0};
    }
    if (!ci.infoValid)
        return Weapon{0};
    // The client's weapon as its entity carries it.
    return CG_GetEntity(localClientNum, clientNum)->nextState.weapon;
}

bool CG_TurretHasAdsOverlay(int localClientNum)
{
    const Weapon turret = BG_KnownWeaponOrNone(CG_GetViewTurretWeapon(localClientNum));
    return BG_GetWeaponIndex(turret) && BG_GetAdsOverlayShader(turret);
}

// The missile is the entity the view is locked to under EF2_REMOTE_CONTROL. It must be valid in
// the next snapshot and its weapon must have the guided type kGuidedHellfire; a missing client
// state also gives no weapon.
Weapon CG_GetMissileCameraWeapon(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return Weapon{0};
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (!(static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL))
        return Weapon{0};
    const centity_t *missile = LockedEntity(localClientNum, ps.viewlocked_entNum);
    if (!EntityValid(missile))
        return Weapon{0};
    const Weapon weapon = BG_KnownWeaponOrNone(missile->nextState.weapon);
    if (!BG_GetWeaponIndex(weapon) || BG_GetWeaponDef(weapon)->guidedMissileType != kGuidedHellfire)
        return Weapon{0};
    return weapon;
}

bool CG_IsGuidedMissileView(const player_state_t *ps)
{
    ASSERT(ps);
    const Weapon weapon = BG_KnownWeaponOrNone(ps->weapon);
    const bool tvGuided =
        BG_GetWeaponIndex(weapon) && BG_GetWeaponDef(weapon)->guidedMissileType == kGuidedTv && ps->fWeaponPosFrac >= 0.5f;
    if (!(static_cast<uint32_t>(ps->eFlags2) & EF2_GUIDED_MISSILE_CAMERA) && !tvGuided)
        return false;
    // Being eligible is not enough: the view must be nearly fully raised or locked to an entity. A
    // TV-guided weapon at 0.6 passes the test above but counts here only with a locked entity; at
    // 0.97 it counts without one.
    return ps->fWeaponPosFrac >= 0.95f || ps->viewlocked_entNum != ENTITYNUM_NONE;
}

// Three cases count: a steered missile, a weapon-view flag or link flag, and a vehicle seat under
// remote control whose weapon is TV guided. The last needs a locked entity, since the seat weapon
// is read from it.
bool CG_IsRemoteViewActive(int localClientNum)
{
    if (BG_GetWeaponIndex(CG_GetMissileCameraWeapon(localClientNum)))
        return true;
    const player_state_t &ps = PredictedState(localClientNum);
    const uint32_t eFlags2 = static_cast<uint32_t>(ps.eFlags2);
    if ((eFlags2 & EF2_WEAPON_VIEW) || (ps.linkFlags & kLinkFlagsWeaponViewOnly))
        return true;
    if (!(eFlags2 & EF2_REMOTE_CONTROL) || ps.viewlocked_entNum == ENTITYNUM_NONE ||
        !BG_PlayerWeaponsDisabledInVehicle(&ps))
        return false;
    const Weapon seat = BG_KnownWeaponOrNone(CG_GetVehicleSeatWeapon(&ps, localClientNum));
    return BG_GetWeaponIndex(seat) && BG_WeaponIsTvGuided(seat);
}

bool CG_HasEFlags2Bit4(const player_state_t *ps)
{
    ASSERT(ps);
    return static_cast<uint32_t>(ps->eFlags2) & EF2_HUD_OFF;
}

Weapon CG_GetWeaponForName(const char *name)
{
    if (!name || !name[0])
        return Weapon{0};
    // Only weapons already registered are found; nothing is loaded.
    return BG_GetWeaponForName(name, BG_FindWeaponIndexForName);
}

void CG_DumpViewModelAnims(int localClientNum)
{
    const Weapon weapon = BG_GetViewmodelWeapon(&PredictedState(localClientNum));
    const viewModelInfo_t *info = CG_GetViewModelInfo(localClientNum);
    // Both a weapon and a built view model are needed, as the animations are displayed from the
    // model's DObj.
    if (BG_GetWeaponIndex(weapon) && info->viewModelDObj)
        XAnimDisplay(info->viewModelDObj, "");
}
