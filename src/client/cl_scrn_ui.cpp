// The menus' start and stop and what the menus ask of the client's connection and snapshot.
#include "client/cl_scrn.h"

#include <cmath>
#include <cstring>

#include "client/cl_keyevents.h"
#include "client/client.h"
#include "database/db_zones.h"
#include "gfx_d3d/r_rendercmds.h"
#include "platform/user32/user32.h"
#include "qcommon/com_localclients.h"
#include "ui/ui_main.h"
#include "ui/ui_menus.h"
#include "universal/q_shared.h"
#include "win32/win_input.h"

namespace {

// The values are bits: 3 is name (1) plus tag (2). CL_FormatPlayerName relies on this to drop the
// tag by masking.
enum PlayerNameMode : int {
    PLAYER_NAME = 1,
    PLAYER_CLAN_TAG = 2,
    PLAYER_CLAN_TAG_AND_NAME = 3,
};

// The name and tag come from the network: bounded by their fields, not by a terminator.
void CL_FormatPlayerName(const client_state_t &client, int mode, char *buffer, int size)
{
    const int nameSize = static_cast<int>(sizeof(client.name));
    const int tagSize = static_cast<int>(sizeof(client.clanAbbrev));
    // Without a tag, mode 3 becomes 1 and gives the bare name instead of "[]Bob". Mode 2 becomes 0
    // and ends in the last branch, which writes an empty string.
    if (!client.clanAbbrev[0])
        mode &= ~PLAYER_CLAN_TAG;
    // The precision stops the read at the end of the field even if no terminator was sent, and
    // size bounds the write. Tag "ABC" and name "Bob" in mode 3 give "[ABC]Bob".
    if (mode == PLAYER_NAME)
        I_snprintf(buffer, size, "%.*s", nameSize, client.name);
    else if (mode == PLAYER_CLAN_TAG)
        I_snprintf(buffer, size, "[%.*s]", tagSize, client.clanAbbrev);
    else if (mode == PLAYER_CLAN_TAG_AND_NAME)
        I_snprintf(buffer, size, "[%.*s]%.*s", tagSize, client.clanAbbrev, nameSize, client.name);
    else
        buffer[0] = 0;
}

// The first client state of the current snapshot with that client number; null when none.
const client_state_t *CL_FindSnapshotClient(int localClientNum, int clientNum)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // parseClientCount is the divisor of the index below, so zero has to be turned away here along
    // with a missing or invalid snapshot.
    if (!cl || !cl->snap.valid || cl->snap.numClients <= 0 || !cl->parseClients || cl->parseClientCount <= 0)
        return nullptr;
    // Capped at the ring's size; a larger count would only wrap round and visit the same entries
    // again.
    const int count = cl->snap.numClients < cl->parseClientCount ? cl->snap.numClients : cl->parseClientCount;
    for (int i = 0; i < count; ++i) {
        // parseClients is a ring and parseClientsNum the running number of the snapshot's first
        // entry. With 32 slots and a start of 30, the entries are 30, 31, 0, 1 and so on. The
        // unsigned conversion keeps the index from going negative.
        const unsigned index = static_cast<unsigned>(cl->snap.parseClientsNum + i) %
                               static_cast<unsigned>(cl->parseClientCount);
        if (cl->parseClients[index].clientIndex == clientNum)
            return &cl->parseClients[index];
    }
    return nullptr;
}

bool CL_CopySnapshotClientName(int localClientNum, int clientNum, int mode, char *buffer, int size)
{
    // A buffer without room is left untouched. Otherwise it is emptied before the lookup, so a
    // failed lookup leaves a valid empty string.
    if (size <= 0)
        return false;
    buffer[0] = 0;
    const client_state_t *client = CL_FindSnapshotClient(localClientNum, clientNum);
    if (!client)
        return false;
    CL_FormatPlayerName(*client, mode, buffer, size);
    // Colour codes go after formatting, so they still count towards size while the text is cut to
    // fit.
    I_StripColorCodes(buffer);
    return true;
}

} // namespace

void CL_InitUI()
{
    UI_Init();
    DB_SyncXAssets();
    // Set only after the menus are initialised and the assets synced. A refresh that runs before
    // this point shows the loading indicator instead of calling into half-started menus.
    cls.uiStarted = 1;
    R_RestartRemoteScreenUpdates(R_FlushRemoteScreenUpdates());
}

bool CL_ShutdownUI()
{
    if (!cls.uiStarted)
        return false;
    // The mask is the complement of CATCH_UI, every bit set except that one, and it is applied to
    // the primary or first local client only.
    Key_RemoveCatcher(Com_LocalClients_GetPrimaryOrFirst(), ~static_cast<uint32_t>(CATCH_UI));
    UI_Shutdown(0);
    cls.uiStarted = 0;
    return true;
}

void CL_GetClientState(int localClientNum, ClientUIState *state)
{
    *state = ClientUIState{};
    state->connState = CL_GetLocalClientConnectionState(localClientNum);
    // The server name comes from the state shared by all local clients, so it is filled even
    // without a connection record. The fields below then keep the zeros assigned at the top.
    I_strlcpy(state->servername, cls.servername, sizeof(state->servername));
    if (const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum)) {
        state->connectPacketCount = clc->connectPacketCount;
        I_strlcpy(state->messageString, clc->serverMessage, sizeof(state->messageString));
        state->areTexturesLoaded = clc->areTexturesLoaded;
    }
}

bool CL_GetClientName(int localClientNum, int clientNum, char *buffer, int size, bool withClanTag)
{
    return CL_CopySnapshotClientName(localClientNum, clientNum, withClanTag ? PLAYER_CLAN_TAG_AND_NAME : PLAYER_NAME,
                                     buffer, size);
}

// A client found without a tag still returns true, with an empty buffer; false means that the
// lookup failed or the buffer had no size.
bool CL_GetClientClanTag(int localClientNum, int clientNum, char *buffer, int size)
{
    return CL_CopySnapshotClientName(localClientNum, clientNum, PLAYER_CLAN_TAG, buffer, size);
}

float CL_GetMenuBlurRadius(int localClientNum)
{
    // The started check comes first so that neither the key state nor the menu context is
    // consulted before CL_InitUI. A negative stored radius is returned as its magnitude, -4 as 4.
    if (!cls.uiStarted || !Key_IsCatcherActive(localClientNum, CATCH_UI))
        return 0.0f;
    return std::fabs(UI_GetContext(localClientNum)->blurRadiusOut);
}

static bool s_systemCursorShown = false;

// Through the input layer, which records the request the frame's present keeps.
void CL_ShowSystemCursor(bool show)
{
    // Only a change is passed on: two calls with true in a row reach the input layer once, so one
    // call with false undoes them.
    if (show != s_systemCursorShown)
        IN_ShowCursor(show);
    s_systemCursorShown = show;
}

bool CL_IsSystemCursorShown()
{
    return s_systemCursorShown;
}

void CL_SetCursorPos(int x, int y)
{
    IN_SetCursorPos(x, y);
}

void CL_PostSetCursor()
{
    // GetActiveWindow answers for the calling thread, so this has to run on the thread that owns
    // the game window. The message is queued and handled later, not during this call.
    PostMessageA(GetActiveWindow(), WM_SETCURSOR, 0, 0);
}
