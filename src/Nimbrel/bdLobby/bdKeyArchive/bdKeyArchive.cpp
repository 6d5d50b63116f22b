#include "Nimbrel/bdLobby/bdKeyArchive/bdKeyArchive.h"

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "key archive";
static constexpr uint8_t SERVICE_ID = 15;
static constexpr uint8_t TASK_READ = 2;
static constexpr uint32_t READ_ROOM = 78;

bdReference<bdRemoteTask> bdKeyArchive::read(bdReference<bdRemoteTask> &task, uint64_t entityID, uint16_t category,
                                             bool flag, bdKeyValuePair *pairs, uint32_t count)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        bool written = (pairs || count == 0) && buffer.writeUInt64(entityID) && buffer.writeUInt16(category) &&
                       buffer.writeBool(flag);
        for (uint32_t i = 0; written && i < count; ++i)
            written = buffer.writeUInt16(pairs[i].m_key);
        return written;
    };
    const uint64_t capacity = 3ull * count + READ_ROOM;
    task.release();
    if (capacity <= UINT32_MAX && bdTaskCall::call(m_remoteTaskManager, task, static_cast<uint32_t>(capacity),
                                                   SERVICE_ID, TASK_READ, LOG_CHANNEL, writeParams))
        task->setTaskResult(pairs, count);
    return task;
}
