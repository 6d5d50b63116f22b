/*
 * Starts the pooled-storage service's tasks and writes their parameters. Uploads and downloads
 * first send a preparatory task through startOperation; an upload is later confirmed by
 * _postUploadFile, which reports the location used. m_fileMetaData and m_locations carry the state
 * between these steps.
 */
#include "Nimbrel/bdLobby/bdContentStreaming/bdPooledStorage.h"

static constexpr const char *LOG_CHANNEL = "lobby/contentStreamingBase";
static constexpr uint8_t TASK_GET_FILE_DESCRIPTORS = 1;
static constexpr uint8_t TASK_PRE_UPLOAD = 5;
static constexpr uint8_t TASK_POST_UPLOAD = 6;
static constexpr uint8_t TASK_PRE_DOWNLOAD = 9;
static constexpr uint32_t NAME_WRITE_SIZE = 129;

bdReference<bdRemoteTask> bdPooledStorage::getFileDescriptors(bdReference<bdRemoteTask> &task, const uint64_t *fileIDs,
                                                              uint32_t count, bdFileMetaData *results)
{
    const auto writeParams = [&](bdByteBuffer &buffer) { return bdTaskCall::writeUInt64Array(buffer, fileIDs, count); };
    if (bdTaskCall::call(m_taskManager, task, bdTaskCall::MEASURED, SERVICE_ID, TASK_GET_FILE_DESCRIPTORS,
                         LOG_CHANNEL, writeParams))
        task->setTaskResult(results, count);
    return task;
}

bdReference<bdRemoteTask> bdPooledStorage::uploadFile(bdReference<bdRemoteTask> &task,
                                                      bdUploadInterceptor *interceptor, uint16_t fileSlot,
                                                      const char *fileName, uint32_t numTags, const bdTag *tags,
                                                      bdFileID *result, const char *shortText)
{
    // Released first, so that when initUpload refuses, the caller doesn't get an earlier task
    // back.
    task.release();
    UploadParams params;
    params.interceptor = interceptor;
    params.fileName = fileName;
    params.fileSlot = fileSlot;
    params.numTags = numTags;
    params.tags = tags;
    params.result = result;
    params.shortText = shortText;
    if (!initUpload(params))
        return task;
    // _postUploadFile and handlePreHTTPComplete both read this ID, so one left by an earlier
    // transfer is cleared.
    m_fileMetaData.m_fileID = 0;
    const auto writeParams = [&](bdByteBuffer &buffer) {
        // The write order is the order of the request's fields, and the first failed write ends
        // the chain.
        return buffer.writeString(m_fileMetaData.m_fileName, NAME_WRITE_SIZE) && buffer.writeUInt16(fileSlot) &&
               writeTags(buffer, tags, numTags) && buffer.writeString(m_shortText, SHORT_TEXT_SIZE);
    };
    task = startOperation(BD_UPLOAD_OPERATION, SERVICE_ID, TASK_PRE_UPLOAD, writeParams, m_locations, MAX_LOCATIONS);
    return task;
}

bool bdPooledStorage::_postUploadFile(bdReference<bdRemoteTask> &out)
{
    // m_locations is the result array that uploadFile gave to startOperation; the index selects
    // the entry to report.
    const bdURL &location = m_locations[m_locationIndex];
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeUInt64(m_fileMetaData.m_fileID) && buffer.writeUInt16(location.m_serverType) &&
               buffer.writeString(location.m_serverIndex, NAME_WRITE_SIZE) &&
               buffer.writeUInt32(m_fileMetaData.m_fileSize);
    };
    return startPostTask(out, SERVICE_ID, TASK_POST_UPLOAD, writeParams, m_postUploadResult);
}

bdReference<bdRemoteTask> bdPooledStorage::downloadFile(bdReference<bdRemoteTask> &task, uint64_t fileID,
                                                        bdDownloadInterceptor *interceptor, bdFileMetaData *fileRecord,
                                                        uint32_t rangeStart, uint32_t rangeEnd)
{
    task.release();
    // The null buffer and size 0 mean that the data goes to the interceptor alone.
    if (!initDownload(nullptr, 0, interceptor, fileRecord, rangeStart, rangeEnd))
        return task;
    const auto writeParams = [&](bdByteBuffer &request) { return request.writeUInt64(fileID); };
    // The caller's fileRecord receives the single result, so it must outlive the task.
    task = startOperation(BD_DOWNLOAD_OPERATION, SERVICE_ID, TASK_PRE_DOWNLOAD, writeParams, fileRecord, 1);
    return task;
}

void bdPooledStorage::handlePreHTTPComplete()
{
    bdContentStreamingBase::handlePreHTTPComplete();
    m_lastFileID = m_fileMetaData.m_fileID;
    // A separate flag, so that an ID of 0 can be told from no ID recorded yet.
    m_hasLastFileID = true;
}
