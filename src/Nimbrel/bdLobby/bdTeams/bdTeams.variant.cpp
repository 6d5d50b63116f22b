/*
 * Turns team operations into remote tasks of service 3, compiled only when VRN_BUILD_PC is set.
 * Each method writes its parameters through a lambda and passes bdTaskCall::call a capacity that
 * has to cover them. Only createTeam attaches a result record; the other calls send their data and
 * return the task.
 */
#include "Nimbrel/bdLobby/bdTeams/bdTeams.h"

#if VRN_BUILD_PC
#include <cstring>

#include "Nimbrel/bdCore/bdUtilities.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "teams";
static constexpr uint8_t SERVICE_ID = 3;
static constexpr uint8_t TASK_CREATE_TEAM = 1;
static constexpr uint8_t TASK_LEAVE_TEAM = 5;
static constexpr uint8_t TASK_SET_PUBLIC_PROFILE = 13;
static constexpr uint8_t TASK_SET_PRIVATE_PROFILE = 14;
static constexpr uint32_t LEAVE_TEAM_CAPACITY = 82;
static constexpr uint32_t PROFILE_ROOM = 74;

bdReference<bdRemoteTask> bdTeams::createTeam(bdReference<bdRemoteTask> &task, const char *teamName,
                                              bdTeamInfo *result)
{
    // The name with its terminator, or the cut name and the terminator the writer adds.
    const uint32_t nameSize = teamName ? static_cast<uint32_t>(strnlen(teamName, MAX_TEAM_NAME_LENGTH)) + 2 : 0;
    // The failure text is prepared before the call because the call takes it as a finished string.
    // A null name is shown as "(null)", since %s must not be given a null pointer.
    char failure[128];
    bdSnprintf(failure, sizeof(failure), "Failed to write string %s into buffer", teamName ? teamName : "(null)");
    const auto writeParams = [&](bdByteBuffer &buffer) { return buffer.writeString(teamName, MAX_TEAM_NAME_LENGTH); };
    // A 6-character name asks for 8 bytes plus SLACK; a name of 64 characters or more asks for 66
    // plus SLACK.
    if (bdTaskCall::call(m_remoteTaskManager, task, nameSize + bdTaskCall::SLACK, SERVICE_ID, TASK_CREATE_TEAM,
                         LOG_CHANNEL, writeParams, failure))
        task->setTaskResult(result, 1);
    return task;
}

bdReference<bdRemoteTask> bdTeams::leaveTeam(bdReference<bdRemoteTask> &task, uint64_t teamID, uint64_t memberID)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        // Two 64-bit ids of fixed size, so the capacity can be a constant.
        return buffer.writeUInt64(teamID) && buffer.writeUInt64(memberID);
    };
    bdTaskCall::call(m_remoteTaskManager, task, LEAVE_TEAM_CAPACITY, SERVICE_ID, TASK_LEAVE_TEAM, LOG_CHANNEL,
                     writeParams);
    return task;
}

bdReference<bdRemoteTask> bdTeams::setProfile(bdReference<bdRemoteTask> &task, uint8_t taskID, uint64_t teamID,
                                              const bdTaskResult *profile)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        // The null test comes first, so nothing is written without a profile. The record's class
        // must override serialize: the version in bdTaskResult returns false, which would fail the
        // request.
        return profile && buffer.writeUInt64(teamID) && profile->serialize(buffer);
    };
    // sizeOf gives the size of the object in memory, not the number of bytes serialize writes. It
    // is used as the estimate for the record, with PROFILE_ROOM added for the rest: a 200-byte
    // object gives 274.
    const uint32_t capacity = (profile ? profile->sizeOf() : 0) + PROFILE_ROOM;
    bdTaskCall::call(m_remoteTaskManager, task, capacity, SERVICE_ID, taskID, LOG_CHANNEL, writeParams);
    return task;
}

bdReference<bdRemoteTask> bdTeams::setPublicProfile(bdReference<bdRemoteTask> &task, uint64_t teamID,
                                                    const bdTaskResult *profile)
{
    return setProfile(task, TASK_SET_PUBLIC_PROFILE, teamID, profile);
}

bdReference<bdRemoteTask> bdTeams::setPrivateProfile(bdReference<bdRemoteTask> &task, uint64_t teamID,
                                                     const bdTaskResult *profile)
{
    return setProfile(task, TASK_SET_PRIVATE_PROFILE, teamID, profile);
}
#endif
