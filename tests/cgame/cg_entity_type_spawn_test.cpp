// The entity type's spawn function of a snapshot actor: a level with the "dog" actor type starts
// through the client game's start-up; an actor naming the type runs the type's main on itself
// once, on the primary local client, and an actor naming no type runs nothing.
#include <gtest/gtest.h>

#include <string>

#include "cgame/cg_actors.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_entitytypes.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm_threads.h"
#include "support/cscr_harness.h"
#include "support/engine_env.h"
#include "support/map_entity_text.h"

namespace {

constexpr char kLevelScript[] = "clientscripts/mp/mp_room.csc";
constexpr int kActor = 41;

CScrHarness::Options DogLevel()
{
    GscObjWriter level(kLevelScript);
    {
        GscFunction f(level, "main");
        f.End();
    }
    GscObjWriter dog("aitype/clientscripts/dog.csc");
    {
        // The spawn function counts its runs on the entity it runs on.
        GscFunction f(dog, "main");
        f.If(f.Not(f.Defined(f.LevelField("dog_spawns"))), [&] { f.SetLevel("dog_spawns", f.Int(0)); });
        f.SetLevel("dog_spawns", f.Binary(OP_Add, f.LevelField("dog_spawns"), f.Int(1)));
        f.SetLevel("dog_self", f.Self());
        f.End();
    }
    {
        GscFunction f(dog, "precache", {"index"});
        f.End();
    }
    CScrHarness::Options options;
    options.scripts = {{kLevelScript, level.Build()}, {"aitype/clientscripts/dog.csc", dog.Build()}};
    return options;
}

TEST(CgEntityTypeSpawn, AnActorRunsItsTypesSpawnFunctionOnceOnItself)
{
    CScrHarness harness(DogLevel());
    MapEntityText text("{\n\"classname\" \"actor_dog\"\n}\n");
    harness.Init();
    harness.GiveSnapshot();
    ASSERT_TRUE(CScr_GetActorTypeScript(1));
    EngineEnv_SetBool("g_loadScripts", true);
    centity_t *actor = CG_GetEntity(0, kActor);
    actor->nextState.number = kActor;
    actor->nextState.eType = ET_ACTOR;
    actor->flags |= CENT_FLAG_NEXT_VALID;
    actor->nextState.lerp.u.anonymous.data[5] = 1 << 16; // callback index 1: the first type
    EXPECT_EQ(harness.LevelInt("dog_spawns"), 0) << "the level's start runs no spawn function";
    CG_RunEntityTypeSpawnCallback(0, actor);
    CG_RunEntityTypeSpawnCallback(0, actor);
    EXPECT_EQ(harness.LevelInt("dog_spawns"), 1);
    EXPECT_TRUE(actor->renderFlags & CENT_RENDER_SCRIPTED_ANIM_STARTED);
    // An actor naming no type is marked and runs nothing.
    centity_t *other = CG_GetEntity(0, kActor + 1);
    other->nextState.number = kActor + 1;
    other->nextState.eType = ET_ACTOR;
    other->flags |= CENT_FLAG_NEXT_VALID;
    other->nextState.lerp.u.anonymous.data[5] = 7 << 16;
    CG_RunEntityTypeSpawnCallback(0, other);
    EXPECT_EQ(harness.LevelInt("dog_spawns"), 1);
    EXPECT_TRUE(other->renderFlags & CENT_RENDER_SCRIPTED_ANIM_STARTED);
}

} // namespace
