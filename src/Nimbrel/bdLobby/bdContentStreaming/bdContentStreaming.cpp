#include "Nimbrel/bdLobby/bdContentStreaming/bdContentStreaming.h"

static constexpr const char *LOG_CHANNEL = "lobby/contentStreamingBase";
static constexpr uint8_t TASK_GET_FILE_DESCRIPTORS = 1;
static constexpr uint8_t TASK_GET_LISTING = 3;
static constexpr uint8_t TASK_PRE_UPLOAD = 5;
static constexpr uint8_t TASK_POST_UPLOAD = 6;
static constexpr uint8_t TASK_PRE_DELETE = 8;
static constexpr uint8_t TASK_PRE_DOWNLOAD = 9;
static constexpr uint8_t TASK_PRE_DOWNLOAD_PUBLISHER = 10;
static constexpr uint8_t TASK_GET_LISTING_FOR_OWNERS = 14;
static constexpr uint8_t TASK_PRE_COPY_POOLED = 15;
static constexpr uint8_t TASK_POST_COPY = 16;
static constexpr uint8_t TASK_PRE_COPY_USER = 20;
static constexpr uint32_t NAME_WRITE_SIZE = 129;
static constexpr uint32_t COPY_TEXT_WRITE_SIZE = 128;
static constexpr uint32_t REMOVE_LOCATIONS = 2;

// A plain task with its result array.
template <class Writer>
static bdReference<bdRemoteTask> PlainTask(bdRemoteTaskManager *manager, bdReference<bdRemoteTask> &task,
                                           uint8_t taskID, const Writer &writeParams, bdTaskResult *results,
                                           uint32_t capacity)
{
    if (bdTaskCall::call(manager, task, bdTaskCall::MEASURED, bdContentStreaming::SERVICE_ID, taskID, LOG_CHANNEL,
                         writeParams))
        task->setTaskResult(results, capacity);
    return task;
}

bdReference<bdRemoteTask> bdContentStreaming::getFileDescriptors(bdReference<bdRemoteTask> &task,
                                                                 const uint64_t *fileIDs, uint32_t count,
                                                                 bdFileMetaData *results)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        bool written = (fileIDs || count == 0) && buffer.writeUInt32(count);
        for (uint32_t i = 0; written && i < count; ++i)
            written = buffer.writeUInt64(fileIDs[i]);
        return written;
    };
    return PlainTask(m_taskManager, task, TASK_GET_FILE_DESCRIPTORS, writeParams, results, count);
}

bdReference<bdRemoteTask> bdContentStreaming::getListingForOwners(bdReference<bdRemoteTask> &task,
                                                                  const uint64_t *owners, uint32_t ownerCount,
                                                                  uint32_t value, uint16_t category,
                                                                  bdFileMetaData *results, uint16_t maxResults,
                                                                  uint16_t offset, const char *filter)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return bdTaskCall::writeUInt64Array(buffer, owners, ownerCount) && buffer.writeUInt32(value) &&
               buffer.writeUInt16(maxResults) && buffer.writeUInt16(offset) && buffer.writeUInt16(category) &&
               (!filter || buffer.writeString(filter, NAME_WRITE_SIZE));
    };
    return PlainTask(m_taskManager, task, TASK_GET_LISTING_FOR_OWNERS, writeParams, results, maxResults);
}

bdReference<bdRemoteTask> bdContentStreaming::getListing(bdReference<bdRemoteTask> &task, uint32_t value,
                                                         uint16_t category, bdFileMetaData *results,
                                                         uint16_t maxResults, uint16_t offset, const char *filter)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeUInt32(value) && buffer.writeUInt16(maxResults) && buffer.writeUInt16(offset) &&
               buffer.writeUInt16(category) && (!filter || buffer.writeString(filter, NAME_WRITE_SIZE));
    };
    return PlainTask(m_taskManager, task, TASK_GET_LISTING, writeParams, results, maxResults);
}

bdReference<bdRemoteTask> bdContentStreaming::uploadFile(bdReference<bdRemoteTask> &task, uint16_t category,
                                                         const void *data, bdUploadInterceptor *interceptor,
                                                         uint32_t fileSize, const char *fileName, uint16_t fileSlot,
                                                         const void *metaData, uint32_t metaDataSize,
                                                         uint32_t numTags, const bdTag *tags, bdFileID *result,
                                                         const char *shortText)
{
    task.release();
    UploadParams params;
    params.category = category;
    params.data = data;
    params.interceptor = interceptor;
    params.fileSize = fileSize;
    params.fileName = fileName;
    params.fileSlot = fileSlot;
    params.metaData = metaData;
    params.metaDataSize = metaDataSize;
    params.numTags = numTags;
    params.tags = tags;
    params.result = result;
    params.shortText = shortText;
    if (!initUpload(params))
        return task;
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeString(m_fileMetaData.m_fileName, NAME_WRITE_SIZE) && buffer.writeUInt16(category) &&
               buffer.writeUInt32(fileSize) && buffer.writeUInt16(fileSlot) && writeChecksum(buffer) &&
               buffer.writeString(m_shortText, SHORT_TEXT_SIZE);
    };
    task = startOperation(BD_UPLOAD_OPERATION, SERVICE_ID, TASK_PRE_UPLOAD, writeParams, m_locations, MAX_LOCATIONS);
    return task;
}

bool bdContentStreaming::_postUploadFile(bdReference<bdRemoteTask> &out)
{
    const bdURL &location = m_locations[m_locationIndex];
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeString(m_fileMetaData.m_fileName, NAME_WRITE_SIZE) &&
               buffer.writeUInt16(m_fileMetaData.m_category) && buffer.writeUInt16(location.m_serverType) &&
               buffer.writeString(location.m_serverIndex, NAME_WRITE_SIZE) &&
               buffer.writeUInt32(m_fileMetaData.m_fileSize) && buffer.writeUInt16(m_fileMetaData.m_fileSlot) &&
               buffer.writeBlob(m_metaData, m_metaDataSize) &&
               writeTags(buffer, m_fileMetaData.m_tags, m_fileMetaData.m_numTags) &&
               buffer.writeString(m_shortText, SHORT_TEXT_SIZE);
    };
    return startPostTask(out, SERVICE_ID, TASK_POST_UPLOAD, writeParams, m_postUploadResult);
}

bdReference<bdRemoteTask> bdContentStreaming::download(bdReference<bdRemoteTask> &task, uint8_t taskID,
                                                       uint64_t fileID, void *buffer, uint32_t bufferSize,
                                                       bdDownloadInterceptor *interceptor,
                                                       bdFileMetaData *fileRecord, uint32_t rangeStart,
                                                       uint32_t rangeEnd)
{
    task.release();
    if (!initDownload(buffer, bufferSize, interceptor, fileRecord, rangeStart, rangeEnd))
        return task;
    const uint32_t maxSize = interceptor ? MAX_INTERCEPTED_SIZE : bufferSize;
    const auto writeParams = [&](bdByteBuffer &request) {
        return request.writeUInt64(fileID) && request.writeUInt32(maxSize);
    };
    task = startOperation(BD_DOWNLOAD_OPERATION, SERVICE_ID, taskID, writeParams, fileRecord, 1);
    return task;
}

bdReference<bdRemoteTask> bdContentStreaming::downloadFile(bdReference<bdRemoteTask> &task, uint64_t fileID,
                                                           void *buffer, uint32_t bufferSize,
                                                           bdDownloadInterceptor *interceptor,
                                                           bdFileMetaData *fileRecord, uint32_t rangeStart,
                                                           uint32_t rangeEnd)
{
    return download(task, TASK_PRE_DOWNLOAD, fileID, buffer, bufferSize, interceptor, fileRecord, rangeStart,
                    rangeEnd);
}

bdReference<bdRemoteTask> bdContentStreaming::downloadPublisherFile(bdReference<bdRemoteTask> &task, uint64_t fileID,
                                                                    void *buffer, uint32_t bufferSize,
                                                                    bdDownloadInterceptor *interceptor,
                                                                    bdFileMetaData *fileRecord, uint32_t rangeStart,
                                                                    uint32_t rangeEnd)
{
    return download(task, TASK_PRE_DOWNLOAD_PUBLISHER, fileID, buffer, bufferSize, interceptor, fileRecord,
                    rangeStart, rangeEnd);
}

bdReference<bdRemoteTask> bdContentStreaming::removeFile(bdReference<bdRemoteTask> &task, uint16_t fileSlot)
{
    task.release();
    if (!initDelete())
        return task;
    const auto writeParams = [&](bdByteBuffer &buffer) { return buffer.writeUInt16(fileSlot); };
    task = startOperation(BD_DELETE_OPERATION, SERVICE_ID, TASK_PRE_DELETE, writeParams, m_locations,
                          REMOVE_LOCATIONS);
    return task;
}

bdReference<bdRemoteTask> bdContentStreaming::copyFile(bdReference<bdRemoteTask> &task, uint8_t taskID, bool pooled,
                                                       const UploadParams &params, uint64_t sourceFileID)
{
    task.release();
    if (!initUpload(params))
        return task;
    m_sourceFileID = sourceFileID;
    m_copyFlag = pooled;
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeUInt64(sourceFileID) && buffer.writeUInt16(params.category);
    };
    task = startOperation(BD_COPY_OPERATION, SERVICE_ID, taskID, writeParams, m_copyResults, MAX_LOCATIONS);
    return task;
}

// What a copy keeps of its parameters for the post step.
static bdContentStreamingBase::UploadParams CopyParams(uint16_t category, const char *fileName, uint16_t fileSlot,
                                                       const void *metaData, uint32_t metaDataSize, uint32_t numTags,
                                                       const bdTag *tags, bdFileID *result)
{
    bdContentStreamingBase::UploadParams params;
    params.category = category;
    params.fileName = fileName;
    params.fileSlot = fileSlot;
    params.metaData = metaData;
    params.metaDataSize = metaDataSize;
    params.numTags = numTags;
    params.tags = tags;
    params.result = result;
    return params;
}

bdReference<bdRemoteTask> bdContentStreaming::copyFileForPooledStorage(bdReference<bdRemoteTask> &task,
                                                                       uint64_t sourceFileID, uint16_t category,
                                                                       const char *fileName, uint16_t fileSlot,
                                                                       const void *metaData, uint32_t metaDataSize,
                                                                       uint32_t numTags, const bdTag *tags,
                                                                       bdFileID *result)
{
    return copyFile(task, TASK_PRE_COPY_POOLED, true,
                    CopyParams(category, fileName, fileSlot, metaData, metaDataSize, numTags, tags, result),
                    sourceFileID);
}

bdReference<bdRemoteTask> bdContentStreaming::copyFileForUserStorage(bdReference<bdRemoteTask> &task,
                                                                     uint64_t sourceFileID, uint16_t category,
                                                                     const char *fileName, uint16_t fileSlot,
                                                                     const void *metaData, uint32_t metaDataSize,
                                                                     uint32_t numTags, const bdTag *tags,
                                                                     bdFileID *result)
{
    return copyFile(task, TASK_PRE_COPY_USER, false,
                    CopyParams(category, fileName, fileSlot, metaData, metaDataSize, numTags, tags, result),
                    sourceFileID);
}

bool bdContentStreaming::_postCopy(bdReference<bdRemoteTask> &out)
{
    const bdPreCopyResult &first = m_copyResults[0];
    const uint32_t secondValue = m_locationIndex >= 2 ? m_copyResults[1].m_value : 0;
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeString(m_fileMetaData.m_fileName, NAME_WRITE_SIZE) &&
               buffer.writeUInt16(m_fileMetaData.m_category) && buffer.writeUInt16(m_locations[0].m_serverType) &&
               buffer.writeString(m_locations[0].m_serverIndex, COPY_TEXT_WRITE_SIZE) &&
               buffer.writeUInt32(first.m_value) && buffer.writeUInt16(m_fileMetaData.m_fileSlot) &&
               buffer.writeUInt32(secondValue) && buffer.writeBlob(m_metaData, m_metaDataSize) &&
               writeTags(buffer, m_fileMetaData.m_tags, m_fileMetaData.m_numTags) && buffer.writeBool(m_copyFlag) &&
               buffer.writeUInt64(m_sourceFileID);
    };
    return startPostTask(out, SERVICE_ID, TASK_POST_COPY, writeParams, m_postUploadResult);
}
