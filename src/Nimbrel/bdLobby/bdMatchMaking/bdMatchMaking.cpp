#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMaking.h"

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "matchmaking";
static constexpr uint8_t SERVICE_ID = 21;
static constexpr uint8_t TASK_CREATE_SESSION = 1;
static constexpr uint8_t TASK_DELETE_SESSION = 3;
static constexpr uint8_t TASK_UPDATE_SESSION_PLAYERS = 12;
static constexpr uint32_t CREATE_SESSION_ROOM = 65;
static constexpr uint32_t UPDATE_SESSION_ROOM = 83;
static constexpr uint32_t DELETE_SESSION_CAPACITY = 77;

static uint32_t bdMatchMaking_Capacity(const bdMatchMakingInfo *session, uint32_t room)
{
    return session ? session->sizeOf() + room : room;
}

bdReference<bdRemoteTask> bdMatchMaking::createSession(bdReference<bdRemoteTask> &task,
                                                       const bdMatchMakingInfo *session, bdSessionID *newID)
{
    const auto writeParams = [&](bdByteBuffer &buffer) { return session && session->serialize(buffer); };
    if (bdTaskCall::call(m_remoteTaskManager, task, bdMatchMaking_Capacity(session, CREATE_SESSION_ROOM), SERVICE_ID,
                         TASK_CREATE_SESSION, LOG_CHANNEL, writeParams))
        task->setTaskResult(newID, 1);
    return task;
}

bdReference<bdRemoteTask> bdMatchMaking::updateSessionPlayers(bdReference<bdRemoteTask> &task,
                                                              const bdSessionID *sessionID,
                                                              const bdMatchMakingInfo *session, uint32_t numPlayers)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return sessionID && session && sessionID->serialize(buffer) && buffer.writeUInt32(numPlayers) &&
               session->serialize(buffer);
    };
    bdTaskCall::call(m_remoteTaskManager, task, bdMatchMaking_Capacity(session, UPDATE_SESSION_ROOM), SERVICE_ID,
                     TASK_UPDATE_SESSION_PLAYERS, LOG_CHANNEL, writeParams);
    return task;
}

bdReference<bdRemoteTask> bdMatchMaking::deleteSession(bdReference<bdRemoteTask> &task, const bdSessionID *sessionID)
{
    const auto writeParams = [&](bdByteBuffer &buffer) { return sessionID && sessionID->serialize(buffer); };
    bdTaskCall::call(m_remoteTaskManager, task, DELETE_SESSION_CAPACITY, SERVICE_ID, TASK_DELETE_SESSION, LOG_CHANNEL,
                     writeParams);
    return task;
}
