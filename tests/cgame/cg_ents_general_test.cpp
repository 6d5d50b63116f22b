// General models and script movers: the model a team sees, what reaches the scene and where it is
// lit, and the hidden rules.
#include <gtest/gtest.h>

#include "qcommon/com_sessionmode.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "EffectsCore/fx_marks_test_support.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dobj.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_destructible.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_laser.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view_model.h"
#include "cgame/cg_weapon_options.h"
#include "gfx_d3d/r_scene.h"
#include "universal/com_vector.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "support/cg_scene_frame.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/xmodel_in_memory.h"
#include "xanim/xanim_test_support.h"

namespace {

// Drives the handlers of general entities and script movers, and the infrared and sonar helpers,
// and checks the scene adds and shader flags they give back. The first fixture brings up the core,
// the renderer frame, the animation scope and the client records in that order, with two small
// models at indices 3 and 4. Its tests fill in a centity_t, often pass it through a handler with
// Frame, and read render flags, scale and lighting origin from the adds. A second fixture, built
// on the marks tests, registers a weapon with a hide tag and checks which impact marks outlive a
// change of model.
class CgEntsGeneralTest : public XAnimTest {
protected:
    // The client records must exist before cgs can be fetched, and the model table is filled last
    // because it lives in them. Index 3 is the two-bone model that Entity gives to an entity,
    // index 4 the one-bone model that stands for the enemy's view.
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_RegisterDvars();
        // The renderer's frame first: what its start registers outlives the animation scope.
        m_frame.emplace();
        XAnimTest::SetUp();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        CG_ResetIndicatorLists();
        cgs = CG_GetLocalClientStatics(0);
        cgs->gameModels[3] = model.Get();
        cgs->gameModels[4] = enemy.Get();
    }
    // Undoes SetUp from the back. The table lets go of the models first, then the entities'
    // instances are freed while the DObj system and the client records still stand, and the
    // renderer frame goes last because it was started before the animation scope.
    void TearDown() override
    {
        CG_ResetIndicatorLists();
        cgs->gameModels[3] = nullptr;
        cgs->gameModels[4] = nullptr;
        // Covers the entities made through Entity; an entity fetched in another way would keep its
        // instance past the shutdown below.
        for (int entity : m_entities)
            Com_SafeClientDObjFree(entity, 0);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        model.ReleaseNames();
        enemy.ReleaseNames();
        XAnimTest::TearDown();
        m_frame.reset();
    }
    // One frame of a handler on the entity: what it added to the emptied scene.
    static std::vector<SceneDObjAdd> Frame(void (*handler)(int, centity_t *), centity_t *cent)
    {
        return CgScene_HandlerFrame(handler, cent);
    }
    // Gives a fresh entity the model at index 3 and marks its next state as valid. Noting the
    // number is what lets TearDown free the instance a handler builds for it, so tests should get
    // their entities here and not from CG_GetEntity.
    centity_t *Entity(int number, int eType)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->nextState.index = 3;
        cent->flags |= CENT_FLAG_NEXT_VALID;
        m_entities.push_back(number);
        return cent;
    }

    CgameStatic *cgs = nullptr;
    InMemoryModel model{2, "cg_general_model"};
    InMemoryModel enemy{1, "cg_general_enemy"};
    // Entity numbers handed out by Entity, whose instances TearDown frees.
    std::vector<int> m_entities;
    // Optional so that the frame can start in the middle of SetUp and end as the very last step of
    // TearDown, and not with the fixture's own construction and destruction.
    std::optional<RendererFrameScope> m_frame;
};

// The local player is client 2 on team 1, and client 6 on team 2 is the one being watched. Each
// case packs owner and team into one word and asks which of model 3 (friendly) and model 4 (enemy)
// is shown.
TEST_F(CgEntsGeneralTest, TheTeamModelFollowsTheOwnerAndTheWatchedPlayersTeam)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->clientNum = 2;
    cgameGlob->clientinfo[2].team = 1;
    cgameGlob->clientinfo[6].team = 2;
    centity_t *cent = Entity(300, ET_SCRIPTMOVER);
    struct Case {
        int owner;
        int team;
        int enemyModel;
        bool following;
        int expected;
    };
    const Case cases[] = {
        {9, 2, 0, false, 3},  // no enemy model
        {2, 2, 4, false, 3},  // the local player's own
        {9, 0, 4, false, 4},  // no team: everyone's enemy
        {9, 1, 4, false, 3},  // the local team
        {9, 2, 4, false, 4},  // the other team
        {9, 2, 4, true, 3},   // watching a player of team 2
    };
    for (const Case &c : cases) {
        // The team sits in the low four bits and the owner above them: owner 9 on team 2 gives 9 *
        // 16 + 2 = 146.
        cent->nextState.lerp.faction.teamAndOwnerIndex = static_cast<uint16_t>(c.owner << 4 | c.team);
        // Bit 1 of otherFlags marks the player state as that of somebody watched. The state's
        // client number then moves to 6 while cgameGlob->clientNum stays 2, so the two teams
        // differ and the case shows which one is used.
        cgameGlob->predictedPlayerState.otherFlags = c.following ? 2 : 0;
        cgameGlob->predictedPlayerState.clientNum = c.following ? 6 : 2;
        EXPECT_EQ(CG_GetTeamModelIndex(0, cgameGlob, cent, c.team, 3, c.enemyModel), c.expected)
            << "owner " << c.owner << " team " << c.team << " following " << c.following;
    }
    // Builds on what the last case left behind: client 6 of team 2 is still being watched and the
    // mover still belongs to team 2. That gave model 3 above; in the kill camera the local
    // client's team 1 decides again, so the same mover shows the enemy model 4.
    cgameGlob->inKillCam = 1;
    EXPECT_EQ(CG_GetTeamModelIndex(0, cgameGlob, cent, 2, 3, 4), 4) << "the kill camera shows the own team's view";
}

// The bounds are set off to one side of the origin so that the two lighting points cannot be
// mistaken for each other. The same entity is drawn twice, with and without the flag that selects
// the origin.
TEST_F(CgEntsGeneralTest, AddedEntitiesAreLitAtTheirBoundsCentreOrTheirOrigin)
{
    centity_t *general = Entity(200, ET_GENERAL);
    general->pose.origin[2] = 10.0f;
    general->pose.absMin[0] = -4.0f;
    general->pose.absMax[0] = 8.0f;
    general->pose.absMax[2] = 30.0f;
    std::vector<SceneDObjAdd> adds = Frame(CG_General, general);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].entnum, 200);
    EXPECT_EQ(adds[0].obj, CG_GetEntityDObj(0, 200));
    // The middle of the bounds: (-4 + 8) / 2 = 2 along x and (0 + 30) / 2 = 15 along z, where the
    // origin would give 0 and 10.
    EXPECT_EQ(adds[0].lightingOrigin[0], 2.0f);
    EXPECT_EQ(adds[0].lightingOrigin[2], 15.0f);
    EXPECT_NE(CG_GetEntityDObj(0, 200), nullptr);
    general->renderFlags |= CENT_RENDER_LIGHTING_AT_ORIGIN;
    adds = Frame(CG_General, general);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].lightingOrigin[0], 0.0f);
    EXPECT_EQ(adds[0].lightingOrigin[2], 10.0f);
    // Hidden by eFlags bit 5: nothing.
    general->nextState.lerp.eFlags |= 1 << 5;
    EXPECT_TRUE(Frame(CG_General, general).empty());
}

// Walks through separate rules on three movers: the render flags and the laser of a drawn one, the
// difference between an instance that is built and one that is drawn, and the choice between the
// team's model and the mover's own index.
TEST_F(CgEntsGeneralTest, ScriptMoverFlagsHiddenModelsAndLasers)
{
    const uint16_t *lasers = nullptr;
    centity_t *mover = Entity(301, ET_SCRIPTMOVER);
    mover->nextState.lerp.eFlags2 = (1 << 26) | (1 << 13);
    // Stays set for the destructible frames below, which is what makes them telling: the ragdoll
    // alone would go on giving flag 4.
    mover->pose.isRagdoll = 1;
    const std::vector<SceneDObjAdd> adds = Frame(CG_ScriptMover, mover);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].entnum, 301);
    // Bit 26 of eFlags2 arrives in the add at the same place (1 << 26 is 0x4000000), and the 4
    // comes from the ragdoll.
    EXPECT_EQ(adds[0].renderFlags, 0x4000000u | 4u);
    // The call hands out a pointer to the queue, which is read further down once the destructible
    // frames are over.
    ASSERT_EQ(CG_GetQueuedLasers(&lasers), 1);
    // A destructible takes flag 4 from its own breaking state, not from a ragdoll.
    Destructible record{};
    // The record lives on the test's stack, so the entity has to drop the pointer before the body
    // ends and TearDown runs. Both flag values are stored first and compared only after that.
    mover->destructible = &record;
    const uint32_t intact = Frame(CG_ScriptMover, mover).at(0).renderFlags;
    mover->destructiblePoseID = 1;
    const uint32_t posed = Frame(CG_ScriptMover, mover).at(0).renderFlags;
    mover->destructiblePoseID = 0;
    mover->destructible = nullptr;
    EXPECT_EQ(intact & 4u, 0u);
    EXPECT_EQ(posed & 4u, 4u);
    EXPECT_EQ(lasers[0], 301);
    // Model hidden by eFlags bit 9: the instance stays, nothing is drawn.
    mover->nextState.lerp.eFlags = 1 << 9;
    EXPECT_TRUE(Frame(CG_ScriptMover, mover).empty());
    EXPECT_NE(CG_GetEntityDObj(0, 301), nullptr);
    // Hidden (bit 5) yet linked to by others (link word flag): the instance is built, not drawn.
    centity_t *anchor = Entity(302, ET_SCRIPTMOVER);
    anchor->nextState.lerp.eFlags = 1 << 5;
    EXPECT_TRUE(Frame(CG_ScriptMover, anchor).empty());
    EXPECT_EQ(CG_GetEntityDObj(0, 302), nullptr);
    // Only the flag in bit 24 is set and the rest of the link word is zero, so the mover itself
    // has no parent; the flag alone makes the difference between no instance and one that others
    // can attach to.
    anchor->nextState.clientLinkInfo = 1 << 24;
    EXPECT_TRUE(Frame(CG_ScriptMover, anchor).empty());
    EXPECT_NE(CG_GetEntityDObj(0, 302), nullptr);
    // With renderFlags bit 2 the mover's own index is its model, whatever its team.
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->clientinfo[cgameGlob->clientNum].team = 1;
    centity_t *team = Entity(303, ET_SCRIPTMOVER);
    // Owner 9 on team 2 is an enemy of the local team 1, so without the render flag the enemy
    // model is the one built.
    team->nextState.lerp.faction.teamAndOwnerIndex = (9 << 4) | 2;
    team->nextState.enemyModel = 4;
    // Called directly and not through Frame, since the check is on the model of the instance and
    // not on what reaches the scene. The second call also shows that an instance already built is
    // replaced when the chosen model changes.
    CG_ScriptMover(0, team);
    EXPECT_EQ(CG_GetEntityDObj(0, 303)->models[0], enemy.Get());
    team->renderFlags |= CENT_RENDER_MOVER_USES_INDEX;
    CG_ScriptMover(0, team);
    EXPECT_EQ(CG_GetEntityDObj(0, 303)->models[0], model.Get());
}

// What the looks methods leave on an entity reaches its draw: hidden draws nothing, a script
// mover's scale (none set: 1) and the view-model render flag go with the add.
TEST_F(CgEntsGeneralTest, ScriptLooksReachTheScene)
{
    centity_t *mover = Entity(304, ET_SCRIPTMOVER);
    std::vector<SceneDObjAdd> adds = Frame(CG_ScriptMover, mover);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].scale, 1.0f);
    // The view-model bit is looked at by itself, so other render flags may change without
    // upsetting the test.
    EXPECT_EQ(adds[0].renderFlags & 0x40000000u, 0u);
    mover->scriptLooks.scale = 13107; // 2
    mover->scriptLooks.flags2 |= CSCR_LOOKS_VIEWMODEL_RENDER;
    adds = Frame(CG_ScriptMover, mover);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_FLOAT_EQ(adds[0].scale, 2.0f);
    EXPECT_EQ(adds[0].renderFlags & 0x40000000u, 0x40000000u);
    // Scale and view-model flag are still set here, and hiding wins over both.
    mover->scriptLooks.hidden = true;
    EXPECT_TRUE(Frame(CG_ScriptMover, mover).empty());
    centity_t *general = Entity(305, ET_GENERAL);
    general->scriptLooks.hidden = true;
    EXPECT_TRUE(Frame(CG_General, general).empty());
    general->scriptLooks.hidden = false;
    general->scriptLooks.scale = 13107; // only script movers scale
    adds = Frame(CG_General, general);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].scale, 1.0f);
}

// Needs three things at once: the mover's own bit 29 in eFlags2, the viewer's infrared bit 12 in
// otherFlags, and a team that qualifies. The local team is 1, so team 2 is highlighted by default
// and team 1 only once cg_infraredFriendlies reaches 2; a value of 1 is not enough for a mover.
TEST_F(CgEntsGeneralTest, TheInfraredViewHighlightsEnemyMoversAndFriendlyOnesOnlyWhenAsked)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->clientinfo[cgameGlob->clientNum].team = 1;
    centity_t *mover = Entity(304, ET_SCRIPTMOVER);
    mover->nextState.lerp.eFlags2 = 1 << 29;
    mover->nextState.lerp.faction.teamAndOwnerIndex = (9 << 4) | 2;
    // Keeps the model at index 3 for both teams, so the cases differ in the highlight alone.
    mover->renderFlags |= CENT_RENDER_MOVER_USES_INDEX;
    struct Case {
        int team;
        bool infrared;
        int friendlies;
        bool highlighted;
    };
    const Case cases[] = {{2, false, 0, false}, {2, true, 0, true}, {1, true, 1, false}, {1, true, 2, true}};
    for (const Case &c : cases) {
        mover->nextState.lerp.faction.teamAndOwnerIndex = static_cast<uint8_t>((9 << 4) | c.team);
        cgameGlob->predictedPlayerState.otherFlags = c.infrared ? (1 << 12) : 0;
        EngineEnv_SetInt("cg_infraredFriendlies", c.friendlies);
        const std::vector<SceneDObjAdd> adds = Frame(CG_ScriptMover, mover);
        ASSERT_EQ(adds.size(), 1u);
        // 384 is 256 + 128, and the highlight counts only when both bits are set; one of them
        // alone compares as not highlighted.
        EXPECT_EQ((adds[0].renderFlags & 384u) == 384u, c.highlighted) << c.team << " " << c.friendlies;
    }
    // The dvar outlives the client records, so it is put back by hand for the tests that follow.
    cgameGlob->predictedPlayerState.otherFlags = 0;
    EngineEnv_SetInt("cg_infraredFriendlies", 0);
}

// A highlighted mover carries no weapon heat of its own; the forced heat shows on it.
TEST_F(CgEntsGeneralTest, TheInfraredHighlightCarriesTheEntitysWeaponHeat)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->clientinfo[cgameGlob->clientNum].team = 1;
    cgameGlob->predictedPlayerState.otherFlags = 1 << 12;
    centity_t *mover = Entity(305, ET_SCRIPTMOVER);
    mover->nextState.lerp.faction.teamAndOwnerIndex = (9 << 4) | 2;
    const std::pair<const char *, float> cases[] = {{"OFF", 0.0f}, {"50%", 0.5f}, {"100%", 1.0f}};
    for (const auto &[forced, heat] : cases) {
        // The dvar is set by the name of its value, so these strings have to match the names it
        // was registered with.
        Dvar_SetFromStringByName("cg_weaponHeat", forced);
        ASSERT_NE(CG_SetInfraredShaderParams(0, mover), 0u);
        GfxShaderConstantSet *set = &mover->scriptLooks.shaderConstants;
        // The name is already in the set after the call above, so adding it again hands back the
        // slot in use. That is how the value just written is found without knowing its position.
        const int slot = R_ShaderConstantSetAddConstant(set, "weaponParam3");
        ASSERT_GE(slot, 0);
        EXPECT_FLOAT_EQ(set->values[slot][0], heat) << forced;
    }
    Dvar_SetFromStringByName("cg_weaponHeat", "OFF");
    cgameGlob->predictedPlayerState.otherFlags = 0;
}

// The actor's samples build up from call to call, so the order of the calls is part of the test.
// They are cleared at both ends, which keeps movement recorded here out of other tests.
TEST_F(CgEntsGeneralTest, TheSonarShowsStillEnemyActorsAndLosesThemWhileTheyKeepMoving)
{
    CG_ClearSonarSamples();
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->clientinfo[cgameGlob->clientNum].team = 1;
    centity_t *actor = Entity(60, ET_ACTOR);
    actor->nextState.lerp.u.actor.index.actorNum = 2;
    actor->nextState.lerp.u.actor.team = 2;
    EXPECT_EQ(CG_SetSonarShaderParams(0, actor, false), 0u) << "no sonar";
    cgameGlob->sonarActive = 1;
    EXPECT_EQ(CG_SetSonarShaderParams(0, actor, false), 0x1000000u) << "a still enemy";
    // Marked as moving every frame, the last 48 samples (0.8 of 60) fill up and it fades out.
    actor->nextState.lerp.eFlags = 1 << 18;
    int shown = 0;
    for (int frame = 0; frame < 60; ++frame)
        shown += CG_SetSonarShaderParams(0, actor, false) != 0;
    // Each call records one sample before it decides. After 47 moving frames the window of 48
    // still holds an older sample and the actor shows; the 48th fills the window, and that frame
    // and the 12 after it return 0.
    EXPECT_EQ(shown, 47);
    // A friendly actor is hidden by default.
    actor->nextState.lerp.eFlags = 0;
    actor->nextState.lerp.u.actor.team = 1;
    EXPECT_EQ(CG_SetSonarShaderParams(0, actor, true), 0u);
    cgameGlob->sonarActive = 0;
    CG_ClearSonarSamples();
}

// A sonar a zombies script granted shows friendly actors too, as far as its dvar reaches.
TEST_F(CgEntsGeneralTest, TheZombiesSonarShowsFriendsAsFarAsItsDvarReaches)
{
    CG_ClearSonarSamples();
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->clientinfo[cgameGlob->clientNum].team = 1;
    cgameGlob->sonarActive = 1;
    Vec3Set(cgameGlob->refdef.vieworg, 0.0f, 0.0f, 0.0f);
    centity_t *actor = Entity(60, ET_ACTOR);
    actor->nextState.lerp.u.actor.index.actorNum = 2;
    actor->nextState.lerp.u.actor.team = 1;
    Vec3Set(actor->pose.origin, 500.0f, 0.0f, 0.0f);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_EQ(CG_SetSonarShaderParams(0, actor, true), 0u) << "not granted: friends hidden, no range";
    cgameGlob->scriptMP.sonarAttachmentEnabled = 1;
    EXPECT_EQ(CG_SetSonarShaderParams(0, actor, true), 0x1000000u);
    // The session mode is global and not part of the client records, so it must be switched back
    // here or later tests would run in zombies mode.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    cgameGlob->scriptMP.sonarAttachmentEnabled = 0;
    cgameGlob->sonarActive = 0;
    CG_ClearSonarSamples();
}

// A weapon lying in the world shows its owner's looks: the clan tag of the render options
// reaches the scene add as an override on the weapon's models, with the entity's constants.
TEST_F(CgEntsGeneralTest, ADroppedWeaponShowsItsOwnersClanTag)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    std::snprintf(cgameGlob->clientinfo[2].clanAbbrev, sizeof(cgameGlob->clientinfo[2].clanAbbrev), "AB");
    Vec3Set(cgameGlob->refdef.vieworg, 0.0f, 0.0f, 0.0f);
    centity_t *mover = Entity(302, ET_SCRIPTMOVER);
    Vec3Set(mover->pose.origin, 100.0f, 0.0f, 0.0f);
    // The owner is stored one higher than the client number: 3 in the field means clientinfo[2],
    // the client given the tag above.
    mover->nextState.renderOptions = static_cast<int32_t>(RENDER_OPTIONS_CLAN_TAG | 3u << RENDER_OPTIONS_OWNER_SHIFT);
    std::vector<SceneDObjAdd> adds = Frame(CG_ScriptMover, mover);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(-1, adds[0].overrideHead) << "no weapon record: no weapon looks";

    // Static, so the definition the record points to outlives the body of the test.
    static WeaponDef rifle{};
    WeaponDobjInfo *info = CG_AllocDroppedWeaponDobjInfo(0, mover);
    ASSERT_NE(info, nullptr);
    info->numModelMasks = 1;
    // Says that bit 0 of the entity's models belongs to this weapon; the same mask is expected on
    // the override below.
    info->modelMasks[0] = {WEAPON_SLOT_HAND, true, &rifle, 0x1};
    adds = Frame(CG_ScriptMover, mover);
    // The record is freed and the tag wiped before the ASSERT lines, because a failed ASSERT
    // leaves the body at once and would skip them.
    CG_FreeDroppedWeaponDobjInfo(0, mover);
    cgameGlob->clientinfo[2].clanAbbrev[0] = 0;
    ASSERT_EQ(adds.size(), 1u);
    ASSERT_GE(adds[0].overrideHead, 0);
    const GfxTextureOverride *tag = R_GetTextureOverride(adds[0].overrideHead);
    EXPECT_EQ(0x1u, tag->modelMask);
    // One value per character: A gives 32 and B, the next letter, 33. The third place lies past
    // the end of the two-letter tag and gives 95.
    EXPECT_EQ(32.0f, tag->value[0]);
    EXPECT_EQ(33.0f, tag->value[1]);
    EXPECT_EQ(95.0f, tag->value[2]);
    EXPECT_NE(nullptr, adds[0].constants);
}

// An entity shown as a weapon keeps the impact marks of the model that stays, on the parts the
// weapon leaves shown.
class CgEntityWeaponModelMarksTest : public FxMarksTest {
protected:
    static constexpr int kEntity = 70;
    static constexpr int kOldModel = 40;
    static constexpr int kWeaponModel = 41;
    // Both models name their bones alike, so the hide tag finds bone 1 on either of them and the
    // cases differ only in whether the model changes. The weapon is registered at the first free
    // index, which m_first keeps for the lookups and for TearDown.
    void SetUp() override
    {
        FxMarksTest::SetUp();
        m_oldModel.NameBones({"tag_origin", "tag_sight"});
        m_weaponModel.NameBones({"tag_origin", "tag_sight"});
        CgameStatic *cgs = CG_GetLocalClientStatics(0);
        cgs->gameModels[kOldModel] = m_oldModel.Get();
        cgs->gameModels[kWeaponModel] = m_weaponModel.Get();
        m_hideTags[0] = static_cast<uint16_t>(SL_GetString("tag_sight", 0));
        m_variant.szInternalName = "marks_scoped_rifle_mp";
        m_variant.weapDef = &m_def;
        m_variant.hideTags = m_hideTags;
        m_first = BG_GetNumWeapons();
        ASSERT_EQ(m_first, BG_RegisterWeaponVariantDef(&m_variant));
    }
    // The instance is freed before the entity is wiped, and the models leave the table before
    // their names are released. The weapon slots are emptied first and the last index lowered
    // afterwards, because the loop asks for the count on each pass.
    void TearDown() override
    {
        CG_FreeEntityDObj(0, kEntity);
        *CG_GetEntity(0, kEntity) = centity_t{};
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        SL_RemoveRefToString(m_hideTags[0]);
        CgameStatic *cgs = CG_GetLocalClientStatics(0);
        cgs->gameModels[kOldModel] = nullptr;
        cgs->gameModels[kWeaponModel] = nullptr;
        m_oldModel.ReleaseNames();
        m_weaponModel.ReleaseNames();
        FxMarksTest::TearDown();
    }
    // The bones of the entity's marks.
    std::vector<int> MarkBones() const
    {
        std::vector<int> bones;
        // For marks on an entity's model the lmapIndex field carries the bone, the last argument
        // FxTest_Context was given.
        for (uint16_t h : FxTest_MarkList(m_marks->entFirstMarkHandles[kEntity]))
            bones.push_back(m_marks->marks[h].context.lmapIndex);
        return bones;
    }

    InMemoryModel m_oldModel{2, "marks_old_model"};
    InMemoryModel m_weaponModel{2, "marks_weapon_model"};
    // A list ended by zero: the first entry is tag_sight and the second stays 0.
    uint16_t m_hideTags[2] = {};
    WeaponDef m_def{};
    WeaponVariantDef m_variant{};
    // Index of the test's weapon, and the number of weapons there were before it.
    int m_first = 0;
};

// Each case puts one mark on bone 0 and one on bone 1, applies the weapon and lists the bones that
// still have a mark. Going from model 40 to 41 empties the list; staying on 41 loses only bone 1,
// whether the model is set again or just the hide tags are applied.
TEST_F(CgEntityWeaponModelMarksTest, TheMarksOfTheModelThatWentAndOfTheHiddenPartsGo)
{
    struct Case {
        int shownModel;
        bool hideTagsOnly; // the weapon's hide tags on the model the entity has
        std::vector<int> bonesLeft;
    } cases[] = {
        {kOldModel, false, {}},    // another model: its marks go with it
        {kWeaponModel, false, {0}}, // the same model: the mark on the hidden sight goes
        {kWeaponModel, true, {0}},
    };
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shownModel << (c.hideTagsOnly ? " hide tags" : " weapon model"));
        // The case before left an instance with hidden parts, so it is dropped and each case
        // starts from a new one.
        CG_FreeEntityDObj(0, kEntity);
        centity_t &cent = m_cg->Place(kEntity, origin);
        cent.nextState.eType = ET_SCRIPTMOVER;
        cent.nextState.index = static_cast<uint16_t>(c.shownModel);
        XModel *shown = CG_GetLocalClientStatics(0)->gameModels[c.shownModel];
        m_cg->GiveModel(kEntity, shown);
        // Built again as the entity's own instance, as the frame builds it.
        ASSERT_NE(CG_UpdateEntityDObj(0, kEntity, ET_SCRIPTMOVER, shown, nullptr), nullptr);
        for (uint8_t bone = 0; bone < 2; ++bone)
            FxTest_AddMark(1, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL, kEntity, bone));
        ASSERT_EQ(MarkBones().size(), 2u);
        if (c.hideTagsOnly) {
            cent.nextState.weapon = BG_MakeWeapon(m_first);
            CG_ApplyWeaponHideTags(&cent, 0, BG_MakeWeapon(m_first));
        } else {
            CG_SetEntityWeaponModel(0, &cent, kWeaponModel, BG_MakeWeapon(m_first));
        }
        ASSERT_NE(Com_GetClientDObj(kEntity, 0), nullptr);
        // Parts count down from the top bit: bone 0 is 0x80000000, and bone 1, the sight, is
        // 0x40000000.
        EXPECT_EQ(cent.hidePartBits[0], 0x80000000u >> 1) << "the sight is hidden";
        EXPECT_EQ(MarkBones(), c.bonesLeft);
        EXPECT_TRUE(FxTest_MarksConsistent());
        // Without this the marks left over would join the next case's and its count of two would
        // fail.
        FX_FreeEntityMarks(0, kEntity);
    }
}

} // namespace
