/*
 * Takes a client packet from its compressed bytes to player movement, and turns a client's user
 * info into its record and a place in the online session. SV_ProcessClientMessage unpacks the body
 * and compares server ids; a packet for the current server has its reliable commands run in
 * sequence order before its move block is decoded and passed to SV_ClientThink. A "userinfo"
 * command leads to SV_UserinfoChanged, which fills the client record and queues the player in
 * s_pendingPlayers. SV_SyncSessionPlayers later empties that queue; both work under
 * CRITSECT_SV_USERINFO. Each step may drop the client, so callers check a result or the connection
 * state before going on.
 */
#include "server/sv_client_msg.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "client_mp/party_data.h"
#include "client_mp/party_host.h"
#include "client_mp/party_members.h"
#include "ddl/livestats.h"
#include "game/g_client.h"
#include "game/g_client_think.h"
#include "game/g_main.h"
#include "game/g_cmds.h"
#include "live/live_base.h"
#include "live/live_steam.h"
#include "live/live_session.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/files.h"
#include "ui/ui_text.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/huffman.h"
#include "qcommon/msg_usercmd.h"
#include "qcommon/net_oob.h"
#include "win32/win_net_addr.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"
#include "server/sv_snapshot.h"
#include "universal/com_filters.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_critsect_scope.h"
#include "win32/win_identity.h"

enum : int {
    CLIENT_BODY_SIZE = 65536,
    // The part of the server id that differs when the client is on another map. Ids 0x21 and 0x22
    // agree in these bits; 0x21 and 0x31 do not.
    SERVER_ID_MAP_BITS = 0xF0,
    SERVER_ID_RESTART_BITS = 0x0F,
    MIN_RATE = 1000,
    MAX_RATE = 90000,
    DEFAULT_RATE = 5000,
    // Counts the terminator, so a name has at most 31 visible characters.
    MAX_NAME_CHARS = 32,
    PURE_UNCHECKED = 0,
    PURE_VALID = 1,
    PURE_INVALID = 2,
    MAX_PURE_CHECKSUMS = 1024,
    ONLINE_ADDRESS_TEXT_SIZE = 76,
};

// The slot number is the distance from the start of svs.clients, so cl must point into that array.
static int SV_ClientNum(const server_client_t *cl)
{
    return static_cast<int>(cl - svs.clients);
}

// Client commands

static void SV_ClientUserinfoCommand(server_client_t *cl)
{
    // The text must be stored first, because SV_UserinfoChanged parses cl->userinfo. The game is
    // told last, since that call may write a different name back into the same string.
    I_strlcpy(cl->userinfo, SV_Cmd_Argv(1), sizeof(cl->userinfo));
    SV_UserinfoChanged(cl);
    G_ClientUpdateUserinfo(SV_ClientNum(cl));
}

// The pure checksums of the loaded packs, read from their text list.
static int SV_LoadedPackChecksums(int *sums, int maxSums)
{
    const char *text = FS_LoadedXqdPureChecksums();
    int count = 0;
    while (count < maxSums) {
        char *end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // strtol leaves end at its start when it finds no number, so an empty list gives 0 and
        // reading stops at the end of the text or at the first word that is not a number.
        if (end == text)
            break;
        sums[count++] = static_cast<int>(value);
        text = end;
    }
    return count;
}

// "cp #word sum1 .. sumN total": every sum is a loaded pack's, none twice, and the total is the
// checksum feed folded with them.
static bool SV_PureChecksumsValid()
{
    const int argc = SV_CmdArgCount();
    if (argc < 3 || SV_Cmd_Argv(1)[0] != '#')
        return false;
    // The command word, the '#' word and the final total are not sums. "cp #w 11 22 123" has 5
    // arguments, hence 2 sums.
    const int count = argc - 3;
    int loaded[MAX_PURE_CHECKSUMS];
    const int loadedCount = SV_LoadedPackChecksums(loaded, MAX_PURE_CHECKSUMS);
    int total = sv.checksumFeed;
    for (int i = 0; i < count; ++i) {
        const int sum = std::atoi(SV_Cmd_Argv(2 + i));
        // The total is built with XOR, where two equal values cancel out, so a repeated sum has to
        // be caught here and not by the total.
        for (int j = 0; j < i; ++j) {
            if (std::atoi(SV_Cmd_Argv(2 + j)) == sum)
                return false;
        }
        bool known = false;
        for (int j = 0; j < loadedCount && !known; ++j)
            known = loaded[j] == sum;
        if (!known)
            return false;
        total ^= sum;
    }
    // The number of sums is folded in last. With a feed of 100 and the sums 11 and 22, the total
    // is 100 ^ 11 ^ 22 ^ 2 = 123, which the last argument must match.
    total ^= count;
    return total == std::atoi(SV_Cmd_Argv(argc - 1));
}

static void SV_ClientPureCommand(server_client_t *cl)
{
    // Only records the verdict. The drop for PURE_INVALID comes in SV_ProcessClientMessage, once
    // the packet's commands are done and the client is active.
    cl->pureAuthentic = SV_PureChecksumsValid() ? PURE_VALID : PURE_INVALID;
}

static void SV_ClientResetPureCommand(server_client_t *cl)
{
    // With sv_pure on, a move that arrives while the state is unchecked drops the client in
    // SV_RunUsercmds, so a new "cp" has to come before the next move.
    cl->pureAuthentic = PURE_UNCHECKED;
}

namespace {
struct ClientCommand {
    const char *name;
    void (*handler)(server_client_t *cl);
    // Whether the command also runs when the packet belongs to an earlier server id. In the table
    // below that holds for "disconnect", so a client can leave even while it is behind.
    bool allowedFromOldServer;
};
} // namespace

static const ClientCommand s_clientCommands[] = {
    {"userinfo", SV_ClientUserinfoCommand, false},
    {"disconnect", SV_ClientDisconnectCommand, true},
    {"cp", SV_ClientPureCommand, false},
    {"vdr", SV_ClientResetPureCommand, false},
};

// Looks the first word up in the server's own table and hands anything else to the game. clientOk
// holds back just the game's commands: a table command runs even when flood protection refused the
// text.
void SV_ExecuteClientCommand(server_client_t *cl, const char *text, bool clientOk, bool fromOldServer)
{
    // The handlers and the game read their arguments from this tokenized text, so it stays open
    // until they return. The matching end call below must be reached on every path.
    SV_Cmd_TokenizeString(text);
    const char *word = SV_CmdArgCount() > 0 ? SV_Cmd_Argv(0) : "";
    bool matched = false;
    for (const ClientCommand &command : s_clientCommands) {
        if (std::strcmp(word, command.name))
            continue;
        if (!fromOldServer || command.allowedFromOldServer)
            command.handler(cl);
        // Set even when the handler was held back for an old server id, so that a table command
        // does not fall through to the game.
        matched = true;
        break;
    }
    if (!matched && clientOk && sv.state == SS_GAME)
        G_ClientCommand(SV_ClientNum(cl));
    SV_Cmd_EndTokenizedString();
}

static bool SV_IsFloodExempt(const char *text)
{
    // "score" has no trailing blank, so longer words that begin with it, such as "scores", are
    // exempt too; "team " and "mr " need the blank.
    return !std::strncmp(text, "team ", 5) || !std::strncmp(text, "score", 5) || !std::strncmp(text, "mr ", 3);
}

// Whether the budget lets the command through; the budget is updated either way.
static bool SV_SpendFloodBudget(server_client_t *cl)
{
    // Judged on the old values, before the update below. With sv_floodprotect at 4, a command at
    // time 1000 after a quiet spell sets the count to 3, and commands at 1100, 1200 and 1300 bring
    // it to 0. The one at 1400 is refused.
    const bool allowed = !(cl->nextReliableCount == 0 && svs.time < cl->nextReliableTime);
    if (svs.time < cl->nextReliableTime)
        cl->nextReliableCount = cl->nextReliableCount > 0 ? cl->nextReliableCount - 1 : 0;
    else
        cl->nextReliableCount = Dvar_GetInt(sv_floodprotect) - 1;
    // A refused command moves the window on as well, so a client that keeps sending stays blocked
    // until it has been quiet for 800 ms.
    cl->nextReliableTime = svs.time + FLOOD_WINDOW_MSEC;
    return allowed;
}

// One command of sequence; false when the client lost commands and was dropped.
static bool SV_ClientCommand(server_client_t *cl, int sequence, const char *text, bool fromOldServer)
{
    // A repeat of a command that has already run counts as success and is skipped, so resending
    // does no harm.
    if (sequence <= cl->lastClientCommand)
        return true;
    if (Dvar_GetBool(sv_showCommands))
        Com_Printf(CON_CHANNEL_SERVER, "clientCommand: %i : %s\n", sequence, text);
    // Reliable commands must arrive without gaps. If 10 was the last and 13 arrives, 11 and 12 are
    // lost, and the client is dropped because they cannot be made up for.
    if (sequence > cl->lastClientCommand + 1) {
        Com_Printf(CON_CHANNEL_SERVER, "Client %s lost %i clientCommands\n", cl->name,
                   sequence - cl->lastClientCommand - 1);
        SV_DropClientWithReason(cl, "EXE_LOSTRELIABLECOMMANDS", true);
        return false;
    }
    const bool flood = Dvar_GetInt(sv_floodprotect) != 0 && cl->header.state == CS_ACTIVE &&
                       !NET_IsLocalAddress(cl->netchan.remoteAddress) && !SV_IsFloodExempt(text);
    bool clientOk = true;
    // The order of the tests matters: a command from an old server id, or one not subject to flood
    // control, spends nothing from the budget.
    if (fromOldServer || (flood && !SV_SpendFloodBudget(cl))) {
        Com_DPrintf(CON_CHANNEL_SERVER, "client text ignored for %s: %s\n", cl->name, text);
        clientOk = false;
    }
    SV_ExecuteClientCommand(cl, text, clientOk, fromOldServer);
    // The sequence moves on even for ignored text; otherwise the next command would look like a
    // gap and drop the client.
    cl->lastClientCommand = sequence;
    I_strlcpy(cl->lastClientCommandString, text, sizeof(cl->lastClientCommandString));
    return true;
}

bool SV_ReadClientCommands(msg_t *msg, server_client_t *cl, bool fromOldServer, int *op)
{
    *op = MSG_ReadBits(msg, CLC_OP_BITS);
    while (!msg->overflowed && *op == CLC_CLIENTCOMMAND) {
        const int sequence = MSG_ReadBits(msg, 32);
        char text[MAX_CLIENT_COMMAND_CHARS];
        MSG_ReadString(msg, text, sizeof(text));
        // A cut-off string is not run, but the commands before it stand. *op stays at
        // CLC_CLIENTCOMMAND, so the caller does not go on to read a move.
        if (msg->overflowed)
            return true;
        if (!SV_ClientCommand(cl, sequence, text, fromOldServer))
            return false;
        // A command such as "disconnect" can end the connection while SV_ClientCommand still
        // returns true, so the state is checked before more of the packet is read.
        if (cl->header.state == CS_ZOMBIE)
            return false;
        *op = MSG_ReadBits(msg, CLC_OP_BITS);
    }
    return true;
}

// Packets

static void SV_DropUnpureClient(server_client_t *cl)
{
    cl->nextSnapshotTime = -1;
    SV_DropClientWithReason(cl, "EXE_UNPURECLIENTDETECTED", true);
    // It still gets one last snapshot that carries the drop.
    cl->header.state = CS_ACTIVE;
    SV_SendClientSnapshotNow(cl);
    cl->header.state = CS_ZOMBIE;
}

static void SV_ProcessOldServerMessage(server_client_t *cl, msg_t *msg)
{
    // Differing map bits mean the client has not loaded this map yet; its commands are read in the
    // restricted mode. When only the low four bits differ, as with 0x21 and 0x22, the map is the
    // same, and a client still loading is put into the game with its last user command.
    if (((cl->serverId ^ sv_serverId) & SERVER_ID_MAP_BITS) != 0) {
        int op = CLC_EOF;
        // The client has acknowledged a message later than the game state but still reports the
        // old id, so the game state was lost. If it went out as message 40, an acknowledgement of
        // 42 resends it, while 40 or less means waiting.
        if (SV_ReadClientCommands(msg, cl, true, &op) && cl->gamestateMessageNum < cl->messageAcknowledge) {
            Com_DPrintf(CON_CHANNEL_SERVER, "%s : dropped gamestate, resending\n", cl->name);
            SV_SendClientGameState(cl);
        }
    } else if (cl->header.state == CS_CLIENTLOADING) {
        SV_ClientEnterActive(cl, &cl->lastUsercmd);
    }
}

void SV_ProcessClientMessage(server_client_t *cl, msg_t *msg)
{
    // One static buffer serves all clients, so two calls must not overlap, and nothing may keep a
    // pointer into it after the call.
    static uint8_t s_body[CLIENT_BODY_SIZE];
    const int left = msg->cursize - msg->readcount;
    const int size = left > 0 ? MSG_DecompressBody(msg->data + msg->readcount, left, s_body, sizeof(s_body)) : 0;
    msg_t body;
    MSG_InitReadOnly(&body, s_body, size);
    MSG_BeginReading(&body);
    // Only the low byte of the two ids is compared, which covers both the map bits and the restart
    // bits.
    if ((cl->serverId & 0xFF) != (sv_serverId & 0xFF)) {
        SV_ProcessOldServerMessage(cl, &body);
        return;
    }
    int op = CLC_EOF;
    if (!SV_ReadClientCommands(&body, cl, false, &op))
        return;
    // Tested after the commands because a "cp" in this same packet may just have changed the
    // verdict.
    if (Dvar_GetBool(sv_pure) && cl->pureAuthentic == PURE_INVALID && cl->header.state == CS_ACTIVE) {
        SV_DropUnpureClient(cl);
        return;
    }
    // op is the first op that was not a client command. CLC_EOF is a normal end: the packet
    // carried no move.
    if (op == CLC_MOVE)
        SV_UserMove(cl, &body, true);
    else if (op == CLC_MOVE_NODELTA)
        SV_UserMove(cl, &body, false);
    else if (op != CLC_EOF)
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: bad command byte %i for client %i\n", op, SV_ClientNum(cl));
}

// Moves

static int SV_MoveKey(const server_client_t *cl)
{
    // The mask turns the growing command number into a slot of the ring. A slot without text
    // counts as an empty string.
    const int acknowledged = cl->reliableAcknowledge & (MAX_RELIABLE_COMMANDS - 1);
    const char *text = cl->reliableCommandInfo[acknowledged].cmd ? cl->reliableCommandInfo[acknowledged].cmd : "";
    const int hash = Com_HashKey(text, 32);
    // Client and server each work the key out for themselves from the checksum feed, the
    // acknowledged message and the text of the last acknowledged server command. A difference in
    // one of the three makes the commands decode into nonsense, so a change here must be made on
    // both ends.
    const int key = sv.checksumFeed ^ cl->messageAcknowledge ^ hash;
    if (Dvar_GetBool(sv_debugMessageKey)) {
        Com_Printf(CON_CHANNEL_SERVER,
                   "key:%i, checksumFeed:%i, messageAcknowledge:%i, Com_HashKey:%i, servercommand(%i):'%s', len:%i\n",
                   key, sv.checksumFeed, cl->messageAcknowledge, hash, cl->reliableAcknowledge, text,
                   static_cast<int>(std::strlen(text)));
    }
    return key;
}

// A weapon the player does not hold is the one the player state holds.
static void SV_KeepHeldWeapons(player_state_t *ps, user_cmd_t *cmd)
{
    if (!BG_GetHeldWeapon(ps, cmd->weapon))
        cmd->weapon = ps->weapon;
    if (!BG_GetHeldWeapon(ps, cmd->offHandWeapon))
        cmd->offHandWeapon = ps->offHandWeapon;
}

// What a command that decoded into no weapon says of the keys both ends used.
static void SV_PrintCorruptUsercmd(const server_client_t *cl, const user_cmd_t *cmd, int key)
{
    Com_Printf(CON_CHANNEL_SERVER, "###!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!###\n");
    Com_Printf(CON_CHANNEL_SERVER, "Encountered corrupt user command. This means the client's write key and the "
               "server read key for the net message were different\n");
    Com_Printf(CON_CHANNEL_SERVER, "client %i '%s' svs.time %i\n", SV_ClientNum(cl), cl->name, svs.time);
    Com_Printf(CON_CHANNEL_SERVER, "cmd serverTime %i buttons %u %u angles %i %i %i weapon %u offHandWeapon %u "
               "forwardmove %i rightmove %i\n", cmd->serverTime, cmd->buttons[0], cmd->buttons[1], cmd->angles[0],
               cmd->angles[1], cmd->angles[2], cmd->weapon.weaponData, cmd->offHandWeapon.weaponData,
               cmd->forwardmove, cmd->rightmove);
    Com_Printf(CON_CHANNEL_SERVER, "messageAcknowledge %i reliableAcknowledge %i reliableSequence %i "
               "lastClientCommand %i\n", cl->messageAcknowledge, cl->reliableAcknowledge, cl->reliableSequence,
               cl->lastClientCommand);
    Com_Printf(CON_CHANNEL_SERVER, "key %i checksumFeed %i\n", key, sv.checksumFeed);
    Com_Printf(CON_CHANNEL_SERVER, "###!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!###\n");
}

static void SV_ReadPrediction(server_client_t *cl, msg_t *msg)
{
    // The order of the reads is the packet's layout: origin, time, a bit for the vehicle, its
    // origin, then a bit for the extra values.
    for (int i = 0; i < 3; ++i)
        cl->predictedOrigin[i] = MSG_ReadFloat(msg);
    cl->predictedOriginServerTime = MSG_ReadLong(msg);
    // A rider sends where he predicted his vehicle for the same time; the snapshot's vehicle
    // fields are left out while that prediction holds.
    if (!MSG_ReadBit(msg)) {
        // Without a vehicle the old prediction is wiped, times included, so that it cannot be
        // taken for a current one.
        std::memset(cl->predictedVehicleOrigin, 0, sizeof(cl->predictedVehicleOrigin));
        cl->predictedVehicleServerTime = 0;
        std::memset(cl->predictedExtra, 0, sizeof(cl->predictedExtra));
        cl->predictedStateServerTime = 0;
        cl->hasPredictedState = 0;
        return;
    }
    for (int i = 0; i < 3; ++i)
        cl->predictedVehicleOrigin[i] = MSG_ReadFloat(msg);
    cl->predictedVehicleServerTime = cl->predictedOriginServerTime;
    if (MSG_ReadBit(msg)) {
        for (float &extra : cl->predictedExtra)
            extra = MSG_ReadFloat(msg);
        cl->predictedStateServerTime = cl->predictedOriginServerTime;
        cl->hasPredictedState = 1;
    }
}

// Reads count commands; false when the block is unreadable.
static bool SV_ReadUsercmds(server_client_t *cl, msg_t *msg, int count, user_cmd_t *cmds)
{
    player_state_t *ps = G_GetPlayerState(SV_ClientNum(cl));
    const int key = SV_MoveKey(cl);
    user_cmd_t base;
    // The first command is coded as a difference from the player state and each later one from the
    // command before it, so they must be decoded in order.
    MSG_PlayerStateToUsercmd(ps, &base);
    const user_cmd_t *from = &base;
    for (int i = 0; i < count; ++i) {
        MSG_ReadDeltaUsercmdKey(msg, key, from, &cmds[i]);
        SV_KeepHeldWeapons(ps, &cmds[i]);
        // A wrong key tends to show up as a weapon number that cannot exist. Reading stops at
        // once, as the following commands build on this one.
        if (!BG_ValidateWeaponNumber(cmds[i].weapon) || !BG_ValidateWeaponNumber(cmds[i].offHandWeapon)) {
            SV_PrintCorruptUsercmd(cl, &cmds[i], key);
            SV_DropClientWithReason(cl, "Corrupted network messaging detected", true);
            return false;
        }
        // The next difference is taken from this command as SV_KeepHeldWeapons left it, not from
        // the raw decoded values.
        from = &cmds[i];
    }
    // Running past the end of the message is noticed just here, after the loop, so the commands
    // must not be used before this result is known.
    return !msg->overflowed;
}

static void SV_RunUsercmds(server_client_t *cl, user_cmd_t *cmds, int count)
{
    // The first move of a loading client is what brings it into the game, so this comes before the
    // tests that need an active client.
    if (cl->header.state == CS_CLIENTLOADING)
        SV_ClientEnterActive(cl, &cmds[0]);
    if (Dvar_GetBool(sv_pure) && cl->pureAuthentic == PURE_UNCHECKED) {
        SV_DropClientWithReason(cl, "EXE_CANNOTVALIDATEPURECLIENT", true);
        return;
    }
    if (cl->header.state != CS_ACTIVE) {
        // -1 means there is no snapshot to build a difference on.
        cl->deltaMessage = -1;
        return;
    }
    // The last command must exist, which the count test in SV_UserMove ensures. Packets may repeat
    // commands: if 1000 was the last one run and 950, 1000, 1050 and 1100 arrive, only 1050 and
    // 1100 are run. A command later than the packet's final one is out of order and skipped.
    const int last = cmds[count - 1].serverTime;
    for (int i = 0; i < count; ++i) {
        if (cmds[i].serverTime > last || cmds[i].serverTime <= cl->lastUsercmd.serverTime)
            continue;
        SV_ClientThink(cl, &cmds[i]);
    }
}

// Reads one move block: count, commands, prediction. Nothing is run until the whole block has been
// read without overflow.
void SV_UserMove(server_client_t *cl, msg_t *msg, bool delta)
{
    const PixNamedEventScope profile(PIXEventName("SV_UserMove(%s)", cl->name));
    // Set before the early returns, so the choice of snapshot base holds even when the rest of the
    // block is rejected.
    cl->deltaMessage = delta ? cl->messageAcknowledge : -1;
    // With this many commands unacknowledged, the newest shares a ring slot with the acknowledged
    // one, whose text SV_MoveKey needs, so the move cannot be decoded.
    if (cl->reliableSequence - cl->reliableAcknowledge >= MAX_RELIABLE_COMMANDS)
        return;
    const int count = MSG_ReadByte(msg);
    if (count < 1) {
        Com_Printf(CON_CHANNEL_SERVER, "cmdCount < 1\n");
        return;
    }
    // Keeps the count within the cmds array below.
    if (count > MAX_PACKET_USERCMDS) {
        Com_Printf(CON_CHANNEL_SERVER, "cmdCount > MAX_PACKET_USERCMDS\n");
        return;
    }
    user_cmd_t cmds[MAX_PACKET_USERCMDS];
    if (!SV_ReadUsercmds(cl, msg, count, cmds))
        return;
    SV_ReadPrediction(cl, msg);
    if (msg->overflowed)
        return;
    client_snapshot_t *frame = &cl->frames[cl->messageAcknowledge & svs.packetBackupMask];
    // A client can acknowledge the same snapshot in several packets; the time of the first is the
    // one kept.
    if (frame->messageAcked <= 0)
        frame->messageAcked = Sys_Milliseconds();
    SV_RunUsercmds(cl, cmds, count);
}

void SV_ClientThink(server_client_t *cl, user_cmd_t *cmd)
{
    const PixNamedEventScope profile(PIXEventName("SV_ClientThink(%d,%s)", static_cast<int>(cl - svs.clients), cl->name));
    // Rejected before it is stored: a time far ahead in lastUsercmd would make SV_RunUsercmds skip
    // the normal commands that follow as old. At server time 50000, a command for 70000 is still
    // taken and one for 70001 is not.
    if (cmd->serverTime - svs.time > MAX_USERCMD_AHEAD_MSEC) {
        Com_PrintError(CON_CHANNEL_SERVER, "Invalid command time %i from client %s, current server time is %i",
                       cmd->serverTime, cl->name, svs.time);
        return;
    }
    // Stored even when the client is not active, so this can be the latest command without having
    // moved the player.
    cl->lastUsercmd = *cmd;
    if (cl->header.state != CS_ACTIVE)
        return;
    const int clientNum = SV_ClientNum(cl);
    G_SetClientLastServerTime(clientNum, cmd->serverTime);
    G_ClientThink(clientNum);
}

// User info

namespace {
// A new player id waiting for the main thread to register it with the online session.
struct session_player_info_t {
    uint8_t pending;
    uint64_t xuid;
    netadr_t address;
    int natType;
    char name[MAX_NAME_CHARS];
    // Set when the slot last belonged to a different player id, which has to leave the session
    // before the new one is registered.
    uint8_t unregisterPrevious;
};
} // namespace

// One entry for each client slot. SV_UserinfoChanged fills it and SV_SyncSessionPlayers clears it,
// both under CRITSECT_SV_USERINFO; a newer user info replaces what is still waiting.
static session_player_info_t s_pendingPlayers[MAX_CLIENTS];
static int s_clientReceivedBytes[MAX_CLIENTS];

// Copies up to 31 characters, dropping blanks before the first letter or digit; the count of
// letters and digits is returned.
static int SV_CleanName(const char *in, char *out, int outSize)
{
    int length = 0;
    int alnum = 0;
    for (; *in && length < outSize - 1 && length < MAX_NAME_CHARS - 1; ++in) {
        // Blanks go until a letter or digit has been seen, even after punctuation: " - Bob"
        // becomes "-Bob" with a count of 3, too few for SV_ChoosePcName, which wants more than 3.
        if (*in == ' ' && alnum == 0)
            continue;
        if (I_isalnum(static_cast<unsigned char>(*in)))
            ++alnum;
        out[length++] = *in;
    }
    out[length] = 0;
    return alnum;
}

static bool SV_IsNameAvailable(const server_client_t *cl, const char *name)
{
    if (std::strlen(name) <= 3)
        return false;
    char lower[MAX_NAME_CHARS];
    I_strlcpy(lower, name, sizeof(lower));
    I_strlwr(lower);
    char noname[MAX_NAME_CHARS];
    I_strlcpy(noname, Dvar_GetString(sv_noname), sizeof(noname));
    I_strlwr(noname);
    if ((noname[0] && std::strstr(lower, noname)) || std::strstr(lower, "unknown soldier"))
        return false;
    for (int i = 0; i < svs.clientCount; ++i) {
        const server_client_t *other = &svs.clients[i];
        // Slots below CS_CONNECTED may still hold an old name, which does not block the new one.
        if (other != cl && other->header.state >= CS_CONNECTED && !I_stricmp(other->name, name))
            return false;
    }
    return true;
}

static void SV_ChoosePcName(server_client_t *cl, char *name, int size)
{
    char clean[MAX_NAME_CHARS];
    const int clientNum = SV_ClientNum(cl);
    if (SV_CleanName(Info_ValueForKey(cl->userinfo, "name"), clean, sizeof(clean)) > 3) {
        if (SV_IsNameAvailable(cl, clean)) {
            I_strlcpy(name, clean, size);
            return;
        }
        const char *numbered = va("%s %d", clean, clientNum);
        if (static_cast<int>(std::strlen(numbered)) < MAX_NAME_CHARS) {
            I_strlcpy(name, numbered, size);
            return;
        }
    }
    char fallback[MAX_NAME_CHARS];
    if (SV_CleanName(Dvar_GetString(sv_noname), fallback, sizeof(fallback)) <= 3)
        I_strlcpy(fallback, "Unknown Soldier", sizeof(fallback));
    I_strlcpy(name, va("%s %d", fallback, clientNum), size);
    SV_SendServerCommand(cl, SV_CMD_RELIABLE, "%c \"PLATFORM_CANNOTUSENAME\"", 'O');
}

static void SV_UserinfoName(server_client_t *cl)
{
    char name[MAX_NAME_CHARS];
    if (Com_GetClientPlatform() != CLIENT_PLATFORM_PC)
        I_strlcpy(name, Info_ValueForKey(cl->userinfo, "name"), sizeof(name));
    else
        SV_ChoosePcName(cl, name, sizeof(name));
    // The chosen name goes back into the user info, and cl->name is read from there, so the record
    // matches what the info string really holds.
    Info_SetValueForKey(cl->userinfo, "name", name);
    I_strlcpy(cl->name, Info_ValueForKey(cl->userinfo, "name"), sizeof(cl->name));
}

static void SV_UserinfoRate(server_client_t *cl)
{
    const char *rate = Info_ValueForKey(cl->userinfo, "rate");
    // A missing rate gives 5000; others are brought into range, so "200" becomes 1000 and "250000"
    // becomes 90000. Text that is not a number reads as 0 and also ends at 1000.
    const int value = rate[0] ? std::atoi(rate) : DEFAULT_RATE;
    cl->rate = value < MIN_RATE ? MIN_RATE : (value > MAX_RATE ? MAX_RATE : value);
}

// The player's identity; false when the client was dropped for its clan tag.
static bool SV_UserinfoIdentity(server_client_t *cl)
{
    if (cl->netchan.remoteAddress.type == NA_BOT)
        return true;
    const int natType = std::atoi(Info_ValueForKey(cl->userinfo, "natType"));
    // Values other than 1, 2 and 3 become 0.
    cl->natType = natType >= 1 && natType <= 3 ? natType : 0;
    const char *xuidText = Info_ValueForKey(cl->userinfo, "xuid");
    // The id is read as hexadecimal. Text that is missing or unreadable gives 0, which
    // SV_UserinfoSession treats as signed out.
    cl->xuid = std::strtoull(xuidText, nullptr, 16);
    Com_Printf(CON_CHANNEL_SERVER, "Client %i userinfo has XUID %s\n", SV_ClientNum(cl), xuidText);
    // Depends on the name, clan tag and id all being up to date, which is why SV_UserinfoChanged
    // sets the first two before calling this.
    if (UI_IsReservedClanTag(cl->clanAbbrev) && !Live_IsAllowedClanTagUser(cl->name, cl->xuid)) {
        SV_DropClientWithReason(cl, "EXE_BAD_CLANTAG", true);
        return false;
    }
    return true;
}

bool SV_GetClientAddressText(const server_client_t *cl, char *text, int size, int *natType)
{
    if (cl->netchan.remoteAddress.type == NA_LOOPBACK) {
        // The local client has no peer record: it is reached at the server's own address.
        char own[2 * XNADDR_SIZE + 1];
        NET_XNAddrToString(NET_GetLocalXNAddr(false), own);
        I_strlcpy(text, own, size);
        *natType = cl->natType;
        return true;
    }
    // An empty text counts as failure even when the lookup itself succeeded.
    return Live_GetClientAddressText(cl->netchan.remoteAddress, text, size, natType) && text[0];
}

static bool SV_OnlineAddressText(const server_client_t *cl, char *text, int size)
{
    if (cl->netchan.remoteAddress.type != NA_LOOPBACK && Com_IsXenonClientPlatform()) {
        I_strlcpy(text, Info_ValueForKey(cl->userinfo, "xnaddr"), size);
        return text[0] != 0;
    }
    int natType = 0;
    return SV_GetClientAddressText(cl, text, size, &natType);
}

static void SV_RegisterPlayerId(server_client_t *cl)
{
    const int clientNum = SV_ClientNum(cl);
    session_player_info_t *pending = &s_pendingPlayers[clientNum];
    // The slot has a new id. The former one is marked for removal if there was one; an empty slot
    // just takes the id.
    if (cl->xuid != svs.sessionXuids[clientNum]) {
        if (svs.sessionXuids[clientNum]) {
            Com_Printf(CON_CHANNEL_SERVER, "We will be unregistering xuid %llx because %llx has gotten their "
                       "clientNum (%i)\n", static_cast<unsigned long long>(svs.sessionXuids[clientNum]),
                       static_cast<unsigned long long>(cl->xuid), clientNum);
            pending->unregisterPrevious = 1;
        }
        svs.sessionXuids[clientNum] = cl->xuid;
    }
    pending->xuid = cl->xuid;
    I_strlcpy(pending->name, cl->name, sizeof(pending->name));
    pending->natType = cl->natType;
    Com_Printf(CON_CHANNEL_SERVER, "Client %i userinfo has NATTYPE %s\n", clientNum,
               Info_ValueForKey(cl->userinfo, "natType"));
    char address[ONLINE_ADDRESS_TEXT_SIZE];
    if (!SV_OnlineAddressText(cl, address, sizeof(address))) {
        Com_PrintWarning(CON_CHANNEL_SERVER,
                         "Unregistering client %d (%s) xuid %llx because we failed to get their xnaddr\n", clientNum,
                         cl->name, static_cast<unsigned long long>(cl->xuid));
        // The entry is not marked pending yet, so SV_SyncSessionPlayers passes over it and the
        // dropped player is not registered.
        SV_DropClientWithReason(cl, "EXE_TRANSMITERROR", false);
        return;
    }
    pending->address = cl->netchan.remoteAddress;
    Com_Printf(CON_CHANNEL_SERVER, "Client %i userinfo XPID to %s\n", clientNum, address);
    // Marked after the other fields are filled in; this flag is what makes SV_SyncSessionPlayers
    // take the entry.
    pending->pending = 1;
    SV_SetConfigstring(CS_CLIENT_XUIDS + clientNum,
                       va("%llx %s %d %d %s", static_cast<unsigned long long>(cl->xuid), address, cl->natType,
                          static_cast<int>(cl->netchan.remoteAddress.localNetID), "0"));
    SV_SetConfigstring(CS_CLIENT_EMBLEMS + clientNum, Info_ValueForKey(cl->userinfo, "emblem"));
}

static void SV_UserinfoSession(server_client_t *cl)
{
    const int clientNum = SV_ClientNum(cl);
    // Without an id there is nothing to register: the slot's id and both config strings are
    // cleared, and the entry stays unmarked.
    if (!cl->xuid) {
        svs.sessionXuids[clientNum] = 0;
        SV_SetConfigstring(CS_CLIENT_XUIDS + clientNum, "");
        SV_SetConfigstring(CS_CLIENT_EMBLEMS + clientNum, "");
        Com_Printf(CON_CHANNEL_SERVER, "Player '%s' logged out of Xbox Live\n", cl->name);
        return;
    }
    const netadr_t address = cl->netchan.remoteAddress;
    // An address of four zero bytes cannot be reached, so the client is dropped. The local client
    // is exempt, as it does not come in over such an address.
    if (address.type != NA_LOOPBACK && !address.ip[0] && !address.ip[1] && !address.ip[2] && !address.ip[3]) {
        Com_PrintWarning(CON_CHANNEL_SERVER,
                         "Unregistering client %d (%s) xuid %llx because they have a NULL address\n", clientNum,
                         cl->name, static_cast<unsigned long long>(cl->xuid));
        SV_DropClientWithReason(cl, "EXE_TRANSMITERROR", false);
        return;
    }
    SV_RegisterPlayerId(cl);
}

void SV_UserinfoChanged(server_client_t *cl)
{
    // Held for the whole update, drops included, so that SV_SyncSessionPlayers does not see a
    // half-written entry.
    CriticalSectionScope lock(CRITSECT_SV_USERINFO);
    SV_UserinfoName(cl);
    I_strlcpy(cl->clanAbbrev, Info_ValueForKey(cl->userinfo, "clanAbbrev"), sizeof(cl->clanAbbrev));
    const char *validated = Info_ValueForKey(cl->userinfo, "clanAbbrev_IsZuvanValidated");
    // When the key is missing, the earlier value stays.
    if (validated[0])
        cl->clanAbbrevZuvanValidated = std::atoi(validated) != 0;
    SV_UserinfoRate(cl);
    if (!SV_UserinfoIdentity(cl))
        return;
    cl->teamId = std::strtoull(Info_ValueForKey(cl->userinfo, "teamid"), nullptr, 10);
    cl->secondScreenClient = std::atoi(Info_ValueForKey(cl->userinfo, "secondScreenClient")) != 0;
    cl->xPGroupMask = std::atoi(Info_ValueForKey(cl->userinfo, "xPGroupMask"));
    session_player_info_t *pending = &s_pendingPlayers[SV_ClientNum(cl)];
    // Withdraws a registration still waiting from older user info; SV_RegisterPlayerId marks the
    // entry again if the new one passes.
    pending->pending = 0;
    pending->unregisterPrevious = 0;
    if (cl->netchan.remoteAddress.type != NA_BOT)
        SV_UserinfoSession(cl);
}

// A player registered with the online session joins the hosted lobby, unless it came from it.
static void SV_AddPlayerToLobby(int clientNum, const session_player_info_t &player)
{
    if (!Com_SessionMode_IsOnlineGame() || !Party_IsActive(&g_lobbyData))
        return;
    // The match is by network address, not by player id. A player already in the lobby keeps his
    // place and is not added again.
    const int member = Party_FindMember(player.address);
    if (member >= 0) {
        Com_Printf(CON_CHANNEL_SERVER, "Player %s joined from party, party slot was %i, clientNum is %i\n", player.name,
                   member, clientNum);
        return;
    }
    PartyHost_AddPlayer(&g_lobbyData, player.xuid, player.address, clientNum, player.name);
}

void SV_SyncSessionPlayers()
{
    if (!Dvar_GetBool(sv_running))
        return;
    CriticalSectionScope lock(CRITSECT_SV_USERINFO);
    for (int i = 0; i < MAX_CLIENTS; ++i) {
        session_player_info_t *pending = &s_pendingPlayers[i];
        // An entry without an id is passed over and left as it is.
        if (!pending->pending || !pending->xuid)
            continue;
        // The old player must leave first, because the session is addressed by slot number and the
        // new one takes the same slot.
        if (pending->unregisterPrevious)
            Session_UnregisterUser(i);
        const uint64_t xuid = svs.sessionXuids[i];
        // The id comes from the client's user info: one that another slot holds is not taken.
        const int holder = Session_FindRegisteredUser(xuid);
        if (holder >= 0 && holder != i) {
            Com_PrintWarning(CON_CHANNEL_SERVER, "Not registering client %i: xuid %llx is registered for client %i\n", i,
                             static_cast<unsigned long long>(xuid), holder);
        } else if (Session_GetXuid(i) != xuid) {
            // The lowest slots are the private ones: with 2 private clients, slots 0 and 1 are
            // registered as such.
            Session_RegisterUser(i, xuid, i < Com_GetPrivateClients(), pending->natType, pending->address);
            SV_AddPlayerToLobby(i, *pending);
        }
        // Cleared whether or not the player was registered, so a refused one is not tried again
        // until new user info arrives.
        std::memset(pending, 0, sizeof(*pending));
    }
}

void SV_AddClientReceivedBytes(server_client_t *cl, int bytes)
{
    const int clientNum = SV_ClientNum(cl);
    if (clientNum >= 0 && clientNum < MAX_CLIENTS)
        s_clientReceivedBytes[clientNum] += bytes;
}

int SV_GetClientReceivedBytes(int clientNum)
{
    // A slot number out of range gives 0, so callers need no test of their own.
    return clientNum >= 0 && clientNum < MAX_CLIENTS ? s_clientReceivedBytes[clientNum] : 0;
}

void SV_ResetClientReceivedBytes()
{
    std::memset(s_clientReceivedBytes, 0, sizeof(s_clientReceivedBytes));
    // Also empties the queue of session registrations, which the function's name does not tell:
    // players still waiting are forgotten until their user info is applied again.
    std::memset(s_pendingPlayers, 0, sizeof(s_pendingPlayers));
}
