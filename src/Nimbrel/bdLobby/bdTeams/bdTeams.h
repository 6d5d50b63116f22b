/*
 * Declares the team calls: creating, leaving and setting the two profiles. The public and private
 * setters both go through setProfile.
 */
#pragma once
// Clans (service 3). Built into VrnMPServer_PC only.
#include <cstdint>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"
#include "Nimbrel/bdLobby/bdLobbyResults.h"

class bdTeams : public bdAllocatable {
public:
    // Limits how far createTeam reads the name and how much of it is written.
    static constexpr uint32_t MAX_TEAM_NAME_LENGTH = 64;

    explicit bdTeams(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    // result receives the new team.
    bdReference<bdRemoteTask> createTeam(bdReference<bdRemoteTask> &task, const char *teamName, bdTeamInfo *result);
    // The team id is written before the member id.
    bdReference<bdRemoteTask> leaveTeam(bdReference<bdRemoteTask> &task, uint64_t teamID, uint64_t memberID);
    // The profile is the game's record; it writes itself.
    bdReference<bdRemoteTask> setPublicProfile(bdReference<bdRemoteTask> &task, uint64_t teamID,
                                               const bdTaskResult *profile);
    bdReference<bdRemoteTask> setPrivateProfile(bdReference<bdRemoteTask> &task, uint64_t teamID,
                                                const bdTaskResult *profile);

private:
    // Shared body of the two setters; taskID alone decides which profile is set.
    bdReference<bdRemoteTask> setProfile(bdReference<bdRemoteTask> &task, uint8_t taskID, uint64_t teamID,
                                         const bdTaskResult *profile);

    // Borrowed: the class does not free it, so it must outlive this object.
    bdRemoteTaskManager *m_remoteTaskManager;
};
