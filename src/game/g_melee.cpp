/*
 * Carries out melee attacks: finds what a swing reaches, reports the hit and deals the damage. A
 * player's swing gets its weapon, view axes and reach, then runs with clients and movers set back
 * to the attack's game time. G_MeleeHit takes the swing's parameters, has G_MeleeTrace pick one
 * target from up to nine rays, and passes that trace result on to the event, script callback,
 * shield and damage code. Entities are looked up in the shared g_entities array, and dvars supply
 * ranges, AI damage and debug drawing.
 */
#include "game/g_melee.h"
#include "game/g_riotshield.h"

#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_draw_debug.h"
#include "game/actor_dvars.h"
#include "game/g_antilag.h"
#include "game/g_client.h"
#include "game/g_client_view.h"
#include "game/g_combat.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_main.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/sentient.h"
#include "game/g_trigger.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "glass/glass_server.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    MELEE_CONTENTS = 0x280e893,
    // A ray that stops on a surface with this flag is treated as a miss.
    SURF_NOIMPACT_MISS = 0x10,
    SVF_NOBROADCAST = 0x1,
    MELEE_EVENT_GUN_MODEL = 0x1,
    MELEE_EVENT_FLAG = 0x2,
    MELEE_EVENT_ACTOR = 0x4,
};

// Only the start moves back; the end is still measured from the eye. With a range of 64, the
// centre ray runs from -10 to 64, so it also crosses something right against the eye.
constexpr float kPlayerStartBack = 10.0f;
// Added to the direction's z without normalizing: a level (1, 0, 0) becomes (1, 0, 0.25).
constexpr float kDirectionLift = 0.25f;
constexpr int kMeleeDamageRandom = 5;
constexpr int kDebugDuration = 200;

// The sweep's (right, up) multipliers of (width, height), in the order they are traced.
const float kTraceOffsets[9][2] = {
    {0.0f, 0.0f}, {0.5f, 0.0f}, {-0.5f, 0.0f}, {0.0f, 0.5f}, {0.0f, -0.5f},
    {1.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f},
};

const float kColorRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kColorGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kColorBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};

bool MeleeDebug()
{
    return melee_debug && Dvar_GetBool(melee_debug);
}

bool HasGunModel(Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    return def && def->gunModel && def->gunModel[0];
}

// Reads ent->client unchecked, so callers must pass a player.
bool OnActiveTurret(const game_entity_t *ent)
{
    return (ent->client->ps.eFlags & EF_TURRET) && ent->active;
}

// The held weapon is used if it can melee; otherwise the separate melee weapon in the entity state
// is.
Weapon PlayerMeleeWeapon(const game_entity_t *ent)
{
    if (BG_WeaponIsMeleeCapable(ent->s.weapon))
        return ent->s.weapon;
    return Weapon{static_cast<uint32_t>(ent->s.lerp.u.player.meleeWeapon)};
}

// Width and height are offsets, not full extents: the corner rays go out by the whole value on
// both sides, so a width of 10 covers 20 units across at the end of the range.
struct MeleeBox {
    float range, width, height;
};

MeleeBox PlayerMeleeBox(const game_entity_t *ent, Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    MeleeBox box{Dvar_GetFloat(def && def->bayonet ? player_bayonetRange : player_meleeRange),
                 Dvar_GetFloat(player_meleeWidth), Dvar_GetFloat(player_meleeHeight)};
    // The perk replaces all three values, so a bayonet's range no longer counts here.
    if (Com_SessionMode_IsZombiesGame() &&
        PM_PlayerOrWeaponHasPerk(&ent->client->ps, BG_GetPerkIndexForName("specialty_noname")))
        box = {Dvar_GetFloat(player_zombieMeleeRange), Dvar_GetFloat(player_zombieMeleeWidth),
               Dvar_GetFloat(player_zombieMeleeHeight)};
    return box;
}

void DrawSentientHit(const vec3_t start, const vec3_t hitPoint, const TraceResults &trace)
{
    // Hit-location drawing takes precedence over melee debugging; a riot shield hit can only get
    // the melee debug line.
    const dvar_t *locHit = g_debugLocHit;
    if (locHit && Dvar_GetInt(locHit) >= 1 && trace.partGroup != HITLOC_RIOTSHIELD) {
        const int duration = Dvar_GetInt(g_debugLocHitTime);
        CG_DebugLine(start, hitPoint, kColorGreen, 1, duration);
        CG_DebugStar(hitPoint, kColorRed, duration);
    } else if (MeleeDebug()) {
        CG_DebugLine(start, hitPoint, kColorGreen, 1, kDebugDuration);
    }
}

bool HitsSentient(const TraceResults &trace)
{
    // The hit type comes first because the id is an index into g_entities only for entity hits.
    if (trace.hitType != TRACE_HITTYPE_ENTITY)
        return false;
    const game_entity_t *hit = &g_entities[Trace_GetEntityHitId(&trace)];
    return hit->sentient != nullptr || hit->client != nullptr;
}

// A rumble on the victim when the weapon names one.
void ImpactRumble(game_entity_t *victim, const WeaponDef *def)
{
    if (!def->meleeImpactRumble || !def->meleeImpactRumble[0])
        return;
    victim->r.svFlags &= ~SVF_NOBROADCAST;
    G_AddEntityEvent(victim, EV_PLAY_RUMBLE_ON_ENT, static_cast<unsigned int>(G_RumbleIndex(def->meleeImpactRumble)));
}

// The gun model is tested first, so a bayonet weapon that has one yields 1, not 2. An attacker
// without either yields 3 for an actor and 0 otherwise.
int MeleeKind(const game_entity_t *attacker, Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (HasGunModel(weapon))
        return 1;
    if (def && def->bayonet)
        return 2;
    return attacker->actor ? 3 : 0;
}

// Only player attackers draw blood. A non-player victim needs just a sentient; a player victim
// must not have blocked with a shield and must pass the team test below.
bool DeservesBlood(const game_entity_t *attacker, const game_entity_t *hit, bool shieldHit)
{
    if (!attacker->client)
        return false;
    if (!hit->client)
        return hit->sentient != nullptr;
    if (shieldHit)
        return false;
    const int team = attacker->client->sess.cs.team;
    // The game type's scripts make "scr_hardcore"; before they do, the match is not hardcore.
    const dvar_t *hardcore = Dvar_FindByName("scr_hardcore");
    // Teammates bleed only in hardcore or when the attacker is on TEAM_FREE, where equal teams
    // don't mean allies.
    return team == TEAM_FREE || (hardcore && Dvar_GetInt(hardcore)) || team != hit->client->sess.cs.team;
}

// The event clients see, or the game type's callback for a player hitting a player.
void ReportHit(game_entity_t *attacker, game_entity_t *hit, const weaponParms *wp, int damage, const vec3_t point,
               const vec3_t dir, const TraceResults &trace, bool shieldHit)
{
    // Between two players the script callback takes the place of the temporary event entity, hence
    // the early return.
    if (attacker->client && hit->client) {
        char weaponName[64];
        BG_GetWeaponName(wp->weapon, weaponName, sizeof(weaponName));
        GScr_PlayerMelee(hit, attacker, damage, weaponName, point, dir, trace.partIndex,
                         shieldHit ? static_cast<int>(HITLOC_RIOTSHIELD) : trace.partGroup);
        return;
    }
    // Anything but an actor or a deployed shield gets the miss event, even though the ray did
    // touch it, as with a wall.
    const int event = hit->actor || G_EntityIsDeployedRiotshield(hit) ? static_cast<int>(EV_MELEE_HIT) : static_cast<int>(EV_MELEE_MISS);
    G_SpawnMeleeEvent(attacker, hit, event, wp->weapon, point, dir, trace.partIndex, shieldHit);
}

} // namespace

void G_PlayerMelee(game_entity_t *ent, int gameTime)
{
    if (OnActiveTurret(ent))
        return;
    const Weapon weapon = PlayerMeleeWeapon(ent);
    // Sent before tracing, so scripts hear of swings that hit nothing too.
    G_NotifyWeapon(ent, scr_const.weapon_melee, weapon);
    weaponParms wp;
    G_SetupWeaponParms(&wp, weapon);
    G_GetPlayerEyeOrigin(&ent->client->ps, wp.muzzleTrace);
    AnglesToVectors(ent->client->ps.viewangles, wp.forward, wp.right, wp.up);
    Vec3Copy(wp.forward, wp.gunForward);
    const MeleeBox box = PlayerMeleeBox(ent, weapon);
    G_MeleeWithAntiLag(ent, &wp, box.range, box.width, box.height, gameTime);
}

// Damage is also dealt inside G_MeleeHit, while the world is still rewound. The two restores undo
// the setup in reverse order and must run on every path, so don't return between them.
game_entity_t *G_MeleeWithAntiLag(game_entity_t *ent, const weaponParms *wp, float range, float width, float height,
                                  int gameTime)
{
    antilagClientStore clients;
    G_AntiLagRewindClientPos(gameTime, &clients);
    AdjustMovers(MOVER_SIDE_SERVER, 0, gameTime, 1);
    game_entity_t *hit = G_MeleeHit(wp, ent, range, width, height);
    RestoreMovers(MOVER_SIDE_SERVER, 0, 1);
    G_AntiLagRestoreClientPos(&clients);
    return hit;
}

// Returns true when some ray hit. On false hitPoint is left unwritten, so callers must not read
// it.
bool G_MeleeTrace(game_entity_t *attacker, vec3_t hitPoint, const weaponParms *wp, int damage, float range,
                  float width, float height, TraceResults *trace)
{
    TraceResults best = {};
    best.fraction = 1.0f;
    // Either dimension alone turns on the full sweep; with both zero or less, only the centre ray
    // is traced.
    const int count = width > 0.0f || height > 0.0f ? 9 : 1;
    vec3_t start;
    if (attacker->client)
        Vec3Mad(wp->muzzleTrace, -kPlayerStartBack, wp->forward, start);
    else
        Vec3Copy(wp->muzzleTrace, start);
    for (int i = 0; i < count; ++i) {
        vec3_t end;
        // The end is rebuilt for each ray so offsets don't add up. All rays share one start and
        // fan out: with width and height 10, ray 1 ends 5 right, ray 5 ends 10 right and 10 up.
        Vec3Mad(wp->muzzleTrace, range, wp->forward, end);
        if (count > 1) {
            Vec3Mad(end, width * kTraceOffsets[i][0], wp->right, end);
            Vec3Mad(end, height * kTraceOffsets[i][1], wp->up, end);
        }
        TraceResults result;
        G_TracePriority(&result, start, end, attacker->s.number, MELEE_CONTENTS, nullptr);
        vec3_t point;
        for (int k = 0; k < 3; ++k)
            point[k] = start[k] + (end[k] - start[k]) * result.fraction;
        // Done for the centre ray only, so one swing doesn't damage a trigger up to nine times,
        // and before the miss test, so a swing through empty air still reaches triggers.
        if (i == 0)
            G_CheckHitTriggerDamage(wp->muzzleTrace, point, attacker, damage, MOD_MELEE);
        if (result.fraction >= 1.0f || (result.sflags & SURF_NOIMPACT_MISS)) {
            if (MeleeDebug())
                CG_DebugLine(start, end, kColorRed, 1, kDebugDuration);
            continue;
        }
        // For a player, the first ray to meet a sentient or client ends the sweep, even if an
        // earlier ray hit something nearer. A wall at fraction 0.3 on ray 0 loses to an enemy at
        // 0.8 on ray 1.
        if (attacker->client && HitsSentient(result)) {
            DrawSentientHit(start, point, result);
            best = result;
            Vec3Copy(point, hitPoint);
            break;
        }
        if (MeleeDebug())
            CG_DebugLine(start, point, kColorBlue, 1, kDebugDuration);
        // Otherwise the nearest hit wins, and a tie goes to the later ray: of 0.5, 0.4 and 0.4 the
        // third is kept.
        if (result.fraction <= best.fraction) {
            best = result;
            Vec3Copy(point, hitPoint);
        }
    }
    *trace = best;
    return best.fraction < 1.0f;
}

// Returns the entity whose body or shield took the hit. Null doesn't mean nothing happened: glass
// may have been damaged, or an event sent for a target that takes no damage.
game_entity_t *G_MeleeHit(const weaponParms *wp, game_entity_t *attacker, float range, float width, float height)
{
    const WeaponDef *def = wp->weapDef;
    int damage = attacker->actor ? Dvar_GetInt(ai_meleeDamage) : def->meleeDamage;
    vec3_t hitPoint;
    TraceResults trace;
    if (!G_MeleeTrace(attacker, hitPoint, wp, damage, range, width, height, &trace))
        return nullptr;
    const int mod = def->bayonet ? MOD_BAYONET : MOD_MELEE;
    // Must precede the g_entities lookup, since a glass id is not an entity number.
    if (trace.hitType == TRACE_HITTYPE_GLASS) {
        GlassSv_Damage(Trace_GetGlassHitId(&trace), damage, mod, hitPoint, wp->forward);
        return nullptr;
    }
    game_entity_t *hit = &g_entities[Trace_GetEntityHitId(&trace)];
    const bool shieldHit = trace.partGroup == HITLOC_RIOTSHIELD;
    // In zombies games, non-player sentients of one team can't hurt each other; leaving here also
    // skips the rumble, blood and hit event.
    if (Com_SessionMode_IsZombiesGame() && !attacker->client && attacker->sentient && hit->sentient &&
        hit->sentient->eTeam == attacker->sentient->eTeam)
        return nullptr;
    if (hit->client)
        ImpactRumble(hit, def);
    if (DeservesBlood(attacker, hit, shieldHit))
        G_AddEntityEvent(attacker, EV_MELEE_BLOOD, static_cast<unsigned int>(MeleeKind(attacker, wp->weapon)));
    // Added after the trace and glass handling, so triggers and glass get the base damage. With a
    // base of 50, an entity takes at most 54.
    damage += G_Random() % kMeleeDamageRandom;
    vec3_t dir;
    Vec3Copy(wp->forward, dir);
    dir[2] += kDirectionLift;
    ReportHit(attacker, hit, wp, damage, hitPoint, dir, trace, shieldHit);
    // Comes after the report so that striking the world or an undamageable entity still produces
    // its event.
    if (hit->s.number == ENTITYNUM_WORLD || !hit->takedamage)
        return nullptr;
    int hitLoc = trace.partGroup;
    unsigned int partName = trace.partName;
    Weapon weapon = Weapon{WEAPON_NOT_GIVEN};
    // The hit location is cleared so the shield doesn't count as a body part. For a player victim
    // the shield takes the damage, and only an attack with a riot shield weapon goes on to hurt
    // the player as well.
    if (shieldHit) {
        hitLoc = HITLOC_NONE;
        partName = scr_const.none;
        if (hit->client) {
            const bool shieldBash = def->weaponType == WEAPTYPE_RIOTSHIELD;
            G_DamageRiotShield(hit, attacker, attacker, dir, hitPoint, damage, 0, MOD_MELEE,
                               shieldBash ? wp->weapon : Weapon{}, 0);
            if (!shieldBash)
                return hit;
        }
    }
    G_DamageEntity(hit, attacker, attacker, dir, hitPoint, damage, 0, mod, weapon, hitLoc, trace.modelIndex, partName,
                   0, 0);
    return hit;
}

void G_SpawnMeleeEvent(game_entity_t *attacker, game_entity_t *victim, int event, Weapon weapon, const vec3_t point,
                       const vec3_t, int partIndex, bool flag)
{
    game_entity_t *tent = G_SpawnTempEntity(point, event);
    tent->s.otherEntityNum = static_cast<int16_t>(victim->s.number);
    unsigned int parm = 0;
    // The bits combine: a player with a gun model hitting a shield sends 1 | 2 = 3, an actor
    // hitting one sends 2 | 4 = 6.
    if (HasGunModel(weapon) && attacker->client)
        parm |= MELEE_EVENT_GUN_MODEL;
    if (flag)
        parm |= MELEE_EVENT_FLAG;
    if (attacker->actor) {
        // The part index is stored in a single byte below, so a larger value would be cut off.
        ASSERT(partIndex >= 0 && partIndex < 256);
        parm |= MELEE_EVENT_ACTOR;
        tent->s.un1 = static_cast<uint8_t>(partIndex);
    }
    tent->s.eventParm = static_cast<int32_t>(parm);
    // Follows the same choice as PlayerMeleeWeapon, so that the event shows the weapon that was
    // swung; keep the two in step.
    if (!attacker->client || BG_WeaponIsMeleeCapable(attacker->s.weapon)) {
        tent->s.weapon = attacker->s.weapon;
        tent->s.weaponModel = attacker->s.weaponModel;
    } else {
        tent->s.weapon = Weapon{static_cast<uint32_t>(attacker->s.lerp.u.player.meleeWeapon)};
        tent->s.weaponModel = attacker->s.lerp.u.player.meleeWeaponModel;
    }
}
