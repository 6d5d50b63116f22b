#include "gfx_d3d/r_cinematic.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gfx_d3d/r_cinematic_bink.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_state.h"
#include "support/bink_container_writer.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"
#include "support/files_test_support.h"
#include "universal/com_stream.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// The movies' sound aliases ("bik_" and the movie's name) in a bank of the running sound.
const char *const kMovieNames[] = {"default", "first", "second", "long", "lead", "follow", "kept", "slow", "small"};

// The sound worker's part, played by the test over the running sound: takes the commands off the
// sound ring as the worker would, keeps which playbacks are paused, and moves the playing movie's
// sound on as the mixer would.
class CinematicSoundWorker {
public:
    CinematicSoundWorker()
    {
        std::vector<SndTestAliasList> lists;
        for (const char *name : kMovieNames)
            lists.push_back({std::string("bik_") + name, {{std::string(name) + ".wav", SND_STORAGE_LOADED}}});
        m_sound.AddBank(lists, {"vrn_matureduck"});
    }
    void Drain()
    {
        while (SndCommand *command = SND_PeekCommand()) {
            if (command->type == SND_COMMAND_PLAY) {
                const SndPlayCommand play = SoundRunningScope::PayloadOf<SndPlayCommand>(command);
                for (const char *name : kMovieNames) {
                    if (play.aliasId == SND_HashName((std::string("bik_") + name).c_str()))
                        played += std::string("bik_") + name + " ";
                }
                if (play.playback)
                    m_paused[play.playback->id] = play.startPaused != 0;
            } else if (command->type == SND_COMMAND_SET_START_PAUSED) {
                const PausedWords words = SoundRunningScope::PayloadOf<PausedWords>(command);
                m_paused[static_cast<int32_t>(words.id)] = words.paused != 0;
            } else if (command->type == SND_COMMAND_NOTIFY_CINEMATIC_END) {
                ++ends;
            }
            SND_PopCommand();
        }
    }
    // The current movie's sound, unless paused, plays ms on.
    void Advance(int ms)
    {
        Drain();
        SndPlayback *playback = SND_FindPlayback(cinematicGlob.current.soundHandle);
        if (playback && !m_paused[playback->id])
            playback->playbackTime.fetch_add(ms);
    }
    int Time() const
    {
        const SndPlayback *playback = SND_FindPlayback(cinematicGlob.current.soundHandle);
        return playback ? playback->playbackTime.load() : 0;
    }
    std::string played;
    int ends = 0;

private:
    struct PausedWords {
        uint32_t id;
        uint32_t paused;
    };
    SoundRunningScope m_sound;
    std::map<int32_t, bool> m_paused;
};

bool StreamRequestPending(int id)
{
    const int status = id == -1 ? STREAM_STATUS_INVALID : Stream_GetStatus(id);
    return status == STREAM_STATUS_QUEUED || status == STREAM_STATUS_INPROGRESS;
}

// When an earlier test left the stream thread running, path resolutions and opens run there:
// waits (bounded) until the ones asked for so far are done.
void FinishStreamWork()
{
    for (int waited = 0; waited < 2000; ++waited) {
        bool pending = StreamRequestPending(cinematicGlob.openRequestId) ||
                       StreamRequestPending(cinematicGlob.nextOpenRequestId);
        for (int i = 0; i < cinematicGlob.numQueued; ++i)
            pending = pending || StreamRequestPending(cinematicGlob.queue[i].streamRequestId);
        if (!pending)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the test clock stops Sys_Sleep
    }
}

// Movies under "video" of a temporary working folder, the running sound with the test as its
// worker, and a driven clock.
class CinematicTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::create_directories(m_folder.Path() + "/video");
        std::filesystem::current_path(m_folder.Path());
        m_sound.emplace();
        R_Cinematic_Init();
    }
    void TearDown() override
    {
        R_Cinematic_Shutdown();
        m_sound.reset();
        std::filesystem::current_path(m_oldCwd);
        RendererTest::TearDown();
    }
    void WriteMovie(const char *name, const BinkContainerSpec &spec = {})
    {
        ASSERT_TRUE(BinkContainer_Write(m_folder.Path() + "/video/" + name + ".bik", spec));
    }
    FilesTempDir m_folder;
    std::filesystem::path m_oldCwd;
    EngineTestClock m_clock{1000};
    std::optional<CinematicSoundWorker> m_sound;
};

TEST_F(CinematicTest, JoinedNamesTakeConsecutiveIdsAndIdsWrapAfter32)
{
    EXPECT_EQ(R_Cinematic_StartPlayback("a;b", 0, 1.0f, nullptr, 0), 2u);
    EXPECT_EQ(cinematicGlob.queue[0].id, 1u);
    EXPECT_EQ(cinematicGlob.queue[1].id, 2u);
    R_Cinematic_StopPlayback(0, true);
    R_Cinematic_UpdateFrame(true);
    cinematicGlob.nextId = 32;
    EXPECT_EQ(R_Cinematic_StartPlayback("c;d", 0, 1.0f, nullptr, 0), 1u);
    // A name of 256 characters or more ends the list.
    cinematicGlob.nextId = 5;
    const std::string longName(256, 'x');
    EXPECT_EQ(R_Cinematic_StartPlayback(("e;" + longName + ";f").c_str(), 0, 1.0f, nullptr, 0), 5u);
}

TEST_F(CinematicTest, FastFileMoviesNameTheirRawFile)
{
    const struct {
        const char *given;
        const char *stored;
    } cases[] = {{"intro", "bik/intro.bik"}, {"bik/outro.bik", "bik/outro.bik"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        R_Cinematic_Init();
        R_Cinematic_StartPlayback(c.given, CINEMATIC_PLAYBACK_FASTFILE, 1.0f, nullptr, 0);
        EXPECT_STREQ(cinematicGlob.queue[0].name, c.stored);
        EXPECT_TRUE(cinematicGlob.queue[0].commonflags & CINEMATIC_PATH_RESOLVED);
    }
}

TEST_F(CinematicTest, QueueRefusalsPrintTheirMessagesAndQueueNothing)
{
    EngineAssertCapture asserts;
    EnginePrintCapture prints;
    R_Cinematic_StartPlayback("m1;m2;m3;m4;m5;m6", 0, 1.0f, nullptr, 0);
    ASSERT_EQ(cinematicGlob.numQueued, 6);
    R_Cinematic_StartPlayback("m7", 0, 1.0f, nullptr, 0);
    EXPECT_TRUE(prints.Saw("Trying to queue more than 6 movies."));
    EXPECT_EQ(cinematicGlob.numQueued, 6);
    // An id already queued that is not reserved.
    R_Cinematic_StartPlayback("again", 0, 1.0f, nullptr, cinematicGlob.queue[2].id);
    EXPECT_TRUE(prints.Saw("already queued"));
    // A reserved id that is not queued.
    R_Cinematic_StartPlayback("late", 0, 1.0f, nullptr, CINEMATIC_ID_RESERVED_BIT | 3);
    EXPECT_TRUE(prints.Saw("Couldn't find reserved ID 1003 to play movie late."));
    EXPECT_EQ(cinematicGlob.numQueued, 6);
    EXPECT_EQ(asserts.Count(), 0);
}

TEST_F(CinematicTest, MissingFilesFallBackToTheDefaultMovieOrAreDropped)
{
    R_Cinematic_StartPlayback("nothere", 0, 1.0f, nullptr, 0);
    FinishStreamWork();
    EXPECT_FALSE(cinematicGlob.queue[0].commonflags & CINEMATIC_ACTIVE);
    WriteMovie("default");
    R_Cinematic_StartPlayback("nothere;../up", 0, 1.0f, nullptr, 0);
    FinishStreamWork();
    EXPECT_NE(std::string(cinematicGlob.queue[1].name).find("video/default.bik"), std::string::npos);
    EXPECT_NE(std::string(cinematicGlob.queue[2].name).find("video/default.bik"), std::string::npos);
}

TEST_F(CinematicTest, BinkMemoryNeededByFlags)
{
    const struct {
        uint32_t flags;
        int bytes;
    } cases[] = {{0, 7864320}, {0x18, 7340032}, {0x04, 1572864}, {0x10, 3670016}, {0x08, 15728640}};
    for (const auto &c : cases)
        EXPECT_EQ(R_Cinematic_Bink_MemoryNeeded(c.flags), c.bytes) << c.flags;
}

TEST_F(CinematicTest, AShortHunkRefusesAFileMovie)
{
    WriteMovie("small");
    std::vector<uint8_t> memory(BINK_MISC_BUFFER_SIZE - 1);
    R_Cinematic_Bink_InitMemory(memory.data(), static_cast<int>(memory.size()), 0);
    EngineAssertCapture asserts;
    EnginePrintCapture prints;
    EXPECT_EQ(R_Cinematic_Bink_OpenFile((m_folder.Path() + "/video/small.bik").c_str(), 0), nullptr);
    EXPECT_TRUE(prints.Saw("Bink needs 1572864 bytes of movie memory"));
    EXPECT_EQ(asserts.Count(), 0);
    cinematicBinkBackend.shutdownMemory();
}

// Runs frames of 20 ms, the sound 20 ms on each, until the predicate holds; false after 200.
template <class Pred> bool RunFrames(EngineTestClock &clock, CinematicSoundWorker &sound, Pred &&done)
{
    for (int frame = 0; frame < 200; ++frame) {
        FinishStreamWork();
        if (done())
            return true;
        R_Cinematic_UpdateFrame(false);
        clock.Advance(20);
        sound.Advance(20);
    }
    sound.Drain();
    return done();
}

// The length of the open movie is what it has played and what is left; no other id has one.
TEST_F(CinematicTest, TheOpenMovieTellsItsLength)
{
    WriteMovie("long", {8, 8, 75, 30, 1, 0});
    EXPECT_EQ(R_Cinematic_StartPlayback("long", 0, 1.0f, nullptr, 0), 1u);
    EXPECT_EQ(R_Cinematic_GetLength(1), 0); // not open yet
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [] { return R_Cinematic_GetCurrentId() == 1u && !R_Cinematic_IsPending(1); }));
    EXPECT_EQ(R_Cinematic_GetLength(1), 2500);
    EXPECT_EQ(R_Cinematic_GetLength(2), 0);
    EXPECT_TRUE(R_Cinematic_IsInProgress(1));
    R_Cinematic_StopPlayback(1, true);
    R_Cinematic_UpdateFrame(true);
    EXPECT_EQ(R_Cinematic_GetLength(1), 0);
    EXPECT_FALSE(R_Cinematic_IsInProgress(1));
}

TEST_F(CinematicTest, TwoQueuedMoviesPlaySeamlesslyOnTheSoundClock)
{
    WriteMovie("first", {8, 8, 6, 30, 1, 0});
    WriteMovie("second", {8, 8, 3, 30, 1, 0});
    EnginePrintCapture prints;
    EXPECT_EQ(R_Cinematic_StartPlayback("first;second", CINEMATIC_PLAYBACK_SEAMLESS, 1.0f, nullptr, 0), 2u);
    EXPECT_TRUE(R_Cinematic_IsAnyPlaying());
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [] { return R_Cinematic_GetCurrentId() == 1u && !R_Cinematic_IsPending(1); }));
    EXPECT_EQ(m_sound->played.rfind("bik_first ", 0), 0u);
    EXPECT_TRUE(cinematicGlob.current.playbackFlags & CINEMATIC_PLAYBACK_SOUND_CLOCK);
    // The movie clock follows the recorded sound.
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [] { return cinematicGlob.currentTime >= 60; }));
    EXPECT_LE(cinematicGlob.currentTime, m_sound->Time());
    EXPECT_NEAR(cinematicBinkGlob.playTime, cinematicGlob.currentTime, 1);
    // The second opens into the next slot while the first plays, then takes over.
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [] { return R_Cinematic_GetCurrentId() == 2u; }));
    EXPECT_TRUE(prints.Saw("opened next alt bink"));
    EXPECT_EQ(m_sound->played, "bik_first bik_second ");
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [] { return !R_Cinematic_IsAnyPlaying(); }));
    EXPECT_GE(m_sound->ends, 2);
    EXPECT_FALSE(prints.Saw("underrun"));
    // Idle frames give the playback memory back.
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [] { return cinematicGlob.memoryBase == nullptr; }));
}

// Holds the stream thread until released (for at most two seconds).
std::atomic<bool> s_streamReleased;

void HoldStreamThread(int, void *, int)
{
    for (int waited = 0; waited < 2000 && !s_streamReleased.load(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// "lead;follow" played seamlessly with the stream thread held from the moment the lead is
// opened: the follower's open is still queued when the lead ends.
class CinematicSeamlessTest : public CinematicTest {
protected:
    void SetUp() override
    {
        CinematicTest::SetUp();
        Stream_Init(); // the opens run on the stream thread (left running, as other tests do)
        s_streamReleased = false;
    }
    void TearDown() override
    {
        s_streamReleased = true;
        EngineEnv_SetStep(0);
        CinematicTest::TearDown();
    }
    // Plays until the lead ends and returns after the update that promotes the follower; before
    // that update, the one that stops the finished lead, runs beforeStop.
    template <class Fn> void PlayUntilPromotion(Fn &&beforeStop)
    {
        WriteMovie("lead", {8, 8, 3, 30, 1, 0});
        WriteMovie("follow", {8, 8, 3, 30, 1, 0});
        R_Cinematic_StartPlayback("lead;follow", CINEMATIC_PLAYBACK_SEAMLESS, 1.0f, nullptr, 0);
        ASSERT_TRUE(RunFrames(m_clock, *m_sound, [] { return cinematicGlob.current.commonflags & CINEMATIC_OPENED; }));
        int holdId = -1;
        ASSERT_TRUE(Stream_QueueCallback(1, 1, HoldStreamThread, nullptr, &holdId));
        for (int waited = 0; waited < 2000 && Stream_GetStatus(holdId) != STREAM_STATUS_INPROGRESS; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(Stream_GetStatus(holdId), STREAM_STATUS_INPROGRESS);
        bool stopping = false;
        for (int frame = 0; frame < 200 && R_Cinematic_GetCurrentId() != 2u; ++frame) {
            if (!stopping && (cinematicGlob.current.commonflags & CINEMATIC_FINISHED)) {
                stopping = true;
                beforeStop();
            }
            R_Cinematic_UpdateFrame(false);
            m_clock.Advance(20);
            m_sound->Advance(20);
        }
        ASSERT_TRUE(stopping);
        ASSERT_EQ(R_Cinematic_GetCurrentId(), 2u);
    }
};

TEST_F(CinematicSeamlessTest, TheTransitionWaitsForTheFollowersOpen)
{
    // The stream thread is let go only for the update that stops the finished lead: with the clock
    // standing still, the follower's open is done when that update returns only if it waited.
    PlayUntilPromotion([] { s_streamReleased = true; });
    const CinematicInfo &current = cinematicGlob.current;
    EXPECT_FALSE(current.commonflags & CINEMATIC_OPEN_PENDING);
    EXPECT_TRUE(current.commonflags & CINEMATIC_OPENED);
    EXPECT_NE(current.movieHandle, nullptr);
    EXPECT_EQ(cinematicGlob.openRequestId, -1);
}

TEST_F(CinematicSeamlessTest, AnOpenThatDoesNotCompleteEndsTheWaitAndIsPolledLater)
{
    // From the update that stops the finished lead, every clock read moves a millisecond on: the
    // wait runs out while the stream thread is held.
    PlayUntilPromotion([] { EngineEnv_SetStep(1); });
    EngineEnv_SetStep(0);
    EXPECT_TRUE(cinematicGlob.current.commonflags & CINEMATIC_OPEN_PENDING);
    s_streamReleased = true;
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [] { return cinematicGlob.current.commonflags & CINEMATIC_OPENED; }));
    EXPECT_NE(cinematicGlob.current.movieHandle, nullptr);
}

TEST_F(CinematicTest, AKeptMovieSurvivesAnEarlyStop)
{
    WriteMovie("kept", {8, 8, 30, 30, 1, 0});
    const uint32_t id = R_Cinematic_StartPlayback("kept", CINEMATIC_PLAYBACK_KEEP_EARLY, 1.0f, nullptr, 0);
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [&] { return !R_Cinematic_IsPending(id); }));
    EXPECT_FALSE(R_Cinematic_StopPlayback(id, false));
    EXPECT_TRUE(cinematicGlob.current.commonflags & CINEMATIC_ACTIVE);
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [] { return cinematicGlob.currentTime >= 100; }));
    EXPECT_TRUE(R_Cinematic_StopPlayback(id, false));
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [] { return !R_Cinematic_IsAnyPlaying(); }));
}

// When a movie's sound ends, its clock goes on from the last time the sound reported, not from
// where the clock had got to while catching up with it.
TEST_F(CinematicTest, AfterItsSoundEndsTheClockRunsOnFromTheLastSoundTime)
{
    WriteMovie("long", {8, 8, 75, 30, 1, 0});
    R_Cinematic_StartPlayback("long", 0, 1.0f, nullptr, 0);
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [] { return cinematicGlob.currentTime >= 100; }));
    ASSERT_TRUE(cinematicGlob.current.playbackFlags & CINEMATIC_PLAYBACK_SOUND_CLOCK);
    SndPlayback *playback = SND_FindPlayback(cinematicGlob.current.soundHandle);
    ASSERT_NE(playback, nullptr);
    // The sound jumps ahead: the clock moves toward it by a bounded step only.
    playback->playbackTime.store(1000);
    m_clock.Advance(20);
    R_Cinematic_UpdateFrame(false);
    ASSERT_EQ(cinematicGlob.soundTime, 1000);
    ASSERT_LT(cinematicGlob.currentTime, 1000);
    SND_FreePlayback(playback);
    m_clock.Advance(20);
    R_Cinematic_UpdateFrame(false);
    EXPECT_EQ(cinematicGlob.current.soundHandle, -1);
    EXPECT_EQ(cinematicGlob.currentTime, 1020);
    m_clock.Advance(20);
    R_Cinematic_UpdateFrame(false);
    EXPECT_EQ(cinematicGlob.currentTime, 1040);
}

// The back end alone: its memory set up, one movie opened and started, closed at the end.
class CinematicBinkTest : public CinematicTest {
protected:
    void TearDown() override
    {
        if (m_movie)
            cinematicBinkBackend.close(m_movie);
        cinematicBinkBackend.shutdownMemory();
        CinematicTest::TearDown();
    }
    HBINK Play(const char *name, const BinkContainerSpec &spec, uint32_t startFlags)
    {
        WriteMovie(name, spec);
        m_memory.resize(R_Cinematic_Bink_MemoryNeeded(0));
        cinematicBinkBackend.initMemory(m_memory.data(), static_cast<int>(m_memory.size()), 0);
        m_movie = R_Cinematic_Bink_OpenFile((m_folder.Path() + "/video/" + name + ".bik").c_str(), 0);
        if (m_movie)
            R_Cinematic_Bink_Start(m_movie, startFlags);
        return static_cast<HBINK>(m_movie);
    }
    std::vector<uint8_t> m_memory;
    CinematicHandle m_movie = nullptr;
};

TEST_F(CinematicBinkTest, AnAsynchronousUpdateWaitsForAFrameTooFarAhead)
{
    HBINK bink = Play("paced", {8, 8, 10, 25, 1, 0}, 0); // a frame every 40 ms
    ASSERT_NE(bink, nullptr);
    R_Cinematic_Bink_Update(false); // frame 1 is due at once
    ASSERT_EQ(bink->FrameNum, 2u);
    // Frame 2 is 40 ms ahead of the clock: not advanced.
    R_Cinematic_Bink_Update(false);
    EXPECT_EQ(bink->FrameNum, 2u);
    m_clock.Advance(40);
    R_Cinematic_Bink_Update(false);
    EXPECT_EQ(bink->FrameNum, 3u);
}

// The four plane images the materials sample: the reset defaults before a frame shows (the
// specular default for Y and alpha, the chroma default for Cr and Cb); once a frame shows, a
// plane without a view of its own takes its default: Y its own, Cr and Cb the chroma one, alpha
// the general one.
TEST_F(CinematicBinkTest, PlanesWithoutViewsShowTheirDefaults)
{
    // The images outlive the test: the backend's shutdown points the code images at the defaults.
    static GfxImage general{}, specular{}, luminance{}, chroma{};
    rgp.defaultImage = &general;
    rgp.defaultSpecularImage = &specular;
    rgp.defaultLuminanceImage = &luminance;
    rgp.defaultChromaImage = &chroma;
    const auto codeImages = [] {
        return std::vector<const GfxImage *>{gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_CINEMATIC_Y],
                                             gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_CINEMATIC_CR],
                                             gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_CINEMATIC_CB],
                                             gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_CINEMATIC_A]};
    };
    HBINK bink = Play("planes", {8, 8, 10, 25, 1, 0}, 0);
    ASSERT_NE(bink, nullptr);
    EXPECT_EQ(codeImages(), (std::vector<const GfxImage *>{&specular, &chroma, &chroma, &specular}));
    R_Cinematic_Bink_Update(false);
    EXPECT_EQ(codeImages(), (std::vector<const GfxImage *>{&luminance, &chroma, &chroma, &general}));
    for (int image : {TEXTURE_SRC_CODE_CINEMATIC_Y, TEXTURE_SRC_CODE_CINEMATIC_CR, TEXTURE_SRC_CODE_CINEMATIC_CB,
                      TEXTURE_SRC_CODE_CINEMATIC_A})
        gfxCmdBufInput.codeImages[image] = nullptr;
}

// A graphics debugger shows each displayed plane, its texture and its view, under the plane
// image's name.
TEST_F(CinematicBinkTest, PlaneTexturesAndViewsCarryThePlaneImagesNames)
{
    RendererTest_SetLoadForRenderer(true);
    ASSERT_NE(Play("named", {8, 8, 10, 25, 1, 0}, 0), nullptr);
    const BinkTextureSet &set = cinematicBinkGlob.binkTextureSet;
    int planes = 0;
    for (int plane = 0; plane < CINEMATIC_PLANE_COUNT; ++plane) {
        if (!set.planes[plane])
            continue;
        ++planes;
        const GfxImage &image = set.images[plane];
        ASSERT_NE(image.texture.basemap, nullptr) << plane;
        EXPECT_STREQ(set.planes[plane]->DebugName(), image.name) << plane;
        EXPECT_STREQ(static_cast<ID3D11ShaderResourceView *>(image.texture.basemap)->DebugName(), image.name) << plane;
    }
    EXPECT_GE(planes, 3) << "Y, Cr and Cb at least";
    EXPECT_STREQ(set.images[0].name, "bink Y");
}

TEST_F(CinematicBinkTest, AClockBeforeTheStartShowsOnlyTheFirstFrame)
{
    HBINK bink = Play("early", {8, 8, 10, 30, 1, 0}, CINEMATIC_PLAYBACK_SOUND_CLOCK);
    ASSERT_NE(bink, nullptr);
    cinematicBinkBackend.setClock(m_movie, -2.0f);
    for (int update = 0; update < 3; ++update)
        R_Cinematic_Bink_Update(false);
    EXPECT_EQ(bink->FrameNum, 2u);
}

TEST_F(CinematicBinkTest, ClosingAMovieWaitsForItsReadAheadOnTheStreamThread)
{
    Stream_Init(); // the read-ahead runs on the stream thread (left running, as other tests do)
    HBINK bink = Play("streamed", {8, 8, 30, 30, 1, 0}, 0);
    ASSERT_NE(bink, nullptr);
    bink->buffered = 0; // nothing buffered: the read-ahead keeps waiting for data
    // The read-ahead of the open may have ended before the buffer emptied; an update starts the
    // next one once it has.
    int id = -1;
    bool running = false;
    for (int waited = 0; waited < 2000 && !running; ++waited) {
        R_Cinematic_Bink_Update(false);
        id = cinematicBinkGlob.readRequestId;
        running = id != -1 && Stream_GetStatus(id) == STREAM_STATUS_INPROGRESS;
        if (!running)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(running);
    cinematicBinkBackend.close(m_movie);
    m_movie = nullptr;
    // The callback had ended before the movie it reads was freed.
    const int status = Stream_GetStatus(id);
    EXPECT_NE(status, STREAM_STATUS_INPROGRESS);
    EXPECT_NE(status, STREAM_STATUS_CANCEL_PENDING);
    EXPECT_EQ(cinematicBinkGlob.readRequestId, -1);
}

// The job queue started without worker threads: a queued command runs only when a thread waits
// for it.
class CinematicBinkJobTest : public CinematicBinkTest {
protected:
    void SetUp() override
    {
        CinematicBinkTest::SetUp();
        Sys_InitMainThread();
        jqInit();
        jqSetProcessorMask(1);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
    }
    void TearDown() override
    {
        CinematicBinkTest::TearDown();
        jqStop();
    }
};

TEST_F(CinematicBinkJobTest, TheNextDecodeIsLaunchedByAWorkerCommandThatTheNextUpdateFinishes)
{
    HBINK bink = Play("queued", {8, 8, 10, 25, 1, 0}, 0); // a frame every 40 ms
    ASSERT_NE(bink, nullptr);
    R_Cinematic_Bink_Update(false); // shows frame 1 and queues the next decode
    ASSERT_EQ(bink->FrameNum, 2u);
    EXPECT_EQ(Com_QueuedWorkerCmdsOfType(&launch_async_bink_drawWorkerCmd), 1);
    EXPECT_EQ(bink->asyncPending, 0u);
    // Frame 2 is not due yet, but the update first runs the queued decode.
    R_Cinematic_Bink_Update(false);
    EXPECT_FALSE(jqPoll(&launch_async_bink_drawModule.Group));
    EXPECT_EQ(bink->asyncPending, 1u);
    EXPECT_EQ(bink->FrameNum, 2u);
    m_clock.Advance(40);
    R_Cinematic_Bink_Update(false);
    EXPECT_EQ(bink->FrameNum, 3u);
    EXPECT_EQ(Com_QueuedWorkerCmdsOfType(&launch_async_bink_drawWorkerCmd), 1);
}

TEST_F(CinematicBinkJobTest, ClosingTheMovieFinishesItsPendingDecodeLaunch)
{
    HBINK bink = Play("closed", {8, 8, 10, 25, 1, 0}, 0);
    ASSERT_NE(bink, nullptr);
    R_Cinematic_Bink_Update(false);
    ASSERT_EQ(Com_QueuedWorkerCmdsOfType(&launch_async_bink_drawWorkerCmd), 1);
    cinematicBinkBackend.close(m_movie);
    m_movie = nullptr;
    // Nothing is left to run against the closed movie.
    EXPECT_FALSE(jqPoll(&launch_async_bink_drawModule.Group));
    EXPECT_EQ(cinematicBinkGlob.current.bink, nullptr);
}

TEST_F(CinematicTest, AnUnderrunPausesUntilDataIsBack)
{
    WriteMovie("slow", {8, 8, 30, 30, 1, 0});
    EnginePrintCapture prints;
    const uint32_t id = R_Cinematic_StartPlayback("slow", 0, 1.0f, nullptr, 0);
    ASSERT_TRUE(RunFrames(m_clock, *m_sound, [&] { return !R_Cinematic_IsPending(id); }));
    HBINK bink = static_cast<HBINK>(cinematicGlob.current.movieHandle);
    bink->buffered = 0;
    R_Cinematic_UpdateFrame(false);
    EXPECT_TRUE(prints.Saw("underrun"));
    EXPECT_TRUE(bink->paused);
    bink->buffered = bink->movieBytes;
    R_Cinematic_UpdateFrame(false);
    EXPECT_FALSE(bink->paused);
}

TEST_F(CinematicTest, NothingPlaysAfterStartUp)
{
    EXPECT_FALSE(R_Cinematic_IsAnyPlaying());
    EXPECT_EQ(R_Cinematic_GetCurrentId(), 0u);
    R_Cinematic_UpdateFrame(false);
    EXPECT_FALSE(R_Cinematic_IsAnyPlaying());
    EXPECT_EQ(cinematicGlob.memoryBase, nullptr);
}

} // namespace
