// Keyframes taken while a film plays and the jumps between them: a jump puts the reader back so
// that the snapshots that follow are the ones first read, with the client's world reset; the
// ring and its buffer wrap, and the cases with nothing to jump to only print.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapons.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_playback.h"
#include "demo/demo_client.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_lobby.h"
#include "demo/demo_reel.h"
#include "EffectsCore/fx_system.h"
#include "qcommon/dvar.h"
#include "sound/snd_core.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"
#include "sound/snd_running_fixture.h"
#include "support/demo_playback_fixture.h"

namespace {

// What a test compares of a snapshot the client received.
struct Seen {
    int serverTime;
    // The player's position along y, which MovingFilm sets to the snapshot's index, so a wrong
    // snapshot shows up even where the times agree.
    float origin;
    std::vector<int> entities;
    // The x position of each entity, in the same order as entities.
    std::vector<float> positions;
    // The comparison covers every field in order, so a field added here is checked by all the
    // replay tests. Floats are compared exactly: a replayed snapshot has to decode to the very
    // same values, not to close ones.
    bool operator==(const Seen &) const = default;
};

// Runs the job queue, a sound bank and the effects system for real, so that what a jump does
// outside the reader (sounds stopped, effects rewound) can be observed. Tests start a film, read
// snapshots into Seen records, jump, and compare what is read after that with the records.
class DemoKeyframeTest : public DemoPlaybackFixture {
protected:
    void SetUp() override
    {
        DemoPlaybackFixture::SetUp();
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        *Demo_GetClientGameView(0) = {};
        // The footer is written into the film when the film is built, so it has to be filled in
        // before a test calls Start.
        m_footer.players = {{0, 0, 0x11, 500, 0}};
        Sys_InitMainThread();
        jqInit();
        jqSetProcessorMask(1);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
        m_sound.emplace();
        m_sound->AddBank({{"film_ambience", {{"film_ambience.wav", SND_STORAGE_LOADED}}}});
        FX_InitSystem(0);
        FX_GetSystem(0)->msecNow = kEffectsAhead;
    }
    // Takes things down in the reverse order of SetUp: effects and sound go while the job queue
    // still runs, and the base fixture goes last.
    void TearDown() override
    {
        FX_ShutdownSystem(0);
        m_sound.reset();
        jqStop();
        DemoPlaybackFixture::TearDown();
    }
    // The time a jump since the last call rewound the effects to (-1 for none); the effects run
    // far ahead again after it.
    static int TakeEffectsRewind()
    {
        FxSystem *effects = FX_GetSystem(0);
        // Reading the rewind also clears it: a second call with no jump between gives -1. After a
        // jump to the keyframe at 1000 the first call gives 1000.
        const int at = effects->msecNow == kEffectsAhead ? -1 : effects->msecNow;
        effects->msecNow = kEffectsAhead;
        return at;
    }
    // A sound that plays until every sound is stopped.
    int32_t PlaySound() { return m_sound->PlayNow("film_ambience"); }
    static bool IsPlaying(int32_t playback) { return SND_FindVoiceByPlaybackId(playback) >= 0; }
    // In milliseconds, more than four hours, far past the few seconds of the films here, so no
    // jump can leave the effects at this value by chance.
    static constexpr int kEffectsAhead = 1 << 24;
    // Optional so that the sound system can be started inside SetUp and ended inside TearDown; a
    // plain member would outlive the job queue's stop.
    std::optional<SoundRunningScope> m_sound;
    // Snapshots every stepMs from 1000, client 0 moving along y and entity 20 along x; entity 30
    // comes in the middle.
    std::vector<uint8_t> MovingFilm(int snapshots, int stepMs)
    {
        DemoFilmBuilder film;
        player_state_t ps = {};
        return Film(film, snapshots, [&](int i) {
            // The first snapshot has none before it to build on, so its delta byte is 0; the later
            // ones carry 1.
            DemoFilmSnapshot s;
            s.serverTime = 1000 + stepMs * i;
            s.deltaByte = i == 0 ? 0 : 1;
            ps.origin[1] = static_cast<float>(i);
            s.playerStates[0] = ps;
            s.entities = {{DemoFilm_Entity(20, 2, 10.0f * i), 1u}};
            // With 8 snapshots entity 30 first appears at index 4, so a replay from the start must
            // also drop it again until then.
            if (i >= snapshots / 2)
                s.entities.push_back({DemoFilm_Entity(30, 2, 5.0f), 1u});
            film.Snapshot(s);
        });
    }
    Seen Now()
    {
        Seen seen{Cl().snap.serverTime, Cl().snap.ps.origin[1], SnapshotEntities(), {}};
        // The snapshot's entities lie in a ring shared with other snapshots, so the index wraps:
        // with a ring of 2048 and a start of 2047, the second entity is at 0.
        for (int i = 0; i < Cl().snap.numEntities; ++i)
            seen.positions.push_back(
                Cl().parseEntities[(Cl().snap.parseEntitiesNum + i) % Cl().parseEntityCount].lerp.pos.trBase[0]);
        return seen;
    }
    // Reads to the end of the film. The snapshot already current at the call is not in the result,
    // which is why the tests put Now() in front of it after a jump.
    std::vector<Seen> ReadAll()
    {
        std::vector<Seen> seen;
        while (Read())
            seen.push_back(Now());
        return seen;
    }
    // A slot that holds no usable keyframe reports a negative time, so this counts what could be
    // jumped to, not how many were ever taken.
    int ValidKeyframes()
    {
        int n = 0;
        for (int i = 0; i < DEMO_MAX_KEYFRAMES; ++i)
            n += Demo_GetKeyframeTime(i) >= 0 ? 1 : 0;
        return n;
    }
    // Runs a jump with its prints captured and appended to m_prints, where the test can search
    // them.
    void Quietly(void (*jump)(int), int time)
    {
        EnginePrintCapture prints;
        jump(time);
        m_prints += prints.Text();
    }
};

// Start reads no snapshot by itself, and keyframes are taken as snapshots are read, so the ring is
// still empty here. The untouched effects clock shows that a failed jump leaves the world alone.
TEST_F(DemoKeyframeTest, WithNoKeyframeTakenNothingIsJumpedTo)
{
    ASSERT_TRUE(Start(MovingFilm(2, 1000))) << m_prints;
    DemoTestEnv_SetInt(demo_debug, 128);
    Quietly(Demo_JumpBack, -1);
    Quietly(Demo_JumpForward, -1);
    EXPECT_NE(std::string::npos, m_prints.find("DemoBack - Unable to find a proper previous keyframe.\n")) << m_prints;
    EXPECT_NE(std::string::npos, m_prints.find("DemoForward - We couldnt find a suitable rewind keyframe.\n"));
    EXPECT_EQ(-1, TakeEffectsRewind());
}

TEST_F(DemoKeyframeTest, AJumpBackFromTheEndReplaysTheSnapshotsOfTheFirstPass)
{
    DemoTestEnv_SetInt(demo_keyframerate, 2);
    ASSERT_TRUE(Start(MovingFilm(8, 1000))) << m_prints;
    const std::vector<Seen> first = ReadAll();
    ASSERT_EQ(8u, first.size()) << m_prints << com_errorMessage;
    ASSERT_TRUE(Demo_IsCompleted());
    // One every two seconds of film time.
    EXPECT_EQ(4, ValidKeyframes());

    // Started only once the film is over, so nothing but the jump can be what stops it.
    const int32_t sound = PlaySound();
    ASSERT_TRUE(IsPlaying(sound));
    Demo_JumpToStart();
    EXPECT_FALSE(IsPlaying(sound)) << "the jump stops every sound";
    EXPECT_FALSE(Demo_IsCompleted());
    EXPECT_FALSE(Demo_IsTimePaused());
    EXPECT_EQ(first[0], Now()) << "the keyframe gives the state it was taken from";
    EXPECT_EQ(1000, TakeEffectsRewind());
    EXPECT_TRUE(Demo_IsWorldReset());
    std::vector<Seen> second = {Now()};
    for (const Seen &s : ReadAll())
        second.push_back(s);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(Demo_IsCompleted());
    EXPECT_EQ(4, ValidKeyframes()) << "no keyframe is taken again for time already kept";
}

// A keyframe taken while the reader is still in the film's first block, the block the footer was
// read after, goes back to that block.
TEST_F(DemoKeyframeTest, AKeyframeOfTheFirstBlockJumpsBackIntoIt)
{
    DemoFilmBuilder film;
    film.BeginMessage(1);
    film.EndMessage();
    player_state_t ps = {};
    for (int i = 0; i < 6; ++i) {
        film.BeginMessage(2 + i);
        DemoFilmSnapshot s;
        s.serverTime = 1000 + 1000 * i;
        s.deltaByte = i == 0 ? 0 : 1;
        ps.origin[1] = static_cast<float>(i);
        s.playerStates[0] = ps;
        s.entities = {{DemoFilm_Entity(20, 2, 10.0f * i), 1u}};
        film.Snapshot(s);
        film.EndMessage();
        // The block is closed after indices 2, 3 and 4. The first block therefore holds the empty
        // message and the snapshots of 1000, 2000 and 3000, and the rest are spread over later
        // blocks, so the jump has to cross back over several.
        if (i >= 2 && i + 1 < 6)
            film.EndBlock();
    }
    m_footer.heliPatchCount = 2;
    ASSERT_TRUE(Start(film.Finish(m_footer))) << m_prints;
    const std::vector<Seen> first = ReadAll();
    ASSERT_EQ(6u, first.size()) << m_prints << com_errorMessage;
    bool raised = false;
    {
        // An engine error during the jump is turned into a flag, and it is asserted after the
        // capture has ended, so the test fails with the error's message.
        EnginePrintCapture quiet;
        raised = EngineEnv_Raises([] { Demo_JumpToStart(); });
    }
    ASSERT_FALSE(raised) << com_errorMessage;
    EXPECT_EQ(first[0], Now());
    std::vector<Seen> second = {Now()};
    for (const Seen &seen : ReadAll())
        second.push_back(seen);
    EXPECT_EQ(first, second);
}

TEST_F(DemoKeyframeTest, AJumpBackPutsTheClientGameAtTheKeyframeAndEndsWhatTheSnapshotsRebuild)
{
    DemoTestEnv_SetInt(demo_keyframerate, 2);
    ASSERT_TRUE(Start(MovingFilm(8, 1000))) << m_prints;
    ASSERT_EQ(8u, ReadAll().size()) << m_prints;
    // The records are freed at the end of the test, and only EXPECT is used until then: a failing
    // ASSERT would return early and skip the free.
    CG_AllocLocalClientRecords();
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    CgameStatic &cgs = *CG_GetLocalClientStatics(0);
    cg.time = cg.oldTime = cg.latestSnapshotTime = 8000;
    cgs.processedSnapshotNum = Cl().snap.messageNum;
    // Both effects are given a minute, far longer than the film, so an end time of 0 can only come
    // from the jump.
    CG_StartBurning(0, 60000);
    CG_StartElectrified(0, 60000);
    // Times of the first pass. Kept after a jump to 1000, they would lie thousands of milliseconds
    // in the future.
    cg.landTime = 7900;
    cg.damageTime = 8300;
    cg.frametime = 16;
    Demo_JumpToStart();
    EXPECT_EQ(CG_GetBurningState(0)->endTime, 0) << "the jump ends the burning view";
    EXPECT_EQ(0, cg.landTime);
    EXPECT_EQ(0, cg.damageTime);
    // The view weapon's next frame starts its sway again from the current view angles.
    cg.predictedPlayerState.viewangles[1] = 45.0f;
    weaponViewState_t ws{};
    CG_FillWeaponViewState(&ws, &cg);
    // The first fill after the jump gives a whole second as frame time and takes over the current
    // angles; the second goes back to the real frame, 16 ms or 0.016 s.
    EXPECT_EQ(1.0f, ws.frametime);
    EXPECT_EQ(45.0f, ws.lastViewAngles[1]);
    CG_FillWeaponViewState(&ws, &cg);
    EXPECT_FLOAT_EQ(0.016f, ws.frametime) << "once";
    EXPECT_EQ(CG_GetElectrifiedState(0)->endTime, 0);
    // Left ahead, the client game would wait for snapshots the film has already passed.
    EXPECT_EQ(cgs.processedSnapshotNum, Cl().snap.messageNum - 1) << "the keyframe's snapshot is read next";
    EXPECT_EQ(cg.time, Cl().snap.serverTime);
    EXPECT_EQ(cg.oldTime, Cl().snap.serverTime);
    EXPECT_EQ(cg.latestSnapshotTime, Cl().snap.serverTime);
    EXPECT_LT(cg.time, 8000);
    CG_FreeLocalClientRecords();
}

TEST_F(DemoKeyframeTest, StepsBackAndForwardLandOnKeptKeyframesAndPausedForwardGoesPast700Msec)
{
    DemoTestEnv_SetInt(demo_keyframerate, 1);
    ASSERT_TRUE(Start(MovingFilm(8, 500))) << m_prints;
    std::vector<Seen> first;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(Read()) << i << com_errorMessage;
        first.push_back(Now());
    }
    EXPECT_EQ(4000, Cl().snap.serverTime);
    // The seven snapshots run from 1000 to 4000 in steps of 500, and the keyframes are those of
    // 1000, 2000, 3000 and 4000.
    EXPECT_EQ(4, ValidKeyframes()) << "one a second";
    // One step back: the newest keyframe in an earlier whole second than now - 800.
    Demo_JumpBack(-1);
    // 4000 - 800 is 3200, in second 3. The keyframe of 3000 is in that same second, so the jump
    // lands on 2000, which is index 2.
    EXPECT_EQ(first[2], Now());
    Demo_JumpForward(-1);
    EXPECT_EQ(first[4], Now());
    struct {
        bool paused;
        // The jump starts from 1500, one read after the start. Playing, the next keyframe is 2000;
        // paused, it must lie past 1500 + 700 = 2200, so 2000 is skipped for 3000.
        int landsAt;
    } forwards[] = {{false, 2000}, {true, 3000}};
    for (const auto &c : forwards) {
        Demo_JumpToStart();
        EXPECT_EQ(first[0], Now());
        ASSERT_TRUE(Read());
        DemoTestEnv_SetBool(demo_pause, c.paused);
        Demo_JumpForward(-1);
        EXPECT_EQ(c.landsAt, Cl().snap.serverTime) << c.paused;
        DemoTestEnv_SetBool(demo_pause, false);
    }
    ASSERT_TRUE(Read());
    // The last landing was the paused one at 3000, so the next read gives 3500, index 5.
    EXPECT_EQ(first[5], Now());
    EXPECT_NE(-1, TakeEffectsRewind()) << "the jumps rewound the effects";
}

TEST_F(DemoKeyframeTest, RenderMovieModeTakesOneKeyframe)
{
    DemoTestEnv_SetInt(demo_keyframerate, 1);
    ASSERT_TRUE(Start(MovingFilm(4, 1000), DEMO_PLAY_MODE_RENDER_MOVIE)) << m_prints;
    EXPECT_EQ(4u, ReadAll().size());
    // In the normal mode this rate would keep a keyframe for each of the four seconds; here only
    // the first snapshot's is kept.
    EXPECT_EQ(1, ValidKeyframes());
    EXPECT_EQ(1000, Demo_GetKeyframeTime(0));
}

TEST_F(DemoKeyframeTest, AFullKeyframeBufferStartsOverAndInvalidatesWhatItOverlaps)
{
    DemoTestEnv_SetInt(demo_keyframerate, 1);
    ASSERT_TRUE(Start(MovingFilm(3, 1000))) << m_prints;
    ASSERT_TRUE(Read());
    ASSERT_TRUE(Read());
    DemoPlayback &p = *demo.playback;
    ASSERT_EQ(2, ValidKeyframes());
    // Leaves a single byte free after the second keyframe, so the third cannot fit and has to be
    // written from the start of the buffer.
    p.keyframeBufferSize = p.keyframeBufferIndex + 1;
    ASSERT_TRUE(Read());
    EXPECT_EQ(2, p.currentKeyframe);
    EXPECT_EQ(0, p.keyFrame[2].keyframeBufferStart);
    EXPECT_EQ(3000, Demo_GetKeyframeTime(2));
    EXPECT_EQ(-1, Demo_GetKeyframeTime(0));
    // Keyframe 2 fills the bytes from 0 up to its size, so keyframe 1 survives only if it starts
    // at or after that size. Sizes depend on the data, so the test checks that the two facts agree
    // instead of fixing one outcome.
    EXPECT_EQ(p.keyFrame[1].keyframeBufferStart >= p.keyFrame[2].size, Demo_GetKeyframeTime(1) == 2000);
}

TEST_F(DemoKeyframeTest, ARestorePointBringsBackItsStateAndACompletedOneOnlyCompletes)
{
    ASSERT_TRUE(Start(MovingFilm(4, 1000))) << m_prints;
    ASSERT_TRUE(Read());
    ASSERT_TRUE(Read());
    const Seen at = Now();
    Demo_GenerateRestorePoint(0, 0);
    ASSERT_TRUE(Read());
    Demo_RestoreFromRestorePoint(0, 0);
    EXPECT_EQ(at, Now());
    ASSERT_TRUE(Read());
    EXPECT_EQ(3000, Cl().snap.serverTime);
    ReadAll();
    ASSERT_TRUE(Demo_IsCompleted());
    // Taken in a second slot after the film has ended, so slot 0 still holds the state at 2000.
    // Restoring 0 clears the completed state, and restoring 1 sets it again.
    Demo_GenerateRestorePoint(0, 1);
    Demo_RestoreFromRestorePoint(0, 0);
    EXPECT_FALSE(Demo_IsCompleted());
    Demo_RestoreFromRestorePoint(0, 1);
    EXPECT_TRUE(Demo_IsCompleted());
}

} // namespace
