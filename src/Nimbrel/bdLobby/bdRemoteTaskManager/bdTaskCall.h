#pragma once
// The procedure every service call shares: a type-checked request of a given capacity (or of a
// measured one) with the task header, the parameters written in order, the task started
// through the task manager, and the caller's result storage registered on it.
#include <cstdint>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

class bdTaskCall {
public:
    // A capacity of MEASURED sizes the request by writing the parameters into a measuring
    // buffer first and adding SLACK bytes.
    static constexpr uint32_t MEASURED = 0;
    static constexpr uint32_t SLACK = 64;

    static constexpr const char *WRITE_FAILED = "Failed to write param into buffer";

    // Empties the caller's reference, builds the request and starts its task. A parameter
    // that cannot be written starts nothing and logs writeFailure on the channel. True when
    // the task started (the caller then registers its result storage).
    template <class Writer>
    static bool call(bdRemoteTaskManager *manager, bdReference<bdRemoteTask> &task, uint32_t capacity,
                     uint8_t serviceID, uint8_t taskID, const char *channel, const Writer &writeParams,
                     const char *writeFailure = WRITE_FAILED)
    {
        task.release();
        bool written = false;
        const bdReference<bdTaskByteBuffer> request = build(capacity, serviceID, taskID, writeParams, &written);
        if (!written) {
            bdLogWarn(channel, "%s", writeFailure);
            return false;
        }
        return start(manager, task, request, channel);
    }

    // The request with its header and parameters; null when no buffer could be had or a
    // parameter write failed. The writer runs twice for a measured request, so it has no
    // other effects.
    template <class Writer>
    static bdReference<bdTaskByteBuffer> build(uint32_t capacity, uint8_t serviceID, uint8_t taskID,
                                               const Writer &writeParams, bool *written)
    {
        *written = false;
        bdReference<bdTaskByteBuffer> request = createRequest(capacity, writeParams);
        if (request.isNull())
            return request;
        bdReference<bdByteBuffer> header(request.get());
        bdWriteTaskHeader(header, serviceID, taskID);
        *written = writeParams(*request);
        if (!*written)
            request.release();
        return request;
    }

    // An array of untagged values between its header and end.
    static bool writeUInt64Array(bdByteBuffer &buffer, const uint64_t *values, uint32_t count);
    static bool writeUInt32Array(bdByteBuffer &buffer, const uint32_t *values, uint32_t count);

    // Starts the task in the caller's reference; false (with the warning on the channel) when
    // it did not start.
    static bool start(bdRemoteTaskManager *manager, bdReference<bdRemoteTask> &task,
                      bdReference<bdTaskByteBuffer> request, const char *channel);

private:
    template <class Writer>
    static bdReference<bdTaskByteBuffer> createRequest(uint32_t capacity, const Writer &writeParams)
    {
        bdReference<bdTaskByteBuffer> request(new bdTaskByteBuffer(capacity, true));
        if (request.isNull() || capacity != MEASURED)
            return request.notNull() && request->getData() ? request : bdReference<bdTaskByteBuffer>();
        writeParams(*request);
        request->write(nullptr, SLACK);
        if (!request->allocateBuffer())
            request.release();
        return request;
    }
};
