/*
 * Answers gamertag and user id queries for the server, and turns lobby error codes into names by
 * searching a fixed table.
 */
#include "live/live_services_diag.h"

#include "live/live_base.h"
#include "universal/q_shared.h"
#include "win32/win_identity.h"

namespace {
struct LobbyErrorName {
    uint32_t code;
    const char *name;
};
} // namespace

// The lobby error codes the online library names.
static const LobbyErrorName s_lobbyErrorNames[] = {
    {BD_NO_ERROR, "BD_NO_ERROR"},
    {BD_SEND_FAILED, "BD_SEND_FAILED"},
    {BD_HANDLE_TASK_FAILED, "BD_HANDLE_TASK_FAILED"},
    {BD_START_TASK_FAILED, "BD_START_TASK_FAILED"},
    {BD_CONNECTION_RESET, "BD_CONNECTION_RESET"},
    {BD_ASYNCHRONOUS_ERROR, "BD_ASYNCHRONOUS_ERROR"},
    {BD_AUTH_NO_ERROR, "BD_AUTH_NO_ERROR"},
    {BD_AUTH_BAD_TICKET, "BD_AUTH_BAD_TICKET"},
    {BD_AUTH_UNKNOWN_ERROR, "BD_AUTH_UNKNOWN_ERROR"},
    {BD_AUTH_INCORRECT_PASSWORD, "BD_AUTH_INCORRECT_PASSWORD"},
};

// The controller index plays no part: each one gets the server id text of the identity, cut to
// size.
void Live_GetGamertag(int controller, char *buffer, int size)
{
    I_strlcpy(buffer, Sys_GetIdentityParam(IDENTITY_PARAM_SERVERID), size);
}

void Live_GetXuidForController(int controller, uint64_t *xuid)
{
    *xuid = Live_IsSignedIn(controller) ? Live_GetXuid(controller) : 0;
}

const char *nbErrorCodeToString(int code)
{
    for (const LobbyErrorName &entry : s_lobbyErrorNames) {
        // Compared as unsigned, so a code with its top bit set, which arrives as a negative int,
        // can still match its entry. The names are string literals, which the caller must not
        // free.
        if (entry.code == static_cast<uint32_t>(code))
            return entry.name;
    }
    return "Unknown bdLobbyErrorCode";
}
