#pragma once
// Linking the account to a video-streaming account (service 31). Built into VrnMPServer_PC
// only.
#include <cstdint>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"

class bdTwitch : public bdAllocatable {
public:
    static constexpr uint32_t MAX_ACCOUNT_TEXT_LENGTH = 1024;

    explicit bdTwitch(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    bdReference<bdRemoteTask> linkAccount(bdReference<bdRemoteTask> &task, const char *accountText);
    bdReference<bdRemoteTask> unlinkAccount(bdReference<bdRemoteTask> &task);

private:
    bdRemoteTaskManager *m_remoteTaskManager;
};
