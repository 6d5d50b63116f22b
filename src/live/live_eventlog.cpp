/*
 * Sends events to the online event log and answers the tracker's calls. The public recorders all
 * end in Live_RecordEvent, which checks size, data and connection before it builds the request.
 * The tracker functions share one check of the entity id, which prints its own message, and they
 * store no entries. Apart from these, an atomic holds the id of the last film reported for
 * controller 0.
 */
#include "live/live_eventlog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Nimbrel/bdLobby/bdEventLog/bdEventLog.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "live/live_base.h"
#include "qcommon/com_print.h"

static bdReference<bdRemoteTask> Live_RecordEvent(int controller, bool binary, int category, const void *data,
                                                  int size)
{
    bdReference<bdRemoteTask> task;
    // Null data passes with size 0, as an empty event. The online check must precede the next
    // statement, which uses the lobby service without a null test.
    if (size < 0 || (!data && size > 0) || !Live_IsOnline(controller))
        return task;
    bdEventLog *eventLog = Live_GetLobbyService(controller)->getEventLog();
    if (!eventLog)
        return task;
    // The request copies the bytes: the event never writes to them.
    const bdEventInfo event(binary, static_cast<uint32_t>(category),
                            const_cast<uint8_t *>(static_cast<const uint8_t *>(data)), static_cast<uint32_t>(size));
    eventLog->recordEventsMixed(task, &event, 1, nullptr);
    return task;
}

bdReference<bdRemoteTask> Live_RecordBinaryEvent(int controller, int category, const uint8_t *data, int size)
{
    return Live_RecordEvent(controller, true, category, data, size);
}

void nbRecordBinaryEvent(int category, int type, const void *data, int size)
{
    // Any type but NB_EVENT_TYPE_BINARY is sent as text. The returned task is dropped, so the
    // caller gets no sign of a refusal.
    Live_RecordEvent(0, type == NB_EVENT_TYPE_BINARY, category, data, size);
}

void nbRecordEvent(int controller, int type, const char *format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // strlen measures what the buffer kept, where vsnprintf's result would count the full text: an
    // event of 3,000 characters is sent as 2,047.
    Live_RecordEvent(controller, false, type, text, static_cast<int>(strlen(text)));
}

static bool LiveTracker_IsValidEntity(uint64_t entityId)
{
    if (entityId == 0)
        Com_Printf(CON_CHANNEL_LIVE, "Tracker: entity id is invalid.\n");
    return entityId != 0;
}

int LiveTracker_PostNamed(const char *, uint64_t entityId, int)
{
    // Called for its message alone; the result is 0 either way.
    LiveTracker_IsValidEntity(entityId);
    return 0;
}

int LiveTracker_Update(char column, uint64_t entityId, int value)
{
    if (!LiveTracker_IsValidEntity(entityId))
        return 0;
    // The tracker's queue is not specified beyond its messages: it takes no entry.
    Com_Printf(CON_CHANNEL_LIVE, "Tracker: Queue full. Could not add entry col %d, val %d for entity %llu.\n", column,
               value, static_cast<unsigned long long>(entityId));
    return 0;
}

namespace {
// The subscription-service record of the one controller.
std::atomic<uint64_t> s_reportedFilm;
} // namespace

void LiveTracker_ReportUploadedFilm(int controller, uint64_t fileId)
{
    if (controller != 0 || fileId == 0)
        return;
    // A signed-out user becomes id 0, which prints the message and leaves the earlier film id in
    // place.
    if (LiveTracker_IsValidEntity(Live_IsSignedIn(controller) ? Live_GetXuid(controller) : 0))
        s_reportedFilm.store(fileId);
}

uint64_t LiveTracker_GetReportedFilm(int controller)
{
    return controller == 0 ? s_reportedFilm.load() : 0;
}

void LiveTracker_ResetReportedFilm()
{
    s_reportedFilm.store(0);
}

int LiveTracker_UpdateLocalUser(char column, int value)
{
    return LiveTracker_Update(column, Live_IsSignedIn(0) ? Live_GetXuid(0) : 0, value);
}
