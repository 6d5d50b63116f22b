/*
 * Decides what a missile does when its trace hits something and when its timer runs out: take
 * damage to the target, bounce, stick, float, burn or explode. MissileImpact handles the hit and
 * G_MissileExplode the timed end; both read the weapon definition, share the water, splash and
 * flash helpers, and report to scripts through notifies. An impact plays its event on the missile
 * itself, which is freed once the event ends, while a timed explosion spawns a separate entity for
 * the event and frees the missile at once. Script arguments are pushed just before the notify that
 * takes them, so their order and count must match. Damage and notifies come before the freeing,
 * because they still read the missile.
 */
#include "game/g_missile_impact.h"

#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_draw_debug.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor_events.h"
#include "DynEntity/dynent_client_damage.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_combat.h"
#include "game/g_dobj.h"
#include "game/g_items.h"
#include "game/g_means_of_death.h"
#include "game/g_missile_flight.h"
#include "game/g_missile_guidance.h"
#include "game/g_missile.h"
#include "game/g_missile_bounce.h"
#include "game/g_radius_damage.h"
#include "game/g_riotshield.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_trigger.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "glass/glass_server.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

enum : int {
    DFLAGS_ARMOR_PIERCING = 2,
    DFLAGS_SHIELD_DIRECT = 32,
    SVF_EVENT_ENTITY = 8,
    NO_ATTACKER = 65535,
    LINGER_MS = 61000,
    // A destructible hears of a grenade's first five bounces only.
    DESTRUCTIBLE_BOUNCE_REPORTS = 5,
    // Milliseconds the debug star of a splash stays drawn.
    IMPACT_DEBUG_MSEC = 1000,
    CONTENTS_WATER = 0x20,
};


game_entity_t *Owner(const game_entity_t *ent)
{
    return ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent() : nullptr;
}

// An interpolated missile gives a unit vector taken from its stored delta, the others their
// velocity at full length. A caller that needs a unit vector for both cases has to normalise it,
// as HitsShieldHeadOn does.
void MotionDirection(const game_entity_t *ent, vec3_t d)
{
    if (ent->s.lerp.pos.trType == TR_INTERPOLATE) {
        Vec3Copy(ent->s.lerp.pos.trDelta, d);
        Vec3Normalize(d);
    } else {
        BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, d);
    }
}

// The velocity is not normalised. A squared length under 0.001, a speed below about 0.03, counts
// as standing still and gives straight up, so that damage has a direction.
void DamageDirection(const game_entity_t *ent, vec3_t dir)
{
    BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, dir);
    if (Vec3LengthSq(dir) < 0.001f)
        Vec3Set(dir, 0.0f, 0.0f, 1.0f);
}

bool IsGrenadeKind(const WeaponDef *def)
{
    return def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_MINE;
}

// A bouncing projectile that explodes anyway.
bool ExplodesOnContact(const game_entity_t *ent, const WeaponDef *def, const TraceResults *trace,
                       const vec3_t direction)
{
    // Of the kinds of weapon, just projectiles that are not forced duds get this far; a grenade or
    // mine keeps to its bounce and its timer.
    if (ent->s.lerp.u.missile.forcedDud || def->weaponType != WEAPTYPE_PROJECTILE)
        return false;
    // Tested before speed and angle, so flesh sets the missile off even at a slow or grazing
    // touch, and even with noCrumpleMissile set.
    if (trace->sflags == SURF_FLAGS_FLESH)
        return true;
    if (def->noCrumpleMissile)
        return false;
    vec3_t velocity;
    BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, velocity);
    // A hard surface needs 500 units per second and an approach within about 45 degrees of the
    // normal. Straight into a wall the negated dot is 1 and passes; at 60 degrees off the normal
    // it is 0.5, and the missile bounces instead.
    return Vec3Length(velocity) >= 500.0f && -Vec3Dot(direction, trace->normal) > 0.707f;
}

// tu_limitGrenadeImpacts: a grenade, or a projectile of the grenade class (a launched grenade),
// damages the entity it first hit only once.
bool ImpactAllowed(game_entity_t *ent, const WeaponDef *def, game_entity_t *hitEnt)
{
    const bool limited =
        IsGrenadeKind(def) || (def->weaponType == WEAPTYPE_PROJECTILE && def->weaponClass == WEAPCLASS_GRENADE);
    // With the dvar unregistered or off, or with a weapon of another kind, nothing is recorded and
    // the hit counts.
    if (!tu_limitGrenadeImpacts || !Dvar_GetBool(tu_limitGrenadeImpacts) || !limited)
        return true;
    // One entity is remembered, the last one let through. Hits on A, A count once, but on A, B, A
    // they count three times, because B replaces A in the record.
    if (ent->missileTargetEnt.isDefined() && ent->missileTargetEnt.ent() == hitEnt)
        return false;
    ent->missileTargetEnt.setEnt(hitEnt);
    return true;
}

// Pushes surface name, entity, normal and point, in that order. The world or a missing entity is
// pushed as undefined, so the count stays at four and the later arguments keep their places.
void NotifyBounce(game_entity_t *ent, const TraceResults *trace, const vec3_t impactPoint, game_entity_t *hitEnt)
{
    Scr_AddString(SCRIPTINSTANCE_SERVER, G_MissileSurfaceName(Com_SurfaceTypeFromFlags(trace->sflags)));
    if (hitEnt && hitEnt->s.number != ENTITYNUM_WORLD)
        GScr_AddEntity(hitEnt);
    else
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, trace->normal);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, impactPoint);
    GScr_Notify(ent, scr_const.grenade_bounce, 4);
}

// Two notifies with separate arguments: the entity that was hit hears which grenade stuck to it,
// then the grenade hears surface, normal and point. The first notify has to be sent before the
// arguments of the second are pushed.
void NotifyStuck(game_entity_t *ent, const TraceResults *trace, const vec3_t impactPoint, game_entity_t *hitEnt)
{
    GScr_AddEntity(ent);
    GScr_Notify(hitEnt, scr_const.grenade_stuck, 1);
    Scr_AddString(SCRIPTINSTANCE_SERVER, G_MissileSurfaceName(Com_SurfaceTypeFromFlags(trace->sflags)));
    Scr_AddVector(SCRIPTINSTANCE_SERVER, trace->normal);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, impactPoint);
    GScr_Notify(ent, scr_const.stationary, 3);
}

// "Stick to all, except ai and clients" still sticks to dogs, planted shields and vehicles.
bool StickyForAllButAi(const game_entity_t *hitEnt)
{
    if (!hitEnt)
        return false;
    if (hitEnt->actor && Actor_IsDogSpecies(hitEnt->actor->species))
        return true;
    return hitEnt->s.eType == ET_VEHICLE || G_EntityIsDeployedRiotshield(hitEnt);
}

// Passes the weapon's direct damage on to the glass piece named by the trace's hit id. The
// direction is the normalised velocity, or up for a missile that hardly moves, since a near-zero
// vector has no useful direction.
void DamageGlassPiece(const game_entity_t *ent, const WeaponDef *def, const TraceResults *trace)
{
    vec3_t dir;
    BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, dir);
    if (Vec3LengthSq(dir) < 0.001f)
        Vec3Set(dir, 0.0f, 0.0f, 1.0f);
    else
        Vec3Normalize(dir);
    GlassSv_Damage(trace->hitId, def->damage, MOD_IMPACT, ent->r.currentOrigin, dir);
}

// A javelin or drone diving from above on its own target: the blast faces up.
bool TopAttackHit(const game_entity_t *ent, const WeaponDef *def, const game_entity_t *hitEnt)
{
    const int type = def->guidedMissileType;
    return (type == MISSILE_GUIDANCE_JAVELIN || type == MISSILE_GUIDANCE_DRONE) &&
           ent->missile.flightMode == MISSILEFLIGHTMODE_TOP && hitEnt && ent->missileTargetEnt.isDefined() &&
           ent->missileTargetEnt.ent() == hitEnt;
}

// A napalm blob that lands leaves its fire burning on a general entity, linked once the blob is
// gone.
game_entity_t *SpawnBurningBlob(const game_entity_t *ent, const vec3_t impactPoint, const vec3_t normal)
{
    // The new entity is returned unlinked. MissileImpact frees the blob first and links this one
    // afterwards, so the two do not stand in the world together.
    game_entity_t *fire = G_Spawn();
    fire->s.eType = ET_GENERAL;
    fire->s.weapon = ent->s.weapon;
    fire->model = ent->model;
    fire->r.contents = ent->r.contents;
    fire->r.svFlags |= SVF_EVENT_ENTITY;
    fire->s.attackerEntityNum = ent->s.attackerEntityNum;
    vec3_t origin;
    for (int i = 0; i < 3; ++i)
        origin[i] = std::trunc(impactPoint[i]);
    G_SetEntityOrigin(fire, origin);
    fire->s.lerp.eFlags |= EF_NODRAW | EF_TIMED | EF_FX_STARTING;
    fire->s.lerp.u.anonymous.data[0] = level.time;
    // The dvar is in seconds and level.time in milliseconds: 2.5 becomes 2500, so the fire carries
    // its start in data[0] and an end 2500 ms later in time2.
    fire->s.time2 = level.time + static_cast<int>(Dvar_GetFloat(missileMolotovBlobTime) * 1000.0f);
    fire->handler = ENT_HANDLER_MISSILE_DEAD;
    // The dead-missile handler first runs 50 ms from now and takes over the life of this entity.
    fire->thinkTime = level.time + 50;
    G_AddEntityEvent(fire, EV_FIRE_EXPLODE, static_cast<unsigned int>(Vec3ToByteDir(normal)));
    return fire;
}

// Removal without an explosion. The death notify goes first, because the entity must still exist
// to send it.
void FreeWithDeath(game_entity_t *ent)
{
    G_MissileNotifyDeath(ent);
    G_FreeEntity(ent);
}

// The bounce hand-off of a bouncing missile.
void Bounce(game_entity_t *ent, const WeaponDef *def, TraceResults trace, const vec3_t impactPoint,
            game_entity_t *hitEnt, bool dud)
{
    // The trace is a copy, so filling in the missing surface here changes what this function
    // reports but not what the caller sees.
    if (hitEnt && hitEnt->client && !trace.sflags)
        trace.sflags = trace.partGroup == HITLOC_RIOTSHIELD_INDEX ? SURF_FLAGS_RIOTSHIELD : SURF_FLAGS_FLESH;
    vec3_t velocity;
    // Read before the bounce call, which works on the missile's trajectory, so that sticking is
    // given the incoming velocity.
    BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, velocity);
    // When the bounce is refused or the trace began inside something solid, there is no sticking,
    // notify or sound, but the dud check at the end still runs.
    if (G_MissileBounce(ent, &trace) && !trace.startsolid) {
        const int stick = def->stickiness;
        bool stuck = false;
        if (stick == STICK_ALL || stick == STICK_FLESH ||
            (stick == STICK_ALL_BUT_AI_AND_CLIENTS && StickyForAllButAi(hitEnt)))
            stuck = G_MissileStickToEntity(ent, hitEnt, def, &trace, trace.partGroup, velocity);
        bool suppressed = false;
        if (stuck) {
            NotifyStuck(ent, &trace, impactPoint, hitEnt);
        } else {
            // The count starts suppressing at five: bounces with counts 0 to 4 are reported and
            // raise it, the sixth finds 5 and is silent. That drops the script notify, the report
            // to the destructible and the bounce event together.
            suppressed = hitEnt && hitEnt->destructible && ent->missile.bounceNotifyCount >= DESTRUCTIBLE_BOUNCE_REPORTS;
            if (!suppressed)
                NotifyBounce(ent, &trace, impactPoint, hitEnt);
            if (hitEnt && G_EntityIsDeployedRiotshield(hitEnt))
                G_MissileNotifyStuckToShield(ent, hitEnt);
            if (hitEnt && hitEnt->destructible && !suppressed) {
                ++ent->missile.bounceNotifyCount;
                GScr_AddEntity(ent);
                GScr_Notify(hitEnt, scr_const.grenade_stuck, 1);
            }
        }
        // Covers bodies without a client, which the test at the top leaves alone. It comes after
        // the notifies, so scripts get the surface as traced while the bounce event and surfType
        // get flesh.
        if (hitEnt && hitEnt->sentient && !trace.sflags)
            trace.sflags = SURF_FLAGS_FLESH;
        if (!suppressed) {
            const int surfType = Com_SurfaceTypeFromFlags(trace.sflags);
            G_AddEntityEvent(ent, EV_GRENADE_BOUNCE, static_cast<unsigned int>(surfType));
            ent->s.surfType = static_cast<uint8_t>(surfType);
        }
    }
    // A dud lives on while it still moves. Once the bounce has left it stationary it turns into a
    // dud for the clients, scripts hear of its death, and it goes when the event has been sent.
    if (dud && ent->s.lerp.pos.trType == TR_STATIONARY) {
        G_AddEntityEvent(ent, EV_CHANGE_TO_DUD, static_cast<unsigned int>(Vec3ToByteDir(trace.normal)));
        G_MissileNotifyDeath(ent);
        G_SetFreeOnEventEnd(ent);
    }
}

struct WaterState {
    bool inWater = false;
    vec3_t point{};
    float depth = 0.0f; // of the impact below the surface
};

// Under the water surface: at or below it for an impact, more than `above` below it otherwise.
WaterState Water(const vec3_t origin, float above = 0.0f)
{
    WaterState water;
    // With the surface at 100 and the missile at 60, the depth is 40 and the missile is in water.
    // If no height is found, or the missile is not deep enough below it, the contents test in
    // G_MissileInWater decides.
    const float height = CM_GetWaterHeight(origin, 1000.0f, -200.0f);
    if (height != CM_NO_WATER_HEIGHT && height - origin[2] >= above) {
        water.inWater = true;
        Vec3Set(water.point, origin[0], origin[1], height);
        water.depth = height - origin[2];
    } else {
        water.inWater = G_MissileInWater(origin);
    }
    return water;
}

// Marks are left out when the trace names a model part, and on a player who is a damageable enemy
// of the owner. Without an owner the second rule cannot apply.
bool NoMarks(const game_entity_t *ent, const game_entity_t *hitEnt, const TraceResults *trace)
{
    if (trace->partName)
        return true;
    const game_entity_t *owner = Owner(ent);
    return hitEnt && hitEnt->client && owner && G_IsDamageableEnemy(hitEnt, owner);
}

// Turns the cone's angle into the cosine the radius damage compares with: 60 degrees gives 0.5.
// From 180 degrees up the result is -1, which no direction falls below, so the blast reaches all
// round.
float ConeCosine(const WeaponDef *def)
{
    return def->damageConeAngle < 180.0f ? std::cos(DegToRad(def->damageConeAngle)) : -1.0f;
}

// Picks the event for an impact. Kinds without a case, smoke among them, give 0, which
// MissileImpact takes as no event. The marks flag matters just for rockets and the plain custom
// explosion.
int ImpactEvent(int kind, bool noMarks)
{
    switch (kind) {
    case PROJEXP_GRENADE:
    case PROJEXP_HEAVY_EXPLOSIVE:
        return EV_GRENADE_EXPLODE;
    case PROJEXP_ROCKET:
        return noMarks ? EV_ROCKET_EXPLODE_NOMARKS : EV_ROCKET_EXPLODE;
    case PROJEXP_NONE:
        return noMarks ? EV_CUSTOM_EXPLODE_NOMARKS : EV_CUSTOM_EXPLODE;
    case PROJEXP_FLASHBANG:
        return EV_FLASHBANG_EXPLODE;
    case PROJEXP_DUD:
        return EV_DUD_IMPACT;
    case PROJEXP_FIRE:
    case PROJEXP_NAPALMBLOB:
        return EV_FIRE_EXPLODE;
    case PROJEXP_BOLT:
        return EV_BOLT_IMPACT;
    default:
        return 0;
    }
}

// The timed counterpart of ImpactEvent. Unlisted kinds fall back to the custom explosion instead
// of 0, so smoke gets an event here that carries its effect.
int ExplodeEvent(int kind)
{
    switch (kind) {
    case PROJEXP_GRENADE:
    case PROJEXP_HEAVY_EXPLOSIVE:
        return EV_GRENADE_EXPLODE;
    case PROJEXP_ROCKET:
        return EV_ROCKET_EXPLODE;
    case PROJEXP_FLASHBANG:
        return EV_FLASHBANG_EXPLODE;
    case PROJEXP_FIRE:
        return EV_FIRE_EXPLODE;
    default:
        return EV_CUSTOM_EXPLODE;
    }
}

// Whether the motion meets the shield's forward axis head-on; a shield without its tag is not met.
bool HitsShieldHeadOn(game_entity_t *player, const vec3_t d)
{
    mat4x3_t tag;
    if (!G_GetRiotShieldTagMatrix(player, tag))
        return false;
    // A copy is normalised so the caller's vector stays as it was. The sign alone decides: against
    // a shield facing +x, motion along -x gives -1 and meets it, while motion along +x comes from
    // behind, gives 1 and does not.
    vec3_t unit;
    Vec3Copy(d, unit);
    Vec3Normalize(unit);
    const float dot = Vec3Dot(tag[0], unit);
    if (riotshield_debug && Dvar_GetBool(riotshield_debug))
        Com_Printf(CON_CHANNEL_SERVER, "MissileImpact(), hit shield directly - dotprod was: %.2f\n", dot);
    return dot < 0.0f;
}

// A player (or, in the zombies mode, an actor) hit where the trace names no surface is hit in the
// flesh, or on the shield at its location.
void SurfaceOfBody(const game_entity_t *hitEnt, TraceResults *trace)
{
    const bool body = hitEnt && (hitEnt->client || (Com_SessionMode_IsZombiesGame() && hitEnt->actor));
    if (body && !trace->sflags)
        trace->sflags = trace->partGroup == HITLOC_RIOTSHIELD_INDEX ? SURF_FLAGS_RIOTSHIELD : SURF_FLAGS_FLESH;
}

// A missile that neither explodes nor bounces by its flag glances off what it hit when its
// stickiness lets it; true when it did.
bool GlanceOff(game_entity_t *ent, const WeaponDef *def, TraceResults trace, game_entity_t *hitEnt)
{
    // A missile without the bounce flag is refused if it sticks to everything or to flesh; the
    // caller then carries on with the impact.
    const bool mayBounce = (ent->s.lerp.eFlags & EF_MISSILE_BOUNCE) ||
                           (def->stickiness != STICK_ALL && def->stickiness != STICK_FLESH);
    if (!mayBounce)
        return false;
    SurfaceOfBody(hitEnt, &trace);
    if (G_MissileBounce(ent, &trace) && !trace.startsolid) {
        const int surfType = Com_SurfaceTypeFromFlags(trace.sflags);
        G_AddEntityEvent(ent, EV_GRENADE_BOUNCE, static_cast<unsigned int>(surfType));
        ent->s.surfType = static_cast<uint8_t>(surfType);
    }
    // Also reached when the bounce was refused or the trace began in solid. MissileImpact then
    // stops there as well, and the missile is neither freed nor exploded by this impact.
    return true;
}

// Sorts out shield and body for a target that can be damaged. A pure impact on the shield and an
// explosive hit on its front go to G_DamageRiotShield; a hit on the shield's location from behind
// loses that location and goes on as ordinary damage.
void DamageHitEntity(game_entity_t *ent, const WeaponDef *def, game_entity_t *hitEnt, const TraceResults *trace,
                     int mod, int hitLoc, bool contactDone, const vec3_t d, int kind)
{
    const int damage = def->damage;
    game_entity_t *owner = Owner(ent);
    vec3_t dir;
    DamageDirection(ent, dir);
    // An impact that does not explode is settled here in full: a player's shield takes it, and a
    // target without a client takes nothing from this function.
    if (hitLoc == HITLOC_RIOTSHIELD_INDEX && mod == MOD_IMPACT) {
        if (hitEnt->client)
            G_DamageRiotShield(hitEnt, ent, owner, dir, ent->r.currentOrigin, damage, 0, mod, ent->s.weapon, 0);
        return;
    }
    if (!damage)
        return;
    int dflags = 0;
    // The shield is judged by where the trace hit, whatever location the damage carries.
    if (trace->partGroup == HITLOC_RIOTSHIELD_INDEX && hitEnt->client) {
        hitLoc = HITLOC_RIOTSHIELD_INDEX;
        // Motion that does not oppose the shield's forward axis means the shield did not stop the
        // missile, so location 0 sends the hit on to the ordinary damage below.
        if (!HitsShieldHeadOn(hitEnt, d)) {
            hitLoc = 0;
        } else {
            dflags |= DFLAGS_SHIELD_DIRECT;
            G_AddEntityEvent(hitEnt, EV_EXPLOSIVE_IMPACT_ON_SHIELD, 0);
        }
    }
    if (hitEnt->client && hitLoc == HITLOC_RIOTSHIELD_INDEX) {
        G_DamageRiotShield(hitEnt, ent, owner, dir, ent->r.currentOrigin, damage, dflags, mod, ent->s.weapon, 0);
        return;
    }
    // A missile with no motion is given speed 1 instead of 0 for the threshold test below.
    const float speed = Vec3LengthSq(d) > 0.0f ? Vec3Length(d) : 1.0f;
    // Grenades and mines must be faster than g_minGrenadeDamageSpeed: with the dvar at 400, one
    // moving at 300 does nothing. Fire and other weapon types skip that test. contactDone blocks
    // the damage when MissileImpact has already handled the contact, so it is not dealt twice.
    if ((!IsGrenadeKind(def) || kind == PROJEXP_FIRE || speed > Dvar_GetFloat(g_minGrenadeDamageSpeed)) &&
        !contactDone) {
        if (def->armorPiercing)
            dflags |= DFLAGS_ARMOR_PIERCING;
        G_DamageEntity(hitEnt, ent, owner, dir, ent->r.currentOrigin, damage, dflags, mod, ent->s.weapon, hitLoc,
                       trace->modelIndex, trace->partName);
    }
}

// The bone of the hit location; an actor whose model lacks it is hit at the right knee.
const char *HitBoneName(const game_entity_t *hitEnt, int hitLoc)
{
    unsigned int bone = 0;
    HitLoc_GetBoneTag(hitLoc, &bone);
    // The model check is for actors alone. A missing bone name, a missing model or a model without
    // that bone leads to the fallback; a player's bone is passed on unchecked, and no bone gives
    // an empty string.
    if (hitEnt->actor && !hitEnt->client) {
        const DObj *obj = Com_GetServerDObj(hitEnt->s.number);
        uint8_t index = 0;
        if (!bone || !obj || !DObjGetBoneIndex(obj, bone, &index))
            return "j_knee_ri";
    }
    return bone ? SL_ConvertToString(bone) : "";
}

void NotifyImpactEnd(game_entity_t *ent, const WeaponDef *def, const vec3_t impactPoint, const TraceResults *trace,
                     game_entity_t *hitEnt, const vec3_t d)
{
    game_entity_t *owner = Owner(ent);
    // A weapon that can neither be retrieved nor dies on respawn ends with a death notify,
    // carrying the owner if there is one. The others send stationary instead.
    if (!def->retrievable && !def->dieOnRespawn) {
        if (owner)
            GScr_AddEntity(owner);
        GScr_Notify(ent, scr_const.death, owner ? 1 : 0);
        return;
    }
    // A sticky weapon names what it hit (a dead player by his corpse) and the bone there.
    const bool onEntity = def->stickiness && hitEnt && hitEnt->s.number != ENTITYNUM_WORLD;
    // Six arguments follow: bone, entity, owner, angles, normal and point. Missing ones are pushed
    // as an empty string or undefined to keep the places. The stationary notify carries three
    // arguments in NotifyStuck and two in BoltImpact, so scripts must expect different shapes.
    Scr_AddString(SCRIPTINSTANCE_SERVER, onEntity ? HitBoneName(hitEnt, trace->partGroup) : "");
    if (onEntity)
        GScr_AddEntity(G_MissileStickTarget(hitEnt));
    else
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
    if (owner)
        GScr_AddEntity(owner);
    else
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
    vec3_t angles;
    Vec3ToAngles(d, angles);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, angles);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, trace->normal);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, impactPoint);
    GScr_Notify(ent, scr_const.stationary, 6);
}

// The splash of a missile that explodes at its impact.
void Splash(game_entity_t *ent, const WeaponDef *def, const vec3_t impactPoint, game_entity_t *hitEnt)
{
    // The splash is credited to the parent, not to the owner used for direct damage. Without a
    // parent or inner damage there is neither a blast nor a projectile_impact notify.
    game_entity_t *parent = ent->parent.isDefined() ? ent->parent.ent() : nullptr;
    if (!def->explosionInnerDamage || !parent)
        return;
    if (missileDebugDraw && Dvar_GetBool(missileDebugDraw) && parent == &g_entities[0]) {
        const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
        CG_DebugStar(impactPoint, yellow, IMPACT_DEBUG_MSEC);
    }
    // The entity hit is left out of the blast, its direct hit being dealt with in MissileImpact. A
    // destructible is the exception and takes the splash too.
    game_entity_t *ignore = hitEnt && !hitEnt->destructible ? hitEnt : nullptr;
    vec3_t forward;
    AnglesToVectors(ent->r.currentAngles, forward, nullptr, nullptr);
    G_RadiusDamage(impactPoint, ent, parent, static_cast<float>(def->explosionInnerDamage),
                   static_cast<float>(def->explosionOuterDamage), static_cast<float>(def->explosionRadius),
                   ConeCosine(def), forward, ignore, G_MissileSplashMeansOfDeath(ent), ent->s.weapon);
    // The weapon's name is looked up for the notify, which goes to the parent and not to the
    // missile: missile, radius, point and name.
    char weaponName[1024];
    BG_GetWeaponName(ent->s.weapon, weaponName, sizeof(weaponName));
    GScr_AddEntity(ent);
    Scr_AddInt(SCRIPTINSTANCE_SERVER, def->explosionRadius);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, impactPoint);
    Scr_AddString(SCRIPTINSTANCE_SERVER, weaponName);
    GScr_Notify(parent, scr_const.projectile_impact, 4);
}

void Flashbang(game_entity_t *ent, const WeaponDef *def, const vec3_t origin)
{
    G_FlashbangEntities(origin, static_cast<float>(def->explosionRadius), static_cast<float>(def->explosionRadiusMin),
                        Owner(ent), ent->missile.ownerTeam);
}

// Where a bolt struck: a dead player's corpse in his place; on a body, the hit location (whose
// bone the client plays the bolted effect on) kept in the bolt's index and its bone returned; on
// a vehicle, the part name kept there.
game_entity_t *BoltTarget(game_entity_t *ent, const TraceResults *trace, game_entity_t *hitEnt, int hitLoc,
                          unsigned int *bone)
{
    *bone = 0;
    if (!hitEnt)
        return nullptr;
    game_entity_t *target = hitEnt;
    // Players and actors keep a hit location in the index and vehicles a part name, so a reader of
    // s.index has to know the type of the entity struck. With HITLOC_NONE the index is left
    // unchanged.
    if (hitEnt->client || hitEnt->s.eType == ET_ACTOR) {
        if (hitEnt->client)
            target = G_MissileStickTarget(hitEnt);
        *bone = G_MissileLocationBone(hitLoc);
        if (hitLoc != HITLOC_NONE)
            ent->s.index = static_cast<uint16_t>(hitLoc);
    } else if (hitEnt->s.eType == ET_VEHICLE && hitLoc != HITLOC_NONE) {
        ent->s.index = static_cast<uint16_t>(trace->partName);
    }
    return target;
}

// The grenade a bolt leaves is linked at the bone it hit on a player and on an actor of a species
// with such bones, at the part a vehicle was hit in, else at the entity's origin.
void LinkBoltGrenade(game_entity_t *grenade, game_entity_t *target, game_entity_t *hitEnt,
                     const TraceResults *trace, unsigned int bone)
{
    unsigned int tag = 0;
    if (hitEnt->client)
        tag = bone;
    else if (hitEnt->actor && hitEnt->actor->species != 0 && hitEnt->actor->species != 1 &&
             hitEnt->actor->species != 3)
        tag = bone;
    else if (hitEnt->s.eType == ET_VEHICLE)
        tag = trace->partName;
    // Tries the chosen bone or part first. With no tag, or when that link fails, the grenade is
    // linked to the entity with tag 0, so a model lacking the bone still carries it.
    if (!(tag && G_EntLinkToParent(grenade, target, tag)))
        G_EntLinkToParent(grenade, target, 0);
}

// A bolt that names a grenade weapon leaves that grenade stuck where it hit.
void BoltImpact(game_entity_t *ent, const WeaponDef *def, const TraceResults *trace, const vec3_t impactPoint,
                game_entity_t *hitEnt, const vec3_t direction)
{
    // A part group beyond the known hit locations is treated as location 0, which keeps the bone
    // lookup in range.
    const int hitLoc = trace->partGroup < HITLOC_NUM ? static_cast<int>(trace->partGroup) : 0;
    unsigned int bone = 0;
    game_entity_t *target = BoltTarget(ent, trace, hitEnt, hitLoc, &bone);
    // Set before the early returns, so a bolt that leaves no grenade still records what it struck.
    ent->s.groundEntityNum = static_cast<int16_t>(target ? target->s.number : ENTITYNUM_NONE);
    if (!def->grenadeWeapon || !*def->grenadeWeapon || (hitEnt && !hitEnt->client && hitEnt->s.number == 0))
        return;
    const Weapon grenadeWeapon = BG_GetWeaponForName(def->grenadeWeapon, G_GetWeaponIndexForName);
    if (!BG_GetWeaponIndex(grenadeWeapon))
        return;
    game_entity_t *parent = ent->parent.isDefined() ? ent->parent.ent() : nullptr;
    vec3_t velocity;
    // A scale of 1 is a plain copy: the grenade is fired with the direction itself as its
    // velocity, which serves to orient it, as it is made stationary below.
    Vec3Scale(direction, 1.0f, velocity);
    game_entity_t *grenade = G_FireGrenade(parent, impactPoint, velocity, grenadeWeapon, 0, false,
                                           BG_GetWeaponDef(grenadeWeapon)->fuseTime);
    if (!grenade)
        return;
    // Kept for the grenade's own explosion later: SurfacePlace and DamageStuckVehicle trace along
    // this normal to find what it is stuck to.
    Vec3Copy(trace->normal, grenade->missile.stuckNormal);
    grenade->flags |= FL_SUPPORTS_LINKTO;
    G_SetEntityOrigin(grenade, impactPoint);
    if (target)
        G_MissilePlaceOnBone(grenade, target, bone, hitLoc, velocity);
    // Set after the grenade has been placed, so that it rests where it was put instead of flying
    // on from its launch.
    grenade->s.lerp.pos.trType = TR_STATIONARY;
    const game_entity_t *owner = Owner(grenade);
    // Packs two values into 16 bits: the owner's number above, the team in the low four bits.
    // Owner 5 on team 2 gives 5 * 16 + 2 = 82. An owner without a client counts as 0.
    grenade->s.lerp.faction.teamAndOwnerIndex =
        static_cast<uint16_t>((owner && owner->client ? owner->s.number : 0) * 16 + (grenade->missile.ownerTeam & 0xF));
    // Linking and the grenade_stuck notify need a real entity; a bolt in the world, or one that
    // hit nothing, goes straight to the stationary notify.
    if (hitEnt && hitEnt->s.number != ENTITYNUM_WORLD) {
        LinkBoltGrenade(grenade, target, hitEnt, trace, bone);
        if (hitEnt->client) {
            GScr_AddEntity(hitEnt);
            GScr_Notify(grenade, scr_const.stuck_to_player, 1);
        }
        GScr_AddEntity(grenade);
        GScr_Notify(hitEnt, scr_const.grenade_stuck, 1);
    }
    // Reports the grenade's own origin instead of the impact point, since placing it on a bone
    // comes in between.
    Scr_AddVector(SCRIPTINSTANCE_SERVER, trace->normal);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, grenade->r.currentOrigin);
    GScr_Notify(grenade, scr_const.stationary, 2);
}

// A charge stuck on a vehicle damages it directly; the vehicle then takes no splash. The entity
// the splash leaves out.
game_entity_t *DamageStuckVehicle(game_entity_t *ent, const WeaponDef *def, const vec3_t origin)
{
    const int ground = ent->s.groundEntityNum;
    // The range check comes before the index into g_entities, so the world and the "none" number
    // are not looked up. When no vehicle is found the missile itself is returned, and the splash
    // leaves out just that.
    if ((def->stickiness != STICK_ALL && def->stickiness != STICK_ALL_BUT_AI_AND_CLIENTS) || ground < 0 ||
        ground >= ENTITYNUM_WORLD || g_entities[ground].s.eType != ET_VEHICLE)
        return ent;
    game_entity_t *vehicle = &g_entities[ground];
    vec3_t end;
    // A short trace against the stuck normal, 1.635 units into the surface, finds the model and
    // part the charge sits on, so that the vehicle's damage lands on the right part.
    Vec3Mad(origin, -1.635f, ent->missile.stuckNormal, end);
    TraceResults trace;
    G_MissileTrace(&trace, origin, end, ent->s.number, ent->clipmask, ent->s.weapon);
    vec3_t hit;
    for (int i = 0; i < 3; ++i)
        hit[i] = origin[i] + trace.fraction * (end[i] - origin[i]);
    vec3_t dir;
    Vec3Scale(ent->missile.stuckNormal, -1.0f, dir);
    // Deals the full inner damage with no falloff, using the direct means of death. Returning the
    // vehicle afterwards is what keeps it from being hurt again by the blast.
    G_DamageEntity(vehicle, ent, Owner(ent), dir, hit, def->explosionInnerDamage, 0,
                   entityHandlers[ent->handler].methodOfDeath, ent->s.weapon, 0, trace.modelIndex, trace.partName);
    return vehicle;
}

// Where a timed explosion plays and which way it faces.
struct ExplosionPlace {
    vec3_t origin;
    vec3_t normal;
    int surfType;
};

// Under water the explosion plays at the surface above it, when the surface lies within
// missileWaterMaxDepth; false when it plays nowhere.
bool WaterSurfacePlace(game_entity_t *ent, const vec3_t origin, ExplosionPlace *place)
{
    // Traces down from the depth limit to the missile. With a limit of 100 and the surface 40
    // above, the trace meets water at fraction 0.6, and the place is 100 - 60 = 40 above the
    // missile.
    const vec3_t above = {origin[0], origin[1], origin[2] + Dvar_GetFloat(missileWaterMaxDepth)};
    TraceResults trace;
    G_TraceFiltered(&trace, above, origin, ent->s.number, CONTENTS_WATER, nullptr, nullptr);
    // Starting inside solid or water means the surface lies higher than the limit; a full fraction
    // means no surface was met. Either way the place stays unfilled and must not be used.
    if (trace.startsolid || trace.fraction >= 1.0f)
        return false;
    for (int i = 0; i < 3; ++i)
        place->origin[i] = above[i] + trace.fraction * (origin[i] - above[i]);
    Vec3Copy(trace.normal, place->normal);
    place->surfType = MISSILE_SURF_WATER;
    return true;
}

// Out of water the surface under the missile gives the explosion its facing: the one it is stuck
// to, else the ground below.
void SurfacePlace(game_entity_t *ent, const WeaponDef *def, const vec3_t origin, ExplosionPlace *place)
{
    const float *stuck = ent->missile.stuckNormal;
    vec3_t start, end;
    if ((def->stickiness == STICK_ALL || def->stickiness == STICK_ALL_BUT_AI_AND_CLIENTS) &&
        ent->s.groundEntityNum != ENTITYNUM_NONE) {
        // Starts 4 units out from the surface and ends 16 behind it, so that the trace crosses the
        // surface even if the missile's origin sits right on it.
        Vec3Mad(origin, 4.0f, stuck, start);
        Vec3Mad(origin, -16.0f, stuck, end);
    } else {
        Vec3Copy(origin, start);
        Vec3Set(end, origin[0], origin[1], origin[2] - 16.0f);
    }
    TraceResults trace;
    G_MissileTrace(&trace, start, end, ent->s.number, ent->clipmask, ent->s.weapon);
    Vec3Copy(origin, place->origin);
    if (def->projExplosionEffectForceNormalUp)
        Vec3Set(place->normal, 0.0f, 0.0f, 1.0f);
    else
        Vec3Copy(trace.fraction < 1.0f ? trace.normal : stuck, place->normal);
    place->surfType = Com_SurfaceTypeFromFlags(trace.sflags);
}

// A grenade bursts at its explosion tag when its model has one.
bool ExplosionTagPoint(game_entity_t *ent, const WeaponDef *def, vec3_t out)
{
    return def->explosionTag && G_DObjGetWorldTagPos(ent, def->explosionTag, out);
}

// The entity clients play the explosion from; smoke and flash effects linger on it.
void SpawnExplosionEvent(game_entity_t *ent, const WeaponDef *def, const ExplosionPlace &place)
{
    // The missile is freed at the end of G_MissileExplode, so the event needs an entity of its own
    // that outlives it. What clients need, such as weapon, model and team, is copied over here.
    game_entity_t *event = G_Spawn();
    event->s.eType = ET_GENERAL;
    event->s.lerp.eFlags |= EF_NODRAW;
    event->s.weapon = ent->s.weapon;
    event->model = ent->model;
    event->r.contents = ent->r.contents;
    event->r.svFlags |= SVF_EVENT_ENTITY;
    event->s.surfType = static_cast<uint8_t>(place.surfType);
    if (const game_entity_t *owner = Owner(ent); owner && owner->client)
        event->s.lerp.faction.teamAndOwnerIndex =
            static_cast<uint16_t>(owner->s.number * 16 + (ent->missile.ownerTeam & 0xF));
    const int kind = def->projExplosionType;
    vec3_t origin;
    Vec3Copy(place.origin, origin);
    // The tag moves the effect for grenades and heavy explosives, but not at a water surface,
    // where it would pull the effect off the surface point just found.
    if ((kind == PROJEXP_GRENADE || kind == PROJEXP_HEAVY_EXPLOSIVE) && place.surfType != MISSILE_SURF_WATER)
        ExplosionTagPoint(ent, def, origin);
    G_SetEntityOrigin(event, origin);
    const int eventType = ExplodeEvent(kind);
    // Flash and custom explosions carry their time.
    if (eventType == EV_FLASHBANG_EXPLODE || eventType == EV_CUSTOM_EXPLODE)
        event->s.lerp.u.anonymous.data[0] = level.time;
    // A laser sensor's explosion also carries the team of its owner.
    if (eventType == EV_CUSTOM_EXPLODE && def->isLaserSensor)
        event->s.un1 = static_cast<uint8_t>(ent->missile.ownerTeam);
    G_AddEntityEvent(event, eventType, static_cast<unsigned int>(Vec3ToByteDir(place.normal)));
    // A lingering effect needs the entity after the event is gone, so it gets a start time, an end
    // 61 seconds later and a thinking handler. The other explosions are freed when their event
    // ends.
    if ((kind == PROJEXP_SMOKE || kind == PROJEXP_FLASHBANG) && def->projExplosionEffect) {
        event->s.lerp.eFlags |= EF_TIMED | EF_FX_STARTING;
        event->s.lerp.u.anonymous.data[0] = level.time;
        event->s.time2 = level.time + LINGER_MS;
        event->s.lerp.u.anonymous.data[1] = ent->missile.smokeParam;
        event->handler = ENT_HANDLER_MISSILE_DEAD;
        event->thinkTime = level.time + 50;
        Com_Printf(CON_CHANNEL_SERVER, "Sending smoke grenade that starts at %i and is at ( %f, %f, %f )\n",
                   level.time, origin[0], origin[1], origin[2]);
    } else {
        G_SetFreeOnEventEnd(event);
    }
    SV_LinkEntity(event);
}

} // namespace

// True while the missile is not armed. MissileImpact then turns the explosion into a dud impact,
// whatever the weapon's own kind.
bool G_MissileIsDud(const WeaponDef *def, const game_entity_t *ent)
{
    if (ent->s.lerp.u.missile.forcedDud)
        return true;
    // With an activation distance of 300, a hit after 200 units is a dud and one after 300 is
    // live. A distance of 0 turns the rule off.
    if (def->projectileActivateDist > 0 &&
        ent->missile.distanceTravelled < static_cast<float>(def->projectileActivateDist))
        return true;
    // An airburst weapon is a dud until a detonation time is set and it has travelled at least its
    // burst distance.
    if (def->airburstWeapon &&
        (!ent->s.lerp.u.missile.autoDetonateTime || ent->missile.airburstDistance > ent->missile.distanceTravelled))
        return true;
    // A javelin that never ignited is still in its soft launch.
    return def->guidedMissileType == MISSILE_GUIDANCE_JAVELIN && ent->missile.stage == MISSILESTAGE_SOFTLAUNCH;
}

// The handler's splash means of death stands, except that a heavy explosive's grenade splash is
// reported as an explosive, so the two can be told apart in the damage.
int G_MissileSplashMeansOfDeath(const game_entity_t *ent)
{
    const int mod = entityHandlers[ent->handler].splashMethodOfDeath;
    if (mod == MOD_GRENADE_SPLASH && G_MissileWeaponDef(ent)->projExplosionType == PROJEXP_HEAVY_EXPLOSIVE)
        return MOD_EXPLOSIVE;
    return mod;
}

// Handles one hit from start to end. Coasting missiles and glass return at once; then come the dud
// decision, contact damage and the choice to bounce. Whatever does not bounce or glance off goes
// on to body damage, the choice of event, the notifies and the splash. Several paths return with
// the missile still alive, so a caller cannot assume it is gone.
void MissileImpact(game_entity_t *ent, const TraceResults *trace, const vec3_t impactPoint, const vec3_t direction)
{
    const WeaponDef *def = G_MissileWeaponDef(ent);
    game_entity_t *hitEnt = G_MissileHitEntity(trace);
    bool impactExplode = def->projImpactExplode != 0;
    int kind = def->projExplosionType;
    // A coasting missile is removed without damage, event or splash; scripts hear just its death.
    if (ent->missile.status & MISSILE_STATUS_COASTING) {
        FreeWithDeath(ent);
        return;
    }
    // Glass takes its damage and the function returns without touching the missile's state, so the
    // pane itself does not end the flight.
    if (trace->hitType == TRACE_HITTYPE_GLASS) {
        DamageGlassPiece(ent, def, trace);
        return;
    }
    ent->s.surfType = static_cast<uint8_t>(Com_SurfaceTypeFromFlags(trace->sflags));
    const bool dud = G_MissileIsDud(def, ent);
    int mod;
    int hitLoc = trace->partGroup;
    if (dud) {
        kind = PROJEXP_DUD;
        impactExplode = false;
        // A huge negative distance keeps the missile below its activation and burst distances on
        // later hits, so a bouncing dud does not arm itself by travelling on.
        ent->missile.distanceTravelled = -1e10f;
        mod = MOD_IMPACT;
    } else if (!impactExplode) {
        mod = MOD_IMPACT;
    } else {
        mod = entityHandlers[ent->handler].methodOfDeath;
        // The direct hit of an exploding missile is not tied to a body part, so the location is
        // dropped. Plain impacts and bolts keep theirs.
        if (mod != MOD_IMPACT && kind != PROJEXP_BOLT)
            hitLoc = 0;
    }
    if (mod != MOD_MELEE && Owner(ent)) {
        game_entity_t *owner = Owner(ent);
        // Tells the AI about the line from the owner's position to the point of impact, so it
        // needs an owner.
        Actor_BroadcastLineEvent(owner, AI_EV_PROJECTILE_IMPACT, 0, owner->r.currentOrigin, impactPoint, 0.0f);
    }
    bool contactDone = false;
    if (hitEnt && hitEnt->takedamage && def->damage > 0) {
        if (ImpactAllowed(ent, def, hitEnt)) {
            vec3_t dir;
            DamageDirection(ent, dir);
            G_DamageEntity(hitEnt, ent, Owner(ent), dir, ent->r.currentOrigin, def->damage, 0, mod, ent->s.weapon,
                           hitLoc, trace->modelIndex, trace->partName);
        }
        // Set even when ImpactAllowed refused the hit; otherwise DamageHitEntity would deal the
        // damage that was just refused.
        contactDone = true;
    }
    // The owner's view is given back before a path below can free or hide the missile.
    if (def->guidedMissileType == MISSILE_GUIDANCE_TVGUIDED)
        G_ReleaseGuidedMissileView(ent);
    vec3_t d;
    // The motion is read before bouncing or stopping can change the trajectory; shield, speed and
    // angles are judged from it later.
    MotionDirection(ent, d);
    const bool explodesOnContact = ExplodesOnContact(ent, def, trace, direction);
    // Bouncing needs the flag and no reason to explode. A dud has lost impactExplode above, so it
    // bounces as well if it carries the flag.
    if ((ent->s.lerp.eFlags & EF_MISSILE_BOUNCE) && !impactExplode && !explodesOnContact) {
        Bounce(ent, def, *trace, impactPoint, hitEnt, dud);
        return;
    }
    const WaterState water = Water(ent->r.currentOrigin);
    // inuse is checked again because the contact damage above may have removed the entity. Fire
    // that lands in water does no body damage here.
    if (hitEnt && hitEnt->r.inuse && hitEnt->takedamage && !(water.inWater && kind == PROJEXP_FIRE)) {
        DamageHitEntity(ent, def, hitEnt, trace, mod, hitLoc, contactDone, d, kind);
        // Comes after the damage, so a missile that glances off still hurts what it touched.
        if (!impactExplode && !explodesOnContact && GlanceOff(ent, def, *trace, hitEnt))
            return;
    }
    if (def->damage) {
        // Damage triggers crossed between the start of the path and the impact are hit too.
        // Without an owner the world is named as attacker.
        game_entity_t *attacker = Owner(ent) ? Owner(ent) : &g_entities[ENTITYNUM_WORLD];
        G_CheckHitTriggerDamage(ent->missile.pathStart, impactPoint, attacker, def->damage, mod);
    }
    vec3_t normal;
    Vec3Copy(trace->normal, normal);
    if (def->projExplosionEffectForceNormalUp || TopAttackHit(ent, def, hitEnt))
        Vec3Set(normal, 0.0f, 0.0f, 1.0f);
    bool muffled = false;
    bool eventInWater = false;
    if (water.inWater && kind != PROJEXP_FIRE) {
        // Water softens explosions other than fire. With a limit of 60, an impact 20 deep plays at
        // the surface facing up, while one 80 deep becomes a muffled dud explosion. A weapon with
        // a rocket impact is not muffled.
        if (!G_MissileHasRocketImpact(def) && (water.depth <= -1.0f || water.depth >= Dvar_GetFloat(missileWaterMaxDepth))) {
            muffled = true;
        } else {
            eventInWater = true;
            Vec3Set(normal, 0.0f, 0.0f, 1.0f);
        }
    }
    int event = muffled ? EV_DUD_EXPLODE : ImpactEvent(kind, NoMarks(ent, hitEnt, trace));
    // A dud javelin's impact faces back along its flight.
    if (event == EV_DUD_IMPACT && def->guidedMissileType == MISSILE_GUIDANCE_JAVELIN) {
        BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, normal);
        Vec3Normalize(normal);
        Vec3Negate(normal, normal);
    }
    if (kind == PROJEXP_FIRE && !water.inWater) {
        const game_entity_t *owner = Owner(ent);
        // Fire on land scatters napalm blobs, except when it hit a vehicle or a vehicle is its
        // owner.
        const bool onVehicle = (hitEnt && hitEnt->s.eType == ET_VEHICLE) || (owner && owner->s.eType == ET_VEHICLE);
        if (!onVehicle)
            G_SpawnNapalmBlobs(ent, Dvar_GetInt(missileMolotovBlobNum));
        // The field is a signed 16-bit number, so the 65535 for no attacker is stored as -1.
        ent->s.attackerEntityNum = static_cast<int16_t>(owner ? owner->s.number : NO_ATTACKER);
    }
    // A fire missile that lands in water floats and no longer explodes.
    if (!muffled && kind == PROJEXP_FIRE && water.inWater) {
        event = EV_MOLOTOV_FLOAT;
        impactExplode = false;
    }
    game_entity_t *fire = nullptr;
    if (kind == PROJEXP_NAPALMBLOB && !muffled) {
        // The spawned fire entity carries the explosion event, so the blob's own event is cleared
        // to avoid playing it twice.
        fire = SpawnBurningBlob(ent, impactPoint, normal);
        event = 0;
    }
    if (def->customBool0 && hitEnt && hitEnt->actor) {
        // The next traces pass through this actor.
        if (event)
            G_AddEntityEvent(ent, event, static_cast<unsigned int>(Vec3ToByteDir(normal)));
        // The missile flies on after this hit: it is neither hidden nor freed, and the steps
        // below, splash included, are skipped.
        ent->missileTargetEnt.setEnt(hitEnt);
        return;
    }
    ent->s.surfType = static_cast<uint8_t>(water.inWater ? MISSILE_SURF_WATER : Com_SurfaceTypeFromFlags(trace->sflags));
    // Sent before the splash, while the missile still exists; the damage below can lead to its
    // removal, which is why inuse is tested afterwards.
    NotifyImpactEnd(ent, def, impactPoint, trace, hitEnt, d);
    // Flipping the teleport bit tells clients not to interpolate from the flight position to the
    // place set below.
    ent->s.lerp.eFlags ^= EF_TELEPORT_BIT;
    ent->s.lerp.eFlags |= EF_NODRAW;
    G_SetEntityOrigin(ent, eventInWater ? water.point : impactPoint);
    if (impactExplode)
        Splash(ent, def, impactPoint, hitEnt);
    if (fire) {
        // The splash may already have freed the blob, so this avoids freeing it a second time
        // before the fire takes its place in the world.
        if (ent->r.inuse)
            G_FreeEntity(ent);
        SV_LinkEntity(fire);
        return;
    }
    if (!ent->r.inuse)
        return;
    if (kind == PROJEXP_FLASHBANG)
        Flashbang(ent, def, ent->r.currentOrigin);
    if (event)
        G_AddEntityEvent(ent, event, static_cast<unsigned int>(Vec3ToByteDir(normal)));
    if (kind == PROJEXP_BOLT)
        BoltImpact(ent, def, trace, impactPoint, hitEnt, direction);
    // The missile stays, hidden, until its event has gone out, and is linked again at the new
    // origin so that clients receive it.
    G_SetFreeOnEventEnd(ent);
    SV_LinkEntity(ent);
}

// The timed end of a missile, without a hit entity or trace. It may put itself off and think
// again; otherwise it finds its place, plays the event on another entity, deals the damage and
// frees the missile.
void G_MissileExplode(game_entity_t *ent)
{
    const WeaponDef *def = G_MissileWeaponDef(ent);
    if (ent->missile.status & MISSILE_STATUS_COASTING) {
        FreeWithDeath(ent);
        return;
    }
    if (def->guidedMissileType == MISSILE_GUIDANCE_TVGUIDED)
        G_ReleaseGuidedMissileView(ent);
    // A valuable rolling weapon of the zombies mode never goes off.
    if (G_IsZombiesWeaponFlag(def) && def->isRollingGrenade)
        return;
    if ((def->explodeOnGround && ent->s.groundEntityNum == ENTITYNUM_NONE) || ent->s.lerp.u.missile.forcedDud) {
        // A ground-only explosive in the air, or a forced dud, tries again every 50 ms. Once
        // MISSILE_MAX_LIFE has passed since launch it goes on and explodes anyway, so it cannot
        // wait for ever.
        if (level.time - ent->missile.launchServerTime < MISSILE_MAX_LIFE + 1) {
            ent->thinkTime = level.time + 50;
            return;
        }
    }
    vec3_t origin;
    BG_EvaluateTrajectoryFast(&ent->s.lerp.pos, level.time, origin);
    // A missile linked to a parent moves with it, so its current origin counts and not its
    // trajectory.
    if (ent->tagInfo)
        Vec3Copy(ent->r.currentOrigin, origin);
    for (float &c : origin)
        c = std::trunc(c);
    if (G_MissileOutOfWorld(origin)) {
        FreeWithDeath(ent);
        return;
    }
    G_SetEntityOrigin(ent, origin);
    // The small margin asks for a point truly below the surface; one exactly level with it is left
    // to the contents test.
    const WaterState water = Water(origin, 0.001f);
    ent->s.lerp.eFlags |= EF_NODRAW;
    // The stored surface may still say water from an earlier contact. It is replaced by mud, and
    // water is reported just when the missile is in it now.
    int surfType = ent->s.surfType == MISSILE_SURF_WATER ? static_cast<int>(MISSILE_SURF_MUD) : ent->s.surfType;
    if (water.inWater)
        surfType = MISSILE_SURF_WATER;
    Scr_AddString(SCRIPTINSTANCE_SERVER, G_MissileSurfaceName(surfType));
    Scr_AddVector(SCRIPTINSTANCE_SERVER, origin);
    GScr_Notify(ent, scr_const.explode, 2);
    ExplosionPlace place;
    // The place is filled if this stays true. A missile too deep under water plays no event, but
    // its damage below still happens.
    bool playEvent = true;
    if (water.inWater)
        playEvent = WaterSurfacePlace(ent, origin, &place);
    else
        SurfacePlace(ent, def, origin, &place);
    if (playEvent)
        SpawnExplosionEvent(ent, def, place);
    // Runs before the blast because it names the entity the blast leaves out: the vehicle already
    // damaged here, or the missile itself.
    game_entity_t *excluded = DamageStuckVehicle(ent, def, origin);
    if (def->explosionInnerDamage) {
        vec3_t forward;
        AnglesToVectors(ent->r.currentAngles, forward, nullptr, nullptr);
        vec3_t centre;
        // The blast is centred on the explosion tag when there is one, while the flash below keeps
        // to the missile's origin.
        if (!ExplosionTagPoint(ent, def, centre))
            Vec3Copy(origin, centre);
        G_RadiusDamage(centre, ent, Owner(ent), static_cast<float>(def->explosionInnerDamage),
                       static_cast<float>(def->explosionOuterDamage), static_cast<float>(def->explosionRadius),
                       ConeCosine(def), forward, excluded, G_MissileSplashMeansOfDeath(ent), ent->s.weapon);
    }
    if (def->projExplosionType == PROJEXP_FLASHBANG)
        Flashbang(ent, def, origin);
    if (def->isLaserSensor)
        G_SensorGrenadeDetonate(ent, def, Owner(ent));
    // Comes last because the steps above read the missile; after this it no longer exists for the
    // caller.
    G_MissileNotifyDeath(ent);
    G_FreeEntity(ent);
}
