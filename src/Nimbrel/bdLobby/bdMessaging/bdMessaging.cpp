/*
 * Sends one message to a list of users as a single remote task, handing bdTaskCall a capacity and
 * a function that writes the parameters.
 */
#include "Nimbrel/bdLobby/bdMessaging/bdMessaging.h"

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "messaging";
static constexpr uint8_t SERVICE_ID = 6;
static constexpr uint8_t TASK_SEND_GLOBAL_INSTANT_MESSAGES = 18;
static constexpr uint32_t MESSAGE_ROOM = 69;

bdReference<bdRemoteTask> bdMessaging::sendGlobalInstantMessages(bdReference<bdRemoteTask> &task,
                                                                 const uint64_t *recipients, uint32_t recipientCount,
                                                                 const void *message, uint32_t messageSize)
{
    // Cut before writeParams and the capacity use the size, so both work with the shortened
    // length.
    if (messageSize > MAX_GLOBAL_INSTANT_MESSAGE_SIZE) {
        bdLogError(LOG_CHANNEL, "Exceeded maximum global instant message size, data will be truncated.");
        messageSize = MAX_GLOBAL_INSTANT_MESSAGE_SIZE;
    }
    const auto writeParams = [&](bdByteBuffer &buffer) {
        bool written = (message || messageSize == 0) && (recipients || recipientCount == 0) &&
                       buffer.writeBlob(message, messageSize);
        for (uint32_t i = 0; written && i < recipientCount; ++i)
            written = buffer.writeUInt64(recipients[i]);
        return written;
    };
    // Summed in 64 bits so that a huge recipient count cannot wrap: 100 bytes to 10 recipients
    // give 100 + 90 + 69 = 259. The sum is never 0, which bdTaskCall would take as MEASURED.
    const uint64_t capacity = messageSize + 9ull * recipientCount + MESSAGE_ROOM;
    // Emptied here as well, because a capacity above UINT32_MAX skips the call and must return an
    // empty reference.
    task.release();
    if (capacity <= UINT32_MAX)
        bdTaskCall::call(m_remoteTaskManager, task, static_cast<uint32_t>(capacity), SERVICE_ID,
                         TASK_SEND_GLOBAL_INSTANT_MESSAGES, LOG_CHANNEL, writeParams);
    return task;
}
