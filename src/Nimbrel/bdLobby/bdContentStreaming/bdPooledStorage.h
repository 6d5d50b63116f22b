#pragma once
// Shared pooled file storage over HTTP (service 58); remembers the file id of the operation whose
// pre step completed last (after an upload, the id the server assigned).
#include <cstdint>

#include "Nimbrel/bdLobby/bdContentStreaming/bdContentStreamingBase.h"

class bdPooledStorage : public bdContentStreamingBase {
public:
    static constexpr uint8_t SERVICE_ID = 58;
    static constexpr uint32_t MAX_META_DATA_SIZE = 512;

    explicit bdPooledStorage(bdRemoteTaskManager *taskManager) : bdContentStreamingBase(taskManager, SERVICE_ID) {}

    bdReference<bdRemoteTask> getFileDescriptors(bdReference<bdRemoteTask> &task, const uint64_t *fileIDs,
                                                 uint32_t count, bdFileMetaData *results);
    bdReference<bdRemoteTask> uploadFile(bdReference<bdRemoteTask> &task, bdUploadInterceptor *interceptor,
                                         uint16_t fileSlot, const char *fileName, uint32_t numTags, const bdTag *tags,
                                         bdFileID *result, const char *shortText);
    bdReference<bdRemoteTask> downloadFile(bdReference<bdRemoteTask> &task, uint64_t fileID,
                                           bdDownloadInterceptor *interceptor, bdFileMetaData *fileRecord,
                                           uint32_t rangeStart, uint32_t rangeEnd);

    bool hasLastFileID() const { return m_hasLastFileID; }
    uint64_t getLastFileID() const { return m_hasLastFileID ? m_lastFileID : 0; }

protected:
    void handlePreHTTPComplete() override;
    bool _postUploadFile(bdReference<bdRemoteTask> &out) override;
    uint32_t getMaxMetaDataSize() const override { return MAX_META_DATA_SIZE; }

private:
    uint64_t m_lastFileID = 0;
    bool m_hasLastFileID = false;
};
