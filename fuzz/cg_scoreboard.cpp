// The scores and chat a server sends, as the client game takes them: snapshots whose client and
// match states carry any values, and chat and vote commands with any text, run through the
// snapshot pipeline and the client-game frame (the score board's rebuild, the HUD windows and
// the chat box); then every scoreboard feeder, cell and expression is read, the scoreboard's
// keys pressed and the zombies bars and centre print drawn, on the local-client harness.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_view.h"
#include "cgame_mp/cg_chat_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_scoreboard_zm.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "qcommon/cmd.h"
#include "qcommon/common.h"
#include "universal/q_shared.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "ui/ui_feeders.h"

void Fuzz_Init()
{
}

namespace {

void ReadBoard()
{
    Material *image = nullptr;
    for (const float feeder : {82.0f, 83.0f, 87.0f, 88.0f, 89.0f}) {
        const int rows = UI_FeederCount(0, 0, feeder, nullptr);
        for (int row = -1; row <= rows; ++row) {
            for (int column = 0; column < 10; ++column)
                UI_FeederItemText(0, 0, nullptr, feeder, row, column, &image);
        }
    }
    for (int row = -1; row <= CG_MAX_CLIENTS; ++row) {
        for (int order = 0; order < 3; ++order) {
            CG_ScoreboardGetRowTeam(0, row, order);
            CG_ScoreboardGetRowWagerWinnings(0, row, SCOREBOARD_TEAM_ALL, order);
        }
        CG_ScoreboardGetRowXuidText(0, row, SCOREBOARD_TEAM_ALL);
        CG_ScoreboardGetPlaceWithTies(0, row);
    }
    for (int column = -1; column <= 5; ++column)
        CG_ScoreboardGetColumnHeader(0, column);
    for (const char *name : {"kills", "RATIO", "x2score", "score", "none"})
        CG_ScoreboardGetStatByName(0, matchScoreBoardData[0].clients[0].xuid, name);
    CG_ScoreboardFindLocalPlayer(0, 0);
    CG_ScoreboardGetPlaceForScore(0, 0);
    CG_ScoreboardGetObjectiveText(0);
    for (int team = -1; team <= 10; ++team)
        CG_GetTeamColorCode(team, 0);
}

void PressKeys()
{
    CG_ScoreboardComputeScrollStart(0);
    CG_GetHudGlobals(0)->selectedPlayerXuid = matchScoreBoardData[0].clients[0].xuid;
    for (const int key : {SCOREBOARD_KEY_DPAD_DOWN, SCOREBOARD_KEY_DPAD_UP, SCOREBOARD_KEY_A, SCOREBOARD_KEY_X,
                          SCOREBOARD_KEY_Y, SCOREBOARD_KEY_X})
        CG_ScoreboardHandleKey(0, key);
}

void DrawBoxes(int time)
{
    const rectDef_s rect = {100.0f, 400.0f, 120.0f, 20.0f, 1, 1};
    CG_DrawZombieScoreboard(0, &rect);
    cg_center_print_t *print = CG_GetCenterPrint(0);
    I_strlcpy(print->message, matchScoreBoardData[0].clients[0].name, sizeof(print->message));
    print->time = time;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CG_DrawCenterString(0, &rect, nullptr, 1.0f, white, 0);
    CG_DrawIntermission(0);
    CG_DrawVote(0);
}

} // namespace

// Parts by their first byte: 'S' a new snapshot (2-byte time step), 'P' the bytes over its player
// state, 'C' a client state, 'M' the match state, 'T' a server command (chat "+", team chat
// "j", a vote "c"...) with its text, 'F' a frame (2-byte time step); the bytes after the letter
// lie over the record.
void Fuzz_One(const uint8_t *input, size_t size)
{
    CgHarness harness;
    CgSnapshotFeed feed;
    CG_ScoreboardClearData(0);
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    CgFedSnapshot *current = nullptr;
    int time = 1000;
    int frameTime = 1000;
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        if (part.empty())
            continue;
        switch (part[0]) {
        case 'S':
            time += Fuzz_Word(part, 1);
            current = &feed.Add(time);
            break;
        case 'P':
            if (current)
                Fuzz_Overlay(&current->ps, part);
            break;
        case 'C':
            if (current && current->numClients < SNAPSHOT_MAX_CLIENTS)
                Fuzz_Overlay(&current->clients[current->numClients++], part);
            break;
        case 'M':
            if (current)
                Fuzz_Overlay(&current->matchState, part);
            break;
        case 'T':
            if (CG_GetLocalClientGlobals(0)->nextSnap)
                CgHarness::RunServerCommand(std::string(part.begin() + 1, part.end()));
            break;
        default:
            frameTime += Fuzz_Word(part, 1);
            CG_DrawActiveFrame(0, frameTime, 0, 0, 0, 1);
            break;
        }
    }
    CG_DrawActiveFrame(0, frameTime + 50, 0, 0, 0, 1);
    ReadBoard();
    PressKeys();
    DrawBoxes(frameTime);
    CG_ScoreboardClearData(0);
    std::memset(cg_zmDisplayedScores, 0, sizeof(cg_zmDisplayedScores));
    *CG_GetCenterPrint(0) = cg_center_print_t{};
    CL_SetLocalClientConnectionState(0, CA_DISCONNECTED);
    Party_ResetLobbies();
    cmd_textArray[0].cmdsize = 0;
    Com_ResetTimeScale();
}

namespace {

FuzzBytes Snapshot(int step)
{
    return {'S', static_cast<uint8_t>(step), static_cast<uint8_t>(step >> 8)};
}

FuzzBytes Frame(int step)
{
    return {'F', static_cast<uint8_t>(step), static_cast<uint8_t>(step >> 8)};
}

template <class T> FuzzBytes Record(char letter, const T &record)
{
    FuzzBytes part = {static_cast<uint8_t>(letter)};
    const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
    part.insert(part.end(), bytes, bytes + sizeof(T));
    return part;
}

FuzzBytes Command(const std::string &text)
{
    FuzzBytes part = {'T'};
    part.insert(part.end(), text.begin(), text.end());
    return part;
}

client_state_t Client(int index, int team, int place, int score)
{
    client_state_t cs = {};
    cs.clientIndex = index;
    cs.team = team;
    cs.score.place = place;
    cs.score.score = score;
    cs.xuid64 = {static_cast<uint32_t>(index + 5), 0x80000000u};
    std::snprintf(cs.name, sizeof(cs.name), "p%d", index);
    std::snprintf(cs.clanAbbrev, sizeof(cs.clanAbbrev), "TG");
    return cs;
}

} // namespace

std::vector<FuzzBytes> Fuzz_Seeds()
{
    player_state_t ps = {};
    ps.vehicleState.entity = 1023;
    ps.viewlocked_entNum = 1023;
    match_state_t match = {};
    const int32_t types[5] = {2, 3, 4, 12, 17};
    std::copy(types, types + 5, match.unarchivedState.scoreboardColumnTypes);
    player_state_t intermission = ps;
    intermission.pm_type = 6;
    return {
        Fuzz_Join({Snapshot(0), Record('P', ps), Record('M', match), Record('C', Client(0, 1, 1, 50)),
                   Record('C', Client(1, 2, 2, 40)), Record('C', Client(2, 9, 3, 40)), Frame(50),
                   Command("+ \"hello [{there\""), Command("j team"), Frame(50)}),
        Fuzz_Join({Snapshot(0), Record('P', intermission), Record('M', match), Record('C', Client(3, 1, 2, 10)),
                   Record('C', Client(17, 1, 1, 30)), Record('C', Client(17, 2, 18, -5)), Frame(50), Snapshot(50),
                   Record('P', ps), Frame(13000)}),
    };
}
