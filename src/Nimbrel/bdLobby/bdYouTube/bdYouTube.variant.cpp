/*
 * Sends account registration and video upload requests as remote tasks of service 33, compiled
 * only when VRN_BUILD_PC is set. The three account calls have no parameters and share
 * writeNothing, while uploadVideo writes its own fields. The calls pass bdTaskCall::MEASURED in
 * place of a worked-out capacity, so a new field needs no change to a size constant.
 */
#include "Nimbrel/bdLobby/bdYouTube/bdYouTube.h"

#if VRN_BUILD_PC
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "youtube";
static constexpr uint8_t SERVICE_ID = 33;
static constexpr uint8_t TASK_START_REGISTRATION = 1;
static constexpr uint8_t TASK_IS_REGISTERED = 2;
static constexpr uint8_t TASK_UNREGISTER = 3;
static constexpr uint8_t TASK_UPLOAD_VIDEO = 4;

// Writer for requests without parameters. It must return true, as false would report a failed
// write.
static bool writeNothing(bdByteBuffer &)
{
    return true;
}

bdReference<bdRemoteTask> bdYouTube::startAccountRegistration(bdReference<bdRemoteTask> &task,
                                                              bdYouTubeAuthorizationCode *result)
{
    // The result is attached only after success, because the task is dereferenced to do it.
    if (bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::MEASURED, SERVICE_ID, TASK_START_REGISTRATION,
                         LOG_CHANNEL, writeNothing))
        task->setTaskResult(result, 1);
    return task;
}

bdReference<bdRemoteTask> bdYouTube::isRegistered(bdReference<bdRemoteTask> &task, bdBoolResult *result)
{
    if (bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::MEASURED, SERVICE_ID, TASK_IS_REGISTERED,
                         LOG_CHANNEL, writeNothing))
        task->setTaskResult(result, 1);
    return task;
}

bdReference<bdRemoteTask> bdYouTube::unregister(bdReference<bdRemoteTask> &task)
{
    bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::MEASURED, SERVICE_ID, TASK_UNREGISTER, LOG_CHANNEL,
                     writeNothing);
    return task;
}

bdReference<bdRemoteTask> bdYouTube::uploadVideo(bdReference<bdRemoteTask> &task, uint64_t fileID, bool flag,
                                                 uint32_t tagCount, const char *const *tags)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        // All tags are checked before the first write, so a null tag refuses the request with the
        // buffer still untouched by this writer. With a tagCount of 0 the loop does not run and
        // tags may be null.
        for (uint32_t i = 0; i < tagCount; ++i) {
            if (!tags || !tags[i])
                return false;
        }
        // The tag count goes in front of the tags, since the number of strings that follow varies.
        bool written = buffer.writeUInt64(fileID) && buffer.writeBool(flag) && buffer.writeUInt32(tagCount);
        // Each tag is written with a limit of 25 + 1 = 26, which leaves a place for the terminator
        // after a full-length tag. The first failed write ends the loop.
        for (uint32_t i = 0; written && i < tagCount; ++i)
            written = buffer.writeString(tags[i], MAX_TAG_LENGTH + 1);
        return written;
    };
    bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::MEASURED, SERVICE_ID, TASK_UPLOAD_VIDEO, LOG_CHANNEL,
                     writeParams);
    return task;
}
#endif
