/*
 * Recording starts by naming the film, opening its file and filling the header and footer fields;
 * messages then gather in demo.msg, which Demo_FlushBlock closes and hands over to be compressed
 * and written. Two message buffers take turns, so one can be saved, on a worker if demo_save_smp
 * is set, while the next block fills the other. The bookmark and player functions write no block:
 * they collect records in demo.footer, which is written behind a block when a save asks for it.
 * Demo_StartRecording has to succeed first, as the gamestate is taken only while recording, and
 * only once per film.
 */
#include "demo/demo_record.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <ctime>

#include "client_mp/party_members.h"
#include "demo/demo.h"
#include "demo/demo_client.h"
#include "demo/demo_dvars.h"
#include "demo/demo_file.h"
#include "demo/demo_format.h"
#include "demo/demo_stream.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "live/live_fileshare.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "ui/ui_mapnames.h"
#include "ui/ui_text.h"
#include "win32/win_identity.h"
#include "win32/win_threads.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_workercmds.h"
#include "universal/q_shared.h"

namespace {
enum : int {
    // A client state's team that leaves the recorded one as it is.
    DEMO_TEAM_UNCHANGED = 9,
    // Highest number Demo_BuildName appends, which bounds its search for an unused name.
    DEMO_MAX_NAME_SUFFIX = 99,
};

// The arguments of one save as the worker gets them. The bytes behind data are not part of the
// command, so that buffer must stay unchanged until Demo_WaitForSaves returns.
struct DemoSaveCmd {
    int32_t size;
    const uint8_t *data;
    uint8_t writeFooter;
    uint8_t print;
};

int Demo_SaveCmd(jqBatch *batch);

jqModule s_demoSaveModule = {"Demo_Save", 0, Demo_SaveCmd, 0, {}};
// Demo_Save queues under this type and Demo_WaitForSaves waits on it, so the wait covers just the
// film's saves and not other worker commands.
WorkerCmdType s_demoSaveCmdType = {&s_demoSaveModule, sizeof(DemoSaveCmd), {0}, 0, nullptr, nullptr};

int Demo_SaveCmd(jqBatch *batch)
{
    DemoSaveCmd *cmd = static_cast<DemoSaveCmd *>(Com_WorkerCmdBegin(batch, "Demo_SaveCmd"));
    Demo_SaveInternal(cmd->size, cmd->data, cmd->writeFooter != 0, cmd->print != 0);
    Com_WorkerCmdEnd(batch, cmd, true);
    return JQ_BATCH_DONE;
}

// A null dvar is looked up by name, so callers may pass a global that is not registered yet, or
// nullptr for a dvar without one. If the lookup finds nothing either, the text is empty, never
// null.
const char *Demo_DvarText(const dvar_t *dvar, const char *name)
{
    if (!dvar)
        dvar = Dvar_FindVar(name);
    return dvar ? Dvar_GetString(dvar) : "";
}

// Guards the per-client arrays in demo, which are indexed by client number: 0 to DEMO_MAX_CLIENTS
// - 1.
bool Demo_IsValidClient(int clientNum)
{
    return clientNum >= 0 && clientNum < DEMO_MAX_CLIENTS;
}

// The match's demo name from the game type, the map and the local time of the UTC clock.
void Demo_BuildName()
{
    const time_t now = static_cast<time_t>(LiveStorage_GetUTCTime());
    tm local = {};
    localtime_r(&now, &local);
    char base[DEMO_FILE_NAME_SIZE];
    // tm_mon counts from 0 and tm_year from 1900, hence the offsets. Nothing is padded with zeros:
    // 4 March 2024, 15:07 ends the name in _3_4_2024_15_7.
    I_snprintf(base, sizeof(base), "%s_%s_%d_%d_%d_%d_%d", Demo_DvarText(g_gametype, "g_gametype"),
               Demo_DvarText(sv_mapname, "mapname"), local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
               local.tm_hour, local.tm_min);
    // The loop tests the name held here and replaces it if taken: with base and base_2 on disk it
    // moves to base_2, then to base_3, and stops there.
    I_snprintf(demo.name, sizeof(demo.name), "%s", base);
    // A second match in the same minute (a map restart) would write over the first one's film.
    for (int n = 2; n <= DEMO_MAX_NAME_SUFFIX && Demo_FileExists(va("%s.demo", demo.name)); ++n)
        I_snprintf(demo.name, sizeof(demo.name), "%s_%d", base, n);
}

// The game type and map name are copied first because the default name and description below are
// looked up from those copies.
void Demo_FillFooterStrings()
{
    DemoFooter &f = demo.footer;
    I_snprintf(f.info.gametype, sizeof(f.info.gametype), "%s", Demo_DvarText(g_gametype, "g_gametype"));
    I_snprintf(f.info.mapname, sizeof(f.info.mapname), "%s", Demo_DvarText(sv_mapname, "mapname"));
    I_snprintf(f.info.zmGameModeGroup, sizeof(f.info.zmGameModeGroup), "%s", Demo_DvarText(nullptr, "ui_zm_gamemodegroup"));
    I_snprintf(f.info.zmStartLocation, sizeof(f.info.zmStartLocation), "%s", Demo_DvarText(nullptr, "ui_zm_mapstartlocation"));
    f.info.creationTime = LiveStorage_GetUTCTime();
    // The film's default name and description come from the map and game-type tables, which only
    // the main thread may load; a recording started elsewhere keeps them empty.
    if (Sys_IsMainThread()) {
        // A map without an entry gives an empty key; the raw map name then takes its place in
        // front of _CAPS.
        const char *key = UI_LookupMapName(f.info.mapname, true);
        I_strlcpy(f.info.name, UI_TranslateString(va("%s_CAPS", *key ? key : f.info.mapname)), sizeof(f.info.name));
        I_strlcpy(f.info.description,
                  UI_TranslateString(Demo_GetGameTypeDescriptionForMap(f.info.gametype, f.info.mapname)),
                  sizeof(f.info.description));
    }
}

void Demo_FillHeader()
{
    DemoHeader &h = demo.header;
    h.version = DEMO_VERSION;
    h.isClip = 0;
    // The reader refuses a film whose client count is outside 1 to DEMO_MAX_CLIENTS, so this value
    // decides whether the film can be opened.
    h.maxClients = Com_GetMaxClients();
    h.hasExtraProfileData = demo_extraNetworkProfileData && Dvar_GetBool(demo_extraNetworkProfileData);
    h.isZombies = Com_SessionMode_IsZombiesGame();
    Demo_SetLagFlag(0);
    // -1 stands for no default client; the reader accepts it beside the numbers below maxClients.
    h.defaultClient = -1;
    h.isOnline = Com_SessionMode_IsOnlineGame();
    h.isPrivateMatch = Com_GameMode_IsMode(GAMEMODE_PRIVATE_MATCH);
    h.isWagerMatch = Com_GameMode_IsMode(GAMEMODE_WAGER_MATCH);
    h.isSystemLink = Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK);
    h.isConsolePlatform = Com_IsConsoleClientPlatform();
    h.isDedicatedServer = 1;
}

// Commands a client has not acknowledged yet are recorded as well.
void Demo_TakeActiveClientsCommandSequences()
{
    // Without a client array there is nothing to take, and the recorded sequences stay as they
    // are.
    if (!svs.clients)
        return;
    // The slots that exist, of the ones a film records.
    const int count = std::min({SV_MaxClients(), svs.clientCount, static_cast<int>(DEMO_MAX_CLIENTS)});
    for (int i = 0; i < count; ++i) {
        const server_client_t &cl = svs.clients[i];
        // Starting from the last acknowledged command, not the last one sent, is what keeps the
        // pending ones in the film. Slots in other states keep their present value.
        if (cl.header.state == CS_ACTIVE)
            demo.clientCommandSequence[i] = cl.reliableAcknowledge;
    }
}

// A message appended at the next byte boundary: a 3-bit count of the pad bits that reach it,
// the pad bits, then the message's bytes.
void Demo_WriteByteAligned(msg_t *msg, const msg_t *appended)
{
    // The count's own 3 bits are included: at bit 10 they end at 13, so the pad is 3 and the data
    // starts at bit 16. At bit 13 they end on the boundary and the pad is 0.
    const int pad = (-(msg->bit + 3)) & 7;
    MSG_WriteBits(msg, pad, 3);
    MSG_WriteBits(msg, 0, static_cast<unsigned int>(pad));
    MSG_WriteData(msg, appended->data, appended->cursize);
}

void Demo_CopyHeliPatchesToFooter()
{
    int count = num_heli_height_lock_patches;
    // An impossible count is taken as none rather than clamped, so the copy below stays within the
    // footer's array.
    if (count < 0 || count > DEMO_MAX_HELI_PATCHES)
        count = 0;
    demo.footer.heliPatchCount = count;
    std::memcpy(demo.footer.heliPatches, heli_height_lock_patches,
                sizeof(heli_height_lock_patch_t) * static_cast<size_t>(count));
}

// Runs on the worker or on the caller's thread, depending on Demo_Save. The compressed block
// passes through the shared demo.memBlock, so two saves must not overlap.
void Demo_SaveBlock(int size, const uint8_t *data, bool writeFooter, bool print)
{
    // On failure the function leaves early: the block is not written, the file size does not grow
    // and a requested footer is not written either.
    if (!Demo_CompressBlock(data, size)) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "ERROR: a demo block of %d bytes could not be compressed.\n", size);
        return;
    }
    const DemoMemBlock &block = demo.memBlock;
    if (print) {
        Demo_DebugPrintf(DEMO_DEBUG_BLOCKS,
                         "DEMO Live Stream - Gamestate Data Size: %d. Compressed Size: %d UncompressedSize: %d Data "
                         "1stByte: %d Data LastByte: %d\n",
                         DEMO_BLOCK_HEAD_SIZE + block.compressedSize, block.compressedSize, size,
                         block.compressedMsgBuf[0], block.compressedMsgBuf[block.compressedSize - 1]);
    }
    const int written = Demo_WriteBlock();
    // Keeps the running file size in step with the bytes written.
    Demo_AddFileSize(written);
    Demo_DebugPrintf(DEMO_DEBUG_BLOCKS, "DEMO: CurSize: %d CompressedSize: %d. Written %d bytes to demo file %s.demo\n",
                     size, block.compressedSize, written, demo.name);
    if (!writeFooter)
        return;
    // Copied just before the footer goes out, so that it holds the patches as they are at that
    // moment.
    Demo_CopyHeliPatchesToFooter();
    Demo_WriteFooter(demo.file, &demo.footer);
}
} // namespace

// The order matters: the reset comes before anything is filled in, the name before the file is
// opened, and the header fields before they are written. The state turns to recording only near
// the end, so each early return leaves it unset.
void Demo_StartRecording()
{
    if (!Demo_IsIdle()) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "You cant record a demo file when it is recording/playing back.\n");
        return;
    }
    // File-share transfers stand in the way only when the film does not go through the file
    // system.
    if (!Dvar_GetBool(demo_usefilesystem) &&
        (LiveStorage_IsFileShareWriteRunning(0) || LiveStorage_IsFileShareReadRunning(0))) {
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "You cant record a demo file when there are still tasks in progress for the previous one.\n");
        return;
    }
    Demo_Reset();
    Demo_BuildName();
    if (!Demo_OpenDemoFile()) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Demo Initialization Failed!!. Couldn't start demo recording.\n");
        return;
    }
    Demo_FillFooterStrings();
    Demo_FillHeader();
    Demo_SetUploadSocketBufferSize(Dvar_GetInt(demo_streamingSendSocketBuffSizeForRecording));
    Demo_StartUploadStream(0, demo.name);
    // The header goes to the start of demo.msg, where Demo_ReadHeader expects it in the first
    // block; Demo_WriteGamestate later appends to the same message.
    Demo_WriteHeader(&demo.msg, false);
    Demo_SetState(DEMO_STATE_RECORDING);
    Demo_TakeActiveClientsCommandSequences();
}

// Appends the gamestate as a server message and flushes at once, so that it does not wait for the
// block to fill. Calls after the first do nothing, whichever client they come from.
void Demo_WriteGamestate(int clientNum, const msg_t *gamestateMsg, int messageSequence)
{
    if (!Demo_ShouldRecord() || !Demo_IsRecording() || demo.gamestateRecorded)
        return;
    ASSERT(gamestateMsg);
    // Kept to charge the gamestate with the bytes it adds, including its type, sequence and
    // padding.
    const int before = demo.msg.cursize;
    MSG_WriteBits(&demo.msg, DEMO_MSG_SERVER_MESSAGE, DEMO_MSG_TYPE_BITS);
    MSG_WriteLong(&demo.msg, messageSequence);
    demo.gamestateSequence = messageSequence;
    Demo_WriteByteAligned(&demo.msg, gamestateMsg);
    Demo_AddProfile(DEMO_PROFILE_GAMESTATE, demo.msg.cursize - before);
    Demo_FlushBlock(true);
    demo.gamestateRecorded = 1;
    Demo_DebugPrintf(DEMO_DEBUG_WRITE, "DEMO: w Type: %d Client: %d Size: %d msgSeq: %d\n", DEMO_MSG_SERVER_MESSAGE,
                     clientNum, gamestateMsg->cursize, messageSequence);
}

bool Demo_IsGamestateRecorded()
{
    return demo.gamestateRecorded != 0;
}

int Demo_GetDefaultClient()
{
    return demo.header.defaultClient;
}

// The slot's next command counts from the beginning again; a number outside the film's clients is
// ignored.
void Demo_ResetClientCommandSequence(int clientNum)
{
    if (Demo_IsValidClient(clientNum))
        demo.clientCommandSequence[clientNum] = 0;
}

void Demo_SetClientSessionState(int clientNum, int sessionState)
{
    if (Demo_IsValidClient(clientNum))
        demo.clientSessionState[clientNum] = sessionState;
}

// Packs one event into the footer's fixed array. Once DEMO_MAX_BOOKMARKS are stored further ones
// are dropped silently, as are score events and medals worth less than 1.
void Demo_AddDefaultBookmark(int type, int time, int clientNum1, int clientNum2, int value, int entityNum, int eType,
                             int birthTime, int flag, int extra)
{
    DemoFooter &f = demo.footer;
    if (f.bookmarkCount >= DEMO_MAX_BOOKMARKS)
        return;
    if ((type == DEMO_BOOKMARK_SCORE_EVENT || type == DEMO_BOOKMARK_MEDAL) && value < 1)
        return;
    // Compared unsigned, so that "no client" (-1 or 255) is above the clients as well.
    if (static_cast<unsigned>(clientNum1) > DEMO_MAX_CLIENTS)
        clientNum1 = 0;
    // Falls back to the first client after that one has been corrected: 3 and -1 become 3 and 3,
    // while -1 and -1 become 0 and 0.
    if (static_cast<unsigned>(clientNum2) > DEMO_MAX_CLIENTS)
        clientNum2 = clientNum1;
    const DemoBookmarkFields fields = {type,  entityNum, clientNum1, clientNum2,
                                       extra, eType,     level.matchState.archivedState.roundsPlayed,
                                       flag,  value,     time,       birthTime};
    f.defaultBookmarks[f.bookmarkCount] = Demo_PackBookmark(fields);
    // Only reported: the bookmark is already stored and still counts.
    if (time < birthTime)
        Com_PrintError(CON_CHANNEL_CLIENT, "Demo bookmark: the birth time %d is greater than the current time %d for entity %d\n",
                       birthTime, time, entityNum);
    Demo_DebugPrintf(DEMO_DEBUG_FOOTER, "DEMO Info: Bookmark - Type: %d Time: %d ClientNum1: %d ClientNum2: %d\n", type,
                     time, clientNum1, clientNum2);
    ++f.bookmarkCount;
}

// Each connection appends a record, so a client number that leaves and returns has several.
// Demo_ClientDisconnected later picks the one to close.
void Demo_AddConnectedPlayer(int clientNum)
{
    DemoFooter &f = demo.footer;
    if (f.connectedPlayerCount >= DEMO_MAX_CONNECTED_PLAYERS || !Demo_IsValidClient(clientNum))
        return;
    DemoConnectedPlayer &player = f.connectedPlayers[f.connectedPlayerCount];
    // Clearing matters beyond tidiness: a disconnectTime of 0 marks the record as still open.
    player = {};
    player.playerIndex = static_cast<uint8_t>(f.connectedPlayerCount);
    player.clientNum = clientNum;
    player.xuid = svs.clients && clientNum < svs.clientCount ? svs.clients[clientNum].xuid : 0;
    player.connectTime = SV_GetServerTime();
    const int lobbyTeam = Party_GetTeamForXuid(player.xuid);
    // A negative lobby team means none was found and is stored as team 0.
    player.team = lobbyTeam < 0 ? 0 : lobbyTeam;
    // The two 64-bit league values the upload's search tags carry for the player.
    if (clientNum < level.maxclients) {
        const client_state_t *state = G_GetClientState(clientNum);
        player.clientStateValues[0] = static_cast<int32_t>(state->leagueTeamID64.low);
        player.clientStateValues[1] = static_cast<int32_t>(state->leagueTeamID64.high);
        player.clientStateValues[2] = static_cast<int32_t>(state->leagueSubdivisionID64.low);
        player.clientStateValues[3] = static_cast<int32_t>(state->leagueSubdivisionID64.high);
    }
    Demo_DebugPrintf(DEMO_DEBUG_FOOTER, "DEMO Info: Player Index: %d ClientNum: %d Connect Time: %d\n",
                     player.playerIndex, clientNum, player.connectTime);
    ++f.connectedPlayerCount;
}

// Searches from the newest record back, since a reused client number may have older ones. With
// client 3 connected at 1000, gone at 5000 and back at 8000, a call at 9000 closes the record of
// 8000.
void Demo_ClientDisconnected(int clientNum)
{
    const int now = SV_GetServerTime();
    for (int i = demo.footer.connectedPlayerCount - 1; i >= 0; --i) {
        const DemoConnectedPlayer &player = demo.footer.connectedPlayers[i];
        // A record made at this very server time does not match, nor does one already closed.
        if (player.clientNum == clientNum && player.connectTime < now && player.disconnectTime == 0) {
            Demo_PlayerDisconnected(clientNum, i);
            return;
        }
    }
}

void Demo_PlayerDisconnected(int clientNum, int playerIndex)
{
    if (!Demo_IsValidClient(clientNum) || playerIndex < 0 || playerIndex >= demo.footer.connectedPlayerCount)
        return;
    DemoConnectedPlayer &player = demo.footer.connectedPlayers[playerIndex];
    const uint64_t xuid = svs.clients && clientNum < svs.clientCount ? svs.clients[clientNum].xuid : 0;
    // A mismatch is only printed and the record is updated all the same. A record without a xuid
    // has nothing to compare.
    if (player.xuid != 0 && player.xuid != xuid)
        Com_PrintError(CON_CHANNEL_CLIENT,
                       "DEMO: updating the disconnect information of client %d although the xuids do not match "
                       "(%" PRIu64 " and %" PRIu64 ", player index %d)\n",
                       clientNum, player.xuid, xuid, playerIndex);
    player.disconnectTime = SV_GetServerTime();
    // The teams are taken again here because they may have changed since the player connected; the
    // record ends with the last ones.
    if (clientNum < level.maxclients) {
        const client_state_t *state = G_GetClientState(clientNum);
        if (state->team != player.team && state->team != DEMO_TEAM_UNCHANGED)
            player.team = state->team;
        if (state->ffaTeam != player.secondTeam)
            player.secondTeam = state->ffaTeam;
    }
    Demo_DebugPrintf(DEMO_DEBUG_FOOTER, "DEMO Info: Player Index: %d ClientNum: %d Disconnected Time: %d\n",
                     playerIndex, clientNum, player.disconnectTime);
}

void Demo_SetIntermissionPoint(const float *origin, const float *angles)
{
    ASSERT(origin && angles);
    std::memcpy(demo.intermissionOrigin, origin, sizeof(demo.intermissionOrigin));
    std::memcpy(demo.intermissionAngles, angles, sizeof(demo.intermissionAngles));
}

// Ends the current block, hands it to Demo_Save and goes on in the other buffer. printGamestate
// only adds a debug line about the block.
void Demo_FlushBlock(bool printGamestate)
{
    PIXBeginNamedEvent(0, "wait & assist Demo_Save");
    // The buffer switched to below may still be read by the previous save. Waiting first makes it
    // free to overwrite and also keeps the blocks in file order.
    Demo_WaitForSaves();
    PIXEndNamedEvent();
    // Has to come before the save, which takes its size from cursize; the marker would otherwise
    // be missing from the block.
    MSG_WriteBits(&demo.msg, DEMO_MSG_END_OF_BLOCK, DEMO_MSG_TYPE_BITS);
    Demo_Save(demo.msgBuffers[demo.msgBufferIndex], demo.msg.cursize, false, printGamestate);
    // Flips between 0 and 1. The buffer just handed over must not be touched until the next wait.
    demo.msgBufferIndex ^= 1;
    MSG_Init(&demo.msg, demo.msgBuffers[demo.msgBufferIndex], DEMO_MSG_BUFFER_SIZE);
    Demo_DebugPrintf(DEMO_DEBUG_WRITE | DEMO_DEBUG_BLOCKS, "DEMO: Switching to buffer %d\n", demo.msgBufferIndex);
}

// With demo_save_smp on this returns before the data is written, and the caller must leave the
// buffer alone until Demo_WaitForSaves. With it off, or not registered, the save is done on
// return.
void Demo_Save(const uint8_t *data, int size, bool writeFooter, bool print)
{
    if (demo_save_smp && Dvar_GetBool(demo_save_smp)) {
        const DemoSaveCmd cmd = {size, data, static_cast<uint8_t>(writeFooter), static_cast<uint8_t>(print)};
        Com_AddWorkerCmd(&s_demoSaveCmdType, &cmd, nullptr);
        return;
    }
    Demo_SaveInternal(size, data, writeFooter, print);
}

void Demo_SaveInternal(int size, const uint8_t *data, bool writeFooter, bool print)
{
    PIXBeginNamedEvent(0, "Demo Recording - Demo_SaveInternal()");
    Demo_SaveBlock(size, data, writeFooter, print);
    PIXEndNamedEvent();
}

// Returns once the queued saves are finished, after which their buffers may be reused. Saves made
// directly need no wait.
void Demo_WaitForSaves()
{
    PIXBeginNamedEvent(0, "wait Demo_Save");
    Com_FinishWorkerCmdsOfType(&s_demoSaveCmdType);
    PIXEndNamedEvent();
}
