#pragma once
// Missiles in flight: nothing before their launch time, the projectile sound, the model, the
// flight effects started once ignition is due (and again after a demo rewinds past them), and the
// sensor grenade's pulses that sweep its targets one slot at a time.
#include "bgame/bg_weapons.h"
#include "cgame/cg_local.h"

struct WeaponDef;

enum : uint32_t {
    CENT_FLAG_FLIGHT_EFFECTS_STARTED = 1u << 7,
};

enum class CgFlightEffects {
    None,
    Start,
    Restart,
};
// What the flight effects do this frame: started once ignition is due, started again when the
// clock went back behind the last update.
CgFlightEffects CG_MissileFlightEffectsStep(bool started, int time, int lastMissileTime, int launchTime,
                                            int guidedMissileType, int ignitionDelay);

// The target slot of a pulse p ms old with count targets sharing the active time.
int CG_SensorGrenadeSlot(int p, int activeTime, int count);

void CG_Missile(int localClientNum, centity_t *cent);
// Stops the missile's trail and explosion effects (a restarted client game starts them again).
void CG_KillEntityTrailEffects(int localClientNum, centity_t *cent);
// The retrievable missile shows its pick-up model: the local player holds the weapon with its
// ammo spent and the missile has rested longer than the hint time.
bool CG_ShowRetrieveModel(const WeaponDef *weaponDef, int localClientNum, const centity_t *cent, Weapon weapon);
// Points a ballistic missile along its motion between the two snapshots.
void CG_CalcMissileAngles(centity_t *cent, int localClientNum);
void CG_SensorGrenadeLasers(int localClientNum, centity_t *cent, int time, const WeaponDef *weaponDef);
