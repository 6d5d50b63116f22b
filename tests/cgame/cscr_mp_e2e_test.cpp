// A multiplayer level client script registers a client field before its level starts, adds an
// objective, puts it on a snapshot entity, plays an effect on the entity's tag, reads the field
// the snapshot sent and spawns and launches crates of a precached model over the physics world;
// a thread with bad arguments changes nothing of the others.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "DynEntity/dynent_coll.h"
#include "DynEntity/dynent_dvars.h"
#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_system.h"
#include "EffectsCore/fx_system_test_support.h"
#include "bgame/bg_animscript.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_harness_test_support.h"
#include "cgame/cscr_mp_state.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/cscr_animated_entity.h"
#include "support/cscr_harness.h"
#include "support/fx_live_effects.h"
#include "support/phys_game_world.h"
#include "xanim/xmodel.h"

using namespace cscr_harness_test;

namespace {

constexpr char kLevelScript[] = "clientscripts/mp/mp_room.csc";
constexpr int kFlag = 5;
constexpr int kCrateModel = 3;
constexpr int kThrownEffect = 9;
constexpr int kFarActor = 100; // past the animation rate slots
constexpr int kNearActor = 40;

CScrHarness::Options Level()
{
    GscObjWriter w(kLevelScript);
    {
        GscFunction f(w, "main");
        f.Do(f.Call("registerclientfield", {f.Str("scriptmover"), f.Str("flag_state"), f.Int(1), f.Int(2),
                                            f.Str("int"), f.Int(0)}));
        // No room left in the entity's one word: refused at once, not when the fields are laid out.
        f.Do(f.Call("registerclientfield", {f.Str("scriptmover"), f.Str("flag_wide"), f.Int(1), f.Int(31),
                                            f.Str("int"), f.Int(0)}));
        f.Do(f.Call("objective_add", {f.Int(0), f.Int(3), f.Str("active"), f.Vec(10.5f, 20, 30)}));
        f.Do(f.Call("registerclientfield", {f.Str("actor"), f.Str("move_speed"), f.Int(1), f.Int(4), f.Str("float"),
                                            f.Int(0), f.Int(0), f.Int(0), f.Float(0.0f), f.Float(8.0f)}));
        f.Do(f.Call("setupclientfieldanimspeedcallbacks", {f.Str("actor"), f.Int(1), f.Str("move_speed")}));
        f.SetLevel("registered", f.Int(1));
        f.End();
    }
    {
        GscFunction f(w, "scenario", {"flag"});
        f.Do(f.Call("objective_onentity", {f.Int(0), f.Int(3), f.Local("flag"), f.Int(1), f.Int(0), f.Int(0)}));
        f.SetLevel("fx", f.Call("playfxontag", {f.Int(0), f.Int(7), f.Local("flag"), f.Str("tag_origin")}));
        f.SetLevel("state", f.Call("codegetclientfield", {f.Local("flag"), f.Str("flag_state")}));
        f.SetLevel("version", f.Call("getclientfieldversion", {f.Str("scriptmover"), f.Str("flag_state")}));
        f.SetLevel("crate", f.Call("spawndynent", {f.Str("p_crate"), f.Vec(0, 0, 40), f.Vec(0, 90, 0)}));
        f.Do(f.Call("launchdynent", {f.LevelField("crate"), f.Vec(0, 0, 500)}));
        f.SetLevel("thrown", f.Call("createdynentandlaunch", {f.Int(0), f.Str("P_CRATE"), f.Vec(32, 0, 40),
                                                              f.Vec(0, 0, 0), f.Vec(300, 0, 0), f.Vec(0, 0, 5),
                                                              f.Int(kThrownEffect)}));
        f.End();
    }
    {
        GscFunction f(w, "bad", {"flag"});
        f.SetLevel("bad_objective", f.Call("objective_add", {f.Int(0), f.Int(32), f.Str("active")}));
        f.Do(f.Call("objective_onentity", {f.Int(0), f.Int(3), f.Local("flag"), f.Int(0), f.Int(0)}));
        f.SetLevel("bad_fx", f.Call("playfxontag", {f.Int(0), f.Int(196), f.Local("flag"), f.Str("tag_origin")}));
        f.SetLevel("bad_crate", f.Call("spawndynent", {f.Str("p_barrel"), f.Vec(0, 0, 40), f.Vec(0, 0, 0)}));
        f.Do(f.Call("launchdynent", {f.Local("flag"), f.Vec(0, 0, 500)}));
        f.SetLevel("bad_thrown", f.Call("createdynentandlaunch", {f.Int(0), f.Str("p_crate"), f.Vec(0, 0, 40),
                                                                  f.Vec(0, 0, 0), f.Vec(0, 0, 0), f.Vec(0, 0, 0),
                                                                  f.Int(-1)}));
        f.SetLevel("bad_done", f.Int(1));
        f.End();
    }
    CScrHarness::Options options;
    options.scripts.push_back({kLevelScript, w.Build()});
    return options;
}

// The client's dynamic entities of the harness's map with the physics world up, and a crate
// model with a physics preset among the precached models.
class CScrMPEndToEnd : public CScrHarnessTest {
protected:
    CScrHarness::Options HarnessOptions() override { return Level(); }
    // The server's level script registers the same field.
    void BeforeInit() override
    {
        ServerLaysOutClientFields([] {
            BG_RegisterClientField(CLIENT_FIELD_SET_SCRIPTMOVER, "flag_state", 1, 2, CLIENT_FIELD_TYPE_INT, 0, false,
                                   false);
            BG_RegisterClientFieldFloat(CLIENT_FIELD_SET_ACTOR, "move_speed", 1, 4, CLIENT_FIELD_TYPE_FLOAT, 0, false,
                                        false, 0.0f, 8.0f);
        });
    }
    void SetUp() override
    {
        m_world.Start();
        CScrHarnessTest::SetUp();
        DynEnt_RegisterDvars();
        DynEntCl_InitEntities(0);
        m_preset.name = "crate_preset";
        m_preset.mass = 10.0f;
        m_preset.bulletForceScale = 1.0f;
        m_crate.name = "p_crate";
        m_crate.physPreset = &m_preset;
        Vec3Set(m_crate.mins, -4.0f, -4.0f, -4.0f);
        Vec3Set(m_crate.maxs, 4.0f, 4.0f, 4.0f);
        m_crate.radius = 7.0f;
        m_crate.contents = 1;
        XModel *&slot = CG_GetLocalClientStatics(0)->gameModels[kCrateModel];
        m_savedModel = slot;
        slot = &m_crate;
    }
    void TearDown() override
    {
        DynEntCl_Shutdown(0);
        CG_GetLocalClientStatics(0)->gameModels[kCrateModel] = m_savedModel;
        CScrHarnessTest::TearDown();
        EXPECT_EQ(Phys_ObjListCount(), 0);
        m_world.Stop();
    }
    // The dynamic entity a level field holds; -1 when it holds none.
    int DynEntOf(const char *field)
    {
        VariableValue value = H().LevelValue(field);
        int id = -1;
        if (value.type == VAR_POINTER) {
            const scr_entref_t ref = Scr_GetEntityIdRef(kInst, value.u.pointerValue);
            if (ref.classnum == CLASS_NUM_DYNENTITY)
                id = ref.entnum;
        }
        Scr_RemoveRefToValue(kInst, &value);
        return id;
    }
    // The force the launch put on a dynamic entity's body, for one not yet stepped.
    static phys_vec3 Push(int absId)
    {
        const DynEntityClient *client = DynEnt_GetClientEntityFromAbsId(absId);
        return static_cast<physObjId>(client->physObjId)->body->m_force_accum;
    }

    PhysGameWorld m_world;
    PhysPreset m_preset = {};
    XModel m_crate = {};
    XModel *m_savedModel = nullptr;

    static void Run(const char *function, int entityArg)
    {
        unsigned int key = 0;
        const char *handle = Scr_GetFunctionHandle(kInst, "clientscripts/mp/mp_room", function, &key, true);
        ASSERT_TRUE(handle);
        Scr_AddEntityNum(kInst, entityArg, CLASS_NUM_ENTITY, 0);
        Scr_FreeThread(kInst, Scr_ExecThread(kInst, handle, 1));
    }
};

} // namespace

TEST_F(CScrMPEndToEnd, ALevelScriptRegistersAFieldAndDrivesAnObjectiveAndAnEffectOnAFlag)
{
    ASSERT_EQ(H().LevelInt("registered"), 1);
    EXPECT_EQ(ErrorOf("getclientfieldversion", {CScrHarness::Str("scriptmover"), CScrHarness::Str("flag_wide")}),
              "No client field named flag_wide found in set scriptmover")
        << "the field without room was refused";
    const CScrObjective &objective = H().Globals().scriptMP.objectives[3];
    EXPECT_EQ(objective.state, CSCR_OBJST_ACTIVE);
    EXPECT_EQ(objective.origin[0], 10);
    EXPECT_EQ(objective.entNum, ENTITYNUM_NONE);

    centity_t *flag = CG_GetEntity(0, kFlag);
    flag->flags |= CENT_FLAG_NEXT_VALID;
    flag->nextState.number = kFlag;
    flag->nextState.eType = ET_SCRIPTMOVER;
    flag->nextState.lerp.clientFields = 2;
    CScrAnimatedEntity animated(kFlag);
    ASSERT_TRUE(animated.GiveModel());
    // The flag's effect: one that follows what it is played on, and stays while the test looks.
    FxTestDef flagEffect("test/flag");
    flagEffect.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 5000).flags |= FX_ELEM_RUN_RELATIVE_TO_EFFECT;
    FxEffectDef *&flagSlot = CG_GetLocalClientStatics(0)->fxs[7];
    FxEffectDef *const savedFlagEffect = flagSlot;
    flagSlot = flagEffect.Def();

    Run("bad", kFlag);
    EXPECT_EQ(H().LevelInt("bad_done"), 1);
    EXPECT_EQ(objective.entNum, ENTITYNUM_NONE) << "the five-argument call changed nothing";
    EXPECT_TRUE(FxTest_LiveEffects().empty()) << "the refused effect played nothing";
    VariableValue badObjective = H().LevelValue("bad_objective");
    EXPECT_EQ(badObjective.type, VAR_UNDEFINED);
    EXPECT_EQ(DynEntOf("bad_crate"), -1);
    EXPECT_EQ(DynEntOf("bad_thrown"), -1);
    EXPECT_EQ(DynEntCl_ExtraCount(), 0) << "no crate of an unknown model, none with a bad effect id";

    // The thrown crate's effect is bolted to it: one that follows its dynent.
    FxTestDef thrownEffect("test/thrown");
    thrownEffect.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 5000).flags |= FX_ELEM_RUN_RELATIVE_TO_EFFECT;
    FxEffectDef *savedEffect = CG_GetLocalClientStatics(0)->fxs[kThrownEffect];
    CG_GetLocalClientStatics(0)->fxs[kThrownEffect] = thrownEffect.Def();
    Run("scenario", kFlag);
    CG_GetLocalClientStatics(0)->fxs[kThrownEffect] = savedEffect;
    flagSlot = savedFlagEffect;
    FxSystem *fx = FX_GetSystem(0);
    std::vector<uint32_t> bolts;
    for (const FxLiveEffect &live : FxTest_LiveEffects(thrownEffect.Def()))
        bolts.push_back(FX_EffectFromUniqueHandle(fx, live.handle)->boltAndSortOrder);
    ASSERT_EQ(bolts.size(), 1u);
    EXPECT_EQ((bolts[0] >> FX_BOLT_TYPE_SHIFT) & 3u, static_cast<uint32_t>(FX_BOLT_TYPE_DYNENT));
    EXPECT_EQ(static_cast<int>((bolts[0] >> FX_BOLT_DOBJ_SHIFT) & FX_BOLT_DYNENT_MASK),
              DynEnt_GetAbsIdFromIdAndDrawType(DynEntOf("thrown"), DYNENT_DRAW_MODEL));
    EXPECT_EQ(objective.entNum, kFlag);
    EXPECT_EQ(objective.icons[0].flags, CSCR_OBJICON_ON_ENTITY);
    // The flag's effect follows the flag.
    const std::vector<FxLiveEffect> onFlag = FxTest_LiveEffects(flagEffect.Def());
    ASSERT_EQ(onFlag.size(), 1u);
    EXPECT_EQ(onFlag[0].boltEntity, kFlag);
    EXPECT_EQ(H().LevelInt("state"), 2);
    EXPECT_EQ(H().LevelInt("version"), 1);

    // Both crates take the extra slots behind the placed models, from the precached model with
    // its preset, posed where the script put them, with their bodies pushed as launched.
    EXPECT_EQ(DynEntCl_ExtraCount(), 2);
    const int crate = DynEntOf("crate");
    const int thrown = DynEntOf("thrown");
    ASSERT_EQ(crate, cm.dynEntPlacedModelCount);
    ASSERT_EQ(thrown, cm.dynEntPlacedModelCount + 1);
    for (int id : {crate, thrown}) {
        const DynEntityDef *def = DynEnt_GetEntityDef(id, DYNENT_DRAW_MODEL);
        EXPECT_EQ(def->xModel, &m_crate) << id;
        EXPECT_EQ(def->physPreset, &m_preset) << id;
        EXPECT_TRUE(DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL)->flags & DYNENT_CL_VISIBLE) << id;
        ASSERT_NE(DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL)->physObjId, nullptr) << id;
    }
    const DynEntityPose *cratePose = DynEnt_GetClientPose(crate, DYNENT_DRAW_MODEL);
    EXPECT_EQ(cratePose->origin[2], 40.0f);
    EXPECT_NEAR(cratePose->quat[2], 0.70710677f, 1e-5f) << "turned 90 degrees about the vertical";
    EXPECT_NE(DynEnt_GetEntityColl(DYNENT_COLL_CLIENT_MODEL, crate)->sector, 0) << "linked for traces";
    EXPECT_EQ(DynEnt_GetClientPose(thrown, DYNENT_DRAW_MODEL)->origin[0], 32.0f);
    // A script's launch pushes as a bullet would: along the vector's direction raised by the
    // bullets' up bias, as hard as the vector is long.
    EXPECT_FLOAT_EQ(Push(crate).z, 500.0f);
    EXPECT_FLOAT_EQ(Push(crate).x, 0.0f);
    const float bias = Dvar_GetFloat(phys_bulletUpBias);
    EXPECT_NEAR(Push(thrown).x, 300.0f / std::sqrt(1.0f + bias * bias), 0.001f);
    EXPECT_NEAR(Push(thrown).z, 300.0f * bias / std::sqrt(1.0f + bias * bias), 0.001f);
    // The thrown crate's body spins as the script asked.
    const phys_vec3 spin =
        static_cast<physObjId>(DynEnt_GetClientEntity(thrown, DYNENT_DRAW_MODEL)->physObjId)->body->a_vel;
    EXPECT_FLOAT_EQ(spin.x, 0.0f);
    EXPECT_FLOAT_EQ(spin.z, 5.0f);

    // An animation-speed field sets the rate the actor's animations play at, the whole of its
    // range (up to 8 here) and not a fraction of it.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    centity_t *near = CG_GetEntity(0, kNearActor);
    const centity_t savedNear = *near;
    near->flags |= CENT_FLAG_NEXT_VALID;
    near->nextState.number = kNearActor;
    near->nextState.eType = ET_ACTOR;
    near->nextState.lerp.clientFields = ~0u;
    CScrHarness::CallResult fast = H().CallMethod("processclientfieldsasifnew", Self(kNearActor), {});
    EXPECT_EQ(fast.error, "");
    Release(fast);
    EXPECT_FLOAT_EQ(BG_GetClientAnimRate(kNearActor), 8.0f);
    // A field whose range is upside down delivers any value: the rate stays finite and positive.
    bgs_t *const shared = bgs;
    bgs = &H().Globals().bgs; // the client game's registry
    const ClientField *field = BG_FindClientField(CLIENT_FIELD_SET_ACTOR, "move_speed", false);
    bgs = shared;
    ASSERT_TRUE(field && field->floatCodeCallback);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -2.0f}) {
        field->floatCodeCallback(kNearActor, 0, bad, 0.0f, 0, "move_speed");
        EXPECT_FLOAT_EQ(BG_GetClientAnimRate(kNearActor), 8.0f) << bad;
    }
    field->floatCodeCallback(kNearActor, 0, 1.0e30f, 0.0f, 0, "move_speed");
    EXPECT_FLOAT_EQ(BG_GetClientAnimRate(kNearActor), 100.0f) << "capped";
    *near = savedNear;
    BG_ResetAnimSpeeds();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);

    // An animation-speed field on an actor past the rate slots sets no rate and ends nothing.
    centity_t *actor = CG_GetEntity(0, kFarActor);
    const centity_t savedActor = *actor;
    actor->flags |= CENT_FLAG_NEXT_VALID;
    actor->nextState.number = kFarActor;
    actor->nextState.eType = ET_ACTOR;
    actor->nextState.lerp.clientFields = ~0u;
    CScrHarness::CallResult speed = H().CallMethod("processclientfieldsasifnew", Self(kFarActor), {});
    EXPECT_EQ(speed.error, "");
    EXPECT_FALSE(speed.dropped);
    Release(speed);
    *actor = savedActor;

    // Handled as if new again and again: the change queue never overflows into a drop.
    for (int i = 0; i < 200; ++i) {
        CScrHarness::CallResult r = H().CallMethod("processclientfieldsasifnew", Self(kFlag), {});
        ASSERT_EQ(r.error, "") << i;
        ASSERT_FALSE(r.dropped) << i;
        Release(r);
    }
}
