// Game clients: the record of a player's game side, made at connect, kept in step with the user
// info, begun when the client enters the world, rebuilt at every spawn and freed at disconnect.
#include "game/g_vehicle_occupants.h"
#include "game/g_client.h"

#include <cstdlib>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_stance.h"
#include "bgame/bg_state.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_props.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_avoid.h"
#include "game/g_cmds.h"
#include "game/g_csindex.h"
#include "game/g_main.h"
#include "game/g_misc.h"
#include "game/g_client_endframe.h"
#include "game/g_player_link.h"
#include "game/g_scr_match.h"
#include "game/g_hudelem.h"
#include "game/g_scr_callbacks.h"
#include "game/sentient.h"
#include "game/g_client_think.h"
#include "game/g_local.h"
#include "game/g_dvars.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_team.h"
#include "game/g_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"
#include "turret/turret.h"
#include "turret/turret_use.h"
#include "game/g_weapon_view.h"

enum : int {
    OTHER_FLAGS_LEAVE_SEATS = 0x4,
    OTHER_FLAGS_VEHICLE_NO_OWNER_OK = 0x2,
    PMF_RESPAWNED = 0x400,
    // Further blanks in a run are dropped by ClientCleanName.
    MAX_NAME_BLANK_RUN = 3,
    // Five bits hold the owner's client number plus 1, which leaves 0 free to mean no owner.
    RENDER_OWNER_SHIFT = 15,
    RENDER_OWNER_MASK = 0x1F << RENDER_OWNER_SHIFT,
    WEAPON_ANIM_IDLE = 1,
    // Flipped at each start, so the same animation twice in a row still changes the value.
    WEAPON_ANIM_TOGGLE = 0x400,
    WEAPON_ANIM_MOVETYPE_LIMIT = 10,
    PLAYER_CLIP_MASK = 0x2818011,
    BUTTON_BIT_22 = 1 << 22,
    BUTTON_BIT_23 = 1 << 23,
    DEFAULT_STANDING_VIEW_HEIGHT = 60,
    DEFAULT_SCORES_PING_INTERVAL = 100,
    DEFAULT_INACTIVITY_SECONDS = 0,
};

static constexpr float AVOID_PLAYER_TIME_HORIZON = 2.0f;
static constexpr float AVOID_PLAYER_MAX_SPEED = 400.0f;
static constexpr float SPAWN_DOF_NEAR_BLUR = 6.0f;
static constexpr float SPAWN_DOF_FAR_BLUR = 1.8f;
// A user info id with all of these bits set belongs to a test client.
static constexpr uint64_t XUID_BOT_PREFIX = 0xFFFFFFFFFFFFFF00ull;

// The cast to unsigned makes a negative number fail the range check too.
static game_client_t *G_ClientRecord(int clientNum)
{
    ASSERT(static_cast<unsigned>(clientNum) < static_cast<unsigned>(level.maxclients));
    return &level.clients[clientNum];
}

// Runs before each memset of a client record, so the handles let go of their entities through
// setEnt and are not just overwritten as bytes.
static void G_ClearClientHandles(game_client_t *client)
{
    client->lookAtEntity.setEnt(nullptr);
    client->useHoldEntity.setEnt(nullptr);
}

// The low word goes first: 0x1122334455667788 becomes 0x55667788, 0x11223344.
static netUInt64_t G_SplitUInt64(uint64_t value)
{
    return {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
}

static uint64_t G_UserinfoHex64(const char *userinfo, const char *key)
{
    // Stays 0 if the parse writes nothing.
    uint64_t value = 0;
    Com_ParseUInt64Hex(Info_ValueForKey(userinfo, key), &value);
    return value;
}

// Name cleaning

void ClientCleanName(const char *in, char *out, int outSize)
{
    ASSERT(outSize > 0);
    int length = 0;
    int blankRun = 0;
    for (const char *c = in; *c && length < outSize - 1; ++c) {
        // A caret and the character after it are colour code and are dropped: "^1Bob" gives "Bob".
        // A caret at the very end stops the copy.
        if (*c == '^') {
            if (!c[1])
                break;
            ++c;
            continue;
        }
        if (*c == ' ') {
            // Leading blanks vanish and a run of five shrinks to three. A colour code does not
            // reset the run, so blanks on both sides of it count together.
            if (length == 0 || ++blankRun > MAX_NAME_BLANK_RUN)
                continue;
        } else {
            blankRun = 0;
        }
        out[length++] = *c;
    }
    out[length] = 0;
    // Reached by names made up only of blanks and colour codes as well as by empty ones.
    if (!length)
        I_strlcpy(out, "UnnamedPlayer", outSize);
}

// User info

static void G_ApplyUserinfoIdentity(game_client_t *client, int clientNum, const char *userinfo)
{
    client_state_t *cs = &client->sess.cs;
    ClientCleanName(Info_ValueForKey(userinfo, "name"), cs->name, sizeof(cs->name));
    // Keeps the pending name equal to the name in use, so no change is left waiting.
    I_strlcpy(client->sess.pendingName, cs->name, sizeof(client->sess.pendingName));
    const char *clan = Info_ValueForKey(userinfo, "clanAbbrev");
    I_strlcpy(cs->clanAbbrev, clan, sizeof(cs->clanAbbrev));
    const char *validated = Info_ValueForKey(userinfo, "clanAbbrevZV");
    // Without a value for the key, the flag keeps what it had.
    if (validated[0])
        cs->clanAbbrevZV = std::atoi(validated) != 0;
    uint64_t xuid = G_UserinfoHex64(userinfo, "xuid");
    // A test client's id carries its client number in the low byte.
    if ((xuid & XUID_BOT_PREFIX) == XUID_BOT_PREFIX)
        xuid = XUID_BOT_PREFIX | static_cast<uint8_t>(clientNum);
    cs->xuid64 = G_SplitUInt64(xuid);
    // In other modes the user info does not touch rank and prestige.
    if (Com_SessionMode_IsZombiesGame()) {
        cs->rank = std::atoi(Info_ValueForKey(userinfo, "rank"));
        cs->prestige = std::atoi(Info_ValueForKey(userinfo, "lastdaysplayed"));
    }
    cs->leagueTeamID64 = G_SplitUInt64(G_UserinfoHex64(userinfo, "leagueteamid"));
    cs->leagueDivisionID = std::atoi(Info_ValueForKey(userinfo, "divisionid"));
    cs->leagueSubdivisionID64 = G_SplitUInt64(G_UserinfoHex64(userinfo, "subdivisionid"));
    cs->leagueSubdivisionRank = std::atoi(Info_ValueForKey(userinfo, "subdivisionrank"));
}

void G_ClientUpdateUserinfo(int clientNum)
{
    game_client_t *client = G_ClientRecord(clientNum);
    char userinfo[MAX_INFO_STRING];
    SV_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    // A malformed string is replaced as a whole, so none of its other keys are read either.
    if (!Info_Validate(userinfo))
        I_strlcpy(userinfo, "\\name\\badinfo", sizeof(userinfo));
    client->sess.localClient = SV_IsLocalClient(clientNum);
    client->sess.predictItemPickup = std::atoi(Info_ValueForKey(userinfo, "cg_predictItems")) != 0;
    // In manual name mode a connected player's new name only waits in pendingName, and the rest of
    // the identity is left alone. During connect the state is still CON_CONNECTING, so the first
    // name is applied in full.
    if (client->sess.connected == CON_CONNECTED && G_IsManualClientNameMode())
        ClientCleanName(Info_ValueForKey(userinfo, "name"), client->sess.pendingName, sizeof(client->sess.pendingName));
    else
        G_ApplyUserinfoIdentity(client, clientNum, userinfo);

    // Mirrors name and team into the shared client info, which G_ResetClientInfo must have marked
    // valid beforehand.
    clientinfo_t *info = &level_bgs.clientinfo[clientNum];
    ASSERT(info->infoValid);
    info->clientNum = clientNum;
    I_strlcpy(info->name, client->sess.cs.name, sizeof(info->name));
    info->team = client->sess.cs.team;
    game_entity_t *ent = &g_entities[clientNum];
    // The sentient holds its own copy of the team, which would go stale without this.
    if (ent->sentient)
        ent->sentient->eTeam = client->sess.cs.team;
}

// Connect

static void G_ResetClientInfo(int clientNum)
{
    clientinfo_t *info = &level_bgs.clientinfo[clientNum];
    // The animation tree belongs to the slot and is carried over the memset, which would otherwise
    // lose the pointer.
    XAnimTree_s *tree = info->pXAnimTree;
    std::memset(info, 0, sizeof(*info));
    info->pXAnimTree = tree;
    info->infoValid = 1;
    info->nextValid = 1;
}

// The entity slot of the client, linked with its record, a sentient and an avoidance agent.
static void G_SetupClientEntity(game_entity_t *ent, game_client_t *client, int clientNum)
{
    G_InitEntitySlot(ent);
    ent->handler = ENT_HANDLER_NULL;
    ent->client = client;
    // The entity state holds the client number in 8 bits.
    ASSERT(clientNum < 256);
    ent->s.clientNum = static_cast<uint8_t>(clientNum);
    client->ps.clientNum = clientNum;
    client->ps.moveSpeedScaleMultiplier = 1.0f;
    // ERR_DROP does not return, so the sentient can be used below without a check.
    if (!Sentient_Alloc(ent))
        Com_Error(ERR_DROP, "\x15No sentient for player.\n");
    ent->avoidHandle = static_cast<uint8_t>(Avoid_Register(ent->s.number, client->ps.origin, AVOID_PLAYER_RADIUS,
                                                           AVOID_PLAYER_TIME_HORIZON, AVOID_PLAYER_MAX_SPEED, true));
    // Set before the sentient copies it, and before G_ClientUpdateUserinfo copies it into the
    // client info.
    client->sess.cs.team = SV_GetAssignedTeam(clientNum);
    ent->sentient->eTeam = client->sess.cs.team;
}

const char *G_ClientConnect(int clientNum, uint16_t scriptPersId)
{
    // In the path-connection run the map's paths were connected with its graph (Path_InitGraph).
    const bool connectingPaths = G_IsConnectingPaths();
    game_client_t *client = G_ClientRecord(clientNum);
    // The order matters: handles are released, the record is wiped, and only then are the fields
    // set whose empty value is not 0.
    G_ClearClientHandles(client);
    std::memset(client, 0, sizeof(*client));
    G_ResetClientInfo(clientNum);
    G_ResetClientWeaponView(clientNum);
    client->sess.connected = CON_CONNECTING;
    client->sess.sessionState = SESS_STATE_SPECTATOR;
    // -1 stands for none, since 0 is a valid entity number.
    client->sess.killCamEntity = -1;
    client->sess.killCamTargetEntity = -1;
    client->sess.moveSpeedScaleMultiplier = 1.0f;

    game_entity_t *ent = &g_entities[clientNum];
    G_SetupClientEntity(ent, client, clientNum);
    client->ps.corpseIndex = -1;
    client->currentSpectatingClient = -1;
    client->sess.spectatorClient = -1;
    client->ps.vehicleState.entity = ENTITYNUM_NONE;
    client->sess.cs.clientIndex = clientNum;
    client->sess.scriptPersId = scriptPersId;
    // Needs the valid client info and the team set above, and the connecting state for the name to
    // be taken.
    G_ClientUpdateUserinfo(clientNum);
    // Scripts hear of the player only now, when entity, session and name are filled in.
    if (!connectingPaths)
        GScr_PlayerConnect(ent);
    G_CalculateSortedClients();
    // Null on every path: no connect is refused here.
    return nullptr;
}

// Begin

void G_ClientBegin(int clientNum)
{
    game_client_t *client = G_ClientRecord(clientNum);
    // From here on G_ClientUpdateUserinfo may hold back name changes.
    client->sess.connected = CON_CONNECTED;
    // The player moves as a spectator after entering the world; ClientSpawn later wipes this along
    // with the rest of the player state.
    client->ps.pm_type = PM_SPECTATOR;
    G_CalculateSortedClients();
    // SL_GetString takes a reference to the string, which is given back once the notify is done.
    const unsigned int begin = SL_GetString("begin", 0);
    GScr_Notify(&g_entities[clientNum], begin, 0);
    SL_RemoveRefToString(begin);
}

void G_ClientBeginAfterRestart(int clientNum)
{
    // Called for its range check alone; the record is kept as it was before the restart.
    G_ClientRecord(clientNum);
    G_CalculateSortedClients();
    GScr_PlayerMigrated(&g_entities[clientNum]);
}

// Disconnect

static void G_NotifyMenuDisconnect(game_entity_t *ent)
{
    Scr_AddString(SCRIPTINSTANCE_SERVER, "disconnect");
    Scr_AddString(SCRIPTINSTANCE_SERVER, "-1");
    const unsigned int menuresponse = SL_GetString("menuresponse", 0);
    // The 2 is the number of strings pushed above and must match them.
    GScr_Notify(ent, menuresponse, 2);
    SL_RemoveRefToString(menuresponse);
}

// Spectators that show the leaving client live stop following it.
static void G_StopSpectatorsFollowing(int clientNum)
{
    for (int i = 0; i < level.maxclients; ++i) {
        game_client_t *other = &level.clients[i];
        if (other->sess.connected != CON_CONNECTED || other->sess.sessionState != SESS_STATE_SPECTATOR)
            continue;
        // A spectator with a positive archiveTime is watching delayed play, not the live client,
        // and is left alone.
        if (other->currentSpectatingClient != clientNum || other->sess.archiveTime > 0)
            continue;
        G_StopFollowing(&g_entities[i]);
        other->sess.archiveTime = 0;
    }
}

// Entities whose render options name the leaving client as their owner no longer do.
static void G_ForgetRenderOptionOwner(int clientNum)
{
    // Shifted once here so that each entity needs only a mask and a compare: client 3 is 4 << 15,
    // or 0x20000.
    const int owner = (clientNum + 1) << RENDER_OWNER_SHIFT;
    for (game_entity_t &other : g_entities) {
        if ((other.s.renderOptions & RENDER_OWNER_MASK) == owner)
            other.s.renderOptions &= ~RENDER_OWNER_MASK;
    }
}

static void G_ReleaseDisconnectingTurret(game_entity_t *ent)
{
    // Looked up by name, and a dvar that does not exist counts as off.
    const dvar_t *cleanUp = Dvar_FindVar("tu_cleanUpTurretOnDisconnect");
    const player_state_t *ps = &ent->client->ps;
    if (!cleanUp || !Dvar_GetBool(cleanUp) || !(ps->eFlags & EF_TURRET) || (ps->eFlags2 & EF2_REMOTE_CONTROL))
        return;
    // The cast rejects negative entity numbers as well.
    if (static_cast<unsigned>(ps->viewlocked_entNum) >= static_cast<unsigned>(MAX_GENTITY_COUNT))
        return;
    game_entity_t *turret = &g_entities[ps->viewlocked_entNum];
    ASSERT(turret->s.eType == ET_TURRET);
    // Repeats the assert as a real test, so a build without asserts does not release something
    // that is no turret.
    if (turret->s.eType == ET_TURRET && turret->pTurretInfo)
        Turret_ReleaseUser(turret);
}

void ClientDisconnect(int clientNum)
{
    game_client_t *client = G_ClientRecord(clientNum);
    game_entity_t *ent = &g_entities[clientNum];
    ASSERT(ent->r.inuse);
    // Read once so that both script steps below agree on whether scripts run.
    const bool scriptsActive = Scr_IsSystemActive(SCRIPTINSTANCE_SERVER);
    if (scriptsActive)
        G_NotifyMenuDisconnect(ent);
    // All the steps that need the entity, its player state or the session come before G_FreeEntity
    // and the wipe of the client state.
    G_StopSpectatorsFollowing(clientNum);
    if (client->sess.sessionState == SESS_STATE_SPECTATOR)
        G_StopFollowing(ent);
    if (client->ps.eFlags & EF_VEHICLE)
        VEH_PlayerExitVehicle(ent, VEH_UNLINK_DISCONNECT, "ClientDisconnect");
    HudElem_ClientDisconnect(ent);
    if (scriptsActive)
        GScr_PlayerDisconnect(ent);
    G_ForgetRenderOptionOwner(clientNum);
    // The next client of the slot sees every objective again and uses none.
    for (int i = 0; i < MAX_OBJECTIVES; ++i) {
        // One bit per client, 32 to a word: client 37 is bit 5 of word 1.
        level.objectiveHiddenMask[i][clientNum >> 5] &= ~(1u << (clientNum & 31));
        level.objectives[i].clientUseMask[0] &= ~(1u << clientNum);
    }
    G_ReleaseDisconnectingTurret(ent);
    G_FreeEntity(ent);
    // Set again after the free, so the slot still leads to its client record.
    ent->client = client;
    G_ClearClientHandles(client);
    client->sess.connected = CON_DISCONNECTED;
    // Wipes only the client state; the rest of the session stays until the next connect clears the
    // whole record.
    std::memset(&client->sess.cs, 0, sizeof(client->sess.cs));
    // Runs after connected has changed, so the order reflects the departure.
    G_CalculateSortedClients();
}

void G_ClientTalked(int clientNum)
{
    // Ignores a bad number or an absent client array, where G_ClientRecord would assert.
    if (!level.clients || clientNum < 0 || clientNum >= level.maxclients)
        return;
    game_client_t *client = &level.clients[clientNum];
    if (client->sess.connected != CON_DISCONNECTED)
        client->lastTalkTime = level.time;
}

// Spawn

// A player taken off its turret and out of its vehicle's ownership before it spawns anew.
static void G_LeaveSeatsForSpawn(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    // Without this flag neither the turret nor the vehicle is touched.
    if (!(ps->otherFlags & OTHER_FLAGS_LEAVE_SEATS))
        return;
    if ((ps->eFlags & EF_TURRET) && static_cast<unsigned>(ps->viewlocked_entNum) < MAX_GENTITY_COUNT) {
        game_entity_t *turret = &g_entities[ps->viewlocked_entNum];
        ASSERT(turret->r.ownerNum.ent() == ent);
        Turret_ReleaseUser(turret);
    }
    // Only the vehicle's owner handle is cleared here; the player's own vehicle fields go when the
    // record is reset.
    if (ps->vehicleState.entity != ENTITYNUM_NONE &&
        static_cast<unsigned>(ps->vehicleState.entity) < static_cast<unsigned>(MAX_GENTITY_COUNT))
        g_entities[ps->vehicleState.entity].r.ownerNum.setEnt(nullptr);
}

static void G_SetPlayerEntityShape(game_entity_t *ent)
{
    // A box 30 units wide and 70 high, with the origin at the feet.
    static const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    static const vec3_t maxs = {15.0f, 15.0f, 70.0f};
    const int useCount = ent->useCount + 1;
    // The entity state holds the count in 16 bits, so the assert catches a value that would not
    // fit.
    ASSERT(useCount == static_cast<int16_t>(useCount));
    ent->s.lerp.useCount = static_cast<int16_t>(useCount);
    ent->s.groundEntityNum = ENTITYNUM_NONE;
    Scr_SetString(&ent->classname, 0);
    const unsigned int player = SL_GetString("player", 0);
    Scr_SetString(&ent->classname, player);
    // Gives back the reference taken by SL_GetString; classname has been set through
    // Scr_SetString.
    SL_RemoveRefToString(player);
    // The entity starts out hidden, without damage and under the spectator handler.
    ent->r.svFlags |= SVF_NOCLIENT;
    ent->clipmask = PLAYER_CLIP_MASK;
    ent->takedamage = 0;
    G_UpdatePlayerContents(ent);
    ent->handler = ENT_HANDLER_CLIENT_SPECTATOR;
    // Assigned, not added: flags from the previous life are gone.
    ent->flags = FL_SUPPORTS_LINKTO;
    for (int i = 0; i < 3; ++i) {
        ent->r.mins[i] = mins[i];
        ent->r.maxs[i] = maxs[i];
    }
}

// Clears the record but for what survives a respawn.
static void G_ResetClientForSpawn(game_client_t *client)
{
    // The teleport bit must survive because ClientSpawn flips it; from a cleared value the flip
    // would not always be a change.
    const int keptFlags = client->ps.eFlags & (EF_TELEPORT_BIT | EF_VOTED);
    const int spawnCount = client->ps.stats[PS_STAT_SPAWN_COUNT];
    const int lastServerTime = client->lastServerTime;
    // Copied by value, since the memset below wipes the original.
    const clientSession_t sess = client->sess;
    const player_state_t lastFramePs = client->lastFramePs;
    G_ClearClientHandles(client);
    std::memset(client, 0, sizeof(*client));
    client->ps.eFlags = keptFlags;
    // Counts this spawn on top of the kept total.
    client->ps.stats[PS_STAT_SPAWN_COUNT] = spawnCount + 1;
    client->lastServerTime = lastServerTime;
    client->sess = sess;
    client->lastFramePs = lastFramePs;
}

static void G_StartIdleWeaponAnim(int32_t *weapAnim, const player_state_t *ps)
{
    // Flips the toggle bit and puts the idle animation in place of the old one: 0 becomes 0x401,
    // and 0x401 becomes 1.
    if (ps->moveType < WEAPON_ANIM_MOVETYPE_LIMIT)
        *weapAnim = ((*weapAnim & WEAPON_ANIM_TOGGLE) ^ WEAPON_ANIM_TOGGLE) | WEAPON_ANIM_IDLE;
}

static void G_SetSpawnViewAndWeapons(player_state_t *ps)
{
    ps->viewHeightTarget = Dvar_GetIntByName("player_standingViewHeight", DEFAULT_STANDING_VIEW_HEIGHT);
    // Starting at the target height leaves nothing to blend, so the view does not rise from 0
    // after the reset.
    ps->viewHeightCurrent = static_cast<float>(ps->viewHeightTarget);
    ps->viewHeightLerpTime = 0;
    ps->spreadOverride = 0;
    ps->spreadOverrideState = 0;
    ps->throwBackGrenadeTimeLeft = 0;
    // The reset left 0 here, which is a real entity number, so none has to be written out.
    ps->throwBackGrenadeOwner = ENTITYNUM_NONE;
    ps->dofNearBlur = SPAWN_DOF_NEAR_BLUR;
    ps->dofFarBlur = SPAWN_DOF_FAR_BLUR;
    ps->vehicleState.entity = ENTITYNUM_NONE;
    for (PlayerHeldWeapon &held : ps->heldWeapons) {
        if (held.weapon.weaponData)
            held.dualMagSide = BG_WeaponHasDualMag(held.weapon) ? 1 : 0;
    }
    G_StartIdleWeaponAnim(&ps->weapAnim, ps);
    if (BG_IsDualWieldWeapon(ps->weapon))
        G_StartIdleWeaponAnim(&ps->weapAnimLeft, ps);
}

void ClientSpawn(game_entity_t *ent, const vec3_t origin, const vec3_t angles)
{
    const int index = ent->s.number;
    ASSERT(ent->r.inuse && ent->client == &level.clients[index]);
    game_client_t *client = ent->client;
    // Must come before the reset, which wipes the flags and entity numbers that tell which seats
    // to leave.
    G_LeaveSeatsForSpawn(ent);
    G_DetachEntity(ent);
    // Taken out of the world before its box and contents change; a linked entity would keep its
    // old place.
    if (ent->r.linked)
        SV_UnlinkEntity(ent);
    G_SetPlayerEntityShape(ent);
    G_ResetClientForSpawn(client);
    G_PlayerLinkClampInit(&client->linkViewClamp);
    G_PlayerLinkClampSetImmediate(&client->linkViewClamp);
    client->lastCompassClient = ENTITYNUM_NONE;

    player_state_t *ps = &client->ps;
    // The session outlived the reset, so the health limit can be taken from it.
    ps->stats[PS_STAT_MAX_HEALTH] = client->sess.maxHealth;
    client->currentSpectatingClient = -1;
    client->sess.cs.attachedVehEntNum = ENTITYNUM_NONE;
    client->sess.cs.clientIndex = index;
    ps->clientNum = index;
    ps->viewlocked_entNum = ENTITYNUM_NONE;
    // Fetched before SetClientViewAngle, which works out the delta angles from this command.
    SV_GetUsercmd(index, &client->sess.cmd);
    // A flipped bit tells clients that the player jumped to a new place, so they do not glide
    // between the two positions.
    ps->eFlags ^= EF_TELEPORT_BIT;
    G_SetSpawnViewAndWeapons(ps);

    // Entity and player state each hold a position, and both must move together.
    G_SetEntityOrigin(ent, origin);
    for (int i = 0; i < 3; ++i)
        ps->origin[i] = origin[i];
    ps->pm_flags |= PMF_RESPAWNED;
    // Roll is dropped, so a tilted spawn point still gives a level view.
    const vec3_t viewAngles = {angles[0], angles[1], 0.0f};
    SetClientViewAngle(ent, viewAngles);
    // Seconds to milliseconds: 30 puts the limit 30000 ms ahead, while the default of 0 gives the
    // present time.
    client->inactivityTime = level.time + Dvar_GetIntByName("g_inactivity", DEFAULT_INACTIVITY_SECONDS) * 1000;
    ASSERT(!client->latched_button_bits && !client->button_bitsSinceLastFrame);
    // Cleared before the two words are joined below, so neither bit reaches the 64-bit button
    // field.
    client->sess.cmd.buttons[0] &= ~(BUTTON_BIT_22 | BUTTON_BIT_23);
    client->buttons = client->sess.cmd.buttons[0] | (static_cast<uint64_t>(client->sess.cmd.buttons[1]) << 32);

    if (level.clientIsSpawning) {
        client->spawnTime = level.time;
        // With the command stamped now and commandTime 100 ms behind, the command run below has
        // 100 ms to simulate. Equal times would leave it nothing.
        client->sess.cmd.serverTime = level.time;
        ps->commandTime = level.time - 100;
        ClientEndFrame(ent);
        G_RunClientCommand(ent, &client->sess.cmd);
        // Cleared after use, so a later spawn takes this path only if the flag is set again.
        level.clientIsSpawning = 0;
    }
    // Comes last so the entity state picks up the final origin, angles and flags.
    BG_PlayerStateToEntityStateEx(ps, &ent->s, 1, BG_SIDE_SERVER);
}

// Client information

static bool G_CopyIfChanged(char *dest, const char *text, int size)
{
    if (!std::strcmp(dest, text))
        return false;
    I_strlcpy(dest, text, size);
    return true;
}

static bool G_UpdateClientAttachment(game_entity_t *ent, clientinfo_t *info, int slot)
{
    client_state_t *cs = &ent->client->sess.cs;
    // An empty slot clears both the text and the indices. It returns false, so emptying a slot
    // does not count as a change.
    if (!ent->attachModelNames[slot]) {
        info->attachModelNames[slot][0] = 0;
        info->attachTagNames[slot][0] = 0;
        cs->attachModelIndex[slot] = 0;
        cs->attachTagIndex[slot] = 0;
        return false;
    }
    const char *model = SL_ConvertToString(ent->attachModelNames[slot]);
    cs->attachModelIndex[slot] = G_ModelIndex(model);
    bool changed = G_CopyIfChanged(info->attachModelNames[slot], model, sizeof(info->attachModelNames[slot]));
    ASSERT(ent->attachTagNames[slot]);
    // Falls back to an empty tag where asserts are off, so a null string id is not converted.
    const char *tag = ent->attachTagNames[slot] ? SL_ConvertToString(ent->attachTagNames[slot]) : "";
    cs->attachTagIndex[slot] = G_TagIndex(tag);
    // The |= always makes the second copy, even when the model has already changed.
    changed |= G_CopyIfChanged(info->attachTagNames[slot], tag, sizeof(info->attachTagNames[slot]));
    return changed;
}

static void G_UpdateClientVehicleInfo(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    client_state_t *cs = &ent->client->sess.cs;
    if ((ps->eFlags & EF_VEHICLE) && ps->viewlocked_entNum != ENTITYNUM_NONE) {
        // The rider's owner is his vehicle, also while his view follows a guided missile.
        const game_entity_t *owner = ent->r.ownerNum.ent();
        if (owner) {
            cs->attachedVehEntNum = owner->s.number;
            cs->attachedVehSeat = ps->vehiclePos;
            return;
        }
        // Riding without an owner is allowed only with this flag; otherwise the vehicle flag is
        // dropped with a warning. Both cases go on to report no vehicle.
        if (!(ps->otherFlags & OTHER_FLAGS_VEHICLE_NO_OWNER_OK)) {
            Com_PrintWarning(CON_CHANNEL_SERVER, "G_UpdateClientInfo(): Veh attached, but no ownerNum\n");
            ps->eFlags &= ~EF_VEHICLE;
        }
    }
    cs->attachedVehEntNum = ENTITYNUM_NONE;
    cs->attachedVehSeat = 0;
}

// Returns true if the name of the model or of an attachment or its tag changed. The vehicle and
// ping fields are refreshed without counting.
bool G_UpdateClientInfo(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    ASSERT(client && client->sess.connected != CON_DISCONNECTED);
    clientinfo_t *info = &level_bgs.clientinfo[ent->s.number];
    ASSERT(info->infoValid);
    client->sess.cs.modelindex = ent->model;
    bool changed = G_CopyIfChanged(info->model, SL_ConvertToString(G_ModelName(ent->model)), sizeof(info->model));
    for (int slot = 0; slot < CLIENT_STATE_ATTACHMENTS; ++slot)
        changed |= G_UpdateClientAttachment(ent, info, slot);
    G_UpdateClientVehicleInfo(ent);
    // Static, so the lookup by name can be kept between calls.
    static DvarLookup s_pingInterval{"cg_ScoresPing_Interval"};
    const int pingInterval = Dvar_GetIntOr(Dvar_FindCached(&s_pingInterval), DEFAULT_SCORES_PING_INTERVAL);
    // Sends the ping in whole intervals: 250 at an interval of 100 becomes 2. An interval of 0 or
    // less divides by 1.
    client->sess.cs.score.ping = SV_GetClientPing(ent->s.number) / (pingInterval > 0 ? pingInterval : 1);
    return changed;
}

bool OnSameTeam(const game_entity_t *ent1, const game_entity_t *ent2)
{
    if (!ent1->client || !ent2->client)
        return false;
    const int team = ent1->client->sess.cs.team;
    // Players on TEAM_FREE are on no common side, not even an entity compared with itself.
    return team != TEAM_FREE && team == ent2->client->sess.cs.team;
}

// A prone body turns after a view set beyond its caps, so the view stays within reach of it.
static void G_TurnProneBodyToView(player_state_t *ps, const vec3_t angle)
{
    const float yawCap = Dvar_GetFloat(bg_prone_yawcap);
    // AngleDelta takes the short way round, so 350 to 10 counts as 20 and not 340. With a cap of
    // 60, a body at 0 and a view at 90, the body turns to 30.
    const float yaw = AngleDelta(angle[1], ps->proneDirection);
    if (yaw > yawCap)
        ps->proneDirection = AngleNormalize360(angle[1] - yawCap);
    else if (yaw < -yawCap)
        ps->proneDirection = AngleNormalize360(angle[1] + yawCap);
    // The torso pitch follows by the same rule, with a fixed cap.
    const float pitch = AngleDelta(angle[0], ps->proneTorsoPitch);
    if (pitch > PRONE_TORSO_PITCH_CAP)
        ps->proneTorsoPitch = AngleNormalize180(angle[0] - PRONE_TORSO_PITCH_CAP);
    else if (pitch < -PRONE_TORSO_PITCH_CAP)
        ps->proneTorsoPitch = AngleNormalize180(angle[0] + PRONE_TORSO_PITCH_CAP);
}

void SetClientViewAngle(game_entity_t *ent, const vec3_t angle)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    // Needs the new angle but not the stored view, so it can run first. A player on a turret or in
    // a vehicle keeps his prone direction.
    if ((ps->pm_flags & PMF_PRONE) && !(ps->eFlags & (EF_TURRET | EF_VEHICLE)))
        G_TurnProneBodyToView(ps, angle);
    Vec3Copy(angle, ps->viewangles);
    // While the link drives the weapon view, the entity keeps its own angles.
    if (!(ps->linkFlags & LINK_FLAG_WEAPON_VIEW))
        Vec3Copy(angle, ent->r.currentAngles);
    // The next command's angles plus delta_angles give this view: the command does not undo it.
    for (int i = 0; i < 3; ++i)
        ps->delta_angles[i] =
            AngleNormalize180(ps->viewangles[i] - static_cast<float>(client->sess.cmd.angles[i]) * (360.0f / 65536.0f));
}

