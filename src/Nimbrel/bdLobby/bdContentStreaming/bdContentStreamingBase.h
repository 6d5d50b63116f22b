#pragma once
// One file-share transfer at a time as three steps: a lobby task that asks where to transfer
// ("pre": its reply holds the HTTP locations and the transaction id), the HTTP transfer, and, for
// uploads and copies, a lobby task that reports the finished transfer ("post"). The caller gets
// one task that this object completes itself; the game pumps the object every frame.
#include <cstdint>

#include "Nimbrel/bdLobby/bdContentStreaming/bdHTTPWrapper.h"
#include "Nimbrel/bdLobby/bdLobbyResults.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

class bdContentStreamingBase : public bdAllocatable {
public:
    enum Operation : uint16_t {
        BD_NO_OPERATION = 0,
        BD_UPLOAD_OPERATION = 101,
        BD_DOWNLOAD_OPERATION = 102,
        BD_DELETE_OPERATION = 103,
        BD_COPY_OPERATION = 104,
    };
    enum State : int32_t {
        READY = 0,
        PRE_HTTP_OPERATION = 1,
        HTTP_OPERATION = 2,
        POST_HTTP_OPERATION = 3,
        DONE = 4,
        FAILED = 5,
    };
    static constexpr uint32_t MAX_LOCATIONS = 3;
    static constexpr uint32_t FILE_NAME_SIZE = 128;
    static constexpr uint32_t SHORT_TEXT_SIZE = 16;
    static constexpr uint32_t CHECKSUM_SIZE = 33;
    // The most a download into an interceptor may be.
    static constexpr uint32_t MAX_INTERCEPTED_SIZE = 1073741824;

    // serviceID: the lobby service whose tasks this object sends.
    bdContentStreamingBase(bdRemoteTaskManager *taskManager, uint8_t serviceID);
    virtual ~bdContentStreamingBase();
    bdContentStreamingBase(const bdContentStreamingBase &) = delete;
    bdContentStreamingBase &operator=(const bdContentStreamingBase &) = delete;

    // The HTTP client is ready and no operation runs.
    bool isReady() const;
    void pump();
    void abortHTTPOperation(bool stopThread);
    void getHTTPOperationProgress(uint32_t &bytes, float &dataRate);
    uint32_t getHTTPResponseCode() const;
    State getState() const { return m_state; }

    // A file's summary: its upload and its download, under this object's service.
    bdReference<bdRemoteTask> setSummary(bdReference<bdRemoteTask> &task, uint64_t fileID, const void *data,
                                         uint32_t size, const void *metaData, uint32_t metaDataSize,
                                         uint32_t numTags, const bdTag *tags);
    bdReference<bdRemoteTask> getSummary(bdReference<bdRemoteTask> &task, uint64_t fileID, void *buffer,
                                         uint32_t bufferSize, uint32_t rangeStart, uint32_t rangeEnd);

    // Parameters of an upload, a summary upload or a copy.
    struct UploadParams {
        uint16_t category = 0;
        const void *data = nullptr;
        bdUploadInterceptor *interceptor = nullptr;
        uint32_t fileSize = 0;
        const char *fileName = nullptr;
        uint16_t fileSlot = 0;
        const void *metaData = nullptr;
        uint32_t metaDataSize = 0;
        uint32_t numTags = 0;
        const bdTag *tags = nullptr;
        bdFileID *result = nullptr;
        const char *shortText = nullptr;
        bool summary = false;
    };

protected:
    virtual void handlePreHTTPComplete();
    virtual bool _postUploadFile(bdReference<bdRemoteTask> &out) = 0;
    virtual bool _postCopy(bdReference<bdRemoteTask> &out);
    virtual uint32_t getMaxMetaDataSize() const = 0;

    bool initUpload(const UploadParams &params);
    bool initDownload(void *buffer, uint32_t bufferSize, bdDownloadInterceptor *interceptor,
                      bdFileMetaData *fileRecord, uint32_t rangeStart, uint32_t rangeEnd);
    bool initDelete();
    // Sends the pre task and, when it is pending, starts the operation: the caller gets the public
    // task, else the pre task itself.
    template <class Writer>
    bdReference<bdRemoteTask> startOperation(Operation operation, uint8_t serviceID, uint8_t taskID,
                                             const Writer &writeParams, bdTaskResult *results, uint32_t capacity);
    // Sends a post task; false when it did not start.
    template <class Writer>
    bool startPostTask(bdReference<bdRemoteTask> &out, uint8_t serviceID, uint8_t taskID, const Writer &writeParams,
                       bdTaskResult *result);
    static bool writeTags(bdByteBuffer &buffer, const bdTag *tags, uint32_t numTags);
    // The checksum as a 32-byte Blob, or an empty Blob without one.
    bool writeChecksum(bdByteBuffer &buffer) const;

    uint16_t m_operation = BD_NO_OPERATION;
    State m_state = READY;
    bdUploadInterceptor *m_uploadInterceptor = nullptr;
    bdFileMetaData m_fileMetaData;
    const void *m_uploadData = nullptr;
    bdFileID *m_postUploadResult = nullptr;
    bdURL m_locations[MAX_LOCATIONS];
    uint16_t m_locationIndex = 0;
    bool m_checksumPresent = false;
    char m_checksum[CHECKSUM_SIZE] = {};
    char m_shortText[SHORT_TEXT_SIZE] = {};
    const void *m_metaData = nullptr;
    uint32_t m_metaDataSize = 0;
    uint64_t m_sourceFileID = 0;
    bool m_copyFlag = false;
    void *m_downloadBuffer = nullptr;
    uint32_t m_downloadBufferSize = 0;
    bdDownloadInterceptor *m_downloadInterceptor = nullptr;
    bdFileMetaData *m_downloadFileRecord = nullptr;
    uint32_t m_rangeStart = 0;
    uint32_t m_rangeEnd = 0;
    bdPreCopyResult m_copyResults[MAX_LOCATIONS];
    bdSummaryMetaHandler m_summaryMetaHandler;
    bdReference<bdRemoteTask> m_publicTask;
    bdReference<bdRemoteTask> m_innerTask;
    bdHTTPWrapper m_httpWrapper;
    bool m_summary = false;
    bdRemoteTaskManager *m_taskManager;
    const uint8_t m_serviceID;
    bool m_stopThreadAtEnd = true;

private:
    void handleHTTPComplete();
    void handleHTTPFailed();
    // The next location after one done or failed; false when the operation used its last.
    bool nextLocation();
    bool _postUpload(bdReference<bdRemoteTask> &out);
    bool _postUploadSummary(bdReference<bdRemoteTask> &out);
    void setState(State state, uint32_t errorCode = 0);
    void beginOperation(Operation operation);
};

template <class Writer>
bdReference<bdRemoteTask> bdContentStreamingBase::startOperation(Operation operation, uint8_t serviceID,
                                                                 uint8_t taskID, const Writer &writeParams,
                                                                 bdTaskResult *results, uint32_t capacity)
{
    bdReference<bdRemoteTask> preTask;
    bool written = false;
    const bdReference<bdTaskByteBuffer> request =
        bdTaskCall::build(bdTaskCall::MEASURED, serviceID, taskID, writeParams, &written);
    // A request that could not be written whole is not sent.
    if (!written) {
        bdLogWarn("lobby/contentStreamingBase", "%s", bdTaskCall::WRITE_FAILED);
        return preTask;
    }
    if (bdTaskCall::start(m_taskManager, preTask, request, "lobby/contentStreamingBase") && results)
        preTask->setTaskResult(results, capacity);
    m_innerTask = preTask;
    if (preTask.isNull() || preTask->getStatus() != bdRemoteTask::BD_PENDING)
        return preTask;
    beginOperation(operation);
    return m_publicTask;
}

template <class Writer>
bool bdContentStreamingBase::startPostTask(bdReference<bdRemoteTask> &out, uint8_t serviceID, uint8_t taskID,
                                           const Writer &writeParams, bdTaskResult *result)
{
    if (!bdTaskCall::call(m_taskManager, out, bdTaskCall::MEASURED, serviceID, taskID, "lobby/contentStreamingBase",
                          writeParams))
        return false;
    if (result)
        out->setTaskResult(result, 1);
    return true;
}
