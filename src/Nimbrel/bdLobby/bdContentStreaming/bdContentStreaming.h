/*
 * Fixes the service ID and the meta data limit for one kind of storage and declares its requests,
 * while the base class runs the transfers. Uploads, downloads, removals and copies have an
 * operation of their own in the base; listings and descriptors have none and take a results array.
 * Once the HTTP step of an upload or a copy has succeeded, the base calls back into the post
 * overrides declared here, and their answer decides whether the operation goes on or fails. The
 * base keeps the running transfer in its members, so one object carries one operation at a time.
 */
#pragma once
// A player's own file storage over HTTP (service 50): listings and descriptors as plain tasks,
// uploads, summaries, downloads, removals and copies as three-step operations.
#include <cstdint>

#include "Nimbrel/bdLobby/bdContentStreaming/bdContentStreamingBase.h"

class bdContentStreaming : public bdContentStreamingBase {
public:
    static constexpr uint8_t SERVICE_ID = 50;
    // The base's initUpload reads this limit through getMaxMetaDataSize: 255 bytes pass, 256 are
    // refused before any field is changed.
    static constexpr uint32_t MAX_META_DATA_SIZE = 255;

    // The base keeps the ID and sends its summary tasks under it, so summaries handled through
    // this class go to service 50 as well.
    explicit bdContentStreaming(bdRemoteTaskManager *taskManager) : bdContentStreamingBase(taskManager, SERVICE_ID) {}

    bdReference<bdRemoteTask> getFileDescriptors(bdReference<bdRemoteTask> &task, const uint64_t *fileIDs,
                                                 uint32_t count, bdFileMetaData *results);
    bdReference<bdRemoteTask> getListingForOwners(bdReference<bdRemoteTask> &task, const uint64_t *owners,
                                                  uint32_t ownerCount, uint32_t value, uint16_t category,
                                                  bdFileMetaData *results, uint16_t maxResults, uint16_t offset,
                                                  const char *filter);
    bdReference<bdRemoteTask> getListing(bdReference<bdRemoteTask> &task, uint32_t value, uint16_t category,
                                         bdFileMetaData *results, uint16_t maxResults, uint16_t offset,
                                         const char *filter);
    bdReference<bdRemoteTask> uploadFile(bdReference<bdRemoteTask> &task, uint16_t category, const void *data,
                                         bdUploadInterceptor *interceptor, uint32_t fileSize, const char *fileName,
                                         uint16_t fileSlot, const void *metaData, uint32_t metaDataSize,
                                         uint32_t numTags, const bdTag *tags, bdFileID *result,
                                         const char *shortText);
    bdReference<bdRemoteTask> downloadFile(bdReference<bdRemoteTask> &task, uint64_t fileID, void *buffer,
                                           uint32_t bufferSize, bdDownloadInterceptor *interceptor,
                                           bdFileMetaData *fileRecord, uint32_t rangeStart, uint32_t rangeEnd);
    bdReference<bdRemoteTask> downloadPublisherFile(bdReference<bdRemoteTask> &task, uint64_t fileID, void *buffer,
                                                    uint32_t bufferSize, bdDownloadInterceptor *interceptor,
                                                    bdFileMetaData *fileRecord, uint32_t rangeStart,
                                                    uint32_t rangeEnd);
    bdReference<bdRemoteTask> removeFile(bdReference<bdRemoteTask> &task, uint16_t fileSlot);
    bdReference<bdRemoteTask> copyFileForPooledStorage(bdReference<bdRemoteTask> &task, uint64_t sourceFileID,
                                                       uint16_t category, const char *fileName, uint16_t fileSlot,
                                                       const void *metaData, uint32_t metaDataSize, uint32_t numTags,
                                                       const bdTag *tags, bdFileID *result);
    bdReference<bdRemoteTask> copyFileForUserStorage(bdReference<bdRemoteTask> &task, uint64_t sourceFileID,
                                                     uint16_t category, const char *fileName, uint16_t fileSlot,
                                                     const void *metaData, uint32_t metaDataSize, uint32_t numTags,
                                                     const bdTag *tags, bdFileID *result);

protected:
    // Called after a successful PUT, when m_fileMetaData holds the location's file ID and the byte
    // count that was sent. Returning false, or leaving out null, fails the operation although the
    // data has been transferred.
    bool _postUploadFile(bdReference<bdRemoteTask> &out) override;
    // The base version starts nothing and returns false, which ends a copy as FAILED, so copies
    // depend on this override. It is called after the last location has been copied, not once per
    // location.
    bool _postCopy(bdReference<bdRemoteTask> &out) override;
    uint32_t getMaxMetaDataSize() const override { return MAX_META_DATA_SIZE; }

private:
    bdReference<bdRemoteTask> download(bdReference<bdRemoteTask> &task, uint8_t taskID, uint64_t fileID, void *buffer,
                                       uint32_t bufferSize, bdDownloadInterceptor *interceptor,
                                       bdFileMetaData *fileRecord, uint32_t rangeStart, uint32_t rangeEnd);
    // UploadParams carries the new file's name, slot, tags and meta data; the source is given by
    // its ID.
    bdReference<bdRemoteTask> copyFile(bdReference<bdRemoteTask> &task, uint8_t taskID, bool pooled,
                                       const UploadParams &params, uint64_t sourceFileID);
};
