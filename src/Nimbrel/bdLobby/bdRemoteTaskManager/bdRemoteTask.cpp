/*
 * Carries one service call from pending to its final state and unpacks the reply into storage the
 * caller registered. Direct and asynchronous replies share deserializeTaskReply for their result
 * section, while setReply keeps the buffer for the caller to read. Nothing here runs by itself: a
 * time-out takes effect only when getStatus is called. The result storage is borrowed, so it must
 * be registered before the reply is handled and stay alive until then.
 */
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTask.h"

#include <cinttypes>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "remote task";

bdRemoteTask::bdStatus bdRemoteTask::getStatus()
{
    // Only a pending task can expire, so a finished one keeps its state however late it is polled.
    // With a timeout of 2.0, the first poll at 2.0 seconds or later ends it.
    if (m_status == BD_PENDING && m_timeout > 0.0f && m_timeout <= m_timer.getElapsedSeconds()) {
        m_status = BD_TIMED_OUT;
        m_replyBuffer.release();
        bdLogInfo(LOG_CHANNEL, "Remote task timed out after %.3fs.", static_cast<double>(m_timeout));
    }
    return m_status;
}

void bdRemoteTask::start(float timeoutSeconds)
{
    m_timer.start();
    m_timeout = timeoutSeconds;
    m_status = BD_PENDING;
    m_replyBuffer.release();
}

void bdRemoteTask::setTaskResult(bdTaskResult *results, uint32_t capacity)
{
    // The two kinds of storage exclude each other, so registering one drops the other.
    m_taskResult = results;
    m_taskResultList = nullptr;
    m_maxNumResults = capacity;
}

void bdRemoteTask::setTaskResultList(bdTaskResult **results, uint32_t capacity)
{
    m_taskResultList = results;
    m_taskResult = nullptr;
    m_maxNumResults = capacity;
}

void bdRemoteTask::setReply(bdReference<bdByteBuffer> reply, uint64_t transactionID)
{
    m_replyBuffer = reply;
    m_transactionID = transactionID;
    m_status = BD_DONE;
}

void bdRemoteTask::fail(bdLobbyErrorCode errorCode)
{
    m_errorCode = errorCode;
    m_status = BD_FAILED;
}

void bdRemoteTask::complete(uint32_t numResults)
{
    m_errorCode = BD_NO_ERROR;
    m_numResults = numResults;
    m_status = BD_DONE;
}

void bdRemoteTask::handleTaskReply(bdReference<bdByteBuffer> reply)
{
    uint32_t errorCode = 0;
    // The id goes straight into the member because the log lines use it, and the manager files a
    // deferred task under it.
    if (reply.isNull() || !reply->readUInt64(m_transactionID)) {
        fail(BD_HANDLE_TASK_FAILED);
        bdLogError(LOG_CHANNEL, "Failed to deserialize task result!");
        return;
    }
    bdLogInfo(LOG_CHANNEL, "Received task reply (transaction ID: %" PRIu64 ").", m_transactionID);
    if (!reply->readUInt32(errorCode)) {
        fail(BD_HANDLE_TASK_FAILED);
        bdLogError(LOG_CHANNEL, "Failed to deserialize task result!");
        return;
    }
    if (errorCode == BD_NO_ERROR) {
        m_errorCode = BD_NO_ERROR;
        uint8_t unused = 0;
        // BD_DONE reports that the server returned no error, not that records were read; the
        // outcome of the parsing does not change the status.
        if (reply->readUInt8(unused))
            deserializeTaskReply(reply);
        m_status = BD_DONE;
    } else if (errorCode != BD_ASYNCHRONOUS_ERROR) {
        // BD_ASYNCHRONOUS_ERROR is the one code that changes nothing. The task stays pending,
        // which tells handleLSGTaskReply to wait for a pushed result.
        fail(static_cast<bdLobbyErrorCode>(errorCode));
    }
}

void bdRemoteTask::handleAsyncTaskReply(bdReference<bdByteBuffer> result)
{
    bdLogInfo(LOG_CHANNEL, "Received asynchronous task reply (transaction ID: %" PRIu64 ").", m_transactionID);
    uint32_t errorCode = 0;
    if (result.isNull() || !result->readUInt32(errorCode)) {
        fail(BD_HANDLE_TASK_FAILED);
        bdLogError(LOG_CHANNEL, "Failed to deserialize asynchronous task result (transaction ID: %" PRIu64 ")!",
                   m_transactionID);
    } else if (errorCode == BD_NO_ERROR) {
        m_errorCode = BD_NO_ERROR;
        deserializeTaskReply(result);
        m_status = BD_DONE;
    } else if (errorCode == BD_ASYNCHRONOUS_ERROR) {
        fail(BD_HANDLE_TASK_FAILED);
        bdLogError(LOG_CHANNEL,
                   "Received BD_ASYNCHRONOUS_ERROR in asynchronous reply (transaction ID: %" PRIu64
                   ").  This should never happen!",
                   m_transactionID);
    } else {
        fail(static_cast<bdLobbyErrorCode>(errorCode));
    }
}

bool bdRemoteTask::deserializeTaskReply(bdReference<bdByteBuffer> reply)
{
    uint32_t numResults = 0;
    uint32_t totalNumResults = 0;
    bool read = reply.notNull() && reply->readUInt32(numResults);
    if (read)
        m_numResults = numResults;
    // The total is present only after a non-zero count, so an empty result leaves
    // m_totalNumResults as it was.
    if (read && numResults != 0) {
        read = reply->readUInt32(totalNumResults);
        if (read) {
            m_totalNumResults = totalNumResults;
            deserializeRecords(reply);
        }
    }
    if (!read)
        bdLogError(LOG_CHANNEL, "Failed to deserialize task results (transaction ID: %" PRIu64 ")!", m_transactionID);
    return read;
}

// Records beyond the registered capacity stay unread; their outcomes do not change the task's.
void bdRemoteTask::deserializeRecords(bdReference<bdByteBuffer> reply)
{
    // With 10 results and a capacity of 4, four records are read but m_numResults stays 10.
    // Callers must limit their own loops to the capacity they registered.
    const uint32_t count = m_numResults < m_maxNumResults ? m_numResults : m_maxNumResults;
    if (m_taskResult) {
        // The records are of a derived class, so stepping a bdTaskResult pointer would land inside
        // them. If sizeOf gives 40, the third record starts at byte 80.
        const uint32_t stride = count > 0 ? m_taskResult->sizeOf() : 0;
        uint8_t *record = reinterpret_cast<uint8_t *>(m_taskResult);
        for (uint32_t i = 0; i < count; ++i, record += stride)
            reinterpret_cast<bdTaskResult *>(record)->deserialize(reply);
    } else if (m_taskResultList) {
        for (uint32_t i = 0; i < count; ++i) {
            // A null entry consumes nothing from the reply, so the next non-null entry reads the
            // record that follows.
            if (m_taskResultList[i])
                m_taskResultList[i]->deserialize(reply);
        }
    } else {
        bdLogWarn(LOG_CHANNEL,
                  "Received task result but have nowhere to deserialize to (transaction ID: %" PRIu64 ").",
                  m_transactionID);
    }
}
