#include "Nimbrel/bdLobby/bdEventLog/bdEventLog.h"

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "record event";
static constexpr uint8_t SERVICE_ID = 67;
static constexpr uint8_t TASK_RECORD_EVENTS_MIXED = 5;

bool bdEventInfo::serialize(bdByteBuffer &buffer) const
{
    if (!buffer.writeUInt32(m_category) || !buffer.writeBool(m_isBinary))
        return false;
    if (m_isBinary)
        return (m_data || m_dataLength == 0) && buffer.writeBlob(m_data, m_dataLength);
    return buffer.writeString(reinterpret_cast<const char *>(m_data), m_dataLength);
}

bool bdEventInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    if (buffer.isNull())
        return false;
    const bool read = buffer->readUInt32(m_category) && buffer->readBool(m_isBinary);
    if (m_isBinary) {
        uint32_t length = m_dataLength;
        buffer->readBlob(m_data, &length);
        // Never more than the caller's bytes hold, so a later write stays inside them.
        m_dataLength = length < m_dataLength ? length : m_dataLength;
    } else if (m_data && m_dataLength > 0) {
        buffer->readString(reinterpret_cast<char *>(m_data), m_dataLength);
    }
    return read;
}

bdReference<bdRemoteTask> bdEventLog::recordEventsMixed(bdReference<bdRemoteTask> &task, const bdEventInfo *events,
                                                        uint32_t count, bdEventLogID *ids)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        bool written = (events || count == 0) && buffer.writeUInt32(count);
        for (uint32_t i = 0; written && i < count; ++i)
            written = events[i].serialize(buffer);
        return written;
    };
    if (bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::MEASURED, SERVICE_ID, TASK_RECORD_EVENTS_MIXED,
                         LOG_CHANNEL, writeParams, "Failed to write param(s) into buffer") &&
        ids)
        task->setTaskResult(ids, count);
    return task;
}
