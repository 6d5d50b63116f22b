/*
 * Carries out script calls that change a player's life state, and holds the perk, knockback and
 * last-stand rules they rest on. Overlapping facts live in the player state, the game client and
 * the server's client_state_t, so a setter such as the perk or revive ones writes more than one
 * record. Both knockback paths meet in PushPlayer, and perk questions from script, view kick and
 * last stand meet in G_PlayerHasPerk. Cloning and suicide reach code that reads the global bgs, so
 * they first point it at level_bgs with a scope object.
 */
#include "game/g_scr_player_spawn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_player_model.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_client.h"
#include "game/g_combat.h"
#include "game/g_corpse.h"
#include "game/g_dvars.h"
#include "game/g_items.h"
#include "game/g_main.h"
#include "game/g_means_of_death.h"
#include "game/g_melee.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_main.h"
#include "game/g_scr_types.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_telemetry.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "live/live_matchrecord.h"
#include "live/live_steam.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_state.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_world.h"
#include "universal/blackbox.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int32_t {
    FL_NO_KNOCKBACK = 0x8,
    PLF_WEAPONVIEW_ONLY = 0x4,
    PMF_NO_KNOCKBACK_STATE = 0x4000,
    DAMAGE_NO_KNOCKBACK = 0x4,
    NO_SPECTATE_NONE = 0x1,
    NO_SPECTATE_FREELOOK = 0x400,
    NO_SPECTATE_LOCALPLAYERS = 0x800,
    PERK_BULLETFLINCH = 5,
    PERK_PISTOLDEATH = 47,
    CLONE_CONTENTS = 0x4004000,
    CLONE_CONTENTS2 = 0x10001,
    CLONE_SVFLAGS = 0x2,
    CLONE_PRINT_CHANNEL = 25,
    OFFHAND_SLOT_NONE_HELD = 4,
    CAMO_MASK = 0x7f,
    KNOCKBACK_MAX = 60,
    KNOCKBACK_TIME_MIN = 50,
    KNOCKBACK_TIME_MAX = 200,
    SUICIDE_DAMAGE = 100000,
};

constexpr float kDamageFeedbackKick = 50.0f;
// Velocity added per point of scaled damage and per unit of g_knockback. With g_knockback at 1000,
// the capped 60 points add 1000 * 60 * 0.004 = 240.
constexpr float kKnockbackUnit = 0.004f;

game_client_t *Client(scr_entref_t entref)
{
    return GScr_GetPlayerEntityForMethod(entref)->client;
}

client_state_t *ClientState(const game_entity_t *player)
{
    return G_GetClientState(player->s.number);
}

// The stance's share of the damage that turns into a push.
float KnockbackScale(const player_state_t &ps, float standing)
{
    // Prone is tested first, so it wins if both flags are set. Only the upright share is the
    // caller's choice.
    if (ps.pm_flags & PMF_PRONE)
        return 0.02f;
    if (ps.pm_flags & PMF_DUCKED)
        return 0.15f;
    return standing;
}

void PushPlayer(player_state_t &ps, int damage, const vec3_t direction, float standingScale)
{
    vec3_t dir;
    Vec3NormalizeTo(direction, dir);
    // The product is cut to whole points, so small hits vanish: 40 damage on a prone player gives
    // 0.8, which becomes 0 and ends the method. At the other end, 100 damage at a share of 0.9
    // gives about 90, held to 60.
    const int k = std::min(static_cast<int>(static_cast<float>(damage) * KnockbackScale(ps, standingScale)),
                           static_cast<int>(KNOCKBACK_MAX));
    if (k == 0 || (ps.eFlags & EF_TURRET))
        return;
    const float push = Dvar_GetFloat(g_knockback) * static_cast<float>(k) * kKnockbackUnit;
    for (int i = 0; i < 3; ++i)
        ps.velocity[i] += dir[i] * push;
    // A running pm_time is left alone: a second hit still adds velocity but does not extend the
    // timer. A fresh timer is twice the points, at least 50: 10 points give 50, 30 give 60 and the
    // capped 60 give 120.
    if (ps.pm_time == 0) {
        ps.pm_time = std::clamp(2 * k, static_cast<int>(KNOCKBACK_TIME_MIN), static_cast<int>(KNOCKBACK_TIME_MAX));
        ps.pm_flags |= PMF_TIME_KNOCKBACK;
    }
}

// A second bit of the spectate mask: "none", free look, local players or a team's bit.
int SpectateBit(unsigned int argIndex)
{
    const char *name = Scr_GetString(kInst, argIndex);
    if (!std::strcmp(name, "none"))
        return NO_SPECTATE_NONE;
    if (!std::strcmp(name, "freelook"))
        return NO_SPECTATE_FREELOOK;
    if (!std::strcmp(name, "localplayers"))
        return NO_SPECTATE_LOCALPLAYERS;
    return 1 << Scr_GetTeam(kInst, argIndex);
}

int PerkFromArgument()
{
    const char *name = Scr_GetString(kInst, 0);
    const int perk = BG_GetPerkIndexForName(name);
    if (perk == PERK_NONE)
        Scr_Errorf(kInst, "Unknown perk: %s\n", name);
    return perk;
}

// The body looks like the player: its flags, place, fall, model and the weapon on its back.
void DressClone(game_entity_t *body, const game_entity_t *player)
{
    const player_state_t &ps = player->client->ps;
    body->s.clientNum = static_cast<uint8_t>(player->s.number);
    // The teleport bit is the one flag kept from the body: the player's is masked out and the
    // body's own put back, so dressing the body does not toggle it.
    body->s.lerp.eFlags = (ps.eFlags & ~EF_TELEPORT_BIT) | (body->s.lerp.eFlags & EF_TELEPORT_BIT) | EF_CORPSE_CREATING | EF_DEAD;
    if (ps.eFlags2 & EF2_TANNING)
        body->s.lerp.eFlags2 |= EF2_TANNING;
    G_SetEntityOrigin(body, ps.origin);
    G_SetEntityAngles(body, player->r.currentAngles);
    body->s.lerp.pos.trType = TR_GRAVITY;
    body->s.lerp.pos.trTime = level.time;
    Vec3Copy(ps.velocity, body->s.lerp.pos.trDelta);
    const float maxSpeed = Dvar_GetFloat(g_clonePlayerMaxVelocity);
    for (int axis = 0; axis < 2; ++axis)
        body->s.lerp.pos.trDelta[axis] = std::min(body->s.lerp.pos.trDelta[axis], maxSpeed);
    body->s.eType = ET_PLAYER_CORPSE;
    body->model = player->model;
    body->s.renderOptions = player->s.renderOptions;
    const WeaponDef *current = BG_GetKnownWeaponDef(ps.weapon);
    const WeaponDef *stowed = BG_GetKnownWeaponDef(ps.stowedWeapon);
    const bool shieldInHand = current && current->offhandSlot == OFFHAND_SLOT_NONE_HELD && stowed &&
                              stowed->weaponType == WEAPTYPE_RIOTSHIELD;
    body->s.weapon = shieldInHand ? Weapon{} : ps.stowedWeapon;
    const PlayerHeldWeapon *held = BG_GetHeldWeapon(&player->client->ps, ps.stowedWeapon);
    // Only the low seven bits of the held options are kept, so the value fits its byte: options
    // 0x185 give 5. It is 0 when the shield is in hand or the stowed weapon has no held entry.
    body->s.weaponModel = static_cast<uint8_t>(shieldInHand || !held ? 0 : held->options & CAMO_MASK);
}

} // namespace

// The earlier pointer is kept, not assumed null, so scopes can nest.
ServerSharedGameScope::ServerSharedGameScope() : m_previous(bgs)
{
    bgs = &level_bgs;
}

ServerSharedGameScope::~ServerSharedGameScope()
{
    bgs = m_previous;
}

bool G_PlayerHasPerk(const game_entity_t *player, int perkIndex)
{
    const player_state_t *ps = &player->client->ps;
    return BG_HasPerk(ps->perks, perkIndex) || BG_WeaponHasPerk(BG_GetViewmodelWeapon(ps), perkIndex);
}

void G_ApplyDamageKnockback(game_entity_t *player, int damage, const vec3_t dir, int dflags, bool force)
{
    player_state_t &ps = player->client->ps;
    if ((player->flags & FL_NO_KNOCKBACK) || (dflags & DAMAGE_NO_KNOCKBACK))
        return;
    if (!force && ((ps.pm_flags & PMF_NO_KNOCKBACK_STATE) || ps.groundEntityNum == ENTITYNUM_NONE))
        return;
    // The upright share is 0.3 here against 0.9 in PlayerCmd_ApplyKnockback, so 100 damage to a
    // standing player counts as 30 points instead of the capped 60.
    PushPlayer(ps, damage, dir, 0.3f);
}

bool G_CheckLastStandCondition(const game_entity_t *player)
{
    if (!Com_SessionMode_IsZombiesGame())
        return G_PlayerHasPerk(player, PERK_PISTOLDEATH);
    // In zombies the perk plays no part: one active client whose lastStandFlag is clear is enough.
    // The loop stops at the smaller of the two counts because one index serves both svs.clients
    // and level.clients.
    const int maxClients = SV_MaxClients();
    for (int i = 0; i < maxClients && i < svs.clientCount; ++i) {
        if (svs.clients[i].header.state >= CS_ACTIVE && !level.clients[i].lastStandFlag)
            return true;
    }
    return false;
}

void PlayerCmd_spawn(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    vec3_t origin, angles;
    Scr_GetVector(kInst, 0, origin);
    Scr_GetVector(kInst, 1, angles);
    // A player is moved, traced and sent from where it spawns, as any spawned entity is.
    if (!G_IsInNetworkableMapRange(origin))
        Scr_ReportSpawnOutsideMapError("player", origin);
    // The third argument is optional, and an explicit undefined counts as left out. The record is
    // made before ClientSpawn runs, from the origin script asked for.
    if (Scr_GetNumParam(kInst) > 2 && Scr_GetType(kInst, 2) != VAR_UNDEFINED)
        SpawnSystem_RecordManualSpawn(player, origin, Scr_GetString(kInst, 2));
    ClientSpawn(player, origin, angles);
    // sessionState is read after ClientSpawn, and a player not in SESS_STATE_PLAYING is not
    // recorded as entering the match.
    if (Com_SessionMode_IsOnlineGame() && Dvar_GetBool(sv_running) &&
        player->client->sess.sessionState == SESS_STATE_PLAYING && !Com_SessionMode_IsZombiesGame())
        MatchRecord_PlayerEnteredMatch(player->s.number);
}

void PlayerCmd_SetEnterTime(scr_entref_t entref)
{
    Client(entref)->enterTime = Scr_GetInt(kInst, 0);
}

void PlayerCmd_ClonePlayer(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    const int duration = Scr_GetInt(kInst, 0);
    // A player who is not fully connected gets no body, and script gets no return value.
    if (player->client->sess.connected != CON_CONNECTED)
        return;
    game_entity_t *body = G_SpawnPlayerClone();
    DressClone(body, player);
    Com_Printf(CLONE_PRINT_CHANNEL, "Cloning Player entnum %i %i\n", player->s.number, level.time);
    body->s.groundEntityNum = ENTITYNUM_NONE;
    body->r.svFlags = CLONE_SVFLAGS;
    Vec3Copy(player->r.mins, body->r.mins);
    Vec3Copy(player->r.maxs, body->r.maxs);
    body->s.un2.anim.legsAnim = player->s.un2.anim.legsAnim;
    body->s.un2.anim.torsoAnim = player->s.un2.anim.torsoAnim;
    body->r.contents = CLONE_CONTENTS;
    body->clipmask = CLONE_CONTENTS2;
    // Origin, bounds and contents are set before this call, since linking enters the body in the
    // world with the values it has at that moment.
    SV_LinkEntity(body);
    {
        // The body's model is built on the server's side of the shared game.
        const ServerSharedGameScope shared;
        PlayerCorpse_TakeSlot(body, player);
    }
    // What was linked to the player stays with the body, on the body's own tags.
    G_ReparentAttachedChildren(player, body);
    // When its time is up the body is made: it lies as a corpse until its slot is taken again.
    body->handler = ENT_HANDLER_CLIENT_SCRIPT;
    body->thinkTime = level.time + duration;
    GScr_AddEntity(body);
}

void PlayerCmd_SetCurrentSpectatorClient(scr_entref_t entref)
{
    game_client_t *client = Client(entref);
    const game_entity_t *target = GScr_GetEntity(0);
    // clientNum is stored, not the entity number; DressClone gives a cloned body its player's
    // number there.
    client->currentSpectatingClient = target->s.clientNum;
}

void PlayerCmd_AllowSpectateTeam(scr_entref_t entref)
{
    game_client_t *client = Client(entref);
    const int bit = SpectateBit(0);
    // noSpectate holds what is refused, so allowing clears the bit and refusing sets it:
    // "freelook" with 0 sets 0x400. The other bits stay as they were, so script can call this once
    // per team or mode.
    if (Scr_GetInt(kInst, 1))
        client->sess.noSpectate &= ~bit;
    else
        client->sess.noSpectate |= bit;
}

void PlayerCmd_UndoLastStand(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    player->client->reviveeFlag = 0;
    player->client->lastStandFlag = 0;
    client_state_t *cs = ClientState(player);
    cs->lastStandStartTime = 0;
    cs->beingRevived = 0;
}

void PlayerCmd_StartRevive(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    // Three values change together: reviveeFlag in the game client, pm_type for movement and
    // beingRevived in the client state. PlayerCmd_StopRevive has to change the same three back.
    player->client->reviveeFlag = 1;
    player->client->ps.pm_type = PM_REVIVEE;
    ClientState(player)->beingRevived = 1;
}

void PlayerCmd_StopRevive(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    player->client->reviveeFlag = 0;
    // Stopping returns the player to last stand, not to normal movement; lastStandFlag is not
    // touched by either revive method.
    player->client->ps.pm_type = PM_LASTSTAND;
    ClientState(player)->beingRevived = 0;
}

void PlayerCmd_TurnedHuman(scr_entref_t entref)
{
    ClientState(GScr_GetPlayerEntityForMethod(entref))->turnedHumanTime = level.time;
}

void PlayerCmd_Suicide(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    player_state_t &ps = player->client->ps;
    // player_die is called directly, with no damage step before it, so god mode is lifted and
    // health brought to 0 by hand first. Health is kept in both the entity and the stats, and both
    // must show 0.
    player->flags &= ~(FL_GODMODE | FL_DEMI_GODMODE);
    player->health = 0;
    ps.stats[PS_STAT_HEALTH] = 0;
    ps.eFlags2 &= ~EF2_REMOTE_CONTROL;
    ps.linkFlags &= ~PLF_WEAPONVIEW_ONLY;
    const ServerSharedGameScope shared;
    player_die(player, player, player, SUICIDE_DAMAGE, MOD_SUICIDE, Weapon{}, nullptr, HITLOC_NONE, 0);
}

void PlayerCmd_FinishMeleeHit(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    if (!level_bgs.clientinfo[player->s.number].infoValid)
        return;
    game_entity_t *attacker = GScr_GetEntityValue(0);
    if (!attacker)
        attacker = &g_entities[ENTITYNUM_WORLD];
    const Weapon weapon = BG_GetWeaponForName(Scr_GetString(kInst, 1), G_GetWeaponIndexForName);
    vec3_t point, dir;
    Scr_GetVector(kInst, 2, point);
    Scr_GetVector(kInst, 3, dir);
    // The event carries the location in a byte; a script's value never reaches past it.
    const int hitLoc = Scr_GetInt(kInst, 4) & 0xff;
    const int hit = Scr_GetInt(kInst, 5);
    const int second = Scr_GetInt(kInst, 6);
    // Either flag makes the event a hit, but only the first is passed on as the last argument: 0
    // and 1 give EV_MELEE_HIT with false, 0 and 0 give EV_MELEE_MISS.
    G_SpawnMeleeEvent(attacker, player, hit || second ? EV_MELEE_HIT : EV_MELEE_MISS, weapon, point, dir, hitLoc,
                      hit != 0);
}

void PlayerCmd_FakeDamageFrom(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    game_client_t *client = player->client;
    player_state_t &ps = client->ps;
    vec3_t v, dir, angles;
    Scr_GetVector(kInst, 0, v);
    Vec3NormalizeTo(v, dir);
    Vec3ToAngles(dir, angles);
    // The kick starts at bg_viewKickScale * 50, is scaled by the flinch perk and only then held
    // between the two limits, so the perk cannot bring it below bg_viewKickMin. A scale of 0.2
    // starts it at 10.
    float kick = Dvar_GetFloat(bg_viewKickScale) * kDamageFeedbackKick;
    if (G_PlayerHasPerk(player, PERK_BULLETFLINCH))
        kick *= Dvar_GetFloat(perk_damageKickReduction);
    if (kick < Dvar_GetFloat(bg_viewKickMin))
        kick = Dvar_GetFloat(bg_viewKickMin);
    else if (kick > Dvar_GetFloat(bg_viewKickMax))
        kick = Dvar_GetFloat(bg_viewKickMax);
    vec3_t forward, right, up;
    AnglesToVectors(ps.viewangles, forward, right, up);
    client->kickAngles[0] = -Vec3Dot(client->damageDir, right) * kick;
    client->kickAngles[1] = Vec3Dot(client->damageDir, forward) * kick;
    // A full turn maps to 256 steps, so 90 degrees become 64 and 270 become 192; fractions are
    // dropped.
    ps.damagePitch = static_cast<int>(angles[0] / 360.0f * 256.0f);
    ps.damageYaw = static_cast<int>(angles[1] / 360.0f * 256.0f);
    // The changed counter marks a new hit even when pitch, yaw and the fixed count of 50 equal
    // those of the last one.
    ++ps.damageEvent;
    client->kickTime = level.time - 20;
    ps.damageCount = 50;
}

void PlayerCmd_ApplyKnockback(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    const int damage = Scr_GetInt(kInst, 0);
    // Zero or negative damage ends here, before the direction is read. Anything else goes straight
    // to PushPlayer, so the flag and airborne checks of G_ApplyDamageKnockback do not apply.
    if (damage <= 0)
        return;
    vec3_t dir;
    Scr_GetVector(kInst, 1, dir);
    PushPlayer(player->client->ps, damage, dir, 0.9f);
}

void PlayerCmd_PlayerKnockback(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    // Exactly 1 allows knockback; any other value sets the flag that G_ApplyDamageKnockback tests
    // first.
    if (Scr_GetInt(kInst, 0) == 1)
        player->flags &= ~FL_NO_KNOCKBACK;
    else
        player->flags |= FL_NO_KNOCKBACK;
}

void PlayerCmd_SetPerk(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    const int perk = PerkFromArgument();
    // Perks are packed 32 to a word: index 47 is bit 15 of word 1. The bit goes into both the
    // player state and the client state, while G_PlayerHasPerk reads the player state.
    const uint32_t bit = 1u << (perk & 31);
    player->client->ps.perks[perk >> 5] |= bit;
    ClientState(player)->perks[perk >> 5] |= bit;
}

void PlayerCmd_HasPerk(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    Scr_AddBool(kInst, G_PlayerHasPerk(player, PerkFromArgument()));
}

void PlayerCmd_SetDeathStreak(scr_entref_t entref)
{
    GScr_GetPlayerEntityForMethod(entref);
}

void PlayerCmd_DeathStreakActive(scr_entref_t entref)
{
    GScr_GetPlayerEntityForMethod(entref);
    Scr_AddInt(kInst, 0);
}
