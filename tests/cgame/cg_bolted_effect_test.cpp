// An effect played relative to a tag of an entity's model starts at the tag moved by the offset
// and stays bolted to the tag's bone; without the tag it is placed from the entity itself. Events
// bolt their effects to the tags of a player or of the view model.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_system.h"
#include "EffectsCore/fx_system_test_support.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_event_handlers.h"
#include "bgame/bg_event_numbers.h"
#include "cgame/cg_event.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "qcommon/com_dobj.h"
#include "support/cg_model_effects_scope.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

// Spawns effects against one client entity, number 61, and reads back the FxEffect records they
// leave. SetUp gives the entity a two-bone model instance, and each test then plays through
// CG_PlayBoltedEffectRelative or through CG_EntityEvent. A returned handle is resolved directly,
// while effects raised by an event are found by Live(), which walks the system's active handles.
// The tests judge an effect by its definition, the bone packed into boltAndSortOrder and the
// origin of its spawn frame. Weapons and media slots live in global tables, so a test that changes
// them puts them back itself.
constexpr int kCrate = 61;

class CgBoltedEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the effects system, the entity records and the client globals used
        // below are all reached through this environment.
        m_env.emplace();
        m_system = m_env->System();
        // One long-lived element keeps the effect alive until the test has read it back.
        FxElemDef &elem = m_effect.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 5000);
        elem.visualCount = 1;
        elem.visuals.instance.anonymous = &m_effect;
        // Run relative to the effect: the effect follows the bone it is bolted to.
        elem.flags = (elem.flags & ~FX_ELEM_RUN_MASK) | FX_ELEM_RUN_RELATIVE_TO_EFFECT;
        // "j_elbow_le" 32 above the model's origin.
        m_model.NameBones({"tag_origin", "j_elbow_le"});
        // The rotation is held in 16-bit parts, so 32767 in the last one is 1: the bone is
        // unrotated and only moved.
        m_model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 32.0f});
        m_models.assign(1, {});
        m_models[0].model = m_model.Get();
        // The instance is created under the entity's own number, which ties model and entity
        // together. A failed ASSERT here makes gtest skip the test body but still run TearDown.
        ASSERT_NE(nullptr, Com_ClientDObjCreate(m_models.data(), 1, nullptr, kCrate, 0));
        centity_t *crate = CG_GetEntity(0, kCrate);
        crate->nextState.number = kCrate;
        crate->nextState.eType = ET_SCRIPTMOVER;
        crate->flags |= CENT_FLAG_NEXT_VALID;
        Vec3Set(crate->pose.origin, 100.0f, 0.0f, 0.0f);
        // A time other than zero, so that an effect's msecBegin shows it was taken from the
        // client's clock.
        CG_GetLocalClientGlobals(0)->time = 2500;
    }
    void TearDown() override
    {
        // Effects go first: a live one may still be bolted to a bone of the model instance freed
        // on the next line.
        m_env->StopEffects();
        Com_SafeClientDObjFree(kCrate, 0);
        m_model.ReleaseNames();
        m_env.reset();
    }

    // The effects alive in the system with the test's definition, or the one given.
    std::vector<const FxEffect *> Live(const FxEffectDef *def = nullptr)
    {
        if (!def)
            def = m_effect.Def();
        std::vector<const FxEffect *> out;
        const FxSystemShared *shared = m_system->shared;
        // The two marks are running counters and only the mask turns them into array slots, which
        // relies on FX_EFFECT_LIMIT being a power of two.
        for (int32_t i = shared->firstActiveEffect.load(); i != shared->firstNewEffect.load(); ++i) {
            const FxEffect *effect =
                FX_EffectFromHandle(m_system, shared->allEffectHandles[i & (FX_EFFECT_LIMIT - 1)]);
            // A handle may resolve to nothing, and other definitions may be alive beside the
            // wanted one; both are passed over.
            if (effect && effect->def == def)
                out.push_back(effect);
        }
        return out;
    }

    std::optional<CgModelEffectsScope> m_env;
    FxSystem *m_system = nullptr;
    FxTestDef m_effect{"test/bolted_relative"};
    InMemoryModel m_model{2, "bolted_crate"};
    std::vector<DObjModel> m_models;
};

// With the tag found, the start is crate + bone + offset: x = 100 + 0 + 4 = 104 and z = 0 + 32 + 2
// = 34. With an unknown or null tag the bone's 32 drops out, leaving z = 2, and CG_NO_BONE is
// stored.
TEST_F(CgBoltedEffectTest, ARelativeEffectStartsAtItsTagMovedByTheOffset)
{
    const float offset[3] = {4.0f, 0.0f, 2.0f};
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    struct Case {
        const char *tag;
        int bone;
        float z; // where the effect starts above the crate
    } cases[] = {
        {"j_elbow_le", 1, 34.0f},
        {"tag_none_such", CG_NO_BONE, 2.0f}, // the crate's own placement
        {nullptr, CG_NO_BONE, 2.0f},
    };
    for (const Case &c : cases) {
        const uint32_t handle = CG_PlayBoltedEffectRelative(0, m_effect.Def(), kCrate, c.tag, offset, axis);
        ASSERT_NE(handle, 0u) << (c.tag ? c.tag : "none");
        const FxEffect *effect = FX_EffectFromUniqueHandle(m_system, handle);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->msecBegin, 2500);
        // The bone shares one word with the sort order, so it is shifted down and masked before
        // comparing.
        EXPECT_EQ((effect->boltAndSortOrder >> FX_BOLT_BONE_SHIFT) & FX_BOLT_BONE_MASK,
                  static_cast<uint32_t>(c.bone))
            << (c.tag ? c.tag : "none");
        EXPECT_NEAR(effect->frameAtSpawn.origin[0], 104.0f, 1e-3f) << (c.tag ? c.tag : "none");
        EXPECT_NEAR(effect->frameAtSpawn.origin[2], c.z, 1e-3f) << (c.tag ? c.tag : "none");
    }
    // No effect, nothing played.
    EXPECT_EQ(CG_PlayBoltedEffectRelative(0, nullptr, kCrate, "j_elbow_le", offset, axis), 0u);
}

// Another player's dive landing raises the dust on his elbow.
TEST_F(CgBoltedEffectTest, AnotherPlayersDiveLandingRaisesDustOnHisElbow)
{
    // The viewer is client 2 in both the snapshot and the prediction, so the diver, client 5, is
    // somebody else.
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->snap = &cgameGlob->activeSnapshots[0];
    cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
    cgameGlob->nextSnap->ps.clientNum = 2;
    cgameGlob->predictedPlayerState.clientNum = 2;
    // The slot of cgMedia.effects that the landing event reads; the test's effect is put there so
    // that Live() can recognise it.
    constexpr int kMediaDustInAir = 16;
    FxEffectDef *saved = cgMedia.effects[kMediaDustInAir];
    cgMedia.effects[kMediaDustInAir] = m_effect.Def();
    // The crate's entity is turned into a player and keeps its model, which already has the
    // "j_elbow_le" bone.
    centity_t *diver = CG_GetEntity(0, kCrate);
    diver->nextState.eType = ET_PLAYER;
    diver->nextState.clientNum = 5;
    CG_EntityEvent(0, diver, EV_DTP_LAND);
    // Restored before the first ASSERT, which could leave the test early with the global table
    // still pointing at the fixture's effect.
    cgMedia.effects[kMediaDustInAir] = saved;
    const std::vector<const FxEffect *> live = Live();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ((live[0]->boltAndSortOrder >> FX_BOLT_BONE_SHIFT) & FX_BOLT_BONE_MASK, 1u) << "on the elbow";
    // The bone's height alone, since the event adds no offset.
    EXPECT_NEAR(live[0]->frameAtSpawn.origin[2], 32.0f, 1e-3f);
    cgameGlob->snap = cgameGlob->nextSnap = nullptr;
}

// Pulling back a grenade shows the grenade's preparation effect on the view model, even when the
// prediction already holds another weapon.
TEST_F(CgBoltedEffectTest, APullBackShowsThePreparationEffectOfTheWeaponPulledBack)
{
    // A second definition for the rifle, so that Live() can tell which weapon's effect was played.
    FxTestDef heldEffect{"test/held_preparation"};
    FxElemDef &elem = heldEffect.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 5000);
    elem.visualCount = 1;
    elem.visuals.instance.anonymous = &heldEffect;
    WeaponDef defs[2]{};
    WeaponVariantDef variants[2]{};
    const char *const names[2] = {"pullback_rifle_mp", "pullback_frag_mp"};
    defs[0].tagFlash_preparationEffect = heldEffect.Def();
    defs[1].tagFlash_preparationEffect = m_effect.Def();
    // New weapons are appended, so the two take the indices first and first + 1, as the ASSERT in
    // the loop confirms.
    const int first = BG_GetNumWeapons();
    for (int i = 0; i < 2; ++i) {
        variants[i].szInternalName = names[i];
        variants[i].weapDef = &defs[i];
        ASSERT_EQ(first + i, BG_RegisterWeaponVariantDef(&variants[i]));
    }
    const Weapon held = BG_MakeWeapon(first);
    const Weapon frag = BG_MakeWeapon(first + 1);

    constexpr int kPlayer = 3;
    // The view model the effects are bolted to, with its flash tag.
    constexpr int kViewModel = CG_MAX_ENTITIES;
    InMemoryModel gun{2, "pullback_view_model"};
    gun.NameBones({"tag_origin", "tag_flash"});
    DObjModel gunModel{};
    gunModel.model = gun.Get();
    ASSERT_NE(nullptr, Com_ClientDObjCreate(&gunModel, 1, nullptr, kViewModel, 0));
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->snap = &cgameGlob->activeSnapshots[0];
    cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
    cgameGlob->nextSnap->ps.clientNum = kPlayer;
    cgameGlob->nextSnap->ps.otherFlags = 0x4;
    cgameGlob->predictedPlayerState.clientNum = kPlayer;
    cgameGlob->predictedPlayerState.weapon = held;
    centity_t *player = CG_GetEntity(0, kPlayer);
    player->nextState.number = kPlayer;
    player->nextState.eType = ET_PLAYER;
    player->nextState.weapon = held;
    // Only the event's parameter names the grenade; both the entity state and the prediction say
    // the rifle.
    player->nextState.eventParm = static_cast<int32_t>(frag.weaponData);
    CG_EntityEvent(0, player, EV_PULLBACK_WEAPON);

    EXPECT_EQ(Live().size(), 1u) << "the grenade's effect";
    EXPECT_TRUE(Live(heldEffect.Def()).empty()) << "not the predicted weapon's";
    // The instance must go before gun, the local model it was made from, leaves scope.
    Com_SafeClientDObjFree(kViewModel, 0);
    *player = centity_t{};
    cgameGlob->predictedPlayerState = player_state_t{};
    cgameGlob->activeSnapshots[1].ps = player_state_t{};
    cgameGlob->snap = cgameGlob->nextSnap = nullptr;
    // The table holds pointers to the local variants, so they are cleared before the function
    // returns. The last index is set back only after the loop, whose bound still has to count the
    // two weapons.
    for (int index = first; index < BG_GetNumWeapons(); ++index)
        bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

} // namespace
