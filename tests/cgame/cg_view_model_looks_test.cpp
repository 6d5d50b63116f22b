// The drawn view weapon's looks: the shader parameters of the local player's constant set (ammo,
// EMP, aim fraction, charge level, sonar view, heat), the weapon options' constants, the EMP
// start and end times and the infrared render flags it goes to the scene with.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../cgame_mp/hud_fixture.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view_model.h"
#include "cgame/cg_weapons.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "server/sv_game.h"
#include "universal/com_filedata.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_test_support.h"
#include "support/bsp_writer.h"
#include "support/cg_sound_recorder.h"
#include "support/engine_env.h"
#include "support/scene_adds.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim_test_support.h"

namespace {

constexpr uint32_t kOtherFlagsEmpJammed = 1u << 6;
constexpr uint32_t kOtherFlagsInfrared = 1u << 12;
// This is bit 26 of weapFlags, which the sound test below sets as 1ull << 26.
constexpr uint32_t kWeapFlagChargeShotLevel = 0x4000000;
// A bit position in the attachment mask, not a mask: it is used as 1u << 18.
constexpr int kAttachmentMms = 18;
// One name serves as the model's name, its key in the hunk's file data and the config string's
// value. All three must match for the hands to be found.
constexpr const char *kHands = "cgw_looks_hands";

// The entity number the view model goes into the scene as.
constexpr int kViewModelEntity = 1023;

// A held weapon whose view model and hands exist, drawn through the frame's view-weapon step.
class CgViewModelLooksTest : public HudTest {
protected:
    // The order matters: the settings come first, then the renderer's frame, then the animation
    // environment that builds the view model object, and last the weapon and the player who holds
    // it.
    void SetUp() override
    {
        HudTest::SetUp();
        BG_RegisterDvars();
        m_useFastFile = Dvar_FindByName("useFastFile");
        if (!m_useFastFile)
            m_useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "test");
        // The value is saved because the setting is shared with other tests; TearDown puts it
        // back.
        m_savedUseFastFile = Dvar_GetBool(m_useFastFile);
        Dvar_SetBool(m_useFastFile, false);
        // The renderer's frame first: what its start registers outlives the animation scope.
        m_frame.emplace();
        m_xanim.Begin();
        m_model.NameBones({"tag_origin", "tag_flash"});
        XModel *hands = m_model.Get();
        if (!Hunk_FindDataForFile(FILE_DATA_KIND_XMODEL, kHands))
            Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, kHands, hands, SV_AllocXModelPrecache);
        // The offset of 1 pairs with the viewmodelIndex of 1 on the next line, which is how the
        // snapshot's player state selects these hands.
        SetConfigString(CS_VIEWMODELS + 1, kHands);
        Cg().snap->ps.viewmodelIndex = 1;
        CG_GetViewModelInfo(0)->viewModelDObj = m_xanim.Object(hands, nullptr);

        m_first = BG_GetNumWeapons();
        m_variant.szInternalName = "cgw_looks_mp";
        m_variant.weapDef = &m_def;
        m_index = BG_RegisterWeaponVariantDef(&m_variant);
        m_weapon = BG_MakeWeapon(m_index);
        player_state_t &ps = Cg().predictedPlayerState;
        // Starts from a zeroed player state and puts the weapon in held slot 0, so its ammo is
        // read from element 0 of the ammo arrays.
        ps = player_state_t{};
        ps.weapon = m_weapon;
        ps.heldWeapons[0].weapon = m_weapon;
        ps.clientNum = 0;
        // The session holds state carried from frame to frame, such as the EMP times, so it is
        // cleared both before and after each test.
        CG_ClearViewModelSession(0);
    }
    void TearDown() override
    {
        CG_ClearViewModelSession(0);
        // The object belongs to the animation environment, so the pointer is dropped before
        // m_xanim ends.
        CG_GetViewModelInfo(0)->viewModelDObj = nullptr;
        bg_weaponVariantDefs[m_index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        Cg().predictedPlayerState = player_state_t{};
        *Constants() = GfxShaderConstantSet{};
        m_model.ReleaseNames();
        m_xanim.End();
        // The renderer's frame ends after the animation environment, the reverse of the order in
        // SetUp.
        m_frame.reset();
        Dvar_SetBool(m_useFastFile, m_savedUseFastFile);
        HudTest::TearDown();
    }
    // The set belongs to entity 0, which stands for the local player because clientNum is 0.
    GfxShaderConstantSet *Constants() { return &CG_GetEntity(0, 0)->scriptLooks.shaderConstants; }
    // One frame's view-weapon drawing at client time `time`, into an empty scene.
    void Draw(int time)
    {
        // Emptying the scene first means that the additions read afterwards come from this draw
        // alone.
        R_ClearScene(0, false, false);
        Cg().time = time;
        cg_weapon_placement_t placement{};
        // With w at 1 and the rest 0 the rotation is the identity, and the weapon is placed at the
        // origin.
        placement.quat[3] = 1.0f;
        CG_AddViewWeaponModel(0, &placement);
    }
    // The constant's four values; "none" when the set lacks it.
    std::string Value(const char *name)
    {
        // A negative index means the constant was not added. This keeps "none" distinct from a
        // constant that is present with four zeros.
        const int slot = R_ShaderConstantSetFindIndex(Constants(), name);
        if (slot < 0)
            return "none";
        const float *v = Constants()->values[slot];
        char text[96];
        std::snprintf(text, sizeof(text), "%g %g %g %g", v[0], v[1], v[2], v[3]);
        return text;
    }

    InMemoryModel m_model{2, kHands};
    XAnimTestEnv m_xanim;
    WeaponDef m_def{};
    WeaponVariantDef m_variant{};
    Weapon m_weapon{};
    // Held as an optional so that SetUp and TearDown choose when the scope begins and ends,
    // instead of the fixture's construction and destruction.
    std::optional<RendererFrameScope> m_frame;
    int m_first = 0;
    int m_index = 0;
    const dvar_t *m_useFastFile = nullptr;
    bool m_savedUseFastFile = true;
};

TEST_F(CgViewModelLooksTest, TheConstantSetCarriesTheWeaponsStateAndTheFlagsItsInfraredLook)
{
    struct Case {
        const char *what;
        uint32_t otherFlags;
        int fireType;
        uint32_t weapFlags;
        bool mms;
        // The parts are the clip and reserve ammo together (20 + 5 = 25), the EMP jam, the
        // rangefinder lock and the aim fraction of 0.5.
        std::string param0;
        // Present only for a charge-shot weapon. The first value is 4, from 6 shots before
        // rechambering less the 2 fired. The second is the charge level, which reads 0 while the
        // weapon flag is clear even though chargeShotLevel stays 3 in every case.
        std::string vector1;
        // The heat as a fraction of a full byte: 51 / 255 = 0.2. It appears only with the infrared
        // flag, though the heat is set in every case.
        std::string param3;
        // The first two sonar parameters pass through as 0.25, while the 2.0 in the last two comes
        // out as 0.5.
        std::string param4;
        uint32_t renderFlags;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, false, "25 0 0 0.5", "none", "none", "none", 0},
        {"jammed", kOtherFlagsEmpJammed, 0, 0, false, "25 1 0 0.5", "none", "none", "none", 0},
        {"charge shot at level 3", 0, FIRETYPE_CHARGESHOT, kWeapFlagChargeShotLevel, false, "25 0 0 0.5", "4 3 0 0",
         "none", "none", 0},
        {"charge shot, level not yet counted", kOtherFlagsEmpJammed, FIRETYPE_CHARGESHOT, 0, false, "25 1 0 0.5",
         "4 0 1 0", "none", "none", 0},
        {"sonar attachment", 0, 0, 0, true, "25 0 0 0.5", "none", "none", "0.25 0.25 0.5 0.5", 0},
        {"infrared", kOtherFlagsInfrared, 0, 0, false, "25 0 0 0.5", "none", "0.2 0 0 0", "none", 384},
    };
    // Every case begins with an emptied constant set, so a constant found after the draw was put
    // there by that draw or by the leftovers below.
    for (const Case &c : cases) {
        *Constants() = GfxShaderConstantSet{};
        // Left over from elsewhere: the options' own constants start at zero each frame.
        for (const char *name : {"weaponParam1", "weaponParam2"})
            R_ShaderConstantSetSetFloat4(Constants(), R_ShaderConstantSetAddConstant(Constants(), name), 7, 7, 7, 7);
        // The definitions are changed after registration, and the draw picks up the new values
        // from the same objects.
        m_def.fireType = c.fireType;
        m_def.shotsBeforeRechamber = 6;
        m_variant.defaultAttachmentMask = c.mms ? 1u << kAttachmentMms : 0;
        for (int i = 0; i < 4; ++i)
            Cg().viewEffects.sonarParams[i] = i < 2 ? 0.25f : 2.0f;
        player_state_t &ps = Cg().predictedPlayerState;
        ps.otherFlags = static_cast<int>(c.otherFlags);
        ps.weapFlags = c.weapFlags;
        ps.chargeShotLevel = 3;
        ps.shotsFiredFromChamber = 2;
        ps.fWeaponPosFrac = 0.5f;
        ps.ammoInClip[0] = 20; // held slot 0
        ps.ammoNotInClip[0] = 5;
        CG_GetEntity(0, 0)->nextState.lerp.u.player.weaponHeat = 51;
        CG_GetEntity(0, 0)->nextState.eType = ET_PLAYER;
        Draw(1000);
        const std::vector<SceneDObjAdd> adds = Scene_DObjAddsOf(kViewModelEntity);
        // This has to be an ASSERT, because adds[0] is read below and does not exist when nothing
        // was drawn.
        ASSERT_EQ(1u, adds.size()) << c.what;
        EXPECT_EQ(c.param0, Value("weaponParam0")) << c.what;
        EXPECT_EQ("0 0 0 0", Value("weaponParam1")) << c.what;
        EXPECT_EQ("0 0 0 0", Value("weaponParam2")) << c.what;
        EXPECT_EQ(c.vector1, Value("scriptVector1")) << c.what;
        EXPECT_EQ(c.param3, Value("weaponParam3")) << c.what;
        EXPECT_EQ(c.param4, Value("weaponParam4")) << c.what;
        EXPECT_EQ(c.renderFlags, adds[0].renderFlags) << c.what;
        EXPECT_EQ(-1, adds[0].overrideHead) << c.what << ": no options, no overrides";
    }
}

// The charge-shot loop and the sonar pulse sound with the drawn view weapon only: not with
// cg_drawGun off.
TEST_F(CgViewModelLooksTest, TheChargeLoopAndTheSonarPulseSoundWithTheDrawnViewWeapon)
{
    CgSoundRecorder sounds;
    // An interval of 2 seconds puts a boundary at 4000 ms. With a frame time of 20, the draw at
    // 4010 covers 3990 to 4010 and so crosses it once.
    EngineEnv_SetFloat("cg_sonarAttachmentPulseInterval", 2.0f);
    player_state_t &ps = Cg().predictedPlayerState;
    struct Case {
        const char *what;
        bool drawGun;
        int charge; // loops heard
        int pulse;  // pulses heard
    };
    const Case cases[] = {{"drawn", true, 1, 1}, {"cg_drawGun off", false, 0, 0}};
    for (const Case &c : cases) {
        EngineEnv_SetBool("cg_drawGun", c.drawGun);
        sounds.Clear();
        m_def.fireType = FIRETYPE_CHARGESHOT;
        m_variant.mmsWeapon = 0;
        // The charge loop needs the fire type, this flag and a running timer together. The sonar
        // attachment stays off for this draw, so the two sounds are tested apart.
        ps.weapFlags = 1ull << 26;
        ps.chargeShotTimer = 300;
        Cg().frametime = 20;
        Draw(3000);
        sounds.Collect();
        EXPECT_EQ(c.charge, sounds.Count("wpn_metalstormsnp_charge_loop")) << c.what;
        // Turns the charge shot off before the second draw, leaving the sonar pulse as the only
        // sound under test.
        m_def.fireType = 0;
        ps.weapFlags = 0;
        m_variant.mmsWeapon = 1;
        Draw(4010); // the pulse interval's boundary lies in this frame
        sounds.Collect();
        EXPECT_EQ(c.pulse, sounds.Count("wpn_metalstormsnp_mms")) << c.what;
    }
    // The setting outlives the test and the last case left it off, which would hide the view
    // weapon from later tests.
    EngineEnv_SetBool("cg_drawGun", true);
    m_variant.mmsWeapon = 0;
}

TEST_F(CgViewModelLooksTest, TheEmpsStartAndEndAreTheFramesItBeganAndEnded)
{
    struct Step {
        int time;
        bool jammed;
        int start;
        int end;
    };
    // The start is the time of the first jammed frame and does not move while the jam lasts: 200
    // is still reported at 300. When the jam ends at 400 the start becomes 0 and the end 400, and
    // a new jam at 600 clears the end again.
    const Step steps[] = {
        {100, false, 0, 0}, {200, true, 200, 0}, {300, true, 200, 0},
        {400, false, 0, 400}, {500, false, 0, 400}, {600, true, 600, 0},
    };
    for (const Step &s : steps) {
        Cg().predictedPlayerState.otherFlags = s.jammed ? static_cast<int>(kOtherFlagsEmpJammed) : 0;
        Draw(s.time);
        // Both begin at -1, a value no step expects, so an output that the call leaves unwritten
        // fails the check.
        int start = -1;
        int end = -1;
        CG_GetViewModelEmpTimes(0, &start, &end);
        EXPECT_EQ(s.start, start) << s.time;
        EXPECT_EQ(s.end, end) << s.time;
    }
}

// The rangefinder lock the view model shows is the one traced in its own frame, once it has held
// past the colour-change delay: aimed down the sight at an enemy vehicle in a room, the lock
// taken in the first drawn frame shows after the delay, and the frame the aim leaves the sight
// already shows it dropped.
TEST_F(CgViewModelLooksTest, TheRangefinderLockShownIsTracedInTheSameFrame)
{
    BspLoadScope scope;
    BspMapBuilder map = BspMapBuilder::Room();
    // The room's bounds are widened so that both the eye at x -100 and the vehicle at x 66 lie
    // well inside them.
    Vec3Set(map.models[0].mins, -4096.0f, -4096.0f, -16.0f);
    Vec3Set(map.models[0].maxs, 4096.0f, 4096.0f, 144.0f);
    scope.LoadMap(map.Write());
    CG_ClearEntityCollWorld(0);
    CG_SetCollTreeLocalClient(0);
    CG_ResetRangefinder(0);
    m_variant.defaultAttachmentMask = 1u << CG_ATTACHMENT_RANGEFINDER;
    constexpr int kSelf = 0;
    constexpr int kVehicle = 100;
    player_state_t &ps = Cg().predictedPlayerState;
    ps.clientNum = kSelf;
    ps.fWeaponPosFrac = 1.0f;
    // The player is on team 1 and the vehicle below carries 2, which makes it an enemy.
    Cg().clientinfo[kSelf].infoValid = 1;
    Cg().clientinfo[kSelf].team = 1;
    cg_refdef_t &refdef = Cg().refdef;
    // The eye looks along +x at y 50, the vehicle's own y. The cube's near face is at 66 - 17 =
    // 49, so the trace meets it 149 units away.
    Vec3Set(refdef.vieworg, -100.0f, 50.0f, 16.0f);
    Vec3Set(refdef.viewaxis[0], 1.0f, 0.0f, 0.0f);
    Vec3Set(refdef.viewaxis[1], 0.0f, 1.0f, 0.0f);
    Vec3Set(refdef.viewaxis[2], 0.0f, 0.0f, 1.0f);
    centity_t *vehicle = CG_GetEntity(0, kVehicle);
    vehicle->nextState.number = kVehicle;
    vehicle->nextState.eType = ET_VEHICLE;
    vehicle->nextState.solid = 17 | (128 + 16) << 8; // a cube 17 units to each side
    vehicle->nextState.lerp.faction.teamAndOwnerIndex = 2;
    Vec3Set(vehicle->pose.origin, 66.0f, 50.0f, 0.0f);
    // Linked only after the number, size and origin are set, since the trace finds the vehicle
    // through its entry in the collision world.
    CG_LinkEntity(0, kVehicle);

    const dvar_t *delay = Dvar_FindByName("cg_rangeFinderColorChangeDelay");
    ASSERT_NE(nullptr, delay);
    const int savedDelay = Dvar_GetInt(delay);
    // With a delay of 100 and the lock taken at 1000, the time held is 100 at 1100, which is not
    // enough, and 101 at 1101, which is. The comparison is strictly greater.
    Dvar_SetInt(delay, 100);
    Draw(1000);
    EXPECT_TRUE(CG_GetRangefinder(0)->locked);
    EXPECT_EQ("0 0 0 1", Value("weaponParam0")) << "locked this frame, not yet past the delay";
    Draw(1100);
    EXPECT_EQ("0 0 0 1", Value("weaponParam0")) << "the delay itself is not past it";
    Draw(1101);
    EXPECT_EQ("0 0 1 1", Value("weaponParam0")) << "held past the delay";
    // At half aim the lock is lost at once; the delay holds back only its appearance, not its
    // loss.
    ps.fWeaponPosFrac = 0.5f;
    Draw(1150);
    EXPECT_EQ("0 0 0 0.5", Value("weaponParam0")) << "dropped in the frame the aim left";
    Dvar_SetInt(delay, savedDelay);

    // The collision world, the entity and the client info outlive the fixture, so each is cleared
    // by hand for the tests that follow.
    CG_UnlinkEntity(0, kVehicle);
    vehicle->nextState = {};
    Cg().clientinfo[kSelf] = {};
    CG_ClearEntityCollWorld(0);
    CG_ResetRangefinder(0);
}

} // namespace
