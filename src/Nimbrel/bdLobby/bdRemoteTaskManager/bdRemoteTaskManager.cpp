/*
 * Queues the task of each request it sends and gives direct and plain replies to the head of that
 * queue, so replies must be handed over in the order they arrive. A task the server defers moves
 * to m_asyncTasks under its transaction id and waits there for a pushed result. A push that
 * overtakes its direct reply is held in m_earlyResults until that reply supplies the id.
 * cleanUpAsyncState then drops tasks that stopped waiting and results that nothing can claim.
 */
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"

#include <cinttypes>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "lobby/remotetaskmanager";
static constexpr uint32_t RAW_HEADER_SIZE = 2;

void bdWriteTaskHeader(bdReference<bdByteBuffer> &buffer, uint8_t serviceID, uint8_t taskID)
{
    buffer->write(&serviceID, sizeof(serviceID));
    buffer->writeUInt8(taskID);
}

bdRemoteTaskManager::bdRemoteTaskManager(bdReference<bdLobbyConnection> connection, bool encryptTasks)
    : m_connection(connection), m_encryptTasks(encryptTasks)
{
}

bdRemoteTaskManager::~bdRemoteTaskManager()
{
    // Callers may still hold these tasks and poll them, so they are failed before the queue lets
    // go. Tasks in m_asyncTasks are released with their status unchanged.
    for (auto *node = m_tasks.getHead(); node; node = node->next)
        node->value->fail(BD_START_TASK_FAILED);
    m_tasks.clear();
    m_asyncTasks.clear();
    m_earlyResults.clear();
    m_connection.release();
}

bdLobbyErrorCode bdRemoteTaskManager::startTask(bdReference<bdRemoteTask> &task, bdReference<bdTaskByteBuffer> request)
{
    // On a failed send the caller keeps this task and can read its error code, unlike
    // startRawTask, which empties the reference.
    task = bdReference<bdRemoteTask>(new bdRemoteTask());
    if (task.isNull())
        return BD_START_TASK_FAILED;
    return sendTask(task, request);
}

bdLobbyErrorCode bdRemoteTaskManager::sendTask(bdReference<bdRemoteTask> task, bdReference<bdTaskByteBuffer> request)
{
    if (task.isNull())
        return BD_START_TASK_FAILED;
    if (request.isNull() || !request->writeNoType()) {
        task->fail(BD_SEND_FAILED);
        return BD_SEND_FAILED;
    }
    // Taken after the terminator is written, so the size sent includes it.
    const uint32_t size = request->getDataSize();
    return sendRequest(task, request, size);
}

// Sends the written request and queues the task for its reply.
bdLobbyErrorCode bdRemoteTaskManager::sendRequest(bdReference<bdRemoteTask> &task,
                                                  bdReference<bdTaskByteBuffer> request, uint32_t size)
{
    // The task is queued only once the connection has accepted the request. A refused request left
    // in the queue would take the next reply and shift every later one to the wrong task.
    if (m_connection.isNull() || !m_connection->sendTask(request, size, m_encryptTasks) ||
        !m_tasks.insertAfter(m_tasks.getTail(), task)) {
        task->fail(BD_SEND_FAILED);
        return BD_SEND_FAILED;
    }
    // No time limit is set here; a caller that wants one calls start again on the returned task,
    // which also restarts the timer.
    task->start(0.0f);
    return BD_NO_ERROR;
}

bdLobbyErrorCode bdRemoteTaskManager::startRawTask(bdReference<bdRemoteTask> &task, uint8_t serviceID,
                                                   uint8_t taskID, const void *payload, uint32_t payloadSize)
{
    task = bdReference<bdRemoteTask>(new bdRemoteTask());
    bdReference<bdTaskByteBuffer> request;
    // Guards the addition below: a payload of UINT32_MAX - 1 bytes plus 2 would wrap to 0. The
    // request then stays null and the next condition rejects it.
    if (payloadSize <= UINT32_MAX - RAW_HEADER_SIZE)
        request = bdReference<bdTaskByteBuffer>(new bdTaskByteBuffer(payloadSize + RAW_HEADER_SIZE, false));
    if (task.isNull() || request.isNull() || !request->getData() || !request->write(&serviceID, 1) ||
        !request->write(&taskID, 1) || (payloadSize > 0 && !request->write(payload, payloadSize)) ||
        sendRequest(task, request, payloadSize + RAW_HEADER_SIZE) != BD_NO_ERROR) {
        // The caller ends up with either a queued task or an empty reference, never a failed task.
        task.release();
        return BD_SEND_FAILED;
    }
    return BD_NO_ERROR;
}

void bdRemoteTaskManager::handleLSGTaskReply(bdReference<bdByteBuffer> reply)
{
    if (m_tasks.isEmpty()) {
        bdLogWarn(LOG_CHANNEL, "m_tasks list is empty");
        return;
    }
    const bdReference<bdRemoteTask> task = m_tasks.getHead()->value;
    if (task->getStatus() == bdRemoteTask::BD_PENDING) {
        task->handleTaskReply(reply);
        // Still pending: the server answered that the result follows as a push message.
        if (task->getStatus() == bdRemoteTask::BD_PENDING) {
            const uint64_t transactionID = task->getTransactionID();
            // The pushed result may already be here. Taking it out of the map while looking it up
            // ensures that it is handled once and does not linger as an orphan.
            bdReference<bdByteBuffer> earlyResult;
            if (m_earlyResults.remove(transactionID, earlyResult))
                task->handleAsyncTaskReply(earlyResult);
            else
                m_asyncTasks.put(transactionID, task);
        }
    }
    // Removed whatever the task's status, because this reply used up its place. A cancelled or
    // timed-out task left at the head would swallow the reply meant for the next one.
    m_tasks.removeHead();
}

void bdRemoteTaskManager::handleAsyncResult(bdReference<bdByteBuffer> result)
{
    uint64_t transactionID = 0;
    if (result.isNull() || !result->readUInt64(transactionID)) {
        bdLogError(LOG_CHANNEL, "Failed to deserialize asynchronous task result!");
        return;
    }
    bdReference<bdRemoteTask> task;
    if (m_asyncTasks.get(transactionID, task)) {
        // getStatus may expire the task at this point. One that is no longer pending stays in the
        // map until cleanUpAsyncState removes it.
        const bdRemoteTask::bdStatus status = task->getStatus();
        if (status == bdRemoteTask::BD_PENDING) {
            task->handleAsyncTaskReply(result);
            if (task->getStatus() != bdRemoteTask::BD_PENDING)
                m_asyncTasks.remove(transactionID);
        } else {
            bdLogInfo(LOG_CHANNEL,
                      "Discarding asynchronous result for bdRemoteTask that is no longer in BD_PENDING (status: %i).",
                      status);
        }
    } else if (!m_tasks.isEmpty()) {
        bdLogWarn(LOG_CHANNEL,
                  "Received asynchronous result for task that might not be complete yet.  Storing for later "
                  "(transaction ID: %" PRIu64 ")",
                  transactionID);
        // A task learns its id only from its direct reply, so while replies are outstanding this
        // id may belong to one of them. If result 77 arrives first, it waits here until the direct
        // reply carrying 77 is handled. Its read position is already past the id, as
        // handleAsyncTaskReply requires.
        m_earlyResults.put(transactionID, result);
    } else {
        bdLogWarn(LOG_CHANNEL, "Received asynchronous result for unknown task (transactionID: %" PRIu64 ")",
                  transactionID);
    }
}

void bdRemoteTaskManager::handleTaskReply(bdReference<bdByteBuffer> reply)
{
    if (m_tasks.isEmpty()) {
        bdLogWarn(LOG_CHANNEL, "m_tasks list is empty");
        return;
    }
    const bdReference<bdRemoteTask> task = m_tasks.getHead()->value;
    if (task->getStatus() == bdRemoteTask::BD_PENDING) {
        uint64_t transactionID = 0;
        if (reply.isNull() || !reply->read(&transactionID, sizeof(transactionID))) {
            bdLogWarn(LOG_CHANNEL, "Failed to retrieve transaction ID");
        } else {
            // The body is left unread; the caller takes it from getReplyBuffer, starting just
            // after the id.
            task->setReply(reply, transactionID);
            bdLogInfo(LOG_CHANNEL, "Received reply on\nconnection ID : %" PRIu64 "\ntransaction ID: %" PRIu64,
                      m_lsgConnectionID, transactionID);
        }
    }
    m_tasks.removeHead();
}

void bdRemoteTaskManager::cleanUpAsyncState()
{
    auto entry = m_asyncTasks.getIterator();
    while (entry) {
        // Polling the status also applies the time-out, so tasks nobody else polls expire here
        // too.
        if (m_asyncTasks.getValue(entry)->getStatus() == bdRemoteTask::BD_PENDING) {
            m_asyncTasks.next(entry);
            continue;
        }
        bdLogInfo(LOG_CHANNEL, "Removing asynchronous task that is no longer BD_PENDING (transaction ID: %" PRIu64 ").",
                  m_asyncTasks.getKey(entry));
        // The loop relies on erase to move entry on, so next is called only for entries that stay.
        m_asyncTasks.erase(entry);
    }
    // Early results are kept while any task is queued or deferred, and dropped once no task is
    // left that could claim them.
    if (!m_tasks.isEmpty() || m_asyncTasks.getSize() != 0 || m_earlyResults.getSize() == 0)
        return;
    for (auto orphan = m_earlyResults.getIterator(); orphan; m_earlyResults.next(orphan))
        bdLogInfo(LOG_CHANNEL, "Detected orphaned asynchronous result (transaction ID: %" PRIu64 ").  Discarding.",
                  m_earlyResults.getKey(orphan));
    m_earlyResults.clear();
}
