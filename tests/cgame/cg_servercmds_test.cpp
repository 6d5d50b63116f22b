// The server's reliable commands to the client game on the local-client harness.
#include <gtest/gtest.h>

#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_dpvs.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_vehicle_hud.h"

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "client/cl_cgame.h"
#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_keys.h"
#include "qcommon/cmd.h"
#include "support/console_test_support.h"
#include "client/client.h"

#include <memory>
#include <string>
#include <vector>

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_configstrings.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_lean.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cscr_entities.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "ddl/livestats_client.h"
#include "qcommon/com_sessionmode.h"
#include "ui/ui_active.h"
#include "ui/ui_menus.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/cg_harness.h"
#include "support/menu_fixtures.h"
#include "client/client.h"
#include "support/engine_env.h"

namespace {

// The flame-style view effect runs and is not fading out.
bool FlameFxOn(const cg_distortion_fx_t &fx)
{
    return fx.active && fx.fadeDuration == 0;
}


// Most tests hand a command's text to the client game with Run, then read what it changed: the
// globals, the statics, the captured prints or, through Sent, the command buffer. The sequence
// tests instead store commands with the harness and have CG_ExecuteNewServerCommands work through
// them. The harness is a member, so it exists before SetUp and outlasts TearDown.
class CgServerCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        cgs = CG_GetLocalClientStatics(0);
        ASSERT_TRUE(cgameGlob && cgs);
        // The client game only borrows this pointer; the fixture owns the snapshot.
        cgameGlob->nextSnap = snapshotStandIn.get();
        // Start and end times expected in the tests count from this clock, such as 1200 for a blur
        // of 200 ms.
        cgameGlob->time = 1000;
        // The buffer is global and may already have its storage, so it is set up only when it has
        // none. Setting the size to 0 below then drops any text left in it.
        if (!cmd_textArray[0].data)
            Cbuf_Init();
        cmd_textArray[0].cmdsize = 0;
    }
    void TearDown() override
    {
        cmd_textArray[0].cmdsize = 0;
        // Members are destroyed in reverse order, so the snapshot is freed before the harness
        // shuts down; the global pointer must be cleared before that.
        cgameGlob->nextSnap = nullptr;
    }
    // What the client game queued for the server.
    static std::string Sent()
    {
        // The length comes from cmdsize, not from a terminator, so setting cmdsize to 0 is enough
        // to make this return an empty string.
        const CmdText &buffer = cmd_textArray[0];
        return std::string(reinterpret_cast<const char *>(buffer.data), buffer.cmdsize);
    }
    // This bypasses the stored commands and their sequence numbers, so a test can repeat a command
    // freely.
    static void Run(const std::string &text) { CgHarness::RunServerCommand(text); }

    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
    CgameStatic *cgs = nullptr;
    std::unique_ptr<snapshot_t> snapshotStandIn = std::make_unique<snapshot_t>();
};

TEST_F(CgServerCommands, ExecutesEachNewCommandOnceInOrder)
{
    // AddServerCommand returns the command's sequence number, which the calls below use as bounds.
    const int first = harness.AddServerCommand("z1");
    harness.AddServerCommand("z2");
    const int last = harness.AddServerCommand("z3 a b");
    // Everything before z1 is marked as done, so the first call, which asks only up to that
    // number, has nothing to run.
    cgs->serverCommandSequence = first - 1;
    EnginePrintCapture capture;
    CG_ExecuteNewServerCommands(0, first - 1);
    EXPECT_EQ(capture.Text(), "");
    CG_ExecuteNewServerCommands(0, last);
    // The arguments line appears only for z3, the one command that has any.
    EXPECT_EQ(capture.Text(), "Unknown client game command: z1\nUnknown client game command: z2\n"
                              "Unknown client game command: z3\nArguments(2): a b\n");
    EXPECT_EQ(cgs->serverCommandSequence, last);
    capture.Clear();
    // The stored sequence already equals last, so asking again runs nothing.
    CG_ExecuteNewServerCommands(0, last);
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(CgServerCommands, SkipsToTheOldestCommandTheRingHolds)
{
    int last = 0;
    for (int i = 0; i < 300; ++i)
        last = harness.AddServerCommand("q");
    // The client is put 300 commands behind. Only the newest 128 run, last - 127 to last, and the
    // 172 before them are skipped, yet the sequence still ends at last.
    cgs->serverCommandSequence = last - 300;
    EnginePrintCapture capture;
    CG_ExecuteNewServerCommands(0, last);
    EXPECT_EQ(capture.Count("Unknown client game command: q\n"), 128);
    EXPECT_EQ(cgs->serverCommandSequence, last);
}

TEST_F(CgServerCommands, OnlyTheFirstCharacterSelectsAndEmptyDoesNothing)
{
    EnginePrintCapture capture;
    Run("");
    // The first number is the team and the second its score. "ixyz" does the same work as "i",
    // since the rest of the word is ignored.
    Run("i 3 7");
    Run("ixyz 4 9");
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(cgameGlob->teamScores[3], 7);
    EXPECT_EQ(cgameGlob->teamScores[4], 9);
}

TEST_F(CgServerCommands, TeamScoresOutsideTheTeamsAreRefused)
{
    for (const char *command : {"i 10 5", "i -1 5", "i 99999 5"}) {
        EnginePrintCapture capture;
        Run(command);
        EXPECT_TRUE(capture.Saw("bad team")) << command;
    }
    // No slot has changed, so a refused index was not clamped or wrapped onto a valid team.
    for (int score : cgameGlob->teamScores)
        EXPECT_EQ(score, 0);
}

TEST_F(CgServerCommands, ChatTextSplitsAfter88CharactersWithColourCarriedOn)
{
    Dvar_SetInt(cg_chatHeight, 8);
    Dvar_SetInt(cg_chatTime, 12000);
    struct Case {
        std::string text;
        std::string line0;
        std::string line1;
    };
    // A colour code counts towards the 88 characters: ^3 and 86 letters fill a line, so "ee" moves
    // on. The 91 characters of words break at the space, which is dropped, instead of inside the
    // second word. A continued line starts with three spaces and the current colour, ^7 when the
    // text set none.
    const std::string a88(88, 'a');
    const std::string words = std::string(80, 'b') + " cccccccccc";
    const Case cases[] = {
        {a88 + "z", a88, "   ^7z"},
        {"^3" + std::string(86, 'd') + "ee", "^3" + std::string(86, 'd'), "   ^3ee"},
        {words, std::string(80, 'b'), "   ^7cccccccccc"},
    };
    for (const Case &c : cases) {
        // Both positions go back to 0 so that each case writes its two lines into slots 0 and 1.
        cgs->teamChatPos = cgs->teamLastChatPos = 0;
        CG_AddToTeamChat(0, c.text.c_str());
        EXPECT_EQ(cgs->teamChatPos, 2) << c.text;
        EXPECT_EQ(std::string(cgs->teamChatMsgs[0]), c.line0);
        EXPECT_EQ(std::string(cgs->teamChatMsgs[1]), c.line1);
        EXPECT_EQ(cgs->teamChatMsgTimes[1], 1000);
    }
    // More lines than the chat holds move the first visible line on.
    for (int i = 0; i < 9; ++i)
        CG_AddToTeamChat(0, "x");
    // The position counts lines added, not slots: 2 from the last case and 9 more make 11. With 8
    // lines visible, the first visible one is 11 - 8 = 3.
    EXPECT_EQ(cgs->teamChatPos, 11);
    EXPECT_EQ(cgs->teamLastChatPos, 3);
    // A chat height of 0 turns the chat off: the next line is not added and both positions return
    // to 0.
    Dvar_SetInt(cg_chatHeight, 0);
    CG_AddToTeamChat(0, "x");
    EXPECT_EQ(cgs->teamChatPos, 0);
    EXPECT_EQ(cgs->teamLastChatPos, 0);
    Dvar_Reset(cg_chatHeight, DVAR_SOURCE_INTERNAL);
}

TEST_F(CgServerCommands, ChatCommandDropsByte25AndHonoursTeamChatsOnly)
{
    EnginePrintCapture capture;
    // The hex escape ends at the "t", which is no hex digit, so the text holds the single byte 25
    // followed by "there".
    Run("+ \"hi\x19there\"");
    EXPECT_EQ(std::string(cgs->teamChatMsgs[0]), "hithere");
    Dvar_SetBool(cg_teamChatsOnly, true);
    Run("+ other");
    Run("j team");
    Dvar_Reset(cg_teamChatsOnly, DVAR_SOURCE_INTERNAL);
    // The two lines are "hithere" and "team"; "other" came as general chat while only team chat
    // was allowed, so it took no slot.
    EXPECT_EQ(cgs->teamChatPos, 2);
    EXPECT_EQ(std::string(cgs->teamChatMsgs[1]), "team");
}

// Printed messages replace their directives as the HUD does (the intro seconds count from the
// client game's time), inside the chat's own 128 characters.
TEST_F(CgServerCommands, ChatDirectivesFollowTheHudsLookupsWithinTheChatsBuffer)
{
    Dvar_SetInt(cg_chatHeight, 8);
    Dvar_SetInt(cg_chatTime, 12000);
    cgameGlob->time = 12345;
    cgs->teamChatPos = cgs->teamLastChatPos = 0;
    Run("+ \"go in [{FAKE_INTRO_SECONDS:5}]\"");
    // The clock's 12345 ms and the directive's 5 seconds make 17.345 s, shown as whole seconds.
    EXPECT_EQ(std::string(cgs->teamChatMsgs[0]), "go in 17");
    // The unbound key's text would not fit the 128 characters of a chat line.
    const std::string full = std::string(110, 'x') + "[{+noSuchCommand}]";
    EXPECT_TRUE(EngineEnv_Raises([&] { Run("+ \"" + full + "\""); }));
    EXPECT_EQ(0u, std::string(com_errorMessage).find("String too long to add key binding")) << com_errorMessage;
    EngineEnv_ClearPendingError();
    // The error leaves the command before a line is added, so the position still counts only the
    // first message.
    EXPECT_EQ(1, cgs->teamChatPos);
    Dvar_Reset(cg_chatHeight, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(cg_chatTime, DVAR_SOURCE_INTERNAL);
}

TEST_F(CgServerCommands, BadScriptMenusAreAnsweredAndNothingWaits)
{
    // These names are refused for their form: a parent folder, a leading slash, a colon and, in
    // slot 6, 70 characters. Slot 0 is not set here and gets the same "non-loaded" answer, while
    // 32 and -1 fail the index check first.
    harness.SetConfigString(CS_SCRIPT_MENUS + 1, "../secret");
    harness.SetConfigString(CS_SCRIPT_MENUS + 2, "/abs");
    harness.SetConfigString(CS_SCRIPT_MENUS + 3, "c:menu");
    harness.SetConfigString(CS_SCRIPT_MENUS + 6, std::string(70, 'm'));
    struct Case {
        const char *command;
        const char *print;
        const char *sent;
    };
    const Case cases[] = {
        {"N 32", "bad script menu index: 32", "cmd mr 32 bad\n"},
        {"N -1", "bad script menu index: -1", "cmd mr -1 bad\n"},
        {"N 0", "non-loaded script menu index: 0", "cmd mr 0 bad\n"},
        {"N 1", "non-loaded script menu index: 1", "cmd mr 1 bad\n"},
        {"N 2", "non-loaded script menu index: 2", "cmd mr 2 bad\n"},
        {"N 3", "non-loaded script menu index: 3", "cmd mr 3 bad\n"},
        {"N 6", "non-loaded script menu index: 6", "cmd mr 6 bad\n"},
    };
    for (const Case &c : cases) {
        // Sent returns the whole buffer, so the previous case's answer must go before the next
        // comparison.
        cmd_textArray[0].cmdsize = 0;
        EnginePrintCapture capture;
        Run(c.command);
        EXPECT_TRUE(capture.Saw(c.print)) << c.command;
        EXPECT_EQ(Sent(), c.sent) << c.command;
        EXPECT_EQ(cg_waitingScriptMenu[0].name[0], 0);
    }
}

TEST_F(CgServerCommands, AMenuThatCannotOpenWaitsAndTheOldOneIsAnswered)
{
    harness.SetConfigString(CS_SCRIPT_MENUS + 4, "class");
    harness.SetConfigString(CS_SCRIPT_MENUS + 5, "team");
    // The menu cannot open here, so its name and index are kept in the waiting record and the
    // server is sent nothing yet.
    Run("N 4");
    EXPECT_STREQ(cg_waitingScriptMenu[0].name, "class");
    EXPECT_EQ(cg_waitingScriptMenu[0].index, 4);
    // The command's optional second number decides this flag: it is 1 without the number, and 0
    // after "N 5 1" below.
    EXPECT_EQ(cg_waitingScriptMenu[0].noResponse, 1);
    EXPECT_EQ(Sent(), "");
    Run("N 5 1");
    // There is one waiting record, so when menu 5 takes it the server is told that menu 4 came to
    // nothing.
    EXPECT_EQ(Sent(), "cmd mr 4 noop\n");
    EXPECT_STREQ(cg_waitingScriptMenu[0].name, "team");
    EXPECT_EQ(cg_waitingScriptMenu[0].noResponse, 0);
    // The close command also drops a menu that is still waiting and never opened.
    Run("M");
    EXPECT_EQ(cg_waitingScriptMenu[0].name[0], 0);
}

TEST_F(CgServerCommands, ClientDvarsByNumber)
{
    // The number in the command stands for a particular dvar, here 5 for cg_fov, so the dvars must
    // be registered before the command can set one.
    CG_RegisterDvars();
    const dvar_t *fov = Dvar_FindByName("cg_fov");
    ASSERT_TRUE(fov);
    Run("^ 5 80");
    EXPECT_FLOAT_EQ(Dvar_GetFloat(fov), 80.0f);
    Dvar_Reset(fov, DVAR_SOURCE_INTERNAL);
    Run("^ 2 \"long text\"");
    EXPECT_STREQ(cgameGlob->clientDvarText, "long text");
    // Numbers 11 and 15 are refused just like the negative and the large one, so a small positive
    // number is not enough to be accepted.
    for (const char *command : {"^ 11 1", "^ 15 1", "^ -3 1", "^ 99 1"}) {
        EnginePrintCapture capture;
        Run(command);
        EXPECT_TRUE(capture.Saw("Attempted to set unknown dvar on client.")) << command;
    }
}

TEST_F(CgServerCommands, ExtraCameraTakesItsKindsAndRefusesWhatNamesNoEntityOrPlace)
{
    // Kind 2 stores a place, 1 2 3, and angles, 4 5 6; the separate "X 1" switches the camera on
    // with what was stored.
    Run("X 2 1 2 3 4 5 6");
    Run("X 1");
    EXPECT_EQ(cgameGlob->scrCam.flags, CG_SCRCAM_ACTIVE | CG_SCRCAM_FIXED);
    Run("X 0");
    // Switching off clears only the active flag, so the stored angles can still be read.
    EXPECT_EQ(cgameGlob->scrCam.flags & CG_SCRCAM_ACTIVE, 0u);
    EXPECT_FLOAT_EQ(cgameGlob->scrCam.angles[2], 6.0f);

    centity_t *cent = CG_GetEntity(0, 7);
    cent->flags |= CENT_FLAG_NEXT_VALID;
    Run("X 1");
    Run("X 4 7");
    // The entity kind replaces the fixed one; the two position kinds are not held together.
    EXPECT_EQ(cgameGlob->scrCam.flags, CG_SCRCAM_ACTIVE | CG_SCRCAM_ENTITY);
    EXPECT_EQ(cgameGlob->scrCam.posEntityNum, 7);
    // Whether the entity is in the snapshot is the drawing's question, not the command's.
    cent->flags &= ~CENT_FLAG_NEXT_VALID;
    Run("X 16 9");
    // A look-at entity is added to the position kind already set, so the camera stays on entity 7
    // while it looks at 9.
    EXPECT_EQ(cgameGlob->scrCam.flags, CG_SCRCAM_ACTIVE | CG_SCRCAM_ENTITY | CG_SCRCAM_LOOK_ENTITY);
    EXPECT_EQ(cgameGlob->scrCam.lookAtEntityNum, 9);
    // The camera is switched on before each refused command, so the cleared flag must come from
    // the refusal itself. The commands carry entity numbers out of range and coordinates that are
    // not finite.
    for (const char *command : {"X 4 1792", "X 16 -1", "X 8 1 nan 3", "X 2 inf 0 0 0 0 0"}) {
        Run("X 1");
        Run(command);
        EXPECT_EQ(cgameGlob->scrCam.flags & CG_SCRCAM_ACTIVE, 0u) << command;
    }
    // The refused commands wrote nothing: the entity is still 7 from "X 4 7" and the origin still
    // that of the first command.
    EXPECT_EQ(cgameGlob->scrCam.posEntityNum, 7);
    EXPECT_FLOAT_EQ(cgameGlob->scrCam.origin[0], 1.0f);
}

TEST_F(CgServerCommands, HitCountAndLocalSoundArguments)
{
    Run("p 3");
    EXPECT_EQ(cgameGlob->hitCount.count, 3);
    EXPECT_EQ(cgameGlob->hitCount.startTime, 1000);
    cgameGlob->time = 1500;
    // A count of 0 ends the display by stamping the end time, where "p 3" stamped the start.
    Run("p 0");
    EXPECT_EQ(cgameGlob->hitCount.endTime, 1500);
    EnginePrintCapture capture;
    Run("B 1 2");
    Run("C");
    // The printed count includes the command word, so "B 1 2" has 3 arguments where 2 are wanted.
    EXPECT_TRUE(capture.Saw("ERROR: LocalSound() called with 3 args (should be 2)\n"));
    EXPECT_TRUE(capture.Saw("ERROR: LocalSoundStop(), should be called with 2 arguments.\n"));
}

TEST(CgStateChange, IndicesAndInfoTextsFromTheServerAreChecked)
{
    CgHarness harness;
    // The config string is in place before Init so that the client game starts up with it.
    harness.SetConfigString(1003, "\\n\\ready");
    harness.Init();
    struct Case {
        const char *command;
        const char *print;
    };
    const Case cases[] = {
        {"0 -1 \\s\\a", "Bad state change index -1"},
        {"0 1806 \\s\\a", "Bad state change index 1806"},
        {"0 3 \\s\\go!now", ""},
    };
    for (const Case &c : cases) {
        EnginePrintCapture capture;
        CgHarness::RunServerCommand(c.command);
        // An empty print marks the accepted case: output is allowed as long as none of it mentions
        // a state change.
        EXPECT_TRUE(c.print[0] ? capture.Saw(c.print) : capture.Text().find("state change") == std::string::npos)
            << c.command << ": " << capture.Text();
    }
}

TEST_F(CgServerCommands, MenuNotifyShowsAGroupOncePerTime)
{
    CG_MenuShowNotify(0, 3);
    EXPECT_EQ(cgameGlob->menuNotifyTime[3], 1000);
    // The stored time is moved past the clock's 1000. A second showing would stamp 1000 again, so
    // an unchanged 2000 means the group was not shown.
    cgameGlob->menuNotifyTime[3] = 2000;
    CG_MenuShowNotify(0, 3);
    EXPECT_EQ(cgameGlob->menuNotifyTime[3], 2000);
    // Nothing is checked after these kinds; the calls only have to return.
    for (int kind : {-1, 9, 1000})
        CG_MenuShowNotify(0, kind);
}

} // namespace

namespace {

TEST_F(CgServerCommands, MapRestartKeepsOrClearsTheScoreboard)
{
    struct Case {
        const char *command;
        int score;
        // "U" keeps the round's scores and order, so 5 and 3 survive. "J" clears them, giving
        // score 0 and 18 in the first place.
        int firstPlace;
    } cases[] = {{"U", 5, 3}, {"J", 0, 18}};
    for (const Case &c : cases) {
        // The old round's state is built again for each command, since the first pass has already
        // cleared most of it.
        cgameGlob->teamScores[1] = 5;
        cgameGlob->teamClientBits[1] = 5;
        cgameGlob->sortedClients[0] = 3;
        cgameGlob->mapRestart = 0;
        cgameGlob->viewParams[0] = 7.0f;
        CL_SetStance(0, 2);
        harness.SetConfigString(CG_TARGET_CONFIG_STRINGS, "ent\\5");
        CG_ParseTargetConfigString(0, CG_TARGET_CONFIG_STRINGS);
        // This and the artillery check below confirm there is something to clear; without them the
        // later checks could pass on records that were never filled.
        ASSERT_EQ(CG_GetTargets(0)[0].entityNum, 5);
        const float strike[3] = {100.0f, 200.0f, 0.0f};
        cgameGlob->snap = cgameGlob->nextSnap; // the compass records need both snapshots
        CG_CompassAddArtillery(0, strike);
        cgameGlob->snap = nullptr;
        ASSERT_EQ(CG_CompassGetArtillery(0)[0].trueOrigin[0], 100.0f);
        dpvsGlob.cellForceInvisible[0] = 1;
        R_DpvsSetDefaultFarDist(800.0f);
        // The distance in use is 800 and the server's string says 2500, so the result shows which
        // of the two the restart takes.
        harness.SetConfigString(CS_SERVER_RENDER_FLOAT, "2500");
        Run(c.command);
        // The old round's hidden cells go with it; the far distance is the cull distance the
        // server holds, which it does not send again when the new round sets the same one.
        EXPECT_EQ(dpvsGlob.cellForceInvisible[0], 0) << c.command;
        EXPECT_EQ(dpvsGlob.defaultFarDist, 2500.0f) << c.command;
        // The old round's HUD targets go.
        EXPECT_EQ(CG_GetTargets(0)[0].entityNum, ENTITYNUM_NONE) << c.command;
        // So do the compass's records of it.
        EXPECT_EQ(CG_CompassGetArtillery(0)[0].time, 0) << c.command;
        EXPECT_EQ(CG_CompassGetArtillery(0)[0].trueOrigin[0], 0.0f) << c.command;
        // The player stands again.
        EXPECT_EQ(CL_GetLocalClientGlobals(0)->stance, 0) << c.command;
        EXPECT_EQ(cgameGlob->teamScores[1], c.score) << c.command;
        EXPECT_EQ(cgameGlob->teamClientBits[1], c.score) << c.command;
        EXPECT_EQ(cgameGlob->sortedClients[0], c.firstPlace) << c.command;
        EXPECT_EQ(cgameGlob->mapRestart, 1) << c.command;
        // The view parameter set to 7 above is back at 1, so the restart resets it and does not
        // carry the old value over.
        EXPECT_FLOAT_EQ(cgameGlob->viewParams[0], 1.0f) << c.command;
        // The link anchors are made again at the top of the client-only range, none left over.
        EXPECT_EQ(CG_CountLinkAnchorEnts(0), CG_LINK_ANCHOR_ENTS) << c.command;
        EXPECT_EQ(CG_GetLinkAnchorEnt(0, 0), CG_MAX_ENTITIES - 1) << c.command;
        EXPECT_EQ(CScr_FakeEntsInUseCount(0), CG_LINK_ANCHOR_ENTS) << c.command;
    }
}

} // namespace

namespace {

TEST_F(CgServerCommands, AMapRestartStopsTheMoviesTheLastRoundStarted)
{
    R_Cinematic_Init();
    // One string names two movies, split at the semicolon, so the second one stands at queue[1].
    ASSERT_EQ(R_Cinematic_StartPlayback("cg_round_intro;cg_round_loop", CINEMATIC_PLAYBACK_FASTFILE, 1.0f, nullptr, 0), 2u);
    ASSERT_TRUE(cinematicGlob.queue[1].commonflags & CINEMATIC_ACTIVE);
    Run("U");
    // This holds whether the restart empties the queue or leaves entries in it that are no longer
    // active.
    for (int i = 0; i < cinematicGlob.numQueued; ++i)
        EXPECT_FALSE(cinematicGlob.queue[i].commonflags & CINEMATIC_ACTIVE) << i;
    R_Cinematic_Shutdown();
}

} // namespace

namespace {

// The blur command starts a blur (or clears it when it asks for none, negative and unreadable
// values counting as 0); the burning and electrified commands with no time stop those states.
TEST_F(CgServerCommands, BlurAndStopCommandsDriveTheScreenState)
{
    // A new blur starts from the radius on screen, so this 0.5 becomes startBlur below.
    cgameGlob->refdef.blurRadius = 0.5f;
    Run("( 200 1.5 3 4");
    // The pointer is taken once and read after each later command, so those commands must change
    // this same record in place.
    const CgScreenBlur *blur = CG_GetScreenBlurRecord(0);
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->priority, 4);
    EXPECT_EQ(blur->startTime, 1000);
    EXPECT_EQ(blur->endTime, 1200);
    EXPECT_FLOAT_EQ(blur->startBlur, 0.5f);
    EXPECT_FLOAT_EQ(blur->endBlur, 1.5f);
    for (const char *clear : {"( 0 0 0 0", "( -40 -2 1 1", "( 0 nan"}) {
        SCOPED_TRACE(clear);
        // A running blur comes first so that each clearing command has something to clear.
        Run("( 200 1.5 3 4");
        Run(clear);
        EXPECT_EQ(blur->priority, 0);
        EXPECT_EQ(blur->startTime, 0);
        EXPECT_FLOAT_EQ(blur->currentBlur, 0.0f);
    }
    Run("W 500");
    Run("Y 300");
    // The end is compared with the state's own start time, so this checks only the length of 500.
    EXPECT_EQ(CG_GetBurningState(0)->endTime, CG_GetBurningState(0)->startTime + 500);
    EXPECT_EQ(CG_GetElectrifiedState(0)->endTime, CG_GetElectrifiedState(0)->startTime + 300);
    EXPECT_TRUE(FlameFxOn(CG_GetLocalClientGlobals(0)->refdef.burning));
    Run("W 0");
    Run("Y -1");
    EXPECT_EQ(CG_GetBurningState(0)->endTime, 0);
    EXPECT_EQ(CG_GetElectrifiedState(0)->endTime, 0);
    EXPECT_FALSE(FlameFxOn(CG_GetLocalClientGlobals(0)->refdef.burning));
    EXPECT_FALSE(FlameFxOn(CG_GetLocalClientGlobals(0)->refdef.electrified));
    // The fading blur: it starts at the value and fades to none over the time and 50 ms more,
    // both held non-negative and the end within the clock.
    struct BlurCase {
        const char *command;
        int endTime;
        float startBlur;
    } blurCases[] = {{"d 100 2.5", 1150, 2.5f},
                     {"d -5 0.5", 1050, 0.5f},
                     {"d 100 -3", 1150, 0.0f},
                     {"d 2147483647 1", INT32_MAX, 1.0f}};
    for (const BlurCase &c : blurCases) {
        // With no blur left from the previous case, the priority of 1 read below is the fading
        // command's own.
        CG_ClearScreenBlur(0);
        Run(c.command);
        EXPECT_EQ(blur->priority, 1) << c.command;
        EXPECT_EQ(blur->timeBase, 0) << c.command;
        EXPECT_EQ(blur->startTime, 1000) << c.command;
        EXPECT_EQ(blur->endTime, c.endTime) << c.command;
        EXPECT_FLOAT_EQ(blur->startBlur, c.startBlur) << c.command;
        EXPECT_FLOAT_EQ(blur->endBlur, 0.0f) << c.command;
    }
    // Halfway through it has faded by half; a fading blur replaces one of its own priority.
    CG_ClearScreenBlur(0);
    // This blur has priority 1, the same as a fading one, so "d" may take its place.
    Run("( 400 3 0 1");
    Run("d 100 2.5");
    EXPECT_FLOAT_EQ(blur->startBlur, 2.5f);
    // The fade runs from 1000 to 1150, so 1075 is 75 of 150 ms and leaves half of 2.5.
    cgameGlob->time = 1075;
    CG_UpdateScreenBlur(0);
    EXPECT_FLOAT_EQ(CG_GetScreenBlur(0), 1.25f);
    // The clock goes back so that the blurs below start at 1000 again.
    cgameGlob->time = 1000;
    // A running blur of a higher priority is not replaced.
    Run("( 200 1.5 0 4");
    Run("d 100 2.5");
    EXPECT_EQ(blur->priority, 4);
    EXPECT_FLOAT_EQ(blur->endBlur, 1.5f);
    CG_ClearScreenBlur(0);
    cgameGlob->refdef.blurRadius = 0.0f;
}

// Commands whose work belongs to the menus, the online layer, the player stats, the vision sets
// or the dynamic entities: each is taken, and the end of the stats' match ends the lean count.
TEST_F(CgServerCommands, NeighbourCommandsAreTakenAndTheStatsCheckEndsTheLeanCount)
{
    struct Case {
        const char *command;
        bool endsLeanCount;
        const char *print;
    };
    const Case cases[] = {
        {"# ach_first_blood", false, nullptr},
        {"7 5 1 10 20 30 0 90 0", false, nullptr},
        {"7 5 1 10 inf 30 0 90 0", false, "Bad dynamic entity break"},
        {"_ 3 4", false, nullptr},
        {"e 7 ab12", false, nullptr},
        {"f 00ff", false, nullptr},
        {"h 1", false, nullptr},
        {"m", true, "Not uploading leaderboard stats: Not in XBL/online game.\n"},
        {"n", true, nullptr},
        {"o mp_dusk 400", false, nullptr},
        {"o ../dusk 400", false, nullptr},
        {"r 12", false, nullptr},
    };
    // The global is pointed at a dvar registered here and set back after the loop, so other tests
    // keep their own.
    const dvar_t *savedLeanCountMin = cl_leanCountMin;
    cl_leanCountMin = Dvar_RegisterInt("cl_leanCountMin", 1, 0, 10, 0x20000, "Keep stats of lean use");
    Dvar_SetInt(cl_leanCountMin, 1);
    for (const Case &c : cases) {
        // With a minimum of 1, a single counted lean reaches the limit. It is reached before each
        // command, and only "m" and "n" are expected to undo that.
        CG_ResetLeanCount();
        CG_CountLean();
        EnginePrintCapture capture;
        Run(c.command);
        EXPECT_EQ(CG_LeanCountReached(), !c.endsLeanCount) << c.command;
        if (c.print) {
            EXPECT_TRUE(capture.Saw(c.print)) << c.command;
        }
        EXPECT_FALSE(capture.Saw("Unknown client game command")) << c.command;
    }
    CG_ResetLeanCount();
    cl_leanCountMin = savedLeanCountMin;
    // The fog id and the checksum are left by "r 12" and "f 00ff", so these two commands are
    // checked for their effect and not just for being known. Both values are global and are set
    // back.
    EXPECT_EQ(CG_GetServerWorldFogScriptId(), 12);
    CG_SetWorldFogScriptId(0);
    EXPECT_STREQ(LiveStats_GetCheckSumFromServer(), "00ff");
    LiveStats_SetCheckSumFromServer("");
}

// Leaving the menus sets no active menu.
TEST_F(CgServerCommands, LeavingTheMenusSetsNoActiveMenu)
{
    // The menu starts as in-game so that the check cannot pass on a state that was already none.
    UI_GetContext(0)->activeMenu = UIMENU_INGAME;
    Run("@");
    EXPECT_EQ(UI_GetActiveMenu(0), UIMENU_NONE);
}

// The off-hand command selects the off-hand weapon it names, or none; a weapon without an
// off-hand class, or an unknown one, selects nothing.
TEST_F(CgServerCommands, TheOffhandCommandSelectsTheNamedOffhandWeapon)
{
    // The old count is also the first index used here, which the clean-up needs to find the added
    // records.
    const int first = BG_GetNumWeapons();
    WeaponDef grenadeDef{};
    // Only the class tells the two weapons apart; the rifle's stays 0 from the value
    // initialisation.
    grenadeDef.offhandClass = 1;
    WeaponDef rifleDef{};
    WeaponVariantDef grenade{};
    grenade.szInternalName = "cg_cmd_frag_mp";
    grenade.weapDef = &grenadeDef;
    WeaponVariantDef rifle{};
    rifle.szInternalName = "cg_cmd_rifle_mp";
    rifle.weapDef = &rifleDef;
    const int grenadeIndex = BG_RegisterWeaponVariantDef(&grenade);
    const int rifleIndex = BG_RegisterWeaponVariantDef(&rifle);
    struct Case {
        std::string command;
        int selected;
    };
    // The order matters: the first case selects the grenade, the rifle and the unknown 250 must
    // leave it selected, and 0 then clears it.
    const Case cases[] = {
        {"\\ " + std::to_string(grenadeIndex), grenadeIndex},
        {"\\ " + std::to_string(rifleIndex), grenadeIndex},
        {"\\ 250", grenadeIndex},
        {"\\ 0", 0},
    };
    for (const Case &c : cases) {
        Run(c.command);
        EXPECT_EQ(c.selected, BG_GetWeaponIndex(CG_GetOffhandSelection(0))) << c.command;
    }
    // "Not given" (0xFF) names no weapon even where a full table has an off-hand record in slot 255.
    while (BG_GetNumWeapons() < MAX_WEAPONS)
        ASSERT_GT(BG_RegisterWeaponVariantDef(&grenade), 0);
    // The case list ended with nothing selected, so the grenade is chosen again to show that 255
    // leaves it alone.
    Run("\\ " + std::to_string(grenadeIndex));
    Run("\\ 255");
    EXPECT_EQ(grenadeIndex, BG_GetWeaponIndex(CG_GetOffhandSelection(0)));
    Run("\\ 0");
    // The table holds pointers to this test's local weapons, so the slots must be emptied before
    // the function returns. The last index then goes back to first - 1, which makes the count
    // first again.
    for (int index = first; index < MAX_WEAPONS; ++index)
        bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

// The game message commands print into the console's game windows: the plain ones into one, the
// bold ones into another.
TEST_F(CgServerCommands, GameMessagesReachTheirConsoleWindows)
{
    FixedFont font;
    Cbuf_Init();
    Key_Init();
    Con_InitChannels();
    // Shutting down first lets Con_Init start from a closed console whatever ran before.
    Con_Shutdown();
    Con_Init();
    Con_SetConsoleFont(&font.font);
    for (const char *command : {"; first", "O second from", ") third 2", "< fourth"})
        Run(command);
    // The commands ";" and "O" share one window, ")" and "<" the next. The trailing words "from"
    // and "2" are arguments and do not appear in the text.
    EXPECT_EQ(MessageWindowLines(Con_GetWindow(CON_DEST_GAME_FIRST, 0)), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(MessageWindowLines(Con_GetWindow(CON_DEST_GAME_FIRST + 1, 0)),
              (std::vector<std::string>{"third", "fourth"}));
    // The font is a local of this test, so the console must let go of it before the function ends.
    Con_SetConsoleFont(nullptr);
    Con_Shutdown();
    Key_Shutdown();
    Cbuf_Init();
}

// The tracker counts the local user's column 89 or 90; without a signed-in user the tracker
// refuses the entry by its id.
TEST_F(CgServerCommands, TrackedGameMessageCountsOnlyInItsModes)
{
    struct Case {
        int mode;
        const char *command;
        bool tracked;
    };
    // Two things must hold: the mode is a public or league match, and the word after the message
    // is "to" in either case. "from" fails the second and a private match the first.
    const Case cases[] = {
        {GAMEMODE_PUBLIC_MATCH, "O hello to", true},
        {GAMEMODE_LEAGUE_MATCH, "O hello TO", true},
        {GAMEMODE_PUBLIC_MATCH, "O hello from", false},
        {GAMEMODE_PRIVATE_MATCH, "O hello TO", false},
    };
    for (const Case &c : cases) {
        // The modes are cleared before each case so that the previous case's mode does not stay
        // set beside the new one.
        Com_GameMode_ResetModes();
        Com_GameMode_SetMode(c.mode, true);
        EnginePrintCapture capture;
        Run(c.command);
        EXPECT_EQ(capture.Saw("Tracker: entity id is invalid."), c.tracked) << c.mode << " " << c.command;
    }
    Com_GameMode_ResetModes();
}

TEST_F(CgServerCommands, FailedStatsUploadIsPrinted)
{
    EnginePrintCapture capture;
    // The same command also prints why the upload was not made, which the neighbour commands test
    // checks.
    Run("m");
    EXPECT_TRUE(capture.Saw("there was an error uploading player stats for local client on 0 Nimbrel Leaderboard\n"));
}

} // namespace

namespace {

TEST(CgServerCommandsDynEnt, TheBreakCommandBreaksTheCrateTheServerDestroyed)
{
    // The crate is the map's only dynamic entity here, so it is brush entity 0, the index used for
    // the client record and in the commands.
    const std::string crate = "{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"destruct\"\n"
                              "\"health\" \"100\"\n\"origin\" \"0 -60 0\"\n}\n";
    CgHarness harness({.localServer = true, .loadScripts = false, .mapEntities = crate});
    harness.Init();
    DynEntityClient *client = DynEnt_GetClientEntity(0, DYNENT_DRAW_BRUSH);
    // The client's copy is out of its collision by the time the server's word comes.
    client->flags &= ~DYNENT_CL_SOLID;
    DynEntCl_Unlink(0, DYNENT_DRAW_BRUSH);
    EnginePrintCapture capture;
    // The two commands differ only in their last number. The infinite one is refused and leaves
    // the crate visible; the finite one breaks it although it is already unlinked.
    CgHarness::RunServerCommand("7 0 1 0 -60 10 0 0 inf");
    EXPECT_TRUE(capture.Saw("Bad dynamic entity break from the server")) << capture.Text();
    EXPECT_TRUE(client->flags & DYNENT_CL_VISIBLE);
    CgHarness::RunServerCommand("7 0 1 0 -60 10 0 0 -1");
    EXPECT_FALSE(client->flags & DYNENT_CL_VISIBLE);
}

} // namespace

namespace {

// The server's close command closes the script menu its open command opened, and a map restart
// that drops the menus does the same.
TEST_F(CgServerCommands, TheCloseCommandClosesTheScriptMenuTheServerOpened)
{
    MenuTestEnv menus;
    menus.SetUp();
    MenuList *list = menus.Parse("menuDef { name class rect 0 0 10 10 }");
    ASSERT_TRUE(list);
    UiContext *dc = UI_GetContext(0);
    // The list must be in the context before the command runs, since config string 4 gives only
    // the name "class" and the menu is looked up by it.
    Menus_AddList(0, dc, list, 0);
    MenuDef *menu = Menus_FindByName(dc, "class");
    ASSERT_TRUE(menu);
    harness.SetConfigString(CS_SCRIPT_MENUS + 4, "class");
    // Each pass opens the menu again, so the second depends on the first having closed it. "J" is
    // the restart that drops the menus.
    for (const char *close : {"M", "J"}) {
        Run("N 4");
        ASSERT_TRUE(Menus_IsInStack(dc, menu)) << close;
        EXPECT_EQ(cg_waitingScriptMenu[0].name[0], 0) << "an opened menu does not wait";
        Run(close);
        EXPECT_FALSE(Menus_IsInStack(dc, menu)) << close;
    }
    menus.TearDown();
}

// A local sound with another argument count also has the client list its stored commands.
TEST_F(CgServerCommands, ALocalSoundWithTheWrongArgumentsListsTheStoredCommands)
{
    harness.AddServerCommand("B 7");
    EnginePrintCapture capture;
    Run("B 1 2");
    // The listing has a line for each of the CLIENT_SERVER_COMMANDS slots, though this test stored
    // only one command.
    EXPECT_EQ(capture.Count("cmd "), CLIENT_SERVER_COMMANDS) << capture.Text();
    EXPECT_TRUE(capture.Saw("'B 7'")) << capture.Text();
}

} // namespace
