/*
 * Stateless text helpers: a bounded string copy, and a linear search that turns a lobby error code
 * into its name.
 */
#include "nb/nb_string.h"

#include <cstring>

#include "Nimbrel/bdLobby/bdLobbyErrorCodes.h"

uint32_t bdStrlcpy(char *destination, const char *source, uint32_t size)
{
    // The source is measured first even when nothing is copied, so it must be a terminated string.
    // With "hello" and size 4, "hel" and a NUL are written and 5 is returned.
    const size_t length = std::strlen(source);
    if (destination && size > 0) {
        const size_t copied = length < size - 1 ? length : size - 1;
        std::memcpy(destination, source, copied);
        destination[copied] = 0;
    }
    return static_cast<uint32_t>(length);
}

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

const char *nbErrorCodeToString(int code)
{
    for (const LobbyErrorName &entry : s_lobbyErrorNames) {
        // Compared as unsigned, because the table holds uint32_t codes while callers pass an int.
        if (entry.code == static_cast<uint32_t>(code))
            return entry.name;
    }
    return "Unknown bdLobbyErrorCode";
}
