/*
 * Lets game-type scripts set and read the state of a match. A builtin reads its arguments and
 * writes to the level, to one of the two match-state blocks (archived and unarchived), or to a
 * config string or server command that carries the value to clients. Team scores and has-meat
 * values are held in the level first, and G_UpdateMatchState copies them into the unarchived
 * block, so that block lags behind the level until the copy runs. Flag, talk and column names from
 * scripts are looked up in the tables below, whose numbers go straight into the match state.
 */
#include "game/g_scr_match.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "game/g_client.h"
#include "game/g_csindex.h"
#include "game/g_item_drop.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "live/live_steam.h"
#include "live/live_session.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;

// The letter opens the team-score server command, the delay is in milliseconds, and the text size
// bounds the local copy of the north yaw config string.
enum : int {
    GAME_COMMAND_TEAM_SCORE = 'i',
    SLOW_MOTION_MAX_DELAY = 150,
    NORTH_YAW_TEXT_SIZE = 32,
};

// Chooses which of the two match-state blocks holds a flag's bit.
enum matchFlagWord_t { ARCHIVED, UNARCHIVED };

struct matchFlag_t {
    const char *name;
    matchFlagWord_t word;
    int bit;
};

// The bit numbers are unique across both words, not just within one, because G_GetMatchFlags ORs
// the words together. A new flag must take a number that neither word uses.
const matchFlag_t s_matchFlags[] = {
    {"radar_allies", ARCHIVED, 2},
    {"radar_axis", ARCHIVED, 3},
    {"bomb_timer", ARCHIVED, 5},
    {"bomb_timer_a", ARCHIVED, 6},
    {"bomb_timer_b", ARCHIVED, 7},
    {"ammocounterhide", ARCHIVED, 8},
    {"overtime", ARCHIVED, 14},
    {"final_killcam", UNARCHIVED, 0},
    {"round_end_killcam", UNARCHIVED, 1},
    {"enable_popups", UNARCHIVED, 4},
    {"hud_hardcore", UNARCHIVED, 9},
    {"pregame", UNARCHIVED, 10},
    {"cg_drawSpectatorMessages", UNARCHIVED, 11},
    {"disableIngameMenu", UNARCHIVED, 12},
    {"game_ended", UNARCHIVED, 13},
    {"hud_zombie", UNARCHIVED, 18},
};

// Here value is a ready mask, unlike the bit number in matchFlag_t, so it is ORed in without a
// shift.
struct talkFlag_t {
    const char *name;
    int value;
};

const talkFlag_t s_talkFlags[] = {
    {"EveryoneHearsEveryone", 1}, {"DeadChatWithDead", 2}, {"DeadChatWithTeam", 4}, {"DeadHearTeamLiving", 8},
    {"DeadHearAllLiving", 16},    {"DeadHearKiller", 32},  {"KillersHearVictim", 64},
};

// A name's position is the number stored as the column type, so reordering or inserting entries
// changes the meaning of the numbers after that point. Entry 0 marks an invalid column.
const char *const s_scoreboardColumnTypes[] = {
    "_invalid", "none",         "score",    "kills",      "deaths",     "assists",   "defends",
    "plants",   "defuses",      "returns",  "captures",   "destructions", "kdratio", "survived",
    "stabs",    "tomahawks",    "humiliated", "x2score",  "headshots",  "downs",     "revives",
    "agrkills", "hacks",        "pointstowin", "killsconfirmed", "killsdenied",
};

void SetOrClearBit(int32_t *word, int bit, bool on)
{
    // Bit 3 gives the mask 8; the other bits of the word keep their values in both branches.
    if (on)
        *word |= 1 << bit;
    else
        *word &= ~(1 << bit);
}

// The "winner" key of the game info, rewritten only when it changes.
void SetWinner(const char *value)
{
    // The edit is made on a local copy of the whole info string, so the other keys survive when it
    // is written back.
    char info[MAX_INFO_STRING];
    SV_GetConfigstring(CS_GAME_INFO, info, sizeof(info));
    if (!std::strcmp(Info_ValueForKey(info, "winner"), value))
        return;
    Info_SetValueForKey(info, "winner", value);
    SV_SetConfigstring(CS_GAME_INFO, info);
}

int ScoreboardColumnType(const char *name)
{
    // The search starts at 1, so a script cannot ask for "_invalid" by name. An unknown name
    // prints an error and yields 0, and the script keeps running.
    for (int i = 1; i < static_cast<int>(std::size(s_scoreboardColumnTypes)); ++i) {
        if (!std::strcmp(name, s_scoreboardColumnTypes[i]))
            return i;
    }
    Com_PrintError(CON_CHANNEL_SCRIPT, "Invalid param: %s is not a valid column type.\n", name);
    return 0;
}

float NorthYaw()
{
    char text[NORTH_YAW_TEXT_SIZE];
    SV_GetConfigstring(CS_NORTH_YAW, text, sizeof(text));
    // The yaw is kept as text in a config string. Text that does not start with a number reads as
    // 0 degrees.
    return static_cast<float>(std::atof(text));
}

match_state_archived_t &Archived()
{
    return level.matchState.archivedState;
}

match_state_unarchived_t &Unarchived()
{
    return level.matchState.unarchivedState;
}

// A time scale for the engine, inside the range of its time scale settings.
float TimeScaleArg(unsigned int index)
{
    constexpr float kLeast = 0.001f;
    constexpr float kMost = 10.0f;
    const float scale = Scr_GetFloat(INST, index);
    // Both limits are themselves allowed. The error is tied to the argument's index, so the script
    // writer sees which scale was wrong.
    if (scale < kLeast || scale > kMost)
        Scr_ParamErrorf(INST, index, "time scale %g is outside %g to %g", scale, kLeast, kMost);
    return scale;
}

} // namespace

void G_UpdateMatchState()
{
    // The loop includes TEAM_EIGHT; the slots below TEAM_ALLIES are not copied.
    for (int team = TEAM_ALLIES; team <= TEAM_EIGHT; ++team)
        Unarchived().teamScores[team] = level.teamScores[team];
    // Holds a single side, so the first team found in the order allies, axis, three wins: with
    // both allies and axis set the value is 1. It is 0 when none of the three is set.
    uint8_t meat = 0;
    if (level.teamHasMeat[TEAM_ALLIES])
        meat = 1;
    else if (level.teamHasMeat[TEAM_AXIS])
        meat = 2;
    else if (level.teamHasMeat[TEAM_THREE])
        meat = 3;
    Unarchived().sideHasMeat = meat;
}

// Only a slowdown is delayed. Going from 1.0 to 0.5 over 1000 ms gives a delay of 150 and a ramp
// of 850; over 100 ms the delay takes it all and the ramp is 0. Delay and ramp add up to the given
// duration.
void G_SlowMotionTimes(float start, float end, int durationMs, int *rampMs, int *delayMs)
{
    *delayMs = start > end ? std::min(durationMs, static_cast<int>(SLOW_MOTION_MAX_DELAY)) : 0;
    *rampMs = durationMs - *delayMs;
}

bool G_IsManualClientNameMode()
{
    return level.manualClientNames != 0;
}

unsigned int G_GetMatchFlags()
{
    return static_cast<unsigned int>(Archived().matchUIVisibilityFlags | Unarchived().matchUIVisibilityFlags);
}

void GScr_GetNorthYaw()
{
    Scr_AddFloat(INST, NorthYaw());
}

void GScr_SetWinningPlayer()
{
    // Players are stored as positive numbers and teams as negative ones in the same key. Adding 1
    // keeps entity 0 from being stored as 0: it becomes "1", while GScr_SetWinningTeam stores team
    // 2 as "-2".
    SetWinner(va("%i", GScr_GetEntity(0)->s.number + 1));
}

void GScr_SetWinningTeam()
{
    SetWinner(va("%i", -Scr_GetTeam(INST, 0)));
}

void GScr_GetTeamScore()
{
    Scr_AddInt(INST, level.teamScores[Scr_GetTeam(INST, 0)]);
}

void GScr_SetTeamScore()
{
    const int team = Scr_GetTeam(INST, 0);
    const int score = Scr_GetInt(INST, 1);
    level.teamScores[team] = score;
    // Clients get the new score at once by a command that may be dropped; the stored score also
    // reaches the match state through G_UpdateMatchState.
    SV_SendGameCommandToClient(-1, SV_CMD_CAN_IGNORE, va("%c %i %i", GAME_COMMAND_TEAM_SCORE, team, score));
    level.teamScoresChanged = 1;
}

void GScr_SetTeamHasMeat()
{
    level.teamHasMeat[Scr_GetTeam(INST, 0)] = Scr_GetInt(INST, 1);
}

void GScr_SetTeamSpyplane()
{
    const int value = Scr_GetInt(INST, 1);
    level.teamSpyplaneType[Scr_GetTeam(INST, 0)] = value;
}

void GScr_GetTeamSpyplane()
{
    Scr_AddInt(INST, level.teamSpyplaneType[Scr_GetTeam(INST, 0)]);
}

void GScr_SetTeamSatellite()
{
    level.teamSatelliteType[Scr_GetTeam(INST, 0)] = Scr_GetInt(INST, 1);
}

void GScr_GetTeamSatellite()
{
    Scr_AddInt(INST, level.teamSatelliteType[Scr_GetTeam(INST, 0)]);
}

void GScr_SetClientNameMode()
{
    const char *mode = Scr_GetString(INST, 0);
    if (!I_stricmp(mode, "auto_change"))
        level.manualClientNames = 0;
    else if (!I_stricmp(mode, "manual_change"))
        level.manualClientNames = 1;
    else
        Scr_Error(INST, "Unknown mode", false);
}

void GScr_UpdateClientNames()
{
    // Pending names are applied from here only in manual mode, which GScr_SetClientNameMode
    // switches on.
    if (!level.manualClientNames)
        Scr_Error(INST, "Only works in [manual_change] mode", false);
    for (int i = 0; i < level.maxclients; ++i) {
        clientSession_t &sess = g_clients[i].sess;
        // The comparison covers the whole buffer, so bytes after the terminator count as well.
        // Clients that are not fully connected are passed over.
        if (sess.connected != CON_CONNECTED || !std::memcmp(sess.pendingName, sess.cs.name, sizeof(sess.cs.name)))
            continue;
        // One byte less than the buffer is copied and the last one is set to zero, so a pending
        // name that fills the buffer is cut but still terminated. The userinfo update has to
        // follow, as it works on the new name.
        std::memcpy(sess.cs.name, sess.pendingName, sizeof(sess.cs.name) - 1);
        sess.cs.name[sizeof(sess.cs.name) - 1] = 0;
        G_ClientUpdateUserinfo(i);
    }
}

void GScr_GetTeamPlayersAlive()
{
    const int team = Scr_GetTeam(INST, 0);
    int count = 0;
    for (int i = 0; i < Dvar_GetInt(com_maxclients); ++i) {
        const game_entity_t *ent = &g_entities[i];
        // The condition adds 1 or 0. The order matters: the client pointer is tested before it is
        // followed, so a slot without a client counts as 0.
        count += ent->r.inuse && ent->client && ent->client->sess.cs.team == team && ent->health > 0;
    }
    Scr_AddInt(INST, count);
}

void GScr_GetDroppedWeapons()
{
    Scr_MakeArray(INST);
    // Empty slots are skipped, so the array has no gaps and its indices are not slot numbers. With
    // nothing dropped the script gets an empty array.
    for (int slot = 0; slot < MAX_DROPPED_WEAPONS; ++slot) {
        if (game_entity_t *item = G_GetDroppedWeapon(slot)) {
            GScr_AddEntity(item);
            Scr_AddArray(INST);
        }
    }
}

void GScr_SetBombTimer()
{
    const char *name = Scr_GetString(INST, 0);
    const int time = Scr_GetInt(INST, 1);
    // Either name of a bomb selects the same timer, and letter case does not matter.
    if (!I_stricmp(name, "A") || !I_stricmp(name, "primary"))
        Archived().bombTimer[0] = time;
    else if (!I_stricmp(name, "B") || !I_stricmp(name, "secondary"))
        Archived().bombTimer[1] = time;
    else
        Scr_Errorf(INST, "GScr_SetBombTimer: Unknown bomb timer name %s", name);
}

void GScr_SetRoundsPlayed()
{
    Archived().roundsPlayed = Scr_GetInt(INST, 0);
}

void GScr_SetInitialPlayersConnected()
{
    Unarchived().initialPlayersConnected = 1;
}

void GScr_SetMatchFlag()
{
    const char *name = Scr_GetString(INST, 0);
    const bool on = Scr_GetInt(INST, 1) != 0;
    // The first matching name ends the call, so the error below is reached only when no entry
    // matches. Setting "radar_axis" to 1 turns on bit 3, which is 8, in the archived word.
    for (const matchFlag_t &flag : s_matchFlags) {
        if (I_stricmp(name, flag.name))
            continue;
        int32_t *word = flag.word == ARCHIVED ? &Archived().matchUIVisibilityFlags
                                              : &Unarchived().matchUIVisibilityFlags;
        SetOrClearBit(word, flag.bit, on);
        return;
    }
    Scr_Errorf(INST, "GScr_SetMatchFlag: Couldn't find a matching bit for flag name : %s ", name);
}

void GScr_SetMatchTalkFlag()
{
    const char *name = Scr_GetString(INST, 0);
    const bool on = Scr_GetInt(INST, 1) != 0;
    for (const talkFlag_t &flag : s_talkFlags) {
        if (I_stricmp(name, flag.name))
            continue;
        if (on)
            Unarchived().talkFlags |= flag.value;
        else
            Unarchived().talkFlags &= ~flag.value;
        return;
    }
    Scr_Errorf(INST, "GScr_SetMatchTalkFlag: Couldn't find a matching bit for flag name : %s ", name);
}

void GScr_SetScoreboardColumns()
{
    // The script must pass a name for each column. A misspelled one leaves type 0 in its place and
    // the remaining columns are still set.
    for (int i = 0; i < MAX_SCOREBOARD_COLUMNS; ++i)
        Unarchived().scoreboardColumnTypes[i] = ScoreboardColumnType(Scr_GetString(INST, i));
}

void GScr_SetGameEndTime()
{
    SV_SetGameEndTime(Scr_GetInt(INST, 0));
}

void GScr_SetSlowMotion()
{
    const unsigned int count = Scr_GetNumParam(INST);
    if (!count)
        Scr_Error(INST, "SetSlowMotion requires at least 1 parameter.", false);
    const float start = TimeScaleArg(0);
    // Left-out arguments mean a return to normal speed over one second.
    const float end = count > 1 ? TimeScaleArg(1) : 1.0f;
    const int duration = count > 2 ? Scr_GetMsec(INST, 2) : 1000;
    // Clients are given the start time and the whole duration, while the server's own ramp below
    // uses the two parts from G_SlowMotionTimes.
    SV_SetConfigstring(CS_SLOW_MOTION, va("%i %i %g %g", level.time, duration, start, end));
    int ramp = 0;
    int delay = 0;
    G_SlowMotionTimes(start, end, duration, &ramp, &delay);
    Com_SetTimeScaleRampDelayed(start, end, ramp, delay);
    // A next-snapshot time already in the past makes each client due at once, so no one waits out
    // an interval scheduled before the speed changed.
    for (int i = 0; i < svs.clientCount; ++i)
        svs.clients[i].nextSnapshotTime = svs.time - 1;
}

void GScr_SetMapCenter()
{
    vec3_t center;
    Scr_GetVector(INST, 0, center);
    SV_SetMapCenter(center);
}

void GScr_SetMiniMap()
{
    const char *material = Scr_GetString(INST, 0);
    const float x1 = Scr_GetFloat(INST, 1);
    const float y1 = Scr_GetFloat(INST, 2);
    const float x2 = Scr_GetFloat(INST, 3);
    const float y2 = Scr_GetFloat(INST, 4);
    const float yaw = NorthYaw() * static_cast<float>(M_PI / 180.0);
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    // Turns the corner-to-corner diagonal into map width and height along the north direction.
    // With a north yaw of 90, corners (-1000, 1000) and (1000, -1000) give about 2000 by 2000.
    // With a yaw of 0 the same corners give a height of -2000 and are refused.
    level.compassMapWorldSize[0] = s * (x2 - x1) - c * (y2 - y1);
    level.compassMapWorldSize[1] = -c * (x2 - x1) - s * (y2 - y1);
    if (level.compassMapWorldSize[0] < 0.0f || level.compassMapWorldSize[1] < 0.0f)
        Scr_Error(INST,
                  "lower-right X and Y coordinates must be both south and east of upper-left X and Y coordinates in "
                  "terms of the northyaw",
                  false);
    level.compassMapUpperLeft[0] = x1;
    level.compassMapUpperLeft[1] = y1;
    // The quotes keep a material name with spaces in one piece. Clients get both corners as the
    // script gave them, not the computed size.
    SV_SetConfigstring(CS_MINIMAP, va("\"%s\" %f %f %f %f", material, x1, y1, x2, y2));
}

void GScr_SetDemoIntermissionPoint()
{
    vec3_t origin;
    vec3_t angles;
    Scr_GetVector(INST, 0, origin);
    Scr_GetVector(INST, 1, angles);
    // Both vectors are read first, so bad arguments show up even when no demo is being recorded;
    // the point is then simply dropped.
    if (Demo_ShouldRecord() && Demo_IsRecording())
        Demo_SetIntermissionPoint(origin, angles);
}

void GScr_GetAssignedTeam()
{
    // The lobby's team is a client slot's.
    const game_entity_t *player = GScr_GetEntity(0);
    if (!player->client)
        Scr_ParamError(INST, 0, va("entity %i is not a player", player->s.number));
    Scr_AddTeam(INST, SV_GetAssignedTeam(player->s.number));
}

void GScr_GetCustomTeamName()
{
    const int team = Scr_GetInt(INST, 0);
    // Outside a league match, or when the team has no custom name, the call ends without pushing a
    // value, so scripts must allow for an undefined result.
    if (!Com_GameMode_IsMode(GAMEMODE_LEAGUE_MATCH))
        return;
    if (const char *name = SV_GetCustomTeamName(team))
        Scr_AddString(INST, name);
}

void GScr_SetHostMigrationStatus()
{
    if (Scr_GetInt(INST, 0)) {
        // Setting the status again while it is active restarts the recorded start time. Clearing
        // it leaves the old start time in place, so that time means something only while the flag
        // is set.
        level.hostMigrationActive = 1;
        level.hostMigrationStart = level.time;
    } else {
        level.hostMigrationActive = 0;
    }
}

bool G_IsHostMigrationStatusSet()
{
    return level.hostMigrationActive != 0;
}

void GScr_StartHostMigration()
{
    // The command is only queued here and runs when the command buffer is next executed, so the
    // script goes on first. The newline ends the command.
    Cbuf_AddText(Com_LocalClients_GetPrimary(), "hostmigration_start\n");
}

void GScr_ChangeAdvertisedStatus()
{
    Session_SetAdvertised(Scr_GetInt(INST, 0) != 0);
}
