/*
 * Keeps a remote task's status: start makes it pending, setResult records the outcome, and a
 * time-out is noticed only when getStatus polls.
 */
#include "Nimbrel/bdLobby/bdlobby_services_tasks.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

bdRemoteTask::bdStatus bdRemoteTask::getStatus()
{
    // Only a pending task can time out, so a recorded result stays as it is.
    if (m_status == BD_PENDING && m_timeout > 0.0f && m_timeout <= m_timer.getElapsedSeconds()) {
        m_status = BD_TIMED_OUT;
        bdLogInfo("remote task", "Remote task timed out after %.3fs.", m_timeout);
    }
    return m_status;
}

void bdRemoteTask::start(float timeoutSeconds)
{
    m_timer.start();
    m_timeout = timeoutSeconds;
    m_status = BD_PENDING;
}

void bdRemoteTask::setResult(bdStatus status, uint32_t errorCode, uint64_t transactionID)
{
    m_status = status;
    m_errorCode = errorCode;
    m_transactionID = transactionID;
}
