/*
 * Drives the stream layer through real files, a pipe and packs, with results coming back from its
 * own thread. Reads carry RecordCompletion and a small tag; the callback stores the result under a
 * mutex and signals an event, while the test waits, within a time limit, for a count of results.
 * Gate keeps the stream thread busy with a callback, so a test can queue several requests, look at
 * their states and then let them run in a known order. The pack tests load entries straight into
 * hunks of different schemes and sizes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bgame/bg_misc.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapons.h"
#include "qcommon/com_print.h"
#include "support/files_test_support.h"
#include "support/stream_pack_writer.h"
#include "universal/com_stream.h"
#include "universal/hunk_user.h"
#include "universal/mem_heap.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {

// Bounds the waits for events, in milliseconds, so that a stream thread that never answers fails a
// test instead of hanging the run.
constexpr unsigned WAIT_LIMIT_MS = 5000;

struct Completion {
    int id;
    int kind;
    unsigned bytes;
    int tag;
};

// Guards s_completions, which the stream thread fills while the test thread reads or clears it.
std::mutex s_completionMutex;
std::vector<Completion> s_completions;
ThreadEventHandle s_completionEvent;

// Runs on the stream thread, or inside Stream_Cancel for a request that is still queued. The mutex
// is not recursive, so a caller must not hold it when cancelling.
void RecordCompletion(int id, int kind, unsigned int bytes, void *userData)
{
    std::lock_guard<std::mutex> lock(s_completionMutex);
    s_completions.push_back({id, kind, bytes, static_cast<int>(reinterpret_cast<intptr_t>(userData))});
    Sys_SetEvent(s_completionEvent);
}

void *Tag(int tag)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(tag));
}

// A callback-only request that holds the stream thread until released.
struct Gate {
    // Hold sets entered, waits for release, then sets left, so the test can tell on which side of
    // the wait the stream thread is.
    ThreadEventHandle entered = nullptr;
    ThreadEventHandle release = nullptr;
    ThreadEventHandle left = nullptr;
    // True once the callback has been queued, which means the destructor has a Hold to wait for.
    bool closed = false;
    int id = -1;

    Gate()
    {
        Sys_CreateEvent(true, false, &entered);
        Sys_CreateEvent(true, false, &release);
        Sys_CreateEvent(true, false, &left);
    }
    // The stream thread is out of Hold before the events go.
    ~Gate()
    {
        // Needed when an ASSERT leaves the test early: without it Hold would block until its own
        // limit. Setting release a second time changes nothing.
        Open();
        // If Hold does not report back in time the events stay undestroyed, as the stream thread
        // may still be waiting on one.
        if (closed && !Sys_WaitForSingleObjectTimeout(left, WAIT_LIMIT_MS))
            return;
        Sys_DestroyEvent(&entered);
        Sys_DestroyEvent(&release);
        Sys_DestroyEvent(&left);
    }
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    static void Hold(int, void *userData, int)
    {
        Gate *gate = static_cast<Gate *>(userData);
        Sys_SetEvent(gate->entered);
        Sys_WaitForSingleObjectTimeout(gate->release, WAIT_LIMIT_MS);
        Sys_SetEvent(gate->left);
    }
    bool Close()
    {
        if (!Stream_QueueCallback(1, 60000, Hold, this, &id))
            return false;
        closed = true;
        // Once entered is set the stream thread is busy, so requests made after this stay queued
        // until Open, or until the wait in Hold runs out.
        return Sys_WaitForSingleObjectTimeout(entered, WAIT_LIMIT_MS);
    }
    void Open() { Sys_SetEvent(release); }
};

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        if (!s_completionEvent)
            Sys_CreateEvent(false, false, &s_completionEvent);
        Stream_Init();
        std::lock_guard<std::mutex> lock(s_completionMutex);
        // Tests wait for a total number of results, so any left by an earlier test must go.
        s_completions.clear();
    }
    void TearDown() override
    {
        for (int fileId : m_open)
            Stream_Close(fileId);
    }

    std::string Path(const std::string &name) const { return m_dir.Path() + "/" + name; }

    int OpenFile(const std::string &name, const std::string &data)
    {
        m_dir.Write(name, data);
        // An immediate open reports failure here as a negative id. Ids that worked are noted so
        // that TearDown closes them.
        const int fileId = Stream_Open(Path(name).c_str(), STREAM_OPEN_IMMEDIATE | STREAM_OPEN_RAW_PATH);
        if (fileId >= 0)
            m_open.push_back(fileId);
        return fileId;
    }

    // Waits (bounded) until count completions have been recorded.
    std::vector<Completion> WaitForCompletions(size_t count)
    {
        // The event may be set before the wait begins, or once for several results, so the list
        // decides and the event just shortens the 50 ms steps. Callers must check the size, as a
        // timeout returns a shorter list.
        for (unsigned waited = 0; waited < WAIT_LIMIT_MS; waited += 50) {
            {
                std::lock_guard<std::mutex> lock(s_completionMutex);
                if (s_completions.size() >= count)
                    return s_completions;
            }
            Sys_WaitForSingleObjectTimeout(s_completionEvent, 50);
        }
        std::lock_guard<std::mutex> lock(s_completionMutex);
        return s_completions;
    }

    static std::string Pattern(int size)
    {
        std::string data(size, '\0');
        // 251 is prime, so the pattern does not line up with power-of-two block sizes and a wrong
        // offset shows: byte 300 holds 49, where a period of 256 would give 44.
        for (int i = 0; i < size; ++i)
            data[i] = static_cast<char>(i % 251);
        return data;
    }

    FilesTempDir m_dir;
    std::vector<int> m_open;
};

} // namespace

TEST_F(StreamTest, ReadsOfOneFileRunInAscendingOffsetOrder)
{
    const std::string data = Pattern(1000);
    const int fileId = OpenFile("data.bin", data);
    ASSERT_GE(fileId, 0);
    EXPECT_EQ(1000, Stream_GetFileSize(fileId));

    Gate gate;
    // Without the gate the read at 100 could start before the read at 50 was queued, leaving
    // nothing to reorder.
    ASSERT_TRUE(gate.Close());
    char at100[10] = {};
    char at50[10] = {};
    int id100 = -1;
    int id50 = -1;
    ASSERT_TRUE(Stream_Read(fileId, 100, sizeof(at100), at100, 10000, RecordCompletion, Tag(100), &id100));
    // This offset is lower and the request ahead has 10000 of slack, so this one is placed in
    // front of it.
    ASSERT_TRUE(Stream_Read(fileId, 50, sizeof(at50), at50, 10000, RecordCompletion, Tag(50), &id50));
    EXPECT_EQ(STREAM_STATUS_QUEUED, Stream_GetStatus(id100));
    gate.Open();

    const std::vector<Completion> done = WaitForCompletions(2);
    ASSERT_EQ(2u, done.size());
    EXPECT_EQ(50, done[0].tag);
    EXPECT_EQ(id50, done[0].id);
    EXPECT_EQ(100, done[1].tag);
    for (const Completion &c : done) {
        EXPECT_EQ(STREAM_COMPLETE_FINISHED, c.kind);
        EXPECT_EQ(10u, c.bytes);
    }
    EXPECT_EQ(data.substr(50, 10), std::string(at50, 10));
    EXPECT_EQ(data.substr(100, 10), std::string(at100, 10));
}

TEST_F(StreamTest, RequestThatCannotWaitKeepsItsPlace)
{
    const int fileId = OpenFile("late.bin", Pattern(1000));
    ASSERT_GE(fileId, 0);
    Gate gate;
    ASSERT_TRUE(gate.Close());
    char first[10];
    char second[10];
    // No slack: putting anything ahead of it would make it start late.
    ASSERT_TRUE(Stream_Read(fileId, 100, sizeof(first), first, 0, RecordCompletion, Tag(100), nullptr));
    ASSERT_TRUE(Stream_Read(fileId, 50, sizeof(second), second, 10000, RecordCompletion, Tag(50), nullptr));
    gate.Open();

    const std::vector<Completion> done = WaitForCompletions(2);
    ASSERT_EQ(2u, done.size());
    EXPECT_EQ(100, done[0].tag);
    EXPECT_EQ(50, done[1].tag);
}

TEST_F(StreamTest, ShortFileEndsWithEndOfFileKind)
{
    const int fileId = OpenFile("short.bin", Pattern(600));
    ASSERT_GE(fileId, 0);
    std::vector<char> buffer(1000, 'x');
    // The file ends 400 bytes before the request does. That counts as a completion with the number
    // of bytes read, not as a read error.
    ASSERT_TRUE(Stream_Read(fileId, 0, 1000, buffer.data(), 1000, RecordCompletion, Tag(1), nullptr));
    const std::vector<Completion> done = WaitForCompletions(1);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(STREAM_COMPLETE_EOF, done[0].kind);
    EXPECT_EQ(600u, done[0].bytes);
    EXPECT_EQ(Pattern(600), std::string(buffer.data(), 600));
}

TEST_F(StreamTest, StaleIdReadsInvalidOnceItsSlotIsReused)
{
    const int fileId = OpenFile("stale.bin", Pattern(100));
    ASSERT_GE(fileId, 0);
    Gate gate;
    ASSERT_TRUE(gate.Close());
    char buffer[10];
    int first = -1;
    ASSERT_TRUE(Stream_Read(fileId, 0, sizeof(buffer), buffer, 1000, RecordCompletion, Tag(1), &first));
    EXPECT_TRUE(Stream_Cancel(first, false)); // queued: cancelled at once, its callback runs here
    ASSERT_EQ(1u, WaitForCompletions(1).size());
    EXPECT_EQ(STREAM_COMPLETE_CANCELLED, WaitForCompletions(1)[0].kind);

    int second = -1;
    ASSERT_TRUE(Stream_Read(fileId, 0, sizeof(buffer), buffer, 1000, RecordCompletion, Tag(2), &second));
    // An id is a slot number in the low bits plus a multiple of MAX_STREAM_REQUESTS that grows
    // when the slot is reused, so old and new ids for one slot differ.
    EXPECT_EQ(first & STREAM_INDEX_MASK, second & STREAM_INDEX_MASK);
    EXPECT_EQ(first + MAX_STREAM_REQUESTS, second);
    EXPECT_EQ(STREAM_STATUS_INVALID, Stream_GetStatus(first));
    // An old id must not cancel the request that now holds its slot, even when forced.
    EXPECT_FALSE(Stream_Cancel(first, true));
    EXPECT_EQ(STREAM_STATUS_QUEUED, Stream_GetStatus(second));
    EXPECT_FALSE(Stream_Cancel(-1, true));
    gate.Open();

    const std::vector<Completion> done = WaitForCompletions(2);
    ASSERT_EQ(2u, done.size());
    EXPECT_EQ(second, done[1].id);
    EXPECT_EQ(STREAM_COMPLETE_FINISHED, done[1].kind);
    // The id of a finished request turns invalid without another request having to take its slot.
    EXPECT_EQ(STREAM_STATUS_INVALID, Stream_GetStatus(second));
}

TEST_F(StreamTest, InProgressReadCancelsOnlyWhenForced)
{
    // A pipe holds the stream thread inside its read until the test writes the data.
    const std::string fifo = Path("pipe");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Opened for both reading and writing, so on Linux this returns without waiting for another
    // end, and the later open for reading finds a writer.
    const int writer = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    const int fileId = Stream_Open(fifo.c_str(), STREAM_OPEN_IMMEDIATE | STREAM_OPEN_RAW_PATH);
    ASSERT_GE(fileId, 0);
    m_open.push_back(fileId);

    if (!Con_IsChannelShown(0, CON_CHANNEL_SCHEDULER, 0)) {
        Con_InitChannels();
        Con_FilterChannels(0, "scheduler", true);
    }
    std::vector<char> buffer(1000);
    int id = -1;
    ASSERT_TRUE(Stream_Read(fileId, 0, 1000, buffer.data(), 1000, RecordCompletion, Tag(7), &id));
    int polls = 0;
    while (Stream_GetStatus(id) != STREAM_STATUS_INPROGRESS && polls < 10000000) {
        Sys_Sleep(0);
        ++polls;
    }
    ASSERT_EQ(STREAM_STATUS_INPROGRESS, Stream_GetStatus(id));

    {
        FilesPrintCapture prints;
        EXPECT_FALSE(Stream_Cancel(id, false));
        EXPECT_TRUE(prints.Saw("nocancel"));
        EXPECT_TRUE(prints.Saw("(in progress)"));
    }
    // Forcing does not interrupt the read. It marks the request, which is reported as cancelled
    // when the read returns.
    EXPECT_TRUE(Stream_Cancel(id, true));
    EXPECT_EQ(STREAM_STATUS_CANCEL_PENDING, Stream_GetStatus(id));
    EXPECT_TRUE(Stream_IsCancelPending());
    EXPECT_FALSE(Stream_Cancel(id, true)) << "a cancel is already pending";

    const std::string payload = Pattern(1000);
    // The payload fits in a pipe's buffer, so this write does not block; it supplies the bytes
    // that the stream thread is waiting for.
    ASSERT_EQ(1000, write(writer, payload.data(), payload.size()));
    const std::vector<Completion> done = WaitForCompletions(1);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(STREAM_COMPLETE_CANCELLED, done[0].kind);
    // The read ran to its end, so the count is the full 1000 although the kind is cancelled.
    EXPECT_EQ(1000u, done[0].bytes);
    Con_FilterChannels(0, "scheduler", false);
    close(writer);
}

TEST_F(StreamTest, CallbackOnlyRequestRunsOnTheStreamThread)
{
    struct Probe {
        ThreadEventHandle done = nullptr;
        bool onStreamThread = false;
        int est = 0;
    } probe;
    Sys_CreateEvent(true, false, &probe.done);
    // The lambda captures nothing, since it has to convert to a plain function pointer; the probe
    // travels as userData.
    auto callback = [](int est, void *userData, int) {
        Probe *p = static_cast<Probe *>(userData);
        p->onStreamThread = Sys_IsStreamThread();
        p->est = est;
        Sys_SetEvent(p->done);
    };
    ASSERT_TRUE(Stream_QueueCallback(25, 100, callback, &probe, nullptr));
    const bool done = Sys_WaitForSingleObjectTimeout(probe.done, WAIT_LIMIT_MS);
    // After a timeout the callback may still set this event, so it is destroyed just when the
    // callback has run.
    if (done)
        Sys_DestroyEvent(&probe.done);
    ASSERT_TRUE(done);
    EXPECT_TRUE(probe.onStreamThread);
    EXPECT_EQ(25, probe.est);
}

TEST_F(StreamTest, RefusedRequests)
{
    FilesAssertCapture asserts;
    char buffer[4];
    int id = 5;
    EXPECT_FALSE(Stream_Read(-1, 0, 4, buffer, 0, RecordCompletion, nullptr, &id));
    EXPECT_EQ(-1, id);
    EXPECT_TRUE(asserts.Saw("(( (handle) >= 0 ))"));
    EXPECT_FALSE(Stream_Read(MAX_FILE_IDS, 0, 4, buffer, 0, RecordCompletion, nullptr, &id));

    // An immediate open that fails hands out no id.
    EXPECT_EQ(-1, Stream_Open(Path("missing.bin").c_str(), STREAM_OPEN_IMMEDIATE | STREAM_OPEN_QUIET));

    // A deferred open fails on the stream thread: the read queued before it ends as a read error,
    // and the file refuses later requests.
    Gate gate;
    ASSERT_TRUE(gate.Close());
    const int fileId = Stream_Open(Path("missing.bin").c_str(), STREAM_OPEN_QUIET);
    // The id is valid although the file is missing, because the stream thread is held by the gate
    // and has not tried the open yet.
    ASSERT_GE(fileId, 0);
    m_open.push_back(fileId);
    ASSERT_TRUE(Stream_Read(fileId, 0, 4, buffer, 0, RecordCompletion, Tag(3), nullptr));
    gate.Open();
    const std::vector<Completion> done = WaitForCompletions(1);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(STREAM_COMPLETE_READ_ERROR, done[0].kind);
    EXPECT_FALSE(Stream_Read(fileId, 0, 4, buffer, 0, RecordCompletion, Tag(4), nullptr));

    Stream_Shutdown();
    // The file can be opened while the stream layer is shut down. Reads are refused until
    // Stream_Init runs, and the same id then works.
    const int open = OpenFile("off.bin", "data");
    EXPECT_FALSE(Stream_Read(open, 0, 4, buffer, 0, RecordCompletion, nullptr, nullptr));
    Stream_Init();
    EXPECT_TRUE(Stream_Read(open, 0, 4, buffer, 0, RecordCompletion, Tag(5), nullptr));
    // Tags 3 and 5 make the two; the refused read with tag 4 gives no callback.
    EXPECT_EQ(2u, WaitForCompletions(2).size());
}

TEST_F(StreamTest, ExhaustedFileIdsListTheOpenFiles)
{
    FilesAssertCapture asserts;
    FilesPrintCapture prints;
    std::vector<int> ids;
    int fileId;
    // A deferred open takes an id even for a missing file. The size test ends the loop should the
    // limit not be enforced.
    while (ids.size() <= MAX_FILE_IDS && (fileId = Stream_Open(Path("none.bin").c_str(), STREAM_OPEN_QUIET)) >= 0)
        ids.push_back(fileId);
    EXPECT_FALSE(ids.empty());
    EXPECT_LE(ids.size(), static_cast<size_t>(MAX_FILE_IDS));
    EXPECT_TRUE(prints.Saw("Open Files Listed here:\n"));
    EXPECT_TRUE(prints.Saw(std::to_string(ids.back()) + " - " + Path("none.bin") + "\n"));
    EXPECT_TRUE(asserts.Saw("Out of file IDs, too many open files."));
    for (int id : ids)
        Stream_Close(id);
    // The stream thread releases the ids before it runs the next request.
    Gate gate;
    ASSERT_TRUE(gate.Close());
    gate.Open();
}

TEST_F(StreamTest, PendingReplacementTakesOverWhenNewer)
{
    using namespace std::filesystem;
    m_dir.Write("only.bin~lk", "fresh");
    m_dir.Write("old.bin", "stale");
    m_dir.Write("old.bin~lk", "fresh");
    m_dir.Write("new.bin", "keep");
    m_dir.Write("new.bin~lk", "older");
    // The times are set an hour apart by hand, since files written one after another could get
    // equal stamps.
    const file_time_type now = last_write_time(Path("old.bin"));
    last_write_time(Path("old.bin"), now - std::chrono::hours(1));
    last_write_time(Path("new.bin~lk"), now - std::chrono::hours(1));

    for (const char *name : {"only.bin", "old.bin", "new.bin"}) {
        const int fileId = Stream_Open(Path(name).c_str(), STREAM_OPEN_IMMEDIATE | STREAM_OPEN_RAW_PATH);
        ASSERT_GE(fileId, 0) << name;
        m_open.push_back(fileId);
        // The pending file is gone in all three cases: it becomes the target when it is newer or
        // stands alone, and is dropped when it is older.
        EXPECT_FALSE(m_dir.Exists(std::string(name) + "~lk")) << name;
    }
    EXPECT_EQ("fresh", m_dir.Read("only.bin"));
    EXPECT_EQ("fresh", m_dir.Read("old.bin"));
    EXPECT_EQ("keep", m_dir.Read("new.bin"));
}

TEST_F(StreamTest, PackEntriesAreFoundByHashedName)
{
    m_dir.Write("sounds.pak", StreamPack_Build({{"sound/a.snd", "hello"}, {"sound/b.snd", std::string(5000, 'b')}}));
    const int fileId = Stream_OpenPack(Path("sounds.pak").c_str());
    ASSERT_GE(fileId, 0);
    m_open.push_back(fileId);

    uint32_t size = 0;
    EXPECT_TRUE(Stream_FindPackEntry(fileId, "SOUND\\B.snd", &size));
    EXPECT_EQ(5000u, size);
    // Finding an entry moves the read position to its data, here past the directory and the one
    // unit that the 5 bytes of a.snd take up.
    EXPECT_EQ(STREAM_PACK_DIR_SIZE + STREAM_PACK_UNIT, Stream_GetReadPos(fileId));
    EXPECT_FALSE(Stream_FindPackEntry(fileId, "sound/c.snd", &size));

    static uint8_t memory[64 * 1024];
    HunkUser *user = Hunk_UserCreateInBuffer(memory, sizeof(memory), HU_SCHEME_DEFAULT, 0, nullptr, "StreamPack", 12);
    ASSERT_NE(nullptr, user);
    const char *entry = static_cast<const char *>(Stream_LoadPackEntry(fileId, "sound/a.snd", user, &size));
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(5u, size);
    EXPECT_EQ("hello", std::string(entry, 5));

    // An entry whose size runs past the end of its pack is refused before anything is allocated.
    for (const uint32_t claimed : {6000u, 0x7FFFFFF0u, 0xFFFFFFF0u}) {
        std::string damaged = StreamPack_Build({{"sound/a.snd", "hello"}});
        // The directory begins at the start of the pack, so this is the size field of its first
        // entry. A huge size such as 0xFFFFFFF0 could wrap if it were added to an offset in 32
        // bits, and then seem to fit.
        memcpy(&damaged[offsetof(StreamPackDirEntry, size)], &claimed, sizeof(claimed));
        const std::string name = "damaged" + std::to_string(claimed) + ".pak";
        m_dir.Write(name.c_str(), damaged);
        const int damagedId = Stream_OpenPack(Path(name.c_str()).c_str());
        ASSERT_GE(damagedId, 0);
        m_open.push_back(damagedId);
        EXPECT_EQ(nullptr, Stream_LoadPackEntry(damagedId, "sound/a.snd", user, &size)) << claimed;
    }
    Hunk_UserDestroy(user);

    // A hunk of another scheme takes the entry through its scheme; one too small refuses it.
    alignas(16) static uint8_t heap[8 * 1024];
    // Of these 8192 bytes one copy takes 5000, so a second fits only after the first is freed.
    HunkUser *firstFit = Hunk_UserCreateInBuffer(heap, sizeof(heap), HU_SCHEME_FIRSTFIT, 0, nullptr, nullptr, 12);
    ASSERT_NE(nullptr, firstFit);
    const char *fromHeap = static_cast<const char *>(Stream_LoadPackEntry(fileId, "sound/b.snd", firstFit, &size));
    ASSERT_NE(nullptr, fromHeap);
    EXPECT_EQ(5000u, size);
    EXPECT_EQ(std::string(5000, 'b'), std::string(fromHeap, 5000));
    EXPECT_EQ(nullptr, Stream_LoadPackEntry(fileId, "sound/b.snd", firstFit, &size)) << "no room for a second copy";
    Hunk_UserFreeByScheme(firstFit, const_cast<char *>(fromHeap));
    EXPECT_NE(nullptr, Stream_LoadPackEntry(fileId, "sound/b.snd", firstFit, &size)) << "the freed block serves again";
    Hunk_UserDestroy(firstFit);

    // A file too short to hold a directory is not a pack.
    m_dir.Write("tiny.pak", "tiny");
    EXPECT_EQ(-1, Stream_OpenPack(Path("tiny.pak").c_str()));
}

// The entry's size comes from the pack: a hunk that cannot hold it refuses the entry, whatever
// its scheme, instead of ending the process or writing past a block.
TEST_F(StreamTest, AnEntryLargerThanWhatItsHunkCanGiveIsRefused)
{
    const std::string big(100000, 'g');
    m_dir.Write("big.pak", StreamPack_Build({{"big.snd", big}, {"small.snd", std::string(8000, 's')}, {"tiny.snd", "t"}}));
    const int fileId = Stream_OpenPack(Path("big.pak").c_str());
    ASSERT_GE(fileId, 0);
    m_open.push_back(fileId);

    static uint8_t memory[64 * 1024];
    HunkUser *inBuffer = Hunk_UserCreateInBuffer(memory, sizeof(memory), HU_SCHEME_DEFAULT, 0, nullptr, "StreamPack", 12);
    // Starts with 64 KiB and takes nine 8000-byte copies in this test, 72000 bytes in all, so it
    // has to chain another block.
    HunkUser *growing = Hunk_UserCreate(64 * 1024, HU_SCHEME_DEFAULT, 0, nullptr, "StreamPackGrowing", 12);
    alignas(16) static uint8_t pool[16 * 1024];
    // Blocks of 1024 bytes: the 8000-byte entry is refused, while the 1-byte entry fits in one.
    FixedSchemeData blocks = {1024};
    HunkUser *fixed = Hunk_UserCreateInBuffer(pool, sizeof(pool), HU_SCHEME_FIXED, 0, &blocks, "StreamPackPool", 12);
    ASSERT_TRUE(inBuffer && growing && fixed);
    struct Case {
        const char *what;
        HunkUser *hunk;
        const char *entry;
        bool loads;
    } const cases[] = {
        {"in buffer, larger than the buffer", inBuffer, "big.snd", false},
        {"in buffer, fits", inBuffer, "small.snd", true},
        {"growing, larger than a block", growing, "big.snd", false},
        {"growing, chains blocks", growing, "small.snd", true},
        {"fixed, larger than a block", fixed, "small.snd", false},
        {"fixed, fits a block", fixed, "tiny.snd", true},
    };
    for (const Case &c : cases) {
        uint32_t size = 0;
        void *data = Stream_LoadPackEntry(fileId, c.entry, c.hunk, &size);
        EXPECT_EQ(c.loads, data != nullptr) << c.what;
    }
    // Seven more 8,000-byte entries fill the buffer's one block of 64 KiB: the next is refused.
    int loaded = 0;
    // The buffer already holds one copy from the table. Eight copies are 64000 of its 65536 bytes,
    // and a ninth would need 72000. The cap of 16 ends the loop should nothing be refused.
    while (Stream_LoadPackEntry(fileId, "small.snd", inBuffer, nullptr) && loaded < 16)
        ++loaded;
    EXPECT_EQ(7, loaded);
    // The growing hunk chains a block of its size when one is full.
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(nullptr, Stream_LoadPackEntry(fileId, "small.snd", growing, nullptr)) << i;
    Hunk_UserDestroy(growing);
    Hunk_UserDestroy(inBuffer);
    Hunk_UserDestroy(fixed);
}

TEST(StreamPackName, HashIgnoresCaseAndSeparator)
{
    // Pack entries are looked up by this hash, so two spellings of one path must give the same
    // value.
    EXPECT_EQ(Com_HashPathName("sound/a.snd"), Com_HashPathName("SOUND\\A.SND"));
    EXPECT_NE(Com_HashPathName("sound/a.snd"), Com_HashPathName("sound/b.snd"));
    // Lengths around the 12-byte blocks of the hash.
    EXPECT_NE(Com_HashPathName("abcdefghijkl"), Com_HashPathName("abcdefghijklm"));
    EXPECT_NE(Com_HashPathName(""), Com_HashPathName("a"));
}
