/*
 * Handles script calls on players by changing their client state or by spawning temporary entities
 * that carry one event to the client games. Both revive builtins clear the last-stand fields,
 * damage timers and saved weapon, but PlayerCmd_RevivePlayer also resets the client_state_t times
 * and shown health, while PlayerCmd_Revive hands the player to a transition movement type. The
 * revive marker that scripts set and query lives in client_state_t, apart from lastStandFlag.
 * Notices meant for certain players pick them through clientMask, where a set bit hides the event
 * from that client and a cleared bit lets it through.
 */
#include "game/g_scr_revive.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_combat.h"
#include "game/g_dobj.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_damage.h"
#include "game/g_scr_types.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "qcommon/com_sessionmode.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int {
    OTHERFLAG_AFTERLIFE = 0x20,
    SVF_BROADCAST = 0x08,
    IMPACT_BLADE = 15,
    EVENT_PARM_16_BITS = 0xffff,
    COWARDS_WAY_LEAD_MSEC = 100,
};

// Animation script events that leave last stand.
enum : int {
    ANIM_ET_LASTSTAND_TO_STAND = 31,
    ANIM_ET_LASTSTAND_TO_CROUCH = 32,
    ANIM_ET_LASTSTAND_TO_PRONE = 33,
    ANIM_ET_LASTSTAND_SUICIDE = 35,
};

const vec3_t kWorldOrigin = {0.0f, 0.0f, 0.0f};

game_entity_t *Player(scr_entref_t entref)
{
    return GScr_GetPlayerEntityForMethod(entref);
}

// The stance the player went down in picks the way up; in last stand the movement lies every
// player down on dry ground.
int GetUpEvent(const game_client_t &client)
{
    // The ducked flag is tested first, so it wins if both flags are set; with neither set the
    // player gets straight up to standing.
    if (client.lastStandStanceFlags & PMF_DUCKED)
        return ANIM_ET_LASTSTAND_TO_CROUCH;
    if (client.lastStandStanceFlags & PMF_PRONE)
        return ANIM_ET_LASTSTAND_TO_PRONE;
    return ANIM_ET_LASTSTAND_TO_STAND;
}

void ClearDamageTimers(game_client_t *client)
{
    client->ps.damageTimer = 0;
    client->ps.damageDuration = 0;
    client->damageFromWorld = 0;
}

// Only the one client receives the event.
void SendToClientOnly(game_entity_t *tent, int clientNum)
{
    // Client 3 gives the mask 0xFFFFFFF7: bit 3 alone is clear. Only word 0 is written, so the
    // client number must stay below 32.
    tent->s.clientMask[0] = ~(1u << clientNum);
}

// The kill feed shows the weapon or, for the means below, how the victim died.
bool ObituaryShowsWeapon(int mod, const WeaponDef *def)
{
    // def is null when the obituary names no weapon; melee and impact kills then fall back to the
    // means of death, while the default case still reports the weapon.
    switch (mod) {
    case MOD_MELEE:
        return def && def->weaponType == WEAPTYPE_RIOTSHIELD;
    case MOD_HEAD_SHOT:
    case MOD_CRUSH:
    case MOD_FALLING:
    case MOD_SUICIDE:
        return false;
    case MOD_IMPACT:
        return def && def->impactType == IMPACT_BLADE;
    default:
        return true;
    }
}

} // namespace

void PlayerCmd_RevivePlayer(scr_entref_t entref)
{
    game_entity_t *player = Player(entref);
    game_client_t *client = player->client;
    ClearDamageTimers(client);
    client->reviveeFlag = 0;
    // The animation call takes the seed by address, so it gets a local copy and cannot change
    // level.time through it.
    int32_t seed = level.time;
    // The event is chosen from lastStandStanceFlags, which hold the stance from before the fall;
    // the current movement flags would not tell it.
    G_PlayerAnimScriptEvent(player, GetUpEvent(*client), &seed);
    client->lastStandFlag = 0;
    client->ps.lastStandPrevWeapon = Weapon{};
    client_state_t *cs = G_GetClientState(player->s.number);
    cs->lastStandStartTime = 0;
    cs->beingRevived = 0;
    player->health = client->sess.maxHealth;
    player->maxhealth = client->sess.maxHealth;
    client->damageCount = 0;
    // The player state keeps its own copy of health in stats, so it is set along with the entity's
    // health and maximum.
    client->ps.stats[PS_STAT_HEALTH] = player->health;
}

// Starts a revive that plays out through the movement code: pm_type moves to the transition type,
// and health is refilled at once. Unlike PlayerCmd_RevivePlayer it leaves maxhealth, the health
// stat and the client_state_t fields as they are.
void PlayerCmd_Revive(scr_entref_t entref)
{
    game_entity_t *player = Player(entref);
    game_client_t *client = player->client;
    client->lastStandFlag = 0;
    client->reviveeFlag = 0;
    client->ps.pm_type = PM_LASTSTAND_TRANSITION;
    player->health = client->sess.maxHealth;
    client->damageCount = 0;
    // This passes the game's shared random seed rather than a copy of the level time, so the
    // choice of animation can differ between two revives in the same frame.
    G_PlayerAnimScriptEvent(player, GetUpEvent(*client), reinterpret_cast<int32_t *>(G_GetRandomSeed()));
    client->ps.lastStandPrevWeapon = Weapon{};
    ClearDamageTimers(client);
}

void PlayerCmd_SetLastStandPrevWeap(scr_entref_t entref)
{
    game_entity_t *player = Player(entref);
    player->client->ps.lastStandPrevWeapon = BG_GetWeaponForName(Scr_GetString(kInst, 0), G_GetWeaponIndexForName);
}

void ScrCmd_NeedsRevive(scr_entref_t entref)
{
    game_entity_t *player = Player(entref);
    // Any non-zero script value is stored as true. ScrCmd_IsInSecondChance reads back this same
    // field, not lastStandFlag.
    G_GetClientState(player->s.number)->needsRevive = Scr_GetInt(kInst, 0) != 0;
}

void ScrCmd_IsInSecondChance(scr_entref_t entref)
{
    Scr_AddBool(kInst, G_GetClientState(Player(entref)->s.number)->needsRevive != 0);
}

void PlayerCmd_EnableAfterlife(scr_entref_t entref)
{
    // Outside zombies mode the call does nothing and raises no script error, so shared scripts can
    // call it in other modes.
    if (Com_SessionMode_IsZombiesGame())
        Player(entref)->client->ps.otherFlags |= OTHERFLAG_AFTERLIFE;
}

void PlayerCmd_DisableAfterlife(scr_entref_t entref)
{
    if (Com_SessionMode_IsZombiesGame())
        Player(entref)->client->ps.otherFlags &= ~OTHERFLAG_AFTERLIFE;
}

void ScrCmd_DoCowardsWayAnims(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client) {
        Scr_Error(kInst, "USAGE: Must be called on a client\n", false);
        return;
    }
    // A local seed again keeps level.time out of reach of the animation call.
    int32_t seed = level.time;
    // A negative result from the event counts as a length of 0. The script then receives the
    // length in seconds less the lead: 2500 ms gives (2500 - 100) * 0.001 = 2.4.
    const int duration = std::max(G_PlayerAnimScriptEvent(ent, ANIM_ET_LASTSTAND_SUICIDE, &seed), 0);
    Scr_AddFloat(kInst, static_cast<float>(duration - COWARDS_WAY_LEAD_MSEC) * 0.001f);
}

void GScr_Obituary()
{
    game_entity_t *victim = GScr_GetEntity(0);
    // The attacker may be something other than an entity; it is then null, and the world's entity
    // number is sent in its place.
    const game_entity_t *attacker = GScr_GetEntityValue(1);
    const Weapon weapon = BG_GetWeaponForName(Scr_GetString(kInst, 2), G_GetWeaponIndexForName);
    const int mod = G_MeansOfDeathFromScriptParam(3);
    game_entity_t *tent = G_SpawnTempEntity(kWorldOrigin, EV_OBITUARY);
    tent->s.otherEntityNum = static_cast<int16_t>(victim->s.number);
    tent->s.attackerEntityNum = static_cast<int16_t>(attacker ? attacker->s.number : ENTITYNUM_WORLD);
    // The temporary entity sits at the world origin, which says nothing about where the players
    // are, so it is broadcast rather than sent by visibility.
    tent->r.svFlags = SVF_BROADCAST;
    const int index = BG_GetWeaponIndex(weapon);
    // Index 0 stands for no weapon, so its definition is not looked up and ObituaryShowsWeapon
    // gets null.
    const WeaponDef *def = index ? BG_GetWeaponDef(weapon) : nullptr;
    const bool showWeapon = ObituaryShowsWeapon(mod, def);
    // eventParm has two meanings, and weaponModel tells them apart: 1 means it holds the packed
    // weapon data, 0 means it holds the means of death. The two fields must change together.
    tent->s.eventParm = showWeapon ? static_cast<int32_t>(weapon.weaponData) : mod;
    tent->s.weaponModel = showWeapon ? 1 : 0;
}

void GScr_ReviveObituary()
{
    const game_entity_t *revived = GScr_GetEntity(0);
    if (revived->s.eType != ET_PLAYER) {
        Scr_Error(kInst, "Can only call ReviveObituary on player entities", false);
        return;
    }
    game_entity_t *tent = G_SpawnTempEntity(kWorldOrigin, EV_REVIVE_OBITUARY);
    // Starts hidden from all clients; the loop then clears the bit of each client on the revived
    // player's team, the revived player included.
    tent->s.clientMask[0] = ~0u;
    tent->s.eventParms[0] = revived->s.clientNum & EVENT_PARM_16_BITS;
    const int team = revived->client ? revived->client->sess.cs.team : -1;
    for (int i = 0; i < MAX_GENTITY_CLIENTS; ++i) {
        const game_entity_t *ent = &g_entities[i];
        if (ent->client && ent->client->sess.cs.team == team)
            tent->s.clientMask[0] &= ~(1u << i);
    }
}

void ScrCmd_DirectionalHitIndicator(scr_entref_t entref)
{
    const game_entity_t *player = Player(entref);
    const int first = Scr_GetInt(kInst, 0);
    const int second = Scr_GetNumParam(kInst) == 2 ? Scr_GetInt(kInst, 1) : 0;
    game_entity_t *tent = G_SpawnTempEntity(kWorldOrigin, EV_DIRECTIONAL_HIT_INDICATOR);
    // Only the low 16 bits of each value are kept, so a script value of -1 arrives as 65535. The
    // second value is 0 unless exactly two arguments were passed.
    tent->s.eventParms[0] = first & EVENT_PARM_16_BITS;
    tent->s.eventParms[1] = second & EVENT_PARM_16_BITS;
    SendToClientOnly(tent, player->s.number);
}

void ScrCmd_SendKillstreakDamageEvent(scr_entref_t entref)
{
    const game_entity_t *player = Player(entref);
    const int value = Scr_GetOptionalInt(kInst, 0, 0);
    game_entity_t *tent = G_SpawnTempEntity(kWorldOrigin, EV_KILLSTREAK_DAMAGE);
    tent->s.eventParm = value;
    SendToClientOnly(tent, player->s.number);
}
