/*
 * Declares the calls for registering an account, asking about it, removing it and uploading a
 * video. The first two take a result record; the others return only the task.
 */
#pragma once
// Linking a video-service account and uploading recorded videos (service 33). Built into
// VrnMPServer_PC only.
#include <cstdint>

#include "Nimbrel/bdLobby/bdLobbyResults.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"

class bdYouTube : public bdAllocatable {
public:
    // Counts characters without the terminator.
    static constexpr uint32_t MAX_TAG_LENGTH = 25;

    explicit bdYouTube(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    bdReference<bdRemoteTask> startAccountRegistration(bdReference<bdRemoteTask> &task,
                                                       bdYouTubeAuthorizationCode *result);
    bdReference<bdRemoteTask> isRegistered(bdReference<bdRemoteTask> &task, bdBoolResult *result);
    bdReference<bdRemoteTask> unregister(bdReference<bdRemoteTask> &task);
    // tags must hold tagCount non-null strings; it may be null when tagCount is 0.
    bdReference<bdRemoteTask> uploadVideo(bdReference<bdRemoteTask> &task, uint64_t fileID, bool flag,
                                          uint32_t tagCount, const char *const *tags);

private:
    // Borrowed and not freed here, so it must outlive this object.
    bdRemoteTaskManager *m_remoteTaskManager;
};
