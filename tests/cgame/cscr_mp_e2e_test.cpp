// A multiplayer level client script registers a client field before its level starts, adds an
// objective, puts it on a snapshot entity, plays an effect on the entity's tag and reads the
// field the snapshot sent; a thread with bad arguments changes nothing of the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgame/cg_main.h"
#include "cgame/cscr_harness_test_support.h"
#include "cgame/cscr_mp_state.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "support/cscr_animated_entity.h"
#include "support/cscr_harness.h"

using namespace cscr_harness_test;

namespace {

constexpr char kLevelScript[] = "clientscripts/mp/mp_room.csc";
constexpr int kFlag = 5;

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
        f.SetLevel("registered", f.Int(1));
        f.End();
    }
    {
        GscFunction f(w, "scenario", {"flag"});
        f.Do(f.Call("objective_onentity", {f.Int(0), f.Int(3), f.Local("flag"), f.Int(1), f.Int(0), f.Int(0)}));
        f.SetLevel("fx", f.Call("playfxontag", {f.Int(0), f.Int(7), f.Local("flag"), f.Str("tag_origin")}));
        f.SetLevel("state", f.Call("codegetclientfield", {f.Local("flag"), f.Str("flag_state")}));
        f.SetLevel("version", f.Call("getclientfieldversion", {f.Str("scriptmover"), f.Str("flag_state")}));
        f.End();
    }
    {
        GscFunction f(w, "bad", {"flag"});
        f.SetLevel("bad_objective", f.Call("objective_add", {f.Int(0), f.Int(32), f.Str("active")}));
        f.Do(f.Call("objective_onentity", {f.Int(0), f.Int(3), f.Local("flag"), f.Int(0), f.Int(0)}));
        f.SetLevel("bad_fx", f.Call("playfxontag", {f.Int(0), f.Int(196), f.Local("flag"), f.Str("tag_origin")}));
        f.SetLevel("bad_done", f.Int(1));
        f.End();
    }
    CScrHarness::Options options;
    options.scripts.push_back({kLevelScript, w.Build()});
    return options;
}

class CScrMPEndToEnd : public CScrHarnessTest {
protected:
    CScrHarness::Options HarnessOptions() override { return Level(); }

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
    EXPECT_EQ(objective.entNum, CSCR_ENTITYNUM_NONE);

    centity_t *flag = CG_GetEntity(0, kFlag);
    flag->flags |= CENT_FLAG_NEXT_VALID;
    flag->nextState.number = kFlag;
    flag->nextState.eType = ET_SCRIPTMOVER;
    flag->nextState.lerp.clientFields = 2;
    CScrAnimatedEntity animated(kFlag);
    ASSERT_TRUE(animated.GiveModel());
    H().ClearPlayback();

    Run("bad", kFlag);
    EXPECT_EQ(H().LevelInt("bad_done"), 1);
    EXPECT_EQ(objective.entNum, CSCR_ENTITYNUM_NONE) << "the five-argument call changed nothing";
    EXPECT_TRUE(H().Playback().empty()) << "the refused effect played nothing";
    VariableValue badObjective = H().LevelValue("bad_objective");
    EXPECT_EQ(badObjective.type, VAR_UNDEFINED);

    Run("scenario", kFlag);
    EXPECT_EQ(objective.entNum, kFlag);
    EXPECT_EQ(objective.icons[0].flags, CSCR_OBJICON_ON_ENTITY);
    ASSERT_EQ(H().Playback().size(), 1u);
    EXPECT_EQ(H().Playback()[0].event.kind, CSCR_PLAYBACK_FX);
    EXPECT_EQ(H().Playback()[0].event.entnum, kFlag);
    EXPECT_EQ(H().Playback()[0].event.id, 7);
    EXPECT_EQ(H().LevelInt("state"), 2);
    EXPECT_EQ(H().LevelInt("version"), 1);

    // Handled as if new again and again: the change queue never overflows into a drop.
    for (int i = 0; i < 200; ++i) {
        CScrHarness::CallResult r = H().CallMethod("processclientfieldsasifnew", Self(kFlag), {});
        ASSERT_EQ(r.error, "") << i;
        ASSERT_FALSE(r.dropped) << i;
        Release(r);
    }
}
