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
// One formatted text event (at most 2,047 characters) of a controller in the online event log;
// nothing while the controller has no lobby connection.
void nbRecordEvent(int controller, int type, const char *format, ...) __attribute__((format(printf, 3, 4)));

// Queues an update of a tracker column for an entity id; 0 when nothing was queued. The online
// tracker's queue is not specified: a valid id is refused as by a full queue.
int LiveTracker_Update(char column, uint64_t entityId, int value);
// The same for the local user: the server's own id while it is signed in on controller 0.
int LiveTracker_UpdateLocalUser(char column, int value);
// The same for a named tracker event; refused alike.
int LiveTracker_PostNamed(const char *name, uint64_t entityId, int count);
// The controller's subscription-service record takes the id of the film it uploaded; nothing
// without a signed-in user ("Tracker: entity id is invalid.\n") or a file id. Safe on the upload
// task's thread.
void LiveTracker_ReportUploadedFilm(int controller, uint64_t fileId);
// The film id the controller's record last took; 0 for none (and for any other controller).
uint64_t LiveTracker_GetReportedFilm(int controller);
// Forgets the reported film (start-up and tests).
void LiveTracker_ResetReportedFilm();
