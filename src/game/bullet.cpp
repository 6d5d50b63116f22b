#include "game/bullet.h"

#include <cmath>
#include <cstring>

#include "DynEntity/dynent_server.h"
#include "bgame/bg_item_touch.h"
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
#include "game/g_means_of_death.h"
#include "game/g_combat.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_trigger.h"
#include "game/g_utils.h"
#include "glass/glass_server.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_vector.h"

namespace {

constexpr int BULLET_CONTENTS = 0x280e033;
constexpr int WEAPCLASS_SPREAD = 3;
constexpr int WEAPCLASS_PISTOL_SPREAD = 13;
constexpr int SURF_TYPE_SHIFT = 20;
constexpr int SURF_TYPE_MASK = 0x1F;
constexpr int SURF_TYPE_FLESH = 7;
constexpr int SURF_TYPE_RIOTSHIELD = 31;
constexpr int RICOCHET_DEBUG_MS = 500;
constexpr int HIT_DEBUG_MS = 100;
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
constexpr int DAMAGE_FLAG_PENETRATION = 8;

int SurfaceType(int sflags)
{
    return (sflags >> SURF_TYPE_SHIFT) & SURF_TYPE_MASK;
}

bool IsSpreadWeapon(const WeaponDef *def)
{
    return def->weaponClass == WEAPCLASS_SPREAD || def->weaponClass == WEAPCLASS_PISTOL_SPREAD;
}

bool IsBodyType(int eType)
{
    return eType == ET_PLAYER || eType == ET_PLAYER_CORPSE || eType == ET_ACTOR || eType == ET_ACTOR_CORPSE;
}

bool Bullet_Trace(BulletTraceResults *br, const BulletFireParams *bp, const game_entity_t *attacker,
                  int lastSurfaceType)
{
    std::memset(br, 0, sizeof(*br));
    br->trace.fraction = 1.0f;
    G_TracePriority(&br->trace, bp->start, bp->end, bp->ignoreEntIndex, BULLET_CONTENTS, nullptr);
    const bool sky = (br->trace.sflags & SURF_SKY) != 0;
    if (br->trace.hitType == TRACE_HITTYPE_NONE && !sky)
        return false;
    const int hitId = br->trace.hitId;
    if ((br->trace.hitType == TRACE_HITTYPE_ENTITY || sky) && hitId != ENTITY_NUM_WORLD && hitId < MAX_GENTITY_COUNT)
        br->hitEnt = &g_entities[hitId];
    for (int i = 0; i < 3; ++i)
        br->hitPos[i] = bp->start[i] + (bp->end[i] - bp->start[i]) * br->trace.fraction;
    if (const game_entity_t *ent = br->hitEnt) {
        if (br->trace.partGroup == HITLOC_RIOTSHIELD)
            br->trace.sflags = SURF_TYPE_RIOTSHIELD << SURF_TYPE_SHIFT;
        else if (IsBodyType(ent->s.eType) && !br->trace.sflags)
            br->trace.sflags = SURF_TYPE_FLESH << SURF_TYPE_SHIFT;
        br->ignoreHitEnt = ent == attacker && ent->client && !(ent->client->ps.eFlags & 0x4);
    }
    const int surfaceType = SurfaceType(br->trace.sflags);
    br->depthSurfaceType = (br->trace.sflags & SURF_NOPENETRATE) ? 0 : surfaceType;
    if (surfaceType == 0)
        br->depthSurfaceType = lastSurfaceType;
    return true;
}

// What the actors hear of one segment of the shot: from its start to the hit, or to its end.
void Bullet_ReportSegment(game_entity_t *attacker, const BulletFireParams *bp, const BulletTraceResults *br, bool hit,
                          const weaponParms *wp)
{
    Actor_BulletEvents(attacker, bp->start, hit ? br->hitPos : bp->end, bp->damageMultiplier == 1.0f,
                       BG_WeaponIsSilenced(wp->weapon));
}

// The weapon's damage at the hit's distance from the muzzle: full up to the first range, then
// each range's value, down to the minimum beyond the last one.
int DamageForDistance(const WeaponDef *def, const vec3_t from, const vec3_t to)
{
    const float distance = std::sqrt(Vec3DistanceSq(from, to));
    const float ranges[5] = {def->maxDamageRange, def->damageRange2, def->damageRange3, def->damageRange4,
                             def->damageRange5};
    const int values[6] = {def->damage, def->damage2, def->damage3, def->damage4, def->damage5, def->minDamage};
    for (int i = 0; i < 5; ++i) {
        if (ranges[i] <= 0.0f || distance <= ranges[i])
            return values[i];
    }
    return def->minDamage;
}

// Passes on damage triggers, the target and the grid; false when the bullet stops here.
bool Bullet_HitResult(game_entity_t *attacker, const BulletFireParams *bp, const BulletTraceResults *br,
                      const weaponParms *wp, int dflags, int gameTime, int32_t *seed);

void Bullet_ImpactEffect(const BulletFireParams *bp, const BulletTraceResults *br, const weaponParms *wp, int flags)
{
    if (br->ignoreHitEnt)
        return;
    if ((br->trace.sflags & SURF_SKY) || br->trace.fraction == 1.0f || (br->hitEnt && br->hitEnt->sentient)) {
        if (br->hitEnt && br->trace.partGroup == HITLOC_RIOTSHIELD)
            Bullet_ShieldHitEvents(bp, br, wp->weapon);
        return;
    }
    if (Dvar_IsOnByName("sv_clientSideBullets", true) || (flags & 4))
        return;
    if (br->hitEnt && br->hitEnt->s.eType == ET_ZBARRIER)
        return;
    vec3_t position;
    Vec3Copy(br->hitPos, position);
    if (br->hitEnt)
        Vec3Sub(br->hitPos, br->hitEnt->r.currentOrigin, position);
    game_entity_t *event = G_SpawnTempEntity(position, EV_BULLET_HIT);
    event->s.weapon = wp->weapon;
    event->s.eventParm = Vec3ToByteDir(br->trace.normal);
    event->s.surfType = static_cast<uint8_t>(SurfaceType(br->trace.sflags));
    event->s.otherEntityNum = static_cast<int16_t>(bp->weaponEntIndex);
    event->s.attackerEntityNum = static_cast<int16_t>(br->hitEnt ? br->hitEnt->s.number : ENTITY_NUM_NONE);
    Vec3Copy(bp->start, event->s.lerp.pos.trDelta);
}

// The hit, the way the bullet bounces off and the shield's normal, for half a second.
void DrawRicochet(const vec3_t hitPos, const vec3_t bounce, const vec3_t normal)
{
    static const float kHitColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static const float kBounceColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float kNormalColor[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    CL_AddDebugStarWithText(hitPos, kHitColor, kHitColor, "", 1.0f, RICOCHET_DEBUG_MS);
    vec3_t end;
    Vec3Mad(hitPos, RICOCHET_DEBUG_BOUNCE_LENGTH, bounce, end);
    CL_AddDebugLine(hitPos, end, kBounceColor, 0, RICOCHET_DEBUG_MS);
    Vec3Mad(hitPos, RICOCHET_DEBUG_NORMAL_LENGTH, normal, end);
    CL_AddDebugLine(hitPos, end, kNormalColor, 0, RICOCHET_DEBUG_MS);
}

void Bullet_Ricochet(game_entity_t *attacker, const BulletFireParams *bp, const BulletTraceResults *br,
                     const weaponParms *wp, int gameTime, int32_t *seed)
{
    const WeaponDef *def = wp->weapDef;
    if (def->weaponType != WEAPTYPE_BULLET || def->bulletImpactExplode || IsSpreadWeapon(def))
        return;
    if (BG_RandomFloatFromSeed(seed) > Dvar_GetFloatOr(bullet_ricochetBaseChance, 0.5f))
        return;
    if (Vec3Dot(bp->dir, br->trace.normal) > 0.0f)
        return;
    vec3_t back;
    Vec3Scale(bp->dir, -1.0f, back);
    vec3_t normal;
    Vec3Copy(br->trace.normal, normal);
    if (normal[2] < 0.0f)
        normal[2] = std::fmin(normal[2] + 0.5f, 0.1f);
    Vec3Normalize(normal);
    vec3_t across;
    Vec3Cross(normal, back, across);
    vec3_t bounce;
    Vec3Cross(back, across, bounce);
    Vec3Normalize(bounce);
    weaponParms ricochet = *wp;
    Vec3Add(br->hitPos, bounce, ricochet.muzzleTrace);
    Vec3Copy(bounce, ricochet.forward);
    vec3_t right;
    vec3_t up;
    Vec3MakeOrthoBasis(bounce, right, up);
    Vec3Copy(right, ricochet.right);
    Vec3Copy(up, ricochet.up);
    Bullet_Fire(attacker, 0.0f, &ricochet, attacker, gameTime);
    game_entity_t *event = G_SpawnTempEntity(ricochet.muzzleTrace, EV_FIRE_RICOCHET);
    event->s.weapon = wp->weapon;
    event->s.eventParm = Vec3ToByteDir(bounce);
    event->s.otherEntityNum = static_cast<int16_t>(br->hitEnt ? br->hitEnt->s.number : ENTITY_NUM_NONE);
    if (riotshield_debug && Dvar_GetBool(riotshield_debug))
        DrawRicochet(br->hitPos, bounce, br->trace.normal);
}

// A dynamic entity or a glass pane the bullet hit takes its damage.
void Bullet_DamageBreakables(const BulletFireParams *bp, const BulletTraceResults *br, int damage)
{
    int drawType = 0;
    const uint16_t dynEntId = Trace_GetDynEntHitId(&br->trace, &drawType);
    if (dynEntId != DYNENT_ID_NONE)
        DynEntSv_EntityDamage(dynEntId, drawType, br->hitPos, bp->dir, damage, false);
    if (br->trace.hitType == TRACE_HITTYPE_GLASS)
        GlassSv_Damage(Trace_GetGlassHitId(&br->trace), damage, bp->methodOfDeath, br->hitPos, bp->dir);
}

bool Bullet_HitResult(game_entity_t *attacker, const BulletFireParams *bp, const BulletTraceResults *br,
                      const weaponParms *wp, int dflags, int gameTime, int32_t *seed)
{
    const int damage = static_cast<int>(DamageForDistance(wp->weapDef, bp->origStart, br->hitPos) * bp->damageMultiplier);
    G_CheckHitTriggerDamage(bp->start, br->hitPos, attacker, damage, bp->methodOfDeath);
    Bullet_ImpactEffect(bp, br, wp, 0);
    Bullet_RecordHitGrid(br);
    Bullet_DamageBreakables(bp, br, damage);
    game_entity_t *hitEnt = br->hitEnt;
    if (!hitEnt || br->ignoreHitEnt)
        return true;
    if (br->trace.partGroup == HITLOC_RIOTSHIELD) {
        Bullet_Ricochet(attacker, bp, br, wp, gameTime, seed);
        return !hitEnt->client;
    }
    if (hitEnt->takedamage) {
        if (g_debugLocDamage && Dvar_GetBool(g_debugLocDamage)) {
            static const float kHitColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
            CL_AddDebugStar(br->hitPos, kHitColor, HIT_DEBUG_MS);
        }
        G_DamageEntity(hitEnt, attacker, attacker, bp->dir, br->hitPos, damage, dflags, bp->methodOfDeath,
                       wp->weapon, br->trace.partGroup, br->trace.modelIndex, br->trace.partName);
    }
    return true;
}

bool StopsAtFriend(const game_entity_t *attacker, const game_entity_t *hitEnt)
{
    return Dvar_GetIntByName("scr_team_fftype", 0) == 0 && attacker->client && hitEnt->client &&
           attacker->client->sess.cs.team != 0 && OnSameTeam(attacker, hitEnt);
}

void Bullet_FireExtended(game_entity_t *attacker, BulletFireParams *bp, const weaponParms *wp, int gameTime,
                         int32_t *seed)
{
    BulletTraceResults br;
    for (int segment = 0; segment < BULLET_MAX_EXTENDED_SEGMENTS; ++segment) {
        const bool hit = Bullet_Trace(&br, bp, attacker, 0);
        Bullet_ReportSegment(attacker, bp, &br, hit, wp);
        if (!hit)
            return;
        if (!Bullet_HitResult(attacker, bp, &br, wp, 0, gameTime, seed))
            return;
        if (br.trace.sflags & SURF_NOIMPACT) {
            if (!BG_AdvanceBulletThroughSurface(bp, &br, NOIMPACT_ADVANCE))
                return;
            continue;
        }
        if (!br.hitEnt || !br.hitEnt->takedamage)
            return;
        if (!br.ignoreHitEnt) {
            if (!wp->weapDef->rifleBullet || !br.hitEnt->sentient || StopsAtFriend(attacker, br.hitEnt))
                return;
            bp->damageMultiplier *= 0.5f;
        }
        BG_AdvanceBulletThroughSurface(bp, &br, 0.0f);
    }
}

float SurfaceDepth(int penType, const BulletTraceResults &br, float mult)
{
    if (br.trace.sflags & SURF_SKY)
        return SKY_DEPTH;
    float depth = BG_GetPenetrationDepth(penType, br.depthSurfaceType);
    if (mult > 0.0f)
        depth *= mult;
    return depth;
}

// One step through the surface of br: false when the bullet stops.
bool PenetrateOnce(game_entity_t *attacker, BulletFireParams *bp, BulletTraceResults *br, const weaponParms *wp,
                   int gameTime, int32_t *seed, float mult)
{
    const int penType = wp->weapDef->penetrateType;
    float depth = SurfaceDepth(penType, *br, mult);
    if (depth <= 0.0f)
        return false;
    vec3_t entry;
    Vec3Copy(br->hitPos, entry);
    if (!BG_AdvanceBulletThroughSurface(bp, br, NOIMPACT_ADVANCE))
        return false;
    const bool forwardStartSolid = br->trace.startsolid;
    const BulletTraceResults entryHit = *br;
    const bool nextHit = Bullet_Trace(br, bp, attacker, entryHit.depthSurfaceType);
    Bullet_ReportSegment(attacker, bp, br, nextHit, wp);
    BulletFireParams reverse = *bp;
    Vec3Scale(bp->dir, -1.0f, reverse.dir);
    Vec3Copy(bp->end, reverse.start);
    Vec3Mad(entry, -REVERSE_BACKOFF, bp->dir, reverse.end);
    BulletTraceResults reverseFrom = *br;
    Vec3Scale(br->trace.normal, -1.0f, reverseFrom.trace.normal);
    if (nextHit)
        BG_AdvanceBulletThroughSurface(&reverse, &reverseFrom, REVERSE_BACKOFF);
    BulletTraceResults rev;
    const bool revHit = Bullet_Trace(&rev, &reverse, attacker, reverseFrom.depthSurfaceType);
    const bool solid = (revHit && rev.trace.allsolid) || (forwardStartSolid && rev.trace.startsolid);
    if (revHit || solid) {
        float thickness = solid ? std::sqrt(Vec3DistanceSq(reverse.end, reverse.start))
                                : std::sqrt(Vec3DistanceSq(entry, rev.hitPos));
        thickness = std::fmax(thickness, 1.0f);
        if (revHit) {
            const float exitDepth = SurfaceDepth(penType, rev, mult);
            depth = std::fmin(depth, exitDepth);
            if (rev.trace.sflags & SURF_SKY)
                depth = SKY_DEPTH;
            else if (depth <= 0.0f)
                return false;
        }
        bp->damageMultiplier -= thickness / depth;
        if (bp->damageMultiplier <= 0.0f)
            return false;
        if (solid)
            return nextHit;
        if (!nextHit)
            return false;
        return Bullet_HitResult(attacker, bp, br, wp, DAMAGE_FLAG_PENETRATION, gameTime, seed);
    }
    if (!nextHit)
        return false;
    return Bullet_HitResult(attacker, bp, br, wp, DAMAGE_FLAG_PENETRATION, gameTime, seed);
}

void Bullet_FirePenetrate(game_entity_t *attacker, BulletFireParams *bp, const weaponParms *wp, int gameTime,
                          int32_t *seed)
{
    BulletTraceResults br;
    const bool hit = Bullet_Trace(&br, bp, attacker, 0);
    Bullet_ReportSegment(attacker, bp, &br, hit, wp);
    if (!hit)
        return;
    if (!Bullet_HitResult(attacker, bp, &br, wp, 0, gameTime, seed) || wp->weapDef->bulletImpactExplode)
        return;
    const int maxHits = Dvar_GetIntByName("penetrationCount", 5);
    const float mult = 0.0f;
    for (int i = 0; i < maxHits; ++i) {
        if (!PenetrateOnce(attacker, bp, &br, wp, gameTime, seed, mult))
            return;
    }
}

struct HitGridEntry {
    int32_t x;
    int32_t y;
    uint16_t count;
};

HitGridEntry s_hitGrid[BULLET_HIT_GRID_BUCKETS][BULLET_HIT_GRID_ENTRIES];
int s_hitGridFlushTime;
bool s_hitGridReady;

int GridCell(float value)
{
    const int v = static_cast<int>(value);
    return (v + (v < 0 ? -HIT_GRID_CELL / 2 : HIT_GRID_CELL / 2)) / HIT_GRID_CELL * HIT_GRID_CELL;
}

void PelletParams(BulletFireParams *bp, const game_entity_t *weaponEnt, const weaponParms *wp)
{
    std::memset(bp, 0, sizeof(*bp));
    bp->weaponEntIndex = weaponEnt ? weaponEnt->s.number : ENTITY_NUM_WORLD;
    bp->ignoreEntIndex = bp->weaponEntIndex;
    bp->damageMultiplier = 1.0f;
    bp->methodOfDeath = wp->weapDef->rifleBullet ? MOD_RIFLE_BULLET : MOD_PISTOL_BULLET;
    Vec3Copy(wp->muzzleTrace, bp->origStart);
    Vec3Copy(wp->muzzleTrace, bp->start);
}

} // namespace

int32_t Bullet_SeedForTime(int gameTime)
{
    const uint32_t seed = static_cast<uint32_t>(gameTime);
    const uint32_t low = seed & 0xFF;
    return static_cast<int32_t>(seed ^ (low << 8) ^ (low << 16) ^ (low << 24));
}

void Bullet_Endpos(int32_t *seed, float spreadDegrees, vec3_t end, vec3_t dir, const weaponParms *wp, float range,
                   int, int)
{
    const float aimOffset = std::tan(spreadDegrees * static_cast<float>(M_PI) / 180.0f) * range;
    const float angle = BG_RandomFloatFromSeed(seed) * 360.0f;
    *seed = static_cast<int32_t>(159719620u - static_cast<uint32_t>(*seed) * 570470319u);
    const float radius = BG_RandomFloatFromSeed(seed);
    const float x = std::cos(angle * static_cast<float>(M_PI) / 180.0f) * radius;
    const float y = std::sin(angle * static_cast<float>(M_PI) / 180.0f) * radius;
    Vec3Mad(wp->muzzleTrace, range, wp->forward, end);
    Vec3Mad(end, x * aimOffset, wp->right, end);
    Vec3Mad(end, y * aimOffset, wp->up, end);
    Vec3Sub(end, wp->muzzleTrace, dir);
    if (Vec3Normalize(dir) == 0.0f)
        ASSERT(!std::isnan(dir[0]));
    ASSERT(!std::isnan(end[0]) && !std::isnan(end[1]) && !std::isnan(end[2]));
}

bool Bullet_WeaponPenetrates(Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    return def && def->penetrateType != PENETRATE_TYPE_NONE;
}

void Bullet_Fire(game_entity_t *attacker, float spreadDegrees, const weaponParms *wp, game_entity_t *weaponEnt,
                 int gameTime)
{
    ASSERT(attacker && wp && wp->weapDef);
    const WeaponDef *def = wp->weapDef;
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
    const bool spread = IsSpreadWeapon(def);
    const int count = spread ? def->shotCount : 1;
    const float range = spread ? def->minDamageRange * BG_GetDamageRangeScale(wp->weapon)
                               : Dvar_GetFloatByName("bulletrange", 8192.0f);
    int32_t seed = Bullet_SeedForTime(gameTime);
    const bool penetrates = def->penetrateType != PENETRATE_TYPE_NONE;
    for (int i = 0; i < count; ++i) {
        BulletFireParams bp;
        PelletParams(&bp, weaponEnt, wp);
        Bullet_Endpos(&seed, spreadDegrees, bp.end, bp.dir, wp, range, i, count);
        if (penetrates)
            Bullet_FirePenetrate(attacker, &bp, wp, gameTime, &seed);
        else
            Bullet_FireExtended(attacker, &bp, wp, gameTime, &seed);
    }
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
    s_hitGridFlushTime -= HIT_GRID_FLUSH_INTERVAL;
}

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
            entry = {};
        }
    }
}

uint8_t Bullet_ShieldHitCode(const mat4x3_t tag, const vec3_t hitPos, const vec3_t dir)
{
    vec3_t offset;
    Vec3Sub(hitPos, tag[3], offset);
    const vec3_t local = {Vec3Dot(offset, tag[0]), Vec3Dot(offset, tag[1]), Vec3Dot(offset, tag[2])};
    return BG_EncodeShieldHit(local, Vec3Dot(dir, tag[0]) < 0.0f);
}

void Bullet_ShieldHitEvents(const BulletFireParams *bp, const BulletTraceResults *br, Weapon weapon)
{
    game_entity_t *shield = br->hitEnt;
    game_entity_t *hit = G_SpawnTempEntity(br->hitPos, EV_BULLET_HIT_SHIELD);
    hit->s.weapon = weapon;
    hit->s.surfType = static_cast<uint8_t>(SurfaceType(br->trace.sflags));
    hit->s.otherEntityNum = static_cast<int16_t>(bp->weaponEntIndex);
    hit->s.attackerEntityNum = static_cast<int16_t>(shield->s.number);
    hit->s.eventParm = Vec3ToByteDir(br->trace.normal);
    if (!shield->client)
        return;
    const int clientNum = shield->s.number;
    hit->s.clientMask[0] |= 1u << clientNum;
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
