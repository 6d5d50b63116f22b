#include "client/cl_cgame_servercmds.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "cgame/cscr_mp_clientfields.h"
#include "client/cl_connection.h"
#include "client/cl_console.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "ddl/livestats_client.h"
#include "demo/demo.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

namespace {

enum : int {
    CS_SYSTEMINFO_INDEX = 1,
    CS_SERVERID_INDEX = 3,
};

// A long config string is assembled from its pieces here. A join is open from its first piece
// to its last, for the index the first piece named; the joined text is handled once.
char s_bigConfigString[BIG_INFO_STRING];
char s_bigConfigIndex[CLIENT_SERVER_COMMAND_SIZE];
bool s_bigConfigOpen;

bool ShowServerCommands()
{
    const dvar_t *show = Dvar_FindVar("cl_showServerCommands");
    return show && Dvar_GetBool(show);
}

// The text is tokenized again as code, index and the rest of the text as it stands (a config
// string's text keeps its spaces and quotes).
void Retokenize(const char *text)
{
    Cmd_PopArgs();
    Cmd_PushArgsRaw(text, 3);
}

void CloseBigConfigString()
{
    s_bigConfigOpen = false;
    s_bigConfigIndex[0] = 0;
}

// Appends token 2 to the long config string; past its size the connection ends. A piece with no
// join open, or for another index than the open one, ends it too: the text it would add to is
// not its own.
void AppendBigConfigString()
{
    if (!s_bigConfigOpen || std::strcmp(s_bigConfigIndex, Cmd_Argv(1)) != 0) {
        char index[CLIENT_SERVER_COMMAND_SIZE];
        I_strlcpy(index, Cmd_Argv(1), sizeof(index));
        Cmd_PopArgs();
        s_bigConfigString[0] = 0;
        CloseBigConfigString();
        Com_Error(ERR_DROP, "\x15"
                            "bcs piece for configstring %s without its first piece",
                  index);
    }
    const size_t used = std::strlen(s_bigConfigString);
    const char *piece = Cmd_Argv(2);
    const size_t length = std::strlen(piece);
    if (used + length >= sizeof(s_bigConfigString)) {
        Cmd_PopArgs();
        s_bigConfigString[0] = 0;
        CloseBigConfigString();
        Com_Error(ERR_DROP, "\x15"
                            "bcs exceeded BIG_INFO_STRING");
    }
    std::memcpy(s_bigConfigString + used, piece, length + 1);
}

void ClearUserCommands(int localClientNum)
{
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum))
        std::memset(cl->cmds, 0, sizeof(cl->cmds));
}

} // namespace

void CL_ClearBigConfigString()
{
    s_bigConfigString[0] = 0;
    CloseBigConfigString();
}

void CL_PrintServerCommands(int localClientNum)
{
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        return;
    for (int slot = 0; slot < CLIENT_SERVER_COMMANDS; ++slot)
        Com_PrintError(CON_CHANNEL_ERROR, "cmd %5d: '%s'\n", slot, clc->serverCommands[slot]);
}

bool CL_CGameNeedsServerCommand(int localClientNum, int serverCommandNumber)
{
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        return false;
    const bool demoPlaying = Demo_IsPlaying();
    if (static_cast<int64_t>(clc->serverCommandSequence) - serverCommandNumber >= CLIENT_SERVER_COMMANDS) {
        // A film or an effects-editing session may skip commands; they are just gone.
        if (demoPlaying || CG_IsCreateFxEnabled())
            return false;
        Com_PrintError(CON_CHANNEL_ERROR, "===== CL_CGameNeedsServerCommand =====\n");
        Com_PrintError(CON_CHANNEL_ERROR, "serverCommandNumber: %d\n",
                       serverCommandNumber & (CLIENT_SERVER_COMMANDS - 1));
        CL_PrintServerCommands(localClientNum);
        Com_Error(ERR_DROP, "\x15"
                            "CL_CGameNeedsServerCommand: \x14"
                            "EXE_ERR_RELIABLE_CYCLED_OUT");
        return false;
    }
    if (serverCommandNumber > clc->serverCommandSequence) {
        if (demoPlaying)
            return false;
        Com_Error(ERR_DROP, "\x15"
                            "CL_CGameNeedsServerCommand: \x14"
                            "EXE_ERR_NOT_RECEIVED");
        return false;
    }
    clc->lastExecutedServerCommand = serverCommandNumber;
    const char *text = clc->serverCommands[serverCommandNumber & (CLIENT_SERVER_COMMANDS - 1)];
    if (ShowServerCommands())
        Com_DPrintf(CON_CHANNEL_CLIENT, "serverCommand: %i : %s\n", serverCommandNumber, text);
    Cmd_PushArgs(text);
    for (;;) {
        const char code = Cmd_Argv(0)[0];
        switch (code) {
        case '%':
            Retokenize(text);
            I_snprintf(s_bigConfigString, sizeof(s_bigConfigString), "%c %s %s", '2', Cmd_Argv(1), Cmd_Argv(2));
            I_strlcpy(s_bigConfigIndex, Cmd_Argv(1), sizeof(s_bigConfigIndex));
            s_bigConfigOpen = true;
            Cmd_PopArgs();
            return false;
        case '&':
            Retokenize(text);
            AppendBigConfigString();
            Cmd_PopArgs();
            return false;
        case '\'':
            Retokenize(text);
            AppendBigConfigString();
            Cmd_PopArgs();
            // The joined text is handled as the config-string change its first piece began; the
            // join is closed first, so no later piece adds to it again.
            CloseBigConfigString();
            text = s_bigConfigString;
            Cmd_PushArgs(text);
            continue;
        case '2':
            Retokenize(text);
            CL_ConfigstringModified(localClientNum);
            return true;
        case '5': {
            if (!demoPlaying && !Demo_IsStopping())
                LiveStats_OnServerDisconnect(Com_LocalClient_GetControllerIndex(localClientNum));
            if (Cmd_Argc() >= 2) {
                char reason[CLIENT_SERVER_COMMAND_SIZE];
                I_strlcpy(reason, Cmd_Argv(1), sizeof(reason));
                Cmd_PopArgs();
                if (!demoPlaying)
                    CL_HandleDisconnectMessage(reason);
            } else {
                Cmd_PopArgs();
                if (!demoPlaying)
                    Com_Error(ERR_SERVERDISCONNECT, "EXE_SERVER_DISCONNECTED");
            }
            Cmd_PushArgs(text);
            return true;
        }
        case 'J':
        case 'U':
            Con_ClearGameWindows(localClientNum);
            ClearUserCommands(localClientNum);
            return true;
        case 'e':
            Cmd_PopArgs();
            Cmd_PushArgs(text);
            return true;
        default:
            return true;
        }
    }
}

void CL_ConfigstringModified(int localClientNum)
{
    const PixNamedEventScope event("CL_ConfigstringModified");
    const char *indexText = Cmd_Argv(1);
    char *end = nullptr;
    const long index = std::strtol(indexText, &end, 10);
    if (!indexText[0] || index < 0 || index >= CLIENT_GAMESTATE_STRINGS) {
        Com_Error(ERR_DROP, "\x15"
                            "configstring > MAX_CONFIGSTRINGS");
        return;
    }
    // The system info comes only with the game state.
    if (index == CS_SYSTEMINFO_INDEX)
        return;
    const char *text = Cmd_Argv(2);
    clientGameStateStrings_t &gameState = cls.gameState;
    const int offset = gameState.stringOffsets[index];
    const char *current = offset > 0 && offset < CLIENT_GAMESTATE_DATA_SIZE ? gameState.stringData + offset : "";
    if (!std::strcmp(current, text)) {
        if (index == CS_SERVERID_INDEX) {
            const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
            if (cl && cl->serverId != std::atoi(text))
                CL_ReadServerId(localClientNum);
        }
        return;
    }
    // The store is packed again in index order with the new text in its place.
    const std::unique_ptr<clientGameStateStrings_t> old = std::make_unique<clientGameStateStrings_t>(gameState);
    std::memset(gameState.stringOffsets, 0, sizeof(gameState.stringOffsets));
    std::memset(gameState.stringData, 0, sizeof(gameState.stringData));
    gameState.dataCount = 1;
    for (int i = 0; i < CLIENT_GAMESTATE_STRINGS; ++i) {
        const char *string = text;
        if (i != index) {
            const int oldOffset = old->stringOffsets[i];
            string = oldOffset > 0 && oldOffset < CLIENT_GAMESTATE_DATA_SIZE ? old->stringData + oldOffset : "";
        }
        if (!string[0])
            continue;
        const size_t room = static_cast<size_t>(CLIENT_GAMESTATE_DATA_SIZE - gameState.dataCount);
        const size_t length = strnlen(string, room);
        if (length + 1 > room) {
            // The store is left as it was.
            gameState = *old;
            Com_Error(ERR_DROP, "\x15MAX_GAMESTATE_CHARS exceeded");
            return;
        }
        gameState.stringOffsets[i] = gameState.dataCount;
        std::memcpy(gameState.stringData + gameState.dataCount, string, length + 1);
        gameState.dataCount += static_cast<int32_t>(length + 1);
    }
    gameState.stringChanged[index] = com_frameCount;
    if (index == CS_SERVERID_INDEX)
        CL_ReadServerId(localClientNum);
}
