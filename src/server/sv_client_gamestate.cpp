// A connection after its acceptance: the game-state message, entering the game and drops.
#include "server/sv_client_gamestate.h"

#include <cinttypes>
#include <cstring>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_misc.h"
#include "bgame/bg_state.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "client_mp/party_host.h"
#include "client_mp/party_members.h"
#include "database/db_registry.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "DynEntity/dynent.h"
#include "game/g_bot.h"
#include "game/g_client.h"
#include "game/g_main.h"
#include "game/g_scr_match.h"
#include "game/g_local.h"
#include "qcommon/netadr.h"
#include "glass/glass_server.h"
#include "live/live_matchrecord.h"
#include "live/live_players.h"
#include "live/live_steam.h"
#include "live/live_session.h"
#include "game/g_destructible.h"
#include "physics/phys_rope.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/files.h"
#include "qcommon/msg_netfields.h"
#include "qcommon/net_oob.h"
#include "server/sv_client.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "server/sv_query.h"
#include "server/sv_reliable.h"
#include "server/sv_client_msg.h"
#include "server/sv_send.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
#include "server/sv_snapshot.h"
#include "universal/assertive.h"
#include "universal/com_constantconfigstrings.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

// Carries a client from an accepted connection to its drop. SV_SendClientGameState empties the
// channel's old fragments, checks that the stats have arrived, moves the client to
// CS_CLIENTLOADING and writes one large message: pending commands, checksums, config strings, then
// the world blocks. SV_ClientEnterActive later binds the slot to its entity and starts play. Drops
// go through SV_DropClientWithReason, which releases the game side while the slot still counts as
// connected and only then changes its state, announces the drop and notifies the client. The
// slot's state in svs.clients ties these steps together, and several functions assert or test it,
// so the order of the state changes matters.
enum : int {
    SVC_CONFIGSTRINGS = 2,
    SVC_MATCHFLAGS = 3,
    SVC_DYNENTS = 6,
    SVC_DESTRUCTIBLES = 7,
    SVC_ROPES = 8,
    SVC_GLASS = 9,
    SVC_CLIENTNUM = 14,
    SVC_GAMESTATE = 1,
    CS_SYSTEMINFO = 1,
    DVAR_SYSTEMINFO = 0x8,
    MAX_LITERAL_CONFIGSTRING = 20479,
    DISPLAY_NAME_DROP_CHARS = 32,
    SESSIONMODE_ZOMBIES_RELIABLE_CMD = 'm',
    CMD_ANNOUNCE = 'O',
    CMD_DISCONNECT = '5',
};

// The index comes from pointer distance, so cl must point into svs.clients: a pointer to
// svs.clients + 3 gives 3. A copy of a client record would give a meaningless number.
static int SV_ClientNum(const server_client_t *cl)
{
    return static_cast<int>(cl - svs.clients);
}

// With clanAbbrev "ABC" and name "Joe" the result is "[ABC]Joe"; with no abbreviation it is "Joe".
// outSize counts the terminator, and longer names are cut to fit.
void SV_GetClientDisplayName(const server_client_t *cl, char *out, int outSize)
{
    if (cl->clanAbbrev[0])
        I_snprintf(out, outSize, "[%s]%s", cl->clanAbbrev, cl->name);
    else
        I_strlcpy(out, cl->name, outSize);
}

// Config-string block

namespace {
// State of one pass over the config strings. previousRow is the constant-table row last matched,
// and it starts at 0, so row 1 is the first candidate for a sequential match. At most one of
// pendingEmpty and pendingSequential is nonzero at a time, because each kind of run is flushed
// before the other starts. The remaining counters only feed the size statistics.
struct ConfigStringCoder {
    msg_t *msg;
    int previousRow = 0;
    int pendingEmpty = 0;
    int pendingSequential = 0;
    int empty = 0;
    int sequential = 0;
    int hits = 0;
    int misses = 0;
    int largest = 0;
    int literalBytes = 0;
};
} // namespace

// Writes a run of empty strings as bits 0, 1 and a gamma count. A run holds at least one entry, so
// the count is stored less one: seven empty strings give 0 1 gamma(6).
static void SV_FlushEmptyConfigStrings(ConfigStringCoder &coder)
{
    if (!coder.pendingEmpty)
        return;
    MSG_WriteBit0(coder.msg);
    MSG_WriteBit1(coder.msg);
    MSG_WriteGamma(coder.msg, static_cast<uint32_t>(coder.pendingEmpty - 1));
    coder.pendingEmpty = 0;
}

// Writes a run of strings that matched consecutive table rows as bits 0, 0, 0 and the count less
// one. No row number is needed, since the run continues from the row matched before it.
static void SV_FlushSequentialConfigStrings(ConfigStringCoder &coder)
{
    if (!coder.pendingSequential)
        return;
    MSG_WriteBit0(coder.msg);
    MSG_WriteBit0(coder.msg);
    MSG_WriteBit0(coder.msg);
    MSG_WriteGamma(coder.msg, static_cast<uint32_t>(coder.pendingSequential - 1));
    coder.pendingSequential = 0;
}

// Picks the shortest form that fits a string. Say previousRow is 4: text equal to row 5 writes
// nothing yet and only lengthens the sequential run. If the next text is found in row 9, the run
// goes out as 0 0 0 gamma(0), followed by bit 1 and the signed distance 9 - 5 = 4. Text not found
// in the table goes out as 0 0 1 and the literal.
static void SV_CodeConfigString(ConfigStringCoder &coder, const char *text)
{
    SV_FlushEmptyConfigStrings(coder);
    // The text[0] test keeps an empty system info string, the one empty text that can reach this
    // point, out of a sequential run.
    if (!std::strcmp(text, CCS_GetConstConfigString(coder.previousRow + 1)) && text[0]) {
        ++coder.previousRow;
        ++coder.pendingSequential;
        ++coder.sequential;
        return;
    }
    // The entries carry no index, so a run that precedes this string has to be written before the
    // string itself, or the order would be lost.
    SV_FlushSequentialConfigStrings(coder);
    const int row = CCS_FindConstConfigString(text, coder.previousRow);
    if (row >= 0) {
        MSG_WriteBit1(coder.msg);
        MSG_WriteSignedGamma(coder.msg, row - coder.previousRow);
        // Later distances and sequential matches are measured from this row. A literal leaves
        // previousRow as it was.
        coder.previousRow = row;
        ++coder.hits;
        return;
    }
    MSG_WriteBit0(coder.msg);
    MSG_WriteBit0(coder.msg);
    MSG_WriteBit1(coder.msg);
    // The copy bounds the literal: text beyond MAX_LITERAL_CONFIGSTRING characters is cut, and the
    // length statistics count the cut text.
    char literal[MAX_LITERAL_CONFIGSTRING + 1];
    I_strlcpy(literal, text, sizeof(literal));
    MSG_WriteBigString(coder.msg, literal);
    const int length = static_cast<int>(std::strlen(literal));
    coder.largest = length > coder.largest ? length : coder.largest;
    coder.literalBytes += length;
    ++coder.misses;
}

// Visits every index in ascending order and accounts for each exactly once, as part of a run or as
// an entry of its own; position in the stream is what identifies a string. textOf must not return
// null, since the first character is read at once.
static void SV_CodeConfigStringTable(ConfigStringCoder &coder, const char *(*textOf)(int index))
{
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index) {
        // The system info string is built from the dvars at the moment of writing, so textOf is
        // not asked for this index. It gets its own entry even when empty and never joins a run of
        // empty strings.
        const char *text = index == CS_SYSTEMINFO ? Dvar_InfoString_Big(DVAR_SYSTEMINFO) : textOf(index);
        if (!text[0] && index != CS_SYSTEMINFO) {
            SV_FlushSequentialConfigStrings(coder);
            ++coder.pendingEmpty;
            ++coder.empty;
            continue;
        }
        SV_CodeConfigString(coder, text);
    }
    // A run that reaches the last index has no later string to trigger its flush, so without these
    // two calls the tail of the table would be missing. Only one of them has anything to write.
    SV_FlushEmptyConfigStrings(coder);
    SV_FlushSequentialConfigStrings(coder);
}

// The same coding for a caller's own source of strings, without the statistics that
// SV_WriteConfigStrings prints.
void SV_WriteConfigStringTable(msg_t *msg, const char *(*textOf)(int index))
{
    ConfigStringCoder coder;
    coder.msg = msg;
    SV_CodeConfigStringTable(coder, textOf);
}

static const char *SV_ConfigStringText(int index)
{
    return SL_ConvertToString(sv.configstrings[index]);
}

void SV_WriteConfigStrings(msg_t *msg)
{
    const int start = msg->cursize;
    ConfigStringCoder coder;
    coder.msg = msg;
    SV_CodeConfigStringTable(coder, SV_ConfigStringText);
    Com_DPrintf(CON_CHANNEL_SERVER, "Gamestate has %i bytes of config string data\n", msg->cursize - start);
    Com_DPrintf(CON_CHANNEL_SERVER, "   Empty: %i, Sequential: %i, Other Hits: %i, Misses: %i\n", coder.empty,
                coder.sequential, coder.hits, coder.misses);
    Com_DPrintf(CON_CHANNEL_SERVER, "   Largest config string was %i bytes\n", coder.largest);
    // The average covers only strings sent as literals: 3 misses with 300 bytes in total print
    // 100. With no misses the division is skipped and 0 is printed.
    Com_DPrintf(CON_CHANNEL_SERVER, "   Average config string was %i bytes\n",
                coder.misses ? coder.literalBytes / coder.misses : 0);
}

// The strings every client fills in for itself are left out of the dump.
static bool SV_IsDumpedConfigString(int index)
{
    if (index == 0 || index == 5 || index == 6 || index == CS_GAME_END_TIME)
        return false;
    const bool xuid = index >= CS_CLIENT_XUIDS && index < CS_CLIENT_XUIDS + MAX_CLIENTS;
    const bool emblem = index >= CS_CLIENT_EMBLEMS && index < CS_CLIENT_EMBLEMS + MAX_CLIENTS;
    return !xuid && !emblem;
}

// Writes one row with the text in quotes and doubles each quote inside it, so that the text a"b at
// index 20 becomes 20,"a""b".
static void SV_WriteDumpedConfigString(fileHandle_t f, int index, const char *text)
{
    FS_Printf(f, "%i,\"", index);
    for (const char *c = text; *c; ++c) {
        if (*c == '"')
            FS_Write("\"", 1, f);
        FS_Write(c, 1, f);
    }
    FS_Printf(f, "\"\n");
}

void SV_DumpConfigStrings()
{
    static bool s_dumped;
    if (s_dumped || !Com_SessionMode_IsOnlineGame())
        return;
    // The flag is set before the dvar is looked at, so the first online game state decides for the
    // whole run of the program: enabling the dvar afterwards has no effect. Calls outside an
    // online game return earlier and do not use up the attempt.
    s_dumped = true;
    const dvar_t *enabled = Dvar_FindVar("sv_writeConfigStrings");
    if (!enabled || !Dvar_GetBool(enabled))
        return;
    const int start = Sys_Milliseconds();
    const char *name = va("configStrings_pc_%s_%s.csv", Dvar_GetString(sv_mapname), Dvar_GetString(sv_gametype));
    const fileHandle_t f = FS_SV_FOpenFileWrite(name, "devOutput");
    if (!f) {
        Com_Printf(CON_CHANNEL_SERVER, "Could not write config strings to file\n");
        return;
    }
    Com_Printf(CON_CHANNEL_SERVER, "Starting writing config strings to file\n");
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index) {
        const char *text = SL_ConvertToString(sv.configstrings[index]);
        if (text[0] && SV_IsDumpedConfigString(index))
            SV_WriteDumpedConfigString(f, index, text);
    }
    FS_FCloseFile(f);
    Com_Printf(CON_CHANNEL_SERVER, "Finished writing config strings to file (%i mec)\n", Sys_Milliseconds() - start);
}

// Game state

// Sends what the channel still holds of an earlier message; false when the client went away.
static bool SV_FlushUnsentFragments(server_client_t *cl)
{
    if (cl->header.state == CS_FREE || !cl->netchan.unsentFragments)
        return true;
    // While the unsent buffer is on loan nothing can be sent from it. False makes
    // SV_SendClientGameState return with the client neither dropped nor moved to another state.
    if (cl->netchan.unsentOnLoan)
        return false;
    while (cl->netchan.unsentFragments) {
        if (!SV_SendNextFragment(cl, &cl->netchan)) {
            // The channel has just failed, so the drop is made with tellThem false and no
            // disconnect message is tried over it.
            SV_DropClientWithReason(cl, "EXE_TRANSMITERROR", false);
            return false;
        }
        if (cl->header.state == CS_FREE)
            break;
    }
    return true;
}

// Clears the debug dvar while the pending commands are written and then restores it. A missing
// dvar counts as 0, so the null pointer is never passed to Dvar_SetInt.
static void SV_WritePendingCommandsQuietly(server_client_t *cl, msg_t *msg)
{
    const dvar_t *quick = Dvar_FindVar("sv_debugPacketContentsQuick");
    const int saved = quick ? Dvar_GetInt(quick) : 0;
    if (saved)
        Dvar_SetInt(quick, 0);
    SV_WritePendingServerCommands(cl, msg);
    if (saved)
        Dvar_SetInt(quick, saved);
}

// Writes seven longs for bots and players alike, so the layout of the message does not depend on
// the kind of client. The three script checksums are combined by XOR with the low 32 bits of the
// client's xuid; applying the same XOR again gives back the plain values, while the asset and
// constant-table checksums go out unchanged.
static void SV_WriteGameStateChecksums(server_client_t *cl, msg_t *msg)
{
    const uint32_t xuidLow = static_cast<uint32_t>(cl->xuid);
    uint32_t scripts[3];
    Scr_GetChecksum(SCRIPTINSTANCE_SERVER, scripts);
    for (uint32_t checksum : scripts)
        MSG_WriteLong(msg, static_cast<int>(checksum ^ xuidLow));
    MSG_WriteLong(msg, static_cast<int>(DB_GetAssetChecksum()));
    // A bot gets the low xuid bits and 0 in the two places where a player gets the client field
    // hash and highest version.
    if (cl->bIsTestClient) {
        MSG_WriteLong(msg, static_cast<int>(xuidLow));
        MSG_WriteLong(msg, 0);
    } else {
        // bgs is set to the server's level state only around the client field queries. It must be
        // null on entry and is null again afterwards; an early exit between the two assignments
        // would trip this assertion the next time.
        ASSERT(!bgs);
        bgs = &level_bgs;
        MSG_WriteLong(msg, static_cast<int>(BG_GetClientFieldHash()));
        MSG_WriteLong(msg, static_cast<int>(BG_GetClientFieldHighestVersion()));
        bgs = nullptr;
    }
    MSG_WriteLong(msg, CCS_GetChecksum());
}

// The world blocks after the config strings: match flags, client number, the entity blocks,
// the game-type settings and the end marker.
static void SV_WriteGameStateWorld(server_client_t *cl, msg_t *msg)
{
    // Each block is introduced by its own byte, but the last three values before the end marker
    // have none, so a reader depends on their exact order. Anything added or moved here has to be
    // matched on the reading side.
    MSG_WriteByte(msg, SVC_MATCHFLAGS);
    MSG_WriteLong(msg, static_cast<int>(G_GetMatchFlags()));
    MSG_WriteByte(msg, SVC_CLIENTNUM);
    MSG_WriteLong(msg, SV_ClientNum(cl));
    MSG_WriteLong(msg, sv.checksumFeed);
    MSG_WriteByte(msg, SVC_DYNENTS);
    DynEnt_WriteGameState(msg);
    MSG_WriteByte(msg, SVC_DESTRUCTIBLES);
    Destructible_WriteGameState(msg);
    MSG_WriteByte(msg, SVC_ROPES);
    Rope_WriteGameState(msg);
    MSG_WriteByte(msg, SVC_GLASS);
    GlassSv_WriteGamestate(msg);
    MSG_WriteInt64(msg, 0);
    Com_GametypeSettings_WriteToMsg(msg);
    MSG_WriteLong(msg, BG_GetSharedGameStamp());
    MSG_WriteByte(msg, SVC_CLIENTNUM);
}

// Fixed order of the message: last client command, pending server commands, then the game state
// proper with the reliable sequence, map, game type, checksums, config strings and world blocks.
// The commands come before the SVC_GAMESTATE byte, and reliableSequence is written after them.
static void SV_WriteGameState(server_client_t *cl, msg_t *msg)
{
    MSG_WriteLong(msg, cl->lastClientCommand);
    MSG_ClearLastReferencedEntity(msg);
    const int commandsStart = msg->cursize;
    SV_WritePendingCommandsQuietly(cl, msg);
    Com_DPrintf(CON_CHANNEL_SERVER, "Gamestate has %i bytes of server commands\n", msg->cursize - commandsStart);
    MSG_WriteByte(msg, SVC_GAMESTATE);
    MSG_WriteLong(msg, cl->reliableSequence);
    MSG_WriteString(msg, Dvar_GetString(sv_mapname));
    MSG_WriteString(msg, Dvar_GetString(sv_gametype));
    SV_WriteGameStateChecksums(cl, msg);
    MSG_WriteByte(msg, SVC_CONFIGSTRINGS);
    SV_DumpConfigStrings();
    SV_WriteConfigStrings(msg);
    const int worldStart = msg->cursize;
    SV_WriteGameStateWorld(cl, msg);
    Com_DPrintf(CON_CHANNEL_SERVER, "Gamestate has %i bytes of svc_baselines\n", 0);
    Com_DPrintf(CON_CHANNEL_SERVER, "Gamestate has %i bytes of gentity numbers\n", 0);
    Com_DPrintf(CON_CHANNEL_SERVER, "Gamestate has %i bytes of entity deltas\n", msg->cursize - worldStart);
    Com_DPrintf(CON_CHANNEL_SERVER, "Sending %i bytes in gamestate to client: %i\n", msg->cursize, SV_ClientNum(cl));
}

void SV_SendClientGameState(server_client_t *cl)
{
    const PixNamedEventScope profile(PIXEventName("SV_SendClientGameState(%d)", static_cast<int>(cl - svs.clients)));
    // This has to come first: the new message is built in the channel's own unsent buffer, which
    // may still hold fragments of an earlier one.
    if (!SV_FlushUnsentFragments(cl))
        return;
    // Every bit of the mask has to be set, so a single missing stat packet is enough to drop the
    // client. This and the return above come before SV_SetupSvsHeader, which keeps that call
    // paired with SV_ReleaseSvsHeader at the end.
    if ((cl->statPacketsReceived & SV_STAT_PACKETS_COMPLETE) != SV_STAT_PACKETS_COMPLETE) {
        SV_DropClientWithReason(cl, "EXE_NEEDSTATS", true);
        return;
    }
    SV_SetupSvsHeader();
    Com_DPrintf(CON_CHANNEL_SERVER, "SV_SendClientGameState() for %s\n", cl->name);
    Com_DPrintf(CON_CHANNEL_SERVER, "Client %i Going from CS_CONNECTED to CS_CLIENTLOADING for %s\n",
                SV_ClientNum(cl), cl->name);
    cl->header.state = CS_CLIENTLOADING;
    cl->pureAuthentic = 0;
    // Recorded before the transmit, so that it holds the sequence number this message is about to
    // go out under.
    cl->gamestateMessageNum = cl->netchan.outgoingSequence;
    uint8_t *buffer = Netchan_GetUnsentBuffer(&cl->netchan, MAX_MSGLEN);
    ASSERT(buffer);
    msg_t msg;
    MSG_Init(&msg, buffer, MAX_MSGLEN);
    SV_WriteGameState(cl, &msg);
    // Only the first game state written while a demo is recording goes into the demo. It is taken
    // before the message is handed to SV_TransmitClientMessage.
    if (Demo_IsRecording() && !Demo_IsGamestateRecorded())
        Demo_WriteGamestate(SV_ClientNum(cl), &msg, cl->netchan.outgoingSequence);
    SV_TransmitClientMessage(&msg, cl, true);
    SV_ReleaseSvsHeader();
}

// Entering the game

void SV_ClientEnterActive(server_client_t *cl, const user_cmd_t *cmd)
{
    const int clientNum = SV_ClientNum(cl);
    Com_DPrintf(CON_CHANNEL_SERVER, "Client %i Going from CS_CLIENTLOADING to CS_ACTIVE for %s\n", clientNum,
                cl->name);
    cl->header.state = CS_ACTIVE;
    // No earlier snapshot can serve as a delta base for a client that has only just entered, and
    // -1 marks that. Setting nextSnapshotTime to the current time makes the first snapshot due at
    // once.
    cl->deltaMessage = -1;
    cl->nextSnapshotTime = svs.time;
    cl->lastUsercmd = *cmd;
    game_entity_t *ent = SV_GentityNum(clientNum);
    // A client that was active before a restart still has its entity, so the game only resumes it.
    // Any other client is bound to the entity whose number equals its slot, and this must happen
    // before G_ClientBegin.
    if (cl->restoredState == CS_ACTIVE) {
        ASSERT(cl->gentity == ent);
        G_ClientBeginAfterRestart(clientNum);
    } else {
        ent->s.number = clientNum;
        cl->gentity = ent;
        G_ClientBegin(clientNum);
    }
    // The restored state counts for one entry only; left set, it would send a later entry down the
    // restart branch.
    cl->restoredState = 0;
}

// Drops

namespace {
// One row of special wording for a drop reason. A null key means the reason itself is announced,
// which is also what happens to reasons that have no row.
struct DropAnnouncement {
    const char *reason;
    const char *key;
    bool timedOut;      // " TO" follows the quoted text
    bool onlyIfLoading; // announced only for a client that was loading or in the game
};

const DropAnnouncement s_dropAnnouncements[] = {
    {"EXE_DISCONNECTED", "EXE_LEFTGAME", false, false},
    {"EXE_PLAYERKICKED_BAN", "EXE_PLAYERKICKED", false, false},
    {"EXE_TIMEOUT", nullptr, true, false},
    {"EXE_TRANSMITERROR", nullptr, true, false},
    {"EXE_BAD_STATS", "EXE_LEFTGAME", false, true},
    {"EXE_BAD_CLANTAG", "EXE_LEFTGAME", false, true},
};
} // namespace

// Builds the announcement sent to all clients. For "[ABC]Joe", EXE_DISCONNECTED is shown with the
// key EXE_LEFTGAME, while EXE_TIMEOUT keeps its own key and adds " TO" after the closing quote.
static void SV_AnnounceDrop(server_client_t *cl, const char *reason, clientState_t dropState, const char *displayName)
{
    DropAnnouncement announcement = {reason, reason, false, false};
    for (const DropAnnouncement &row : s_dropAnnouncements) {
        if (!std::strcmp(row.reason, reason)) {
            announcement = row;
            break;
        }
    }
    if (!announcement.key)
        announcement.key = reason;
    // For these reasons a client dropped before it began loading is not announced at all.
    // dropState is the state before the drop, as the slot itself has already changed by now.
    if (announcement.onlyIfLoading) {
        if (dropState < CS_CLIENTLOADING)
            return;
        Com_Printf(CON_CHANNEL_SERVER, "%s kick %i:%s %s\n", "SV_DropClientWithReason", SV_ClientNum(cl), displayName,
                   reason);
    }
    SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c \"\x15%s^7 \x14\x14%s\"%s", CMD_ANNOUNCE, displayName,
                         announcement.key, announcement.timedOut ? " TO" : "");
}

static bool SV_AnyClientConnected()
{
    for (int i = 0; i < SV_MaxClients(); ++i) {
        if (svs.clients[i].header.state >= CS_CONNECTED)
            return true;
    }
    return false;
}

// The drop's new state: a reconnecting slot is freed and leaves the session, any other waits as
// a zombie.
static void SV_MoveToDroppedState(server_client_t *cl, clientState_t dropState, const char *displayName,
                                  const char *reason)
{
    if (dropState == CS_RECONNECTING) {
        Com_DPrintf(CON_CHANNEL_SERVER, "Going to CS_FREE from %i for %s\n", dropState, displayName);
        cl->header.state = CS_FREE;
        SV_RemoveClientFromSession(cl, reason);
        return;
    }
    Com_DPrintf(CON_CHANNEL_SERVER, "Going to CS_ZOMBIE from %i for %s due to %s\n", dropState, displayName, reason);
    cl->header.state = CS_ZOMBIE;
}

// Ends a connection from any state but CS_FREE; a repeated call on a zombie does nothing. The
// reason is used through the parameter, so clearing cl->dropReason first loses nothing even when
// the caller passed that very pointer.
void SV_DropClientWithReason(server_client_t *cl, const char *reason, bool tellThem)
{
    ASSERT(cl->header.state != CS_FREE);
    if (cl->header.state == CS_ZOMBIE) {
        ASSERT(!cl->dropReason);
        return;
    }
    cl->dropReason = nullptr;
    // The old state is kept because the slot changes below, yet the announcement and the
    // disconnect message both depend on what the client was before.
    const clientState_t dropState = cl->header.state;
    const int clientNum = SV_ClientNum(cl);
    Live_DedicatedLB_ClientDisconnected(clientNum);
    // -1 stands for no reserved slot. Resetting the field keeps the same reservation from being
    // released twice.
    if (cl->reservedSlot != -1) {
        SV_ReleaseReservedSlot(cl->reservedSlot);
        cl->reservedSlot = -1;
    }
    char displayName[DISPLAY_NAME_DROP_CHARS + 1];
    // Taken before SV_ReleaseClient, which empties the userinfo.
    SV_GetClientDisplayName(cl, displayName, sizeof(displayName));
    // The match record is told of the departure only in an online game on a running server, and
    // only when all the stat packets had arrived.
    const bool statsComplete = (cl->statPacketsReceived & SV_STAT_PACKETS_COMPLETE) == SV_STAT_PACKETS_COMPLETE;
    if (Com_SessionMode_IsOnlineGame() && sv_running && Dvar_GetBool(sv_running) && statsComplete)
        MatchRecord_PlayerLeft(clientNum, reason);
    LiveSteamServer_RemoveClient(cl->steamId);
    // SV_ReleaseClient asserts a state above CS_ZOMBIE, so it has to run before the slot is moved
    // to its dropped state.
    SV_ReleaseClient(cl);
    SV_MoveToDroppedState(cl, dropState, displayName, reason);
    // With no entity bound to the slot, the address's challenge record is marked as not connected.
    // A local address has no such record, hence the null test.
    if (!cl->gentity) {
        if (connect_challenge_t *challenge = SV_ChallengeOfAddress(cl->netchan.remoteAddress))
            challenge->connected = 0;
    }
    SV_AnnounceDrop(cl, reason, dropState, displayName);
    Com_Printf(CON_CHANNEL_SERVER, "%i:%s %s\n", clientNum, displayName, reason);
    if (Com_SessionMode_IsZombiesGame())
        SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c", SESSIONMODE_ZOMBIES_RELIABLE_CMD);
    if (tellThem && dropState >= CS_CONNECTED)
        SV_SendDisconnect(cl, dropState, reason);
    // A bot does not wait as a zombie; its slot is free at once. The flag is cleared this late
    // because SV_ReleaseClient still needs it to reset the bot.
    if (cl->bIsTestClient) {
        cl->bIsTestClient = false;
        if (cl->header.state == CS_ZOMBIE)
            cl->header.state = CS_FREE;
    }
    // The dropped slot is already a zombie or free, so it no longer counts here. The heartbeat is
    // forced when no connected client remains.
    if (!SV_AnyClientConnected())
        SV_ForceHeartbeat();
}

// Only records the reason and drops nobody itself. The first reason wins and later ones are
// ignored. The pointer is stored, not the text, so the string must outlive the call; a literal
// does.
void SV_SetDropReason(server_client_t *cl, const char *reason)
{
    if (cl->header.state == CS_ZOMBIE) {
        ASSERT(!cl->dropReason);
        return;
    }
    if (!cl->dropReason)
        cl->dropReason = reason;
}

// The caller passes the state from before the drop, because cl->header.state has already changed.
// A client that was in the game gets a reliable command; one still connecting or loading gets a
// connectionless packet.
void SV_SendDisconnect(server_client_t *cl, clientState_t oldState, const char *reason)
{
    ASSERT(oldState >= CS_CONNECTED);
    if (oldState == CS_ACTIVE) {
        if (!I_stricmp(reason, "XBOXLIVE_SIGNEDOUT_SPLITSCREEN"))
            reason = "EXE_DISCONNECTED";
        SV_SendServerCommand(cl, SV_CMD_RELIABLE, "%c \"%s\"", CMD_DISCONNECT, reason);
        return;
    }
    NET_OutOfBandPrint(NS_SERVER, cl->netchan.remoteAddress, va("disconnect %s", reason));
}

void SV_ClientDisconnectCommand(server_client_t *cl)
{
    SV_DropClientWithReason(cl, "EXE_DISCONNECTED", true);
}

// Release

void SV_ReleaseClient(server_client_t *cl)
{
    ASSERT(cl->header.state > CS_ZOMBIE);
    const int clientNum = SV_ClientNum(cl);
    if (cl->sharedAddress)
        SV_UpdateSharedAddressFlags(cl->netchan.remoteAddress);
    cl->restoredState = 0;
    if (sv.state == SS_GAME) {
        if (cl->bIsTestClient)
            Bot_ClientReset(clientNum);
        ClientDisconnect(clientNum);
    }
    SV_SetUserinfo(clientNum, "");
    if (cl->scriptId)
        SV_FreeClientScriptId(cl);
}

// Slots keep their state after this, so they still count as connected.
void SV_ReleaseAllClients()
{
    for (int i = 0; i < SV_MaxClients(); ++i) {
        if (svs.clients[i].header.state >= CS_CONNECTED)
            SV_ReleaseClient(&svs.clients[i]);
    }
}

void SV_FreeClientScriptPers()
{
    // A game started with no client arrays (a map check) has no persistent records to renew.
    if (!svs.clients)
        return;
    for (int i = 0; i < SV_MaxClients(); ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state < CS_CONNECTED)
            continue;
        if (cl->scriptId)
            SV_FreeClientScriptId(cl);
        // Each connected client gets a fresh, empty script array in place of its old one. The
        // assertion checks that the id fits in 16 bits: 70000 would become 4464 after the cast and
        // fail.
        cl->scriptId = Scr_AllocArray(SCRIPTINSTANCE_SERVER);
        ASSERT(cl->scriptId == static_cast<uint16_t>(cl->scriptId));
        Com_DPrintf(CON_CHANNEL_SERVER, "SV_FreeClientScriptPers: %d, 0 -> %d\n", i, cl->scriptId);
    }
}

void SV_RemoveClientFromSession(server_client_t *cl, const char *reason)
{
    const int clientNum = SV_ClientNum(cl);
    Com_DPrintf(CON_CHANNEL_SERVER, "Removing xuid %" PRIx64 " (clientNum %i) from session\n",
                svs.sessionXuids[clientNum], clientNum);
    // Starts as the channel's address, but Session_GetClientAddress may overwrite it, and the peer
    // connection released below is then the session's address.
    netadr_t address = cl->netchan.remoteAddress;
    if (Com_SessionMode_IsOnlineGame() && sv.state == SS_GAME) {
        if (Session_IsClientRegistered(clientNum) && Session_GetClientAddress(clientNum, &address)) {
            PartyHost_RemoveMembersAtAddress(address, reason);
        } else if (svs.sessionXuids[clientNum]) {
            Session_UnregisterUser(clientNum);
            ASSERT(!Session_GetXuid(clientNum));
        }
    }
    Live_ReleasePeerConnection(address);
    svs.sessionXuids[clientNum] = 0;
    // Outside a level the config strings are already released.
    if (!sv.emptyConfigString)
        return;
    SV_SetConfigstring(CS_CLIENT_XUIDS + clientNum, "");
    SV_SetConfigstring(CS_CLIENT_EMBLEMS + clientNum, "");
}
