// Footsteps queue at most sixteen a frame and the frame's processing empties the queue; the extra
// alias of fast steps grows louder with speed.
#include <gtest/gtest.h>

#include <string>

#include "cgame/cg_footsteps.h"
#include "universal/com_surfacetypes.h"
#include "cgame/cg_main.h"
#include "support/cg_harness.h"
#include "support/cg_sound_recorder.h"
#include "cgame/cg_footstep_tables.h"
#include "cgame/cscr_footsteps.h"
#include "cgame/cscr_entitytypes.h"
#include <cstdio>
#include <cstring>
#include "support/cl_debug_capture.h"
#include "support/engine_env.h"

namespace {

// Entity 2 as the player of client 2.
centity_t *PlayerEntity()
{
    centity_t *cent = CG_GetEntity(0, 2);
    cent->nextState.number = 2;
    cent->nextState.eType = ET_PLAYER;
    // Selects the clientinfo entry, so a test that needs the player's name writes it to
    // clientinfo[2].
    cent->nextState.clientNum = 2;
    return cent;
}

TEST(CgFootstepsTest, SeventeenthStepOfAFrameIsDroppedAndTheQueueEmpties)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    centity_t *cent = PlayerEntity();
    EnginePrintCapture prints;
    // The last argument marks a step as coming from a note track, which the flag check below
    // relies on. The calls with i = 0 to 15 fill the queue; the one with i = 16 is dropped with a
    // single print.
    for (int i = 0; i < CG_MAX_FOOTSTEP_EVENTS + 1; ++i)
        CG_AddPlayerFootstepEvent(0, cent, false, 1, 5, false, true);
    EXPECT_EQ(CG_GetFootstepEventCount(0), CG_MAX_FOOTSTEP_EVENTS);
    EXPECT_EQ(prints.Count("Exceeded max footstep events per frame - dropping footstep event.\n"), 1);
    // Index 15 is the last place in the queue, so the sixteenth step was stored whole and the
    // seventeenth did not overwrite it.
    EXPECT_EQ(CG_GetFootstepEvent(0, 15)->surface, 5);
    EXPECT_EQ(CG_GetFootstepEvent(0, 15)->flags, FOOTSTEP_FLAG_NOTETRACK);
    CG_ProcessFootstepEvents(0, cgameGlob);
    EXPECT_EQ(CG_GetFootstepEventCount(0), 0);
    // A step type or surface out of range never reaches the tables.
    CG_AddPlayerFootstepEvent(0, cent, false, 7, 5, false, true);
    // Each of the two calls breaks one limit alone: step type 7 comes with the valid surface 5,
    // and surface 32 with the valid step type 1.
    CG_AddPlayerFootstepEvent(0, cent, false, 1, 32, false, true);
    EXPECT_EQ(CG_GetFootstepEventCount(0), 0);
    CG_ClearFootsteps(0);
}

TEST(CgFootstepsTest, ExtraAliasVolumeFollowsSpeed)
{
    // The volume stays at 0.5 up to a speed of 100 and at 1.0 from 285 on; the first and last
    // cases lie on the flat parts, the middle two at their edges.
    struct Case {
        float speed;
        float volume;
    } cases[] = {{0.0f, 0.5f}, {100.0f, 0.5f}, {285.0f, 1.0f}, {400.0f, 1.0f}};
    // The function takes the squared speed, so 285 goes in as 81225. Passing the plain speed would
    // give a far too quiet step.
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(CG_FootstepExtraAliasVolume(c.speed * c.speed), c.volume) << c.speed;
}

// "cg_footprintsDebug" 1 shows a player's step as its surface name and number at the step.
TEST(CgFootstepsTest, DebugTextNamesThePlayersSurface)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    centity_t *cent = PlayerEntity();
    // Any value but zero will do: it shows that the text is placed at the entity's pose and not at
    // the world's origin.
    cent->pose.origin[0] = 40.0f;
    TestDebug_ClearStrings();
    // The pass with the dvar at 0 must add no text, so the single string counted after both passes
    // belongs to the second one.
    for (int debug : {0, 1}) {
        EngineEnv_SetInt("cg_footprintsDebug", debug);
        CG_AddPlayerFootstepEvent(0, cent, false, 1, 13, false, true);
        CG_ProcessFootstepEvents(0, cgameGlob);
    }
    EngineEnv_SetInt("cg_footprintsDebug", 0);
    ASSERT_EQ(TestDebug_StringCount(), 1);
    EXPECT_STREQ(TestDebug_Strings()[0].text, "metal : 13");
    EXPECT_FLOAT_EQ(TestDebug_Strings()[0].origin[0], 40.0f);
    EXPECT_EQ(TestDebug_Strings()[0].duration, 3);
    CG_ClearFootsteps(0);
}

// A surface a client script set on the player overrides the one its movement reported; the
// cleared override (0) does not.
TEST(CgFootstepsTest, AScriptsSurfaceOverrideNamesThePlayersStep)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    centity_t *cent = PlayerEntity();
    // Both cases report surface 13 as the movement's. Override 0 leaves it, so the text ends in
    // 13; override 5 replaces it, so the text ends in 5.
    struct Case {
        uint8_t override;
        int surface;
    } cases[] = {{0, 13}, {5, 5}};
    EngineEnv_SetInt("cg_footprintsDebug", 1);
    for (const Case &c : cases) {
        TestDebug_ClearStrings();
        cent->scriptLooks.surfaceOverride = c.override;
        CG_AddPlayerFootstepEvent(0, cent, false, 1, 13, false, true);
        CG_ProcessFootstepEvents(0, cgameGlob);
        ASSERT_EQ(TestDebug_StringCount(), 1);
        EXPECT_EQ(std::string(TestDebug_Strings()[0].text),
                  std::string(Com_SurfaceTypeToName(c.surface)) + " : " + std::to_string(c.surface));
    }
    EngineEnv_SetInt("cg_footprintsDebug", 0);
    cent->scriptLooks.surfaceOverride = 0;
    CG_ClearFootsteps(0);
}

// With note-track footsteps on, a player's movement steps are not queued; every sixth one reports
// that his movement animations lack the notes.
TEST(CgFootstepsTest, MovementStepsWithoutNoteTracksAreReportedEverySixth)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    centity_t *cent = PlayerEntity();
    snprintf(cgameGlob->clientinfo[2].name, sizeof(cgameGlob->clientinfo[2].name), "Walker");
    EngineEnv_SetBool("cg_thirdPersonFootstepsFromNotetracks", true);
    EnginePrintCapture prints;
    // The last argument is false here, which makes these movement steps. Thirteen of them hold two
    // full rounds of six, hence two reports, and none of them may reach the queue.
    for (int i = 0; i < 13; ++i)
        CG_AddPlayerFootstepEvent(0, cent, false, 1, 5, false, false);
    // First-person steps still sound.
    CG_AddPlayerFootstepEvent(0, cent, true, 1, 5, false, false);
    EngineEnv_SetBool("cg_thirdPersonFootstepsFromNotetracks", false);
    EXPECT_EQ(prints.Count("Movement animation set for player Walker () does not appear to have footstep notetracks\n"), 2);
    // The one queued step is the first-person call; the thirteen before it left nothing behind.
    EXPECT_EQ(CG_GetFootstepEventCount(0), 1);
    cgameGlob->clientinfo[2].name[0] = 0;
    CG_ClearFootsteps(0);
}

// An actor steps with the footstep table of its character record; the scripts' sound switch
// silences actors alone, never players.
TEST(CgFootstepsTest, AnActorStepsWithItsCharactersTableAndTheScriptsSwitch)
{
    CgHarness harness;
    CgSoundRecorder sounds;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    constexpr int kSurface = 5;
    constexpr int kWalk = 2;
    constexpr uint32_t kCharacterAlias = 0x5151;
    // Static, because the character record keeps a pointer to it. It is all zero apart from the
    // cell written next, so the alias can only come from that cell.
    static FootstepTable s_characterTable{};
    // A table holds one row per surface with CG_FOOTSTEP_STEP_TYPES cells of four bytes each. The
    // data is a plain byte array, so the alias is copied in with memcpy rather than through a
    // uint32_t pointer.
    memcpy(s_characterTable.data + (kSurface * CG_FOOTSTEP_STEP_TYPES + kWalk) * 4, &kCharacterAlias, 4);
    CScrCharacterFootsteps *character = CScr_GetCharacterFootsteps(0, 3);
    ASSERT_TRUE(character);
    character->footstepTable = &s_characterTable;

    centity_t *actor = CG_GetEntity(0, 40);
    actor->nextState.number = 40;
    actor->nextState.eType = ET_ACTOR;
    actor->nextState.lerp.u.actor.species = 1;
    // The character's index sits above the low eight bits of aiType: 3 << 8 is 0x300, which leads
    // to record 3, the one given the table above.
    actor->nextState.lerp.u.actor.aiType = 3 << 8;
    // Puts the actor on surface 5, the row of the table that holds its alias.
    actor->scriptLooks.surfaceOverride = kSurface;
    centity_t *player = PlayerEntity();
    constexpr uint32_t kPlayerAlias = 0x6262;
    CScr_LoadFootstepTables();
    // The loaded table is shared and const, so the test changes a single cell and copies the saved
    // bytes back at the end; otherwise later tests would step with the test's alias.
    FootstepTable *thirdPerson = const_cast<FootstepTable *>(CScr_GetFootstepTables().tables[1]);
    ASSERT_TRUE(thirdPerson);
    uint8_t saved[4];
    // Step type 1 on surface 5, the same pair the player's call passes below.
    uint8_t *playerCell = thirdPerson->data + (kSurface * CG_FOOTSTEP_STEP_TYPES + 1) * 4;
    memcpy(saved, playerCell, 4);
    memcpy(playerCell, &kPlayerAlias, 4);

    struct Case {
        bool soundsOff;
        int actorSounds;
    } cases[] = {{false, 1}, {true, 0}};
    for (const Case &c : cases) {
        cgameGlob->scriptFootsteps.soundsOff = c.soundsOff ? 1 : 0;
        sounds.Clear();
        CG_AddFootstepEvent(0, actor, 0, 0);
        // Also a movement step, but it is queued because the note-track dvar is off here.
        CG_AddPlayerFootstepEvent(0, player, false, 1, kSurface, false, false);
        CG_ProcessFootstepEvents(0, cgameGlob);
        sounds.Collect();
        int actorSounds = 0, playerSounds = 0;
        for (const CgSoundRecorder::Entry &entry : sounds.Entries()) {
            // Each comparison adds 0 or 1, so the loop counts how often each alias was played and
            // ignores other sounds.
            actorSounds += entry.aliasId == kCharacterAlias;
            playerSounds += entry.aliasId == kPlayerAlias;
        }
        EXPECT_EQ(actorSounds, c.actorSounds) << c.soundsOff;
        EXPECT_EQ(playerSounds, 1) << c.soundsOff;
    }
    // The script callback's flag on the record starts each step with both switches on.
    character->scriptFootstepCallback = 1;
    CG_AddFootstepEvent(0, actor, 0, 0);
    CG_ProcessFootstepEvents(0, cgameGlob);
    // The last case left soundsOff at 1, so a 0 here shows that the step itself switched the
    // sounds back on.
    EXPECT_EQ(cgameGlob->scriptFootsteps.soundsOff, 0);

    memcpy(playerCell, saved, 4);
    *character = CScrCharacterFootsteps{};
    cgameGlob->scriptFootsteps.soundsOff = 0;
    actor->scriptLooks.surfaceOverride = 0;
    CG_ClearFootsteps(0);
    // The records and the switch outlive the test, so everything set above is undone before the
    // next one.
    CScr_ClearEntityTypes();
}

} // namespace
