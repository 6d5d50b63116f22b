#pragma once
// What the telemetry recorder and the task manager ask of the online layer: the server
// identity's name and user id and the names of lobby error codes.
#include <cstdint>

#include "Nimbrel/bdLobby/bdLobbyErrorCodes.h"

// Copies the server identity's name (at most size - 1 characters, always terminated).
void Live_GetGamertag(int controller, char *buffer, int size);
// The 64-bit user id of the server identity (0 when unknown).
void Live_GetXuidForController(int controller, uint64_t *xuid);
// The name of a lobby error code, else "Unknown bdLobbyErrorCode".
const char *nbErrorCodeToString(int code);
