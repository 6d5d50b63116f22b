#include "live/live_eventlog.h"

#include "Nimbrel/bdLobby/bdEventLog/bdEventLog.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "live/live_base.h"

static LiveTestEventLog s_testEventLog;

static bdReference<bdRemoteTask> Live_RecordTestEvent(int controller, int category, const uint8_t *data, int size)
{
    if (!s_testEventLog(controller, category, data, size))
        return bdReference<bdRemoteTask>();
    bdReference<bdRemoteTask> task(new bdRemoteTask());
    if (task.notNull())
        task->setReply(bdReference<bdByteBuffer>(), 0);
    return task;
}

static bdReference<bdRemoteTask> Live_RecordEvent(int controller, bool binary, int category, const void *data,
                                                  int size)
{
    bdReference<bdRemoteTask> task;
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
    if (s_testEventLog)
        return Live_RecordTestEvent(controller, category, data, size);
    return Live_RecordEvent(controller, true, category, data, size);
}

void nbRecordBinaryEvent(int category, int type, const void *data, int size)
{
    Live_RecordEvent(0, type == NB_EVENT_TYPE_BINARY, category, data, size);
}

void Live_SetTestEventLog(LiveTestEventLog eventLog)
{
    s_testEventLog = eventLog;
}
