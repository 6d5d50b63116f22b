#pragma once
// The online library's remote task as the game's task manager polls it. No lobby connection
// exists in this build, so no lobby service creates one; the status model and the time-out are
// the library's. The lobby's task manager records a task's outcome with setResult.
#include <cstdint>

#include "Nimbrel/bdCore/bdReferencable.h"
#include "Nimbrel/bdCore/bdStopwatch.h"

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

    // A pending task whose time-out has passed becomes timed out here.
    virtual bdStatus getStatus();
    // Starts the stopwatch; a time-out of 0 never runs out.
    virtual void start(float timeoutSeconds);
    // Nothing is sent; the task only stops waiting.
    void cancel() { m_status = BD_CANCELLED; }
    uint64_t getTransactionID() const { return m_transactionID; }
    uint32_t getErrorCode() const { return m_errorCode; }

    void setResult(bdStatus status, uint32_t errorCode, uint64_t transactionID);

private:
    bdStopwatch m_timer;
    float m_timeout = 0.0f;
    bdStatus m_status = BD_EMPTY;
    uint64_t m_transactionID = 0;
    uint32_t m_errorCode = 0;
};
