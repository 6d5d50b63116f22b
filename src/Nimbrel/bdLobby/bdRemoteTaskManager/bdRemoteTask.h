#pragma once
// One call of a lobby service: created by the task manager when the request is sent, polled by
// its caller until it leaves BD_PENDING, then read for its results or error code.
#include <cstdint>

#include "Nimbrel/bdCore/bdByteBuffer.h"
#include "Nimbrel/bdCore/bdReferencable.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdLobby/bdLobbyErrorCodes.h"
#include "Nimbrel/bdLobby/bdTaskResult.h"

class bdRemoteTask : public bdReferencable {
public:
    enum bdStatus : int32_t {
        BD_EMPTY = 0,
        BD_PENDING = 1,
        BD_DONE = 2,
        BD_FAILED = 3,
        BD_TIMED_OUT = 4,
        BD_CANCELLED = 5,
        BD_MAX_STATUS = 6,
    };

    bdRemoteTask() = default;

    // Applies the time-out first.
    virtual bdStatus getStatus();
    // An asynchronous result whose read position is after its transaction id.
    virtual void handleAsyncTaskReply(bdReference<bdByteBuffer> result);
    // A timeout of 0 never expires.
    virtual void start(float timeoutSeconds);
    // The result section: count, total and the records into the registered storage.
    virtual bool deserializeTaskReply(bdReference<bdByteBuffer> reply);

    // Nothing reaches the server; the task still takes its reply when it comes.
    void cancel() { m_status = BD_CANCELLED; }
    // An array of records of one class, stepped through by the first record's sizeOf.
    void setTaskResult(bdTaskResult *results, uint32_t capacity);
    void setTaskResultList(bdTaskResult **results, uint32_t capacity);
    uint32_t getNumResults() const { return m_numResults; }
    uint32_t getTotalNumResults() const { return m_totalNumResults; }
    uint64_t getTransactionID() const { return m_transactionID; }
    bdLobbyErrorCode getErrorCode() const { return m_errorCode; }
    bdReference<bdByteBuffer> getReplyBuffer() const { return m_replyBuffer; }

    void setReply(bdReference<bdByteBuffer> reply, uint64_t transactionID);
    // A direct reply whose read position is after its message type.
    void handleTaskReply(bdReference<bdByteBuffer> reply);
    // Ends the task with an error of the library.
    void fail(bdLobbyErrorCode errorCode);
    // Ends a task its owner completes itself (no reply of its own): done with its result count.
    void complete(uint32_t numResults);

private:
    void deserializeRecords(bdReference<bdByteBuffer> reply);

    bdStopwatch m_timer;
    float m_timeout = 0.0f;
    bdStatus m_status = BD_EMPTY;
    bdReference<bdByteBuffer> m_replyBuffer;
    bdTaskResult *m_taskResult = nullptr;
    bdTaskResult **m_taskResultList = nullptr;
    uint32_t m_maxNumResults = 0;
    uint32_t m_numResults = 0;
    uint32_t m_totalNumResults = 0;
    uint64_t m_transactionID = 0;
    bdLobbyErrorCode m_errorCode = BD_NO_ERROR;
};
