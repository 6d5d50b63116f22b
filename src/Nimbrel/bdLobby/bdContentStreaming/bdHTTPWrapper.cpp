/*
 * Checks the arguments of a transfer, builds a libcurl easy handle and header list for it, and
 * drives it on a worker thread. The four start methods share one path: parseURL, resetOperation,
 * applyCommonOptions, their own options and headers, then start, which wakes run. From there the
 * worker uses the handle and list until finishOperation frees them and stores the final status;
 * run then clears m_operation, which lets the next start in. m_bytesTransferred is both the
 * progress the owner polls and the offset the data callbacks work from.
 */
#include "Nimbrel/bdLobby/bdContentStreaming/bdHTTPWrapper.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "win32/win_curl.h"

static constexpr const char *LOG_CHANNEL = "http";
static constexpr long CONNECT_TIMEOUT_SECONDS = 60;
static constexpr int IDLE_WAIT_MS = 30;
static constexpr size_t CHECKSUM_HEADER_SIZE = 50;
static constexpr size_t DESTINATION_HEADER_SIZE = 396;
static constexpr const char *ALLOWED_PROTOCOLS = "http,https";

// The library's calls. Every call through it comes after a handle or header list was made, and
// neither is made without the library.
static const SysCurl &Curl()
{
    return *Sys_Curl();
}

static void FreeHeaderList(void *list)
{
    // With no library loaded the list is null, so this test also keeps Curl() from dereferencing a
    // null pointer.
    if (list)
        Curl().slist_free_all(static_cast<curl_slist *>(list));
}

// libcurl's memory goes through the library's hooks like every other block.
static void *CurlMalloc(size_t size)
{
    // A request for 0 bytes becomes 1, so that a null result can only mean that the allocation
    // failed.
    return bdMemory::allocate(static_cast<uint32_t>(size ? size : 1));
}

static void CurlFree(void *block)
{
    bdMemory::deallocate(block);
}

static void *CurlRealloc(void *block, size_t size)
{
    return bdMemory::reallocate(block, static_cast<uint32_t>(size ? size : 1));
}

static char *CurlStrdup(const char *text)
{
    const size_t length = strlen(text) + 1;
    char *copy = static_cast<char *>(CurlMalloc(length));
    if (copy)
        memcpy(copy, text, length);
    return copy;
}

static void *CurlCalloc(size_t count, size_t size)
{
    // Guards the product against the 32-bit size that CurlMalloc passes on. For count and size
    // both 65536 the limit is 4294967295 / 65536 = 65535, so the call is refused instead of
    // wrapping to 0. The test for size 0 avoids a division by zero.
    if (size != 0 && count > UINT32_MAX / size)
        return nullptr;
    void *block = CurlMalloc(count * size);
    if (block)
        memset(block, 0, count * size);
    return block;
}

// Header values come from servers and callers: a control character would end the header line.
static bool HasControlCharacters(const char *text)
{
    // Read as unsigned, bytes from 0x80 up are not negative and so pass the test below; UTF-8 text
    // is accepted, while tab, CR and LF are refused.
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c) {
        if (*c < 0x20 || *c == 0x7F)
            return true;
    }
    return false;
}

static bool UrlFormError(const char *url)
{
    bdLogError(LOG_CHANNEL, "URL was not of expected form. expected: proto://serverName:port/resource\nactual: %s",
               url);
    return false;
}

// Each output may be null, and none is written until all checks have passed. A host buffer needs
// BD_MAX_SERVER_HOST_SIZE bytes. The start methods pass null for all three just to validate the
// URL.
bool bdHTTPWrapperBase::parseURL(const char *url, char *host, const char **path, int *port)
{
    const char *separator = url ? strstr(url, "://") : nullptr;
    const size_t schemeLength = separator ? static_cast<size_t>(separator - url) : 0;
    const bool https = schemeLength == 5 && strncmp(url, "https", 5) == 0;
    // The prefix test alone would let "httpx" through, so the length has to be 4, or 5 with the
    // full word "https". The comparison is case-sensitive. Text that begins with "http" but has no
    // "://" passes here and is refused by the next test.
    if (!url || strncmp(url, "http", 4) != 0 || (separator && !https && schemeLength != 4)) {
        bdLogError(LOG_CHANNEL,
                   "URL was not of expected form. expected: http(s)://serverName:port/resource\nactual: %s",
                   url ? url : "");
        return false;
    }
    if (!separator)
        return UrlFormError(url);
    const char *hostStart = separator + 3;
    const char *slash = strchr(hostStart, '/');
    if (!slash || slash == hostStart)
        return UrlFormError(url);
    const char *colon = strchr(hostStart, ':');
    // strchr finds the first ':' anywhere behind the scheme. If that lies beyond the slash, the
    // URL has no port and the colon belongs to the path, which is refused; after a port, further
    // colons in the path are accepted.
    if (colon && colon > slash)
        return UrlFormError(url);
    const char *hostEnd = colon ? colon : slash;
    if (hostEnd == hostStart)
        return UrlFormError(url);
    int parsedPort = https ? 443 : 80;
    if (colon) {
        char *end = nullptr;
        const long value = strtol(colon + 1, &end, 10);
        // The number must end exactly at the slash: "8080/" gives 8080, while "80x/" stops at the
        // x and is refused. An empty port reads as 0 and is refused with the other values outside
        // 1 to 65535.
        if (value <= 0 || value > 65535 || end != slash)
            return UrlFormError(url);
        parsedPort = static_cast<int>(value);
    }
    const size_t hostLength = static_cast<size_t>(hostEnd - hostStart);
    // Leaves room for the terminator written below, and applies even when the caller wants no host
    // back.
    if (hostLength > BD_MAX_SERVER_HOST_SIZE - 1) {
        bdLogError(LOG_CHANNEL, "URL host greater than BD_MAX_SERVER_HOST_SIZE. ('%s')", url);
        return false;
    }
    if (host) {
        memcpy(host, hostStart, hostLength);
        host[hostLength] = '\0';
    }
    if (path)
        *path = slash;
    if (port)
        *port = parsedPort;
    return true;
}

int bdHTTPWrapperBase::getPortFromURL(const char *url)
{
    if (!url)
        return 0;
    const char *separator = strstr(url, "://");
    const char *colon = strchr(separator ? separator + 3 : url, ':');
    return colon ? atoi(colon + 1) : 0;
}

// Returns false, with the status set to failed, when the thread can't be started or stopThread is
// under way. The caller must have the operation's handle and options complete before this call,
// since the worker may use them at once.
bool bdHTTPWrapperBase::startAsyncOperation(uint32_t operation)
{
    bool started = false;
    {
        std::lock_guard<bdMutex> guard(m_lock);
        if (!m_stopping) {
            if (!m_thread) {
                m_thread = new bdThread(this, 0, THREAD_STACK_SIZE);
                if (m_thread && m_thread->start(nullptr, 0))
                    m_thread->setName("bdHTTPWrapper");
                else {
                    // A thread that did not start is dropped, so the next operation tries to
                    // create one again.
                    delete m_thread;
                    m_thread = nullptr;
                }
            }
            started = m_thread != nullptr;
        }
    }
    if (!started) {
        bdLogError(LOG_CHANNEL, "Unable to start thread for HTTP operations");
        m_status.store(BD_HTTP_FAILED);
        m_operation.store(BD_HTTP_NO_OPERATION);
        return false;
    }
    // Both stores must come before the release. The worker may finish at once and store its own
    // results; storing afterwards would overwrite them, leaving the status in progress and isReady
    // false for good.
    m_status.store(BD_HTTP_IN_PROGRESS);
    m_operation.store(operation);
    m_wakeUp.release();
    return true;
}

void bdHTTPWrapperBase::stopThread()
{
    std::unique_lock<bdMutex> guard(m_lock);
    if (!m_thread || m_stopping)
        return;
    m_stopping = true;
    // run takes m_lock after every wake-up, so joining with the lock held would deadlock.
    // m_stopping, set before the unlock, keeps startAsyncOperation from handing work to the ending
    // thread meanwhile.
    guard.unlock();
    m_wakeUp.release();
    m_thread->join();
    guard.lock();
    delete m_thread;
    m_thread = nullptr;
    m_stopping = false;
}

uint32_t bdHTTPWrapperBase::run(void *)
{
    for (;;) {
        m_wakeUp.wait();
        // stopThread wakes the thread too, possibly with nothing to do; without a pending handle
        // the transfer is skipped and just the stop flag is checked.
        if (hasOperation()) {
            performOperation();
            // Cleared after performOperation has returned, so isReady becomes true only once the
            // worker has let go of the handle, headers and buffers. The status changes slightly
            // earlier, and a start in between returns BD_HTTP_NOT_STARTED.
            m_operation.store(BD_HTTP_NO_OPERATION);
        }
        std::lock_guard<bdMutex> guard(m_lock);
        if (m_stopping)
            return 0;
    }
}

bdHTTPWrapper::bdHTTPWrapper()
{
    // libcurl counts its global initialisations, so each wrapper's call here is matched by the
    // global_cleanup in its destructor.
    if (const SysCurl *curl = Sys_Curl())
        curl->global_init_mem(CURL_GLOBAL_SSL, CurlMalloc, CurlFree, CurlRealloc, CurlStrdup, CurlCalloc);
}

bdHTTPWrapper::~bdHTTPWrapper()
{
    bdMemory::deallocate(m_caFile);
    m_caFile = nullptr;
    // The flag makes a running transfer leave its loop, so the join in stopThread doesn't wait for
    // the whole body. The thread has to end here and not in the base class, because it calls this
    // class's overrides and uses its members.
    m_aborted.store(true);
    stopThread();
    if (m_handle)
        Curl().easy_cleanup(static_cast<CURL *>(m_handle));
    FreeHeaderList(m_headers);
    if (const SysCurl *curl = Sys_Curl())
        curl->global_cleanup();
}

void bdHTTPWrapper::setCAFile(const char *path)
{
    bdMemory::deallocate(m_caFile);
    // The path is copied, so the caller's string may go away. It takes effect with the next
    // operation, when applyCommonOptions reads it.
    m_caFile = path ? CurlStrdup(path) : nullptr;
}

// Call this between transfers: the callbacks use the counter as their buffer offset, so a reset
// during one would send or store from the start of the buffer again.
void bdHTTPWrapper::resetProgress()
{
    m_bytesTransferred.store(0);
    setTransferRate(0.0);
}

double bdHTTPWrapper::getTransferRate()
{
    if (m_status.load() != BD_HTTP_IN_PROGRESS)
        return transferRate();
    const float seconds = m_transferTimer.getElapsedSeconds();
    // In the first tenth of a second the quotient would be erratic, so 0 is reported. Later, 50000
    // bytes after 0.5 s give 100000 bytes per second. Once the transfer is over, the rate stored
    // by finishOperation is returned.
    if (seconds < 0.1f)
        return 0.0;
    setTransferRate(m_bytesTransferred.load() / static_cast<double>(seconds));
    return transferRate();
}

int32_t bdHTTPWrapper::getHTTPResponseCode() const
{
    // m_responseCode is not atomic. The worker writes it before it stores the final status, so it
    // is read only after the status has left BD_HTTP_IN_PROGRESS.
    return m_status.load() == BD_HTTP_IN_PROGRESS ? 0 : m_responseCode;
}

// Requires isReady, as it replaces state the worker would be using. An abort requested before this
// point is forgotten. Returns false when there is no library or no handle could be made; the
// callers then go through refuse.
bool bdHTTPWrapper::resetOperation()
{
    resetProgress();
    m_aborted.store(false);
    m_responseCode = 0;
    m_errorText[0] = '\0';
    m_downloadInterceptor = nullptr;
    m_downloadBuffer = nullptr;
    m_downloadBufferSize = 0;
    m_uploadInterceptor = nullptr;
    m_uploadBuffer = nullptr;
    m_uploadSize = 0;
    m_status.store(BD_HTTP_NOT_STARTED);
    FreeHeaderList(m_headers);
    m_headers = nullptr;
    const SysCurl *curl = Sys_Curl();
    m_handle = curl ? curl->easy_init() : nullptr;
    return m_handle != nullptr;
}

bool bdHTTPWrapper::addHeader(const char *text)
{
    const SysCurl *curl = Sys_Curl();
    // libcurl copies the text, so callers can reuse one stack buffer for several headers. On
    // failure the old list is left intact and stays in m_headers, where it is still freed later.
    curl_slist *list = curl ? curl->slist_append(static_cast<curl_slist *>(m_headers), text) : nullptr;
    if (!list)
        return false;
    m_headers = list;
    return true;
}

bool bdHTTPWrapper::applyCommonOptions(const char *url)
{
    CURL *handle = static_cast<CURL *>(m_handle);
    // The first option that fails stops the chain, and start turns the false result into a
    // refusal, so a transfer doesn't run with part of its settings.
    bool ok = Curl().easy_setopt(handle, CURLOPT_URL, url) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, ALLOWED_PROTOCOLS) == CURLE_OK;
    // Keeps libcurl from using signals for timeouts, which don't work properly with several
    // threads.
    ok = ok && Curl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_VERBOSE, m_verbose ? 1L : 0L) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_CERTINFO, 1L) == CURLE_OK;
    // An HTTP error such as 404 therefore counts as a completed transfer for libcurl;
    // finishOperation judges the response code itself.
    ok = ok && Curl().easy_setopt(handle, CURLOPT_FAILONERROR, 0L) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_NOPROGRESS, m_progress ? 0L : 1L) == CURLE_OK;
    // libcurl keeps this pointer and writes to it during the transfer, so the buffer must outlive
    // the handle. That is why it is a member.
    ok = ok && Curl().easy_setopt(handle, CURLOPT_ERRORBUFFER, m_errorText) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    // The value 2 requires the certificate to match the host name in the URL.
    ok = ok && Curl().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok = ok && (!m_caFile || Curl().easy_setopt(handle, CURLOPT_CAINFO, m_caFile) == CURLE_OK);
    ok = ok && Curl().easy_setopt(handle, CURLOPT_SSLCERTTYPE, "PEM") == CURLE_OK;
    return ok;
}

// Undoes a start that got no further than preparation. It must not be called while the worker is
// busy, since it would free the handle in use.
bdHTTPWrapper::Status bdHTTPWrapper::refuse()
{
    if (m_handle)
        Curl().easy_cleanup(static_cast<CURL *>(m_handle));
    m_handle = nullptr;
    FreeHeaderList(m_headers);
    m_headers = nullptr;
    m_status.store(BD_HTTP_NOT_STARTED);
    return BD_HTTP_NOT_STARTED;
}

bdHTTPWrapper::Status bdHTTPWrapper::start(uint32_t operation, bool optionsSet)
{
    // The list is handed over last because libcurl stores just its head pointer, and m_headers is
    // still null until the first header is added. The list has to live until the transfer ends.
    optionsSet = optionsSet && Curl().easy_setopt(static_cast<CURL *>(m_handle), CURLOPT_HTTPHEADER,
                                                static_cast<curl_slist *>(m_headers)) == CURLE_OK;
    if (!optionsSet)
        return refuse();
    resetProgress();
    // Started before the hand-over, as the worker reads the timer in finishOperation.
    m_transferTimer.start();
    // The thread may finish before this returns: the start's own outcome is reported.
    return startAsyncOperation(operation) ? BD_HTTP_IN_PROGRESS : BD_HTTP_FAILED;
}

bdHTTPWrapper::Status bdHTTPWrapper::uploadData(const char *url, const void *data, bdUploadInterceptor *interceptor,
                                                uint32_t size, uint64_t transactionID, const char *checksum)
{
    if (!isReady() || !parseURL(url, nullptr, nullptr, nullptr) || HasControlCharacters(url) ||
        (checksum && HasControlCharacters(checksum)))
        return isReady() ? refuse() : BD_HTTP_NOT_STARTED;
    if (!resetOperation())
        return refuse();
    m_uploadInterceptor = interceptor;
    // The data is not copied here; it must stay valid until the operation ends, and so must the
    // interceptor.
    m_uploadBuffer = static_cast<const uint8_t *>(data);
    m_uploadSize = size;
    CURL *handle = static_cast<CURL *>(m_handle);
    bool ok = applyCommonOptions(url);
    ok = ok && Curl().easy_setopt(handle, CURLOPT_UPLOAD, 1L) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_READFUNCTION, readCallback) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_READDATA, this) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, discardCallback) == CURLE_OK;
    // A 3xx answer therefore ends the upload, and finishOperation reports it as failed.
    ok = ok && Curl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_SECONDS) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, -1L) == CURLE_OK;
    // An interceptor with size 0 means a body of unknown length: it is sent in chunks until
    // handleUpload returns 0. Otherwise the size is announced in advance.
    if (interceptor && size == 0)
        ok = ok && addHeader("Transfer-Encoding: chunked");
    else
        ok = ok && Curl().easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size)) == CURLE_OK;
    char header[CHECKSUM_HEADER_SIZE];
    snprintf(header, sizeof(header), "X-TransactionID: %" PRIu64, transactionID);
    ok = ok && addHeader(header);
    if (checksum) {
        // The prefix takes 12 characters and the terminator 1, which leaves 37 of the 50 bytes for
        // the checksum; snprintf cuts off the rest.
        snprintf(header, sizeof(header), "X-Checksum: %s", checksum);
        ok = ok && addHeader(header);
    }
    // A header name without a value removes the one libcurl would add itself, so the upload does
    // not wait for a "100 Continue" answer.
    ok = ok && addHeader("Expect:");
    return start(BD_HTTP_UPLOAD, ok);
}

bdHTTPWrapper::Status bdHTTPWrapper::downloadData(const char *url, void *buffer, uint32_t bufferSize,
                                                  bdDownloadInterceptor *interceptor, uint64_t transactionID,
                                                  uint32_t rangeStart, uint32_t rangeEnd)
{
    if (!isReady() || !parseURL(url, nullptr, nullptr, nullptr) || HasControlCharacters(url))
        return isReady() ? refuse() : BD_HTTP_NOT_STARTED;
    if (!resetOperation())
        return refuse();
    m_downloadInterceptor = interceptor;
    m_downloadBuffer = static_cast<uint8_t *>(buffer);
    // Without a buffer the capacity is 0, so writeCallback rejects any body unless an interceptor
    // takes it.
    m_downloadBufferSize = buffer ? bufferSize : 0;
    CURL *handle = static_cast<CURL *>(m_handle);
    bool ok = applyCommonOptions(url);
    ok = ok && Curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeCallback) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_WRITEDATA, this) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    char header[64];
    snprintf(header, sizeof(header), "X-TransactionID: %" PRIu64, transactionID);
    ok = ok && addHeader(header);
    // Both ends are inclusive: 100 and 199 ask for 100 bytes. An end of 0 means up to the end of
    // the file, so 500 and 0 give "bytes=500-", and two zeros send no Range header.
    if (rangeEnd != 0) {
        snprintf(header, sizeof(header), "Range: bytes=%u-%u", rangeStart, rangeEnd);
        ok = ok && addHeader(header);
    } else if (rangeStart != 0) {
        snprintf(header, sizeof(header), "Range: bytes=%u-", rangeStart);
        ok = ok && addHeader(header);
    }
    return start(BD_HTTP_DOWNLOAD, ok);
}

bdHTTPWrapper::Status bdHTTPWrapper::deleteData(const char *url, uint64_t transactionID)
{
    if (!isReady() || !parseURL(url, nullptr, nullptr, nullptr) || HasControlCharacters(url))
        return isReady() ? refuse() : BD_HTTP_NOT_STARTED;
    if (!resetOperation())
        return refuse();
    CURL *handle = static_cast<CURL *>(m_handle);
    bool ok = applyCommonOptions(url);
    ok = ok && Curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE") == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_HEADER, 0L) == CURLE_OK;
    // Without a write function libcurl would print the response body to standard output.
    ok = ok && Curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, discardCallback) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    char header[64];
    snprintf(header, sizeof(header), "X-TransactionID: %" PRIu64, transactionID);
    ok = ok && addHeader(header);
    return start(BD_HTTP_DELETE, ok);
}

bdHTTPWrapper::Status bdHTTPWrapper::copyData(const char *sourceURL, const char *destinationURL,
                                              uint64_t transactionID)
{
    char host[BD_MAX_SERVER_HOST_SIZE];
    int port = 0;
    if (!isReady())
        return BD_HTTP_NOT_STARTED;
    // The destination is checked just for null and control characters; unlike the source it is not
    // run through parseURL.
    if (!parseURL(sourceURL, host, nullptr, &port) || HasControlCharacters(sourceURL) || !destinationURL ||
        HasControlCharacters(destinationURL))
        return refuse();
    if (!resetOperation())
        return refuse();
    CURL *handle = static_cast<CURL *>(m_handle);
    bool ok = applyCommonOptions(sourceURL);
    ok = ok && Curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "COPY") == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, discardCallback) == CURLE_OK;
    ok = ok && Curl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    char header[DESTINATION_HEADER_SIZE + BD_MAX_SERVER_HOST_SIZE];
    snprintf(header, DESTINATION_HEADER_SIZE, "Destination: %s", destinationURL);
    ok = ok && addHeader(header);
    const int destinationPort = getPortFromURL(destinationURL);
    // The port written is the source's. It appears when it is neither 80 nor 443, or when the
    // destination names a port: with source port 443 and destination port 8080 the header ends in
    // ":443".
    if ((port != 80 && port != 443) || (destinationPort >= 1 && destinationPort <= 65535))
        snprintf(header, sizeof(header), "Host: %s:%d", host, port);
    else
        snprintf(header, sizeof(header), "Host: %s", host);
    ok = ok && addHeader(header);
    snprintf(header, sizeof(header), "X-TransactionID: %" PRIu64, transactionID);
    ok = ok && addHeader(header);
    ok = ok && addHeader("Overwrite: T");
    return start(BD_HTTP_COPY, ok);
}

// Supplies the next part of the upload body on the worker thread. Returning 0 tells libcurl that
// the body is complete. An interceptor takes precedence over the buffer.
size_t bdHTTPWrapper::readCallback(char *buffer, size_t size, size_t count, void *wrapper)
{
    bdHTTPWrapper *self = static_cast<bdHTTPWrapper *>(wrapper);
    const uint32_t room = static_cast<uint32_t>(size * count);
    const uint32_t sent = self->m_bytesTransferred.load();
    if (self->m_uploadInterceptor) {
        const int32_t produced = self->m_uploadInterceptor->handleUpload(buffer, room, sent);
        if (produced < 0)
            return CURL_READFUNC_ABORT;
        self->m_bytesTransferred.store(sent + static_cast<uint32_t>(produced));
        return static_cast<size_t>(produced);
    }
    // For 100000 bytes and room for 65536, the calls give 65536, then 34464, then 0.
    const uint32_t remaining = self->m_uploadSize > sent ? self->m_uploadSize - sent : 0;
    const uint32_t n = remaining < room ? remaining : room;
    if (n != 0)
        memcpy(buffer, self->m_uploadBuffer + sent, n);
    self->m_bytesTransferred.store(sent + n);
    return n;
}

size_t bdHTTPWrapper::writeCallback(char *data, size_t size, size_t count, void *wrapper)
{
    bdHTTPWrapper *self = static_cast<bdHTTPWrapper *>(wrapper);
    const uint32_t length = static_cast<uint32_t>(size * count);
    const uint32_t received = self->m_bytesTransferred.load();
    if (self->m_downloadInterceptor) {
        // Counted before the interceptor answers, so the progress includes bytes it may then turn
        // down.
        self->m_bytesTransferred.store(received + length);
        return self->m_downloadInterceptor->handleDownload(data, length);
    }
    // With 900 of 1000 bytes filled, a block of 200 exceeds the remaining 100 and is refused
    // whole. If received were above the capacity, the unsigned subtraction would wrap to a large
    // number, which the second test catches. Returning 0 makes libcurl end the transfer with a
    // write error.
    if (length > self->m_downloadBufferSize - received || received > self->m_downloadBufferSize) {
        bdLogWarn(LOG_CHANNEL, "Not enough space in user supplied userBuffer to copy incoming data");
        return 0;
    }
    memcpy(self->m_downloadBuffer + received, data, length);
    self->m_bytesTransferred.store(received + length);
    return length;
}

size_t bdHTTPWrapper::discardCallback(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// Runs on the worker. The multi interface is used with a single handle so that the loop regains
// control between steps and can see m_aborted.
void bdHTTPWrapper::performOperation()
{
    CURL *handle = static_cast<CURL *>(m_handle);
    CURLM *multi = Curl().multi_init();
    // Stays in force when the multi handle can't be set up or the loop ends on a multi error
    // without a completion message, so finishOperation sees a failure.
    CURLcode result = CURLE_FAILED_INIT;
    if (multi && Curl().multi_add_handle(multi, handle) == CURLM_OK) {
        int running = 1;
        bool aborted = false;
        uint32_t lastBytes = m_bytesTransferred.load();
        CURLMcode code;
        do {
            code = Curl().multi_perform(multi, &running);
            if (m_aborted.load()) {
                aborted = true;
                break;
            }
            if (running == 0)
                break;
            const uint32_t bytes = m_bytesTransferred.load();
            // Waits only if the last step moved no data; while bytes flow the loop goes straight
            // on. The 30 ms limit also bounds how long an abort goes unnoticed in this wait.
            if (bytes == lastBytes && code == CURLM_OK)
                Curl().multi_poll(multi, nullptr, 0, IDLE_WAIT_MS, nullptr);
            lastBytes = bytes;
        } while (code == CURLM_OK);
        int left = 0;
        while (CURLMsg *message = Curl().multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                result = message->data.result;
        }
        // An abort outranks a completion message that arrived in the same step.
        if (aborted)
            result = CURLE_ABORTED_BY_CALLBACK;
        // The easy handle must leave the multi handle before either is cleaned up; finishOperation
        // frees the easy one.
        Curl().multi_remove_handle(multi, handle);
    }
    if (multi)
        Curl().multi_cleanup(multi);
    finishOperation(result);
}

// The certificate list belongs to the easy handle, so this must run before easy_cleanup, and the
// list is not freed here.
void bdHTTPWrapper::logCertificates()
{
    curl_certinfo *certificates = nullptr;
    if (Curl().easy_getinfo(static_cast<CURL *>(m_handle), CURLINFO_CERTINFO, &certificates) != CURLE_OK ||
        !certificates || certificates->num_of_certs == 0)
        return;
    bdLogInfo(LOG_CHANNEL, "%d certs acquired\n", certificates->num_of_certs);
    for (int i = 0; i < certificates->num_of_certs; ++i) {
        for (curl_slist *line = certificates->certinfo[i]; line; line = line->next)
            bdLogInfo(LOG_CHANNEL, "%s", line->data);
    }
}

void bdHTTPWrapper::finishOperation(int result)
{
    CURL *handle = static_cast<CURL *>(m_handle);
    const float seconds = m_transferTimer.getElapsedSeconds();
    if (seconds > 0.0f)
        setTransferRate(m_bytesTransferred.load() / static_cast<double>(seconds));
    Status status = BD_HTTP_FAILED;
    if (result != CURLE_OK) {
        bdLogError(LOG_CHANNEL, "HTTP operation returned error: %s",
                   m_errorText[0] ? m_errorText : Curl().easy_strerror(static_cast<CURLcode>(result)));
    } else {
        long code = 0;
        Curl().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
        m_responseCode = static_cast<int32_t>(code);
        // With 206, the answer to a range request, the operation is done; 404 makes it failed,
        // although the transfer itself succeeded.
        if (code < 200 || code > 299) {
            if (m_errorText[0]) {
                bdLogError(LOG_CHANNEL, "HTTP operation returned HTTP error %d: %s", m_responseCode, m_errorText);
                m_errorText[0] = '\0';
            } else {
                bdLogError(LOG_CHANNEL, "HTTP operation returned error %d", m_responseCode);
            }
        } else {
            status = BD_HTTP_DONE;
            bdLogInfo(LOG_CHANNEL, "Transfer complete: %d bytes @ %.0f bytes/sec",
                      static_cast<int>(m_bytesTransferred.load()), transferRate());
        }
    }
    logCertificates();
    FreeHeaderList(m_headers);
    m_headers = nullptr;
    Curl().easy_cleanup(handle);
    // A null handle makes hasOperation false, so a later wake-up from stopThread does not run the
    // operation again.
    m_handle = nullptr;
    // Stored last: an owner that sees the final status can rely on the response code and rate
    // being set.
    m_status.store(status);
}
