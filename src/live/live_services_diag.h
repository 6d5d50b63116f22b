#pragma once
// What the telemetry recorder and the task manager ask of the online layer before it exists:
// the server identity's name and user id, the names of lobby error codes, and the event log.
// No lobby connection exists, so no controller has a remote task manager and nothing is sent
// (unless a test stands in for the event log).
#include <cstdint>

#include "Nimbrel/bdLobby/bdLobbyErrorCodes.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTask.h"

// Copies the server identity's name (at most size - 1 characters, always terminated).
void Live_GetGamertag(int controller, char *buffer, int size);
// The 64-bit user id of the server identity (0 when unknown).
void Live_GetXuidForController(int controller, uint64_t *xuid);
// The name of a lobby error code, else "Unknown bdLobbyErrorCode".
const char *nbErrorCodeToString(int code);
// Records one binary event with the online event log; null when the controller has no remote
// task manager (not connected).
bdReference<bdRemoteTask> Live_RecordBinaryEvent(int controller, int category, const uint8_t *data, int size);

// Test-only: an event log standing in for the online one (null: none). It returns true when it
// took the event; the caller then gets a finished remote task.
using LiveTestEventLog = bool (*)(int controller, int category, const uint8_t *data, int size);
void Live_SetTestEventLog(LiveTestEventLog eventLog);
