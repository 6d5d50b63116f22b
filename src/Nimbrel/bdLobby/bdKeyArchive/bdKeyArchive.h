#pragma once
// Values kept per entity under 16-bit keys (service 15).
#include <cstdint>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"
#include "Nimbrel/bdLobby/bdLobbyResults.h"

class bdKeyArchive : public bdAllocatable {
public:
    explicit bdKeyArchive(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    // Asks for the keys of the pairs; the same pairs receive the values.
    bdReference<bdRemoteTask> read(bdReference<bdRemoteTask> &task, uint64_t entityID, uint16_t category, bool flag,
                                   bdKeyValuePair *pairs, uint32_t count);

private:
    bdRemoteTaskManager *m_remoteTaskManager;
};
