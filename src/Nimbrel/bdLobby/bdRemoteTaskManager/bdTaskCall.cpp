/*
 * Holds the parts of a service call that do not depend on its parameter writer: starting the task,
 * and writing integer arrays through one shared template.
 */
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

bool bdTaskCall::start(bdRemoteTaskManager *manager, bdReference<bdRemoteTask> &task,
                       bdReference<bdTaskByteBuffer> request, const char *channel)
{
    // Without a manager the caller's reference is not touched, and the call is logged like any
    // other failed start.
    const bdLobbyErrorCode result = manager ? manager->startTask(task, request) : BD_START_TASK_FAILED;
    if (result == BD_NO_ERROR)
        return true;
    bdLogWarn(channel, "Failed to start task: Error %i", static_cast<int>(result));
    return false;
}

template <class T>
static bool writeArray(bdByteBuffer &buffer, uint8_t type, bool (bdByteBuffer::*writer)(T), const T *values,
                       uint32_t count)
{
    // A null pointer is accepted only with a count of 0, which writes an empty array.
    if ((count != 0 && !values) || !buffer.writeArrayStart(type, count, sizeof(T)))
        return false;
    bool written = true;
    for (uint32_t i = 0; written && i < count; ++i)
        written = (buffer.*writer)(values[i]);
    // Runs even when an element failed, so an array that was started is closed on both paths.
    buffer.writeArrayEnd();
    return written;
}

bool bdTaskCall::writeUInt64Array(bdByteBuffer &buffer, const uint64_t *values, uint32_t count)
{
    return writeArray(buffer, BD_DT_UINT64, &bdByteBuffer::writeUInt64, values, count);
}

bool bdTaskCall::writeUInt32Array(bdByteBuffer &buffer, const uint32_t *values, uint32_t count)
{
    return writeArray(buffer, BD_DT_UINT32, &bdByteBuffer::writeUInt32, values, count);
}
