// Clip data as a clip file or a lobby peer hands it to the theater: part 0 is a stream of clip
// commands read as playback of a clip reads them (each then written back out, as recording does),
// part 1 a "demoh" heartbeat applied as if the lobby host sent it, part 2 footer bookmarks (raw
// words) and players that the highlight reel's timeline and the theater's bookmark timeline walk,
// part 3 a lobby word with its body as a peer sends it to the hosting lobby.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "client/client.h"
#include "client_mp/party_data.h"
#include "client_mp/party_client.h"
#include "demo/demo.h"
#include "demo/demo_clip.h"
#include "demo/demo_dvars.h"
#include "demo/demo_format.h"
#include "demo/demo_lobby.h"
#include "demo/demo_menus.h"
#include "demo/demo_reel.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_controls.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "support/client_harness.h"
#include "support/demo_film_builder.h"
#include "support/demo_reel_tables.h"
#include "support/demo_test_env.h"
#include "support/engine_env.h"

// Drives theater clip handling over one small film built once at start-up and kept in memory. Each
// input resets the demo and lobby state, loads that film and starts playing it, so the clip
// commands, heartbeat, footer and lobby word all meet a running playback. The parts run in that
// order and share the global demo and lobby data, so what an earlier part changed is still there
// for the later ones. A part the input lacks is skipped, and the teardown comes after the guarded
// block.
static std::unique_ptr<ClientHarness> s_client;
static FuzzBytes s_film;
static std::unique_ptr<DemoReelTables> s_tables;

void Fuzz_Init()
{
    DemoTestEnv_Init();
    s_client = std::make_unique<ClientHarness>();
    s_client->AllocateLocalClients();
    DemoTestEnv_Reset();
    DemoFilmBuilder film;
    film.BeginMessage(1);
    film.EndMessage();
    film.EndBlock();
    // Three snapshots in messages 2 to 4, at server times 1000, 1100 and 1200. The first has delta
    // byte 0 and the later two have 1, and the entity's value moves from 1.0 to 3.0.
    for (int i = 0; i < 3; ++i) {
        film.BeginMessage(2 + i);
        DemoFilmSnapshot s;
        s.serverTime = 1000 + 100 * i;
        s.deltaByte = i == 0 ? 0 : 1;
        s.entities = {{DemoFilm_Entity(20, 2, 1.0f + i), 1u}};
        film.Snapshot(s);
        film.EndMessage();
    }
    DemoTestFooter footer;
    footer.players = {{0, 0, 0x11, 0, 100000}};
    s_film = film.Finish(footer);
}

static void Fuzz_Heartbeat(const FuzzBytes &part)
{
    FuzzBytes bytes = part;
    // The spare byte gives the message a real buffer even when the part is empty. The length
    // passed on is still the part's own, so the spare byte isn't counted as data.
    bytes.resize(bytes.size() + 1);
    msg_t msg;
    MSG_InitReadOnly(&msg, bytes.data(), static_cast<int>(part.size()));
    Demo_ReadPartyDemoState(0, &g_lobbyData, &msg, g_lobbyData.hostAddress);
}

// A lobby word and its body from a member of the lobby this machine hosts.
static void Fuzz_LobbyWord(const FuzzBytes &part)
{
    // The word ends at the first zero byte and the body follows it: the bytes 'a', 'b', 0, 'x'
    // give "ab" and a body of one byte. With no zero the whole part is the word, and the min below
    // keeps the body's start from passing the end.
    const size_t end = std::find(part.begin(), part.end(), 0) - part.begin();
    const std::string word(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(end));
    FuzzBytes body(part.begin() + static_cast<std::ptrdiff_t>(std::min(end + 1, part.size())), part.end());
    const int bodySize = static_cast<int>(body.size());
    body.resize(body.size() + 1);
    msg_t msg;
    MSG_InitReadOnly(&msg, body.data(), bodySize);
    // The lobby must count as hosted here, and member 1 gets the same address the message is sent
    // from, so the sender matches a member.
    g_lobbyData.areWeHost = true;
    g_lobbyData.members[1].status = 3;
    g_lobbyData.members[1].address = g_lobbyData.hostAddress;
    Party_HandleOOBMessage(&g_lobbyData, word.c_str(), 0, g_lobbyData.hostAddress, &msg);
    Demo_AllMembersFinishedLoading();
    g_lobbyData.areWeHost = false;
}

// The footer as a file could give it (counts within the reader's limits), then every walk over it.
static void Fuzz_Footer(const FuzzBytes &part)
{
    DemoFooter &f = demo.footer;
    size_t at = 0;
    // Takes n bytes, lowest first: 0x40, 0x42, 0x0f, 0 read as four bytes give 1000000. Bytes past
    // the end of the part count as zero, so a short part still fills each field.
    auto next = [&](size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n && at < part.size(); ++i)
            v |= static_cast<uint32_t>(part[at++]) << (8 * i);
        return v;
    };
    // Zero to three players, 12 bytes each. The remainders bound the client number and teams,
    // while the times keep any 32-bit value, negative ones included. Two players may share a
    // client number.
    f.connectedPlayerCount = static_cast<int>(next(1) % 4);
    for (int i = 0; i < f.connectedPlayerCount; ++i) {
        DemoConnectedPlayer &player = f.connectedPlayers[i];
        player.clientNum = static_cast<int>(next(1) % DEMO_MAX_CLIENTS);
        player.xuid = next(1);
        player.connectTime = static_cast<int>(next(4));
        player.disconnectTime = static_cast<int>(next(4));
        player.team = static_cast<int>(next(1) % 10);
        player.secondTeam = static_cast<int>(next(1) % 3);
    }
    f.bookmarkCount = 0;
    // A bookmark starts only with 16 bytes left, so a shorter tail is dropped. Its words are
    // stored as they come, with no range check.
    while (at + 16 <= part.size() && f.bookmarkCount < DEMO_MAX_BOOKMARKS) {
        DemoBookmark &b = f.defaultBookmarks[f.bookmarkCount++];
        for (uint32_t &word : b.words)
            word = next(4);
    }
    Demo_LoadHighlightReelDefines();
    Demo_LoadHighlightReelStarLevels();
    // The timeline is built again over the same footer for each filter set. The last pass, filter
    // 5, uses style 10 and game result 1.
    for (int filter = 0; filter < 6; ++filter) {
        Dvar_SetInt(demo_highlightReelPlayerFilter, filter);
        Dvar_SetInt(demo_highlightReelStylesFilter, filter * 2);
        Dvar_SetInt(demo_highlightReelGameResultFilter, filter % 4);
        Demo_RebuildHighlightReelTimeline();
    }
    int type = 0;
    int time = 0;
    float color[4];
    float icon[4];
    bool hasIcon = false;
    // The calls themselves are the work: each gets the index the last one returned, starting from
    // -1, and a negative result ends the walk.
    for (int i = Demo_GetNextTimelineBookmark(0, -1, &type, &time, color, &hasIcon, icon); i >= 0;
         i = Demo_GetNextTimelineBookmark(0, i, &type, &time, color, &hasIcon, icon)) {
    }
    for (int i = Demo_FindNextBookmark(0, 0, -1); i >= 0; i = Demo_FindNextBookmark(0, 0, i)) {
    }
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(data, size);
    DemoTestEnv_Reset();
    Party_ResetLobbies();
    if (!s_tables)
        s_tables = std::make_unique<DemoReelTables>();
    Com_GameMode_SetMode(GAMEMODE_THEATER, true);
    g_lobbyData.active = true;
    g_lobbyData.inParty = true;
    g_lobbyData.hostAddress.type = NA_IP;
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    DemoTestEnv_LoadMemoryFile(s_film);
    std::strcpy(demo.name, "fuzz");
    Demo_SetState(DEMO_STATE_PLAYING);
    // The early return leaves only this lambda, so the teardown below also runs when playback
    // doesn't start.
    EngineEnv_Raises([&] {
        if (!Demo_StartPlaybackForController(0))
            return;
        Demo_InitPlayback(0);
        Demo_ReadNextMessage(0);
        demo.header.isClip = 1;
        if (!parts.empty()) {
            FuzzBytes commands = parts[0];
            commands.resize(commands.size() + 1);
            msg_t msg;
            MSG_InitReadOnly(&msg, commands.data(), static_cast<int>(parts[0].size()));
            uint8_t out[DEMO_CLIP_MSG_SIZE];
            // Stops at the first type that isn't a clip command, or after 512. Odd rounds pass
            // true as the read's last argument, and each write starts the output buffer afresh, so
            // nothing piles up in it.
            for (int i = 0; i < 512 && MSG_ReadBits(&msg, DEMO_MSG_TYPE_BITS) == DEMO_MSG_CLIP_COMMAND; ++i) {
                Demo_ReadClipCommand(0, &msg, (i & 1) != 0);
                msg_t written;
                MSG_Init(&written, out, sizeof(out));
                Demo_WriteClipCommands(0, &written, true);
            }
        }
        if (parts.size() > 1)
            Fuzz_Heartbeat(parts[1]);
        if (parts.size() > 2)
            Fuzz_Footer(parts[2]);
        if (parts.size() > 3)
            Fuzz_LobbyWord(parts[3]);
    });
    EngineEnv_ClearPendingError();
    Demo_Stop(0);
    Com_GameMode_ResetModes();
    Party_ResetLobbies();
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    uint8_t data[1024];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    // Each row is a command, a byte value and how many times that byte follows: the timescale row
    // writes two zero bytes, the end-of-frame row none.
    const int commands[][3] = {{DEMO_CLIP_CMD_SET_TIMESCALE, 0, 2}, {DEMO_CLIP_CMD_SET_CAMERA_MODE, 2, 1},
                               {DEMO_CLIP_CMD_TRANSITION, 1, 1},    {DEMO_CLIP_CMD_END_OF_FRAME, 0, 0},
                               {DEMO_CLIP_CMD_SET_PAUSED_STATE, 0, 0}};
    for (const auto &c : commands) {
        MSG_WriteBits(&msg, DEMO_MSG_CLIP_COMMAND, DEMO_MSG_TYPE_BITS);
        MSG_WriteByte(&msg, c[0]);
        for (int i = 0; i < c[2]; ++i)
            MSG_WriteByte(&msg, c[1]);
    }
    uint8_t beat[64];
    msg_t heartbeat;
    MSG_Init(&heartbeat, beat, sizeof(beat));
    MSG_WriteBitChecked(&heartbeat, 1);
    for (int value : {7000, 1500})
        MSG_WriteLong(&heartbeat, value);
    MSG_WriteByte(&heartbeat, 0);
    for (int value : {0, -1, 0, 0})
        MSG_WriteLong(&heartbeat, value);
    // Two players and a kill, a medal and a game result.
    FuzzBytes footer = {2, 0, 0x11, 0, 0, 0, 0, 0x40, 0x42, 0x0f, 0, 1, 2, 1, 0x22, 0, 0, 0, 0, 0x40, 0x42, 0x0f, 0, 2, 1};
    const DemoBookmarkFields marks[] = {{DEMO_BOOKMARK_KILL, 0, 1, 0, 0, 1, 0, 0, 1, 5000, 4000},
                                        {DEMO_BOOKMARK_MEDAL, 0, 0, 0, 0, 0, 0, 0, 1, 5500, 0},
                                        {DEMO_BOOKMARK_GAME_RESULT, 0, 0, 0, 0, 0, 0, 0, 1, 9000, 0}};
    // Words go out lowest byte first, the order in which the footer reader puts them together.
    for (const DemoBookmarkFields &mark : marks) {
        const DemoBookmark b = Demo_PackBookmark(mark);
        for (uint32_t word : b.words)
            for (int i = 0; i < 4; ++i)
                footer.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    // The array's size counts its closing zero, so the word is terminated within the part and its
    // body is empty.
    const char loaded[] = "0finishedloadingdemo";
    FuzzBytes word(loaded, loaded + sizeof(loaded));
    // The same heartbeat again, this time as the body of a lobby word, so the second seed sends it
    // by both routes.
    FuzzBytes beatWord = {'0', 'd', 'e', 'm', 'o', 'h', 0};
    beatWord.insert(beatWord.end(), beat, beat + heartbeat.cursize);
    const FuzzBytes clip(data, data + msg.cursize);
    const FuzzBytes beatBytes(beat, beat + heartbeat.cursize);
    return {Fuzz_Join({clip, beatBytes, footer, word}), Fuzz_Join({clip, beatBytes, footer, beatWord})};
}
