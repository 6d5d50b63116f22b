// The view model's model list, the weapon drawing's flash and brass requests, the dropped-weapon
// records, the deferred rebuild after a weapon-definition reload, the laser trace cache and the
// riot-shield feedback.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../cgame_mp/hud_fixture.h"
#include "EffectsCore/fx_beam.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_item_touch.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_laser.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_system_test_support.h"
#include "cgame/cg_riotshield_fx.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_view_model.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame/cg_weapons.h"
#include "qcommon/com_dobj.h"
#include "qcommon/common.h"
#include "cgame/cg_view.h"
#include "gfx_d3d/r_test_support.h"
#include "support/bsp_writer.h"
#include "support/cg_bite_effects.h"
#include "support/cg_bullet_fixture.h"
#include "support/cl_debug_capture.h"
#include "support/cg_harness.h"
#include "support/cg_shield_weapon.h"
#include "support/cg_snapshot_feed.h"
#include "support/cscr_queued_sounds.h"
#include "support/engine_env.h"
#include "support/fx_live_effects.h"
#include "support/scene_adds.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"

namespace {

// A weapon registered for the test; the shared table is put back when it goes.
struct TestWeapon {
    // An index of zero means Register was not called, so the table is left as it is. Two weapons
    // in one test are destroyed in reverse order of declaration. The later one rolls the last
    // parsed index back first and the earlier one then takes it further down, so the table ends as
    // it was before both.
    ~TestWeapon()
    {
        if (index) {
            bg_weaponVariantDefs[index] = nullptr;
            bg_lastParsedWeaponIndex = first - 1;
        }
    }
    // The weapon count taken just before registration. The destructor needs it to put the last
    // parsed index back to first - 1.
    int first = 0;
    int index = 0;
    WeaponDef def{};
    WeaponVariantDef variant{};
    // The variant points at these arrays and at def, which are members of this same object. Once
    // registered it must stay where it is: a copy or move would leave the table pointing at the
    // old place.
    XModel *fixed[WEAPON_VARIANT_MODELS] = {};
    const char *fixedTags[WEAPON_VARIANT_MODELS] = {};
    // Wires the variant to this object's own storage and enters it in the shared weapon table. The
    // tests fill the def and the fixed slots before they call it. The name is kept as a pointer,
    // so it has to outlive the weapon; the tests pass string literals.
    Weapon Register(const char *name)
    {
        variant.szInternalName = name;
        variant.weapDef = &def;
        variant.attachViewModel = fixed;
        variant.attachViewModelTag = fixedTags;
        // Must be read before the registration below, which raises the count.
        first = BG_GetNumWeapons();
        index = BG_RegisterWeaponVariantDef(&variant);
        return BG_MakeWeapon(index);
    }
};

using CgViewModelTest = HudTest;

// Hands out distinct model addresses that the tests compare as identities; the models themselves
// are zeroed. The index is not checked and must be 0 to 15. The array is static, so the same
// number gives the same pointer in every test.
XModel *FakeModel(int n)
{
    static XModel models[16];
    return &models[n];
}

// Calls the attachment step directly with a start index and reads back the new model count. A
// start of 2 stands for two models already in the list.
TEST_F(CgViewModelTest, TheOpticSwapsTheFixedSlotsAndTheListStopsAtTenModels)
{
    TestWeapon w;
    // Each slot gets its own model, so the pointer found in the list tells which slot it came
    // from.
    for (int i = 0; i < WEAPON_VARIANT_MODELS; ++i)
        w.fixed[i] = FakeModel(i);
    // One offset on the first slot and one on the last: they show that an offset travels with its
    // slot to wherever the model lands in the list.
    w.variant.attachViewModelOffsetX1 = 1.0f;
    w.variant.attachViewModelOffsetZ8 = 8.0f;
    const Weapon weapon = w.Register("cgw_vm_fixed_mp");
    player_state_t ps{};
    WeaponDobjInfo info{};
    CgViewModelPieces pieces{&info, WEAPON_SLOT_HAND, -1};

    // Two entries more than the limit, so a write past the tenth model would land inside the
    // array, where the sentinel check can see it.
    DObjModel models[CG_VIEWMODEL_MAX_MODELS + 2] = {};
    // At the hip: slots 1 to 7; through the optic: slots 2 to 8 (slot 8 in place of slot 1).
    EXPECT_EQ(2 + 7, CG_AddViewModelAttachmentModels(0, &ps, weapon, models, 2, 0, false, &pieces));
    // Fixed slot 1 is fixed[0]. The seven hip models fill list entries 2 to 8, so entry 2 holds
    // model 0 and entry 8 holds model 6.
    EXPECT_EQ(FakeModel(0), models[2].model);
    EXPECT_FLOAT_EQ(1.0f, models[2].trans[0]);
    EXPECT_EQ(FakeModel(6), models[8].model);
    // The same start index overwrites entries 2 to 8 of the previous call. With the optic
    // everything shifts by one slot: entry 2 now holds model 1 and entry 8 holds model 7.
    EXPECT_EQ(2 + 7, CG_AddViewModelAttachmentModels(0, &ps, weapon, models, 2, 0, true, &pieces));
    EXPECT_EQ(FakeModel(1), models[2].model);
    EXPECT_EQ(FakeModel(7), models[8].model);
    EXPECT_FLOAT_EQ(8.0f, models[8].trans[2]);

    // From index 5 the seven models do not fit: the list ends at ten and nothing is written past it.
    XModel *const sentinel = FakeModel(15);
    // Entry 10 is the first one past the limit. Its model must still be the sentinel after both of
    // the calls below.
    models[CG_VIEWMODEL_MAX_MODELS].model = sentinel;
    // Starting at 5 leaves room for five models: models 0 to 4 go to entries 5 to 9, and the last
    // two of the seven are dropped.
    EXPECT_EQ(CG_VIEWMODEL_MAX_MODELS, CG_AddViewModelAttachmentModels(0, &ps, weapon, models, 5, 0, false, &pieces));
    EXPECT_EQ(FakeModel(4), models[9].model);
    EXPECT_EQ(sentinel, models[CG_VIEWMODEL_MAX_MODELS].model);
    // A list that is already full on entry comes back with its count unchanged.
    EXPECT_EQ(CG_VIEWMODEL_MAX_MODELS,
              CG_AddViewModelAttachmentModels(0, &ps, weapon, models, CG_VIEWMODEL_MAX_MODELS, 0, false, &pieces));
    EXPECT_EQ(sentinel, models[CG_VIEWMODEL_MAX_MODELS].model);
}

// The two weapons carry different numbers of attachment models, three on the rifle and one on the
// launcher, so the returned count alone already tells whose models were listed.
TEST_F(CgViewModelTest, AnAlternateModeShowsTheAttachmentModelsOfTheWeaponItCameFrom)
{
    TestWeapon base;
    // The other fixed slots stay null and add nothing to the list, which is why three models give
    // a count of 2 + 3.
    for (int i = 0; i < 3; ++i)
        base.fixed[i] = FakeModel(i);
    const Weapon rifle = base.Register("cgw_vm_base_mp");
    TestWeapon mode;
    // This inventory type is what makes the launcher a mode of another weapon, so that the weapon
    // last switched from matters for its models.
    mode.def.inventoryType = WEAPINVENTORY_ALTMODE;
    mode.fixed[0] = FakeModel(9);
    const Weapon launcher = mode.Register("cgw_vm_gl_mp");
    player_state_t ps{};
    WeaponDobjInfo info{};
    CgViewModelPieces pieces{&info, WEAPON_SLOT_HAND, -1};
    DObjModel models[CG_VIEWMODEL_MAX_MODELS] = {};

    ps.lastWeaponAltModeSwitch = rifle;
    EXPECT_EQ(2 + 3, CG_AddViewModelAttachmentModels(0, &ps, launcher, models, 2, 0, false, &pieces));
    EXPECT_EQ(FakeModel(0), models[2].model);
    // Not switched from a weapon this client knows: the mode's own models.
    ps.lastWeaponAltModeSwitch = Weapon{};
    EXPECT_EQ(2 + 1, CG_AddViewModelAttachmentModels(0, &ps, launcher, models, 2, 0, false, &pieces));
    EXPECT_EQ(FakeModel(9), models[2].model);
}

// Flash and brass requests are bits in the entity's flags. If a frame that draws no gun left them
// set, they would fire late, once the gun is drawn again.
TEST_F(CgViewModelTest, RequestsAreUsedUpWhetherOrNotTheGunIsDrawn)
{
    TestWeapon w;
    const Weapon weapon = w.Register("cgw_vm_flash_mp");
    constexpr uint32_t kAll = CENT_FLAG_FIRED_RIGHT | CENT_FLAG_FIRED_LEFT | CENT_FLAG_LAST_SHOT |
                              CENT_FLAG_BRASS_RIGHT | CENT_FLAG_BRASS_LEFT;
    // A bit outside the five requests. It has to survive the clearing, which shows that the flags
    // are masked and not simply zeroed.
    constexpr uint32_t kOther = 0x1000;
    player_state_t &ps = Cg().predictedPlayerState;
    ps.weapon = weapon;
    ps.weaponstate = 6;
    centity_t *cent = CG_GetEntity(0, ps.clientNum);

    // cg_drawGun off: the frame's view weapon is not drawn, its requests are still cleared.
    SetBoolDvar("cg_drawGun", false);
    // Open for the rest of the test, since the drawing below would add its model to the renderer's
    // scene.
    RendererFrameScope frame;
    int right = 0, left = 0;
    // The counters belong to the local client and may hold shots from earlier frames, so the test
    // compares with the value before the call instead of with zero.
    CG_GetViewModelFlashCounts(0, &right, &left);
    const int rightBefore = right;
    cent->flags = kAll | kOther;
    cg_weapon_placement_t placement{};
    // With w at 1 the placement has no rotation; an all-zero quaternion would not be a valid one.
    placement.quat[3] = 1.0f;
    CG_AddViewWeaponModel(0, &placement);
    EXPECT_EQ(kOther, cent->flags);
    EXPECT_TRUE(Scene_DObjAddsOf(1023).empty()) << "nothing goes to the scene";
    CG_GetViewModelFlashCounts(0, &right, &left);
    EXPECT_EQ(rightBefore, right) << "an undrawn flash is not counted";

    // Drawn: a third-person player's requests too, and the unknown weapon index of an entity.
    for (Weapon entityWeapon : {weapon, Weapon{250}}) {
        cent->flags = kAll;
        // There is no player state here and the view-model argument is false, as for another
        // player's weapon. Index 250 was not registered by this test, so the requests must be
        // cleared even when the weapon cannot be resolved.
        CG_ProcessWeaponFlashAndBrass(0, nullptr, cent, entityWeapon, false, true);
        EXPECT_EQ(0u, cent->flags) << entityWeapon.weaponData;
    }
}

// Runs one call per simulated frame. The counts live with the local client, not in the player
// state or entity passed in, so they carry over from call to call.
TEST_F(CgViewModelTest, EachHandCountsItsFlashesUntilTheWeaponStopsFiring)
{
    TestWeapon w;
    w.def.dualWield = 1;
    // The right hand's three shots exceed this count and the left hand's single shot stays under
    // it, yet both counters are expected at zero once the burst is over.
    w.def.barrelCooldownMinCount = 2;
    const Weapon weapon = w.Register("cgw_vm_dual_mp");
    player_state_t ps{};
    ps.weapon = weapon;
    ps.weaponstate = 6;
    ps.weaponstateLeft = 6;
    centity_t cent{};
    int right = 0, left = 0;
    // Clear what earlier frames left.
    ps.weaponstate = 0;
    // A frame in state 0 zeroes both counters, so the totals below come from this test's shots
    // alone.
    CG_ProcessWeaponFlashAndBrass(0, &ps, &cent, weapon, true, true);
    ps.weaponstate = 6;
    // Three frames: the right hand fires in each and the left hand in the second only, which gives
    // 3 and 1.
    const uint32_t shots[] = {CENT_FLAG_FIRED_RIGHT, CENT_FLAG_FIRED_RIGHT | CENT_FLAG_FIRED_LEFT,
                              CENT_FLAG_FIRED_RIGHT};
    for (uint32_t shot : shots) {
        cent.flags = shot;
        CG_ProcessWeaponFlashAndBrass(0, &ps, &cent, weapon, true, true);
    }
    CG_GetViewModelFlashCounts(0, &right, &left);
    EXPECT_EQ(3, right);
    EXPECT_EQ(1, left);
    // A frame without requests while the weapon state is still 6. A pause between shots must not
    // reset the counts.
    cent.flags = 0;
    CG_ProcessWeaponFlashAndBrass(0, &ps, &cent, weapon, true, true);
    CG_GetViewModelFlashCounts(0, &right, &left);
    EXPECT_EQ(3, right) << "still firing";
    // Only the right hand's state is changed; weaponstateLeft stays at 6, and the left count is
    // expected to drop all the same.
    ps.weaponstate = 0;
    CG_ProcessWeaponFlashAndBrass(0, &ps, &cent, weapon, true, true);
    CG_GetViewModelFlashCounts(0, &right, &left);
    EXPECT_EQ(0, right) << "the cool-down ends the burst";
    EXPECT_EQ(0, left);
}

// The records form a fixed pool. The test fills it, checks that one more request is refused, then
// frees one record and sees it handed out again.
TEST_F(CgViewModelTest, SixtyFourDroppedWeaponsGetRecordsAndTheNextDoesNot)
{
    // The pool is shared by the whole process, so records left by an earlier test would make it
    // run out too soon.
    CG_ClearDroppedWeaponDobjInfos(0);
    std::vector<centity_t> ents(CG_DROPPED_WEAPON_RECORDS + 1);
    for (int i = 0; i < CG_DROPPED_WEAPON_RECORDS; ++i) {
        // Every entity gets its own number, because the record belongs to the entity's number;
        // equal numbers would not fill the pool.
        ents[i].nextState.number = 100 + i;
        ASSERT_NE(nullptr, CG_AllocDroppedWeaponDobjInfo(0, &ents[i])) << i;
    }
    centity_t &last = ents[CG_DROPPED_WEAPON_RECORDS];
    last.nextState.number = 100 + CG_DROPPED_WEAPON_RECORDS;
    EXPECT_EQ(nullptr, CG_AllocDroppedWeaponDobjInfo(0, &last));
    // A refused request must leave no trace: looking the entity up afterwards still finds nothing.
    EXPECT_EQ(nullptr, CG_GetDroppedWeaponDobjInfo(0, &last));
    // Remembered before the free. With the rest of the pool in use this is the one record left to
    // give, so the next allocation has to return this very pointer.
    WeaponDobjInfo *freed = CG_GetDroppedWeaponDobjInfo(0, &ents[10]);
    CG_FreeDroppedWeaponDobjInfo(0, &ents[10]);
    EXPECT_EQ(nullptr, CG_GetDroppedWeaponDobjInfo(0, &ents[10]));
    EXPECT_EQ(freed, CG_AllocDroppedWeaponDobjInfo(0, &last)) << "a freed record is taken again";
    centity_t outside{};
    outside.nextState.number = CG_MAX_ENTITIES;
    EXPECT_EQ(nullptr, CG_AllocDroppedWeaponDobjInfo(0, &outside));
    CG_ClearDroppedWeaponDobjInfos(0);
}

// Entity models are freed by number, so the record has to be found from the number alone. The
// second entity guards against a free that clears more than its own record.
TEST_F(CgViewModelTest, FreeingAnEntitysModelReleasesItsDroppedWeaponRecord)
{
    CG_ClearDroppedWeaponDobjInfos(0);
    centity_t *item = CG_GetEntity(0, 150);
    centity_t *other = CG_GetEntity(0, 151);
    // No snapshot has filled these entities, so their numbers are set by hand to match their
    // places in the entity array.
    item->nextState.number = 150;
    other->nextState.number = 151;
    ASSERT_NE(nullptr, CG_AllocDroppedWeaponDobjInfo(0, item));
    ASSERT_NE(nullptr, CG_AllocDroppedWeaponDobjInfo(0, other));
    CG_FreeEntityDObj(0, 150);
    EXPECT_EQ(nullptr, CG_GetDroppedWeaponDobjInfo(0, item));
    EXPECT_NE(nullptr, CG_GetDroppedWeaponDobjInfo(0, other)) << "only the freed entity's record goes";
    // Freeing twice has to be harmless, as the entity may already have lost both its model and its
    // record.
    CG_FreeEntityDObj(0, 150); // nothing held any more
    CG_ClearDroppedWeaponDobjInfos(0);
}

// The reload callback may run on any thread and only sets a mark. The main thread picks the mark
// up in CG_ProcessWeaponDefsReload, and only for local client 0.
TEST_F(CgViewModelTest, AReloadOnAnotherThreadOnlyMarksTheViewModel)
{
    viewModelInfo_t *info = CG_GetViewModelInfo(0);
    // An invented address that is compared and not read. Any attempt to free or rebuild the list
    // would change the pointer or crash on it.
    static XAnim_s *const kKeptList = reinterpret_cast<XAnim_s *>(0x1234);
    info->anims = kKeptList;
    // Joined before the checks, so the mark is surely set and nothing is still running beside the
    // reads below.
    std::thread([] { CG_OnWeaponDefsReloaded(); }).join();
    EXPECT_TRUE(CG_WeaponDefsReloadPending());
    EXPECT_EQ(kKeptList, info->anims) << "nothing is freed or rebuilt off the main thread";
    // Another local client's frame leaves it for the primary one.
    CG_ProcessWeaponDefsReload(1);
    EXPECT_TRUE(CG_WeaponDefsReloadPending());
    // Without a running client game (no registered weapons) the frame only clears the mark.
    CG_ProcessWeaponDefsReload(0);
    EXPECT_FALSE(CG_WeaponDefsReloadPending());
    EXPECT_EQ(kKeptList, info->anims);
    // The invented address must go before anything later tries to free the view model's
    // animations.
    info->anims = nullptr;
}

// A third-person player's attach-tag display puts his eye at his stance's height: 60 standing, 39
// crouched, 11 prone.
TEST_F(CgViewModelTest, AThirdPersonPlayersEyeSphereSitsAtHisStancesHeight)
{
    WeaponDef def{};
    CgTestWeapon weapon(def);
    centity_t *cent = CG_GetEntity(0, 4);
    cent->nextState.number = 4;
    cent->nextState.weapon = weapon.weapon();
    // The height of 100 is added to the stance's eye height, so the spheres are expected at 160,
    // 139 and 111.
    Vec3Set(cent->pose.origin, 10.0f, 20.0f, 100.0f);
    // The spheres are drawn only as part of this display, so it has to be on for the test and off
    // again for the tests that follow.
    SetBoolDvar("cg_drawAnimAttachTags", true);
    struct Case {
        int eFlags;
        float height;
    };
    for (const Case &c : {Case{0, 60.0f}, Case{EF_CROUCHING, 39.0f}, Case{EF_PRONE, 11.0f}}) {
        // Emptied for every stance; otherwise a case that draws nothing would pass the count check
        // with the previous case's sphere.
        TestDebug_ClearSpheres();
        cent->nextState.lerp.eFlags = c.eFlags;
        CG_AddPlayerWeapon(0, nullptr, nullptr, cent, true);
        // Stops the test on an empty list, where the index of the last sphere would be -1.
        ASSERT_GT(TestDebug_SphereCount(), 0) << c.eFlags;
        // The eye's sphere is the last one drawn, so it is read from the end, whatever other
        // spheres the display put before it.
        EXPECT_FLOAT_EQ(100.0f + c.height, TestDebug_Spheres()[TestDebug_SphereCount() - 1].center[2]) << c.eFlags;
    }
    SetBoolDvar("cg_drawAnimAttachTags", false);
    TestDebug_ClearSpheres();
    *cent = centity_t{};
}

// --- riot shield ---

// A small bullet on the shield surface sounds as the impact table names it.
const char *s_impactSound = "prj_bullet_impact_small_riotshield";

// Everything except the impact type is zero. The type is what selects the row of the impact table,
// and so the sound that s_impactSound expects.
WeaponDef SmallBullet()
{
    WeaponDef def{};
    def.impactType = 1;
    return def;
}

// The local player holds a riot shield whose view model stands at the view.
class CgRiotShieldTest : public HudTest {
protected:
    // The order matters: effects and weapons come first, then the animation system, then the
    // shield whose files go through it. The view model is built last, from a player who already
    // holds the shield.
    void SetUp() override
    {
        HudTest::SetUp();
        // The effects play for real (started before the animation system counts its strings):
        // the shield's impact lives long enough to be counted.
        m_effects.emplace();
        m_bullet.emplace(SmallBullet(), "cg_test_shield_bullet_mp");
        // Before the animation system counts its strings.
        BG_RegisterDvars();
        m_xanim.Begin();
        m_skel.emplace();
        // The shield writes its model and animation files through m_xanim, so this has to follow
        // Begin.
        m_shield.emplace([this](const std::string &path, const std::string &bytes) { m_xanim.Write(path, bytes); });
        // The view model takes its hands from this config string, so it must be set before
        // CG_UpdateViewModel.
        SetConfigString(CS_VIEWMODELS + 1, CgShieldWeapon::kHands);
        // Both states are saved before Hold changes them, and TearDown writes them back.
        m_savedPredicted = Cg().predictedPlayerState;
        m_savedSnapshot = Snap().ps;
        m_shield->Hold(Cg().predictedPlayerState);
        m_shield->Hold(Snap().ps);
        CG_UpdateViewModel(0, false);
        // Slot 12 of the media table is the shield's view-model impact. The test's own effect
        // takes its place so that ShieldEffects can count exactly these.
        m_savedEffect = cgMedia.effects[12];
        m_shieldEffect.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 5000);
        cgMedia.effects[12] = m_shieldEffect.Def();
        // Uses up any hits still queued from before, so each test starts with an empty queue.
        CG_ProcessDelayedShieldHits(0);
        // The hits' sounds reach the sound ring; their shakes and rumbles the client's records.
        m_sound.emplace();
        CG_ClearCameraShakes(0);
        CG_StopAllRumbles(0);
    }
    // Undoes SetUp from the top of the stack down: first what uses the view model, then the view
    // model, then the models, skeleton memory and animations it was built from.
    void TearDown() override
    {
        CG_StopAllRumbles(0);
        CG_ClearCameraShakes(0);
        m_sound.reset();
        // Hits a test queued for the view model go with it.
        CG_ClearDelayedShieldHits(0);
        // Has to happen before the fixture is destroyed, since the table would otherwise keep
        // pointing at the definition owned by m_shieldEffect.
        cgMedia.effects[12] = m_savedEffect;
        // Freed while the shield's models and the animation system still exist, because the view
        // model refers to both.
        CG_FreeViewModel(0);
        Cg().predictedPlayerState = m_savedPredicted;
        Snap().ps = m_savedSnapshot;
        m_shield.reset();
        m_skel.reset();
        m_xanim.End();
        m_bullet.reset();
        m_effects.reset();
        HudTest::TearDown();
    }
    Weapon Bullet() const { return m_bullet->weapon(); }
    std::optional<CgTestWeapon> m_bullet;
    XAnimTestEnv m_xanim;
    std::optional<SkelMemoryScope> m_skel;
    std::optional<CgShieldWeapon> m_shield;
    player_state_t m_savedPredicted{};
    player_state_t m_savedSnapshot{};
    std::optional<FxRunningScope> m_effects;
    FxTestDef m_shieldEffect{"impacts/fx_riotshield_viewmodel"};
    FxEffectDef *m_savedEffect = nullptr;
    std::optional<SoundRunningScope> m_sound;
    // Counts live effects of the substituted definition only, so other effects that a hit may
    // start do not disturb the number.
    int ShieldEffects() { return static_cast<int>(FxTest_LiveEffects(m_shieldEffect.Def()).size()); }
    // The shakes started since the set was cleared.
    static std::vector<CameraShake> Shakes()
    {
        // Returns copies, so the result stays valid when the set is cleared or reused. A slot with
        // zero length is empty.
        std::vector<CameraShake> out;
        for (const CameraShake &shake : CG_GetCameraShakeSet(0)->shakes)
            if (shake.length > 0.0f)
                out.push_back(shake);
        return out;
    }
    static int Rumbles()
    {
        // A free rumble slot has a start time of zero, so counting the positive ones gives the
        // active rumbles.
        int count = 0;
        for (int i = 0; i < CG_MAX_ACTIVE_RUMBLES; ++i)
            count += CG_GetActiveRumbles(0)[i].startTime > 0;
        return count;
    }
    // Reading does not drain the ring: a test may ask twice and gets the earlier plays again
    // together with any new ones.
    static std::vector<CScrQueuedSound> Plays() { return CScrTest_QueuedSounds(SND_COMMAND_PLAY); }
    // Nothing shook, rumbled or sounded.
    static bool NoFeedback() { return Shakes().empty() && Rumbles() == 0 && Plays().empty(); }
};

// Follows a hit along its two paths. Shake and world sound happen at once for every hit, while the
// impact on the view model goes into a queue that holds two and is worked off by
// CG_ProcessDelayedShieldHits.
TEST_F(CgRiotShieldTest, ThreeHitsInAFrameShakeAndSoundThreeTimesAndTwoReachTheViewModel)
{
    // Three different encoded hits, so every sound has its own expected position and a mix-up of
    // the order would show.
    const int hits[] = {0x20, 0x21, 0x22};
    for (int hit : hits)
        CG_BulletHitClientShield(0, 5, Bullet(), 31, 0, hit);
    const std::vector<CameraShake> shakes = Shakes();
    ASSERT_EQ(3u, shakes.size());
    for (const CameraShake &shake : shakes) {
        EXPECT_FLOAT_EQ(0.25f, shake.scale);
        EXPECT_FLOAT_EQ(500.0f, shake.length);
        EXPECT_FLOAT_EQ(100.0f, shake.radius);
    }
    EXPECT_EQ(0, Rumbles()) << "the server registered no shield rumble";
    // Each sounds in the world where it struck the shield, 10 units further along the view.
    const std::vector<CScrQueuedSound> plays = Plays();
    ASSERT_EQ(3u, plays.size());
    const cg_refdef_t &refdef = Cg().refdef;
    for (size_t i = 0; i < plays.size(); ++i) {
        EXPECT_EQ(s_impactSound, plays[i].alias) << i;
        // The sounds hang on the world's entity number and not on shooter 5, so they stay at the
        // point of impact.
        EXPECT_EQ(1022, CG_SoundEntIndex(plays[i].entHandle)) << i;
        vec3_t local;
        bool side = false;
        // Decoding gives the hit relative to the view: forward, left and up. With an unrotated
        // view at the origin, a local (a, b, c) is expected at (a + 10, b, c).
        BG_DecodeShieldHit(static_cast<unsigned int>(hits[i]), local, &side);
        for (int k = 0; k < 3; ++k) {
            const float expected = refdef.vieworg[k] + local[0] * refdef.viewaxis[0][k] +
                                   local[1] * refdef.viewaxis[1][k] + local[2] * refdef.viewaxis[2][k] +
                                   10.0f * refdef.viewaxis[0][k];
            EXPECT_NEAR(expected, plays[i].position[k], 0.01f) << i << " " << k;
        }
    }
    EXPECT_EQ(0, ShieldEffects()) << "the impacts wait for the view model";
    // The third hit found the queue full, so two effects start here although three hits were
    // reported.
    CG_ProcessDelayedShieldHits(0);
    EXPECT_EQ(2, ShieldEffects());
    CG_ProcessDelayedShieldHits(0);
    EXPECT_EQ(2, ShieldEffects()) << "the queue lives one frame";
    EXPECT_EQ(3u, Shakes().size());
    EXPECT_EQ(3u, Plays().size()) << "the view model's impacts play no sound of their own";
}

// The three numbers arrive with an event, and they would index tables, so each is checked before
// anything shakes, sounds or is queued.
TEST_F(CgRiotShieldTest, EventValuesOutOfRangeGiveNoFeedback)
{
    struct Case {
        int shooter, surfType, encodedHit;
    };
    // Each row spoils one value of the valid set (shooter 5, surface 31, hit 0x20), so a failure
    // points at one check. The accepted ranges end at surface 31 and at hit 255, and entity number
    // 1023 is refused like a number out of range.
    const Case cases[] = {{-1, 31, 0x20}, {1023, 31, 0x20}, {CG_MAX_ENTITIES, 31, 0x20},
                          {5, 32, 0x20},  {5, -1, 0x20},    {5, 255, 0x20},
                          {5, 31, 256},   {5, 31, -1}};
    for (const Case &c : cases) {
        CG_BulletHitClientShield(0, c.shooter, Bullet(), c.surfType, 0, c.encodedHit);
        EXPECT_TRUE(NoFeedback()) << c.shooter << " " << c.surfType << " " << c.encodedHit;
    }
    // Running the queue shows that the refused hits did not slip past the immediate feedback and
    // wait there.
    CG_ProcessDelayedShieldHits(0);
    EXPECT_EQ(0, ShieldEffects()) << "nothing was queued";
    EXPECT_TRUE(NoFeedback());
    // A surface at the top of the range still counts.
    CG_BulletHitClientShield(0, 0, Bullet(), 0, 0, 0);
    EXPECT_EQ(1u, Shakes().size());
}

// Damage up to 85 gives the weak shake and 86 the strong one. A direct hit has the strong scale
// too but lasts longer, 1500 against 1250.
TEST_F(CgRiotShieldTest, SplashAtTheThresholdIsWeak)
{
    struct Case {
        int damage; // -1: a direct hit
        float scale;
        float length;
    };
    const Case cases[] = {{85, 0.4f, 800.0f}, {86, 0.5f, 1250.0f}, {-1, 0.5f, 1500.0f}};
    for (const Case &c : cases) {
        // With the set emptied for each case, the new shake lands in slot 0, where it is read
        // below.
        CG_ClearCameraShakes(0);
        if (c.damage < 0)
            CG_ExplosiveImpactOnShield(0);
        else
            CG_ExplosiveSplashOnShield(0, c.damage);
        const CameraShake &shake = CG_GetCameraShakeSet(0)->shakes[0];
        EXPECT_FLOAT_EQ(c.scale, shake.scale) << c.damage;
        EXPECT_FLOAT_EQ(c.length, shake.length) << c.damage;
        EXPECT_FLOAT_EQ(100.0f, shake.radius);
    }
    CG_ClearCameraShakes(0);
}

// Marks are kept per shield entity. A mark is refused when its segment is already taken or when
// the shield has no room left.
TEST_F(CgRiotShieldTest, ADeployedShieldTakesEightDistinctMarksAndRefusesTheNinth)
{
    BG_RegisterDvars();
    constexpr int kShield = 40;
    centity_t *cent = CG_GetEntity(0, kShield);
    *cent = centity_t{};
    cent->nextState.number = kShield;
    CG_ClearShieldImpactMarks(0, kShield);
    // Eight points that encode into distinct segments of the shield.
    std::vector<std::array<float, 3>> points;
    // Walks a grid over the shield's face, 2.5 units apart sideways and 10 upwards, and keeps the
    // points that land in segments of their own. Searching for them avoids building the segment
    // sizes into the test.
    for (float y = -20.0f; y <= 20.0f && points.size() < 16; y += 2.5f)
        for (float z = -30.0f; z <= 40.0f && points.size() < 16; z += 10.0f) {
            const vec3_t p = {1.0f, y, z};
            int wSeg = 0, hSeg = 0;
            bool side = false;
            BG_SplitShieldHit(BG_EncodeShieldHit(p, true), &wSeg, &hSeg, &side);
            bool fresh = true;
            for (const auto &q : points) {
                int qw = 0, qh = 0;
                BG_SplitShieldHit(BG_EncodeShieldHit(q.data(), true), &qw, &qh, &side);
                // Two points share a mark when their width segments fall in the same group of four
                // and their height segments are equal. Width segments 4 and 7 at one height clash,
                // while 3 and 4 do not.
                fresh = fresh && !(qw / 4 == wSeg / 4 && qh == hSeg);
            }
            if (fresh)
                points.push_back({p[0], p[1], p[2]});
        }
    // Eight points fill the shield and the ninth is the one to be refused.
    ASSERT_GE(points.size(), 9u);
    EXPECT_TRUE(CG_AddShieldImpactMark(points[0].data(), kShield, 0, 31));
    EXPECT_FALSE(CG_AddShieldImpactMark(points[0].data(), kShield, 0, 31)) << "a duplicate";
    // Starts at 1, since point 0 already has its mark; points 1 to 7 take the seven places left.
    for (int i = 1; i < CG_SHIELD_MARKS; ++i)
        EXPECT_TRUE(CG_AddShieldImpactMark(points[i].data(), kShield, 0, 31)) << i;
    EXPECT_FALSE(CG_AddShieldImpactMark(points[8].data(), kShield, 0, 31)) << "the ninth";
    EXPECT_TRUE(CG_AddShieldImpactMark(points[8].data(), kShield, 0, 7)) << "another surface is not a shield";
    const vec3_t nan = {NAN, 0.0f, 0.0f};
    // Cleared first, so that the refusals below come from the bad values and not from a shield
    // that is already full.
    CG_ClearShieldImpactMarks(0, kShield);
    EXPECT_FALSE(CG_AddShieldImpactMark(nan, kShield, 0, 31));
    EXPECT_FALSE(CG_AddShieldImpactMark(points[0].data(), CG_MAX_ENTITIES, 0, 31));
    CG_ClearShieldImpactMarks(0, kShield);
}

TEST_F(CgRiotShieldTest, ABiteOnABoneOutOfRangePlaysNothing)
{
    CgBiteEffectsScope bite("impacts/fx_flesh_hit_knife_noblood");
    constexpr int kBitten = 3;
    // The model's valid bones are 0 to 3, so kBones itself is the first bone number out of range.
    constexpr int kBones = 4;
    const vec3_t origin = {200.0f, 40.0f, 8.0f};
    CgBittenEntity bitten(kBitten, kBones, origin);
    ASSERT_TRUE(bitten.Created());
    // The event's position is zero while the entity stands elsewhere, so an effect at the expected
    // spot can only have got there through the bone.
    const vec3_t position = {};
    struct Case {
        int entnum, bone;
        bool played;
    };
    // A bone the model does not have plays nothing either; a negative one would bolt to the
    // entity's origin.
    const Case cases[] = {{kBitten, 0, true},  {kBitten, kBones - 1, true}, {kBitten, kBones, false},
                          {kBitten, 256, false}, {kBitten, -1, false},        {-1, 5, false},
                          {CG_MAX_ENTITIES, 5, false}};
    for (const Case &c : cases) {
        // The played effects add up over the cases, so each one compares with the count just
        // before it.
        const size_t before = bite.Played().size();
        CG_MeleeBiteEffect(0, c.entnum, position, c.bone);
        const std::vector<FxLiveEffect> played = bite.Played();
        ASSERT_EQ(before + (c.played ? 1 : 0), played.size()) << c.entnum << " " << c.bone;
        if (c.played) {
            // The newest effect is the last in the list. The pointer reaches into the local copy,
            // which lives until the end of this case.
            const float *at = played.back().origin;
            EXPECT_FLOAT_EQ(origin[0], at[0]) << c.bone;
            EXPECT_FLOAT_EQ(origin[1], at[1]) << c.bone;
            EXPECT_FLOAT_EQ(origin[2] + CgBittenEntity::BoneHeight(c.bone), at[2]) << c.bone;
        }
    }
    EXPECT_TRUE(NoFeedback()) << "a bite neither shakes, rumbles nor sounds";
}

// The client game's frame runs a reload marked since the last frame and the shield hits queued
// by the frame's events, on the view model the frame builds from the held riot shield.
TEST(CgViewModelFrame, TheNextFrameRunsTheMarkedReloadAndTheQueuedShieldHits)
{
    // Uses the full client harness instead of the HUD fixture, because the point is that an
    // ordinary frame calls both deferred steps by itself.
    CgHarness harness;
    // The animation system as the engine's start leaves it: the view model is animated.
    XAnim_Init();
    XAnim_InitStrings();
    harness.Init(0);
    std::optional<CgShieldWeapon> shield;
    // The harness writes below its own root, so the shield's paths get the game folder in front to
    // be found by the file system.
    shield.emplace([&harness](const std::string &path, const std::string &bytes) {
        harness.WriteFile("main_shared/" + path, bytes);
    });
    harness.SetConfigString(CS_VIEWMODELS + 1, CgShieldWeapon::kHands);
    CgSnapshotFeed feed;
    // Both snapshots carry the shield, so the player holds it at either end of the interval the
    // frame lies in.
    shield->Hold(feed.Add(100).ps);
    shield->Hold(feed.Add(200).ps);
    FxTestDef effect("impacts/fx_riotshield_viewmodel");
    effect.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 5000);
    FxEffectDef *saved = cgMedia.effects[12];
    cgMedia.effects[12] = effect.Def();
    CG_ClearDelayedShieldHits(0);

    // Marked from another thread, as a real reload would be; the mark is then left for the frame
    // to find.
    std::thread([] { CG_OnWeaponDefsReloaded(); }).join();
    CG_QueueDelayedShieldHit(0, 0x20);
    // A link the old definitions left behind: the reload resolves the links afresh.
    WeaponVariantDef *variant = bg_weaponVariantDefs[BG_GetWeaponIndex(shield->weapon())];
    ASSERT_NE(variant, nullptr);
    // Deliberately wrong. The cleared mark alone would not prove a rebuild, but this link returns
    // to 0 only if the definitions were really worked through.
    variant->altWeaponIndex = 99;
    // A client game that has the server's list of registered weapons (here none marked).
    harness.SetConfigString(CS_WEAPONS_REGISTERED, "0");
    EXPECT_TRUE(FxTest_LiveEffects(effect.Def()).empty()) << "the hit waits for the frame";
    // One frame at time 100 has to build the view model before it runs the queued hit, which needs
    // a model to play on.
    ASSERT_EQ(CG_DrawActiveFrame(0, 100, 0, 0, 0, 1), 1);
    EXPECT_FALSE(CG_WeaponDefsReloadPending());
    EXPECT_EQ(0, variant->altWeaponIndex) << "the shield names no alternate weapon";
    EXPECT_EQ(FxTest_LiveEffects(effect.Def()).size(), 1u);

    // Put back before the local effect goes out of scope, or the table would point at a dead
    // definition.
    cgMedia.effects[12] = saved;
    // The client game goes first, while the shield's weapon and models that it refers to are still
    // there.
    harness.Shutdown();
    shield.reset();
}

// --- laser sights ---

// An open world: every laser trace misses.
BspMapBuilder OpenWorld()
{
    BspMapBuilder map;
    map.AddOneLeafWorld({});
    return map;
}

// Lasers from a model whose "tag_flash" sits 10 units above its root, on entities 200 and up, in
// an open world.
class CgLaserTest : public XAnimTest {
protected:
    static constexpr int kFirstEnt = 200;
    // One more than the trace cache has slots, so the last entity is the one that forces an
    // eviction.
    static constexpr int kEnts = 11;
    // Client records and the model pool must exist before the entities get their models. The map
    // comes last, and the trace cache is cleared so that no result from another world is taken
    // over.
    void SetUp() override
    {
        EngineEnv_InitCore();
        BG_RegisterDvars();
        XAnimTest::SetUp();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        CG_RegisterLaserDvars();
        model.NameBones({"tag_origin", "tag_flash"});
        // The rotation is stored in 16-bit steps where 32767 stands for 1, so this quaternion
        // leaves the tag unrotated and the laser points along x.
        model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 10.0f});
        DObjModel dobjModel{};
        dobjModel.model = model.Get();
        for (int i = 0; i < kEnts; ++i) {
            ASSERT_NE(Com_ClientDObjCreate(&dobjModel, 1, nullptr, kFirstEnt + i, 0), nullptr);
            centity_t *cent = CG_GetEntity(0, kFirstEnt + i);
            cent->nextState.number = kFirstEnt + i;
            // The entities stand one unit apart along y, so their lasers run side by side.
            Vec3Set(cent->pose.origin, 0.0f, static_cast<float>(i), 0.0f);
        }
        skelMemory.emplace();
        world.emplace();
        world->LoadMap(OpenWorld().Write());
        CG_ClearLaserTraceCache();
    }
    void TearDown() override
    {
        // The cached traces belong to the world that is unloaded next.
        CG_ClearLaserTraceCache();
        world.reset();
        skelMemory.reset();
        for (int i = 0; i < kEnts; ++i)
            Com_SafeClientDObjFree(kFirstEnt + i, 0);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        model.ReleaseNames();
        XAnimTest::TearDown();
    }
    // Draws one entity's laser directly, without the queue, as a laser not owned by a player.
    void Draw(int ent)
    {
        centity_t *cent = CG_GetEntity(0, ent);
        const vec3_t view = {-100.0f, 0.0f, 0.0f};
        CG_LaserDraw(0, Weapon{0}, cent, Com_GetClientDObj(ent, 0), &cent->pose, view, LASER_OWNER_NON_PLAYER,
                     false);
    }
    InMemoryModel model{2, "cgw_laser_model"};
    std::optional<SkelMemoryScope> skelMemory;
    std::optional<BspLoadScope> world;
};

// The frame's queued lasers are drawn, and so traced, except one numbered as the local client.
TEST_F(CgLaserTest, QueuedLasersAreDrawnSkippingTheLocalClientNumber)
{
    // Entity 0 gets a working model as well, so that its missing trace comes from being the local
    // client and not from having nothing to draw.
    DObjModel dobjModel{};
    dobjModel.model = model.Get();
    ASSERT_NE(Com_ClientDObjCreate(&dobjModel, 1, nullptr, 0, 0), nullptr);
    CG_GetEntity(0, 0)->nextState.number = 0;
    com_frameNumber = 5000;
    CG_ResetIndicatorLists();
    for (int entityNum : {0, kFirstEnt, kFirstEnt + 1})
        CG_QueueLaser(entityNum);
    CG_DrawQueuedLasers(0);
    // A drawn laser leaves a trace in the cache, which serves here as the evidence of drawing.
    EXPECT_FALSE(CG_LaserTraceCached(0));
    EXPECT_TRUE(CG_LaserTraceCached(kFirstEnt));
    EXPECT_TRUE(CG_LaserTraceCached(kFirstEnt + 1));
    EXPECT_FALSE(CG_LaserTraceCached(kFirstEnt + 2)) << "not queued";
    CG_ResetIndicatorLists();
    // Entity 0 lies outside the range that TearDown frees, so its model is released here.
    Com_SafeClientDObjFree(0, 0);
}

TEST_F(CgLaserTest, AnEleventhLaserEvictsTheLeastRecentlyDrawnAndIsTracedAtOnce)
{
    // Frames where no entity's staggered re-trace falls: (entity + frame) % 4 != 3.
    com_frameNumber = 4000;
    for (int i = 0; i < CG_LASER_TRACE_SLOTS; ++i) {
        // Steps of four frames keep the remainder, and one more is added for an entity whose turn
        // it would be. Entity 203 at 4012 gives 4215 % 4 = 3, so it is drawn at 4013 instead. The
        // frames still rise with i, which makes the drawing order the order of recency.
        com_frameNumber = 4000 + i * 4 + ((kFirstEnt + i + 4000) % 4 == 3 ? 1 : 0);
        Draw(kFirstEnt + i);
    }
    for (int i = 0; i < CG_LASER_TRACE_SLOTS; ++i)
        EXPECT_TRUE(CG_LaserTraceCached(kFirstEnt + i)) << i;
    // The first laser is drawn again: the second is now the least recent.
    com_frameNumber = 4100;
    // At frame 4100 neither laser is due for its staggered trace: 4300 % 4 is 0 and 4310 % 4 is 2.
    // A rise in the count can therefore only come from a laser that has no cached result.
    const int before = CG_GetLaserTraceCount();
    Draw(kFirstEnt);
    EXPECT_EQ(before, CG_GetLaserTraceCount()) << "a cached laser waits for its fourth frame";
    const int newcomer = kFirstEnt + CG_LASER_TRACE_SLOTS;
    Draw(newcomer);
    EXPECT_EQ(before + 1, CG_GetLaserTraceCount());
    EXPECT_TRUE(CG_LaserTraceCached(newcomer));
    // Entity 201 was last drawn at frame 4004, while 200 was refreshed at 4100, so being first in
    // does not decide who goes.
    EXPECT_FALSE(CG_LaserTraceCached(kFirstEnt + 1)) << "the least recently drawn is evicted";
    EXPECT_TRUE(CG_LaserTraceCached(kFirstEnt));
}

TEST_F(CgLaserTest, AMissFadesToNothingAtFullRange)
{
    // Empties the beam list, so the count of one below is this laser alone.
    FX_Beam_Begin();
    com_frameNumber = 5000;
    Draw(kFirstEnt);
    const FxBeamInfo *beams = FX_Beam_GetInfo();
    ASSERT_EQ(1, beams->beamCount);
    const FxBeam &beam = beams->beams[0];
    // Colour 0 belongs to the beam's start and colour 1 to its end; the fourth component is the
    // alpha.
    EXPECT_EQ(255, beam.colors[0][3]);
    EXPECT_EQ(0, beam.colors[1][3]);
    EXPECT_FLOAT_EQ(10.0f, beam.begin[2]) << "from the flash tag";
    // 1500 units along the tag's forward (x), 2 past the hit.
    EXPECT_FLOAT_EQ(1502.0f, beam.end[0]);
    FX_Beam_Begin();
}

// A wall 600 units ahead stops the beam there (2 past the hit) at its hit fraction.
TEST_F(CgLaserTest, AWallAheadEndsTheBeamAtTheHit)
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("laser_wall", 0, 1);
    // The wall reaches from x 600 to 632 and 256 units to each side, so a laser at y 0 and z 10
    // meets its near face at x 600.
    map.AddOneLeafWorld({map.AddBrush({600, -256, -256}, {632, 256, 256}, solid)});
    // Replaces the open world from SetUp. No laser has been drawn yet, so no cached miss can hide
    // the wall.
    world.reset();
    world.emplace();
    world->LoadMap(map.Write());
    FX_Beam_Begin();
    com_frameNumber = 5000;
    Draw(kFirstEnt);
    const FxBeamInfo *beams = FX_Beam_GetInfo();
    ASSERT_EQ(1, beams->beamCount);
    EXPECT_NEAR(602.0f, beams->beams[0].end[0], 0.5f);
    EXPECT_NEAR(10.0f, beams->beams[0].end[2], 1e-3f);
    // The hit lies at 600 of 1500 units, a fraction of 0.4, so the end keeps some of its alpha,
    // whereas a miss ends at zero.
    EXPECT_GT(beams->beams[0].colors[1][3], 0) << "a hit does not fade out";
    FX_Beam_Begin();
}

} // namespace
