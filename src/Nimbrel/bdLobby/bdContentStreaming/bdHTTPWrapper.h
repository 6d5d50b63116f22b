#pragma once
// One HTTP or HTTPS transfer at a time on a worker thread of its own, through libcurl: an upload
// (PUT), a download (GET, optionally of a byte range), a delete or a server-side copy. The owner
// starts operations and polls status, progress and rate from the online thread; the transfer and
// the data callbacks run on the HTTP thread. Only http and https URLs are taken, also when
// following redirections.
#include <atomic>
#include <bit>
#include <cstdint>

#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdCore/bdMutex.h"
#include "Nimbrel/bdCore/bdSemaphore.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdCore/bdThread.h"

class bdDownloadInterceptor {
public:
    virtual ~bdDownloadInterceptor() = default;
    // The bytes accepted; fewer than size ends the transfer with an error.
    virtual uint32_t handleDownload(const void *data, uint32_t size) = 0;
};

class bdUploadInterceptor {
public:
    virtual ~bdUploadInterceptor() = default;
    // Fills at most size bytes of the body from offset; the count produced, 0 at the end, negative
    // to abandon the transfer.
    virtual int32_t handleUpload(void *buffer, uint32_t size, uint32_t offset) = 0;
};

class bdHTTPWrapperBase : public bdRunnable, public bdAllocatable {
public:
    enum Status : int32_t {
        BD_HTTP_IDLE = 0,
        BD_HTTP_IN_PROGRESS = 1,
        BD_HTTP_DONE = 2,
        BD_HTTP_FAILED = 3,
        BD_HTTP_NOT_STARTED = 5,
    };
    enum Operation : uint32_t {
        BD_HTTP_NO_OPERATION = 0,
        BD_HTTP_UPLOAD = 1,
        BD_HTTP_DOWNLOAD = 2,
        BD_HTTP_DELETE = 3,
        BD_HTTP_COPY = 4,
    };
    static constexpr uint32_t BD_MAX_SERVER_HOST_SIZE = 384;
    // The engine's thread-local data and a TLS handshake do not fit in 32 KB here.
    static constexpr uint32_t THREAD_STACK_SIZE = 256 * 1024;

    bdHTTPWrapperBase() = default;
    ~bdHTTPWrapperBase() override = default;
    bdHTTPWrapperBase(const bdHTTPWrapperBase &) = delete;
    bdHTTPWrapperBase &operator=(const bdHTTPWrapperBase &) = delete;

    // Hands the operation to the thread, creating the thread on the first call.
    bool startAsyncOperation(uint32_t operation);
    void stopThread();
    // No operation pending.
    bool isReady() const { return m_operation.load() == BD_HTTP_NO_OPERATION; }
    Status getStatus() const { return m_status.load(); }

    // "http" or "https", "://", a host of at most 383 characters, an optional port, then the path
    // from its '/'. *path points into url.
    static bool parseURL(const char *url, char *host, const char **path, int *port);
    // The number after the first ':' behind "://" (or in the whole text without one); 0 when none.
    static int getPortFromURL(const char *url);

protected:
    virtual void performOperation() = 0;
    virtual bool hasOperation() const = 0;
    uint32_t run(void *argument) override;

    std::atomic<Status> m_status{BD_HTTP_IDLE};
    std::atomic<uint32_t> m_operation{BD_HTTP_NO_OPERATION};

private:
    bool m_stopping = false;
    bdMutex m_lock;
    bdSemaphore m_wakeUp{0, 1};
    bdThread *m_thread = nullptr;
};

class bdHTTPWrapper : public bdHTTPWrapperBase {
public:
    static constexpr uint32_t ERROR_TEXT_SIZE = 1024;

    bdHTTPWrapper();
    ~bdHTTPWrapper() override;

    Status uploadData(const char *url, const void *data, bdUploadInterceptor *interceptor, uint32_t size,
                      uint64_t transactionID, const char *checksum);
    Status downloadData(const char *url, void *buffer, uint32_t bufferSize, bdDownloadInterceptor *interceptor,
                        uint64_t transactionID, uint32_t rangeStart, uint32_t rangeEnd);
    Status deleteData(const char *url, uint64_t transactionID);
    Status copyData(const char *sourceURL, const char *destinationURL, uint64_t transactionID);

    void abortOperation() { m_aborted.store(true); }
    bool isAborted() const { return m_aborted.load(); }
    double getTransferRate();
    uint32_t getBytesTransferred() const { return m_bytesTransferred.load(); }
    int32_t getHTTPResponseCode() const;
    void resetProgress();

    // A PEM file of trusted authorities in place of the default trust store; null for the default.
    void setCAFile(const char *path);
    void setVerbose(bool verbose) { m_verbose = verbose; }

private:
    struct Options;

    void performOperation() override;
    bool hasOperation() const override { return m_handle != nullptr; }
    bool resetOperation();
    bool applyCommonOptions(const char *url);
    bool addHeader(const char *text);
    Status start(uint32_t operation, bool optionsSet);
    Status refuse();
    void finishOperation(int result);
    void logCertificates();
    double transferRate() const { return std::bit_cast<double>(m_transferRateBits.load()); }
    void setTransferRate(double rate) { m_transferRateBits.store(std::bit_cast<uint64_t>(rate)); }

    static size_t readCallback(char *buffer, size_t size, size_t count, void *wrapper);
    static size_t writeCallback(char *data, size_t size, size_t count, void *wrapper);
    static size_t discardCallback(char *data, size_t size, size_t count, void *wrapper);

    void *m_handle = nullptr;
    void *m_headers = nullptr;
    std::atomic<uint32_t> m_bytesTransferred{0};
    bdDownloadInterceptor *m_downloadInterceptor = nullptr;
    uint8_t *m_downloadBuffer = nullptr;
    uint32_t m_downloadBufferSize = 0;
    bdUploadInterceptor *m_uploadInterceptor = nullptr;
    const uint8_t *m_uploadBuffer = nullptr;
    uint32_t m_uploadSize = 0;
    std::atomic<bool> m_aborted{false};
    // The rate's bits: a 64-bit atomic is lock-free on this target, a double one is not.
    std::atomic<uint64_t> m_transferRateBits{0};
    bdStopwatch m_transferTimer;
    char *m_caFile = nullptr;
    char m_errorText[ERROR_TEXT_SIZE] = {};
    int32_t m_responseCode = 0;
    bool m_verbose = false;
    bool m_progress = false;
};
