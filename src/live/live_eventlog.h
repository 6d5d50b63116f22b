#pragma once
// Events recorded with the online services' event log through the controller's lobby
// connection.
#include <cstdint>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTask.h"

// Records one binary event (the bytes are copied into the request); the remote task, null while
// the controller has no lobby connection (and so no task manager).
bdReference<bdRemoteTask> Live_RecordBinaryEvent(int controller, int category, const uint8_t *data, int size);

// Test-only: an event log standing in for the online one (null: none). It returns true when it
// took the event; the caller then gets a finished remote task.
using LiveTestEventLog = bool (*)(int controller, int category, const uint8_t *data, int size);
void Live_SetTestEventLog(LiveTestEventLog eventLog);
