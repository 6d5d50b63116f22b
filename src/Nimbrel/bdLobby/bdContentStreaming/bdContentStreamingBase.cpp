/*
 * Drives a transfer as a state machine that advances only when pump is called. An init method
 * checks and stores the parameters, startOperation sends the pre task, and pump then polls either
 * the inner lobby task or the HTTP wrapper, depending on the state. The handlers for HTTP success
 * and failure choose the next state, and setState passes the outcome on to the public task the
 * caller holds. The location table and its index are shared by these steps: uploads use further
 * locations as fallbacks, while deletes and copies visit them in turn.
 */
#include "Nimbrel/bdLobby/bdContentStreaming/bdContentStreamingBase.h"

#include <cstdio>
#include <cstring>

#include "Nimbrel/bdCore/bdHash.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "lobby/contentStreamingBase";
static constexpr const char *START_FAILURE = "BD_CONTENTSTREAMING_FAILED_TO_START_HTTP";

// The state's value is the index, without a range check, so the names must stay in the order of
// the State enum and a new state needs an entry here.
static const char *StateName(bdContentStreamingBase::State state)
{
    static const char *const NAMES[] = {"READY", "PRE_HTTP_OPERATION", "HTTP_OPERATION",
                                        "POST_HTTP_OPERATION", "DONE", "FAILED"};
    return NAMES[state];
}

static void CopyText(char *out, uint32_t size, const char *text)
{
    // Clearing the whole buffer first and copying at most size - 1 characters keeps the text
    // terminated: with 16 bytes, a 20-character text is cut to 15. Null text gives an empty
    // string. The size must be at least 1, or the subtraction wraps.
    memset(out, 0, size);
    if (text)
        strncpy(out, text, size - 1);
}

bdContentStreamingBase::bdContentStreamingBase(bdRemoteTaskManager *taskManager, uint8_t serviceID)
    : m_taskManager(taskManager), m_serviceID(serviceID)
{
    // Pairs each copy result with the location of the same index. The copy step relies on this
    // pairing when it takes the source URL from m_locations and the destination URL from
    // m_copyResults under one index.
    for (uint32_t i = 0; i < MAX_LOCATIONS; ++i)
        m_copyResults[i].setNestedResult(&m_locations[i]);
}

bdContentStreamingBase::~bdContentStreamingBase()
{
    m_httpWrapper.abortOperation();
    m_httpWrapper.stopThread();
}

bool bdContentStreamingBase::isReady() const
{
    // Both conditions count: pump clears m_operation when an operation ends, but the HTTP wrapper
    // may need longer before it can take another transfer.
    return m_httpWrapper.isReady() && m_operation == BD_NO_OPERATION;
}

// Default for a service without copies. The false result makes handleHTTPComplete end the
// operation as FAILED.
bool bdContentStreamingBase::_postCopy(bdReference<bdRemoteTask> &out)
{
    out.release();
    return false;
}

void bdContentStreamingBase::getHTTPOperationProgress(uint32_t &bytes, float &dataRate)
{
    bytes = m_httpWrapper.getBytesTransferred();
    // The rate is in bytes per second; the log lines divide the same value by 1024 to show KB/sec.
    dataRate = static_cast<float>(m_httpWrapper.getTransferRate());
}

uint32_t bdContentStreamingBase::getHTTPResponseCode() const
{
    return static_cast<uint32_t>(m_httpWrapper.getHTTPResponseCode());
}

// Checks everything before it changes a field, so a refused call leaves the stored parameters as
// they were. File name, short text and tags are copied; data, meta data, interceptor and result
// are kept as bare pointers, so the caller must keep them alive until the operation has ended.
bool bdContentStreamingBase::initUpload(const UploadParams &params)
{
    if (params.metaDataSize > getMaxMetaDataSize() || (params.metaDataSize && !params.metaData)) {
        bdLogError(LOG_CHANNEL, "Failed to init upload of meta data size %d (max %d)",
                   static_cast<int>(params.metaDataSize), static_cast<int>(getMaxMetaDataSize()));
        return false;
    }
    // The tags are kept in the metadata's fixed table.
    if (params.numTags > bdFileMetaData::MAX_TAGS || (params.numTags && !params.tags)) {
        bdLogError(LOG_CHANNEL, "Failed to init upload of %u tags (max %u)", params.numTags, bdFileMetaData::MAX_TAGS);
        return false;
    }
    // Must come before the fields are filled, since a running operation still reads them.
    if (!isReady()) {
        bdLogError(LOG_CHANNEL, "%s", START_FAILURE);
        return false;
    }
    m_fileMetaData.reset();
    // Only a starting value: when the upload gets its location, handlePreHTTPComplete replaces it
    // with the file ID of that location.
    m_fileMetaData.m_fileID = params.result ? params.result->m_id : 0;
    m_fileMetaData.m_fileSize = params.fileSize;
    m_fileMetaData.m_category = params.category;
    CopyText(m_fileMetaData.m_fileName, FILE_NAME_SIZE, params.fileName);
    m_fileMetaData.m_fileSlot = params.fileSlot;
    m_fileMetaData.m_numTags = params.numTags;
    for (uint32_t i = 0; i < params.numTags; ++i)
        m_fileMetaData.m_tags[i] = params.tags[i];
    m_uploadData = params.data;
    m_uploadInterceptor = params.interceptor;
    m_postUploadResult = params.result;
    m_metaData = params.metaData;
    m_metaDataSize = params.metaDataSize;
    CopyText(m_shortText, SHORT_TEXT_SIZE, params.shortText);
    m_summary = params.summary;
    // A checksum needs the bytes in memory, so an empty file or one without a data pointer has
    // none. If hashing fails the flag is cleared and the upload goes on without a checksum.
    m_checksumPresent = params.data && params.fileSize != 0;
    memset(m_checksum, 0, sizeof(m_checksum));
    if (m_checksumPresent) {
        uint8_t digest[bdHashMD5::HASH_SIZE];
        uint32_t length = sizeof(digest);
        bdHashMD5 md5;
        m_checksumPresent = md5.hash(params.data, params.fileSize, digest, &length);
        // Each byte becomes two lower-case hex digits, 0x0a giving "0a". The size of 3 leaves room
        // for a terminator that the next byte overwrites; the last of the 16 bytes writes at 30
        // and 31 and its terminator at 32, the end of the 33-byte array.
        for (uint32_t i = 0; m_checksumPresent && i < bdHashMD5::HASH_SIZE; ++i)
            snprintf(m_checksum + 2 * i, 3, "%02x", digest[i]);
    }
    m_locationIndex = 0;
    return true;
}

// Stores the parameters without checking buffer or range. Buffer, interceptor and record are
// borrowed until the transfer ends. The location index is left alone because a download takes its
// URL from the file record, not from the location table.
bool bdContentStreamingBase::initDownload(void *buffer, uint32_t bufferSize, bdDownloadInterceptor *interceptor,
                                          bdFileMetaData *fileRecord, uint32_t rangeStart, uint32_t rangeEnd)
{
    if (!isReady()) {
        bdLogError(LOG_CHANNEL, "%s", START_FAILURE);
        return false;
    }
    m_downloadBuffer = buffer;
    m_downloadBufferSize = bufferSize;
    m_downloadInterceptor = interceptor;
    m_downloadFileRecord = fileRecord;
    m_rangeStart = rangeStart;
    m_rangeEnd = rangeEnd;
    return true;
}

bool bdContentStreamingBase::initDelete()
{
    if (!isReady()) {
        bdLogError(LOG_CHANNEL, "%s", START_FAILURE);
        return false;
    }
    m_locationIndex = 0;
    return true;
}

bool bdContentStreamingBase::writeTags(bdByteBuffer &buffer, const bdTag *tags, uint32_t numTags)
{
    // Each tag takes two array elements, type then value, so 3 tags are announced as 6 elements.
    // Zero tags write an empty array, for which a null pointer is allowed.
    if ((numTags && !tags) || !buffer.writeArrayStart(BD_DT_UINT64, numTags * 2, sizeof(uint64_t)))
        return false;
    bool written = true;
    for (uint32_t i = 0; written && i < numTags; ++i)
        written = buffer.writeUInt64(tags[i].m_type) && buffer.writeUInt64(tags[i].m_value);
    // The array is closed even after a failed element; the false result then keeps startOperation
    // from sending the request.
    buffer.writeArrayEnd();
    return written;
}

bool bdContentStreamingBase::writeChecksum(bdByteBuffer &buffer) const
{
    return buffer.writeBlob(m_checksum, m_checksumPresent ? 32 : 0);
}

// Called once the pre task is pending. Each operation gets a new public task, so a task from an
// earlier operation that the caller still holds is not touched by this one.
void bdContentStreamingBase::beginOperation(Operation operation)
{
    m_operation = operation;
    m_httpWrapper.resetProgress();
    m_publicTask = bdReference<bdRemoteTask>(new bdRemoteTask());
    m_publicTask->start(0.0f);
    setState(PRE_HTTP_OPERATION);
}

void bdContentStreamingBase::pump()
{
    // The caller can cancel through the public task alone; this check carries the cancel over to
    // the transfer and the inner task.
    if (m_operation != BD_NO_OPERATION && m_publicTask.notNull() &&
        m_publicTask->getStatus() == bdRemoteTask::BD_CANCELLED)
        abortHTTPOperation(false);
    switch (m_state) {
    case PRE_HTTP_OPERATION: {
        // A missing inner task counts as failed. Operations with several locations come back to
        // this state with the same finished pre task, so the next location starts without another
        // request to the lobby.
        const bdRemoteTask::bdStatus status =
            m_innerTask.notNull() ? m_innerTask->getStatus() : bdRemoteTask::BD_FAILED;
        // The next location's transfer waits until the HTTP thread has put the last one away.
        if (status == bdRemoteTask::BD_DONE && m_httpWrapper.isReady())
            handlePreHTTPComplete();
        else if (status != bdRemoteTask::BD_DONE && status != bdRemoteTask::BD_PENDING)
            setState(FAILED);
        break;
    }
    case HTTP_OPERATION: {
        // The failures are tested as a range, so this depends on the order of the status values in
        // bdHTTPWrapper. A status that is neither done nor in that range means waiting for the
        // next pump.
        const bdHTTPWrapper::Status status = m_httpWrapper.getStatus();
        if (status == bdHTTPWrapper::BD_HTTP_DONE)
            handleHTTPComplete();
        else if (status >= bdHTTPWrapper::BD_HTTP_FAILED && status <= bdHTTPWrapper::BD_HTTP_NOT_STARTED)
            handleHTTPFailed();
        break;
    }
    case POST_HTTP_OPERATION: {
        const bdRemoteTask::bdStatus status =
            m_innerTask.notNull() ? m_innerTask->getStatus() : bdRemoteTask::BD_FAILED;
        if (status == bdRemoteTask::BD_DONE)
            setState(DONE);
        else if (status != bdRemoteTask::BD_PENDING)
            setState(FAILED);
        break;
    }
    default:
        break;
    }
    // Runs after the switch so that an end reached in this same pump frees the object at once;
    // without it isReady would stay false.
    if (m_state == DONE || m_state == FAILED)
        m_operation = BD_NO_OPERATION;
}

void bdContentStreamingBase::handlePreHTTPComplete()
{
    const uint64_t transactionID = m_innerTask->getTransactionID();
    const uint32_t found = m_innerTask->getNumResults();
    bdHTTPWrapper::Status started = bdHTTPWrapper::BD_HTTP_NOT_STARTED;
    switch (m_operation) {
    case BD_UPLOAD_OPERATION: {
        // A reply without locations means there is nothing to send: the upload ends as DONE with
        // neither a PUT nor a post task.
        if (found == 0) {
            setState(DONE);
            return;
        }
        const bdURL &location = m_locations[m_locationIndex];
        bdLogInfo(LOG_CHANNEL, "HTTP PUT %s", location.m_url);
        m_fileMetaData.m_fileID = location.m_fileID;
        // With an interceptor the memory pointer is withheld, and so is the checksum, which was
        // computed from that memory and not from what the interceptor delivers.
        const bool intercepted = m_uploadInterceptor != nullptr;
        started = m_httpWrapper.uploadData(location.m_url, intercepted ? nullptr : m_uploadData, m_uploadInterceptor,
                                           m_fileMetaData.m_fileSize, transactionID,
                                           m_checksumPresent && !intercepted ? m_checksum : nullptr);
        break;
    }
    case BD_DOWNLOAD_OPERATION: {
        // The pre task's reply must have filled this record by now; getSummary arranges that by
        // using one object as both reply target and record.
        const char *url = m_downloadFileRecord ? m_downloadFileRecord->m_url : "";
        bdLogInfo(LOG_CHANNEL, "HTTP GET %s", url);
        started = m_httpWrapper.downloadData(url, m_downloadInterceptor ? nullptr : m_downloadBuffer,
                                             m_downloadBufferSize, m_downloadInterceptor, transactionID, m_rangeStart,
                                             m_rangeEnd);
        break;
    }
    case BD_DELETE_OPERATION:
        bdLogInfo(LOG_CHANNEL, "HTTP DELETE %s", m_locations[m_locationIndex].m_url);
        started = m_httpWrapper.deleteData(m_locations[m_locationIndex].m_url, transactionID);
        break;
    case BD_COPY_OPERATION:
        bdLogInfo(LOG_CHANNEL, "HTTP COPY from %s", m_locations[m_locationIndex].m_url);
        bdLogInfo(LOG_CHANNEL, "HTTP COPY to %s", m_copyResults[m_locationIndex].m_destinationURL);
        started = m_httpWrapper.copyData(m_locations[m_locationIndex].m_url,
                                         m_copyResults[m_locationIndex].m_destinationURL, transactionID);
        break;
    default:
        break;
    }
    // A transfer that is already done also goes through HTTP_OPERATION, so the next pump finishes
    // it on the same path as a slow one. A failed start passes its own code, because setState
    // would otherwise take the error code of the pre task.
    if (started == bdHTTPWrapper::BD_HTTP_IN_PROGRESS || started == bdHTTPWrapper::BD_HTTP_DONE)
        setState(HTTP_OPERATION);
    else
        setState(FAILED, BD_CONTENTSTREAMING_FAILED_TO_START_HTTP);
}

bool bdContentStreamingBase::nextLocation()
{
    // The index moves even when the answer is false, so the handlers log the current location
    // before they call this. With 2 results, index 0 moves to 1 and gives true, then 1 moves to 2
    // and gives false; the second limit keeps the index inside the table.
    ++m_locationIndex;
    return m_locationIndex < m_innerTask->getNumResults() && m_locationIndex < MAX_LOCATIONS;
}

bool bdContentStreamingBase::_postUpload(bdReference<bdRemoteTask> &out)
{
    const uint32_t sent = m_httpWrapper.getBytesTransferred();
    if (m_fileMetaData.m_fileSize != 0 && m_fileMetaData.m_fileSize != sent &&
        m_httpWrapper.getStatus() == bdHTTPWrapper::BD_HTTP_DONE)
        bdLogWarn("sim", "Upload completed with %d bytes sent. Expected %d", static_cast<int>(sent),
                  static_cast<int>(m_fileMetaData.m_fileSize));
    // The post task reports what was sent, not what was announced: with 1000 bytes expected and
    // 900 sent, a warning is logged and 900 is reported. An expected size of 0 logs no warning.
    m_fileMetaData.m_fileSize = sent;
    const bool started = m_summary ? _postUploadSummary(out) : _postUploadFile(out);
    m_summary = false;
    return started;
}

void bdContentStreamingBase::handleHTTPComplete()
{
    switch (m_operation) {
    case BD_UPLOAD_OPERATION: {
        bdLogInfo(LOG_CHANNEL, "Uploaded: \"%s\" @ %.2f KB/sec", m_fileMetaData.m_fileName,
                  m_httpWrapper.getTransferRate() / 1024.0);
        bdReference<bdRemoteTask> post;
        // The first successful PUT ends the search for a location, and the remaining ones are not
        // used. The inner task changes from the pre to the post task here, and pump polls that
        // from now on.
        const bool started = _postUpload(post) && post.notNull();
        m_innerTask = post;
        setState(started ? POST_HTTP_OPERATION : FAILED);
        break;
    }
    case BD_DOWNLOAD_OPERATION:
        bdLogInfo(LOG_CHANNEL, "Transfered: %d KB @ %0.2f KB/sec",
                  static_cast<int>(m_httpWrapper.getBytesTransferred() / 1024), m_httpWrapper.getTransferRate() / 1024.0);
        setState(DONE);
        // setState completes the public task with the count it already has; this second call must
        // follow it to report one result.
        m_publicTask->complete(1);
        break;
    case BD_DELETE_OPERATION:
        // Deletes go through the locations one by one, after a failure as well as after a success,
        // so the last location decides between DONE and FAILED.
        setState(nextLocation() ? PRE_HTTP_OPERATION : DONE);
        break;
    case BD_COPY_OPERATION: {
        // The post task waits until the last location is copied. Until then m_innerTask must
        // remain the pre task, because nextLocation reads the number of locations from it.
        if (nextLocation()) {
            setState(PRE_HTTP_OPERATION);
            break;
        }
        bdReference<bdRemoteTask> post;
        const bool started = _postCopy(post) && post.notNull();
        m_innerTask = post;
        setState(started ? POST_HTTP_OPERATION : FAILED);
        break;
    }
    default:
        break;
    }
}

void bdContentStreamingBase::handleHTTPFailed()
{
    switch (m_operation) {
    case BD_UPLOAD_OPERATION:
        bdLogError(LOG_CHANNEL, "HTTP PUT failed for site %s", m_locations[m_locationIndex].m_url);
        // Another location is a fallback for the same file, so the upload fails only when none is
        // left.
        if (nextLocation()) {
            setState(PRE_HTTP_OPERATION);
            break;
        }
        bdLogError(LOG_CHANNEL, "HTTP PUT failed");
        setState(FAILED, BD_CONTENTSTREAMING_HTTP_ERROR);
        break;
    case BD_DOWNLOAD_OPERATION:
        bdLogError(LOG_CHANNEL, "HTTP GET failed %s", m_downloadFileRecord ? m_downloadFileRecord->m_url : "");
        setState(FAILED, BD_CONTENTSTREAMING_HTTP_ERROR);
        break;
    case BD_DELETE_OPERATION:
        bdLogError(LOG_CHANNEL, "HTTP DELETE failed for site %s", m_locations[m_locationIndex].m_url);
        if (nextLocation()) {
            setState(PRE_HTTP_OPERATION);
            break;
        }
        bdLogError(LOG_CHANNEL, "HTTP DELETE failed");
        setState(FAILED, BD_CONTENTSTREAMING_HTTP_ERROR);
        break;
    case BD_COPY_OPERATION:
        bdLogError(LOG_CHANNEL, "HTTP COPY failed for site %s", m_locations[m_locationIndex].m_url);
        // Unlike an upload or a delete, a copy stops at its first failure and does not try the
        // remaining locations.
        setState(FAILED, BD_CONTENTSTREAMING_HTTP_ERROR);
        break;
    default:
        break;
    }
}

void bdContentStreamingBase::setState(State state, uint32_t errorCode)
{
    // The public task is settled before m_state changes, because the error code below depends on
    // the state being left.
    if (state == DONE && m_publicTask.notNull())
        m_publicTask->complete(m_publicTask->getNumResults());
    if (state == FAILED && m_publicTask.notNull()) {
        // An explicit code wins. Otherwise the inner task's code is passed on only when leaving
        // the pre or post state, where that task is what failed; a failure out of HTTP_OPERATION
        // without a code reports 0.
        const bool fromTask = m_state == PRE_HTTP_OPERATION || m_state == POST_HTTP_OPERATION;
        const uint32_t code =
            errorCode ? errorCode : fromTask && m_innerTask.notNull() ? static_cast<uint32_t>(m_innerTask->getErrorCode()) : 0u;
        m_publicTask->fail(static_cast<bdLobbyErrorCode>(code));
    }
    // True only on entering an end state, so a second end state in a row does not stop the thread
    // again.
    const bool ending = (state == DONE || state == FAILED) && m_state != DONE && m_state != FAILED;
    if (m_stopThreadAtEnd && ending)
        m_httpWrapper.stopThread();
    bdLogInfo(LOG_CHANNEL, "state %s -> %s", StateName(m_state), StateName(state));
    m_state = state;
}

// Cancels the tasks but leaves m_state alone; a later pump moves the operation to its end. The
// isAborted test matters because pump can call this again while the public task remains cancelled.
void bdContentStreamingBase::abortHTTPOperation(bool stopThread)
{
    if (m_publicTask.notNull()) {
        if (m_state == HTTP_OPERATION && !m_httpWrapper.isAborted()) {
            bdLogWarn(LOG_CHANNEL, "Aborting HTTP operation");
            m_httpWrapper.abortOperation();
        }
        m_publicTask->cancel();
        if (m_innerTask.notNull())
            m_innerTask->cancel();
    }
    if (stopThread)
        m_httpWrapper.stopThread();
}

static constexpr uint8_t TASK_PRE_UPLOAD_SUMMARY = 17;
static constexpr uint8_t TASK_POST_UPLOAD_SUMMARY = 18;
// The summary download has no post task; it is finished when its GET is.
static constexpr uint8_t TASK_PRE_GET_SUMMARY = 19;

bdReference<bdRemoteTask> bdContentStreamingBase::setSummary(bdReference<bdRemoteTask> &task, uint64_t fileID,
                                                             const void *data, uint32_t size, const void *metaData,
                                                             uint32_t metaDataSize, uint32_t numTags,
                                                             const bdTag *tags)
{
    // Released first, so a refused call does not hand back the task the caller passed in.
    task.release();
    UploadParams params;
    params.data = data;
    params.fileSize = size;
    params.metaData = metaData;
    params.metaDataSize = metaDataSize;
    params.numTags = numTags;
    params.tags = tags;
    params.summary = true;
    if (!initUpload(params))
        return task;
    // Has to follow initUpload, which resets the metadata and, without a result object, sets the
    // ID to 0.
    m_fileMetaData.m_fileID = fileID;
    // Without a checksum the field is left out of the request, whereas writeChecksum alone would
    // add an empty Blob. The arguments are captured by reference, which works because
    // startOperation writes the request before it returns.
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeUInt64(fileID) && buffer.writeUInt32(size) && buffer.writeBlob(metaData, metaDataSize) &&
               writeTags(buffer, tags, numTags) && (!m_checksumPresent || writeChecksum(buffer));
    };
    task = startOperation(BD_UPLOAD_OPERATION, m_serviceID, TASK_PRE_UPLOAD_SUMMARY, writeParams, m_locations,
                          MAX_LOCATIONS);
    return task;
}

bool bdContentStreamingBase::_postUploadSummary(bdReference<bdRemoteTask> &out)
{
    // The size is the byte count sent, which _postUpload stored just before this call. No result
    // object is attached, so only the task's status matters.
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeUInt64(m_fileMetaData.m_fileID) && buffer.writeUInt32(m_fileMetaData.m_fileSize);
    };
    return startPostTask(out, m_serviceID, TASK_POST_UPLOAD_SUMMARY, writeParams, nullptr);
}

bdReference<bdRemoteTask> bdContentStreamingBase::getSummary(bdReference<bdRemoteTask> &task, uint64_t fileID,
                                                             void *buffer, uint32_t bufferSize, uint32_t rangeStart,
                                                             uint32_t rangeEnd)
{
    task.release();
    // The member m_fileMetaData serves as the file record, so the URL from the reply is there when
    // the GET starts. No interceptor is given, so the bytes go straight into the caller's buffer,
    // which must stay valid until the task ends.
    if (!initDownload(buffer, bufferSize, nullptr, &m_fileMetaData, rangeStart, rangeEnd))
        return task;
    const auto writeParams = [&](bdByteBuffer &request) { return request.writeUInt64(fileID); };
    task = startOperation(BD_DOWNLOAD_OPERATION, m_serviceID, TASK_PRE_GET_SUMMARY, writeParams, &m_fileMetaData, 1);
    return task;
}
