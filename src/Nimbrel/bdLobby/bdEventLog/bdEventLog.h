#pragma once
// Event records (service 67).
#include <cstdint>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"
#include "Nimbrel/bdLobby/bdLobbyResults.h"

// One event: UInt32 category, Bool binary flag, then the data as a Blob of dataLength bytes
// (binary) or as a string bounded by dataLength.
class bdEventInfo : public bdTaskResult {
public:
    bdEventInfo() = default;
    bdEventInfo(bool binary, uint32_t category, void *data, uint32_t dataLength)
        : m_isBinary(binary), m_category(category), m_dataLength(dataLength), m_data(static_cast<uint8_t *>(data))
    {
    }

    bool serialize(bdByteBuffer &buffer) const override;
    // The data is read into the caller's bytes, at most dataLength of them.
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    bool m_isBinary = false;
    uint32_t m_category = 0;
    uint32_t m_dataLength = 0;
    uint8_t *m_data = nullptr;
};

class bdEventLog : public bdAllocatable {
public:
    explicit bdEventLog(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    // ids (may be null) receives the server's id of each event.
    bdReference<bdRemoteTask> recordEventsMixed(bdReference<bdRemoteTask> &task, const bdEventInfo *events,
                                                uint32_t count, bdEventLogID *ids);

private:
    bdRemoteTaskManager *m_remoteTaskManager;
};
