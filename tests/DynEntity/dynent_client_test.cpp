// The client's dynamic entities over the room map's crate with the physics world up and a local
// client active, its sound, effects and client scripts running: extra spawns within their budget,
// constraints breaking with damage, damage and destruction (the scripts told, the sounds queued,
// the burning effects alive), pieces, and the game-state block read back from the server's writer.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "DynEntity/dynent_client_damage.h"
#include "DynEntity/dynent_coll.h"
#include "DynEntity/dynent_dvars.h"
#include "DynEntity/dynent_pieces.h"
#include "DynEntity/dynent_server.h"
#include "EffectsCore/fx_load.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_system.h"
#include "EffectsCore/fx_system_test_support.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_physics_entity.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm_threads.h"
#include "clientscript/scr_variable.h"
#include "sound/snd_running_fixture.h"
#include "support/cg_bullet_fixture.h"
#include "support/fx_update_doubles.h"
#include "universal/com_surfacetypes.h"
#include "bgame/bg_event_numbers.h"
#include "cgame/cg_event.h"
#include "cgame/cg_main.h"
#include "cgame/cg_entity_record.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "clientscript/scr_stringlist.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons_def.h"
#include "physics/phys_assets.h"
#include "physics/phys_debug.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg.h"
#include "support/bsp_writer.h"
#include "support/cg_world_fixture.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/phys_game_world.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "zk/physics/include/rigid_body.h"
#include "xanim/xmodel.h"

namespace {

// One dyn_brushmodel entity of the map that Load writes. The crate stands at (x, 0, 0); extra
// holds complete key and value lines that go into the entity block just before its closing brace,
// such as a targetname or spawnflags.
struct CrateSpec {
    float x;
    const char *type;
    int health;
    std::string extra = "";
};

// What the client scripts are told: "<abs id>:<notify>" for each dynent a script holds.
std::vector<std::string> s_notifies;
// Registered for the client script instance, so it also hears objects that are not dynamic
// entities; the class check drops those, which lets tests compare the size of the list. A crate
// with absolute id 3 told "death" is recorded as "3:death".
void Listen(unsigned int objectId, unsigned int stringValue)
{
    const scr_entref_t ref = Scr_GetEntityIdRef(SCRIPTINSTANCE_CLIENT, objectId);
    if (ref.classnum == CLASS_NUM_DYNENTITY)
        s_notifies.push_back(std::to_string(ref.entnum) + ":" + SL_ConvertToString(stringValue));
}

// The sound the small-bullet impact on a surface type plays.
std::string ImpactAlias(int surfaceType)
{
    return std::string("prj_bullet_impact_small_") + Com_SurfaceTypeToName(surfaceType);
}

// Fixture that brings up physics, sound, an active local client with its client game, effects and
// client scripts, in that order. SetUp loads no map, so a test calls Load before it touches a
// dynamic entity. TearDown releases the entities while their map is still loaded and stops the
// physics world last.
class DynEntClientTest : public ::testing::Test {
protected:
    // The dvars are registered once for the suite and before the first SetUp, which already reads
    // dynEnt_spawnedLimit.
    static void SetUpTestSuite()
    {
        CmdTest_Init();
        DynEnt_RegisterDvars();
        DynEntSv_RegisterDvars();
        BG_RegisterDvars();
    }
    void SetUp() override
    {
        m_world.Start();
        // Tests change this dvar and it outlives them, so its value is kept here and put back in
        // TearDown.
        m_spawnedLimit = Dvar_GetInt(dynEnt_spawnedLimit);
        // Sound runs with the impact sounds of small bullets on the room's surfaces.
        m_sound.emplace();
        // Two surface types get an alias: type 0, which hits on the crates report, and the last
        // type, which tests the upper edge of the table. Tests count queued plays of these names.
        m_sound->AddBank({{ImpactAlias(0), {{"impact_default.wav", SND_STORAGE_LOADED}}},
                          {ImpactAlias(DYNENT_SURFACE_TYPE_COUNT - 1), {{"impact_last.wav", SND_STORAGE_LOADED}}}});
        CL_LocalClient_SetFlags(0, LCF_ACTIVE);
        // An active local client runs its client game: sounds played at a point name its world entity.
        m_clientGame.emplace();
        const vec3_t viewOrigin = {0.0f, 0.0f, 0.0f};
        const vec3_t forward = {1.0f, 0.0f, 0.0f};
        m_clientGame->SetView(viewOrigin, forward);
        // Times in the tests build on this start: a fire or fade entry begun now is 25,500 ms old
        // at 1000 + 25500.
        m_clientGame->SetClock(1000);
        // The local player (entity 0) holds a knife that hits like a small bullet (impact kind 1).
        WeaponDef knife = {};
        knife.impactType = 1;
        knife.useAsMelee = true;
        m_knife.emplace(knife, "dynent_test_knife_mp");
        // The knife is named both in the entity's state and in the predicted player state, so the
        // two agree on what the local player holds.
        m_clientGame->Place(0, viewOrigin).nextState.weapon = m_knife->weapon();
        m_clientGame->Globals().predictedPlayerState.weapon = m_knife->weapon();
        // The effects of local client 0, none culled by the view.
        m_effects.emplace();
        m_fx = m_effects->System();
        m_fx->cameraPrev.frustumPlaneCount = 0;
        // The client scripts run: a crate a script holds hears its notifies.
        m_ownsScripts = !gScrVarPub[SCRIPTINSTANCE_CLIENT].bInited;
        // The script system may already be running from elsewhere in the process. The flag
        // remembers whether this test started it, and TearDown shuts it down on that condition
        // alone.
        if (m_ownsScripts)
            Scr_Init(SCRIPTINSTANCE_CLIENT);
        Scr_InitSystem(SCRIPTINSTANCE_CLIENT, SCR_SYS_GAME);
        // The class map is in place before Load asks for entity ids of the dynamic entity class.
        Scr_SetClassMap(SCRIPTINSTANCE_CLIENT, CLASS_NUM_DYNENTITY);
        Scr_RegisterNotifyListener(SCRIPTINSTANCE_CLIENT, Listen);
        // The list is static and would otherwise still hold the notifies of the test before.
        s_notifies.clear();
        m_preset.name = "crate_preset";
        m_preset.mass = 10.0f;
        m_preset.bulletForceScale = 1.0f;
        m_preset.explosiveForceScale = 1.0f;
        // Unlike m_preset, m_model has no initialiser, so it is zeroed here. Its physPreset stays
        // null: Spawn hands the preset over separately, and the pieces test relies on the null for
        // its model without a preset.
        memset(&m_model, 0, sizeof(m_model));
        m_model.name = "extra_model";
        // A cube 8 units on a side. Its corners lie sqrt(48), about 6.93, from the centre, which
        // the radius of 7 set below encloses.
        Vec3Set(m_model.mins, -4.0f, -4.0f, -4.0f);
        Vec3Set(m_model.maxs, 4.0f, 4.0f, 4.0f);
        m_model.radius = 7.0f;
        m_model.contents = 1;
    }
    void TearDown() override
    {
        // A test that loaded no map has no entities to shut down. Where there is a map, the
        // entities and pieces go first, because m_scope.reset() further down takes the map away.
        if (m_scope) {
            DynEntCl_Shutdown(0);
            DynEntPieces_Clear();
        }
        // The script side is undone in the reverse order of SetUp: listener, system, class map and
        // then the whole instance if this test started it.
        Scr_UnregisterNotifyListener(SCRIPTINSTANCE_CLIENT, Listen);
        Scr_ShutdownSystem(SCRIPTINSTANCE_CLIENT, SCR_SYS_GAME, false);
        Scr_RemoveClassMap(SCRIPTINSTANCE_CLIENT, CLASS_NUM_DYNENTITY);
        if (m_ownsScripts)
            Scr_Shutdown(SCRIPTINSTANCE_CLIENT);
        m_effects.reset();
        m_scope.reset();
        Dvar_SetInt(dynEnt_spawnedLimit, m_spawnedLimit);
        m_clientGame.reset();
        m_knife.reset();
        CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
        m_sound.reset();
        // By now the entities, the pieces and the map are gone, so a body still listed was leaked
        // by the test. The check has to come before the world itself is stopped.
        EXPECT_EQ(Phys_ObjListCount(), 0);
        m_world.Stop();
    }
    // Crates along the x axis at y = 0 as brush ids 0, 1, ... then the given extra entities.
    void Load(const std::vector<CrateSpec> &crates, const std::string &entities = "")
    {
        BspMapBuilder map = BspMapBuilder::Room();
        // The worldspawn block comes first. The crates follow in the order given, which is what
        // makes a crate's index in the list its brush id.
        map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        for (const CrateSpec &c : crates)
            map.entities += "{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"" + std::string(c.type) +
                            "\"\n\"origin\" \"" + std::to_string(c.x) + " 0 0\"\n\"health\" \"" +
                            std::to_string(c.health) + "\"\n" + c.extra + "}\n";
        map.entities += entities;
        m_scope.emplace();
        m_scope->LoadMap(map.Write());
        // The client's copies are set up from the map's definitions, so this follows LoadMap.
        // Tests that move a definition afterwards call it again.
        DynEntCl_InitEntities(0);
        // Asking for an entity id makes each crate one that a script holds, the condition for its
        // notifies to reach Listen.
        for (int id = 0; id < static_cast<int>(crates.size()); ++id)
            GetEntityId(SCRIPTINSTANCE_CLIENT, DynEnt_GetAbsIdFromIdAndDrawType(id, DYNENT_DRAW_BRUSH),
                        CLASS_NUM_DYNENTITY, 0);
    }
    int LiveEffects() const { return FX_GetActiveEffectCount(m_fx); }
    // Effects still looping: the ones not stopped yet.
    int LoopingEffects() const
    {
        // The handles form a ring. The counters run on without wrapping at its size, and the mask
        // turns them into slots: a counter equal to FX_EFFECT_LIMIT reads slot 0. The loop
        // compares with != rather than <, so it also ends correctly when the counters themselves
        // wrap.
        const FxSystemShared *shared = m_fx->shared;
        int count = 0;
        for (int32_t i = shared->firstActiveEffect.load(); i != shared->firstNewEffect.load(); ++i) {
            const FxEffect *effect = FX_EffectFromHandle(m_fx, shared->allEffectHandles[i & (FX_EFFECT_LIMIT - 1)]);
            count += (effect->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS) != 0;
        }
        return count;
    }
    // Counts the queued plays of one alias, so a test can tell one impact sound from two.
    static int QueuedPlays(const std::string &alias) { return SoundRunningScope::QueuedPlays(alias.c_str()); }
    static DynEntityClient *Client(int id) { return DynEnt_GetClientEntity(id, DYNENT_DRAW_BRUSH); }
    // Sector 0 means that the crate is in no sector of the client's brush collision, so traces and
    // blasts do not find it.
    static bool Linked(int id) { return DynEnt_GetEntityColl(DYNENT_COLL_CLIENT_BRUSH, id)->sector != 0; }
    // Makes an unturned, unpushed copy of m_model at (x, 0, 40) and returns its id among the
    // client models, or -1 when no slot is free. The preset is passed because the model names
    // none.
    int Spawn(float x)
    {
        const float quat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const vec3_t origin = {x, 0.0f, 40.0f};
        const vec3_t push = {0.0f, 0.0f, 0.0f};
        return DynEntCl_Create(&m_model, quat, origin, nullptr, push, 0, &m_preset);
    }

    PhysGameWorld m_world;
    std::optional<BspLoadScope> m_scope;
    PhysPreset m_preset = {};
    XModel m_model;
    int m_spawnedLimit = 0;
    std::optional<SoundRunningScope> m_sound;
    std::optional<CgWorldFixture> m_clientGame;
    std::optional<CgTestWeapon> m_knife;
    std::optional<FxRunningScope> m_effects;
    FxSystem *m_fx = nullptr;
    bool m_ownsScripts = false;
};

// The limit is checked before a spawn is added, so the count settles one above it: with a limit of
// 50, 51 spawns are kept and the 52nd evicts one first.
TEST_F(DynEntClientTest, ExtrasEvictTheFarthestPastTheirLimitAndRunOutAtTheSlotCount)
{
    Load({{0.0f, "clutter", 0}});
    // Extra models take the ids after the models placed by the map, so the first spawn gets
    // exactly this number.
    const int placed = cm.dynEntPlacedModelCount;
    Dvar_SetInt(dynEnt_spawnedLimit, 50);
    // The 20th spawn lies farthest from the view.
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(placed + i, Spawn(i == 19 ? 500.0f : static_cast<float>(i)));
    EXPECT_EQ(51, DynEntCl_ExtraCount());
    // The 52nd frees the farthest first and takes its slot.
    EXPECT_EQ(placed + 19, Spawn(1.0f));
    EXPECT_EQ(51, DynEntCl_ExtraCount());

    // Freeing the highest shrinks the client model count; a lower one leaves a hole for the next.
    EXPECT_EQ(placed + 51, cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL]);
    // The used ids run from placed to placed + 50. Freeing the last one lowers the count from
    // placed + 51 to placed + 50; freeing placed + 3 below leaves the count alone, and the next
    // spawn fills that hole.
    DynEntCl_FreeExtra(placed + 50);
    EXPECT_EQ(placed + 50, cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL]);
    DynEntCl_FreeExtra(placed + 3);
    EXPECT_EQ(placed + 50, cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL]);
    EXPECT_EQ(placed + 3, Spawn(2.0f));

    // With the limit as large as the number of slots, eviction does not set in before the slots
    // run out, so the spawn after the last free slot returns -1.
    Dvar_SetInt(dynEnt_spawnedLimit, DYNENT_EXTRA_MODEL_COUNT);
    while (DynEntCl_ExtraCount() < DYNENT_EXTRA_MODEL_COUNT)
        ASSERT_GE(Spawn(0.0f), 0);
    EXPECT_EQ(-1, Spawn(0.0f));
}

TEST_F(DynEntClientTest, ASpawnIsLaunchedAsAHitOfItsLaunchKindWithItsPreset)
{
    Load({{0.0f, "clutter", 0}});
    const float quat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const vec3_t origin = {0.0f, 0.0f, 40.0f};
    const vec3_t launch = {100.0f, 0.0f, 0.0f};
    // Spawns a model launched with the given kind and returns the force gathered on its new body.
    // No simulation step runs in between, so the accumulator still holds the launch. Without a
    // body the result is a zero force, which fails the checks on x.
    auto force = [&](int kind) {
        const int id = DynEntCl_Create(&m_model, quat, origin, origin, launch, kind, &m_preset);
        const physObjId body = static_cast<physObjId>(DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL)->physObjId);
        return body ? body->body->m_force_accum : phys_vec3(0.0f, 0.0f, 0.0f);
    };
    // Kind 0 is a bullet: along the vector raised by the bullets' up bias, as strong as it is long.
    const float bias = Dvar_GetFloat(phys_bulletUpBias);
    const phys_vec3 bullet = force(0);
    // The bias is added to the unit direction, which is then normalised again and scaled by the
    // launch's length. With a bias of 0.75 the direction (1, 0, 0.75) has length 1.25, so a launch
    // of 100 gives x 80 and z 60.
    EXPECT_NEAR(100.0f / std::sqrt(1.0f + bias * bias), bullet.x, 0.01f);
    EXPECT_NEAR(100.0f * bias / std::sqrt(1.0f + bias * bias), bullet.z, 0.01f);
    // Kind 4 is a grenade's splash: the vector times the explosion force and the preset's scale.
    m_preset.explosiveForceScale = 0.5f;
    const phys_vec3 splash = force(4);
    // The splash takes no up bias, which is why z stays 0; x is 100 times the dvar times the
    // preset's 0.5.
    EXPECT_FLOAT_EQ(100.0f * Dvar_GetFloat(dynEnt_explodeForce) * 0.5f, splash.x);
    EXPECT_FLOAT_EQ(0.0f, splash.z);
}

// The event that makes a dynamic entity gives it its place, orientation and spin: the body turns
// at the event's angle rates, (pitch, yaw, roll) as its (x by roll, y by pitch, z by yaw).
TEST_F(DynEntClientTest, ADynamicEntityMadeByAnEventSpinsAtTheEventsAngleRates)
{
    Load({{0.0f, "clutter", 0}});
    // The event carries just a model index and no preset, so the model has to name its own for the
    // entity to get a body.
    m_model.physPreset = &m_preset;
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    XModel *saved = cgs->gameModels[5];
    // Slot 5 of the client's model table stands in for a model the game state would have named;
    // the old entry is put back right after the event.
    cgs->gameModels[5] = &m_model;
    const vec3_t origin = {0.0f, 0.0f, 40.0f};
    centity_t &event = m_clientGame->Place(90, origin);
    event.nextState.eType = ET_GENERAL;
    event.nextState.index = 5;
    Vec3Copy(origin, event.nextState.lerp.pos.trBase);
    Vec3Set(event.nextState.lerp.apos.trBase, 0.0f, 90.0f, 0.0f);
    Vec3Set(event.nextState.lerp.apos.trDelta, 1.0f, 2.0f, 3.0f);
    const int before = DynEntCl_ExtraCount();
    // No extra was spawned yet, so the entity made by the event gets the first id after the placed
    // models.
    const int id = cm.dynEntPlacedModelCount;
    CgameGlobals &cgameGlob = m_clientGame->Globals();
    // The event is handled as if between two snapshots. The pointers are cleared straight
    // afterwards so that the rest of the client game does not take them for real ones.
    cgameGlob.snap = &cgameGlob.activeSnapshots[0];
    cgameGlob.nextSnap = &cgameGlob.activeSnapshots[1];
    CG_EntityEvent(0, &event, EV_CREATE_DYNENT);
    cgameGlob.snap = cgameGlob.nextSnap = nullptr;
    cgs->gameModels[5] = saved;
    ASSERT_EQ(DynEntCl_ExtraCount(), before + 1);
    const DynEntityPose *pose = DynEnt_GetClientPose(id, DYNENT_DRAW_MODEL);
    EXPECT_NEAR(pose->origin[2], 40.0f, 1e-4f);
    // A yaw of 90 degrees gives a quaternion with z = sin(45°), about 0.7071. The absolute value
    // is taken because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(pose->quat[2]), std::sqrt(0.5f), 1e-4f) << "turned 90 about z";
    const physObjId body = static_cast<physObjId>(DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL)->physObjId);
    ASSERT_TRUE(body);
    // The event's rates (1, 2, 3) are pitch, yaw and roll, so the body turns at (3, 1, 2): roll
    // about x, pitch about y, yaw about z.
    EXPECT_FLOAT_EQ(body->body->a_vel.x, 3.0f);
    EXPECT_FLOAT_EQ(body->body->a_vel.y, 1.0f);
    EXPECT_FLOAT_EQ(body->body->a_vel.z, 2.0f);
    m_clientGame->Remove(90);
}

TEST_F(DynEntClientTest, AnAsleepBodyIsLetGoAndAnUnstableModelLeavesPlay)
{
    Load({{0.0f, "clutter", 0}});
    const vec3_t none = {0.0f, 0.0f, 0.0f};
    // A launch with no push still wakes the crate, which is how the tests here give one a body.
    DynEntCl_Launch(DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH), none, nullptr);
    rigid_body *crate = static_cast<physObjId>(Client(0)->physObjId)->body;
    // One body at rest keeps going until its whole island sleeps; then the crate lets it go.
    crate->m_flags |= rigid_body::FLAG_AT_REST;
    DynEntCl_ProcessEntities(0, 1000);
    ASSERT_NE(nullptr, Client(0)->physObjId);
    crate->m_flags |= rigid_body::FLAG_ISLAND_ASLEEP;
    DynEntCl_ProcessEntities(0, 1000);
    EXPECT_EQ(nullptr, Client(0)->physObjId);
    // Letting the body go changes nothing else: the crate stays solid and visible where it came to
    // rest.
    EXPECT_EQ(DYNENT_CL_SOLID | DYNENT_CL_VISIBLE, Client(0)->flags & (DYNENT_CL_SOLID | DYNENT_CL_VISIBLE));
    // A body the simulation marks unstable takes a model out of play; a brush stays.
    DynEntCl_Launch(DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH), none, nullptr);
    // The same mark is put on a brush and on a model, so one pass shows the difference. The model
    // loses its body, its sector and both flags, while the brush keeps its body and its link.
    static_cast<physObjId>(Client(0)->physObjId)->body->m_flags |= rigid_body::FLAG_QUERY_PROBLEM;
    const int id = Spawn(10.0f);
    DynEntityClient *model = DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL);
    static_cast<physObjId>(model->physObjId)->body->m_flags |= rigid_body::FLAG_QUERY_PROBLEM;
    DynEntCl_ProcessEntities(0, 1000);
    EXPECT_EQ(0, model->flags & (DYNENT_CL_SOLID | DYNENT_CL_VISIBLE));
    EXPECT_EQ(nullptr, model->physObjId);
    EXPECT_EQ(0, DynEnt_GetEntityColl(DYNENT_COLL_CLIENT_MODEL, id)->sector);
    EXPECT_NE(nullptr, Client(0)->physObjId);
    EXPECT_TRUE(Linked(0));
}

TEST_F(DynEntClientTest, AModelStreamedOutKeepsItsPoseAndIsRelinkedWhenItComesBack)
{
    Load({{0.0f, "clutter", 0}});
    const int id = Spawn(10.0f);
    const DynEntityColl *coll = DynEnt_GetEntityColl(DYNENT_COLL_CLIENT_MODEL, id);
    ASSERT_NE(0, coll->sector);
    m_model.bad = 1;
    // With bad set the model counts as streamed out, and its body is dropped.
    DynEntCl_OnModelsFlushed();
    EXPECT_EQ(nullptr, DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL)->physObjId);
    // A zone was loaded but the model is still bad. The entity is taken out of collision and
    // marked DYNENT_CL_LINK_PENDING; the pose is untouched, so x is still 10 and the later relink
    // puts it back in the same place.
    DynEntCl_OnZoneLoaded();
    EXPECT_TRUE(DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL)->flags & DYNENT_CL_LINK_PENDING);
    EXPECT_EQ(0, coll->sector);
    EXPECT_EQ(10.0f, DynEnt_GetClientPose(id, DYNENT_DRAW_MODEL)->origin[0]);
    m_model.bad = 0;
    DynEntCl_OnZoneLoaded();
    EXPECT_FALSE(DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL)->flags & DYNENT_CL_LINK_PENDING);
    EXPECT_NE(0, coll->sector);
}

TEST_F(DynEntClientTest, SpawnedDebrisFadesInItsTwentySixthSecondAndAThirtyThirdEntryFreesTheOldest)
{
    Load({{0.0f, "clutter", 0}});
    const int first = Spawn(0.0f);
    // The entry is stamped with the client's time of 1000. Up to 25,000 ms of age effectTime stays
    // 0, then it counts the milliseconds of fading: 500 at an age of 25,500. Past 26,000 the entry
    // leaves the list and the extra entity is freed with it.
    DynEntCl_AddToFadeList(first, DYNENT_DRAW_MODEL);
    DynEntCl_UpdateFade(1000 + 25000);
    EXPECT_EQ(0, DynEnt_GetClientEntity(first, DYNENT_DRAW_MODEL)->effectTime);
    DynEntCl_UpdateFade(1000 + 25500);
    EXPECT_EQ(500, DynEnt_GetClientEntity(first, DYNENT_DRAW_MODEL)->effectTime);
    DynEntCl_UpdateFade(1000 + 26001);
    EXPECT_EQ(0, DynEntCl_FadeListCount());
    EXPECT_EQ(0, DynEntCl_ExtraCount());

    for (int i = 0; i < DYNENT_FADE_LIST_SIZE; ++i)
        DynEntCl_AddToFadeList(Spawn(static_cast<float>(i)), DYNENT_DRAW_MODEL);
    EXPECT_EQ(DYNENT_FADE_LIST_SIZE, DynEntCl_ExtraCount());
    // The list is full, so this entry pushes out the oldest and frees its entity. One entity is
    // added and one goes, which is why both counts stay at the list's size.
    DynEntCl_AddToFadeList(Spawn(0.0f), DYNENT_DRAW_MODEL);
    EXPECT_EQ(DYNENT_FADE_LIST_SIZE, DynEntCl_FadeListCount());
    EXPECT_EQ(DYNENT_FADE_LIST_SIZE, DynEntCl_ExtraCount());
}

TEST_F(DynEntClientTest, ADestructCrateHitTwiceForSixtyDiesOnceAndLeavesUnlessItHasADestroyedModel)
{
    Load({{0.0f, "destruct", 100}, {64.0f, "clutter", 0}});
    const vec3_t at = {0.0f, 0.0f, 0.0f};
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    // The first hit takes the health from 100 to 40 and the crate stays. The second takes it below
    // zero: the scripts hear one death, and with no destroyed model to change into, the crate
    // leaves the collision and the scene.
    DynEntCl_Damage(0, 0, DYNENT_DRAW_BRUSH, at, up, 60);
    EXPECT_TRUE(s_notifies.empty());
    EXPECT_TRUE(Linked(0));
    DynEntCl_Damage(0, 0, DYNENT_DRAW_BRUSH, at, up, 60);
    const int absId = DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH);
    ASSERT_EQ(1u, s_notifies.size());
    EXPECT_EQ(std::to_string(absId) + ":death", s_notifies[0]);
    EXPECT_FALSE(Linked(0));
    EXPECT_FALSE(Client(0)->flags & (DYNENT_CL_SOLID | DYNENT_CL_VISIBLE));
    // Taken away: further damage is ignored.
    DynEntCl_Damage(0, 0, DYNENT_DRAW_BRUSH, at, up, 60);
    EXPECT_EQ(1u, s_notifies.size());
    // Clutter starting at health 0 never dies.
    DynEntCl_Damage(0, 1, DYNENT_DRAW_BRUSH, at, up, 60);
    EXPECT_EQ(1u, s_notifies.size());
    EXPECT_TRUE(Linked(1));
    // Without an active local client nothing is damaged.
    CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
    // The crate's health is read after the client was made inactive, so an unchanged value shows
    // that the hit was dropped before it was subtracted.
    const int health = Client(1)->health;
    DynEntCl_Damage(0, 1, DYNENT_DRAW_BRUSH, at, up, 5);
    EXPECT_EQ(health, Client(1)->health);
}

TEST_F(DynEntClientTest, EventsAreTheFirstActiveClientsAndOtherwiseOnlyThoseOfItsOwnPlayerInPlay)
{
    // The reference is to the live predicted state, which the cases rewrite; the copy puts it back
    // at the end.
    player_state_t &ps = m_clientGame->Globals().predictedPlayerState;
    const player_state_t saved = ps;
    ps.clientNum = 0;
    ps.otherFlags = POF_IN_PLAY;
    // While client 0 is the first active client the entity number does not matter, so even
    // ENTITYNUM_NONE is processed. Once its active flag is cleared, the cases below need the
    // player's own number, the in-play flag and no flag of another client.
    EXPECT_TRUE(DynEntCl_ShouldProcess(0, ENTITYNUM_NONE));
    CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
    struct Case {
        int entityNum;
        int otherFlags;
        bool process;
    } const cases[] = {
        {0, POF_IN_PLAY, true},
        {0, 0, false},                              // not in play: a spectator, the intermission
        {0, POF_IN_PLAY | POF_OTHER_CLIENT, false}, // following: the state is someone else's
        {3, POF_IN_PLAY, false},                    // another player's event
        {ENTITYNUM_NONE, POF_IN_PLAY, false},
    };
    // The cases run with no active local client, so the answer depends on the entity number and
    // the flags alone.
    for (const Case &c : cases) {
        ps.otherFlags = c.otherFlags;
        EXPECT_EQ(c.process, DynEntCl_ShouldProcess(0, c.entityNum)) << c.entityNum << " " << c.otherFlags;
    }
    ps = saved;
}

TEST_F(DynEntClientTest, AMeleeSwingWhoseCentreMissesDamagesTheCrateItsCornerTraceHitsOnce)
{
    // The swing starts at the origin along x, 55 units long with corners 10 to the sides: the
    // crate (x 24 to 56, y -41 to -9) lies off the centre line, in reach of the (-1, 1) corner.
    Load({{40.0f, "destruct", 100}});
    // Load puts crates at y = 0. The definition is moved and the client's entities are set up
    // again, because they take their place from the definition.
    DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH)->origin[1] = -25.0f;
    DynEntCl_InitEntities(0);
    const vec3_t eye = {0.0f, 0.0f, 0.0f};
    const vec3_t centre = {55.0f, 0.0f, 0.0f};
    vec3_t hitPos;
    vec3_t dir;
    uint16_t id;
    int drawType;
    // This proves the precondition: a trace along the centre line alone misses the crate, so the
    // damage that follows comes from a corner trace.
    ASSERT_FALSE(DynEntCl_DynEntImpactEvent(centre, hitPos, 0, 0, eye, true, dir, &id, &drawType));
    m_knife->def().meleeDamage = 30;
    DynEntCl_MeleeHit(0, 0);
    // 100 less one hit of 30 is 70. Several corner traces run in one swing, and a second hit on
    // the same crate would leave 40.
    EXPECT_EQ(70, Client(0)->health);
    EngineAssertCapture asserts;
    // A weapon with zero or negative melee damage neither hurts nor heals the crate, and it raises
    // no assert.
    for (int none : {0, -5}) {
        m_knife->def().meleeDamage = none;
        DynEntCl_MeleeHit(0, 0);
    }
    EXPECT_EQ(70, Client(0)->health);
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(DynEntClientTest, ABreakCommandNamingNoBreakableCrateBreaksNothing)
{
    Load({{0.0f, "destruct", 100}});
    const vec3_t at = {0.0f, 0.0f, 16.0f};
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    EngineAssertCapture asserts;
    // The three commands name, in turn, an id past the one crate, an id no entity has and a draw
    // type that does not exist. Such commands are passed over without an assert.
    DynEntCl_BreakIntoPieces(0, 5, DYNENT_DRAW_BRUSH, at, up);
    DynEntCl_BreakIntoPieces(0, 0xFFFF, DYNENT_DRAW_MODEL, at, up);
    DynEntCl_BreakIntoPieces(0, 0, 7, at, up);
    // Still solid on this client: nothing breaks.
    DynEntCl_BreakIntoPieces(0, 0, DYNENT_DRAW_BRUSH, at, up);
    EXPECT_TRUE(Client(0)->flags & DYNENT_CL_VISIBLE);
    EXPECT_EQ(0, asserts.Count());
    EXPECT_EQ(0, LiveEffects());
}

TEST_F(DynEntClientTest, BulletsPushClutterAndExplosionsSpareNoRadiusDamageCrates)
{
    // Crate 0 is clutter for the bullet. Crate 1 carries spawnflags 8, which keeps its 30 health
    // from a blast of 100 centred at its own x.
    Load({{-64.0f, "clutter", 0}, {64.0f, "destruct", 30, "\"spawnflags\" \"8\"\n"}});
    const vec3_t start = {-64.0f, 0.0f, 100.0f};
    const vec3_t end = {-64.0f, 0.0f, -8.0f};
    vec3_t hitPos;
    vec3_t dir;
    // The outputs start at values that no hit on this map returns, so the checks prove the call
    // wrote them.
    uint16_t id = 0xFFFF;
    int drawType = -1;
    ASSERT_TRUE(DynEntCl_DynEntImpactEvent(end, hitPos, 0, 0, start, false, dir, &id, &drawType));
    EXPECT_EQ(0, id);
    EXPECT_EQ(DYNENT_DRAW_BRUSH, drawType);
    EXPECT_NE(nullptr, Client(0)->physObjId);
    // The direction handed back is the unit vector of the shot, here straight down.
    EXPECT_FLOAT_EQ(-1.0f, dir[2]);
    // The shooter's weapon's impact sound plays at the hit.
    EXPECT_EQ(1, QueuedPlays(ImpactAlias(0)));
    // Misses report nothing.
    const vec3_t farStart = {0.0f, 100.0f, 100.0f};
    // This line runs down at y = 100, beside both crates, and so hits neither.
    const vec3_t farEnd = {0.0f, 100.0f, 0.0f};
    EXPECT_FALSE(DynEntCl_DynEntImpactEvent(farEnd, hitPos, 0, 0, farStart, false, dir, &id, &drawType));

    const vec3_t blast = {64.0f, 0.0f, 16.0f};
    DynEntCl_ExplosionEvent(0, false, blast, 50.0f, 200.0f, nullptr, 1.0f, 100, 100, true);
    EXPECT_EQ(30, Client(1)->health);
    EXPECT_TRUE(s_notifies.empty());
    // An event whose radii or damages describe no blast is passed over.
    EngineAssertCapture asserts;
    DynEntCl_ExplosionEvent(0, false, blast, 300.0f, 200.0f, nullptr, 1.0f, 100, 100, false);
    DynEntCl_ExplosionEvent(0, false, blast, 50.0f, 200.0f, nullptr, 1.0f, -100, 100, false);
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(DynEntClientTest, ADirectionalImpulsePushesOnlyCratesWithinItsRadiusAndCone)
{
    Load({{64.0f, "clutter", 0}, {0.0f, "clutter", 0, ""}});
    // The second crate lies about 151 units from the impulse, inside the radius of 200, so
    // distance does not rule it out. Its direction is at right angles to the impulse, which puts
    // it outside the cone. The first lies about 66 away, with a cosine of about 0.97.
    DynEnt_GetEntityDef(1, DYNENT_DRAW_BRUSH)->origin[1] = 150.0f;
    DynEntCl_InitEntities(0);
    const vec3_t origin = {0.0f, 0.0f, 16.0f};
    const vec3_t along = {1000.0f, 0.0f, 0.0f};
    DynEntCl_DirectionalImpulse(0, origin, along, 200.0f, 0.5f);
    ASSERT_NE(nullptr, Client(0)->physObjId);
    // Straight ahead: the push along the crate's direction scaled by -|direction| cos.
    EXPECT_LT(static_cast<physObjId>(Client(0)->physObjId)->body->m_force_accum.x, 0.0f);
    // The crate off to the side lies outside the cone.
    EXPECT_EQ(nullptr, Client(1)->physObjId);
    EXPECT_TRUE(s_notifies.empty());
}

// The crate starts at 100 and the constraints have 50 health. At 50 the crate has lost exactly 50
// and they hold; at 49 it has lost 51 and they break.
TEST_F(DynEntClientTest, AHealthFiftyConstraintBreaksOnceTheCrateHasTakenMoreThanFifty)
{
    std::string constraints;
    for (int i = 0; i < 5; ++i)
        constraints += "{\n\"classname\" \"dyn_pointconstraint\"\n\"target\" \"box\"\n\"origin\" \"0 0 32\"\n"
                       "\"health\" \"50\"\n}\n";
    Load({{0.0f, "clutter", 100, "\"targetname\" \"box\"\n"}}, constraints);
    const DynEntityDef *def = DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH);
    // A crate has four constraint slots, filled in map order, so the fifth constraint that targets
    // it gets none and later has no handle either.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(slot, def->physConstraints[slot]);
    const vec3_t start = {0.0f, 0.0f, 100.0f};
    const vec3_t end = {0.0f, 0.0f, -8.0f};
    vec3_t hitPos;
    vec3_t dir;
    uint16_t id;
    int drawType;
    ASSERT_TRUE(DynEntCl_DynEntImpactEvent(end, hitPos, 0, 0, start, false, dir, &id, &drawType));
    // Woken with a body, the crate hangs from its four constraints; the fifth names no slot.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(nullptr, cm.constraints[i].handle);
    EXPECT_EQ(nullptr, cm.constraints[4].handle);
    // While it hangs the body rests by time alone; once free it rests as any body does.
    const rigid_body *body = static_cast<physObjId>(Client(0)->physObjId)->body;
    EXPECT_EQ(0, body->m_rest_contact_threshold);
    Client(0)->health = 50;
    DynEntCl_ProcessEntities(0, 1000);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(nullptr, cm.constraints[i].handle);
    Client(0)->health = 49;
    DynEntCl_ProcessEntities(0, 1000);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nullptr, cm.constraints[i].handle);
    // The pointer was taken before the break. The check that the crate still has the same body
    // comes before it is read again, as a replaced body would leave it dangling.
    ASSERT_EQ(body, static_cast<physObjId>(Client(0)->physObjId)->body);
    EXPECT_EQ(3, body->m_rest_contact_threshold);
}

TEST_F(DynEntClientTest, HidingAConstrainedCrateDropsItsConstraintsWithItsBody)
{
    const std::string tie = "{\n\"classname\" \"dyn_pointconstraint\"\n\"target\" \"box\"\n\"origin\" \"0 0 32\"\n"
                            "\"health\" \"50\"\n}\n";
    Load({{0.0f, "clutter", 100, "\"targetname\" \"box\"\n"}}, tie);
    const int absId = DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH);
    const vec3_t none = {0.0f, 0.0f, 0.0f};
    DynEntCl_Launch(absId, none, nullptr);
    ASSERT_NE(nullptr, cm.constraints[0].handle);
    // Hiding drops the body, and the constraint tied to it has to go as well, or its handle would
    // outlive what it holds.
    DynEntCl_SetEnabled(absId, false);
    EXPECT_EQ(nullptr, cm.constraints[0].handle);
    // Shown and woken again it is tied anew, and a break removes the new constraint.
    DynEntCl_SetEnabled(absId, true);
    DynEntCl_Launch(absId, none, nullptr);
    ASSERT_NE(nullptr, cm.constraints[0].handle);
    // A loss of 90 is more than the constraint's 50, so the next pass breaks it. The null handle
    // shows that the break removed the second constraint rather than the one already gone.
    Client(0)->health = 10;
    DynEntCl_ProcessEntities(0, 1000);
    EXPECT_EQ(nullptr, cm.constraints[0].handle);
}

TEST_F(DynEntClientTest, AConstraintSkippedForItsDamagedEndKeepsItsMarkAndBreaksWithoutAPhysicsConstraint)
{
    const std::string tie = "{\n\"classname\" \"dyn_pointconstraint\"\n\"target\" \"a\"\n\"target2\" \"b\"\n"
                            "\"origin\" \"0 0 32\"\n\"health\" \"50\"\n}\n";
    Load({{-32.0f, "clutter", 100, "\"targetname\" \"a\"\n"}, {32.0f, "clutter", 100, "\"targetname\" \"b\"\n"}}, tie);
    // The loss of 51 is already more than the constraint's 50 before it is ever made.
    Client(0)->health = 49;
    // Waking b makes a's body for the constraint, which a's damage has already broken.
    const vec3_t none = {0.0f, 0.0f, 0.0f};
    DynEntCl_Launch(DynEnt_GetAbsIdFromIdAndDrawType(1, DYNENT_DRAW_BRUSH), none, nullptr);
    EXPECT_NE(nullptr, Client(0)->physObjId);
    // A handle of 1 is a mark and no pointer: the constraint was dealt with but has no physics
    // constraint behind it. Code that removes a constraint must test for the mark before using the
    // handle; breaking sets it back to null like a real one.
    EXPECT_EQ(reinterpret_cast<void *>(1), cm.constraints[0].handle);
    DynEntCl_ProcessEntities(0, 1000);
    EXPECT_EQ(nullptr, cm.constraints[0].handle);
}

TEST_F(DynEntClientTest, ACrateIsFoundByNameLeavesTheWorldsWhenHiddenAndALaunchWakesIt)
{
    Load({{0.0f, "clutter", 0, "\"targetname\" \"box\"\n"}});
    const int absId = DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH);
    EXPECT_EQ(absId, DynEntCl_GetByTargetname("box"));
    // 0xFFFF is the answer for a name that no entity has.
    EXPECT_EQ(0xFFFF, DynEntCl_GetByTargetname("nothing"));
    DynEntCl_SetEnabled(absId, false);
    EXPECT_FALSE(Linked(0));
    DynEntCl_SetEnabled(absId, true);
    EXPECT_TRUE(Linked(0));
    // Showing the crate again links it into collision but leaves it without a body; the launch
    // below is what wakes it.
    EXPECT_EQ(nullptr, Client(0)->physObjId);
    const vec3_t up = {0.0f, 0.0f, 1000.0f};
    DynEntCl_Launch(absId, up, nullptr);
    EXPECT_NE(nullptr, Client(0)->physObjId);
}

TEST_F(DynEntClientTest, ATimedOutHingeHoldsAnUndamagedCrateAndBreaksOnceItIsHurt)
{
    const std::string hinge = "{\n\"classname\" \"dyn_hingeconstraint\"\n\"target\" \"box\"\n\"origin\" \"0 0 32\"\n"
                              "\"min_angle\" \"-30\"\n\"max_angle\" \"45\"\n\"timeout\" \"1.5\"\n}\n";
    Load({{0.0f, "clutter", 100, "\"targetname\" \"box\"\n"}}, hinge);
    const int absId = DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH);
    const vec3_t none = {0.0f, 0.0f, 0.0f};
    DynEntCl_Launch(absId, none, nullptr);
    ASSERT_NE(nullptr, cm.constraints[0].handle);
    // Making the constraint stamps the crate with the client's clock, 1000 here, from which the
    // timeout is measured.
    EXPECT_EQ(1000, Client(0)->constraintTime);
    // 99,000 ms have gone by, far more than the timeout of 1.5 seconds. The hinge still holds
    // because the crate has lost no health; a loss of 1 is then enough to break it.
    m_clientGame->SetClock(100000);
    DynEntCl_ProcessEntities(0, 100000);
    EXPECT_NE(nullptr, cm.constraints[0].handle);
    Client(0)->health = 99;
    DynEntCl_ProcessEntities(0, 100000);
    EXPECT_EQ(nullptr, cm.constraints[0].handle);
}

TEST_F(DynEntClientTest, AConstraintWithANumberThatIsNoNumberIsNotMadeAndTheOthersHold)
{
    const std::string hinges = "{\n\"classname\" \"dyn_hingeconstraint\"\n\"target\" \"box\"\n\"origin\" \"0 0 32\"\n"
                               "\"min_angle\" \"nan\"\n\"max_angle\" \"45\"\n\"health\" \"50\"\n}\n"
                               "{\n\"classname\" \"dyn_hingeconstraint\"\n\"target\" \"box\"\n\"origin\" \"0 0 32\"\n"
                               "\"min_angle\" \"-30\"\n\"max_angle\" \"45\"\n\"health\" \"50\"\n}\n";
    Load({{0.0f, "clutter", 100, "\"targetname\" \"box\"\n"}}, hinges);
    // The capture starts after Load, so the warning it sees comes from making the constraints when
    // the crate wakes and not from reading the map.
    EnginePrintCapture prints;
    const vec3_t none = {0.0f, 0.0f, 0.0f};
    DynEntCl_Launch(DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH), none, nullptr);
    EXPECT_TRUE(prints.Saw("WARNING: Constraint 0 has a position, angle or length that is not a number; it is not "
                           "made.\n"))
        << prints.Text();
    EXPECT_EQ(reinterpret_cast<void *>(1), cm.constraints[0].handle);
    // The bad hinge does not stop the one after it: the second handle is a real pointer, neither
    // null nor the mark 1.
    ASSERT_NE(nullptr, cm.constraints[1].handle);
    EXPECT_NE(reinterpret_cast<void *>(1), cm.constraints[1].handle);
    // Hurt, the crate breaks free of both: the skipped one has no physics constraint to remove.
    Client(0)->health = 10;
    DynEntCl_ProcessEntities(0, 1000);
    EXPECT_EQ(nullptr, cm.constraints[0].handle);
    EXPECT_EQ(nullptr, cm.constraints[1].handle);
}

TEST_F(DynEntClientTest, ALightConstraintTakesItsLightEntityAndOneWithoutADynentIsADropError)
{
    const std::string lights = "{\n\"classname\" \"dyn_lightconstraint\"\n\"target\" \"box\"\n\"target2\" \"3\"\n}\n"
                               "{\n\"classname\" \"dyn_lightconstraint\"\n\"target2\" \"4\"\n}\n";
    Load({{64.0f, "clutter", 0, "\"targetname\" \"box\"\n"}}, lights);
    // Both lights stay in the map's list, even the second, which targets no dynamic entity; that
    // one becomes an error when a light entity is attached to it.
    ASSERT_EQ(2u, cm.numConstraints);
    // Entity 40 is attached to the constraint whose target2 is 3, which is the first one.
    DynEntCl_AttachLightConstraint(0, 40, 3);
    const DynEntityConstraint &light = cm.constraints[0];
    EXPECT_EQ(40, light.centityNum[0]);
    EXPECT_NE(nullptr, light.handle);
    // The light entity (at the origin here) lies 64 units behind the crate in its frame.
    EXPECT_FLOAT_EQ(-64.0f, light.offset[0]);
    // The drop error unwinds to the recovery call, which then returns false. The pending error is
    // cleared next so that later code does not find it.
    EXPECT_FALSE(Com_RunWithRecovery([] { DynEntCl_AttachLightConstraint(0, 41, 4); }));
    EngineEnv_ClearPendingError();
}

TEST_F(DynEntClientTest, AFlatPieceModelIsSkippedWithItsWarningAndTheOthersFly)
{
    Load({{0.0f, "clutter", 0}});
    // The three pieces are copies of m_model: one with a preset but no height, one with both and
    // one with no preset. Just the middle one can become a body.
    XModel flat = m_model;
    flat.name = "flat_piece";
    flat.physPreset = &m_preset;
    flat.maxs[2] = flat.mins[2];
    XModel good = m_model;
    good.name = "good_piece";
    good.physPreset = &m_preset;
    XModel bare = m_model;
    bare.name = "bare_piece";
    XModelPiece list[3] = {{&flat, {0.0f, 0.0f, 0.0f}}, {&good, {8.0f, 0.0f, 0.0f}}, {&bare, {0.0f, 8.0f, 0.0f}}};
    XModelPieces pieces = {"crate_pieces", 3, list};
    const vec3_t origin = {0.0f, 0.0f, 40.0f};
    const vec3_t axis[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    const vec3_t dir = {0.0f, 0.0f, 1.0f};
    EnginePrintCapture prints;
    DynEntPieces_Spawn(0, &pieces, origin, axis, origin, dir);
    EXPECT_TRUE(prints.Saw("Failed to spawn pieces model 'flat_piece'.  No bounds.\n"));
    EXPECT_TRUE(prints.Saw("Failed to spawn pieces model 'bare_piece'.  It is missing physics preset.\n"));
    ASSERT_EQ(1, DynEntPieces_Count());
    EXPECT_EQ(&good, DynEntPieces_Get(0)->model);
    EXPECT_EQ(1, DynEntPieces_Get(0)->active);

    // The list holds 100 pieces: the next is refused with the preset warning though it has one.
    std::vector<XModelPiece> many(DYNENT_PIECES_MAX, {&good, {0.0f, 0.0f, 0.0f}});
    // One piece already flies, so of these 100 the first 99 fit and the last is refused. That is
    // why the warning is counted exactly once.
    XModelPieces full = {"full_pieces", static_cast<int32_t>(many.size()), many.data()};
    prints.Clear();
    DynEntPieces_Spawn(0, &full, origin, axis, origin, dir);
    EXPECT_EQ(DYNENT_PIECES_MAX, DynEntPieces_Count());
    EXPECT_EQ(1, prints.Count("Failed to spawn pieces model 'good_piece'.  It is missing physics preset.\n"));
}

TEST_F(DynEntClientTest, BurningWakesTheCrateInItsWindowAndFiresBeyondFourEndAfterFiveSeconds)
{
    Load({{-96.0f, "clutter", 0}, {-32.0f, "clutter", 0}, {32.0f, "clutter", 0}, {96.0f, "clutter", 0},
          {160.0f, "clutter", 0}});
    // The fire effect is registered from loose files: one that loops until it is stopped.
    FilesTestFileSystem files;
    // The hunk is not cleared, as the map loaded just above is in use already.
    files.Prepare({.clearHunk = false, .looseFiles = true});
    files.Write("main_shared/fx/destructibles/fx_dest_fire_trail_sm.efx",
                "xqfx 3 { light; editorFlags looping; spawnLooping 100 0; lifeSpanMsec 1000 0; }");
    files.Start();
    // Five fires are one more than the four that may go on past five seconds, so the limit has to
    // choose.
    for (int id = 0; id < 5; ++id)
        DynEntCl_SetBurning(id, DYNENT_DRAW_BRUSH, true);
    EXPECT_EQ(5, DynEntCl_BurnListCount());
    EXPECT_EQ(5, LoopingEffects());
    EXPECT_TRUE(Client(0)->flags & DYNENT_CL_BURNING);
    // Crate 0's wake window starts 2,001 ms plus (absId * 54321 mod 5000) into its fire; the
    // fires began at the client's time 1000.
    const int absId = DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH);
    // The sum puts the clock 10 ms into the crate's window. An absolute id of 0 gives 2,011; for
    // an id of 1 the remainder is 4,321 and the sum 6,332. The spread by id keeps the burning
    // crates from waking in the same frame.
    const int inWindow = 2001 + absId * 54321 % 5000 + 10;
    FxTest_RunFrame(1000 + inWindow);
    DynEntCl_UpdateBurning();
    EXPECT_NE(nullptr, Client(0)->physObjId);
    EXPECT_EQ(inWindow, Client(0)->effectTime);
    // Past five seconds, fires go while more than four burn; the last four last to 20 seconds.
    FxTest_RunFrame(1000 + 5001);
    DynEntCl_UpdateBurning();
    // One fire of the five is put out, crate 0's, the first lit. Its effect stops looping with it,
    // and the remaining four are at the number that may stay.
    EXPECT_EQ(4, DynEntCl_BurnListCount());
    EXPECT_EQ(4, LoopingEffects());
    EXPECT_FALSE(Client(0)->flags & DYNENT_CL_BURNING);
    FxTest_RunFrame(1000 + 20001);
    DynEntCl_UpdateBurning();
    EXPECT_EQ(0, DynEntCl_BurnListCount());
    EXPECT_EQ(0, LoopingEffects());
    // The effects read their definition: they go before the loose files do.
    FX_KillAllEffects(0);
    FX_RunGarbageCollection(m_fx);
    FX_ClearLooseFileTable();
}

TEST_F(DynEntClientTest, ABulletOnAPhysicsDrivenEntityPushesItsBodyAndPlaysTheImpact)
{
    Load({{0.0f, "clutter", 0}});
    // Entity 7 moves with a physics object of the crate's brush model at (100, 0, 50).
    const vec3_t bodyOrigin = {100.0f, 0.0f, 50.0f};
    centity_t &mover = m_clientGame->Place(7, bodyOrigin);
    mover.nextState.solid = CG_SOLID_BMODEL;
    mover.nextState.index = 1;
    Vec3Copy(bodyOrigin, mover.prevState.pos.trBase);
    CG_CreatePhysicsEntity(0, &mover);
    const physObjId body = CG_EntityPhysObj(&mover);
    ASSERT_NE(PHYS_OBJ_ID_NULL, body);
    TraceResults trace = {};
    trace.hitType = TRACE_HITTYPE_ENTITY;
    trace.hitId = 7;
    const vec3_t start = {0.0f, 0.0f, 50.0f};
    const vec3_t hitPos = {99.5f, 0.0f, 50.0f};
    // The shot travels along +x from the start to the hit position, so the push on the body is
    // along +x too.
    DynEntCl_EntityImpactEvent(&trace, 0, 0, start, hitPos, false);
    EXPECT_GT(body->body->m_force_accum.x, 0.0f);
    EXPECT_EQ(1, QueuedPlays(ImpactAlias(0)));
    // Another entity, or a trace that hit none, pushes nothing.
    trace.hitId = 8;
    DynEntCl_EntityImpactEvent(&trace, 0, 0, start, hitPos, false);
    trace.hitType = TRACE_HITTYPE_NONE;
    trace.hitId = 7;
    DynEntCl_EntityImpactEvent(&trace, 0, 0, start, hitPos, false);
    // The count is still the one play of the first call, so neither of the two later traces made a
    // sound.
    EXPECT_EQ(1, QueuedPlays(ImpactAlias(0)));
    // This body belongs to the entity and not to a dynamic entity, so DynEntCl_Shutdown does not
    // free it; left alive, it would show in TearDown's count.
    CG_DestroyEntityPhysObj(&mover);
}

TEST_F(DynEntClientTest, ImpactSurfaceTypesOutsideTheTableArePassedOver)
{
    Load({{0.0f, "clutter", 0}});
    TraceResults trace = {};
    trace.normal[2] = 1.0f;
    const vec3_t at = {0.0f, 0.0f, 16.0f};
    EngineAssertCapture asserts;
    // Valid surface types run from 0 to the count less one. The count itself is the first value
    // past the table and is skipped, while the last valid type further down still plays its sound.
    DynEntCl_PlayImpactEffects(0, DYNENT_SURFACE_TYPE_COUNT, 0, at, &trace);
    DynEntCl_PlayImpactEffects(0, 200, 0, at, &trace);
    EXPECT_TRUE(m_sound->QueuedPlays().empty());
    DynEntCl_PlayImpactEffects(0, DYNENT_SURFACE_TYPE_COUNT - 1, 0, at, &trace);
    EXPECT_EQ(1, QueuedPlays(ImpactAlias(DYNENT_SURFACE_TYPE_COUNT - 1)));
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(DynEntClientTest, PiecesFlyAlongTheHitWithoutSpreadAndEachItsOwnWayWithFullSpread)
{
    Load({{0.0f, "clutter", 0}});
    Dvar_SetFloat(dynEntPieces_impactForce, 100.0f);
    m_preset.bulletForceScale = 1.0f;
    XModel piece = m_model;
    piece.name = "piece";
    piece.physPreset = &m_preset;
    XModelPiece list[2] = {{&piece, {0.0f, 0.0f, 0.0f}}, {&piece, {16.0f, 0.0f, 0.0f}}};
    XModelPieces pieces = {"crate_pieces", 2, list};
    const vec3_t origin = {0.0f, 0.0f, 40.0f};
    const vec3_t axis[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    const vec3_t alongX = {1.0f, 0.0f, 0.0f};
    // Reads the force gathered on a piece at its spawn; no step runs before the reads, so it is
    // still complete.
    const auto push = [](int index) { return DynEntPieces_Get(index)->body->body->m_force_accum; };
    // With no spread the pieces take the hit's own direction, so y is exactly 0. With a spread of
    // 1 each gets a random direction, and the two y values differ.
    m_preset.piecesSpreadFraction = 0.0f;
    DynEntPieces_Spawn(0, &pieces, origin, axis, origin, alongX);
    ASSERT_EQ(2, DynEntPieces_Count());
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(push(i).x, 0.0f);
        EXPECT_EQ(0.0f, push(i).y);
    }
    // The first two pieces are removed so that indexes 0 and 1 name the new ones.
    DynEntPieces_Clear();
    m_preset.piecesSpreadFraction = 1.0f;
    // A fixed seed makes the random directions the same in each run.
    I_srand(7);
    DynEntPieces_Spawn(0, &pieces, origin, axis, origin, alongX);
    ASSERT_EQ(2, DynEntPieces_Count());
    EXPECT_NE(push(0).y, push(1).y);
    // The dvar outlives the test, so the raised force is taken back here.
    Dvar_Reset(dynEntPieces_impactForce, DVAR_SOURCE_INTERNAL);
}

TEST_F(DynEntClientTest, HitLocationsMapToTheirBoneTags)
{
    // Looking up a string takes a reference to it, which the end of the test gives back.
    const unsigned int head = SL_GetString("j_head", 0);
    const unsigned int ankle = SL_GetString("j_ankle_le", 0);
    unsigned int tag = 99;
    EXPECT_TRUE(HitLoc_GetBoneTag(1, &tag));
    EXPECT_EQ(head, tag);
    EXPECT_TRUE(HitLoc_GetBoneTag(18, &tag));
    EXPECT_EQ(ankle, tag);
    // A location without a bone tag returns false and still writes the output: the tag becomes 0
    // instead of keeping the ankle's from the call before.
    for (int none : {0, 5, 19, 21, 200, -1}) {
        EXPECT_FALSE(HitLoc_GetBoneTag(none, &tag)) << none;
        EXPECT_EQ(0u, tag);
    }
    SL_RemoveRefToString(head);
    SL_RemoveRefToString(ankle);
}

// The block as the server writes it, with one entry hand-made after the moved crate's.
struct GameStateEntry {
    int absId;
    float origin[3];
    bool velocity;
    // Written to all six velocity components when velocity is set, so one infinite value here
    // spoils the whole entry.
    float value;
};

// Writes entries in the layout DynEntCl_ParseGameState reads: a 16-bit id, three raw 32-bit
// floats, four orientation bytes, then one bit that says whether six velocity floats follow. The
// order and widths must match the reader, since nothing in the stream marks the fields.
std::vector<uint8_t> WriteBlock(const std::vector<GameStateEntry> &entries)
{
    std::vector<uint8_t> buffer(1024);
    msg_t msg;
    MSG_Init(&msg, buffer.data(), static_cast<int>(buffer.size()));
    for (const GameStateEntry &e : entries) {
        MSG_WriteShort(&msg, e.absId);
        for (float v : e.origin)
            MSG_WriteBits(&msg, std::bit_cast<int>(v), 32);
        // Three bytes of 128 and one of 255 stand for a quaternion with x, y and z at zero and w
        // at 1, an unturned crate.
        for (int i = 0; i < 3; ++i)
            MSG_WriteByte(&msg, 128);
        MSG_WriteByte(&msg, 255);
        if (!e.velocity) {
            MSG_WriteBit0(&msg);
            continue;
        }
        MSG_WriteBit1(&msg);
        for (int i = 0; i < 6; ++i)
            MSG_WriteBits(&msg, std::bit_cast<int>(e.value), 32);
    }
    // An id of 0xFFFF ends the block. The buffer is then cut to the bytes written, so the reader's
    // message ends where the block does.
    MSG_WriteShort(&msg, 0xFFFF);
    buffer.resize(static_cast<size_t>(msg.cursize));
    return buffer;
}

void ReadBlock(std::vector<uint8_t> &bytes)
{
    msg_t msg;
    MSG_InitReadOnly(&msg, bytes.data(), static_cast<int>(bytes.size()));
    DynEntCl_ParseGameState(&msg, 0);
}

TEST_F(DynEntClientTest, TheGameStateReaderTakesTheServersBlockOfAMovedCrate)
{
    Load({{0.0f, "clutter", 0}, {64.0f, "clutter", 0}});
    DynEntityPose *pose = DynEnt_GetClientPose(1, DYNENT_DRAW_BRUSH);
    Vec3Set(pose->origin, 70.0f, 5.0f, 2.0f);
    std::vector<uint8_t> buffer(256);
    msg_t msg;
    MSG_Init(&msg, buffer.data(), static_cast<int>(buffer.size()));
    DynEnt_WriteGameState(&msg);
    buffer.resize(static_cast<size_t>(msg.cursize));
    // The writer has taken the moved pose. Setting the entities up again returns the crate to x =
    // 64, so that the 70 seen later can have come from the block alone.
    DynEntCl_InitEntities(0);
    EXPECT_EQ(64.0f, pose->origin[0]);
    ReadBlock(buffer);
    EXPECT_EQ(70.0f, pose->origin[0]);
    EXPECT_EQ(5.0f, pose->origin[1]);
    EXPECT_FLOAT_EQ(1.0f, std::fabs(pose->quat[3]));
    EXPECT_EQ(0.0f, DynEnt_GetClientPose(0, DYNENT_DRAW_BRUSH)->origin[0]);
}

TEST_F(DynEntClientTest, TheGameStateReaderMovesNamedCratesAndSkipsEntriesNamingNoneOrNotFinite)
{
    Load({{0.0f, "clutter", 0}, {64.0f, "clutter", 0}});
    const int crate0 = DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH);
    const int crate1 = DynEnt_GetAbsIdFromIdAndDrawType(1, DYNENT_DRAW_BRUSH);
    // The first two entries name no placed crate, the third has a position that is not a number
    // and the fourth a finite position with infinite velocities. The good entry comes last: it
    // lands properly only if the reader consumed every bit of the entries it skipped.
    std::vector<uint8_t> block =
        WriteBlock({{crate0 + 2, {1.0f, 2.0f, 3.0f}, false, 0.0f},
                    {cm.dynEntPlacedModelCount, {5.0f, 5.0f, 5.0f}, false, 0.0f},
                    {crate1, {NAN, 0.0f, 0.0f}, false, 0.0f},
                    {crate1, {9.0f, 9.0f, 9.0f}, true, INFINITY},
                    {crate0, {7.0f, 8.0f, 9.0f}, true, 1.0f}});
    ReadBlock(block);
    const DynEntityPose *pose0 = DynEnt_GetClientPose(0, DYNENT_DRAW_BRUSH);
    const DynEntityPose *pose1 = DynEnt_GetClientPose(1, DYNENT_DRAW_BRUSH);
    EXPECT_EQ(7.0f, pose0->origin[0]);
    EXPECT_EQ(9.0f, pose0->origin[2]);
    EXPECT_FLOAT_EQ(1.0f, pose0->quat[3]);
    // The entry for crate 0 carried velocities, so the crate was given a body to move with. Crate
    // 1 keeps its place and gets none, as neither of its entries was taken whole.
    EXPECT_NE(nullptr, Client(0)->physObjId);
    EXPECT_EQ(64.0f, pose1->origin[0]);
    EXPECT_EQ(nullptr, Client(1)->physObjId);
    // A block cut short stops the reading where it ends.
    block.resize(block.size() / 2);
    ReadBlock(block);
}

// Debug trace tool 5: each release of the use button throws a copy of one of the level's model
// dynamic entities from 20 units in front of the view, pushed along it.
TEST_F(DynEntClientTest, TheDebugSpawnToolThrowsAModelDynEntAtEachReleaseOfTheUseButton)
{
    Load({{0.0f, "clutter", 0}});
    // The map places no models, so one extra is spawned for the tool to copy. It lies behind the
    // view at x = -200, well away from the place of the throw.
    ASSERT_GE(Spawn(-200.0f), 0);
    const int extras = DynEntCl_ExtraCount();
    KeyButton *use = IN_GetKeyButton(0, KB_ACTIVATE);
    const vec3_t start = {0.0f, 0.0f, 40.0f};
    const vec3_t end = {5000.0f, 0.0f, 40.0f};
    // Nothing while the button stays up or is held.
    Phys_DebugTraceTool(5, start, end);
    // Pressing and holding throws nothing. The tool acts on the change from down to up, which is
    // why it is run twice with the button held before the release.
    use->active = true;
    Phys_DebugTraceTool(5, start, end);
    Phys_DebugTraceTool(5, start, end);
    EXPECT_EQ(DynEntCl_ExtraCount(), extras);
    use->active = false;
    Phys_DebugTraceTool(5, start, end);
    ASSERT_EQ(DynEntCl_ExtraCount(), extras + 1);
    // The slots had no holes, so the thrown copy is the last of the client models.
    const int thrown = cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] - 1;
    const DynEntityPose *pose = DynEnt_GetClientPose(thrown, DYNENT_DRAW_MODEL);
    EXPECT_FLOAT_EQ(pose->origin[0], 20.0f);
    EXPECT_FLOAT_EQ(pose->origin[1], 0.0f);
    EXPECT_FLOAT_EQ(pose->origin[2], 40.0f);
    EXPECT_EQ(DynEnt_GetEntityDef(thrown, DYNENT_DRAW_MODEL)->xModel, &m_model);
    const physObjId body = static_cast<physObjId>(DynEnt_GetClientEntity(thrown, DYNENT_DRAW_MODEL)->physObjId);
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->body->m_force_accum.x, 0.0f) << "pushed along the view";
    EXPECT_FLOAT_EQ(body->body->m_force_accum.y, 0.0f);
    // The button is still up from the release already handled, so a further call throws no second
    // copy.
    Phys_DebugTraceTool(5, start, end);
    EXPECT_EQ(DynEntCl_ExtraCount(), extras + 1) << "once per release";
}

} // namespace
