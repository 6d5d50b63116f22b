#pragma once
// A content server standing in for the online file share, installed as the storage layer's test
// file share while it lives. Its tasks run on one thread of its own, in the order they came:
// an upload pulls through the request's read callback until it returns 0, then reports the file
// id (summary) and completion; a download serves its range in chunks and can fail, hold back or
// garble a range. Tests wait for the thread to go idle instead of sleeping.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "live/live_fileshare.h"

// What an upload request named: its slot, file name, category, kind and tags.
struct DemoContentUpload {
    int slot;
    std::string fileName;
    int category;
    int kind;
    std::vector<std::pair<int, int64_t>> tags;
};

struct DemoContentSummary {
    uint64_t fileId;
    int kind;
    std::vector<uint8_t> summary;
    std::vector<uint8_t> metadata;
    std::vector<std::pair<int, int64_t>> tags;
};

class DemoContentServer {
public:
    DemoContentServer();
    ~DemoContentServer();
    DemoContentServer(const DemoContentServer &) = delete;
    DemoContentServer &operator=(const DemoContentServer &) = delete;

    // Uploads: refused when false; pulled on the thread when true, else only accepted (the test
    // calls the read callback itself).
    void SetAcceptUploads(bool accept) { m_acceptUploads = accept; }
    void SetPullUploads(bool pull) { m_pullUploads = pull; }
    void SetUploadFileId(uint64_t fileId) { m_uploadFileId = fileId; }
    // What the storage service reports of the running upload: the bytes sent and the rate (none
    // while the rate is 0).
    void SetUploadStats(int bytesUploaded, int bytesPerSecond)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_statsUploaded = bytesUploaded;
        m_statsRate = bytesPerSecond;
    }
    // Pooled storage announces the id while the upload runs.
    void SetAnnounceFileId(bool announce) { m_announceFileId = announce; }
    // The bytes of the last upload: pulled through the read callback, or a whole file's.
    std::vector<uint8_t> Uploaded();
    std::vector<DemoContentUpload> Uploads();
    // Blocks until the upload has handed over at least that many bytes.
    bool WaitForUploaded(size_t bytes);
    std::vector<DemoContentSummary> Summaries();
    int Cancels();

    // Downloads of the stored file.
    void SetFile(uint64_t fileId, std::vector<uint8_t> bytes, const char *name);
    void SetChunkSize(int size) { m_chunkSize = size; }
    // The next count reads of the range starting at that byte fail without data.
    void FailRange(int startByte, int count);
    // The next read of that range reports its chunks past the end of the file.
    void GarbleRange(int startByte);
    // Reads wait (on the server's thread) until released.
    void HoldReads(bool hold);
    // The ranges asked for, in order (start, end as the request gave them).
    std::vector<std::pair<int, int>> ReadRanges();

    // Blocks until no task is queued or running (at most a few seconds of real time).
    bool WaitIdle();

private:
    static bool Write(int controller, const LiveStorageFileShareWriteRequest *request, uint64_t *newFileId);
    static bool Read(int controller, const LiveStorageFileShareReadRequest *request);
    static bool WriteSummary(int controller, const LiveStorageFileShareSummary *summary);
    static bool IsRunning(int controller, bool write);
    static void Cancel(int controller);
    static bool GetMetadata(int controller, uint64_t fileId, LiveFileShareMetadataCallback callback);
    static bool UploadFileId(int controller, uint64_t *fileId);
    static bool UploadStats(int controller, int *bytesUploaded, int *bytesPerSecond);

    void Post(bool write, std::function<void()> task);
    void Run();
    void PullUpload(int controller, LiveStorageFileShareWriteRequest request);
    void ServeRead(int controller, LiveStorageFileShareReadRequest request);

    LiveStorageTestFileShare m_share;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::pair<bool, std::function<void()>>> m_tasks;
    bool m_busy = false;
    bool m_busyWrite = false;
    bool m_stop = false;
    bool m_acceptUploads = true;
    bool m_pullUploads = true;
    bool m_announceFileId = false;
    bool m_cancelled = false;
    int m_cancels = 0;
    uint64_t m_uploadFileId = 0x0110000000000042ull;
    int m_statsUploaded = 0;
    int m_statsRate = 0;
    std::vector<uint8_t> m_uploaded;
    std::vector<DemoContentUpload> m_uploads;
    std::vector<DemoContentSummary> m_summaries;
    uint64_t m_fileId = 0;
    std::vector<uint8_t> m_file;
    char m_fileName[64] = {};
    int m_chunkSize = 16384;
    int m_failStart = -1;
    int m_failCount = 0;
    int m_garbleStart = -1;
    bool m_holdReads = false;
    std::vector<std::pair<int, int>> m_ranges;
    std::thread m_thread;
};
