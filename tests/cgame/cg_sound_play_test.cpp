// Where the client game's sounds play from and whose they are: a brush-model entity sounds from
// the middle of its model, a linked entity moves with its parent, the shared game's animation
// sounds are the local player's alone, and subtitles reach the screen.
#include "sound/snd_jobs_fixture.h"

#include <optional>
#include <string>

#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_main.h"
#include "bgame/bg_animscript.h"
#include "bgame/bg_trajectory.h"
#include "qcommon/com_print.h"
#include "cgame/cg_sound.h"
#include "client/cl_console.h"
#include "client/client.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_world.h"
#include "support/cg_harness.h"
#include "support/engine_test_env.h"
#include "support/loc_test_support.h"

namespace {

// Plays sounds through the client game's entry points and reads the outcome back from the sound
// command queue, or from the console window for subtitles. The fixture puts a bank with two
// aliases on top of the sound job set-up, then raises a client game harness, so that aliases
// resolve and entities can be filled in by hand. Each test writes entity or snapshot state
// directly, makes its calls and compares positions, owners or velocities. The harness must come up
// after the base fixture and go down before it.
class CgSoundPlayTest : public SoundJobsTest {
protected:
    void SetUp() override
    {
        SoundJobsTest::SetUp();
        AddBank({{"cgplay_door", {{"cgplay_door.wav", SND_STORAGE_LOADED}}},
                 {"cgplay_step", {{"cgplay_step.wav", SND_STORAGE_LOADED}}}});
        // Built here rather than with the fixture object, so the sound set-up and the bank are in
        // place before the harness starts.
        m_harness.emplace();
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
    }
    void TearDown() override
    {
        // An explicit reset is needed because a plain member would live until the fixture's
        // destructor, which runs after the base TearDown.
        m_harness.reset();
        SoundJobsTest::TearDown();
    }
    std::optional<CgHarness> m_harness;
    CgameGlobals *cgameGlob = nullptr;
};

} // namespace

TEST_F(CgSoundPlayTest, ABrushModelEntitySoundsFromTheMiddleOfItsModel)
{
    // Puts the world back on every way out, including the early return of a failed ASSERT. Without
    // it s_world.models would go on pointing at the local array below.
    struct RestoreWorld {
        GfxWorld saved = s_world;
        ~RestoreWorld() { s_world = saved; }
    } restore;
    // Entry 0 stays empty and the door uses entry 1. Its middle is (0, 20, 50), so a door at (100,
    // 200, 300) has to sound from (100, 220, 350).
    GfxBrushModel models[2] = {};
    Vec3Set(models[1].mins, -10.0f, 0.0f, 0.0f);
    Vec3Set(models[1].maxs, 10.0f, 40.0f, 100.0f);
    s_world.models = models;
    s_world.modelCount = 2;
    const GfxBrushModel *bmodel = &models[1];
    centity_t *door = CG_GetEntity(0, 70);
    door->nextState.number = 70;
    // This solid value makes the entity a brush model, and index then picks the entry in
    // s_world.models. The prop below has another solid value and keeps its plain origin.
    door->nextState.solid = CG_SOLID_BMODEL;
    door->nextState.index = 1;
    Vec3Set(door->pose.origin, 100.0f, 200.0f, 300.0f);
    centity_t *prop = CG_GetEntity(0, 71);
    prop->nextState.number = 71;
    prop->nextState.solid = 0x101010;
    Vec3Set(prop->pose.origin, 5.0f, 6.0f, 7.0f);
    // No origin is passed, so the position in the queued command has to come from the entity.
    CG_PlaySoundAliasByName(0, 70, nullptr, false, 0, 1.0f, "cgplay_door");
    CG_PlaySoundAliasByName(0, 71, nullptr, false, 0, 1.0f, "cgplay_door");
    const std::vector<SndPlayCommand> plays = QueuedPlays();
    ASSERT_EQ(plays.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(plays[0].position[i], door->pose.origin[i] + (bmodel->mins[i] + bmodel->maxs[i]) * 0.5f) << i;
        EXPECT_FLOAT_EQ(plays[1].position[i], prop->pose.origin[i]) << "a model instance sounds from its origin";
    }
}

TEST_F(CgSoundPlayTest, TheSharedGamesAnimationSoundsAreTheLocalPlayersOnly)
{
    cgameGlob->clientNum = 2;
    for (int number : {2, 5}) {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        // Each entity stands at an x equal to its own number, so a queued position also tells
        // whose sound it is.
        Vec3Set(cent->pose.origin, static_cast<float>(number), 0.0f, 0.0f);
    }
    CL_GetLocalClientState(0)->flags |= 1;
    const uint32_t alias = SND_GetAliasId("cgplay_step");
    ASSERT_NE(alias, 0u);
    // Three calls leave one play: entity 5 is not the local player, and alias 0 means no sound.
    CG_PlayLocalPlayerSound(5, alias);
    CG_PlayLocalPlayerSound(2, alias);
    CG_PlayLocalPlayerSound(2, 0);
    const std::vector<SndPlayCommand> plays = QueuedPlays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(CG_SoundEntIndex(plays[0].entHandle), 2);
    EXPECT_EQ(plays[0].position[0], 2.0f);
    // The shared game's table gets the client's lookup and player sound.
    anim_data_t data{};
    CG_BindAnimScriptSounds(&data);
    ASSERT_TRUE(data.findSound && data.playSound);
    EXPECT_EQ(data.findSound("cgplay_step"), alias);
    data.playSound(2, alias);
    // Reading the queue does not empty it, so the play from before is still there and the table's
    // call makes two.
    EXPECT_EQ(QueuedPlays().size(), 2u);
}

TEST_F(CgSoundPlayTest, ALinkedEntitySoundsMoveWithItsParent)
{
    cgameGlob->snap = &cgameGlob->activeSnapshots[0];
    cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
    // The two snapshots are 50 ms apart. The expected velocity of 30 is the distance moved between
    // them, not a speed per second, which would be 600.
    cgameGlob->snap->serverTime = 1000;
    cgameGlob->nextSnap->serverTime = 1050;
    centity_t *parent = CG_GetEntity(0, 40);
    parent->nextState.number = 40;
    parent->flags |= CENT_FLAG_NEXT_VALID;
    // A stationary trajectory gives its base at any time, so the parent goes from x 0 to x 30
    // whatever times are used to evaluate it.
    parent->prevState.pos.trType = TR_STATIONARY;
    Vec3Set(parent->prevState.pos.trBase, 0.0f, 0.0f, 0.0f);
    parent->nextState.lerp.pos.trType = TR_STATIONARY;
    Vec3Set(parent->nextState.lerp.pos.trBase, 30.0f, 0.0f, 0.0f);
    // The child gets no movement of its own, so a velocity other than zero can only come from the
    // parent.
    centity_t *child = CG_GetEntity(0, 41);
    child->nextState.number = 41;
    child->flags |= CENT_FLAG_NEXT_VALID;
    CG_SetEntityLink(0, child, 40, 0);
    vec3_t origin, velocity;
    vec3_t axis[3];
    CG_GetSoundEntityOrientation(CG_MakeSoundEntHandle(0, 41), origin, axis, velocity);
    EXPECT_EQ(velocity[0], 30.0f) << "the parent's move over the snapshot pair";
    CG_SetEntityLink(0, child, ENTITYNUM_NONE, 0);
    CG_GetSoundEntityOrientation(CG_MakeSoundEntHandle(0, 41), origin, axis, velocity);
    EXPECT_EQ(velocity[0], 0.0f) << "an entity of its own keeps its own trajectories";
    cgameGlob->snap = nullptr;
    cgameGlob->nextSnap = nullptr;
}

TEST_F(CgSoundPlayTest, ASoundsSubtitleIsShownForItsTime)
{
    Con_InitChannels();
    Con_Shutdown();
    Con_Init();
    LocTest_SetWarnings(false, false);
    CG_ResetViewport(0);
    CG_SubtitleCallback(700, "a spoken line");
    const MessageWindow *wnd = &con.consoleWindow;
    ASSERT_GT(wnd->activeLineCount, 0);
    // Lines sit in a ring, and the newest is the first index plus the active count less one,
    // wrapped. With 4 lines, first 3 and 2 active, that is (3 + 2 - 1) % 4 = 0. The assertion
    // above keeps the count from being zero.
    const MessageLine &line = wnd->lines[(wnd->firstLineIndex + wnd->activeLineCount - 1) % wnd->lineCount];
    std::string text;
    // A line may run over the end of the circular text, so it is copied one character at a time.
    // The mask works only for a power-of-two size: with size 8, offset 9 reads slot 1.
    for (int k = 0; k < line.textBufSize; ++k)
        text += wnd->circBuffer[(line.textBufPos + k) & (wnd->textBufSize - 1)];
    EXPECT_EQ(text, "a spoken line");
    Con_Shutdown();
}
