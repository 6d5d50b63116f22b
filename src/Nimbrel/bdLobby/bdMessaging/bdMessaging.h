/*
 * Offers messaging calls over a borrowed task manager; the progress of a call is kept in the task
 * it returns, not here.
 */
#pragma once
// Instant messages to users (service 6).
#include <cstdint>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"

class bdMessaging : public bdAllocatable {
public:
    static constexpr uint32_t MAX_GLOBAL_INSTANT_MESSAGE_SIZE = 4096;

    explicit bdMessaging(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    // A message above 4,096 bytes is cut to 4,096.
    bdReference<bdRemoteTask> sendGlobalInstantMessages(bdReference<bdRemoteTask> &task, const uint64_t *recipients,
                                                        uint32_t recipientCount, const void *message,
                                                        uint32_t messageSize);

private:
    // Not owned or deleted here, so it must stay valid for as long as calls are made.
    bdRemoteTaskManager *m_remoteTaskManager;
};
