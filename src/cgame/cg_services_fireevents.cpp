/*
 * Keeps a single record shared by all local clients: a fire event raises the count and overwrites
 * the rest. Readers get a reference to the live record, so a later event or reset changes what
 * they see.
 */
#include "cgame/cg_services_fireevents.h"

#include "cgame/cg_local.h"

namespace {

CgBulletFireStandInCall s_bulletFire;

} // namespace

void CG_SimulateBulletFire(const player_state_t *, int, const centity_t *shooter, const char *, Weapon weapon,
                           int event, bool local)
{
    ++s_bulletFire.count;
    // A null shooter is stored as -1, but before any call the field is 0, so the count must be
    // checked first.
    s_bulletFire.shooter = shooter ? shooter->nextState.number : -1;
    s_bulletFire.weapon = weapon;
    s_bulletFire.event = event;
    s_bulletFire.local = local;
}

const CgBulletFireStandInCall &CG_BulletFireStandInCalls()
{
    return s_bulletFire;
}

void CG_ResetBulletFireStandIn()
{
    s_bulletFire = CgBulletFireStandInCall{};
}
