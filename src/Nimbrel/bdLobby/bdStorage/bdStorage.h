/*
 * Declares the calls that upload, fetch and list these files. Each takes the caller's task
 * reference and result records, and shares only the task manager with the others.
 */
#pragma once
// Small user and publisher files carried inside lobby tasks (service 10).
#include <cstdint>

#include "Nimbrel/bdLobby/bdLobbyResults.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"

class bdStorage : public bdAllocatable {
public:
    // The size limit for file names and filters alike, used both to write the string and to work
    // out its room.
    static constexpr uint32_t NAME_SIZE = 128;

    explicit bdStorage(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    // Visible only when visibility is 1; an owner id of 0 is not sent.
    bdReference<bdRemoteTask> uploadFile(bdReference<bdRemoteTask> &task, const char *fileName, const void *data,
                                         uint32_t size, uint32_t visibility, uint64_t ownerID, bdFileID *result);
    // Here an owner id of 0 is sent like any other value.
    bdReference<bdRemoteTask> getFile(bdReference<bdRemoteTask> &task, const char *fileName, bdFileData *result,
                                      uint64_t ownerID);
    // results must have room for maxResults records. A null filter is left out of the request.
    bdReference<bdRemoteTask> listFilesByOwner(bdReference<bdRemoteTask> &task, uint64_t ownerID, uint32_t value,
                                               bdFileInfo *results, uint16_t maxResults, uint16_t offset,
                                               const char *filter);
    // Takes the same arguments as listFilesByOwner except for the owner id.
    bdReference<bdRemoteTask> listAllPublisherFiles(bdReference<bdRemoteTask> &task, uint32_t value,
                                                    bdFileInfo *results, uint16_t maxResults, uint16_t offset,
                                                    const char *filter);
    // Publisher files are asked for by name alone.
    bdReference<bdRemoteTask> getPublisherFile(bdReference<bdRemoteTask> &task, const char *fileName,
                                               bdFileData *result);

private:
    // Borrowed and never freed here; it must stay valid as long as this object makes calls.
    bdRemoteTaskManager *m_remoteTaskManager;
};
