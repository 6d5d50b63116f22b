#pragma once
// Events recorded with the online services' event log through the controller's lobby
// connection.
#include <cstdint>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTask.h"

// Records one binary event (the bytes are copied into the request); the remote task, null while
// the controller has no lobby connection (and so no task manager).
bdReference<bdRemoteTask> Live_RecordBinaryEvent(int controller, int category, const uint8_t *data, int size);

enum : int {
    NB_EVENT_TYPE_TEXT = 0,
    NB_EVENT_TYPE_BINARY = 1,
};
// One event of the server (controller 0) in the online event log: its bytes binary, or text of
// at most size characters; nothing while the server has no lobby connection.
void nbRecordBinaryEvent(int category, int type, const void *data, int size);

// Test-only: an event log standing in for the online one (null: none). It returns true when it
// took the event; the caller then gets a finished remote task.
using LiveTestEventLog = bool (*)(int controller, int category, const uint8_t *data, int size);
void Live_SetTestEventLog(LiveTestEventLog eventLog);
