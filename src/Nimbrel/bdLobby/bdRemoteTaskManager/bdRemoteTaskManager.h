#pragma once
// Sends the service calls of one lobby connection as remote tasks and matches what the server
// answers to them: direct replies in sending order, asynchronous results by the transaction id
// the server assigned, plain replies in sending order.
//
// Request: the service id (one raw byte), the task id (UInt8), the method's typed parameters,
// a NoType terminator. Direct reply (after its message type): UInt64 transaction id, UInt32
// error code and, when it is 0, an unused UInt8 and the result section (UInt32 count, UInt32
// total when the count is not 0, the records). Asynchronous result (push type 20): UInt64
// transaction id, UInt32 error code, the result section when it is 0. Plain reply: 8 raw
// bytes of transaction id, then a body the caller reads.
#include <cstdint>

#include "Nimbrel/bdCore/bdHashMap.h"
#include "Nimbrel/bdCore/bdLinkedList.h"
#include "Nimbrel/bdLobby/bdLobbyConnection.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTask.h"

// Writes the service id and the task id that begin every request; the write results are not
// checked (the terminator's write decides whether the request fits).
void bdWriteTaskHeader(bdReference<bdByteBuffer> &buffer, uint8_t serviceID, uint8_t taskID);

class bdRemoteTaskManager : public bdAllocatable {
public:
    bdRemoteTaskManager(bdReference<bdLobbyConnection> connection, bool encryptTasks);
    // Tasks still waiting for their direct reply fail with BD_START_TASK_FAILED.
    virtual ~bdRemoteTaskManager();
    bdRemoteTaskManager(const bdRemoteTaskManager &) = delete;
    bdRemoteTaskManager &operator=(const bdRemoteTaskManager &) = delete;

    // Creates the task in the caller's reference and sends the request.
    bdLobbyErrorCode startTask(bdReference<bdRemoteTask> &task, bdReference<bdTaskByteBuffer> request);
    bdLobbyErrorCode sendTask(bdReference<bdRemoteTask> task, bdReference<bdTaskByteBuffer> request);
    // A request of the service id, the task id and a prepacked payload, without types.
    bdLobbyErrorCode startRawTask(bdReference<bdRemoteTask> &task, uint8_t serviceID, uint8_t taskID,
                                  const void *payload, uint32_t payloadSize);

    // Message type 1, push type 20, message type 5.
    void handleLSGTaskReply(bdReference<bdByteBuffer> reply);
    void handleAsyncResult(bdReference<bdByteBuffer> result);
    void handleTaskReply(bdReference<bdByteBuffer> reply);
    // Run once after each dispatch loop.
    void cleanUpAsyncState();

    void setLSGConnectionID(uint64_t connectionID) { m_lsgConnectionID = connectionID; }
    uint64_t getLSGConnectionID() const { return m_lsgConnectionID; }
    uint32_t getNumTasksAwaitingReply() const { return m_tasks.getSize(); }
    uint32_t getNumAsyncTasks() const { return m_asyncTasks.getSize(); }
    uint32_t getNumEarlyResults() const { return m_earlyResults.getSize(); }

private:
    bdLobbyErrorCode sendRequest(bdReference<bdRemoteTask> &task, bdReference<bdTaskByteBuffer> request,
                                 uint32_t size);

    bdLinkedList<bdReference<bdRemoteTask>> m_tasks;
    bdHashMap<uint64_t, bdReference<bdRemoteTask>> m_asyncTasks;
    bdHashMap<uint64_t, bdReference<bdByteBuffer>> m_earlyResults;
    bdReference<bdLobbyConnection> m_connection;
    bool m_encryptTasks;
    uint64_t m_lsgConnectionID = 0;
};
