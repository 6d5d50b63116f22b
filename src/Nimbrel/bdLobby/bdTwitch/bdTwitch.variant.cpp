/*
 * Links and unlinks a streaming account through remote tasks of service 31, compiled only when
 * VRN_BUILD_PC is set. Neither call attaches a result record.
 */
#include "Nimbrel/bdLobby/bdTwitch/bdTwitch.h"

#if VRN_BUILD_PC
#include <cstring>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "twitch";
static constexpr uint8_t SERVICE_ID = 31;
static constexpr uint8_t TASK_LINK_ACCOUNT = 1;
static constexpr uint8_t TASK_UNLINK_ACCOUNT = 2;

bdReference<bdRemoteTask> bdTwitch::linkAccount(bdReference<bdRemoteTask> &task, const char *accountText)
{
    // The scan stops at the limit even without a terminator. A text of 30 characters gives 32, one
    // of 1024 or more gives 1026, and null gives 0.
    const uint32_t textSize =
        accountText ? static_cast<uint32_t>(strnlen(accountText, MAX_ACCOUNT_TEXT_LENGTH)) + 2 : 0;
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeString(accountText, MAX_ACCOUNT_TEXT_LENGTH);
    };
    bdTaskCall::call(m_remoteTaskManager, task, textSize + bdTaskCall::SLACK, SERVICE_ID, TASK_LINK_ACCOUNT,
                     LOG_CHANNEL, writeParams);
    return task;
}

bdReference<bdRemoteTask> bdTwitch::unlinkAccount(bdReference<bdRemoteTask> &task)
{
    // The task number alone carries the request, so the writer adds nothing and reports success.
    const auto writeParams = [](bdByteBuffer &) { return true; };
    bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::SLACK, SERVICE_ID, TASK_UNLINK_ACCOUNT, LOG_CHANNEL,
                     writeParams);
    return task;
}
#endif
