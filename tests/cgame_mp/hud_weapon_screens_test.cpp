// The vehicle HUD's target table, the weapon screens of window 5 and the target highlights.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

#include "bgame/bg_weapon_attachments.h"
#include "cgame/cg_configstrings.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_target_highlight.h"
#include "compass_fixture.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_ui3d.h"
#include "cgame/cg_weapons.h"
#include "cgame_mp/cg_vehicle_hud.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "hud_weapons_fixture.h"
#include "qcommon/com_dobj.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "ui/ui_fonts.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

// Checks vehicle HUD drawing by setting config strings, entities and predicted player state,
// calling the draw functions and comparing the draws the test harness recorded. WeaponScreensTest
// adds the UI3D texture windows to the compass fixture, and HeldScreenTest builds on it with a
// font and registered weapons. ViewModelWithBone supplies a view model for the screens that read a
// bone. HighlightTest starts from the compass fixture directly and sets up a remote-camera view.
// The recorder gathers draws until it is cleared, so tests that draw several times call Clear
// before each pass.
class WeaponScreensTest : public CompassTest {
protected:
    void SetUp() override
    {
        CompassTest::SetUp();
        // UI3D state is global and may already be up. Only the instance that starts it sets
        // m_ownsUi3d, so TearDown does not shut down a system that someone else still uses.
        if (!g_ui3dStatus.initialized) {
            R_UI3D_Init(512, 512, 0, nullptr);
            m_ownsUi3d = true;
        }
    }
    void TearDown() override
    {
        // Goes down in the reverse order of SetUp, while the base fixture is still in place.
        if (m_ownsUi3d)
            R_UI3D_Shutdown();
        CompassTest::TearDown();
    }
    bool m_ownsUi3d = false;
};

TEST_F(WeaponScreensTest, TargetStringsFillTheirRecordsAndAClearedStringOnlyEmptiesTheEntity)
{
    struct Case {
        const char *text;
        int entity;
        float offset[3];
        int material;
        int offscreen;
        int flags;
    };
    // Fields missing from the text read as entity 1023, material -1 and zero offsets. An entity
    // out of range, such as 5000 or -3, becomes 1023. An offset with a NaN or only two numbers is
    // dropped whole: "nan 1 1" gives 0 0 0, not 0 1 1. The flags are not compared in the record
    // but in the parser's return value.
    const Case cases[] = {
        {"ent\\12", 12, {0, 0, 0}, -1, -1, 0},
        {"ent\\7\\offs\\1 2 3\\mat\\4\\offmat\\5\\flags\\6", 7, {1, 2, 3}, 4, 5, 6},
        // Values from the server the records cannot take.
        {"ent\\1023", 1023, {0, 0, 0}, -1, -1, 0},
        {"ent\\5000\\offs\\nan 1 1", 1023, {0, 0, 0}, -1, -1, 0},
        {"ent\\-3\\offs\\1 2", 1023, {0, 0, 0}, -1, -1, 0},
        {"mat\\2", 1023, {0, 0, 0}, 2, -1, 0},
    };
    for (const Case &c : cases) {
        // The config string's distance from CS_VEHICLE_HUD is the index into the target table, so
        // string +3 fills record 3.
        SetConfigString(CS_VEHICLE_HUD + 3, c.text);
        EXPECT_EQ(c.flags, CG_ParseTargetConfigString(0, CS_VEHICLE_HUD + 3)) << c.text;
        const CgTarget &target = CG_GetTargets(0)[3];
        EXPECT_EQ(c.entity, target.entityNum) << c.text;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.offset[i], target.offset[i]) << c.text;
        EXPECT_EQ(c.material, target.materialIndex) << c.text;
        EXPECT_EQ(c.offscreen, target.offscreenMaterialIndex) << c.text;
    }
    SetConfigString(CS_VEHICLE_HUD + 3, "ent\\9\\offs\\4 5 6\\mat\\8");
    CG_ParseTargetConfigString(0, CS_VEHICLE_HUD + 3);
    SetConfigString(CS_VEHICLE_HUD + 3, "");
    CG_ParseAllTargetConfigStrings(0);
    const CgTarget &cleared = CG_GetTargets(0)[3];
    // Only the entity number says that a record is unused. The offset and material of the last
    // target stay behind, so code that reads them must look at entityNum first.
    EXPECT_EQ(1023, cleared.entityNum);
    EXPECT_EQ(5.0f, cleared.offset[1]);
    EXPECT_EQ(8, cleared.materialIndex);
    // The table holds 32 records, 0 to 31, so 32 is the first index that must raise the drop
    // error.
    EXPECT_EQ("targetIndex doesn't index MAX_TARGETS\n\t32 not in [0, 32)",
              DropError([] { CG_ParseTargetConfigString(0, CS_VEHICLE_HUD + 32); }));
}

TEST_F(WeaponScreensTest, AWeaponWithoutAScreenSwitchesWindowFiveOff)
{
    // The window is opened at full size first. Without that, a width of 0 below could simply mean
    // that it had never been set up.
    R_UI3D_SetupTextureWindow(CG_WEAPON_SCREEN_WINDOW, 0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(g_ui3dStatus.targetWidth, R_UI3D_GetTextureWindow(CG_WEAPON_SCREEN_WINDOW)->width);
    CG_DrawWeaponDynamicTextures(0);
    const GfxUI3DTextureWindow *window = R_UI3D_GetTextureWindow(CG_WEAPON_SCREEN_WINDOW);
    EXPECT_EQ(0, window->width);
    EXPECT_EQ(0, window->height);
    EXPECT_TRUE(Draws().Draws().empty());
    // -1 means that no window is on the stack, so a window pushed during the call and not popped
    // again would fail here.
    EXPECT_EQ(-1, R_UI3D_TopWindow(R_UI3D_GetWindowStack()));
}

TEST_F(WeaponScreensTest, LauncherRangeReadsDashesWithoutTargets)
{
    char text[CG_WEAPON_SCREEN_TEXT_SIZE];
    struct Case {
        float distance;
        const char *text;
    };
    // A negative or infinite distance means there is no target. 1200 units read as 100, which
    // makes one step 12 units; 6 units are half a step and still read 0000.
    const Case cases[] = {{-1.0f, "----"}, {INFINITY, "----"}, {1200.0f, "0100"}, {6.0f, "0000"}};
    for (const Case &c : cases) {
        CG_FormatLauncherRange(c.distance, text, sizeof(text));
        EXPECT_STREQ(c.text, text) << c.distance;
    }
}

TEST_F(WeaponScreensTest, TacticalInsertionReadsTheReferenceAndMovesWithTheView)
{
    // The reference is passed as x, y, longitude, latitude, while the query below returns latitude
    // first. Swapping the two would still compile.
    CG_SetMapLatLong(0, 1000.0f, 2000.0f, 13.4f, 52.5f);
    float latitude, longitude;
    CG_TacticalInsertionLatLong(0, 1000.0f, 2000.0f, &latitude, &longitude);
    EXPECT_FLOAT_EQ(52.5f, latitude);
    EXPECT_FLOAT_EQ(13.4f, longitude);
    CG_TacticalInsertionLatLong(0, 2000.0f, 2000.0f, &latitude, &longitude);
    // Moving along x changes the latitude. 1000 units of one inch are 25.4 m, and at about 111,000
    // m per degree that is 0.000229 degrees. Floats near 52.5 lie about 0.0000038 apart, so this
    // tolerance lets through a single float value, 60 steps above 52.5.
    EXPECT_NEAR(0.000229f, latitude - 52.5f, 0.000001f);
    char text[CG_WEAPON_SCREEN_TEXT_SIZE];
    // The sign picks the letter and is not printed: -1.5 takes the second letter, S. The number is
    // padded to ten characters, which keeps the letter in the same column for both readings.
    CG_FormatLatLong(-1.5f, 'N', 'S', text, sizeof(text));
    EXPECT_STREQ("  1.500000S", text);
    CG_FormatLatLong(13.4f, 'E', 'W', text, sizeof(text));
    EXPECT_STREQ(" 13.400000E", text);
}

TEST_F(WeaponScreensTest, ResetRangefinderHasNoRangeAndChecksVisibility)
{
    CG_ResetRangefinder(0);
    const CgRangefinder *finder = CG_GetRangefinder(0);
    EXPECT_EQ(-1, finder->range);
    EXPECT_FALSE(finder->targetFound);
    EXPECT_TRUE(finder->checkVisibility);
    EXPECT_TRUE(finder->active);
    // Without the rangefinder attachment the update only drops a lock.
    CG_UpdateRangefinder(0);
    // The pointer was fetched before the update and is read again here, so it must refer to the
    // live record and not to a snapshot.
    EXPECT_FALSE(finder->locked);
    EXPECT_EQ(-1, finder->range);
}

// A view model of two bones, the second named and placed as given, for the time it lives.
class ViewModelWithBone {
public:
    // Quaternion parts are 16-bit fractions in which 32767 stands for 1, so {0, 0, 0, 32767} is no
    // rotation. m_hadStrings is set in the initializer list, before DObj_InitStrings runs in the
    // body; read any later, it could no longer tell whether the strings were up beforehand.
    ViewModelWithBone(const char *bone, const std::array<int16_t, 4> &quat, const XModelVec3 &trans)
        : m_hadStrings(g_empty != 0)
    {
        DObj_InitStrings();
        Com_InitDObj();
        m_skelMemory.emplace();
        m_model.NameBones({"tag_origin", bone});
        m_model.Local(1, quat, trans);
        DObjModel dobjModel{};
        dobjModel.model = m_model.Get();
        // A fatal ASSERT cannot be used in a constructor because it returns a value-less return
        // from the function, so a failed creation is only reported here.
        EXPECT_NE(nullptr, Com_ClientDObjCreate(&dobjModel, 1, nullptr, CG_GetViewModelDObjHandle(0), 0));
    }
    ~ViewModelWithBone()
    {
        // Undoes the constructor backwards: the object goes before the model's bone names, and the
        // skeleton memory before the DObj system. The strings are shut down only if this instance
        // started them.
        Com_SafeClientDObjFree(CG_GetViewModelDObjHandle(0), 0);
        m_model.ReleaseNames();
        m_skelMemory.reset();
        Com_ShutdownDObj();
        if (!m_hadStrings)
            DObj_ShutdownStrings();
    }
    // A copy would run the same cleanup a second time on the one client object and the shared
    // systems.
    ViewModelWithBone(const ViewModelWithBone &) = delete;
    ViewModelWithBone &operator=(const ViewModelWithBone &) = delete;

private:
    bool m_hadStrings;
    InMemoryModel m_model{2, "cgw_screen_bone_model"};
    // Optional, so that the scope can begin after Com_InitDObj and end before Com_ShutdownDObj
    // instead of following the lifetime of the member.
    std::optional<SkelMemoryScope> m_skelMemory;
};

// The weapon screens of a held weapon, with the screens' font.
class HeldScreenTest : public WeaponScreensTest {
protected:
    void SetUp() override
    {
        WeaponScreensTest::SetUp();
        // The global is pointed at a font inside the fixture, so TearDown has to put the old
        // pointer back before the fixture is destroyed.
        m_savedFont = g_uiFonts.normal;
        g_uiFonts.normal = &m_font;
    }
    void TearDown() override
    {
        g_uiFonts.normal = m_savedFont;
        WeaponScreensTest::TearDown();
    }
    // The name serves as both internal and display name. Only the pointer is stored, so pass a
    // literal or a string that outlives m_weapons.
    void HoldWeapon(const char *name)
    {
        WeaponDef *def = nullptr;
        Cg().predictedPlayerState.weapon = m_weapons.Add(name, &def);
    }
    // Keeps the drawing order and returns copies, which stay valid after the recorder is cleared.
    // A text's shadow is a draw of its own and is counted too.
    std::vector<RecordedDraw> Texts() const
    {
        std::vector<RecordedDraw> texts;
        for (const RecordedDraw &d : m_recorder->Draws())
            if (!d.text.empty())
                texts.push_back(d);
        return texts;
    }
    // Destroyed after TearDown has run. By then the weapon table may already be emptied, a case
    // its destructor checks for before it removes entries.
    HudTestWeapons m_weapons;
    Font *m_savedFont = nullptr;
};

// The PDA hacker searches until the player hacks; then its bar grows from 11 to 128 pixels and
// the text says so.
TEST_F(HeldScreenTest, ThePdaHackerShowsTheHackingProgress)
{
    HoldWeapon("pda_hack_mp");
    const Material *white = Material_Register("white", 7, true, -1);
    // The bar is 128 pixels times the progress: 0.5 gives 64, and 3.0 is held at 128. NaN has to
    // count as not hacking, with no bar at all.
    struct Case {
        float progress;
        const char *text;
        float bar; // 0: none
    } cases[] = {{0.0f, "MP_PDA_SEARCHING", 0.0f}, {0.5f, "MP_PDA_HACKING", 64.0f},
                 {1.0f, "MP_PDA_HACKING", 128.0f}, {3.0f, "MP_PDA_HACKING", 128.0f},
                 {std::nanf(""), "MP_PDA_SEARCHING", 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progress);
        Cg().hudState.pdaHackProgress = c.progress;
        Draws().Clear();
        ASSERT_TRUE(CG_DrawPDAHackerHUD(0));
        const std::vector<RecordedDraw> texts = Texts();
        ASSERT_FALSE(texts.empty());
        // Compares the last text drawn, and only its beginning, so anything that follows the key
        // is ignored.
        EXPECT_EQ(0u, texts.back().text.find(c.text));
        float bar = 0.0f;
        // The bar is recognised by its white material, its lack of text and its height of 16. If
        // nothing matches, the width stays 0, which is what the searching cases expect.
        for (const RecordedDraw &d : Draws().Draws())
            if (d.material == white && d.text.empty() && d.h == 16.0f)
                bar = d.w;
        EXPECT_FLOAT_EQ(c.bar, bar);
    }
    Cg().hudState.pdaHackProgress = 0.0f;
}

// Jammed by an EMP, the PDA hacker's screen is only cleared with the clear pass's material.
TEST_F(HeldScreenTest, AJammedPdaHackerOnlyClearsItsScreen)
{
    HoldWeapon("pda_hack_mp");
    // Bit 6 is 0x40, the same EMP flag that the highlight test at the end sets.
    Cg().predictedPlayerState.otherFlags |= 1 << 6;
    ASSERT_TRUE(CG_DrawPDAHackerHUD(0));
    Cg().predictedPlayerState.otherFlags &= ~(1 << 6);
    ASSERT_EQ(1u, Draws().Draws().size());
    const RecordedDraw &clear = Draws().Draws()[0];
    EXPECT_EQ(Material_Register("ui3d_clear", 7, true, -1), clear.material);
    EXPECT_FLOAT_EQ(128.0f, clear.w);
    EXPECT_FLOAT_EQ(256.0f, clear.h);
}

// The tactical insertion reads out in the extra-small font (text style 7) at 2 x 20 / its height.
TEST_F(HeldScreenTest, TheTacticalInsertionReadsOutInItsOwnFont)
{
    HoldWeapon("tactical_insertion_mp");
    Font readOut = m_font;
    readOut.fontName = "fonts/read_out_test";
    readOut.pixelHeight = 10;
    Font *saved = g_uiFonts.extraSmall;
    g_uiFonts.extraSmall = &readOut;
    ASSERT_TRUE(CG_DrawTacticalInsertionHUD(0));
    // Restored before the assertions, since a failing ASSERT leaves the function at once and the
    // global would keep pointing at a dead local.
    g_uiFonts.extraSmall = saved;
    const std::vector<RecordedDraw> texts = Texts();
    ASSERT_EQ(4u, texts.size()) << "latitude and longitude, each with its shadow";
    for (const RecordedDraw &d : texts) {
        EXPECT_EQ(&readOut, d.font) << d.text;
        EXPECT_FLOAT_EQ(2.0f * 20.0f / 10.0f, d.xScale) << d.text;
    }
}

// The ballistic computer's weapon name is scaled down to fit between its 8-pixel margins.
TEST_F(HeldScreenTest, TheBallisticComputersNameFitsItsScreen)
{
    WeaponDef *def = nullptr;
    const Weapon weapon = m_weapons.Add("bcpu_rifle_mp", &def);
    // Variant returns the very record that was registered, so the attachment mask here and the
    // display name in the loop can change without registering the weapon again.
    m_weapons.Variant(weapon).defaultAttachmentMask = 1u << CG_ATTACHMENT_SWAYREDUC;
    Cg().predictedPlayerState.weapon = weapon;
    // The long name has 24 characters of 10 pixels, 240 in all. The screen leaves 128 - 2 x 8 =
    // 112, so the scale is 112 / 240, about 0.467. "AB" would fit at a far larger scale and is
    // held at 0.5.
    struct Case {
        const char *name;
        float scale; // of the text, at most 0.5 x 20 / 20
    } cases[] = {{"AB", 0.5f}, {"A RATHER LONG RIFLE NAME", 112.0f / (24 * 10)}};
    for (const Case &c : cases) {
        m_weapons.Variant(weapon).szDisplayName = c.name;
        Draws().Clear();
        ASSERT_TRUE(CG_DrawBallisticCpuHUD(0));
        float scale = -1.0f;
        for (const RecordedDraw &d : Texts())
            if (d.text == c.name)
                scale = d.xScale;
        EXPECT_NEAR(c.scale, scale, 0.0001f) << c.name;
    }
}

// A cube-map shot draws no weapon: the screen of the weapon in hand is not drawn either.
TEST_F(HeldScreenTest, ACubeMapShotSwitchesWindowFiveOffEvenWithAScreen)
{
    HoldWeapon("fhj18_mp");
    Cg().cubemapShot = 1;
    CG_DrawWeaponDynamicTextures(0);
    Cg().cubemapShot = 0;
    EXPECT_EQ(0, R_UI3D_GetTextureWindow(CG_WEAPON_SCREEN_WINDOW)->width);
    EXPECT_TRUE(Draws().Draws().empty());
    // The same weapon without the cube-map shot opens the window at full width, which proves that
    // the shot and not the weapon had switched it off.
    CG_DrawWeaponDynamicTextures(0);
    EXPECT_EQ(g_ui3dStatus.targetWidth, R_UI3D_GetTextureWindow(CG_WEAPON_SCREEN_WINDOW)->width);
}

// The launcher's lock-required text rises from transparent to full over each blink interval,
// counted from the frame the lock state asked for a lock.
TEST_F(HeldScreenTest, TheLauncherBlinksLockRequiredFromTheMomentItIsAsked)
{
    HoldWeapon("fhj18_mp");
    Cg().predictedPlayerState.weapLockFlags = 10;
    // Returns the alpha of the first lock text, or -1 if none was drawn. Each call also moves the
    // blink state on, because the draw function remembers when the request began.
    auto lockTextAlpha = [&]() {
        Draws().Clear();
        EXPECT_TRUE(CG_DrawFhj18HUD(0));
        for (const RecordedDraw &d : Texts())
            if (d.text.find("LOCKON") != std::string::npos)
                return d.colour[3];
        return -1.0f;
    };
    Cg().time = 10000;
    EXPECT_NEAR(0.0f, lockTextAlpha(), 0.01f);
    Cg().time = 10300;
    EXPECT_NEAR(0.5f, lockTextAlpha(), 0.01f) << "half of the default 600 ms";
    Cg().time = 10600;
    // 600 ms after the start a full interval has passed, so the alpha wraps back to 0 instead of
    // staying at 1.
    EXPECT_NEAR(0.0f, lockTextAlpha(), 0.01f);
    // Another lock state ends the blink; the next request starts it again.
    Cg().predictedPlayerState.weapLockFlags = 0;
    EXPECT_EQ(-1.0f, lockTextAlpha());
    Cg().predictedPlayerState.weapLockFlags = 10;
    // The time is chosen so that only a fresh start gives 0. Counted from the old start at 10000
    // it would be 250 ms into an interval, alpha about 0.42; counted from time 0 it would be 50 ms
    // in, about 0.08.
    Cg().time = 20450;
    EXPECT_NEAR(0.0f, lockTextAlpha(), 0.01f);
    Cg().predictedPlayerState.weapLockFlags = 0;
    // Called only for its effect: a draw without the lock request ends the blink, so its start
    // time is not carried into a later test.
    lockTextAlpha();
}

// A loaded launcher shows the ammo picture; an empty one does not.
TEST_F(HeldScreenTest, TheLauncherShowsItsRoundWhileTheClipHoldsOne)
{
    HoldWeapon("fhj18_mp");
    player_state_t &ps = Cg().predictedPlayerState;
    // The reserve is always 3, so only the clip can make a difference. The picture is recognised
    // by its place and width, and each match adds 1.
    auto ammoPictures = [&](int clip) {
        HudTestWeapons::Hold(ps, 0, ps.weapon, clip, 3);
        Draws().Clear();
        EXPECT_TRUE(CG_DrawFhj18HUD(0));
        int count = 0;
        for (const RecordedDraw &d : Draws().Draws())
            count += d.x == 336.0f && d.y == 400.0f && d.w == 64.0f;
        return count;
    };
    EXPECT_EQ(1, ammoPictures(1));
    EXPECT_EQ(0, ammoPictures(0)) << "the reserve alone shows no round";
    HudTestWeapons::Hold(ps, 0, Weapon{0}, 0, 0);
}

// The launcher's markers are placed through the view model's "tag_hud" bone: with the bone 10
// units above the view, a target straight ahead sits below the screen's middle.
TEST_F(HeldScreenTest, TheLauncherMarksTargetsThroughTheHudBone)
{
    HoldWeapon("fhj18_mp");
    centity_t *target = PutEntity(40, ET_VEHICLE, 0.0f, 0.0f);
    Vec3Set(target->pose.origin, 200.0f, 0.0f, 0.0f);
    SetConfigString(CS_VEHICLE_HUD, "ent\\40");
    CG_ParseTargetConfigString(0, CS_VEHICLE_HUD);
    Cg().predictedPlayerState.weapLockFlags = 1;
    Cg().predictedPlayerState.weapLockedEntnum = 40; // locked: no sight line needed
    auto markerTop = [&]() {
        Draws().Clear();
        EXPECT_TRUE(CG_DrawFhj18HUD(0));
        // The marker is found by its width, 0.15 x 512 = 76.8. -1 means that no marker was drawn.
        for (const RecordedDraw &d : Draws().Draws())
            if (d.w == 76.8f)
                return d.y;
        return -1.0f;
    };
    const float throughView = markerTop();
    // Half the marker is 0.075 x 512 = 38.4, so one centred on 256 has its top at 217.6.
    EXPECT_FLOAT_EQ((0.5f - 0.075f) * 512.0f, throughView) << "no view model: the view's own frame";

    {
        const ViewModelWithBone viewModel("tag_hud", {0, 0, 0, 32767}, {0.0f, 0.0f, 10.0f});
        // The view model is put exactly at the eye and left unturned, so the bone's 10 units are
        // the only thing that can move the marker.
        Vec3Copy(Cg().refdef.vieworg, Cg().viewModelPose.origin);
        Vec3Set(Cg().viewModelPose.angles, 0.0f, 0.0f, 0.0f);
        // Screen y grows downwards. Seen from 10 units higher, a target 200 units away lies about
        // 3 degrees below the middle, so its top must be larger.
        EXPECT_GT(markerTop(), throughView + 1.0f);
    }
}

// The ballistic computer's level bar follows the pitch of the view model's "tag_bcpu" bone: a
// short mark in the middle while level, a bar down from 69 while the bone points down.
TEST_F(HeldScreenTest, TheBallisticComputersBarFollowsItsBonesPitch)
{
    WeaponDef *def = nullptr;
    const Weapon weapon = m_weapons.Add("bcpu_rifle_mp", &def);
    m_weapons.Variant(weapon).defaultAttachmentMask = 1u << CG_ATTACHMENT_SWAYREDUC;
    Cg().predictedPlayerState.weapon = weapon;
    // Checks the setup first, so that a mask that did not take effect is not mistaken for a
    // drawing error.
    ASSERT_TRUE(BG_WeaponHasAttachment(weapon, CG_ATTACHMENT_SWAYREDUC));
    const Material *white = Material_Register("white", 7, true, -1);
    // The level bar is the white draw without text that is 4 wide. Both results stay at -1 if
    // there is none.
    auto bar = [&](float *y, float *h) {
        Draws().Clear();
        EXPECT_TRUE(CG_DrawBallisticCpuHUD(0));
        *y = *h = -1.0f;
        for (const RecordedDraw &d : Draws().Draws())
            if (d.material == white && d.text.empty() && d.w == 4.0f) {
                *y = d.y;
                *h = d.h;
            }
    };
    float y, h;
    bar(&y, &h);
    // 60 plus half the height of 8 puts the level mark's middle at 64.
    EXPECT_FLOAT_EQ(60.0f, y) << "no view model: level";
    EXPECT_FLOAT_EQ(8.0f, h);
    // 20 degrees about the bone's y axis: its forward points down.
    const ViewModelWithBone viewModel("tag_bcpu", {0, 5690, 0, 32270}, {0.0f, 0.0f, 0.0f});
    // With the pose unturned, the pitch is the bone's own. A quaternion holds the half angle: sin
    // 10 and cos 10 degrees times 32767 are about 5690 and 32269.
    Vec3Set(Cg().viewModelPose.angles, 0.0f, 0.0f, 0.0f);
    bar(&y, &h);
    EXPECT_FLOAT_EQ(69.0f, y);
    // Rounding to 16 bits leaves the angle slightly below 20 degrees. The cast cuts it to 19, so
    // the bar is 247 high and not 260.
    EXPECT_FLOAT_EQ(19.0f * 13.0f, h) << "int(pitch) x 13, the pitch just under 20";
}

class HighlightTest : public CompassTest {
protected:
    void SetUp() override
    {
        CompassTest::SetUp();
        Cg().refdef.fov_x = 90.0f;
        // The remote-camera bit, without which enemies are not marked; the gate cases further down
        // clear it to show that.
        Cg().predictedPlayerState.eFlags2 = static_cast<int32_t>(0x10000000u);
        Cg().predictedPlayerState.viewlocked_entNum = 1023;
    }
};

TEST_F(HighlightTest, SizeScalesWithDistanceAndFieldOfViewUpToTheCap)
{
    // At 2000 units and 90 degrees the formula gives 0.05 x 2500 x 0.5 = 62.5. Halving the field
    // of view doubles that to 125, which the cap brings down to 90.
    struct Case {
        float distance;
        float fov;
        float size;
    };
    // 100 / distance x 2500 x 45 / fov, at most 90.
    const Case cases[] = {{100.0f, 90.0f, 90.0f}, {2000.0f, 90.0f, 62.5f}, {2000.0f, 45.0f, 90.0f},
                          {5000.0f, 90.0f, 25.0f}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(c.size, CG_HighlightSize(c.distance, c.fov)) << c.distance << " " << c.fov;
}

TEST_F(HighlightTest, EnemiesAreMarkedAboveTheirStanceOnlyThroughTheRemoteCamera)
{
    // The arguments are client, team, x and y. Client 3 is on team 2 and client 4 on team 1, the
    // local player's side here.
    centity_t *enemy = PutPlayer(3, 2, 100.0f, 0.0f);
    enemy->nextState.lerp.eFlags = 0x4;
    PutPlayer(4, 1, 100.0f, 10.0f);
    float colour[4] = {1, 0, 0, 1};
    CG_OwnerDraw(0, nullptr, 0, 0, 10, 10, 0, 0, 335, 0, colour, nullptr);
    ASSERT_EQ(1u, Draws().Draws().size()) << "the teammate is not marked";
    const RecordedDraw &draw = Draws().Draws()[0];
    const ScreenPlacement *placement = ScrPlace_GetView(0);
    // The distance runs to the raised mark, not to the origin: about 103.1 units. The uncapped
    // size would be over 1200, so the mark is drawn at the cap of 90.
    const float distance = std::sqrt(100.0f * 100.0f + 25.0f * 25.0f);
    const float size = CG_HighlightSize(distance, 90.0f);
    EXPECT_FLOAT_EQ(placement->realToVirtualScale[0] * 0.5f * size, draw.w);
    // Crouched: 25 units above the origin, so above the screen's centre line.
    EXPECT_LT(draw.y + draw.h * 0.5f, 240.0f);

    struct Gate {
        const char *what;
        int32_t eFlags2;
        int32_t eFlags;
    };
    // Each gate breaks one condition alone. The turret case keeps the remote-camera bit, so only
    // the 0x100 flag can be what stops the marks.
    const Gate gates[] = {{"no remote camera", 0, 0}, {"a turret user", static_cast<int32_t>(0x10000000u), 0x100}};
    for (const Gate &g : gates) {
        Draws().Clear();
        Cg().predictedPlayerState.eFlags2 = g.eFlags2;
        Cg().predictedPlayerState.eFlags = g.eFlags;
        CG_DrawEnemyHighlights(0, nullptr, colour);
        EXPECT_TRUE(Draws().Draws().empty()) << g.what;
    }
}

// Id 409 marks only the enemies the client game has flagged; never a teammate, flag or not.
TEST_F(HighlightTest, OnlyFlaggedEnemiesGetTheFlaggedHighlight)
{
    PutPlayer(3, 2, 100.0f, 0.0f);
    PutPlayer(5, 2, 100.0f, 30.0f);
    PutPlayer(4, 1, 100.0f, -30.0f);
    float colour[4] = {1, 0, 0, 1};
    CgHudGlobals &hud = Cg().hudState;
    struct Case {
        const char *what;
        bool flag3, flag5, flag4;
        size_t drawn;
    } cases[] = {
        {"none flagged", false, false, false, 0},
        {"one enemy", true, false, false, 1},
        {"both enemies", true, true, false, 2},
        {"a flagged teammate", false, false, true, 0},
    };
    // The flags are indexed by client number and are all written in each pass, so no case depends
    // on the one before it.
    for (const Case &c : cases) {
        hud.highlightFlagged[3] = c.flag3;
        hud.highlightFlagged[5] = c.flag5;
        hud.highlightFlagged[4] = c.flag4;
        Draws().Clear();
        CG_OwnerDraw(0, nullptr, 0, 0, 10, 10, 0, 0, 409, 0, colour, nullptr);
        EXPECT_EQ(c.drawn, Draws().Draws().size()) << c.what;
    }
    // Looking through a missile the flagged marks stay off.
    hud.highlightFlagged[3] = 1;
    // Enemy 3 is still flagged and was drawn in the cases above, so an empty result must come from
    // the view being locked to a missile.
    PutEntity(100, ET_MISSILE, 50.0f, 0.0f);
    Cg().predictedPlayerState.viewlocked_entNum = 100;
    Draws().Clear();
    CG_OwnerDraw(0, nullptr, 0, 0, 10, 10, 0, 0, 409, 0, colour, nullptr);
    EXPECT_TRUE(Draws().Draws().empty());
    // hud is a reference, so this resets the client game's own HUD state and not a local copy.
    hud = CgHudGlobals{};
}

// Through a fully aimed rangefinder scope the scope's own read-out replaces the highlights.
TEST_F(HighlightTest, AFullyAimedRangefinderTakesTheHighlightsAway)
{
    HudTestWeapons weapons;
    WeaponDef *def = nullptr;
    const Weapon weapon = weapons.Add("rangefinder_rifle_mp", &def);
    player_state_t &ps = Cg().predictedPlayerState;
    ps.weapon = weapon;
    // Only the rangefinder together with an aim of exactly 1 blocks the highlights. 0.99 still
    // allows them, and so does a full aim without the attachment.
    struct Case {
        bool rangefinder;
        float aim;
        bool allowed;
    } cases[] = {{true, 0.0f, true}, {true, 0.99f, true}, {true, 1.0f, false}, {false, 1.0f, true}};
    for (const Case &c : cases) {
        weapons.Variant(weapon).defaultAttachmentMask = c.rangefinder ? 1u << CG_ATTACHMENT_RANGEFINDER : 0u;
        ps.fWeaponPosFrac = c.aim;
        for (int ownerDraw : {335, 409})
            EXPECT_EQ(c.allowed, CG_HighlightsAllowed(0, ownerDraw)) << c.rangefinder << " " << c.aim << " " << ownerDraw;
    }
    // The weapon is taken out of the player state before the local weapons object goes out of
    // scope and removes it from the table.
    ps.weapon = Weapon{};
    ps.fWeaponPosFrac = 0.0f;
}

TEST_F(HighlightTest, UnderAnEmpNothingIsHighlighted)
{
    PutPlayer(3, 2, 100.0f, 0.0f);
    // The local player, seen through the remote camera from behind.
    PutPlayer(0, 1, 100.0f, -20.0f);
    float colour[4] = {1, 0, 0, 1};
    // Shows first that these ids do draw, since otherwise the empty results under an EMP would
    // prove nothing. 409 is left out because no enemy is flagged here and it would be empty
    // anyway.
    const int ownerDraws[] = {335, 410, 391};
    for (int ownerDraw : ownerDraws) {
        Draws().Clear();
        CG_OwnerDraw(0, nullptr, 0, 0, 10, 10, 0, 0, ownerDraw, 0, colour, nullptr);
        EXPECT_FALSE(Draws().Draws().empty()) << "without an EMP " << ownerDraw << " draws";
    }
    struct Jam {
        const char *what;
        int32_t otherFlags;
        bool forced;
    };
    // Either source is enough by itself. Both are written for each case, so the flag from the
    // first is gone when the dvar is tested.
    const Jam jams[] = {{"the player state's EMP flag", 0x40, false}, {"cg_forceEmp", 0, true}};
    for (const Jam &j : jams) {
        Cg().predictedPlayerState.otherFlags = j.otherFlags;
        SetBoolDvar("cg_forceEmp", j.forced);
        EXPECT_TRUE(CG_IsEmpActive(0)) << j.what;
        for (int ownerDraw : {335, 410, 409, 391}) {
            Draws().Clear();
            CG_OwnerDraw(0, nullptr, 0, 0, 10, 10, 0, 0, ownerDraw, 0, colour, nullptr);
            EXPECT_TRUE(Draws().Draws().empty()) << j.what << " " << ownerDraw;
            EXPECT_FALSE(CG_HighlightsAllowed(0, ownerDraw)) << j.what << " " << ownerDraw;
        }
    }
    // Other flag bits are no EMP.
    Cg().predictedPlayerState.otherFlags = ~0x40;
    SetBoolDvar("cg_forceEmp", false);
    // ~0x40 sets every bit except the EMP one, so a test for any nonzero flags would fail here.
    EXPECT_FALSE(CG_IsEmpActive(0));
    Cg().predictedPlayerState.otherFlags = 0;
}

} // namespace
