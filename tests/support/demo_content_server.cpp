/*
 * Answers the storage layer's uploads, downloads and metadata requests from memory, through a
 * table of static callbacks that find the live instance in s_server. The callbacks run on the
 * caller's thread and record the request under m_lock; longer work goes through Post to a queue,
 * which Run empties one task at a time on the server's thread. Request callbacks are called there
 * without m_lock held. The worker and the waiting tests share m_changed, so it is signalled with
 * notify_all.
 */
#include "support/demo_content_server.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "universal/q_shared.h"

namespace {
// The share's callbacks get no instance pointer, so one server at a time can be installed.
DemoContentServer *s_server;
constexpr int UPLOAD_READ_SIZE = 65536;
// Longest a test waits before WaitForUploaded or WaitIdle gives up and returns false.
constexpr auto IDLE_WAIT = std::chrono::seconds(20);
} // namespace

DemoContentServer::DemoContentServer()
{
    s_server = this;
    m_share.write = Write;
    m_share.read = Read;
    m_share.writeSummary = WriteSummary;
    m_share.isRunning = IsRunning;
    m_share.cancel = Cancel;
    m_share.getMetadata = GetMetadata;
    m_share.uploadFileId = UploadFileId;
    m_share.uploadStats = UploadStats;
    LiveStorage_SetTestFileShare(&m_share);
    // Started last, once the share is installed and all the state Run reads is initialised.
    m_thread = std::thread([this] { Run(); });
}

DemoContentServer::~DemoContentServer()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        // A read held in ServeRead would otherwise block the join below.
        m_holdReads = false;
    }
    m_changed.notify_all();
    // Run drains the queue before it returns, so tasks still queued run their callbacks here. The
    // share and s_server are taken down only afterwards.
    m_thread.join();
    LiveStorage_SetTestFileShare(nullptr);
    s_server = nullptr;
}

std::vector<uint8_t> DemoContentServer::Uploaded()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_uploaded;
}

bool DemoContentServer::WaitForUploaded(size_t bytes)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, IDLE_WAIT, [this, bytes] { return m_uploaded.size() >= bytes; });
}

std::vector<DemoContentUpload> DemoContentServer::Uploads()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_uploads;
}

std::vector<DemoContentSummary> DemoContentServer::Summaries()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_summaries;
}

int DemoContentServer::Cancels()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cancels;
}

void DemoContentServer::SetFile(uint64_t fileId, std::vector<uint8_t> bytes, const char *name)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fileId = fileId;
    m_file = std::move(bytes);
    I_strlcpy(m_fileName, name, sizeof(m_fileName));
}

void DemoContentServer::FailRange(int startByte, int count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Matches a read's startByte exactly: FailRange(16384, 2) fails two reads that start at 16384
    // and serves the third, while a read from 0 that spans that byte is untouched.
    m_failStart = startByte;
    m_failCount = count;
}

void DemoContentServer::GarbleRange(int startByte)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_garbleStart = startByte;
}

void DemoContentServer::HoldReads(bool hold)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_holdReads = hold;
    }
    m_changed.notify_all();
}

std::vector<std::pair<int, int>> DemoContentServer::ReadRanges()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ranges;
}

bool DemoContentServer::WaitIdle()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Run pops a task before executing it, so an empty queue alone does not mean idle.
    return m_changed.wait_for(guard, IDLE_WAIT, [this] { return m_tasks.empty() && !m_busy; });
}

bool DemoContentServer::Write(int controller, const LiveStorageFileShareWriteRequest *request, uint64_t *newFileId)
{
    DemoContentServer *self = s_server;
    // A refused upload leaves no record and does not touch newFileId.
    if (!self->m_acceptUploads)
        return false;
    *newFileId = self->m_uploadFileId;
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        DemoContentUpload upload{request->slot, request->fileName ? request->fileName : "", request->category,
                                 request->fileKind, {}};
        for (int i = 0; i < request->tagCount; ++i)
            upload.tags.emplace_back(request->tags[i].tagType, request->tags[i].value);
        self->m_uploads.push_back(std::move(upload));
        if (!request->readData)
            self->m_uploaded.assign(request->data, request->data + (request->data ? request->dataSize : 0));
    }
    // A whole-file upload is finished within this call: nothing is queued and none of the
    // request's callbacks are called.
    if (!request->readData)
        return true;
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        // Reset before the task is queued, so an earlier cancel cannot stop this upload, while one
        // arriving before the worker starts still counts.
        self->m_cancelled = false;
        self->m_uploaded.clear();
    }
    if (!self->m_pullUploads)
        return true;
    // The task may run after this call has returned, so it takes the request by value.
    const LiveStorageFileShareWriteRequest copy = *request;
    self->Post(true, [self, controller, copy] { self->PullUpload(controller, copy); });
    return true;
}

bool DemoContentServer::Read(int controller, const LiveStorageFileShareReadRequest *request)
{
    DemoContentServer *self = s_server;
    const LiveStorageFileShareReadRequest copy = *request;
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        // Noted when asked, not when served, so held and failing reads are listed too.
        self->m_ranges.emplace_back(request->startByte, request->endByte);
    }
    self->Post(false, [self, controller, copy] { self->ServeRead(controller, copy); });
    return true;
}

bool DemoContentServer::WriteSummary(int controller, const LiveStorageFileShareSummary *summary)
{
    (void)controller;
    DemoContentSummary record;
    record.fileId = summary->fileId;
    record.kind = summary->kind;
    record.summary.assign(summary->summary, summary->summary + summary->summarySize);
    record.metadata.assign(summary->metadata, summary->metadata + summary->metadataSize);
    for (int i = 0; i < summary->tagCount; ++i)
        record.tags.emplace_back(summary->tags[i].tagType, summary->tags[i].value);
    std::lock_guard<std::mutex> guard(s_server->m_lock);
    s_server->m_summaries.push_back(std::move(record));
    return true;
}

bool DemoContentServer::IsRunning(int controller, bool write)
{
    (void)controller;
    DemoContentServer *self = s_server;
    std::lock_guard<std::mutex> guard(self->m_lock);
    // Without pulling there is no task to look for, so writes count as running for as long as this
    // mode is set.
    if (write && !self->m_pullUploads && self->m_acceptUploads)
        return true;
    // The task being run has already left m_tasks; metadata lookups are posted as reads and count
    // as such.
    if (self->m_busy && self->m_busyWrite == write)
        return true;
    return std::any_of(self->m_tasks.begin(), self->m_tasks.end(),
                       [write](const auto &task) { return task.first == write; });
}

void DemoContentServer::Cancel(int controller)
{
    (void)controller;
    std::lock_guard<std::mutex> guard(s_server->m_lock);
    // Only raises a flag that PullUpload checks after each chunk; downloads do not look at it.
    s_server->m_cancelled = true;
    ++s_server->m_cancels;
}

bool DemoContentServer::GetMetadata(int controller, uint64_t fileId, LiveFileShareMetadataCallback callback)
{
    DemoContentServer *self = s_server;
    self->Post(false, [self, controller, fileId, callback] {
        int size;
        char name[sizeof(self->m_fileName)];
        uint64_t id;
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            // Compared when the task runs, so a SetFile made before then counts. An id that does
            // not match reports id 0 and size 0.
            id = fileId == self->m_fileId ? fileId : 0;
            size = id ? static_cast<int>(self->m_file.size()) : 0;
            std::memcpy(name, self->m_fileName, sizeof(name));
        }
        callback(controller, id, size, name);
    });
    return true;
}

bool DemoContentServer::UploadFileId(int controller, uint64_t *fileId)
{
    (void)controller;
    std::lock_guard<std::mutex> guard(s_server->m_lock);
    *fileId = s_server->m_announceFileId ? s_server->m_uploadFileId : 0;
    return *fileId != 0;
}

bool DemoContentServer::UploadStats(int controller, int *bytesUploaded, int *bytesPerSecond)
{
    (void)controller;
    std::lock_guard<std::mutex> guard(s_server->m_lock);
    *bytesUploaded = s_server->m_statsUploaded;
    *bytesPerSecond = s_server->m_statsRate;
    return s_server->m_statsRate > 0;
}

void DemoContentServer::Post(bool write, std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_tasks.emplace_back(write, std::move(task));
    }
    m_changed.notify_all();
}

void DemoContentServer::Run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait(guard, [this] { return m_stop || !m_tasks.empty(); });
            // A stop request alone does not end the loop; the thread leaves only when the queue is
            // empty as well.
            if (m_tasks.empty())
                return;
            // Set under the same lock as the pop, so IsRunning and WaitIdle never see the task as
            // neither queued nor running.
            m_busy = true;
            m_busyWrite = m_tasks.front().first;
            task = std::move(m_tasks.front().second);
            m_tasks.pop_front();
        }
        // Runs unlocked because tasks take m_lock themselves and std::mutex is not recursive.
        task();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_busy = false;
        }
        m_changed.notify_all();
    }
}

void DemoContentServer::PullUpload(int controller, LiveStorageFileShareWriteRequest request)
{
    std::vector<uint8_t> chunk(UPLOAD_READ_SIZE);
    for (;;) {
        const int got = request.readData(chunk.data(), UPLOAD_READ_SIZE);
        if (got <= 0)
            break;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_uploaded.insert(m_uploaded.end(), chunk.begin(), chunk.begin() + got);
        }
        m_changed.notify_all();
        // Checked after the chunk is stored, so a cancelled upload keeps what it had pulled, at
        // least one chunk if there was data.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_cancelled)
            break;
    }
    bool cancelled;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Read again because a cancel can arrive after the last chunk's check, while readData is
        // reporting the end.
        cancelled = m_cancelled;
    }
    if (cancelled) {
        if (request.onFailure)
            request.onFailure(controller);
    } else if (request.onSuccess) {
        request.onSuccess(controller, m_uploadFileId);
    }
    // Follows success and failure alike.
    if (request.onComplete)
        request.onComplete(controller);
}

void DemoContentServer::ServeRead(int controller, LiveStorageFileShareReadRequest request)
{
    bool fail;
    bool garble;
    std::vector<uint8_t> file;
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // Waiting here occupies the only worker, so uploads and metadata lookups queued behind a
        // held read wait too.
        m_changed.wait(guard, [this] { return !m_holdReads || m_stop; });
        const bool failHere = m_failCount > 0 && request.startByte == m_failStart;
        if (failHere)
            --m_failCount;
        fail = failHere || request.fileId != m_fileId;
        garble = !fail && request.startByte == m_garbleStart;
        // One use only: the next read of the same range is served normally.
        if (garble)
            m_garbleStart = -1;
        // Copied so that chunks can be delivered without the lock, unaffected by a later SetFile.
        file = m_file;
    }
    if (fail) {
        request.onFailure(controller);
        return;
    }
    const int size = static_cast<int>(file.size());
    // A range of 0 to 0 means the whole file, not its first byte.
    const bool whole = request.startByte == 0 && request.endByte == 0;
    const int start = whole ? 0 : std::clamp(request.startByte, 0, size);
    // endByte is inclusive, hence the + 1. With 40000 bytes, 16384 to 32767 gives [16384, 32768),
    // and an endByte of 50000 stops at 40000. A start past the end gives an empty range, which
    // succeeds without data.
    const int end = whole ? size : std::clamp(request.endByte + 1, start, size);
    int sent = 0;
    for (int at = start; at < end; at += m_chunkSize) {
        const int count = std::min(m_chunkSize, end - at);
        sent += count;
        // The progress value counts bytes of this range, not the file offset. A whole read of
        // 40000 bytes in 16384-byte chunks reports 16384, 32768 and 40000; garbled, the first
        // becomes 56384, beyond the total.
        request.onData(file.data() + at, count, garble ? sent + size : sent, size);
    }
    request.onSuccess(controller, request.fileId);
}
