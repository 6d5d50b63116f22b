/*
 * The builtins take their arguments from the server's script stack and turn them into queued
 * console commands, game commands to clients, vote config strings or a value pushed back to the
 * script. The calls that end the level share level.exitLevel: RequireNoExit raises an error when
 * an end is already asked for, and only then is the new state claimed and the work started.
 * GScr_KillServer skips that test and overrides an earlier end. Queued commands run when the
 * command buffer is next executed, not inside the call.
 */
#include "game/g_scr_levelflow.h"

#include <iterator>

#include "client_mp/party_members.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "ddl/livestats.h"
#include "game/g_cmds.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_misc.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_main.h"
#include "game/g_spawn.h"
#include "live/live_fileshare.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "server/sv_game.h"
#include "server/sv_hostquit.h"
#include "server/sv_init.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;

enum : int {
    MESSAGE_SIZE = 1024,
    // The first character of a game command tells the client which command it is.
    GAME_COMMAND_ANNOUNCEMENT = ')',
    GAME_COMMAND_CLIENT_PRINT = 'O',
    FAKE_REMOTE_CLIENTS = 3,
    GAME_MODE_LOCAL = 2,
};

// A name's place here is the number the script gets, so the order matters: "zstandard" gives 2.
const char *const s_zombiesGameTypes[] = {"zgrief", "zclassic", "zstandard", "zcleansed"};

void QueueCommand(const char *text)
{
    // Text is appended to what the buffer already holds, so a command needs its own newline to end
    // it.
    Cbuf_AddText(Com_LocalClients_GetPrimary(), text);
}

// The level may be ended once: the error names the end already asked for.
void RequireNoExit(int sameState, const char *sameMessage)
{
    if (level.exitLevel == EXIT_LEVEL_NONE)
        return;
    Scr_Error(INST, level.exitLevel == sameState ? sameMessage : "exitlevel already called", false);
}

// The last argument is a number and the ones from firstPart up to it make the text. With ("a",
// "b", 5) and firstPart 0, last is 2: arguments 0 and 1 form the message and 5 follows it in the
// command. Client number -1 sends to everyone.
void SendAnnouncement(int clientNum, int firstPart)
{
    const int last = static_cast<int>(Scr_GetNumParam(INST)) - 1;
    char message[MESSAGE_SIZE];
    Scr_ConstructMessageString(firstPart, last - 1, "Announcement", message, sizeof(message));
    SV_SendGameCommandToClient(clientNum, SV_CMD_CAN_IGNORE,
                               va("%c \"%s\" %i", GAME_COMMAND_ANNOUNCEMENT, message, Scr_GetInt(INST, last)));
}

void SetIntConfigstring(int index, int value)
{
    SV_SetConfigstring(index, va("%i", value));
}

} // namespace

// Falls through from firstIndex to the last vote string, which needs the indices to rise in the
// order time, yes, no. A setter publishes its own argument and then calls this with the next
// index, so the later strings are refreshed from level: after a new yes count only the no count is
// written again.
void G_WriteVoteConfigstrings(int firstIndex)
{
    if (firstIndex <= CS_VOTE_TIME)
        SetIntConfigstring(CS_VOTE_TIME, level.voteTime);
    if (firstIndex <= CS_VOTE_YES)
        SetIntConfigstring(CS_VOTE_YES, level.voteYes);
    SetIntConfigstring(CS_VOTE_NO, level.voteNo);
}

void GScr_MapRestart()
{
    RequireNoExit(EXIT_LEVEL_RESTART, "map_restart already called");
    level.exitLevel = EXIT_LEVEL_RESTART;
    G_SetSavePersist(Scr_GetOptionalInt(INST, 0, 0));
    QueueCommand("fast_restart\n");
}

// Queues a full map_restart where GScr_MapRestart queues fast_restart, and leaves the save-persist
// setting as it is.
void GScr_MissionFailed()
{
    RequireNoExit(EXIT_LEVEL_RESTART, "map_restart already called");
    level.exitLevel = EXIT_LEVEL_RESTART;
    QueueCommand("map_restart\n");
}

// A refused name returns before exitLevel is touched, so the script can still end the level
// another way.
void GScr_Map()
{
    const char *name = Scr_GetString(INST, 0);
    // A name the console line could be cut at never reaches the command buffer.
    if (!G_IsSafeCommandArg(name) || !SV_MapExists(name))
        return;
    RequireNoExit(EXIT_LEVEL_MAP, "map already called");
    level.exitLevel = EXIT_LEVEL_MAP;
    G_SetSavePersist(Scr_GetOptionalInt(INST, 1, 0));
    QueueCommand(va("map %s\n", name));
}

void GScr_ExitLevel()
{
    RequireNoExit(EXIT_LEVEL_RESTART, "map_restart already called");
    level.exitLevel = EXIT_LEVEL_EXIT;
    G_SetSavePersist(Scr_GetOptionalInt(INST, 0, 0));
    // Both calls act at once instead of going through the command buffer, so the state and the
    // save-persist setting must be in place first.
    SV_HostQuitMatch();
    ExitLevel();
}

void GScr_KillServer()
{
    level.exitLevel = EXIT_LEVEL_EXIT;
    G_SetSavePersist(0);
    // Without a running server just the exit state changes. Otherwise the stop is requested by a
    // flag, not carried out here.
    if (sv_running && Dvar_GetBool(sv_running)) {
        sv.killServer = true;
        sv.killReason = "EXE_SERVERKILLED";
    }
}

void GScr_AddTestClient()
{
    // When no bot could be added nothing is pushed for the script.
    if (game_entity_t *bot = SV_AddTestClient())
        GScr_AddEntity(bot);
}

void GScr_Kick()
{
    QueueCommand(va("tempBanClient %i\n", Scr_GetInt(INST, 0)));
}

void GScr_Ban()
{
    QueueCommand(va("banClient %i\n", Scr_GetInt(INST, 0)));
}

void GScr_SetVoteString()
{
    SV_SetConfigstring(CS_VOTE_STRING, Scr_GetString(INST, 0));
    G_WriteVoteConfigstrings(CS_VOTE_TIME);
}

void GScr_SetVoteTime()
{
    SetIntConfigstring(CS_VOTE_TIME, Scr_GetInt(INST, 0));
    G_WriteVoteConfigstrings(CS_VOTE_YES);
}

void GScr_SetVoteYesCount()
{
    SetIntConfigstring(CS_VOTE_YES, Scr_GetInt(INST, 0));
    G_WriteVoteConfigstrings(CS_VOTE_NO);
}

void GScr_SetVoteNoCount()
{
    SetIntConfigstring(CS_VOTE_NO, Scr_GetInt(INST, 0));
}

void GScr_Announcement()
{
    SendAnnouncement(-1, 0);
}

void GScr_ClientAnnouncement()
{
    // Argument 0 is the player, so the text starts at argument 1.
    SendAnnouncement(GScr_GetEntity(0)->s.number, 1);
}

void GScr_AllClientsPrint()
{
    SV_SendGameCommandToClient(-1, SV_CMD_CAN_IGNORE,
                               va("%c \"%s\"", GAME_COMMAND_CLIENT_PRINT, Scr_GetString(INST, 0)));
}

void GScr_ClientPrint()
{
    const int clientNum = GScr_GetEntity(0)->s.number;
    SV_SendGameCommandToClient(clientNum, SV_CMD_CAN_IGNORE,
                               va("%c \"%s\"", GAME_COMMAND_CLIENT_PRINT, Scr_GetString(INST, 1)));
}

void GScr_MapExists()
{
    Scr_AddInt(INST, SV_MapExists(Scr_GetString(INST, 0)));
}

void GScr_IsValidGameType()
{
    Scr_AddInt(INST, Scr_IsValidGameType(Scr_GetString(INST, 0)));
}

// Zombies game types by their place in the zombies list, the others by their place in the stats
// definition.
void GScr_GetGameTypeEnumFromName()
{
    const char *name = Scr_GetNumParam(INST) ? Scr_GetString(INST, 0) : "unknown";
    if (Com_SessionMode_IsZombiesGame()) {
        for (int i = 0; i < static_cast<int>(std::size(s_zombiesGameTypes)); ++i) {
            if (!I_stricmp(name, s_zombiesGameTypes[i])) {
                Scr_AddInt(INST, i);
                return;
            }
        }
    } else if (const int index = LiveStats_GetGametypeIndex(name); index >= 0) {
        Scr_AddInt(INST, index);
        return;
    }
    // Reached when neither lookup found the name, as both return on success.
    Scr_Errorf(INST, "GetGameTypeEnumFromName: Invalid gametype parameter: '%s' supplied to GetGameTypeEnumFromName",
               name);
}

void GScr_NumRemoteClients()
{
    if (Com_SessionMode_IsOnlineGame() || Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK)) {
        // One member is left out of the count: a party of 4 gives 3. A party of 1 or none falls
        // through to the answer below.
        const int members = Party_CountMembersEvenIfInactive(0);
        if (members > 1) {
            Scr_AddInt(INST, members - 1);
            return;
        }
    }
    // The fake count needs sv_FakeRemoteClient on and sv_SnapshotPeek off or not registered.
    const bool fake = !(sv_SnapshotPeek && Dvar_GetBool(sv_SnapshotPeek)) && Dvar_IsOnByName("sv_FakeRemoteClient");
    Scr_AddInt(INST, fake ? FAKE_REMOTE_CLIENTS : 0);
}

void GScr_IsSplitscreen()
{
    Scr_AddInt(INST, 0);
}

void GScr_IsLocalGame()
{
    Scr_AddInt(INST, Com_GameMode_IsMode(GAME_MODE_LOCAL));
}

void GScr_IsGlobalStatsServer()
{
    Scr_AddInt(INST, !Dvar_IsOnByName("sv_forceunranked"));
}

void GScr_GetUTC()
{
    Scr_AddInt(INST, static_cast<int>(LiveStorage_GetUTCTime()));
}

void GScr_EndLobby()
{
    QueueCommand("xpartydisbandafterround\n");
}

void GScr_ResetTimeout()
{
    Scr_ResetTimeout(INST);
}
