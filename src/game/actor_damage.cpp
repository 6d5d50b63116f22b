/*
 * Turns a hit on an actor into a damage record, a script reaction and a state change. Actor_Pain
 * and Actor_Die both check the actor and write the record first, so the callbacks they run later
 * can read it. Pain may then push AIS_PAIN, while death hands the hit to script and ends in
 * AIS_DEATH. The record holds script strings, which Actor_ClearDamageRecord sets back to none. The
 * flash-bang setter and the arc test stand apart from that path.
 */
#include "game/actor_damage.h"

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor_animscript.h"
#include "game/actor_badplace.h"
#include "game/actor_events.h"
#include "game/g_combat.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_callbacks.h"
#include "game/sentient.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    WEAPON_NAME_SIZE = 1024,
    HITLOC_COUNT = 21,
    ACTOR_RADIUS = 15,
};

actor_t *LiveActor(game_entity_t *self)
{
    actor_t *actor = self->actor;
    ASSERT(actor && (actor->flags & ACTOR_FLAG_INUSE));
    ASSERT(actor->state.stateLevel < AI_STATE_LEVELS);
    return actor;
}

// The reference from the lookup is given back last, so the string is still held while the field is
// being set.
void SetName(uint16_t *field, const char *name)
{
    const unsigned int text = SL_GetString(name, 0);
    Scr_SetString(field, text);
    SL_RemoveRefToString(text);
}

void WeaponFullName(Weapon weapon, char (&buffer)[WEAPON_NAME_SIZE])
{
    buffer[0] = 0;
    BG_GetWeaponName(weapon, buffer, WEAPON_NAME_SIZE);
}

// Both callbacks, before their own work: damage, direction and yaw, location and means.
void RecordHit(actor_t *actor, int damage, const float *dir, int mod, int hitLoc)
{
    ASSERT(dir && !std::isnan(dir[0]) && !std::isnan(dir[1]) && !std::isnan(dir[2]));
    ASSERT(hitLoc >= 0 && hitLoc < HITLOC_COUNT);
    actor_damage_t &d = actor->damage;
    d.damagetaken = damage;
    Vec3Copy(dir, d.damagedir);
    vec3_t angles;
    Vec3ToAngles(dir, angles);
    // The yaw is relative to the body and cut to whole degrees: a direction along +Y (90) on a
    // body facing 350 gives -260, normalised to 100.
    d.damageyaw = static_cast<int32_t>(AngleNormalize180(angles[1] - actor->ent->r.currentAngles[1]));
    Scr_SetString(&d.damagelocation, G_GetHitLocationString(hitLoc));
    // A means beyond the table is recorded as the callback names it, "badMOD".
    SetName(&d.damagemod, G_MeansOfDeathName(mod));
}

void RecordWeapon(actor_t *actor, Weapon weapon)
{
    char name[WEAPON_NAME_SIZE];
    WeaponFullName(weapon, name);
    SetName(&actor->damage.damageweapon, name);
}

void SetAttacker(actor_t *actor, game_entity_t *attacker)
{
    actor->sentient->lastAttacker.setEnt(attacker);
}

} // namespace

void Actor_EmptyPain(actor_t *, game_entity_t *, int, const float *, int, const float *, int)
{
}

void Actor_Pain(game_entity_t *self, game_entity_t *attacker, int damage, const float *point, int mod, Weapon weapon,
                const float *dir, int hitLoc, int)
{
    actor_t *actor = LiveActor(self);
    RecordHit(actor, damage, dir, mod, hitLoc);
    // A hit without an attacker leaves the weapon name in the record as it was.
    if (attacker)
        RecordWeapon(actor, weapon);
    const int state = actor->state.eState[actor->state.stateLevel];
    ASSERT(Actor_IsValidState(state));
    const auto pain = AIFuncTable[actor->species][state].pfnPain;
    ASSERT_MSG(pain, "pfnPain");
    pain(actor, attacker, damage, point, mod, dir, hitLoc);
    SetAttacker(actor, attacker);
    if (attacker && attacker->sentient)
        Actor_SetThreatTime(actor, attacker->sentient);
    // An actor in a synced melee has its hit recorded and its callback run, but is not pushed into
    // pain.
    if (actor->sentient->syncedMeleeTarget.isDefined())
        return;
    const actor_damage_t &d = actor->damage;
    // The limit is exclusive: with minpaindamage 20, a hit of 20 stops here and 21 may push.
    // Actor_PushState stands last because it acts, and the script is killed just when the push
    // succeeded.
    if (d.allowpain && damage > d.minpaindamage && !d.blockingpain && Actor_PushState(actor, AIS_PAIN))
        Actor_KillAnimScript(actor);
}

void Actor_Die(game_entity_t *self, game_entity_t *inflictor, game_entity_t *attacker, int damage, int mod,
               Weapon weapon, const float *dir, int hitLoc, int timeOffset)
{
    actor_t *actor = LiveActor(self);
    ASSERT_MSG(self->health <= 0, "(self->health) = %i", self->health);
    RecordHit(actor, damage, dir, mod, hitLoc);
    Weapon recorded = weapon;
    // The record prefers the weapon the inflictor holds, unless its index is 0; script further
    // down still gets the weapon passed in.
    if (inflictor) {
        const Weapon held = G_GetWeaponForEntity(inflictor);
        if (BG_GetWeaponIndex(held))
            recorded = held;
    }
    RecordWeapon(actor, recorded);
    // A further hit on a dying actor refreshes the record but must not run the killed callback
    // again.
    if (Actor_IsDying(actor))
        return;
    char weaponName[WEAPON_NAME_SIZE];
    WeaponFullName(weapon, weaponName);
    // Script runs before the state switch and before the targetname is cleared, so it can still
    // read both.
    GScr_ActorKilled(self, GScrDamage{inflictor, attacker, damage, 0, mod, weaponName, nullptr, dir,
                                      SL_ConvertToString(G_GetHitLocationString(hitLoc)), timeOffset});
    Actor_KillState(actor, AIS_DEATH);
    actor->Physics.bIsAlive = 0;
    SetAttacker(actor, attacker);
    Scr_SetString(&self->targetname, 0);
    self->s.lerp.eFlags |= EF_DEAD;
    Actor_KillAnimScript(actor);
}

void Actor_ClearDamageRecord(actor_t *self)
{
    Scr_SetString(&self->damage.damagelocation, 0);
    Scr_SetString(&self->damage.damageweapon, 0);
    Scr_SetString(&self->damage.damagemod, 0);
}

void Actor_SetFlashBanged(actor_t *self, bool flashed, float strength)
{
    actor_combat_t &c = self->combat;
    if (!flashed || c.flashbangimmunity) {
        c.flashBanged = 0;
        c.flashBangStrength = 0.0f;
        return;
    }
    // Overlapping flashes keep the strongest: 0.4, then 0.9, then 0.3 leaves 0.9.
    if (strength > c.flashBangStrength)
        c.flashBangStrength = strength;
    c.flashBanged = 1;
    self->inBadPlace = ACTOR_BADPLACE_NONE; // a blinded actor stops fleeing
}

bool Actor_IsPointInArc(const actor_t *self, const vec3_t origin, float radius, float startYaw, float endYaw,
                        float halfHeight)
{
    const float *at = self->ent->r.currentOrigin;
    const float dx = at[0] - origin[0];
    const float dy = at[1] - origin[1];
    const float d = std::sqrt(dx * dx + dy * dy);
    // The actor's own radius widens the reach: with radius 100, a distance of 115 passes and 116
    // fails.
    if (std::fabs(d - static_cast<float>(ACTOR_RADIUS)) > radius)
        return false;
    if (at[2] < origin[2] - halfHeight || at[2] > origin[2] + halfHeight)
        return false;
    const float yaw = d == 0.0f ? 0.0f : AngleNormalize360(RadToDeg(std::atan2(dy, dx)));
    // Both yaws are expected in 0 to 360, like the computed one. An arc from 300 to 60 crosses
    // zero and takes the second return: 330 and 30 pass, 180 fails.
    if (startYaw < endYaw)
        return yaw > startYaw && yaw < endYaw;
    return yaw > startYaw || yaw < endYaw;
}
