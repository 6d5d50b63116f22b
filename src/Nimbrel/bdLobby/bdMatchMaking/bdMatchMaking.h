#pragma once
// Registers a hosted session with the lobby server, keeps its player count current and
// removes it at the end (service 21).
#include <cstdint>

#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMakingInfo.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"
#include "Nimbrel/bdLobby/bdSessionID.h"

class bdMatchMaking : public bdAllocatable {
public:
    explicit bdMatchMaking(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    // newID receives the server's id for the session.
    bdReference<bdRemoteTask> createSession(bdReference<bdRemoteTask> &task, const bdMatchMakingInfo *session,
                                            bdSessionID *newID);
    bdReference<bdRemoteTask> updateSessionPlayers(bdReference<bdRemoteTask> &task, const bdSessionID *sessionID,
                                                   const bdMatchMakingInfo *session, uint32_t numPlayers);
    bdReference<bdRemoteTask> deleteSession(bdReference<bdRemoteTask> &task, const bdSessionID *sessionID);

private:
    bdRemoteTaskManager *m_remoteTaskManager;
};
