// Vision-set files, the cache and the modes' blends; shell shocks and the screen-effect helpers;
// the local-entity pool; ambient rooms; the occlusion trace, on the local-client harness.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_shellshock.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_ambient.h"
#include "cgame/cg_configstrings.h"
#include "cgame/cg_laser.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_occlusion.h"
#include "cgame/cg_screen_effects.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_view.h"
#include "cgame/cg_visionsets.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "client/client.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/dvar.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_text.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"
#include "support/bsp_writer.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/console_test_support.h"
#include "support/engine_env.h"

namespace {

// Gives each test local client 0's globals and two vision files that differ in what they share:
// r_filmLut is 2 in default and 5 in dusk, and the first vc_LIB number is 0.1 against 1. One value
// is therefore enough to tell which file a set came from. Only default turns r_filmEnable on.
class CgVisionSets : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        // A fatal failure in SetUp keeps the test body from running, so the tests use this pointer
        // without checking it again.
        ASSERT_TRUE(cgameGlob);
        // The times in the tests count from here: a shock started at 900 is already 100 ms old,
        // and a 3000 ms fade begun now ends at 4000.
        cgameGlob->time = 1000;
        harness.WriteFile("main_shared/vision/default.vision", "r_filmEnable 1\nvc_LIB \"0.1 0.2 0.3 0.4\"\nr_filmLut 2\n");
        // The second vc_LIB line is there to be refused. The first one wins, and the repeat is
        // reported with the same warning as a key that does not exist.
        harness.WriteFile("main_shared/vision/dusk.vision", "vc_LIB \"1 1 1 1\"\nr_filmLut 5\nvc_LIB \"9 9 9 9\"\n");
    }
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgVisionSets, FilesKeepTheFirstValueWarnBadLinesAndFallBackToTheDefault)
{
    // One fault or edge per line: three numbers where vc_LIB takes four, an unknown key, a good
    // line, and two keys given more numbers than they hold.
    harness.WriteFile("main_shared/vision/bad.vision",
                      "vc_LIB \"1 2 3\"\nno_such 4\nr_filmLut 3\nsnd_hiFilter \"0.5 8\"\nr_reviveFX_edgeScale \"1 2 3 4\"\n");
    // Both loads below write into this one record without clearing it between them, which is what
    // lets the second show that a refused line leaves its field alone.
    visionSetVars_t v{};
    {
        EnginePrintCapture capture;
        ASSERT_TRUE(CG_LoadVisionSetFromFile("dusk", &v));
        EXPECT_TRUE(capture.Saw("WARNING: unknown dvar 'vc_LIB' in file 'vision/dusk.vision'"));
    }
    EXPECT_FLOAT_EQ(v.vc_LIB[0], 1.0f);
    EXPECT_FLOAT_EQ(v.r_filmLut, 5.0f);
    // Neither file holds a 7, so finding it after the next load proves that the malformed line
    // neither zeroed the field nor filled it from a default.
    v.vc_LIB[0] = 7.0f;
    {
        EnginePrintCapture capture;
        ASSERT_TRUE(CG_LoadVisionSetFromFile("bad", &v));
        EXPECT_TRUE(capture.Saw("WARNING: malformed dvar '1 2 3' in file 'vision/bad.vision'"));
        EXPECT_TRUE(capture.Saw("WARNING: unknown dvar 'no_such' in file 'vision/bad.vision'"));
    }
    EXPECT_FLOAT_EQ(v.vc_LIB[0], 7.0f);
    EXPECT_FLOAT_EQ(v.r_filmLut, 3.0f);
    // A value is read in its type's form: numbers past its count are not read.
    EXPECT_FLOAT_EQ(v.snd_hiFilter, 0.5f);
    EXPECT_FLOAT_EQ(v.r_reviveFX_edgeScale[2], 3.0f);
    // Missing files and names that leave the folder give the default file under the asked name.
    for (const char *name : {"missing", "../dusk", "/dusk", "c:dusk"}) {
        EnginePrintCapture capture;
        // A fresh record for each name, so the r_filmLut of 2 has to come from this load and not
        // from the pass before.
        visionSetVars_t d{};
        ASSERT_TRUE(CG_LoadVisionSetFromFile(name, &d)) << name;
        EXPECT_TRUE(capture.Saw("couldn't open 'vision/")) << name;
        // The record carries the name that was asked for, not "default", even though its values
        // are the default file's.
        EXPECT_STREQ(d.name, name);
        EXPECT_TRUE(d.r_filmEnable) << name;
        EXPECT_FLOAT_EQ(d.r_filmLut, 2.0f) << name;
    }
}

TEST_F(CgVisionSets, TheCacheReusesSlotZeroClearedForTheNinthSet)
{
    // The eight sets fill the eight slots with r_filmLut 10 to 17. None is 0, so the 0 expected
    // later cannot be left over from one of them.
    for (int i = 0; i < 8; ++i)
        harness.WriteFile("main_shared/vision/s" + std::to_string(i) + ".vision", "r_filmLut " + std::to_string(i + 10) + "\n");
    // Leaves r_filmLut out on purpose: if slot 0 were reused without being cleared, the lookup
    // would still show 10 from s0.
    harness.WriteFile("main_shared/vision/sparse.vision", "snd_hiFilter 1\n");
    visionSetVars_t v{};
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(CG_LookupVisionSet(0, ("s" + std::to_string(i)).c_str(), &v));
    ASSERT_TRUE(CG_LookupVisionSet(0, "sparse", &v));
    EXPECT_STREQ(cgameGlob->visionSets.cacheNames[0], "sparse");
    // Keys the file leaves out do not keep the evicted set's values.
    EXPECT_FLOAT_EQ(v.r_filmLut, 0.0f);
    visionSetVars_t again{};
    // Names match without regard to case. A load from disk would store the name as asked,
    // "SPARSE", so equal bytes, name included, show that the cached record was returned.
    ASSERT_TRUE(CG_LookupVisionSet(0, "SPARSE", &again));
    EXPECT_EQ(0, std::memcmp(&v, &again, sizeof(v)));
    // An empty name is refused outright; it does not fall back to the default file as a missing
    // name does.
    EXPECT_FALSE(CG_LookupVisionSet(0, "", &v));
}

TEST_F(CgVisionSets, TheNakedConfigStringSetsAtOnceOrFadesSmoothly)
{
    // The handler is given only the index and reads the string itself, so the string has to be in
    // place before the call. A duration of 0 means no fade.
    harness.SetConfigString(CS_VISION_NAKED, "dusk 0");
    CG_VisionSetConfigStringModified(0, CS_VISION_NAKED);
    EXPECT_EQ(cgameGlob->visionSets.lerpData[0].style, VISIONSETLERP_NONE);
    EXPECT_FLOAT_EQ(cgameGlob->visionSets.visionSetCurrent[0].r_filmLut, 5.0f);
    // Fades from dusk to default, so the first vc_LIB number runs from 1 down to 0.1 between the
    // times 1000 and 4000.
    harness.SetConfigString(CS_VISION_NAKED, "default 3000");
    CG_VisionSetConfigStringModified(0, CS_VISION_NAKED);
    EXPECT_EQ(cgameGlob->visionSets.lerpData[0].style, VISIONSETLERP_TO_SMOOTH);
    // 1500 of 3000 ms is a linear half; the smooth curve takes sin(0.5 * pi / 2) = 0.7071 of the
    // way, which gives 1 - 0.9 * 0.7071 = 0.3636.
    cgameGlob->time = 1000 + 1500;
    CG_UpdateVisionSets(0);
    // Half way on the smooth curve: sin(pi/4) of the way from 1 to 0.1.
    EXPECT_NEAR(cgameGlob->visionSets.visionSetCurrent[0].vc_LIB[0], 1.0f - 0.9f * 0.70710678f, 1e-5f);
    // One millisecond past the end: the fade is switched off and the current set holds the
    // target's value itself, no longer a blend.
    cgameGlob->time = 4001;
    CG_UpdateVisionSets(0);
    EXPECT_EQ(cgameGlob->visionSets.lerpData[0].style, VISIONSETLERP_NONE);
    EXPECT_FLOAT_EQ(cgameGlob->visionSets.visionSetCurrent[0].vc_LIB[0], 0.1f);
    // The view copies the mode's record into the scene.
    EXPECT_EQ(CG_ApplyVisionSet(0, false), VISIONSETMODE_NAKED);
    EXPECT_TRUE(CG_GetSceneVision(0)->filmEnable);
    EXPECT_FLOAT_EQ(CG_GetSceneVision(0)->primaryLightDiffuseStrength, 1.0f);
}

TEST_F(CgVisionSets, TheDebugInfoListsTheEightModesOnScreenTheChosenOneInYellow)
{
    // Set at once and not faded, so the first row has a current name but nothing after "f:" and
    // "t:".
    harness.SetConfigString(CS_VISION_NAKED, "dusk 0");
    CG_VisionSetConfigStringModified(0, CS_VISION_NAKED);
    RendererFrameScope frame;
    FixedFont font;
    // The test font lives on this function's stack, so the console's own font pointer has to be
    // put back before the function returns.
    Font *savedFont = cls.consoleFont;
    cls.consoleFont = &font.font;
    // The dvar may already be registered by an earlier client game start, so it is registered only
    // when it cannot be found.
    if (!Dvar_FindVar("showVisionSetDebugInfo"))
        CG_RegisterVisionSetDvars();
    const dvar_t *debug = Dvar_FindVar("showVisionSetDebugInfo");
    ASSERT_TRUE(debug);
    const int savedDebug = Dvar_GetInt(debug);
    struct Line {
        std::string text;
        uint32_t color;
        float y;
    };
    // Collects the text commands queued since the start of the list. It is called twice, and the
    // second call would also see anything drawn before the first.
    const auto drawn = [] {
        std::vector<Line> lines;
        for (const GfxCmdHeader *header : RendererTest_CommandsFrom(0)) {
            if (header->id != RC_DRAW_TEXT_2D)
                continue;
            GfxCmdDrawText2D text;
            // A text command lies in the buffer as its header, the fixed struct, then the string.
            // The struct is copied out of the raw bytes, and the string begins sizeof(text) bytes
            // after it.
            std::memcpy(&text, header + 1, sizeof(text));
            lines.push_back({reinterpret_cast<const char *>(header + 1) + sizeof(text), text.color, text.y});
        }
        return lines;
    };
    // The off value is -1, not 0: setting 0 below is what turns the list on. The off pass runs
    // first because its text, if there were any, would be counted with the later rows.
    Dvar_SetInt(debug, -1);
    CG_ApplyVisionSet(0, false);
    EXPECT_TRUE(drawn().empty()) << "off";
    Dvar_SetInt(debug, 0);
    EXPECT_EQ(CG_ApplyVisionSet(0, false), VISIONSETMODE_NAKED);
    const std::vector<Line> lines = drawn();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].text, "naked c:dusk f: t:");
    // From the top byte down the colour is alpha, blue, green, red, so 0xFF00FFFF is opaque with
    // no blue: yellow.
    EXPECT_EQ(lines[0].color, 0xFF00FFFFu) << "the chosen mode in yellow";
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].color, 0xFFFFFFFFu) << lines[i].text;
        EXPECT_EQ(lines[i].y - lines[i - 1].y, 16.0f) << "one line of the font each";
    }
    // rfind limited to position 0 is a starts-with test; the set name after "c:" is left open.
    EXPECT_EQ(lines[1].text.rfind("server c:", 0), 0u);
    Dvar_SetInt(debug, savedDebug);
    cls.consoleFont = savedFont;
}

TEST_F(CgVisionSets, ATvGuidedMissilesViewTakesTheTvGuidedMode)
{
    // Both definitions are locals whose address goes into the weapon table, so the entry has to be
    // taken out again before they go out of scope.
    WeaponDef def{};
    def.guidedMissileType = 6;
    WeaponVariantDef variant{};
    variant.szInternalName = "cgv_tvmissile_mp";
    variant.weapDef = &def;
    const int first = BG_GetNumWeapons();
    const int index = BG_RegisterWeaponVariantDef(&variant);
    ASSERT_EQ(first, index);
    player_state_t &ps = cgameGlob->predictedPlayerState;
    // The whole predicted state is kept, since the test changes the weapon, the view-locked
    // entity, the vehicle and a flag.
    const player_state_t saved = ps;
    ps.weapon = BG_MakeWeapon(index);
    // From here the weapon and the view-locked entity stay the same for both calls, so the flag
    // set between them is the only thing that can change the mode.
    ps.viewlocked_entNum = 200;
    ps.vehicleState.entity = ENTITYNUM_NONE;
    EXPECT_EQ(CG_ApplyVisionSet(0, false), VISIONSETMODE_NAKED) << "not steering it";
    ps.eFlags2 |= EF2_REMOTE_CONTROL;
    EXPECT_EQ(CG_ApplyVisionSet(0, false), VISIONSETMODE_TVGUIDED);
    ps = saved;
    // Undoes the registration by hand: the slot is emptied and the last index goes back to first -
    // 1, so the next weapon registered gets this index again.
    bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

TEST_F(CgVisionSets, AReloadEmptiesTheCacheAndShowsTheNamedSetsOnlyOnceTheClientGameStarted)
{
    harness.SetConfigString(CS_VISION_NAKED, "dusk 0");
    CG_VisionSetConfigStringModified(0, CS_VISION_NAKED);
    cg_vision_sets_t &sets = cgameGlob->visionSets;
    // The checks after the reload mean something only if the mode has a set on record, so this
    // stops the test when it has none.
    ASSERT_STREQ(sets.names[VISIONSETMODE_NAKED], "dusk");
    // The file changes on disk; a stale cache entry stands for it until a reload.
    harness.WriteFile("main_shared/vision/dusk.vision", "r_filmLut 7\n");
    // A marker in one slot: as long as it can be read back, the cache has not been emptied.
    std::strcpy(sets.cacheNames[5], "stale");
    // The test needs the flag both off and on, so the state it found is remembered and put back at
    // the end.
    const bool started = CL_LocalClient_IsCGameInitialized(0);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    CG_VisionSetsReload();
    EXPECT_STREQ(sets.cacheNames[5], "stale") << "a client game still starting keeps its sets";
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    CG_VisionSetsReload();
    EXPECT_STREQ(sets.cacheNames[5], "");
    EXPECT_EQ(sets.lerpData[VISIONSETMODE_NAKED].style, VISIONSETLERP_NONE);
    // Only the rewritten file holds 7. A set served from the old cache entry would still show 5.
    EXPECT_FLOAT_EQ(sets.visionSetCurrent[VISIONSETMODE_NAKED].r_filmLut, 7.0f);
    if (!started)
        CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
}

TEST_F(CgVisionSets, TheServersQuotedNameFadesAndAHugeDurationKeepsFading)
{
    CG_VisionSetDefault(0);
    // A reference to the live record, so each check below sees what the latest config string or
    // update did to it.
    const visionSetLerpData_t &lerp = cgameGlob->visionSets.lerpData[VISIONSETMODE_NAKED];
    // What the server's "visionsetnaked" writes.
    harness.SetConfigString(CS_VISION_NAKED, "\"dusk\" 3000");
    CG_VisionSetConfigStringModified(0, CS_VISION_NAKED);
    // The quotes belong to the string the server writes, not to the name, and have to be gone
    // before the set is looked up.
    EXPECT_STREQ(CG_GetVisionSetNaked(0), "dusk");
    EXPECT_EQ(lerp.style, VISIONSETLERP_TO_SMOOTH);
    EXPECT_EQ(lerp.duration, 3000);
    EXPECT_FLOAT_EQ(cgameGlob->visionSets.visionSetTo[VISIONSETMODE_NAKED].vc_LIB[0], 1.0f);

    // The number does not fit in an int and is clamped to 2147483647, not cut to its low bits,
    // which could give a short or negative duration.
    harness.SetConfigString(CS_VISION_NAKED, "\"default\" 99999999999");
    CG_VisionSetConfigStringModified(0, CS_VISION_NAKED);
    EXPECT_EQ(lerp.duration, INT_MAX);
    // The fade starts at 1000, so start plus duration is beyond INT_MAX. Wrapped to a negative end
    // time, it would make the fade look finished at 101000.
    cgameGlob->time += 100000;
    CG_UpdateVisionSets(0);
    EXPECT_EQ(lerp.style, VISIONSETLERP_TO_SMOOTH) << "the end time must not wrap";

    // No name: nothing changes.
    for (const char *text : {"", "   ", "\"\" 5"}) {
        harness.SetConfigString(CS_VISION_NAKED, text);
        CG_VisionSetConfigStringModified(0, CS_VISION_NAKED);
        EXPECT_STREQ(CG_GetVisionSetNaked(0), "default") << text;
    }
}

TEST_F(CgVisionSets, BackAndForthEndsOnFromAndTheFlareRisesByItsStep)
{
    ASSERT_TRUE(CG_SetVisionSetImmediate(0, VISIONSETMODE_NIGHT, "dusk"));
    // The first half of the time runs from dusk to default and the second half back again, so the
    // set named here is reached only at the turning point.
    ASSERT_TRUE(CG_SetVisionSet(0, VISIONSETMODE_NIGHT, VISIONSETLERP_BACKFORTH_LINEAR, "default", 1000));
    // 500 of 1000 ms is the turning point, where the value is exactly default's 0.1.
    cgameGlob->time = 1500;
    CG_UpdateVisionSets(0);
    EXPECT_FLOAT_EQ(cgameGlob->visionSets.visionSetCurrent[VISIONSETMODE_NIGHT].vc_LIB[0], 0.1f);
    // Past the end the current set is the one the fade started from, not the one it was given as
    // its target.
    cgameGlob->time = 2001;
    CG_UpdateVisionSets(0);
    EXPECT_FLOAT_EQ(cgameGlob->visionSets.visionSetCurrent[VISIONSETMODE_NIGHT].vc_LIB[0], 1.0f);
    EXPECT_EQ(cgameGlob->visionSets.lerpData[VISIONSETMODE_NIGHT].style, VISIONSETLERP_NONE);

    // The time stands still during the three updates, so the flare climbs by a fixed 0.02 per
    // call: 0.02, 0.04, 0.06. It does not jump to the ratio of 1 and does not depend on elapsed
    // time.
    cgameGlob->predictedPlayerState.visionSetLerpRatio = 1.0f;
    for (int frame = 1; frame <= 3; ++frame) {
        CG_UpdateVisionSets(0);
        EXPECT_NEAR(cgameGlob->visionSets.flareFraction, 0.02f * static_cast<float>(frame), 1e-6f);
    }
    cgameGlob->predictedPlayerState.visionSetLerpRatio = 0.0f;
}

// --- shell shock ---

class CgShellShock : public CgVisionSets {
protected:
    // Starts the sound scope after the base set-up and fills a blurred shock that the tests
    // adjust. The loop and end names stay empty here, so a test that wants those sounds has to
    // name them.
    void SetUp() override
    {
        CgVisionSets::SetUp();
        m_sound.emplace();
        parms.sound.affect = true;
        parms.sound.fadeInTime = 100;
        parms.sound.fadeOutTime = 200;
        parms.lookControl.affect = true;
        parms.lookControl.fadeTime = 500;
        parms.lookControl.mouseSensitivity = 0.5f;
        parms.lookControl.maxPitchSpeed = 10.0f;
        parms.lookControl.maxYawSpeed = 20.0f;
        parms.view.fadeTime = 3000;
        parms.view.kickRate = 0.01f;
        parms.view.kickRadius = 1.0f;
        parms.screenBlend.type = SHELLSHOCK_VIEWTYPE_BLURRED;
    }
    void TearDown() override { m_sound.reset(); }
    // The plays queued for the sound system so far, as "play <alias> <fade>".
    bool Heard(const std::string &prefix) const
    {
        for (const SndPlayCommand &play : SoundRunningScope::QueuedPlays()) {
            // The fade time is part of the line, so a test can check the alias alone or the alias
            // with its fade. As only the start is compared, "play" by itself matches any queued
            // sound.
            const std::string line = "play " + SoundRunningScope::AliasName(play.aliasId) + " " +
                                     std::to_string(play.fadeTime);
            if (line.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }
    // Sound started again: nothing queued.
    void ClearSounds()
    {
        m_sound.reset();
        m_sound.emplace();
    }
    // Held in an optional so that ClearSounds can end the scope and begin a new one in the middle
    // of a test.
    std::optional<SoundRunningScope> m_sound;
    shellshock_parms_t parms{};
};

TEST_F(CgShellShock, RunsLookKickAndLoopThenAStartOfZeroStopsEverything)
{
    std::snprintf(parms.sound.loop, sizeof(parms.sound.loop), "%s", "shock_loop");
    std::snprintf(parms.sound.end, sizeof(parms.sound.end), "%s", "shock_end");
    // The shock runs from 900 to 2900, and the clock stands at 1000.
    CG_StartShellShock(cgameGlob, &parms, 900, 2000);
    CG_UpdateShellShock(0, &parms, 900, 2000);
    EXPECT_TRUE(Heard("play shock_loop 100"));
    // Set when the loop starts and cleared once the end sound has played, so the end sound is owed
    // only by a shock that had a loop.
    EXPECT_EQ(cgameGlob->shellshock.endSoundPending, 1);
    // 1900 ms are left, more than the 500 ms look fade, so the sensitivity is still at its full
    // 0.5.
    EXPECT_FLOAT_EQ(cgameGlob->shellshock.lookSensitivityScale, 0.5f);
    EXPECT_TRUE(cgameGlob->shellshock.viewTilt[0] != 0.0f || cgameGlob->shellshock.viewTilt[1] != 0.0f);
    // 250 ms left of a 500 ms look fade: half way back to 1.
    cgameGlob->time = 900 + 1750;
    CG_UpdateShellShock(0, &parms, 900, 2000);
    EXPECT_FLOAT_EQ(cgameGlob->shellshock.lookSensitivityScale, 0.75f);
    // Empties the queue, so the end sound found below must come from the stop itself.
    ClearSounds();
    // Set by hand, because otherwise the 0 expected after the stop could just mean that it was
    // never on.
    cgameGlob->shellshock.screenEffectActive = 1;
    // A start time of 0 means no shock. It ends everything at once, although by the old start the
    // shock would have had 250 ms to go.
    CG_UpdateShellShock(0, &parms, 0, 2000);
    EXPECT_TRUE(Heard("play shock_end 0"));
    EXPECT_EQ(cgameGlob->shellshock.endSoundPending, 0);
    EXPECT_FLOAT_EQ(cgameGlob->shellshock.lookSensitivityScale, 1.0f);
    EXPECT_EQ(cgameGlob->shellshock.viewTilt[0], 0.0f);
    EXPECT_EQ(cgameGlob->shellshock.screenEffectActive, 0);
}

TEST_F(CgShellShock, WithoutALoopNoLoopOrEndPlaysAndOnlyFlashesCount)
{
    CG_StartShellShock(cgameGlob, &parms, 900, 1000);
    // The shock ends at 1900. The times are its start, a point inside it, 50 ms after its end and
    // so within the 200 ms fade-out time, and well past that.
    for (int t : {900, 1500, 1950, 2500}) {
        cgameGlob->time = t;
        CG_UpdateShellShock(0, &parms, 900, 1000);
    }
    // Sound is switched on in the parameters, yet with no loop named neither the start nor the end
    // may queue anything.
    EXPECT_FALSE(Heard("play"));
    cgameGlob->time = 1000;
    EXPECT_FALSE(CG_IsFlashbanged(0));
    // Changing the struct after the start changes the answer: the client globals refer to the
    // parameters they were given and hold no copy, so the struct has to outlive the shock.
    parms.screenBlend.type = SHELLSHOCK_VIEWTYPE_FLASHED;
    EXPECT_TRUE(CG_IsFlashbanged(0));
    cgameGlob->time = 2000;
    EXPECT_FALSE(CG_IsFlashbanged(0));
}

TEST_F(CgShellShock, TheFirstActiveFadeOnlySwitchesTheEffectOn)
{
    const cg_screen_fade_parms_t fade = {1000, 8};
    CG_ClearScreenEffectRequests(0);
    // The effect was off before this call, so it only switches it on and asks for the screen to be
    // saved; the blend amount stays 0 until a later call.
    EXPECT_TRUE(CG_UpdateScreenEffectFade(0, &fade, 900, 2000));
    EXPECT_EQ(CG_GetScreenEffectRequests(0)->saveScreen, 1);
    EXPECT_EQ(CG_GetScreenEffectRequests(0)->blurredBlend, 0);
    cgameGlob->time = 900 + 1500;
    EXPECT_TRUE(CG_UpdateScreenEffectFade(0, &fade, 900, 2000));
    // The shock ends at 2900, so at 2400 there are 500 ms left of the 1000 ms fade: half of 8 is
    // 4.
    EXPECT_EQ(CG_GetScreenEffectRequests(0)->blur, 4);
    EXPECT_FALSE(CG_UpdateScreenEffectFade(0, &fade, 0, 2000));
    EXPECT_EQ(cgameGlob->shellshock.screenEffectActive, 0);
    CG_ClearScreenEffectRequests(0);
}

TEST_F(CgVisionSets, TheRangefinderQueriesNeedTheAttachmentFullAdsAndALockOlderThanTheDelay)
{
    static WeaponDef def{};
    static WeaponVariantDef variant{};
    // The statics keep their values if the test is run again in the same process, so the variant
    // is cleared before it is filled.
    variant = {};
    variant.szInternalName = "test_optic_mp";
    variant.weapDef = &def;
    const Weapon plain = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&variant));
    struct AdsCase {
        Weapon weapon;
        float posFrac;
        bool full;
    };
    // The attachment counts in either slot. A position of 0.999 is not full, and the neighbouring
    // attachment number, a weapon without attachments and weapon 0 must all fail at full position.
    const AdsCase adsCases[] = {
        {BG_SetWeaponAttachmentField(plain, 1, CG_ATTACHMENT_RANGEFINDER), 1.0f, true},
        {BG_SetWeaponAttachmentField(plain, 2, CG_ATTACHMENT_RANGEFINDER), 1.0f, true},
        {BG_SetWeaponAttachmentField(plain, 1, CG_ATTACHMENT_RANGEFINDER), 0.999f, false},
        {BG_SetWeaponAttachmentField(plain, 1, CG_ATTACHMENT_RANGEFINDER - 1), 1.0f, false},
        {plain, 1.0f, false},
        {BG_MakeWeapon(0), 1.0f, false},
    };
    for (const AdsCase &c : adsCases) {
        cgameGlob->predictedPlayerState.weapon = c.weapon;
        cgameGlob->predictedPlayerState.fWeaponPosFrac = c.posFrac;
        EXPECT_EQ(CG_IsFullAdsWithAttachment19(0, cgameGlob), c.full) << c.posFrac;
    }
    // The player state lets go of the test weapon before the definitions it refers to are cleared.
    cgameGlob->predictedPlayerState = {};
    BG_ClearWeaponDefs();

    // The lock's own update needs an enemy under the crosshair; its record is set here directly.
    CgRangefinder *finder = const_cast<CgRangefinder *>(CG_GetRangefinder(0));
    ASSERT_TRUE(finder);
    const CgRangefinder saved = *finder;
    // This test does not start a client game, so the dvar may not exist yet. The full int range
    // keeps the value from being clamped.
    if (!Dvar_FindByName("cg_rangeFinderColorChangeDelay"))
        Dvar_RegisterInt("cg_rangeFinderColorChangeDelay", 0, INT_MIN, INT_MAX, 0, "");
    Dvar_SetFromStringByName("cg_rangeFinderColorChangeDelay", "300");
    struct LockCase {
        bool found;
        int range;
        bool locked;
        int lockedFor;
        bool elapsed;
    };
    // The lock has to be older than the 300 ms delay: 301 passes and 300 does not. The other rows
    // each break one condition: no target, a range of -1, no lock.
    const LockCase lockCases[] = {
        {true, 40, true, 301, true},  {true, 40, true, 300, false}, {false, 40, true, 301, false},
        {true, -1, true, 301, false}, {true, 40, false, 301, false},
    };
    for (const LockCase &c : lockCases) {
        finder->targetFound = c.found;
        finder->range = c.range;
        finder->locked = c.locked;
        // The age is set by moving the start back: at time 1000 a lock held for 301 ms began at
        // 699.
        finder->lockStartTime = cgameGlob->time - c.lockedFor;
        EXPECT_EQ(CG_RangeFinderDelayElapsed(0, cgameGlob), c.elapsed) << c.found << c.range << c.locked << c.lockedFor;
    }
    Dvar_SetFromStringByName("cg_rangeFinderColorChangeDelay", "0");
    *finder = saved;
}

// --- local entities ---

TEST(CgLocalEntities, TheOldestIsReusedClearedAndExpiredTracersAreFreed)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    CG_InitLocalEntities(0);
    localEntity_t *first = CG_AllocLocalEntity(0);
    // Marks the first entity, so the 0 read after reuse shows that the entry was cleared when it
    // was handed out again.
    first->endTime = 77;
    // Counts from 1 because the first entity is already taken; the loop leaves the pool exactly
    // full and the next request has to evict.
    for (int i = 1; i < CG_LOCAL_ENTITY_COUNT; ++i)
        CG_AllocLocalEntity(0);
    localEntity_t *reused = CG_AllocLocalEntity(0);
    EXPECT_EQ(reused, first);
    EXPECT_EQ(reused->endTime, 0);
    localEntity_t *active[CG_LOCAL_ENTITY_COUNT];
    EXPECT_EQ(CG_GetActiveLocalEntities(0, active, CG_LOCAL_ENTITY_COUNT), CG_LOCAL_ENTITY_COUNT);
    // The active list runs from oldest to newest, so the entity just handed out again has moved
    // from the front to the end.
    EXPECT_EQ(active[CG_LOCAL_ENTITY_COUNT - 1], reused);

    CG_InitLocalEntities(0);
    cgameGlob->time = 500;
    // At time 500 the first tracer is freed because an end time equal to now already counts as
    // over, and the second because its start at 600 is still ahead. Only the third is under way.
    struct Case {
        int trTime;
        int endTime;
        bool kept;
    } cases[] = {{400, 500, false}, {600, 900, false}, {400, 900, true}};
    for (const Case &c : cases) {
        localEntity_t *le = CG_AllocLocalEntity(0);
        le->leType = LE_MOVING_TRACER;
        le->pos.trType = TR_LINEAR;
        le->pos.trTime = c.trTime;
        le->endTime = c.endTime;
    }
    CG_AddLocalEntities(0);
    ASSERT_EQ(CG_GetActiveLocalEntities(0, active, CG_LOCAL_ENTITY_COUNT), 1);
    EXPECT_EQ(active[0]->endTime, 900);
    // Half a 0.5 s fade after 250 ms.
    active[0]->tracer.fadeTime = 0.5f;
    // The fade time is in seconds and trTime in milliseconds: 500 - 250 = 250 ms, and 0.25 / 0.5 =
    // 0.5.
    active[0]->pos.trTime = 250;
    EXPECT_FLOAT_EQ(CG_MovingTracerAlpha(cgameGlob, active[0]), 0.5f);
    CG_InitLocalEntities(0);
}

TEST(CgLocalEntities, AClientNumberMapsToTheLocalClientOnlyWhenItsActiveSnapshotShowsIt)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    const connstate_t savedState = CL_GetLocalClientConnectionState(0);
    // The cases point nextSnap at a snapshot on this stack, so the old pointer has to be restored
    // before the test returns.
    snapshot_t *savedNext = cgameGlob->nextSnap;
    snapshot_t snap{};
    snap.ps.clientNum = 3;
    struct Case {
        connstate_t state;
        bool haveSnap;
        int otherFlags;
        int clientNum;
        int expected;
    };
    // Either of the flag bits 2 and 4 is enough. The other rows each fail on one thing: another
    // client number, only bit 1 set, no snapshot, a connection not yet active.
    const Case cases[] = {
        {CA_ACTIVE, true, 2, 3, 0},      {CA_ACTIVE, true, 4, 3, 0},  {CA_ACTIVE, true, 6, 4, -1},
        {CA_ACTIVE, true, 1, 3, -1},     {CA_ACTIVE, false, 2, 3, -1}, {CA_PRIMED, true, 2, 3, -1},
    };
    for (const Case &c : cases) {
        CL_SetLocalClientConnectionState(0, c.state);
        snap.ps.otherFlags = c.otherFlags;
        cgameGlob->nextSnap = c.haveSnap ? &snap : nullptr;
        EXPECT_EQ(CG_LocalClientNumFromClientNum(c.clientNum), c.expected)
            << c.state << " " << c.haveSnap << " " << c.otherFlags << " " << c.clientNum;
    }
    cgameGlob->nextSnap = savedNext;
    CL_SetLocalClientConnectionState(0, savedState);
}

TEST(CgLocalEntities, QueuedLasersAreKeptToNinetySixAndTheFrameResetsTheList)
{
    CgHarness harness;
    harness.Init(0);
    CG_ResetIndicatorLists();
    // -1 and 5000 name no client entity.
    for (int entityNum : {0, 5, -1, 5000, 7})
        CG_QueueLaser(entityNum);
    for (int i = 0; i < CG_MAX_QUEUED_LASERS; ++i)
        CG_QueueLaser(100 + i);
    const uint16_t *queued = nullptr;
    ASSERT_EQ(CG_GetQueuedLasers(&queued), CG_MAX_QUEUED_LASERS);
    EXPECT_EQ(queued[0], 0);
    EXPECT_EQ(queued[1], 5);
    EXPECT_EQ(queued[2], 7);
    // The first loop left three entries (0, 5, 7), so 93 of the next 96 fit, numbered 100 to 192.
    // That is 100 + 96 - 4, and 193 to 195 are lost.
    EXPECT_EQ(queued[CG_MAX_QUEUED_LASERS - 1], 100 + CG_MAX_QUEUED_LASERS - 4) << "the last ones are dropped";

    // The frame empties the list before its entity pass, so last frame's queue is not drawn again.
    CgSnapshotFeed feed;
    feed.Add(100);
    feed.Add(200);
    // Queued outside a frame, as if left over from the last one; it must be gone when the frame is
    // done.
    CG_QueueLaser(9);
    ASSERT_EQ(CG_DrawActiveFrame(0, 100, 0, 0, 0, 1), 1);
    EXPECT_EQ(CG_GetQueuedLasers(&queued), 0);
    harness.Shutdown();
}

// --- ambient rooms ---

void DefineAmbient(const char *name, bool room, bool package, int trigger, int priority)
{
    // The package is handed over as raw bytes, so the fields are written at fixed offsets: the
    // room and package flags at 0 and 1, the trigger at 4, the priority at 36, the id at 116 and
    // the name at 120. The rest stays zero.
    uint8_t record[CG_AMBIENT_RECORD_SIZE] = {};
    record[0] = room;
    record[1] = package;
    const int16_t t = static_cast<int16_t>(trigger);
    std::memcpy(record + 4, &t, sizeof(t));
    // In the case table 99 stands for the byte 255, which loses even to a priority of 5.
    record[36] = priority == 99 ? 255 : static_cast<uint8_t>(priority);
    // The id comes from the first letter only, "a" giving 0x1061, so packages used together need
    // different first letters. The forced ids in the test are built the same way.
    const uint32_t id = 0x1000u + static_cast<uint32_t>(name[0]);
    std::memcpy(record + 116, &id, sizeof(id));
    std::memcpy(record + 120, name, std::strlen(name) + 1);
    CG_SetAmbientPackage(0, record, sizeof(record));
}

TEST(CgAmbient, PrioritiesPickTheRoomAndResetKeepsOnlyTheForcedPackage)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    const connstate_t savedState = CL_GetLocalClientConnectionState(0);
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    // With no view-locked entity the player hears from his own place, which is what the touch of
    // entity 0 relies on.
    cgameGlob->predictedPlayerState.viewlocked_entNum = ENTITYNUM_NONE;
    struct Case {
        int priorityA;
        int priorityB;
        int winner;
    } cases[] = {{99, 5, 1}, {5, 5, 0}, {7, 5, 0}};
    // The byte 255 loses to 5, a tie stays with the package defined first, and 7 beats 5.
    for (const Case &c : cases) {
        // Starts each case without packages, so that "a" is index 0 and "b" index 1 again and the
        // winner can be given as an index.
        cgameGlob->ambient = cg_ambient_t{};
        // The fresh struct has 0 as its applied room, which is a real index; the reset turns it
        // into -2, so a 0 after the update was really chosen.
        CG_ResetAmbient();
        DefineAmbient("a", true, true, 300, c.priorityA);
        DefineAmbient("b", true, true, 300, c.priorityB);
        // Entity 0, the player and its own listener, touches trigger 300.
        cgameGlob->ambient.touches[0] = {300, 0};
        cgameGlob->ambient.touchCount = 1;
        CG_SoundUpdateAmbient();
        const int best = cgameGlob->ambient.slots[0].appliedRoom;
        EXPECT_EQ(best, c.winner) << c.priorityA << " " << c.priorityB;
    }
    CG_ForceAmbientRoom(true, false, 0x1000u + 'a');
    CG_ForceAmbientPackage(true, false, 0x1000u + 'b');
    CG_ResetAmbient();
    EXPECT_EQ(cgameGlob->ambient.forcedRoomId, 0u);
    EXPECT_EQ(cgameGlob->ambient.forcedPackageId, 0x1000u + 'b');
    // -2 is the slot's value after a reset and cannot be mistaken for the index of a defined room.
    EXPECT_EQ(cgameGlob->ambient.slots[0].appliedRoom, -2);
    CL_SetLocalClientConnectionState(0, savedState);
}

// --- occlusion ---

TEST(CgOcclusion, OverrideBoxesLeaveTheirStretchesUntraced)
{
    CgHarness harness;
    const int savedCount = num_occlusion_overrides;
    num_occlusion_overrides = 1;
    occlusion_overrides[0] = {{-10.0f, -10.0f, -10.0f}, {10.0f, 10.0f, 10.0f}};
    // Both ends lie inside the box, so no stretch of the segment is left to trace.
    const vec3_t start = {-5.0f, 0.0f, 0.0f};
    const vec3_t end = {5.0f, 0.0f, 0.0f};
    uint32_t cache = 0;
    TraceResults result{};
    // A marker that a trace would overwrite.
    result.fraction = 0.25f;
    EXPECT_FALSE(CG_OcclusionTrace(&cache, start, end, CG_OCCLUSION_CONTENTS, &result));
    // Never traced: the result is as it was.
    EXPECT_FLOAT_EQ(result.fraction, 0.25f);
    num_occlusion_overrides = savedCount;
}

// Lanes along x from 0 to 100, each with its own wall; the two override boxes span every lane,
// crossed at [0.2, 0.8] and [0.3, 0.5].
BspMapBuilder OcclusionLanes()
{
    // The lanes are 100 units apart in y, and each wall reaches 5 units to either side of its
    // lane, so no wall touches a neighbour's segment. With x from 0 to 100, a wall's near face
    // divided by 100 is the fraction it should report.
    BspMapBuilder map;
    const int solid = map.AddMaterial("solid", 0, 1);
    std::vector<int> walls;
    walls.push_back(map.AddBrush({60, -5, -10}, {70, 5, 10}, solid));    // lane 0: inside the first box only
    walls.push_back(map.AddBrush({25, 95, -10}, {28, 105, 10}, solid));  // lane 100: between 0.2 and 0.3
    walls.push_back(map.AddBrush({10, 195, -10}, {12, 205, 10}, solid)); // lane 200: before the boxes
    walls.push_back(map.AddBrush({90, 295, -10}, {92, 305, 10}, solid)); // lane 300: after the boxes
    walls.push_back(map.AddBrush({35, 395, -10}, {45, 405, 10}, solid)); // lane 400: inside both boxes
    map.AddOneLeafWorld(walls);
    return map;
}

TEST(CgOcclusion, StretchesResumeAtTheLastExitAndReportTheWholeSegmentsFraction)
{
    BspLoadScope scope;
    scope.LoadMap(OcclusionLanes().Write());
    const int savedCount = num_occlusion_overrides;
    // In y the boxes run from -10 to 510, which covers the lanes from 0 to 500.
    const cg_occlusion_override_t twoBoxes[2] = {{{20.0f, -10.0f, -10.0f}, {80.0f, 510.0f, 10.0f}},
                                                 {{30.0f, -10.0f, -10.0f}, {50.0f, 510.0f, 10.0f}}};
    struct Case {
        const char *what;
        float lane;
        int boxes;
        bool blocked;
        float fraction; // of the whole segment, when blocked
    };
    // With both boxes only 0 to 0.2 and 0.5 to 1 are traced: tracing resumes at the exit of the
    // box entered last, even though the first box goes on to 0.8. Hits are scaled back to the
    // whole segment: on lane 300 the wall is 0.8 of the way along the last stretch, and 0.5 + 0.8
    // * 0.5 = 0.9.
    const Case cases[] = {
        {"no boxes: the whole segment", 0.0f, 0, true, 0.6f},
        {"resumed at 0.5, the second box's exit, inside the first box", 0.0f, 2, true, 0.6f},
        {"between 0.2 and 0.5: never traced", 100.0f, 2, false, 1.0f},
        {"the first stretch, 0 .. 0.2", 200.0f, 2, true, 0.1f},
        {"the last stretch, 0.5 .. 1", 300.0f, 2, true, 0.9f},
        {"inside both boxes", 400.0f, 2, false, 1.0f},
        {"no wall on the lane", 500.0f, 2, false, 1.0f},
    };
    for (const Case &c : cases) {
        num_occlusion_overrides = c.boxes;
        for (int i = 0; i < c.boxes; ++i)
            occlusion_overrides[i] = twoBoxes[i];
        const vec3_t start = {0.0f, c.lane, 0.0f};
        const vec3_t end = {100.0f, c.lane, 0.0f};
        // Cleared for each case, so that no brush remembered from another lane is tried first.
        uint32_t cache = 0;
        TraceResults result{};
        EXPECT_EQ(CG_OcclusionTrace(&cache, start, end, CG_OCCLUSION_CONTENTS, &result), c.blocked) << c.what;
        // The cache names the blocking brush, and 0 stands for none, so it must be set exactly
        // when the segment is blocked.
        EXPECT_EQ(cache != 0, c.blocked) << c.what;
        if (c.blocked) {
            EXPECT_NEAR(result.fraction, c.fraction, 1e-4f) << c.what;
        }
    }

    // A cached brush that still blocks answers at once and leaves the result as it was; one that
    // no longer does, or names no brush, is dropped and the segment walked.
    num_occlusion_overrides = 2;
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    const vec3_t end = {100.0f, 0.0f, 0.0f};
    uint32_t cache = 0;
    TraceResults result{};
    ASSERT_TRUE(CG_OcclusionTrace(&cache, start, end, CG_OCCLUSION_CONTENTS, &result));
    const uint32_t wall = cache;
    // A marker: if the segment were walked again, this would become 0.6.
    result.fraction = 0.25f;
    EXPECT_TRUE(CG_OcclusionTrace(&cache, start, end, CG_OCCLUSION_CONTENTS, &result));
    EXPECT_EQ(cache, wall);
    EXPECT_FLOAT_EQ(result.fraction, 0.25f);
    // Lane 500 has no wall, and the brush still cached from lane 0 is nowhere near it, so it has
    // to be dropped and the cache left at 0.
    const vec3_t open = {0.0f, 500.0f, 0.0f};
    const vec3_t openEnd = {100.0f, 500.0f, 0.0f};
    EXPECT_FALSE(CG_OcclusionTrace(&cache, open, openEnd, CG_OCCLUSION_CONTENTS, &result));
    EXPECT_EQ(cache, 0u);
    // The map has five walls, so 1000 names no brush. It has to be rejected, not used as an index,
    // and the walk then finds the real wall and writes the fraction.
    cache = 1000;
    EXPECT_TRUE(CG_OcclusionTrace(&cache, start, end, CG_OCCLUSION_CONTENTS, &result));
    EXPECT_EQ(cache, wall);
    EXPECT_NEAR(result.fraction, 0.6f, 1e-4f);
    num_occlusion_overrides = savedCount;
}

} // namespace

namespace {

// The frame's road: a naked-mode config string fades the scene over 3 s and a shell shock the
// player state names runs its time and ends with every effect stopped.
TEST(CgVisionFrame, TheFrameFadesTheNakedSetAndRunsAShockToItsEnd)
{
    CgHarness harness;
    // With 0 in one file and 1 in the other, the current value is the fraction of the fade itself
    // and can be compared directly with the sine below.
    harness.WriteFile("main_shared/vision/default.vision", "vc_LIB \"0 0 0 0\"\n");
    harness.WriteFile("main_shared/vision/dusk.vision", "vc_LIB \"1 1 1 1\"\n");
    // This is the shared table entry that the snapshots name by index 1, so it is changed in place
    // and its old content kept to be put back.
    shellshock_parms_t *parms = BG_GetShellshockParms(1);
    const shellshock_parms_t saved = *parms;
    *parms = shellshock_parms_t{};
    parms->lookControl.affect = true;
    parms->lookControl.fadeTime = 100;
    parms->lookControl.mouseSensitivity = 0.25f;
    parms->view.fadeTime = 3000;
    parms->view.kickRate = 0.01f;
    parms->view.kickRadius = 2.0f;
    parms->screenBlend.type = SHELLSHOCK_VIEWTYPE_BLURRED;
    parms->screenBlend.blurredFadeTime = 100;
    parms->screenBlend.blurredEffectTime = 10;
    harness.Init(0);
    CgSnapshotFeed feed;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // Each snapshot repeats the same start and duration, so the frames see one shock from 200 to
    // 700, not a new one every 100 ms.
    for (int t = 100; t <= 3300; t += 100) {
        CgFedSnapshot &s = feed.Add(t);
        s.ps.shellshockIndex = 1;
        s.ps.shellshockTime = 200;
        s.ps.shellshockDuration = 500;
    }
    ASSERT_EQ(CG_DrawActiveFrame(0, 100, 0, 0, 0, 1), 1);
    EXPECT_FLOAT_EQ(cgameGlob->visionSets.visionSetCurrent[VISIONSETMODE_NAKED].vc_LIB[0], 0.0f);
    harness.SetConfigString(CS_VISION_NAKED, "dusk 3000");
    // Sent as a server command, so the fade is started through command handling and not by calling
    // the handler directly as the tests above do.
    CgHarness::RunServerCommand("2 " + std::to_string(CS_VISION_NAKED));
    bool shaken = false;
    bool blurred = false;
    for (int t = 200; t <= 3300; t += 100) {
        ASSERT_EQ(CG_DrawActiveFrame(0, t, 0, 0, 0, 1), 1) << t;
        if (t < 700) {
            // While more than the 100 ms look fade remains, the scale is 0.25. At 600 exactly 100
            // ms remain, and 1 - 0.75 * 100 / 100 is still 0.25, so the fade has only reached its
            // first point.
            EXPECT_FLOAT_EQ(cgameGlob->shellshock.lookSensitivityScale, t < 600 ? 0.25f : 1.0f - 0.75f * (700 - t) / 100.0f) << t;
            // Gathered over the frames, as the kick may be at zero in any one of them; a single
            // frame that shows it is enough.
            shaken |= cgameGlob->shellshock.viewTilt[0] != 0.0f;
            blurred |= CG_GetScreenEffectRequests(0)->blurredBlend != 0;
        }
        // The start is read from the record because either the command or the next frame may have
        // set it. For a start of 100 the fade is exactly half way and the sine is 0.7071.
        if (t == 1600) {
            // The fade started with the config string, by the next frame at the latest.
            const int start = cgameGlob->visionSets.lerpData[VISIONSETMODE_NAKED].startTime;
            EXPECT_LE(start, 200);
            EXPECT_EQ(cgameGlob->visionSets.lerpData[VISIONSETMODE_NAKED].duration, 3000);
            const float c = std::sin(static_cast<float>(t - start) / 3000.0f * static_cast<float>(M_PI) / 2.0f);
            EXPECT_NEAR(cgameGlob->visionSets.visionSetCurrent[VISIONSETMODE_NAKED].vc_LIB[0], c, 1e-5f);
        }
    }
    EXPECT_TRUE(shaken);
    EXPECT_TRUE(blurred);
    // The fade began at 200 at the latest and so was over by 3200; the last frame at 3300 must
    // show the target's value exactly.
    EXPECT_FLOAT_EQ(cgameGlob->visionSets.visionSetCurrent[VISIONSETMODE_NAKED].vc_LIB[0], 1.0f);
    EXPECT_EQ(cgameGlob->visionSets.lerpData[VISIONSETMODE_NAKED].style, VISIONSETLERP_NONE);
    EXPECT_FLOAT_EQ(cgameGlob->shellshock.lookSensitivityScale, 1.0f);
    EXPECT_EQ(cgameGlob->shellshock.viewTilt[0], 0.0f);
    EXPECT_EQ(cgameGlob->shellshock.viewTilt[1], 0.0f);
    EXPECT_EQ(cgameGlob->shellshock.screenEffectActive, 0);
    // The client game is shut down before the table entry gets its old content back, so it never
    // runs with the parameters changed under it.
    harness.Shutdown();
    *parms = saved;
}

} // namespace
