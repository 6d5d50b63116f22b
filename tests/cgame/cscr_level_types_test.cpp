// A level with actor types, a barrier type and a client trigger starts through the client game's
// start-up: each actor type's precache runs once, a player moving into the trigger is told
// "touch" once by the entity pass, and a developer script writes a "scriptdata" file and reads
// it back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cgame/cg_entities.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_zbarrier.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_entitytypes.h"
#include "cgame/cscr_files.h"
#include "cgame/cscr_harness_test_support.h"
#include "cgame/cg_ents_links.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/cm_local.h"
#include "qcommon/dvar.h"
#include "support/map_entity_text.h"
#include "support/cscr_harness.h"
#include "support/engine_env.h"
#include "support/xanim_writer.h"
#include "universal/hunk_user.h"

using namespace cscr_harness_test;

namespace {

// The path is spelled with its extension here and without it in RunLevelFunction; both must name
// the same script, so change them together.
constexpr char kLevelScript[] = "clientscripts/mp/mp_room.csc";
constexpr int kPlayer = 3;
constexpr int kFrameMs = 50;

// The type name picks both the script path and the counter field: "dog" gives
// aitype/clientscripts/dog.csc and level.precache_dog, which pairs with the map class "actor_dog".
CScrScriptFile TypeScript(const std::string &type)
{
    GscObjWriter w("aitype/clientscripts/" + type + ".csc");
    {
        GscFunction f(w, "main");
        f.End();
    }
    {
        GscFunction f(w, "precache", {"index"});
        const std::string field = "precache_" + type;
        // The first run finds the field undefined and seeds it with 0 before the addition, so one
        // run leaves 1 and a repeated precache would show up as 2.
        f.If(f.Not(f.Defined(f.LevelField(field))), [&] { f.SetLevel(field, f.Int(0)); });
        f.SetLevel(field, f.Binary(OP_Add, f.LevelField(field), f.Int(1)));
        f.End();
    }
    return {"aitype/clientscripts/" + type + ".csc", w.Build()};
}

// The level's main is empty. The test starts "watch" and "files" itself through RunLevelFunction,
// once the level is up.
CScrHarness::Options Level()
{
    GscObjWriter w(kLevelScript);
    {
        GscFunction f(w, "main");
        f.End();
    }
    {
        GscFunction f(w, "watch", {"trigger"});
        // Zeroed before the first wait, so the frame loop can read a number even while nothing has
        // been touched.
        f.SetLevel("touches", f.Int(0));
        // The thread goes back to waiting after each notify, so a second "touch" would be counted
        // too. That is what gives the final count of 1 its meaning.
        f.Forever([&] {
            f.WaitTill(f.Local("trigger"), "touch");
            f.SetLevel("touches", f.Binary(OP_Add, f.LevelField("touches"), f.Int(1)));
        });
        f.End();
    }
    {
        GscFunction f(w, "files");
        f.SetLevel("opened", f.Call("openfile", {f.Str("leveltypes.cfg"), f.Str("write")}, "", true));
        f.Do(f.Call("fprintfields", {f.Int(0), f.Str("alpha"), f.Str("beta")}, "", true));
        // The file has to be closed before it is opened again for reading: the calls after that
        // use number 0 outright, not the value openfile returns.
        f.Do(f.Call("closefile", {f.Int(0)}, "", true));
        f.Do(f.Call("openfile", {f.Str("leveltypes.cfg"), f.Str("read")}, "", true));
        f.SetLevel("cells", f.Call("freadln", {f.Int(0)}, "", true));
        // Arguments count from 0, so index 1 is the second field written, "beta".
        f.SetLevel("second", f.Call("fgetarg", {f.Int(0), f.Int(1)}, "", true));
        f.Do(f.Call("closefile", {f.Int(0)}, "", true));
        f.End();
    }
    CScrHarness::Options options;
    options.scripts = {{kLevelScript, w.Build()}, TypeScript("dog"), TypeScript("robot")};
    return options;
}

// Starts a function of the level script from its beginning. A negative entityArg passes no
// parameter; otherwise the entity is pushed first and the parameter count tells the thread to take
// it. A failed assertion returns from this helper only, not from the calling test.
void RunLevelFunction(const char *function, int entityArg)
{
    unsigned int key = 0;
    const char *handle = Scr_GetFunctionHandle(kInst, "clientscripts/mp/mp_room", function, &key, true);
    ASSERT_TRUE(handle);
    unsigned int params = 0;
    if (entityArg >= 0) {
        Scr_AddEntityNum(kInst, entityArg, CLASS_NUM_ENTITY, 0);
        params = 1;
    }
    Scr_FreeThread(kInst, Scr_ExecThread(kInst, handle, params));
}

} // namespace

// A barrier asset "window" whose first board has a model and both animations and whose other
// boards no model.
void RegisterWindowBarrier()
{
    // Static because the asset and the pointers stored inside it must stay valid after this
    // function returns.
    static ZBarrier s_window;
    static XModel s_board;
    // Makes a second call in the same process harmless: the name is added to the registry once.
    if (DB_XAssetExists(ASSET_TYPE_ZBARRIER, "window"))
        return;
    s_window.name = "window";
    s_window.boards[0].models[0] = &s_board;
    s_window.boards[0].texts[0] = "board_open";
    s_window.boards[0].texts[1] = "board_close";
    // Two pieces, the second without animations; the third board lies past the count.
    s_window.numBoardsInBarrier = 2;
    // Index 2 is outside a count of 2. The text is there so that a loop running past the count
    // would build a tree, which the test checks for.
    s_window.boards[2].texts[0] = "board_open";
    XAssetHeader header;
    header.zbarrier = &s_window;
    DB_AddXAsset(ASSET_TYPE_ZBARRIER, &header);
}


TEST(CScrLevelTypesEndToEnd, ALevelStartsItsTypesTriggersAndFiles)
{
    // After the harness: it needs the main thread.
    CScrHarness harness(Level());
    EngineEnv_InitScriptDebugHunk();
    for (const char *anim : {"board_open", "board_close"})
        harness.Game().WriteFile(std::string("main_shared/xanim/") + anim,
                                 XAnimFileWriter().Frames(10).Framerate(30).Bytes());
    RegisterWindowBarrier();
    // Barrier asset, animation files and map text are all in place before Init, which reads them.
    // The dog class appears twice, so three actors make two types and number 3 stays empty.
    MapEntityText text("{\n\"classname\" \"actor_dog\"\n}\n{\n\"classname\" \"actor_robot\"\n}\n{\n\"classname\" "
                 "\"actor_dog\"\n}\n{\n\"classname\" \"zbarrier_window\"\n}\n{\n\"classname\" "
                 "\"trigger_radius\"\n}\n");
    harness.Init();
    harness.GiveSnapshot();
    EXPECT_EQ(harness.LevelInt("precache_dog"), 1);
    EXPECT_EQ(harness.LevelInt("precache_robot"), 1);
    ASSERT_TRUE(CScr_GetActorTypeScript(2));
    EXPECT_FALSE(CScr_GetActorTypeScript(3));
    ASSERT_TRUE(CScr_GetZBarrierType(1));
    EXPECT_EQ(CScr_GetZBarrierType(1)->clientIndex, 1);
    EXPECT_TRUE(CScr_GetZBarrierType(1)->pieceTrees[0]);
    EXPECT_TRUE(CScr_GetZBarrierType(1)->pieceTrees[1]) << "a piece without animations has its root";
    EXPECT_FALSE(CScr_GetZBarrierType(1)->pieceTrees[2]) << "past the asset's piece count";
    // The client game's reading of the same asset: one piece, whose texts are its animations and
    // no cue sounds.
    centity_t barrierEnt = {};
    barrierEnt.nextState.eType = ET_ZBARRIER;
    barrierEnt.nextState.lerp.u.zbarrier.barrierTypeIndex = 1;
    const CgZBarrierDef *barrierDef = CG_GetZBarrierDef(&barrierEnt);
    ASSERT_TRUE(barrierDef);
    // The script side has trees for both boards, while this definition counts one piece: only the
    // first board has a model.
    EXPECT_EQ(1, barrierDef->pieceCount);
    EXPECT_TRUE(barrierDef->pieces[0].anims);
    EXPECT_EQ(nullptr, barrierDef->pieces[0].rebuildSound);
    EXPECT_EQ(nullptr, barrierDef->pieces[0].tearDownStartSound);

    // The trigger: a client-only cylinder of radius 40 at (200, 0, 0) that players touch.
    const int triggerIndex = CScr_TakeFreeFakeEnt(0);
    ASSERT_GE(triggerIndex, 0);
    // Client-only entities are numbered from 1024 up, so free slot 0 is entity 1024.
    const int triggerNum = 1024 + triggerIndex;
    centity_t *trigger = CG_GetEntity(0, triggerNum);
    trigger->flags |= CENT_FLAG_NEXT_VALID | CENT_FLAG_CLIENT_TRIGGER | CG_CENT_FLAG_CYLINDER_TRIGGER;
    trigger->nextState.solid = static_cast<int32_t>(CG_SOLID_BMODEL);
    Vec3Set(trigger->pose.u.general.mins, -40.0f, -40.0f, 0.0f);
    Vec3Set(trigger->pose.u.general.maxs, 40.0f, 40.0f, 80.0f);
    trigger->scriptLooks.triggerClassMask = CSCR_TRIGGER_CLASS_PLAYER;
    const vec3_t at = {200.0f, 0.0f, 0.0f};
    CG_SetEntityOrigin(trigger, at);
    // Linking gets only the entity number, so flags, bounds and origin must already be set on the
    // entity.
    CG_LinkEntity(0, triggerNum);
    // Started before the walk, because a notify sent while no thread waits for it is lost.
    RunLevelFunction("watch", triggerNum);

    // A player walks from the origin into the trigger, 40 units a frame, and stands there.
    CgameGlobals &cg = harness.Globals();
    centity_t *player = CG_GetEntity(0, kPlayer);
    player->flags |= CENT_FLAG_NEXT_VALID;
    player->nextState.number = kPlayer;
    player->nextState.eType = ET_PLAYER;
    int touchedAt = -1;
    // The x positions are 0, 40, 80, 120, 160, 160, 160; the last two frames test standing still
    // inside the trigger.
    for (int frame = 0; frame <= 6; ++frame) {
        const vec3_t where = {40.0f * static_cast<float>(frame < 4 ? frame : 4), 0.0f, 0.0f};
        // Both states get the same position, so interpolating between them gives exactly this
        // point.
        player->nextState.lerp.pos.trBase[0] = where[0];
        player->prevState.pos.trBase[0] = where[0];
        cg.frametime = kFrameMs;
        cg.time += kFrameMs;
        CG_ProcessEntity(0, kPlayer);
        // Lets the waiting thread resume and count within this frame, before the check below reads
        // the field.
        Scr_RunCurrentThreads(kInst);
        if (touchedAt < 0 && harness.LevelInt("touches") > 0)
            touchedAt = frame;
    }
    // Frame 3 is at x = 120, 80 units from the axis; frame 4 is at 160, 40 units away, which
    // equals the radius.
    EXPECT_EQ(touchedAt, 4) << "at x = 160 the box is within the radius and its half width";
    EXPECT_EQ(harness.LevelInt("touches"), 1) << "standing still sends no more";

    RunLevelFunction("files", -1);
    EXPECT_EQ(harness.LevelInt("opened"), 0);
    EXPECT_EQ(harness.LevelInt("cells"), 2);
    VariableValue second = harness.LevelValue("second");
    ASSERT_EQ(second.type, VAR_STRING);
    EXPECT_STREQ(SL_ConvertToString(second.u.stringValue), "beta");
    // The value read from the level holds a string reference that the test has to release.
    Scr_RemoveRefToValue(kInst, &second);
    CScr_CloseScriptFiles();
}

// The 8-bit type numbers hold 255 types: the next one is left out with a line naming it.
TEST(CScrLevelTypes, TypesPastTheNumberingAreDroppedByName)
{
    CScrHarness harness(CScrHarness::Options{});
    // The level starts before the long entity text is installed, so the types are made by the
    // explicit calls below.
    harness.Init();
    std::string entities;
    // Numbers start at 1 while names start at 0: t0 becomes type 1, t254 becomes 255, and t255 is
    // the one too many. The barriers run the same way.
    for (int i = 0; i < 256; ++i)
        entities += "{\n\"classname\" \"actor_t" + std::to_string(i) + "\"\n}\n{\n\"classname\" \"zbarrier_b" +
                    std::to_string(i) + "\"\n}\n";
    MapEntityText text(entities);
    EnginePrintCapture prints;
    CScr_LoadEntityScripts();
    CScr_SetupClientZBarrierIndices();
    ASSERT_TRUE(CScr_GetActorTypeScript(255));
    EXPECT_EQ(CScr_GetActorTypeScript(255)->clientAiTypeIndex, 255);
    EXPECT_FALSE(CScr_GetActorTypeScript(256));
    ASSERT_TRUE(CScr_GetZBarrierType(255));
    EXPECT_EQ(CScr_GetZBarrierType(255)->clientIndex, 255);
    EXPECT_FALSE(CScr_GetZBarrierType(256));
    EXPECT_TRUE(prints.Saw("Too many actor types in the level: 't255' is left out\n"));
    EXPECT_TRUE(prints.Saw("Too many zbarrier types in the level: 'b255' is left out\n"));
    EXPECT_TRUE(prints.Saw("zbarrier asset 'b0' is not loaded\n")) << "no default asset stands in for map data";
    // Drops the 255 types of each kind so they do not carry over into a later test.
    CScr_ClearEntityTypes();
}
