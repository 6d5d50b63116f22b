#pragma once
// Title-wide utilities (service 12): the server's time and the check of player-typed text.
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"
#include "Nimbrel/bdLobby/bdLobbyResults.h"

class bdEventLog;
class bdVerifyString;

class bdTitleUtilities : public bdAllocatable {
public:
    explicit bdTitleUtilities(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    void setEventLog(bdEventLog *eventLog) { m_eventLog = eventLog; }
    bdReference<bdRemoteTask> getServerTime(bdReference<bdRemoteTask> &task, bdTimeStamp *result);
    // Asks whether the text (at most length bytes with its terminator) is acceptable.
    bdReference<bdRemoteTask> verifyString(bdReference<bdRemoteTask> &task, const char *text, uint32_t length,
                                           bdVerifyString *result);

private:
    bdRemoteTaskManager *m_remoteTaskManager;
    bdEventLog *m_eventLog = nullptr;
};
