#pragma once
// Result codes of the lobby services, shared by tasks, services and the game's online layer.
// Codes not named here come from the servers and are stored as they arrive.
#include <cstdint>

enum bdLobbyErrorCode : uint32_t {
    BD_NO_ERROR = 0,
    BD_SEND_FAILED = 3,
    BD_HANDLE_TASK_FAILED = 4,
    BD_START_TASK_FAILED = 5,
    BD_CONNECTION_RESET = 109,
    // The server's answer that the result follows later as a push message.
    BD_ASYNCHRONOUS_ERROR = 200,
    BD_AUTH_NO_ERROR = 700,
    // The user ticket did not decrypt to the ticket magic.
    BD_AUTH_BAD_TICKET = 706,
    BD_AUTH_UNKNOWN_ERROR = 715,
    BD_AUTH_INCORRECT_PASSWORD = 716,
    BD_CONTENTSTREAMING_HTTP_ERROR = 2020,
    BD_CONTENTSTREAMING_FAILED_TO_START_HTTP = 2021,
};
