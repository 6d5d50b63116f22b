/*
 * Fires the bullets of one shot and applies what they hit, in the world as it stood at the
 * shooter's game time. Bullet_Fire rewinds that world, aims the pellets with Bullet_Endpos and
 * sends them down one of two ways: Bullet_FireExtended passes through bodies, Bullet_FirePenetrate
 * through surfaces, paying for thickness with damageMultiplier. Both alternate between
 * Bullet_Trace, which finds the next hit, and Bullet_HitResult, which applies it. The pellets
 * share one BulletShot and its random seed, while a BulletFireParams belongs to a single pellet
 * and changes as it flies. The hit grid counts hits by map cell until it is flushed.
 */
#include "game/bullet.h"

#include <cmath>
#include <cstring>

#include "DynEntity/dynent_server.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_item_touch.h"
#include "cgame/cg_draw_debug.h"
#include "client/cl_debug.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_random.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/actor_events.h"
#include "game/g_antilag.h"
#include "game/g_client.h"
#include "game/g_player_link.h"
#include "game/g_means_of_death.h"
#include "game/g_combat.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_trigger.h"
#include "game/g_utils.h"
#include "game/g_radius_damage.h"
#include "game/g_riotshield.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_fire.h"
#include "glass/glass_server.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/com_filters.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

// Settings read for every bullet, found once (their lookups are redone when dvars change).
static DvarLookup s_friendlyFireType{"scr_team_fftype"};
static DvarLookup s_penetrationCount{"penetrationCount"};
static DvarLookup s_bulletRange{"bulletrange"};

namespace {

constexpr int BULLET_CONTENTS = 0x280e033;
constexpr int SURF_TYPE_SHIFT = 20;
constexpr int SURF_TYPE_MASK = 0x1F;
constexpr int SURF_TYPE_FLESH = 7;
constexpr int SURF_TYPE_WATER = 20;
constexpr int SURF_TYPE_RIOTSHIELD = 31;
constexpr int RICOCHET_DEBUG_MS = 500;
constexpr int HIT_DEBUG_MS = 100;
constexpr int ENDPOS_DEBUG_MS = 1000;
constexpr float RICOCHET_DEBUG_BOUNCE_LENGTH = 50.0f;
constexpr float RICOCHET_DEBUG_NORMAL_LENGTH = 25.0f;
constexpr int SURF_SKY = 0x4;
constexpr int SURF_NOIMPACT = 0x10;
constexpr int SURF_NOPENETRATE = 0x100;
constexpr float NOIMPACT_ADVANCE = 0.135f;
constexpr float REVERSE_BACKOFF = 0.01f;
constexpr float SKY_DEPTH = 100.0f;
constexpr int HIT_GRID_CELL = 40;
constexpr int HIT_GRID_FLUSH_INTERVAL = 300000;
constexpr int DAMAGE_FLAG_NO_ARMOR = 2;
constexpr int DAMAGE_FLAG_PENETRATION = 8;
// The impact event's flags: the headshot, and the exit of a penetration (no event on the server).
constexpr int IMPACT_FLAG_HEADSHOT = 1;
constexpr int IMPACT_FLAG_EXIT = 4;
constexpr int CHARGE_SHOT_MAX_HITS = 5;
constexpr int PERK_BULLET_PENETRATION = 6;
constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// What every segment of one shot shares.
struct BulletShot {
    game_entity_t *attacker;
    const weaponParms *wp;
    int gameTime;
    // Points at the seed in Bullet_Fire, so the aim of the pellets and the ricochet rolls draw
    // from one sequence.
    int32_t *seed;
    int penetrateType;
};

int SurfaceType(int sflags)
{
    // The type sits in five bits from bit 20 up: flags of 0x700000 give 7, flesh.
    return (sflags >> SURF_TYPE_SHIFT) & SURF_TYPE_MASK;
}

bool IsBodyType(int eType)
{
    return eType == ET_PLAYER || eType == ET_PLAYER_CORPSE || eType == ET_ACTOR || eType == ET_ACTOR_CORPSE;
}

bool ShooterHasPerk(const game_entity_t *attacker, Weapon weapon, int perk)
{
    return (attacker->client && BG_HasPerk(attacker->client->ps.perks, perk)) || BG_WeaponHasPerk(weapon, perk);
}

// The charge level of a charged shot; 0 for any other.
int ChargeLevel(const game_entity_t *attacker, const WeaponDef *def)
{
    if (def->fireType != FIRETYPE_CHARGESHOT || !attacker->client)
        return 0;
    // Only a player has a charge level, so an actor with the same weapon fires as if uncharged.
    return static_cast<int>(attacker->client->ps.chargeShotLevel);
}

bool DebugBullets(int level)
{
    // The dvar pointer is tested first, so a call with no such dvar registered counts as off.
    return g_debugBullets && Dvar_GetInt(g_debugBullets) >= level;
}

// The entity the damage comes from: the turret or vehicle a shooting player uses, else the
// shooter himself.
game_entity_t *BulletInflictor(game_entity_t *attacker)
{
    if (!attacker->client || !(attacker->client->ps.eFlags & EF_TURRET_OR_VEHICLE))
        return attacker;
    const int used = attacker->client->ps.viewlocked_entNum;
    // The number may be unset or name an entity no longer in use; the shooter himself then answers
    // for the damage.
    if (used < 0 || used >= ENTITYNUM_WORLD || !g_entities[used].r.inuse)
        return attacker;
    return &g_entities[used];
}

// A player's own shot passes through him unless he rides a vehicle or his weapon view is linked.
bool ShooterIgnoresHit(const game_entity_t *hit, const game_entity_t *attacker)
{
    if (hit != attacker || !hit->client)
        return false;
    const player_state_t &ps = hit->client->ps;
    return !(ps.eFlags & EF_VEHICLE) && !(ps.linkFlags & LINK_FLAG_WEAPON_VIEW);
}

// Traces one segment and fills br; false when nothing was in the way. lastSurfaceType is the
// surface the bullet came through, used where the new one has no type of its own.
bool Bullet_Trace(BulletTraceResults *br, const BulletFireParams *bp, const BulletShot &shot, int lastSurfaceType)
{
    // br is reused from segment to segment, so without this an old hitEnt or ignoreHitEnt would
    // survive into the next result.
    std::memset(br, 0, sizeof(*br));
    br->trace.fraction = 1.0f;
    // Rifle rounds would take the second table; the one table serves both kinds of bullet.
    G_TracePriority(&br->trace, bp->start, bp->end, bp->ignoreEntIndex, BULLET_CONTENTS, g_hitLocPriorityMap);
    // Sky counts as a hit even when the trace reports no hit type, so it goes through the same
    // handling as a surface.
    const bool sky = (br->trace.sflags & SURF_SKY) != 0;
    if (br->trace.hitType == TRACE_HITTYPE_NONE && !sky)
        return false;
    const int hitId = br->trace.hitId;
    if ((br->trace.hitType == TRACE_HITTYPE_ENTITY || sky) && hitId != ENTITYNUM_WORLD && hitId < MAX_GENTITY_COUNT)
        br->hitEnt = &g_entities[hitId];
    for (int i = 0; i < 3; ++i)
        br->hitPos[i] = bp->start[i] + (bp->end[i] - bp->start[i]) * br->trace.fraction;
    // A riot shield always gets its own surface type, whatever the model says. A body gets flesh
    // only when the trace gave no flags at all.
    if (const game_entity_t *ent = br->hitEnt) {
        if (br->trace.partGroup == HITLOC_RIOTSHIELD)
            br->trace.sflags = SURF_TYPE_RIOTSHIELD << SURF_TYPE_SHIFT;
        else if (IsBodyType(ent->s.eType) && !br->trace.sflags)
            br->trace.sflags = SURF_TYPE_FLESH << SURF_TYPE_SHIFT;
        br->ignoreHitEnt = ShooterIgnoresHit(ent, shot.attacker);
    }
    const int surfaceType = SurfaceType(br->trace.sflags);
    // Type 0 stands for a surface closed to penetration. An untyped surface takes the previous
    // type in the next step, so the order of the two assignments matters.
    br->depthSurfaceType = (br->trace.sflags & SURF_NOPENETRATE) ? 0 : surfaceType;
    if (surfaceType == 0)
        br->depthSurfaceType = lastSurfaceType;
    return true;
}

// What the actors hear of one segment of the shot, from its start to the point it reached.
void Bullet_AIEvents(const BulletShot &shot, const BulletFireParams *bp, const float *reached)
{
    // The comparison tells a bullet at its plain full strength from one that has already lost some
    // to a body or a surface. A charged shot whose multiplier starts above 1 doesn't pass it
    // either.
    Actor_BulletEvents(shot.attacker, bp->start, reached, bp->damageMultiplier == 1.0f,
                       BG_WeaponIsSilenced(shot.wp->weapon));
}

// A segment that hit nothing: the actors hear the shot along its whole length.
void Bullet_NoHit(const BulletShot &shot, const BulletFireParams *bp)
{
    Bullet_AIEvents(shot, bp, bp->end);
}

// The bone of a hit as the impact event carries it.
uint16_t ImpactBone(const TraceResults &trace)
{
    // Anything at or above TRACE_PART_INDEX_NONE is sent as that one value, meaning no bone.
    return trace.partIndex < TRACE_PART_INDEX_NONE ? trace.partIndex : static_cast<uint16_t>(TRACE_PART_INDEX_NONE);
}

// The start of the pellet in the event's free words, where the client reads it.
void SetEventStart(game_entity_t *event, const vec3_t start)
{
    std::memcpy(event->s.lerp.u.anonymous.data, start, sizeof(vec3_t));
}

// The impact event of a hit; null when none is sent.
game_entity_t *Bullet_ImpactEffect(const BulletFireParams *bp, const BulletTraceResults *br, const weaponParms *wp,
                                   int flags)
{
    if (br->ignoreHitEnt)
        return nullptr;
    // Sky, a trace that ran its full length and living targets get no ordinary impact event. A
    // sentient hit on its shield gets the shield events instead, and since this comes before the
    // client-side test below, they are sent even when clients make their own impacts.
    if ((br->trace.sflags & SURF_SKY) || br->trace.fraction == 1.0f || (br->hitEnt && br->hitEnt->sentient)) {
        if (br->hitEnt && br->trace.partGroup == HITLOC_RIOTSHIELD)
            Bullet_ShieldHitEvents(bp, br, wp->weapon);
        return nullptr;
    }
    if (Dvar_IsOnByName("sv_clientSideBullets", true) || (flags & IMPACT_FLAG_EXIT))
        return nullptr;
    if (br->hitEnt && br->hitEnt->s.eType == ET_ZBARRIER)
        return nullptr;
    vec3_t position;
    Vec3Copy(br->hitPos, position);
    // On an entity the position is sent relative to its origin, with the entity in
    // groundEntityNum: a hit at x 130 on an entity at x 100 is sent as 30. Without an entity it is
    // the world position.
    if (br->hitEnt)
        Vec3Sub(br->hitPos, br->hitEnt->r.currentOrigin, position);
    game_entity_t *event = G_SpawnTempEntity(position, EV_BULLET_HIT);
    event->s.weapon = wp->weapon;
    event->s.eventParm = Vec3ToByteDir(br->trace.normal);
    event->s.un1 = static_cast<uint8_t>(flags);
    event->s.surfType = static_cast<uint8_t>(SurfaceType(br->trace.sflags));
    event->s.index = ImpactBone(br->trace);
    SetEventStart(event, bp->start);
    ASSERT(bp->weaponEntIndex >= 0 && bp->weaponEntIndex < MAX_GENTITY_COUNT);
    // The field is 16 bits wide, which the assert on the entity number above makes sure is enough.
    event->s.otherEntityNum = static_cast<int16_t>(bp->weaponEntIndex);
    event->s.groundEntityNum = static_cast<int16_t>(br->hitEnt ? br->hitEnt->s.number : ENTITYNUM_NONE);
    return event;
}

// The hit, the way the bullet bounces off and the shield's normal, for half a second.
void DrawRicochet(const vec3_t hitPos, const vec3_t bounce, const vec3_t normal)
{
    static const float kBounceColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float kNormalColor[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    CL_AddDebugStarWithText(hitPos, kRed, kRed, "", 1.0f, RICOCHET_DEBUG_MS);
    vec3_t end;
    Vec3Mad(hitPos, RICOCHET_DEBUG_BOUNCE_LENGTH, bounce, end);
    CL_AddDebugLine(hitPos, end, kBounceColor, 0, RICOCHET_DEBUG_MS);
    Vec3Mad(hitPos, RICOCHET_DEBUG_NORMAL_LENGTH, normal, end);
    CL_AddDebugLine(hitPos, end, kNormalColor, 0, RICOCHET_DEBUG_MS);
}

// Sends a bullet off a shield as a new shot with Bullet_Fire. Explosive and spread weapons don't
// ricochet, and neither does anything but a bullet weapon.
void Bullet_Ricochet(const BulletShot &shot, const BulletFireParams *bp, const BulletTraceResults *br)
{
    const weaponParms *wp = shot.wp;
    const WeaponDef *def = wp->weapDef;
    if (def->weaponType != WEAPTYPE_BULLET || def->bulletImpactExplode || BG_IsSpreadWeaponClass(def->weaponClass))
        return;
    // The dvar is the chance of a bounce: at 0.5 a roll of 0.3 bounces and 0.7 doesn't. The roll
    // advances the shot's seed, so it also shifts the aim of the pellets that follow.
    if (BG_RandomFloatFromSeed(shot.seed) > Dvar_GetFloatOr(bullet_ricochetBaseChance, 0.5f))
        return;
    // The bullet must be flying against the face it hit.
    if (Vec3Dot(bp->dir, br->trace.normal) > 0.0f)
        return;
    vec3_t back;
    Vec3Scale(bp->dir, -1.0f, back);
    vec3_t normal;
    Vec3Copy(br->trace.normal, normal);
    // Tilts a downward normal up, so fewer bounces go into the ground: a height of -0.8 becomes
    // -0.3, and -0.2 would become 0.3 but is held at 0.1.
    if (normal[2] < 0.0f)
        normal[2] = std::fmin(normal[2] + 0.5f, 0.1f);
    Vec3Normalize(normal);
    vec3_t across;
    Vec3Cross(normal, back, across);
    vec3_t bounce;
    // The two cross products leave the part of the normal at right angles to the flight. A bullet
    // flying along (1, 0, 0) into a face with normal (-0.6, 0, 0.8) bounces off along (0, 0, 1).
    Vec3Cross(back, across, bounce);
    Vec3Normalize(bounce);
    // Works on a copy, because the remaining pellets of the shot still need the real muzzle in
    // *wp.
    weaponParms ricochet = *wp;
    // Starts one unit off the hit point along the bounce, clear of the spot it just struck.
    Vec3Add(br->hitPos, bounce, ricochet.muzzleTrace);
    Vec3Copy(bounce, ricochet.forward);
    vec3_t right;
    vec3_t up;
    Vec3MakeOrthoBasis(bounce, right, up);
    Vec3Copy(right, ricochet.right);
    Vec3Copy(up, ricochet.up);
    // Passing the attacker as the weapon entity makes the new trace ignore him, and a spread of 0
    // keeps it exactly on the bounce direction.
    Bullet_Fire(shot.attacker, 0.0f, &ricochet, shot.attacker, shot.gameTime);
    game_entity_t *event = G_SpawnTempEntity(ricochet.muzzleTrace, EV_FIRE_RICOCHET);
    event->s.weapon = wp->weapon;
    event->s.eventParm = Vec3ToByteDir(bounce);
    event->s.otherEntityNum = static_cast<int16_t>(br->hitEnt ? br->hitEnt->s.number : ENTITYNUM_NONE);
    if (riotshield_debug && Dvar_GetBool(riotshield_debug))
        DrawRicochet(br->hitPos, bounce, br->trace.normal);
}

// A shield that stopped the bullet: the ricochet, and the damage to the planted shield or to the
// player carrying it. True when the bullet goes on.
bool Bullet_HitShield(const BulletShot &shot, const BulletFireParams *bp, const BulletTraceResults *br, int damage,
                      int dflags)
{
    game_entity_t *hitEnt = br->hitEnt;
    const bool deployed = G_EntityIsDeployedRiotshield(hitEnt);
    Bullet_Ricochet(shot, bp, br);
    game_entity_t *inflictor = BulletInflictor(shot.attacker);
    // How far in the past the shot took place, for the damage code: fired at 9900 and handled at
    // 10000 gives 100.
    const int timeOffset = level.time - shot.gameTime;
    if (deployed && !hitEnt->client) {
        G_DamageEntity(hitEnt, inflictor, shot.attacker, bp->dir, br->hitPos, damage, dflags, bp->methodOfDeath,
                       shot.wp->weapon, HITLOC_NONE, br->trace.modelIndex, br->trace.partName, timeOffset,
                       ImpactBone(br->trace));
    } else if (hitEnt->client) {
        G_DamageRiotShield(hitEnt, inflictor, shot.attacker, bp->dir, br->hitPos, damage, dflags, bp->methodOfDeath,
                           shot.wp->weapon, timeOffset);
    }
    // Only a shield that is neither planted nor carried by a player lets the bullet on, and such a
    // hit deals no damage here.
    return !hitEnt->client && !deployed;
}

// The hit boxes of the entity's model instance, each in its bone's frame.
void DrawHitBoxes(game_entity_t *ent, int duration)
{
    static const float kColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    int firstBone = 0;
    for (int m = 0; m < DObjGetNumModels(obj); ++m) {
        const XModel *model = DObjGetModel(obj, m);
        // A model without bone bounds draws nothing but still counts in firstBone below, otherwise
        // the boxes of the models after it would be drawn on the wrong bones.
        for (int bone = 0; model->boneBounds && bone < model->numBones; ++bone) {
            const XBoneBounds &box = model->boneBounds[bone];
            // A box whose lower x is not below its upper x is empty.
            if (!(box.bounds[0][0] < box.bounds[1][0]))
                continue;
            mat4x3_t frame;
            G_DObjGetWorldBoneMatrix(ent, firstBone + bone, frame);
            CG_DebugBox(frame[3], box.bounds[0], box.bounds[1], frame, kColor, 0, duration);
        }
        firstBone += model->numBones;
    }
}

// The entity the bullet hit takes its damage; true for a headshot.
bool Bullet_DamageEntity(const BulletShot &shot, const BulletFireParams *bp, const BulletTraceResults *br, int damage,
                         int dflags)
{
    game_entity_t *hitEnt = br->hitEnt;
    if (!hitEnt->takedamage)
        return false;
    // Armour-piercing weapons add the flag here, so it holds for direct hits on entities but not
    // for shields, which Bullet_HitShield handles.
    if (shot.wp->weapDef->armorPiercing)
        dflags |= DAMAGE_FLAG_NO_ARMOR;
    const int hitLoc = br->trace.partGroup;
    if (g_debugLocDamage && Dvar_GetBool(g_debugLocDamage))
        CL_AddDebugStar(br->hitPos, kRed, HIT_DEBUG_MS);
    if (g_debugLocHit && Dvar_GetInt(g_debugLocHit))
        DrawHitBoxes(hitEnt, Dvar_GetInt(g_debugLocHitTime));
    G_DamageEntity(hitEnt, BulletInflictor(shot.attacker), shot.attacker, bp->dir, br->hitPos, damage, dflags,
                   bp->methodOfDeath, shot.wp->weapon, hitLoc, br->trace.modelIndex, br->trace.partName,
                   level.time - shot.gameTime, ImpactBone(br->trace));
    return hitLoc == HITLOC_HELMET || hitLoc == HITLOC_HEAD;
}

// An exploding round bursts where it hit.
void Bullet_Explode(const BulletShot &shot, const BulletFireParams *bp, const BulletTraceResults *br)
{
    const WeaponDef *def = shot.wp->weapDef;
    if (!def->bulletImpactExplode || !def->explosionRadius)
        return;
    // PelletParams puts ENTITYNUM_WORLD where there is no weapon entity, and that becomes null
    // here.
    game_entity_t *weaponEnt =
        bp->weaponEntIndex >= 0 && bp->weaponEntIndex < ENTITYNUM_WORLD ? &g_entities[bp->weaponEntIndex] : nullptr;
    // A cone of 90 degrees gives 0. From 180 on the value is held at -1, the full sphere, because
    // the cosine of a wider angle would rise again and narrow the cone.
    const float coneCos = def->damageConeAngle < 180.0f ? std::cos(DegToRad(def->damageConeAngle)) : -1.0f;
    G_RadiusDamage(br->hitPos, weaponEnt, shot.attacker, static_cast<float>(def->explosionInnerDamage),
                   static_cast<float>(def->explosionOuterDamage), static_cast<float>(def->explosionRadius), coneCos,
                   bp->dir, nullptr, MOD_PROJECTILE_SPLASH, shot.wp->weapon);
}

// A hit: damage triggers, the impact event, dynamic entities, the grid, the entity, an exploding
// round and glass. False when the bullet stops here.
bool Bullet_HitResult(const BulletShot &shot, const BulletFireParams *bp, const BulletTraceResults *br, int dflags,
                      bool impactEffect)
{
    Bullet_AIEvents(shot, bp, br->hitPos);
    // Level 1 shows the line for 100 ms, level 2 and above for a full second.
    if (DebugBullets(1))
        CL_AddDebugLine(bp->start, br->hitPos, kRed, 0, DebugBullets(2) ? ENDPOS_DEBUG_MS : HIT_DEBUG_MS);
    const weaponParms *wp = shot.wp;
    // The distance runs from the muzzle, not from the start of this segment, so passing through
    // something never restores damage. The cast drops the fraction: 45 at a multiplier of 0.5
    // deals 22.
    const int damage = static_cast<int>(
        static_cast<float>(BG_GetDamageForDistance(wp->weapDef, BG_GetDamageRangeScale(wp->weapon), bp->origStart,
                                                   br->hitPos)) *
        bp->damageMultiplier);
    G_CheckHitTriggerDamage(bp->start, br->hitPos, shot.attacker, damage, bp->methodOfDeath);
    // The event is made before the damage, but whether it was a headshot is known only afterwards,
    // so that flag is added at the end.
    game_entity_t *event = impactEffect ? Bullet_ImpactEffect(bp, br, wp, 0) : nullptr;
    int drawType = 0;
    // A dynamic entity is no game entity and never shows up in hitEnt, so it takes its damage
    // separately.
    const uint16_t dynEntId = Trace_GetDynEntHitId(&br->trace, &drawType);
    if (dynEntId != DYNENT_ID_NONE)
        DynEntSv_EntityDamage(dynEntId, drawType, br->hitPos, bp->dir, damage, false);
    Bullet_RecordHitGrid(br);
    bool goesOn = true;
    bool headshot = false;
    // The shooter's own body, when ignored, takes no damage and doesn't stop the bullet.
    if (br->hitEnt && !br->ignoreHitEnt) {
        if (br->trace.partGroup == HITLOC_RIOTSHIELD || G_EntityIsDeployedRiotshield(br->hitEnt))
            goesOn = Bullet_HitShield(shot, bp, br, damage, dflags);
        else
            headshot = Bullet_DamageEntity(shot, bp, br, damage, dflags);
    }
    Bullet_Explode(shot, bp, br);
    if (br->trace.hitType == TRACE_HITTYPE_GLASS)
        GlassSv_Damage(Trace_GetGlassHitId(&br->trace), damage, bp->methodOfDeath, br->hitPos, bp->dir);
    if (event && headshot)
        event->s.un1 |= IMPACT_FLAG_HEADSHOT;
    return goesOn;
}

bool StopsAtFriend(const game_entity_t *attacker, const game_entity_t *hitEnt)
{
    // True only with friendly fire type 0, or the dvar missing, and for two players on the same
    // team; team 0 is never a friend.
    return Dvar_GetIntOr(Dvar_FindCached(&s_friendlyFireType), 0) == 0 && attacker->client && hitEnt->client &&
           attacker->client->sess.cs.team != 0 && OnSameTeam(attacker, hitEnt);
}

// Flies a bullet that can't go through surfaces but, for a rifle, goes on through living targets.
// The segment limit ends the flight even if something could still be hit.
void Bullet_FireExtended(const BulletShot &shot, BulletFireParams *bp)
{
    BulletTraceResults br;
    for (int segment = 0; segment < BULLET_MAX_EXTENDED_SEGMENTS; ++segment) {
        const PixNamedEventScope event(PIXEventName("FireExtended %d", segment));
        if (!Bullet_Trace(&br, bp, shot, 0)) {
            Bullet_NoHit(shot, bp);
            return;
        }
        if (!Bullet_HitResult(shot, bp, &br, 0, true))
            return;
        // A surface marked for no impact is stepped over without loss, though it has used up one
        // of the segments.
        if (br.trace.sflags & SURF_NOIMPACT) {
            if (!BG_AdvanceBulletThroughSurface(bp, &br, NOIMPACT_ADVANCE))
                return;
            continue;
        }
        if (!br.hitEnt || !br.hitEnt->takedamage)
            return;
        if (!br.ignoreHitEnt) {
            // Anything but a rifle bullet stops at the first body, and a rifle bullet stops at
            // what isn't alive or at a friend it may not harm.
            if (!shot.wp->weapDef->rifleBullet || !br.hitEnt->sentient || StopsAtFriend(shot.attacker, br.hitEnt))
                return;
            // Each body halves what is left: the second one is hit at 0.5, the third at 0.25. The
            // shooter's own ignored body costs nothing.
            bp->damageMultiplier *= 0.5f;
        }
        BG_AdvanceBulletThroughSurface(bp, &br, 0.0f);
    }
}

// How far the bullet goes through the surface of a trace result.
float SurfaceDepth(int penType, const BulletTraceResults &br, float mult)
{
    float depth = BG_GetSurfacePenetrationDepth(penType, br.depthSurfaceType);
    // Sky, and water in the zombies mode, get a fixed depth whatever the bullet type, so they take
    // little of its strength.
    if (br.trace.sflags & SURF_SKY)
        depth = SKY_DEPTH;
    else if (Com_SessionMode_IsZombiesGame() && br.depthSurfaceType == SURF_TYPE_WATER)
        depth = SKY_DEPTH;
    // A multiplier of 0 means no perk and no charge, and leaves the depth as it is.
    if (mult > 0.0f)
        depth *= mult;
    return depth;
}

float DistanceSq(const vec3_t a, const vec3_t b)
{
    return Vec3DistanceSq(a, b);
}

// What stays the same over all the steps of one bullet: the depth multiplier, and the squared
// distance below which a second mark would sit too close to the first.
struct PenetrationStep {
    float mult;
    float minFxDistSq;
};

// One step through the surface of br: false when the bullet stops.
bool PenetrateOnce(const BulletShot &shot, BulletFireParams *bp, BulletTraceResults *br, const PenetrationStep &step)
{
    float depth = SurfaceDepth(shot.penetrateType, *br, step.mult);
    if (depth <= 0.0f)
        return false;
    vec3_t entry;
    // The next trace overwrites br, so the entry point has to be saved first.
    Vec3Copy(br->hitPos, entry);
    if (!BG_AdvanceBulletThroughSurface(bp, br, NOIMPACT_ADVANCE))
        return false;
    const bool nextHit = Bullet_Trace(br, bp, shot, br->depthSurfaceType);
    // The reverse trace runs from the pellet's end back to the entry, from just before the next
    // hit when there is one.
    BulletFireParams reverse = *bp;
    Vec3Scale(bp->dir, -1.0f, reverse.dir);
    Vec3Copy(bp->end, reverse.start);
    // Ends a hundredth of a unit in front of the entry, so the trace back also reaches the surface
    // the bullet came in by.
    Vec3Mad(entry, -REVERSE_BACKOFF, bp->dir, reverse.end);
    BulletTraceResults reverseFrom = *br;
    // The copy's normal is turned round to match the reversed flight, as the step away from the
    // next hit goes back towards the entry.
    Vec3Scale(br->trace.normal, -1.0f, reverseFrom.trace.normal);
    if (nextHit)
        BG_AdvanceBulletThroughSurface(&reverse, &reverseFrom, REVERSE_BACKOFF);
    BulletTraceResults rev;
    const bool revHit = Bullet_Trace(&rev, &reverse, shot, reverseFrom.depthSurfaceType);
    // Solid means the trace back never left matter, or that both traces began inside it; there is
    // then no far side to measure to.
    const bool solid = (revHit && rev.trace.allsolid) || (br->trace.startsolid && rev.trace.startsolid);
    // Nothing was found on the way back, so the surface has no thickness to pay for and the next
    // hit takes the bullet at undiminished strength.
    if (!revHit && !solid) {
        if (!nextHit)
            return false;
        return Bullet_HitResult(shot, bp, br, DAMAGE_FLAG_PENETRATION,
                                DistanceSq(entry, br->hitPos) > step.minFxDistSq);
    }
    float thickness =
        solid ? std::sqrt(DistanceSq(reverse.end, reverse.start)) : std::sqrt(DistanceSq(entry, rev.hitPos));
    // At least one unit is charged, so even the thinnest sheet costs something.
    thickness = std::fmax(thickness, 1.0f);
    if (revHit) {
        // The weaker of the two faces decides. For a surface of 40 on the way in and 25 on the way
        // out, 25 is used.
        depth = std::fmin(depth, SurfaceDepth(shot.penetrateType, rev, step.mult));
        if (rev.trace.sflags & SURF_SKY)
            depth = SKY_DEPTH;
        else if (depth <= 0.0f)
            return false;
    }
    // The share lost is thickness over depth: 10 units through a depth of 40 take 0.25, so a fresh
    // bullet goes on at 0.75. The depth is above 0 here because both faces have been tested.
    bp->damageMultiplier -= thickness / depth;
    if (bp->damageMultiplier <= 0.0f)
        return false;
    if (solid)
        return nextHit;
    // The exit is marked where the bullet leaves the surface, unless the next hit lies too close
    // to it; without a next hit the bullet flies on to its end.
    const float *after = nextHit ? br->hitPos : bp->end;
    const bool exitWanted = DistanceSq(rev.hitPos, after) > step.minFxDistSq;
    if (exitWanted && !(nextHit && (br->trace.sflags & SURF_SKY)))
        Bullet_ImpactEffect(&reverse, &rev, shot.wp, IMPACT_FLAG_EXIT);
    if (!nextHit)
        return false;
    return Bullet_HitResult(shot, bp, br, DAMAGE_FLAG_PENETRATION, exitWanted);
}

// The first hit is applied as usual; after that PenetrateOnce carries the bullet from surface to
// surface until it stops or has used up its count.
void Bullet_FirePenetrate(const BulletShot &shot, BulletFireParams *bp)
{
    BulletTraceResults br;
    if (!Bullet_Trace(&br, bp, shot, 0)) {
        Bullet_NoHit(shot, bp);
        return;
    }
    const WeaponDef *def = shot.wp->weapDef;
    // An exploding round has burst at its first hit and goes no farther.
    if (!Bullet_HitResult(shot, bp, &br, 0, true) || def->bulletImpactExplode)
        return;
    const int chargeLevel = ChargeLevel(shot.attacker, def);
    const int maxHits =
        def->fireType == FIRETYPE_CHARGESHOT ? CHARGE_SHOT_MAX_HITS : Dvar_GetIntOr(Dvar_FindCached(&s_penetrationCount), 5);
    // Starts with a multiplier of 0, which SurfaceDepth takes as no change.
    PenetrationStep step{};
    if (ShooterHasPerk(shot.attacker, shot.wp->weapon, PERK_BULLET_PENETRATION))
        step.mult = Dvar_GetFloatOr(perk_bulletPenetrationMultiplier, 0.0f);
    // Adds to the perk's multiplier: with a dvar of 0.5, level 3 adds 1.5. Levels 0 and 1 add
    // nothing.
    if (chargeLevel > 1)
        step.mult += static_cast<float>(chargeLevel) * Dvar_GetFloatOr(bg_chargeShotPenetrationMultiplier, 0.0f);
    const float minFx = Dvar_GetFloatOr(bullet_penetrationMinFxDist, 30.0f);
    // Kept squared so the steps can compare without a root: 30 units become 900.
    step.minFxDistSq = minFx * minFx;
    for (int i = 0; i < maxHits; ++i) {
        const PixNamedEventScope event(PIXEventName("FirePenetrate %d", i));
        if (!PenetrateOnce(shot, bp, &br, step))
            return;
    }
}

struct HitGridEntry {
    int32_t x;
    int32_t y;
    uint16_t count;
};

// Counts of hits by map cell, hashed into buckets with a fixed number of entries. A count of 0
// marks a free entry, and entries fill from the front, so a search can stop at the first free one.
HitGridEntry s_hitGrid[BULLET_HIT_GRID_BUCKETS][BULLET_HIT_GRID_ENTRIES];
int s_hitGridFlushTime;
bool s_hitGridReady;

int GridCell(float value)
{
    const int v = static_cast<int>(value);
    // Rounds to the nearest multiple of 40, halves away from zero, alike on both sides: 59 gives
    // 40, 60 gives 80 and -60 gives -80. Plain division would make the cell around zero twice as
    // wide.
    return (v + (v < 0 ? -HIT_GRID_CELL / 2 : HIT_GRID_CELL / 2)) / HIT_GRID_CELL * HIT_GRID_CELL;
}

// Sets up a fresh pellet at the muzzle. It has to be done for every pellet, because flying moves
// the start and uses up the multiplier.
void PelletParams(BulletFireParams *bp, const game_entity_t *attacker, const game_entity_t *weaponEnt,
                  const weaponParms *wp)
{
    std::memset(bp, 0, sizeof(*bp));
    bp->weaponEntIndex = weaponEnt ? weaponEnt->s.number : ENTITYNUM_WORLD;
    // The trace passes through the entity that holds the weapon, so a shot can't hit its own
    // source at the muzzle.
    bp->ignoreEntIndex = bp->weaponEntIndex;
    // A vehicle's own guns may hit the vehicle itself.
    if (weaponEnt && weaponEnt->s.eType == ET_VEHICLE && vehicle_selfCollision && Dvar_GetBool(vehicle_selfCollision))
        bp->ignoreEntIndex = ENTITYNUM_WORLD;
    bp->damageMultiplier = 1.0f;
    const int chargeLevel = ChargeLevel(attacker, wp->weapDef);
    // Level 1 is the plain shot. With 0.25 per bullet, level 3 fires at 1 + 0.25 * 2 = 1.5 times
    // the damage.
    if (chargeLevel > 1)
        bp->damageMultiplier += Dvar_GetFloatOr(bg_chargeShotDamageIncreasePerBullet, 0.0f) *
                                static_cast<float>(chargeLevel - 1);
    bp->methodOfDeath = wp->weapDef->rifleBullet ? MOD_RIFLE_BULLET : MOD_PISTOL_BULLET;
    Vec3Copy(wp->muzzleTrace, bp->origStart);
    Vec3Copy(wp->muzzleTrace, bp->start);
}

// The penetration type of a shot: an attachment's, else the weapon's; none when every bullet is
// forced onto the path without penetration.
int ShotPenetrateType(const weaponParms *wp)
{
    if (BG_WeaponBulletsAreExtended(wp->weapon))
        return PENETRATE_TYPE_NONE;
    const int attachmentType = BG_GetAttachmentPenetrateType(wp->weapon);
    return attachmentType ? attachmentType : wp->weapDef->penetrateType;
}

} // namespace

int32_t Bullet_SeedForTime(int gameTime)
{
    // Spreads the lowest byte over the three above it, so times a few milliseconds apart give very
    // different seeds: 0x1234 becomes 0x34342634. The same time always gives the same seed, and
    // the shifts are done unsigned because they reach the top bit.
    const uint32_t seed = static_cast<uint32_t>(gameTime);
    const uint32_t low = seed & 0xFF;
    return static_cast<int32_t>(seed ^ (low << 8) ^ (low << 16) ^ (low << 24));
}

// Finds where a pellet ends and its unit direction. The point lies within a disc at the full
// range, whose radius follows from the spread: 1 degree at 8192 units is about 143.
void Bullet_Endpos(int32_t *seed, float spreadDegrees, vec3_t end, vec3_t dir, const weaponParms *wp, float range,
                   int shotIndex, int shotCount)
{
    const float aimOffset = std::tan(spreadDegrees * static_cast<float>(M_PI) / 180.0f) * range;
    // The two draws leave the seed changed for the next pellet, so adding, dropping or swapping a
    // draw moves all the later ones too. They are made even when the fan below replaces the
    // result.
    const float angle = BG_RandomFloatFromSeed(seed) * 360.0f;
    *seed = static_cast<int32_t>(159719620u - static_cast<uint32_t>(*seed) * 570470319u);
    const float radius = BG_RandomFloatFromSeed(seed);
    float x = std::cos(angle * static_cast<float>(M_PI) / 180.0f) * radius;
    float y = std::sin(angle * static_cast<float>(M_PI) / 180.0f) * radius;
    // The accuracy perk of the zombies mode lays the pellets out in a horizontal fan.
    if (Com_SessionMode_IsZombiesGame() && BG_WeaponHasPerk(wp->weapon, PERK_BULLETACCURACY)) {
        y = 0.0f;
        x = 0.0f;
        // Shot 0 flies down the middle and the others step outwards, odd ones to one side and even
        // ones to the other. With a spread of 4 and 8 shots the step is 0.5, so shots 1 to 4 get
        // -0.5, 0.5, -1 and 1. The test for two shots keeps the divisor from being 0.
        if (shotIndex != 0 && shotCount >= 2) {
            const float side = (shotIndex & 1) ? -1.0f : 1.0f;
            x = spreadDegrees * 0.5f / static_cast<float>(shotCount >> 1) *
                static_cast<float>(((shotIndex - 1) >> 1) + 1) * side;
        }
    }
    Vec3Mad(wp->muzzleTrace, range, wp->forward, end);
    Vec3Mad(end, x * aimOffset, wp->right, end);
    Vec3Mad(end, y * aimOffset, wp->up, end);
    // Taken from the spread end point and not from the weapon's forward, so damage and penetration
    // follow the pellet's real path.
    Vec3Sub(end, wp->muzzleTrace, dir);
    if (Vec3Normalize(dir) == 0.0f)
        ASSERT(!std::isnan(dir[0]));
    ASSERT(!std::isnan(end[0]) && !std::isnan(end[1]) && !std::isnan(end[2]));
}

bool Bullet_WeaponPenetrates(Weapon weapon)
{
    // A weapon whose bullets are forced onto the extended path doesn't count, the same rule
    // ShotPenetrateType applies. The definition is tested first.
    return BG_GetWeaponDef(weapon) && BG_GetPenetrateType(weapon) != PENETRATE_TYPE_NONE &&
           !BG_WeaponBulletsAreExtended(weapon);
}

// Nothing may return between the rewinding and the restoring, or the world would stay in the past.
// A ricochet calls this again from inside, with its own stores on the stack.
void Bullet_Fire(game_entity_t *attacker, float spreadDegrees, const weaponParms *wp, game_entity_t *weaponEnt,
                 int gameTime)
{
    ASSERT(attacker && wp && wp->weapDef);
    const WeaponDef *def = wp->weapDef;
    const WeaponVariantDef *variant = wp->weapVariantDef;
    const PixNamedEventScope fireEvent(PIXEventName(
        "Bullet_Fire(%s)", variant && variant->szInternalName ? variant->szInternalName : "?"));
    if (attacker->client)
        AdjustMovers(MOVER_SIDE_SERVER, 0, gameTime, 1);
    antilagClientStore clients;
    G_AntiLagRewindClientPos(gameTime, &clients);
    // A shooter on another entity's tag saw actors and vehicles from there: they stay.
    const bool rewindOthers = Dvar_GetBool(g_actorAndVehicleAntilag) && !attacker->tagInfo;
    antilagActorStore actors;
    antilagVehicleStore vehicles;
    if (rewindOthers) {
        G_AntiLagRewindActors(gameTime, &actors);
        G_AntiLagRewindVehicles(gameTime, &vehicles);
    }
    const bool spread = BG_IsSpreadWeaponClass(def->weaponClass);
    // Only spread weapons fire several pellets, and their range ends with their damage range
    // instead of the general bullet range.
    int count = spread ? def->shotCount : 1;
    const float range = spread ? def->minDamageRange * BG_GetDamageRangeScale(wp->weapon)
                               : Dvar_GetFloatOr(Dvar_FindCached(&s_bulletRange), 8192.0f);
    // Doubles the pellets without asking for a spread weapon, so a single bullet becomes two.
    if (Com_SessionMode_IsZombiesGame() && ShooterHasPerk(attacker, wp->weapon, PERK_ROF))
        count *= 2;
    int32_t seed = Bullet_SeedForTime(gameTime);
    const BulletShot shot{attacker, wp, gameTime, &seed, ShotPenetrateType(wp)};
    for (int i = 0; i < count; ++i) {
        const PixNamedEventScope shotEvent(PIXEventName("Shot %d", i));
        BulletFireParams bp;
        PelletParams(&bp, attacker, weaponEnt, wp);
        Bullet_Endpos(&seed, spreadDegrees, bp.end, bp.dir, wp, range, i, count);
        // Only at level 1 exactly: the line as aimed, for comparison with the red line of the
        // segments actually flown.
        if (g_debugBullets && Dvar_GetInt(g_debugBullets) == 1)
            CL_AddDebugLine(bp.start, bp.end, kWhite, 0, ENDPOS_DEBUG_MS);
        if (shot.penetrateType == PENETRATE_TYPE_NONE)
            Bullet_FireExtended(shot, &bp);
        else
            Bullet_FirePenetrate(shot, &bp);
    }
    // Undone in the opposite order of the rewinding, under the same condition, so no store is read
    // that was never filled.
    if (rewindOthers) {
        G_AntiLagRestoreVehicles(&vehicles);
        G_AntiLagRestoreActors(&actors);
    }
    G_AntiLagRestoreClientPos(&clients);
    if (attacker->client)
        RestoreMovers(MOVER_SIDE_SERVER, 0, 1);
}

void Bullet_RecordHitGrid(const BulletTraceResults *br)
{
    if (!s_hitGridReady) {
        std::memset(s_hitGrid, 0, sizeof(s_hitGrid));
        s_hitGridReady = true;
    }
    const int x = GridCell(br->hitPos[0]);
    const int y = GridCell(br->hitPos[1]);
    int bucket = (x ^ y) % BULLET_HIT_GRID_BUCKETS;
    // The remainder is negative when x and y have different signs, and can't index the table until
    // its sign is dropped.
    bucket = bucket < 0 ? -bucket : bucket;
    for (HitGridEntry &entry : s_hitGrid[bucket]) {
        if (entry.count && entry.x == x && entry.y == y) {
            ++entry.count;
            return;
        }
        if (!entry.count) {
            entry = {x, y, 1};
            return;
        }
    }
    // The bucket is full and this hit is not counted. Moving the last flush back by a whole
    // interval makes the next Bullet_FlushHitGrid at a later time write out and empty the grid.
    s_hitGridFlushTime -= HIT_GRID_FLUSH_INTERVAL;
}

// Writes the counts to the black box and empties the grid, at most once in five minutes unless a
// full bucket asked for it sooner.
void Bullet_FlushHitGrid(int time)
{
    if (time - s_hitGridFlushTime <= HIT_GRID_FLUSH_INTERVAL)
        return;
    s_hitGridFlushTime = time;
    if (!s_hitGridReady)
        return;
    for (auto &bucket : s_hitGrid) {
        for (HitGridEntry &entry : bucket) {
            if (entry.count)
                Blackbox_Print(0, "bullethits", "x %d y %d count %d", entry.x, entry.y, entry.count);
            // Every entry is cleared, which keeps the rule that no used entry follows a free one.
            entry = {};
        }
    }
}

uint8_t Bullet_ShieldHitCode(const mat4x3_t tag, const vec3_t hitPos, const vec3_t dir)
{
    vec3_t offset;
    Vec3Sub(hitPos, tag[3], offset);
    // Turns the world offset into the tag's own axes, so the code stays the same however the
    // shield is held. With an unturned tag at (100, 0, 50), a hit at (102, 5, 60) is (2, 5, 10).
    const vec3_t local = {Vec3Dot(offset, tag[0]), Vec3Dot(offset, tag[1]), Vec3Dot(offset, tag[2])};
    // The flag is true when the bullet flies against the tag's first axis.
    return BG_EncodeShieldHit(local, Vec3Dot(dir, tag[0]) < 0.0f);
}

void Bullet_ShieldHitEvents(const BulletFireParams *bp, const BulletTraceResults *br, Weapon weapon)
{
    game_entity_t *shield = br->hitEnt;
    game_entity_t *hit = G_SpawnTempEntity(br->hitPos, EV_BULLET_HIT_SHIELD);
    hit->s.weapon = weapon;
    hit->s.surfType = static_cast<uint8_t>(SurfaceType(br->trace.sflags));
    hit->s.otherEntityNum = static_cast<int16_t>(bp->weaponEntIndex);
    hit->s.groundEntityNum = static_cast<int16_t>(shield->s.number);
    hit->s.eventParm = Vec3ToByteDir(br->trace.normal);
    hit->s.index = ImpactBone(br->trace);
    SetEventStart(hit, bp->start);
    // A shield without a player has no carrier to tell, so the one event is enough.
    if (!shield->client)
        return;
    const int clientNum = shield->s.number;
    // The masks of the two events complement each other: this one marks the carrier's bit, the
    // second marks all bits but his. They must change together, and a single word covers client
    // numbers 0 to 31.
    hit->s.clientMask[0] |= 1u << clientNum;
    // If the tag can't be found the carrier's event still goes out, with code 0 and a warning.
    uint8_t code = 0;
    mat4x3_t tag;
    if (G_DObjGetWorldTagMatrix(shield, shield->client->riotShieldTagName, tag))
        code = Bullet_ShieldHitCode(tag, br->hitPos, bp->dir);
    else
        Com_PrintWarning(CON_CHANNEL_SERVER, "Couldn't get tag matrix for entity #%i's shield.\n", clientNum);
    game_entity_t *own = G_SpawnTempEntity(br->hitPos, EV_BULLET_HIT_CLIENT_SHIELD);
    own->s.eventParm = code;
    own->s.weapon = weapon;
    own->s.surfType = static_cast<uint8_t>(SURF_TYPE_RIOTSHIELD);
    own->s.otherEntityNum = static_cast<int16_t>(clientNum);
    own->s.clientMask[0] = ~(1u << clientNum);
}
