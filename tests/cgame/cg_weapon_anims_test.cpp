// The view model's animations: the list built from the weapon's names, the rates that make each
// animation last the weapon's time, the perk scales, and the animation each weapon number starts.
#include <gtest/gtest.h>

#include "cgame/cg_weapon_switch.h"

#include <string>
#include <vector>

#include "../cgame_mp/hud_fixture.h"
#include "../xanim/xanim_test_support.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_animtrees.h"
#include "cgame/cg_weapons.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/xmodel_in_memory.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

// These are slots in the weapon's szXAnims array and, in the built list, the leaves under root 0.
// They are not the weapAnim numbers given to Run(): there 17 starts slot 16 and 2 starts slot 4.
constexpr int kIdle = 1;
// The test weapon holds no ammo: its idle is the empty one.
constexpr int kEmptyIdle = 2;
constexpr int kFire = 4;
constexpr int kReload = 16;
constexpr int kSprintLoop = 33;
constexpr int kMantle = 72;

// A weapon whose named animations are loose files of their own length; the view model is an
// object of a two-bone model over the weapon's list.
class CgWeaponAnimsTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        BG_RegisterDvars();
        BG_RegisterPerkDvars();
        CG_RegisterWeaponDvars();
        m_xanim.Begin();
        // Taken before anything is registered, so TearDown can put the weapon count back and the
        // next test's weapon gets the same index.
        m_first = BG_GetNumWeapons();
        // Every slot starts as an empty string, not a null pointer; Anim() names the few a test
        // needs and the list builder fills the rest.
        m_names.assign(CG_VIEWMODEL_ANIMS, "");
        m_variant.szInternalName = "cgw_anims_mp";
        m_variant.weapDef = &m_def;
        *viewModel() = viewModelInfo_t{};
        // One past the last slot, so it equals no animation's index. The -1 below likewise equals
        // no weapAnim number, which makes the first Run() of a test count as a new number.
        viewModel()->currentAnimLeft = CG_VIEWMODEL_ANIMS;
        viewModel()->handledAnimRight = -1;
        viewModel()->handledAnimLeft = -1;
        Cg().viewModelAnimWeapon = Weapon{0};
        Cg().predictedPlayerState = player_state_t{};
    }
    void TearDown() override
    {
        viewModelInfo_t *info = viewModel();
        // The list is null when the weapon had no idle. Otherwise XAnimFreeList needs it intact,
        // so its hunk memory goes only afterwards.
        if (info->anims) {
            XAnimFreeList(info->anims);
            Hunk_FreeXAnimClient(info->anims, 0);
        }
        *info = viewModelInfo_t{};
        // 0 means the test never registered a weapon. Otherwise the global table still points at
        // m_variant, which dies with the fixture, so both the entry and the last index are undone.
        if (m_index) {
            bg_weaponVariantDefs[m_index] = nullptr;
            bg_lastParsedWeaponIndex = m_first - 1;
        }
        m_model.ReleaseNames();
        m_xanim.End();
        HudTest::TearDown();
    }
    static viewModelInfo_t *viewModel() { return CG_GetViewModelInfo(0); }

    // "xanim/<name>" of frames at 30 a second.
    void Anim(int index, const std::string &name, int frames = 31, bool loop = false)
    {
        XAnimFileWriter writer;
        writer.Frames(frames).Looping(loop);
        m_xanim.Write("xanim/" + name, writer.Bytes());
        // This only records the name. Build() copies the pointers, so each Anim() call of a test
        // must come before it.
        m_names[index] = name;
    }
    // Registers the weapon, builds its list and the view model over it.
    Weapon Build()
    {
        // Rebuilt from m_names because the variant keeps a raw pointer to this array and to the
        // strings' characters; changing m_names after this point could leave those pointers
        // dangling.
        m_cnames.clear();
        for (const std::string &name : m_names)
            m_cnames.push_back(name.c_str());
        m_variant.szXAnims = m_cnames.data();
        // Call Build() once per test: a second registration would overwrite m_index, and TearDown
        // clears only the one entry that m_index names.
        m_index = BG_RegisterWeaponVariantDef(&m_variant);
        const Weapon weapon = BG_MakeWeapon(m_index);
        CG_RegisterWeaponAnims(viewModel(), weapon);
        // A weapon without an idle leaves anims null; no object or tree is made then, and State()
        // has nothing to look in.
        if (viewModel()->anims) {
            m_model.NameBones({"tag_origin", "j_gun"});
            DObj *obj = m_xanim.Object(m_model.Get(), viewModel()->anims);
            viewModel()->viewModelDObj = obj;
            viewModel()->tree = DObjGetTree(obj);
        }
        Cg().predictedPlayerState.weapon = weapon;
        return weapon;
    }
    // Gives null when the tree holds no node for the animation, so tests assert on the pointer
    // before they read weight, rate or goal time.
    const XAnimState *State(int index) const
    {
        const unsigned int info = XAnimFindInfo(viewModel()->tree, static_cast<unsigned int>(index));
        return info ? &XAnimGetInfo(info)->state : nullptr;
    }
    // Milliseconds as a float, so dividing by a weapon time, also in milliseconds, gives the
    // expected rate without integer truncation.
    float Length(int index) const
    {
        return static_cast<float>(XAnimGetLengthMsec(viewModel()->anims, static_cast<unsigned int>(index)));
    }
    // Plays one frame's choice: the number goes into the predicted player state, as it would from
    // the game, and the view model code compares it with the number it handled last.
    void Run(int weapAnim, bool force = false)
    {
        Cg().predictedPlayerState.weapAnim = weapAnim;
        WeaponRunXModelAnims(0, &Cg().predictedPlayerState, viewModel(), force);
    }

    XAnimTestEnv m_xanim;
    InMemoryModel m_model{2, "cgw_viewmodel"};
    // The weapon table refers to this member rather than to a copy, so a test can change
    // reloadTime after Build() and the next rate call sees the new value.
    WeaponVariantDef m_variant{};
    WeaponDef m_def{};
    std::vector<std::string> m_names;
    std::vector<const char *> m_cnames;
    int m_first = 0;
    int m_index = 0;
};

TEST_F(CgWeaponAnimsTest, EmptyNamesTakeTheIdleLeafAndTheRootBlendsThemAll)
{
    Anim(kIdle, "cgw_idle", 31, true);
    Anim(kReload, "cgw_reload");
    Build();
    const XAnim_s *anims = viewModel()->anims;
    ASSERT_NE(nullptr, anims);
    // The root plus 87 leaves. A slot without a name still gets its leaf, so a leaf's index stays
    // equal to its slot.
    EXPECT_EQ(88u, anims->size);
    EXPECT_EQ(87u, XAnimGetNumChildren(anims, 0));
    EXPECT_STREQ("cgw_idle", XAnimGetAnimName(anims, kFire)) << "a missing fire animation plays the idle leaf";
    EXPECT_STREQ("cgw_reload", XAnimGetAnimName(anims, kReload));
    EXPECT_STREQ("cgw_idle", XAnimGetAnimName(anims, 81)) << "the left hand's idle of the same side";
}

TEST_F(CgWeaponAnimsTest, RatesMakeAnimationsLastTheWeaponsTimes)
{
    Anim(kIdle, "cgw_idle", 31, true);
    Anim(kReload, "cgw_reload", 61);
    Anim(kSprintLoop, "cgw_sprint", 31, true);
    Anim(kMantle, "cgw_mantle", 31);
    m_variant.reloadTime = 500;
    m_def.sprintLoopTime = 1000;
    m_def.sprintScale = 2.0f;
    m_def.moveSpeedScale = 1.0f;
    const Weapon weapon = Build();
    const XAnim_s *anims = viewModel()->anims;
    // With a length of 0 the expected quotients would be 0 too, and the checks would pass without
    // showing that the division happens.
    ASSERT_GT(Length(kReload), 0.0f);
    // The rate is the animation's own length over the weapon's time: one of 2000 ms that must fit
    // into 500 ms would run at rate 4.
    EXPECT_FLOAT_EQ(Length(kReload) / 500.0f, CG_GetWeaponAnimRate(kReload, 0, weapon, anims));
    EXPECT_EQ(1.0f, CG_GetWeaponAnimRate(kIdle, 0, weapon, anims)) << "no time source";
    m_variant.reloadTime = 0;
    EXPECT_EQ(0.0f, CG_GetWeaponAnimRate(kReload, 0, weapon, anims)) << "a time of 0 holds the animation";
    m_variant.reloadTime = -40;
    EXPECT_EQ(0.0f, CG_GetWeaponAnimRate(kReload, 0, weapon, anims)) << "a negative time from a file as well";

    // The sprint loop: sprint scale 2 * 0.5 * move scale 1 over the camera bob.
    SetDvar("player_sprintCameraBob", "0.5");
    // 2 * 0.5 * 1 = 1, and 1 over the bob of 0.5 is 2, so the loop time of 1000 ms becomes 2000 ms
    // and the animation runs at half the speed.
    EXPECT_FLOAT_EQ(Length(kSprintLoop) / 2000.0f, CG_GetWeaponAnimRate(kSprintLoop, 0, weapon, anims));
    SetDvar("player_sprintCameraBob", "0");
    EXPECT_FLOAT_EQ(Length(kSprintLoop) / 1000.0f, CG_GetWeaponAnimRate(kSprintLoop, 0, weapon, anims))
        << "a bob of 0 leaves the time unscaled";

    // Mantling without climb data, or with a transition the server never sends, keeps the rate 1.
    Cg().predictedPlayerState.pm_flags |= 0x4;
    for (int transition : {0, -1, 99}) {
        Cg().predictedPlayerState.mantleState.transIndex = transition;
        EXPECT_EQ(1.0f, CG_GetWeaponAnimRate(kMantle, 0, weapon, anims)) << transition;
    }
}

TEST_F(CgWeaponAnimsTest, PerksScaleTheReloadRate)
{
    Anim(kIdle, "cgw_idle", 31, true);
    Anim(kReload, "cgw_reload", 61);
    m_variant.reloadTime = 1000;
    const Weapon weapon = Build();
    player_state_t &ps = Cg().predictedPlayerState;
    ps.weaponstate = WEAPON_RELOADING;
    const float base = Length(kReload) / 1000.0f;
    struct Case {
        bool perk;
        const char *multiplier;
        float rate;
    };
    // The multiplier shortens the time, so the rate is divided by it: 0.5 doubles the base rate. A
    // multiplier of 0 cannot be divided by and gives the fixed rate 1000. Without the perk the
    // multiplier is ignored.
    const Case cases[] = {{false, "0.5", base}, {true, "0.5", base / 0.5f}, {true, "0", 1000.0f}};
    for (const Case &c : cases) {
        // Bit 20 of the first perk word turns the scale on; writing the whole word also clears it
        // for a case without the perk.
        ps.perks[0] = c.perk ? 1u << 20 : 0u;
        SetDvar("perk_weapReloadMultiplier", c.multiplier);
        // The rate is read from the tree's state, so the animation has to be started again in each
        // case for the new perk and multiplier to reach it.
        CG_StartWeaponAnim(0, weapon, viewModel()->viewModelDObj, kReload, 0.0f, false);
        ASSERT_NE(nullptr, State(kReload));
        EXPECT_FLOAT_EQ(c.rate, State(kReload)->rate) << c.perk << " " << c.multiplier;
    }
}

TEST_F(CgWeaponAnimsTest, WeaponNumbersStartTheirAnimations)
{
    Anim(kIdle, "cgw_idle", 31, true);
    Anim(kReload, "cgw_reload", 61);
    Anim(kFire, "cgw_fire", 11);
    m_variant.reloadTime = 1000;
    Build();
    Run(17);
    ASSERT_NE(nullptr, State(kReload));
    EXPECT_EQ(1.0f, State(kReload)->goalWeight) << "weapAnim 17 is the reload";
    EXPECT_EQ(kReload, viewModel()->currentAnimRight);

    // A reload fading out under a fire: number 0 waits for it, number 1 restarts idle over 0.5 s.
    DObj *obj = viewModel()->viewModelDObj;
    // Lets the reload gain weight first. The fire then blends in over 0.5 s, and 0.1 s later a
    // fifth of that blend has passed, so the reload is still partly visible.
    XAnimUpdateWeightsObj(obj, 0.05f);
    CG_StartWeaponAnim(0, BG_MakeWeapon(m_index), obj, kFire, 0.5f, false);
    XAnimUpdateWeightsObj(obj, 0.1f);
    // Number 0 only holds back while the reload is partly weighted; at 0 or 1 the next step would
    // not exercise that case.
    ASSERT_GT(State(kReload)->weight, 0.0f);
    ASSERT_LT(State(kReload)->weight, 1.0f);
    Run(0);
    EXPECT_EQ(kFire, viewModel()->currentAnimRight) << "0 does not restart idle over a fading reload";
    EXPECT_EQ(-1, viewModel()->handledAnimRight) << "the next frame picks again";
    Run(1);
    ASSERT_NE(nullptr, State(kEmptyIdle));
    EXPECT_EQ(kEmptyIdle, viewModel()->currentAnimRight);
    EXPECT_FLOAT_EQ(0.5f, State(kEmptyIdle)->goalTime);

    // An unknown number prints and falls back to idle.
    EnginePrintCapture capture;
    // Puts the reload back first. Idle is already current here, so without this step the fallback
    // after number 3 would change nothing and prove nothing.
    Run(17);
    Run(3);
    EXPECT_TRUE(capture.Saw("WeaponRunXModelAnims: Unknown weapon animation 3\n"));
    EXPECT_EQ(kEmptyIdle, viewModel()->currentAnimRight);

    // The toggle bit restarts the same animation.
    Run(2);
    EXPECT_EQ(kFire, viewModel()->currentAnimRight);
    Run(17);
    // The handled number is compared with the toggle bit included, so 17 with the bit differs from
    // the plain 17 just handled and starts the reload anew.
    Run(17 | WEAP_ANIM_TOGGLEBIT);
    EXPECT_EQ(kReload, viewModel()->currentAnimRight);
    EXPECT_EQ(17 | WEAP_ANIM_TOGGLEBIT, viewModel()->handledAnimRight);
}

// A switch asked for while the weapon was busy stops blocking the cycling once the weapon's
// animation is back at idle; a busy animation leaves it.
TEST_F(CgWeaponAnimsTest, BackAtIdleASwitchNoLongerWaits)
{
    Anim(kIdle, "cgw_idle", 31, true);
    Anim(kReload, "cgw_reload", 61);
    Build();
    cg_weapon_switch_t *state = CG_GetWeaponSwitchState(0);
    ASSERT_NE(nullptr, state);
    state->weaponSwitchPending = true;
    Run(17);
    EXPECT_TRUE(state->weaponSwitchPending) << "still reloading";
    // Running the animations is what clears the flag: no switch function is called between the two
    // checks, only the number changes from reload to idle.
    Run(1);
    EXPECT_FALSE(state->weaponSwitchPending) << "idle again";
}

TEST_F(CgWeaponAnimsTest, SimulatedShotsSuppressTheirFireAnimations)
{
    Anim(kIdle, "cgw_idle", 31, true);
    Anim(kFire, "cgw_fire", 11);
    Build();
    // Starts the idle, so that the check after the suppressed shot has a definite animation to
    // find unchanged.
    Run(0);
    Cg().predictedPlayerState.otherFlags |= 2;
    Run(2);
    EXPECT_EQ(kEmptyIdle, viewModel()->currentAnimRight) << "a fire number the simulation did not start";
    Cg().predictedPlayerState.otherFlags &= ~2;
    // Number 2 was already passed in while bit 2 of otherFlags was set. The toggle bit makes this
    // a different number, so the shot is new even if the suppressed one was noted as handled.
    Run(2 | WEAP_ANIM_TOGGLEBIT);
    EXPECT_EQ(kFire, viewModel()->currentAnimRight);
}

TEST_F(CgWeaponAnimsTest, ALoopingSightsAnimationIsRefused)
{
    Anim(kIdle, "cgw_idle", 31, true);
    Anim(WEAP_ANIM_ADS_UP, "cgw_ads_up", 11, true);
    // The error leaves Build() after m_index has been set, so TearDown still removes the weapon
    // from the table.
    std::string error = DropError([&] { Build(); });
    EXPECT_NE(std::string::npos, error.find("CG_RegisterWeapon: ADS anim [cgw_ads_up] cannot be looping")) << error;
}

// Without attachments the variant's own names play; its base attachment's list only names the
// left hand's animations.
TEST_F(CgWeaponAnimsTest, ABaseAttachmentWithoutAttachmentsKeepsTheVariantsNames)
{
    Anim(kIdle, "cgw_idle", 31, true);
    Anim(kReload, "cgw_reload");
    XAnimFileWriter writer;
    writer.Frames(11);
    m_xanim.Write("xanim/cgw_base_reload", writer.Bytes());
    m_xanim.Write("xanim/cgw_base_left", writer.Bytes());
    std::vector<const char *> baseNames(CG_VIEWMODEL_ANIMS, "");
    baseNames[kIdle] = "cgw_base_left";
    baseNames[kReload] = "cgw_base_reload";
    WeaponAttachmentUnique base{};
    base.szXAnims = baseNames.data();
    // The base even marks its reload as an override, which makes the check stricter: the mark
    // alone must not replace the variant's name when the weapon has no attachment.
    base.animOverrideBits[0] = 1u << kReload;
    WeaponAttachmentUnique *uniques[WEAPON_VARIANT_UNIQUES] = {&base};
    m_variant.attachmentUniques = uniques;
    Build();
    // The array and the base attachment are locals of this test, while the variant stays
    // registered until TearDown, so the pointer must not outlive them.
    m_variant.attachmentUniques = nullptr;
    const XAnim_s *anims = viewModel()->anims;
    ASSERT_NE(nullptr, anims);
    EXPECT_STREQ("cgw_reload", XAnimGetAnimName(anims, kReload)) << "no attachment replaces the variant's name";
    EXPECT_STREQ("cgw_base_left", XAnimGetAnimName(anims, 81)) << "the left hand from the base attachment's list";
}

// The sight and camera rules hold for the names an attachment puts into the list too, and the
// error names the animation the list holds.
TEST_F(CgWeaponAnimsTest, AnAttachmentsSightOrCameraAnimationMeetsTheListsRules)
{
    struct Case {
        int index;
        bool loop;
        const char *error;
    };
    const Case cases[] = {
        {WEAP_ANIM_ADS_UP, true, "CG_RegisterWeapon: ADS anim [cgw_att_anim] cannot be looping"},
        {WEAP_ANIM_CAMERA_START, false, "CG_RegisterWeapon: Camera anim [cgw_att_anim] missing tag_camera bone"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        // The variant needs its own idle, since without one no list is built and the attachment's
        // animation would never be checked.
        Anim(kIdle, "cgw_idle", 31, true);
        XAnimFileWriter writer;
        writer.Frames(11).Looping(c.loop);
        m_xanim.Write("xanim/cgw_att_anim", writer.Bytes());
        // Attachment 1 replaces an animation the variant leaves unnamed.
        std::vector<const char *> attachmentNames(CG_VIEWMODEL_ANIMS, "");
        attachmentNames[c.index] = "cgw_att_anim";
        std::vector<const char *> baseNames(CG_VIEWMODEL_ANIMS, "");
        WeaponAttachmentUnique base{};
        base.szXAnims = baseNames.data();
        WeaponAttachmentUnique attachment{};
        attachment.szXAnims = attachmentNames.data();
        // One bit per slot, in words of 32: slot 40, for example, would be bit 8 of word 1.
        attachment.animOverrideBits[c.index / 32] = 1u << (c.index % 32);
        // The base sits at 0 and the attachment at 1, the number that BG_SetWeaponAttachmentField
        // puts into the weapon below.
        WeaponAttachmentUnique *uniques[WEAPON_VARIANT_UNIQUES] = {&base, &attachment};
        m_variant.attachmentUniques = uniques;
        m_cnames.clear();
        for (const std::string &name : m_names)
            m_cnames.push_back(name.c_str());
        m_variant.szXAnims = m_cnames.data();
        // Registered in the first pass only. A second entry would replace m_index and leave the
        // first one in the table after TearDown.
        if (!m_index)
            m_index = BG_RegisterWeaponVariantDef(&m_variant);
        const Weapon weapon = BG_SetWeaponAttachmentField(BG_MakeWeapon(m_index), 1, 1);
        const std::string error = DropError([&] { CG_RegisterWeaponAnims(viewModel(), weapon); });
        m_variant.attachmentUniques = nullptr;
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
}

TEST_F(CgWeaponAnimsTest, AWeaponWithoutIdleBuildsNoList)
{
    Anim(kFire, "cgw_fire", 11);
    Build();
    // The idle is the filler for unnamed slots, so a named fire animation alone is not enough to
    // build from.
    EXPECT_EQ(nullptr, viewModel()->anims);
}

} // namespace
