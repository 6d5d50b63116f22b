#pragma once
// What the fire events ask of the client-side bullet simulation before it is built: the stand-in
// only counts its calls and keeps the newest one's arguments.
#include "bgame/bg_player_state.h"
#include "bgame/bg_services_cmd.h"

struct centity_t;

// Simulates every pellet of one fire event of a bullet weapon.
void CG_SimulateBulletFire(const player_state_t *ps, int localClientNum, const centity_t *shooter,
                           const char *tagName, Weapon weapon, int event, bool local);

struct CgBulletFireStandInCall {
    int count;
    int shooter;
    Weapon weapon;
    int event;
    bool local;
};
const CgBulletFireStandInCall &CG_BulletFireStandInCalls();
void CG_ResetBulletFireStandIn();
