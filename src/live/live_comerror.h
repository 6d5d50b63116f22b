#pragma once
// Errors that arise on the online layer's task threads and are raised on the main thread, where
// a drop error has its recovery point.
#include "qcommon/com_error.h"

// Keeps the first error queued until the main thread raises it; later ones are dropped.
void Live_QueueComError(errorCode_t code, const char *text);
// Main thread: raises the queued error, if any (Com_Error does not return then).
void Live_RaiseQueuedComError();
// Forgets a queued error without raising it.
void Live_ClearQueuedComError();
