/*
 * Sends a text to be checked and reads the verdict from the reply. verifyString attaches the
 * caller's bdVerifyString to the task, and deserialize later fills its m_valid from the reply.
 */
#include "Nimbrel/bdLobby/bdTitleUtilities/bdVerifyString.h"

#include <cstdio>
#include <cstring>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"
#include "Nimbrel/bdLobby/bdTitleUtilities/bdTitleUtilities.h"

bool bdVerifyString::deserialize(bdReference<bdByteBuffer> buffer)
{
    uint32_t value = 0;
    const bool read = buffer.notNull() && buffer->readUInt32(value);
    // A failed read also sets m_valid to false. The return value tells only whether a verdict was
    // read: a reply of 5 returns true with m_valid false.
    m_valid = read && value == 0;
    return read;
}

static constexpr const char *LOG_CHANNEL = "title utilities";
static constexpr uint8_t SERVICE_ID = 12;
static constexpr uint8_t TASK_VERIFY_STRING = 1;

bdReference<bdRemoteTask> bdTitleUtilities::verifyString(bdReference<bdRemoteTask> &task, const char *text,
                                                         uint32_t length, bdVerifyString *result)
{
    // Room for the text up to its terminator, its tag and terminator, and the header.
    const uint32_t textSize = text ? static_cast<uint32_t>(strnlen(text, length)) : 0;
    // A text of 10 characters gives 12 plus SLACK.
    const uint32_t capacity = textSize + 2 + bdTaskCall::SLACK;
    char failure[600];
    // The precision stops the copy after textSize characters, so a text without a terminator
    // within length is not overrun; snprintf cuts the message to fit the array.
    std::snprintf(failure, sizeof(failure), "Failed to write string %.*s into buffer", static_cast<int>(textSize),
                  text ? text : "");
    const auto writeParams = [&](bdByteBuffer &buffer) { return buffer.writeString(text, length); };
    if (bdTaskCall::call(m_remoteTaskManager, task, capacity, SERVICE_ID, TASK_VERIFY_STRING, LOG_CHANNEL,
                         writeParams, failure))
        task->setTaskResult(result, 1);
    return task;
}
