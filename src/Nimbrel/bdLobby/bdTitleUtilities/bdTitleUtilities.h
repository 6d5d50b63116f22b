#pragma once
// Title-wide utilities (service 12): the server's time.
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"
#include "Nimbrel/bdLobby/bdLobbyResults.h"

class bdEventLog;

class bdTitleUtilities : public bdAllocatable {
public:
    explicit bdTitleUtilities(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    void setEventLog(bdEventLog *eventLog) { m_eventLog = eventLog; }
    bdReference<bdRemoteTask> getServerTime(bdReference<bdRemoteTask> &task, bdTimeStamp *result);

private:
    bdRemoteTaskManager *m_remoteTaskManager;
    bdEventLog *m_eventLog = nullptr;
};
