// Client scripts through the client game's start-up: linking against the client tables, the
// map's structs and the level's client script main.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_animstate_defs.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_footstep_tables.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cscr_entitytypes.h"
#include "cgame/cscr_structs.h"
#include "client/client.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_sessionmode.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_spawnvars.h"
#include "qcommon/dvar.h"
#include "support/map_entity_text.h"
#include "support/cscr_harness.h"
#include "support/engine_env.h"
#include "support/xanim_writer.h"
#include "xanim/xanim.h"

namespace {

const char kLevelScript[] = "clientscripts/mp/mp_room.csc";

// A level main of the body's code.
CScrHarness::Options LevelMain(const std::function<void(GscObjWriter &, GscFunction &)> &body)
{
    CScrHarness::Options options;
    options.scripts.push_back(CScrHarness_Script(kLevelScript, "main", body));
    return options;
}

// An actor type's client script whose precache counts its runs in a dvar and keeps its argument.
CScrScriptFile DogTypeScript()
{
    GscObjWriter w("aitype/clientscripts/dog.csc");
    {
        GscFunction f(w, "main");
        f.End();
    }
    {
        GscFunction f(w, "precache", {"index"});
        f.Do(f.Call("setdvar", {f.Str("cscr_dog_precaches"),
                                f.Binary(OP_Add, f.DvarInt("cscr_dog_precaches"), f.Int(1))}));
        f.SetLevel("dogindex", f.Local("index"));
        f.End();
    }
    return {"aitype/clientscripts/dog.csc", w.Build()};
}

// A level main that counts its runs in a dvar.
CScrScriptFile CountingLevelMain()
{
    return CScrHarness_Script(kLevelScript, "main", [](GscObjWriter &, GscFunction &f) {
        f.Do(f.Call("setdvar", {f.Str("cscr_level_mains"), f.Binary(OP_Add, f.DvarInt("cscr_level_mains"), f.Int(1))}));
    });
}

int DvarNumber(const char *name)
{
    const dvar_t *dvar = Dvar_FindVar(name);
    return dvar ? std::atoi(Dvar_GetString(dvar)) : -1;
}

std::string InitError(CScrHarness &harness)
{
    if (!EngineEnv_Raises([&] { harness.Init(); }))
        return "";
    return com_errorMessage;
}

} // namespace

TEST(CScrLevel, DeveloperCallsOutsideDeveloperBlocksFailToLink)
{
    CScrHarness harness(LevelMain([](GscObjWriter &, GscFunction &f) {
        f.Do(f.Call("line", {f.Vec(0, 0, 0), f.Vec(1, 1, 1)}));
    }));
    EXPECT_NE(InitError(harness).find("**** Dev only calls must be wrapped in a devblock /#...#/ : "),
              std::string::npos);
}

TEST(CScrLevel, TooManyArgumentsAreReportedAndTheCallRuns)
{
    CScrHarness harness(LevelMain([](GscObjWriter &, GscFunction &f) {
        f.SetLevel("d", f.Call("int", {f.Call("distance", {f.Vec(0, 0, 0), f.Vec(3, 4, 0), f.Vec(1, 1, 1)})}));
    }));
    ASSERT_EQ(InitError(harness), "");
    EXPECT_NE(harness.Prints().find("**** Too many parameters: \"distance\" with 3 parameters in"),
              std::string::npos);
    EXPECT_EQ(harness.LevelInt("d"), 5);
}

// The level main prints inside a developer block, sets a dvar from the number of structs the map
// made, and starts a thread whose bad argument ends only that call.
TEST(CScrLevel, LevelMainRunsAfterTheStructs)
{
    CScrScriptFile level = [] {
        GscObjWriter w(kLevelScript);
        {
            GscFunction f(w, "main");
            CScrHarness_DevCall(w, "println", {f.Str("level "), f.Str("main")});
            f.Do(f.Call("setdvar", {f.Str("cscr_level_structs"), f.LevelField("structcount")}));
            f.Thread("failing");
            f.SetLevel("after", f.Int(1));
            f.End();
        }
        {
            GscFunction f(w, "failing");
            f.SetLevel("failed_value", f.Call("randomintrange", {f.Int(1), f.Int(1)}));
            f.End();
        }
        return CScrScriptFile{kLevelScript, w.Build()};
    }();
    CScrHarness::Options options;
    options.scripts.push_back(level);
    CScrHarness harness(options);
    ASSERT_EQ(InitError(harness), "");
    const std::string prints = harness.Prints();
    EXPECT_NE(prints.find("level main\n"), std::string::npos);
    EXPECT_NE(prints.find("RandomIntRange parms: 1 1 "), std::string::npos);
    // The sample map: its script brush model is a struct, its light (spawnflags 20) is not.
    const dvar_t *structs = Dvar_FindVar("cscr_level_structs");
    ASSERT_TRUE(structs);
    EXPECT_STREQ(Dvar_GetString(structs), "1");
    EXPECT_EQ(harness.LevelInt("after"), 1);
    // The failing call gave nothing; the level went on.
    VariableValue failed = harness.LevelValue("failed_value");
    EXPECT_EQ(failed.type, VAR_UNDEFINED);
    Scr_RemoveRefToValue(SCRIPTINSTANCE_CLIENT, &failed);
}

TEST(CScrLevel, StructsComeFromTheirSpawnVariables)
{
    CScrHarness harness;
    ASSERT_EQ(InitError(harness), "");
    const int before = harness.LevelInt("structcount");
    struct Case {
        const char *block;
        int made;
        const char *print;
    };
    const Case cases[] = {
        {"{\n\"classname\" \"light\"\n\"spawnflags\" \"16\"\n}\n", 0, nullptr},
        {"{\n\"classname\" \"light\"\n\"spawnflags\" \"0\"\n\"PL#\" \"7\"\n}\n", 1, nullptr},
        {"{\n\"classname\" \"script_origin\"\n\"script_label\" \"looper\"\n}\n", 0,
         "*** Sound looper warning : script_origin needs to be replaced with a script_struct\n"},
        {"{\n\"classname\" \"node_pathnode\"\n}\n", 0, nullptr},
        {"{\n\"classname\" \"node_pathnode\"\n\"SCRIPT_NOTEWORTHY\" \"a\"\n}\n", 1, nullptr},
        {"{\n\"classname\" \"script_struct\"\n\"origin\" \"1 2\"\n\"radius\" \"x\"\n}\n", 1, nullptr},
    };
    int made = before;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.block);
        G_SetEntityParsePoint(c.block);
        EnginePrintCapture prints;
        CScr_CreateStructsFromEntityText();
        made += c.made;
        EXPECT_EQ(harness.LevelInt("structcount"), made);
        if (c.print) {
            EXPECT_TRUE(prints.Saw(c.print));
        }
    }
    // The last struct: its vector with the missing component 0, its float from no digits 0.
    VariableValue last = harness.LevelValue("laststruct");
    ASSERT_EQ(last.type, VAR_POINTER);
    VariableValue origin = CScrHarness::ObjectField(last.u.pointerValue, "origin");
    ASSERT_EQ(origin.type, VAR_VECTOR);
    EXPECT_EQ(origin.u.vectorValue[0], 1.0f);
    EXPECT_EQ(origin.u.vectorValue[1], 2.0f);
    EXPECT_EQ(origin.u.vectorValue[2], 0.0f);
    Scr_RemoveRefToValue(SCRIPTINSTANCE_CLIENT, &origin);
    VariableValue radius = CScrHarness::ObjectField(last.u.pointerValue, "radius");
    EXPECT_EQ(radius.type, VAR_FLOAT);
    Scr_RemoveRefToValue(SCRIPTINSTANCE_CLIENT, &last);
}

// The linker's stub stands in for a missing createstruct: it returns no struct.
TEST(CScrLevel, AStructScriptWithoutCreateStructMakesNoStructs)
{
    CScrHarness::Options options;
    options.scripts.push_back(CScrHarness_Script("codescripts/struct.csc", "findstruct",
                                                 [](GscObjWriter &, GscFunction &) {}));
    CScrHarness harness(options);
    ASSERT_EQ(InitError(harness), "");
    EXPECT_NE(harness.Prints().find("createstruct returned no struct"), std::string::npos);
    EXPECT_EQ(harness.LevelInt("structcount"), 0);
}

// Dvars on the harness: the dvar system keeps its texts in the process's string list.
TEST(CScrLevel, ScriptDvarsAndTheEngineOnes)
{
    CScrHarness harness;
    ASSERT_EQ(InitError(harness), "");
    const auto str = CScrHarness::Str;
    auto error = [&](const char *name, const std::vector<VariableValue> &args) {
        CScrHarness::CallResult result = harness.Call(name, args);
        for (VariableValue &value : result.returned)
            Scr_RemoveRefToValue(SCRIPTINSTANCE_CLIENT, &value);
        return result.error;
    };
    VariableValue istring = str("X");
    istring.type = VAR_LOCALIZED_STRING;
    VariableValue one = {};
    one.type = VAR_INTEGER;
    one.u.intValue = 1;
    VariableValue half = {};
    half.type = VAR_FLOAT;
    half.u.floatValue = 2.5f;
    VariableValue negative = half;
    negative.u.floatValue = -1.0f;

    const dvar_t *engine = EngineEnv_SetInt("cscr_engine_dvar", 3);
    EXPECT_EQ(error("setdvar", {str("cscr_engine_dvar"), str("4")}),
              "Invalid Dvar set: cscr_engine_dvar - Internal Dvars cannot be changed by script. Use 'setsaveddvar' "
              "to alter SAVED internal dvars\n");
    EXPECT_EQ(error("setdvarint", {str("cscr_engine_dvar"), one}).substr(0, 18), "Invalid Dvar set: ");
    EXPECT_EQ(error("setsaveddvar", {str("cscr_engine_dvar"), str("4")}),
              "SetSavedDvar can only be called on dvars with the SAVED flag set");
    EXPECT_EQ(Dvar_GetInt(engine), 3);
    // An engine dvar open to scripts keeps its protections: the typed setters change it as the
    // script's change, which its read-only and write-protected flags refuse.
    const dvar_t *readOnly = Dvar_RegisterInt("cscr_open_read_only", 3, 0, 10, DVAR_EXTERNAL | DVAR_READ_ONLY, "");
    const dvar_t *guarded = Dvar_RegisterBool("cscr_open_guarded", false, DVAR_EXTERNAL | DVAR_WRITE_PROTECTED, "");
    const dvar_t *open = Dvar_RegisterFloat("cscr_open_float", 1.0f, 0.0f, 10.0f, DVAR_EXTERNAL, "");
    EXPECT_EQ(error("setdvarint", {str("cscr_open_read_only"), one}), "");
    EXPECT_EQ(error("setdvarbool", {str("cscr_open_guarded"), one}), "");
    EXPECT_EQ(error("setdvarfloat", {str("cscr_open_float"), half}), "");
    EXPECT_EQ(Dvar_GetInt(readOnly), 3);
    EXPECT_FALSE(Dvar_GetBool(guarded));
    EXPECT_FLOAT_EQ(Dvar_GetFloat(open), 2.5f);
    EXPECT_EQ(error("setdvar", {str("bad name"), str("1")}), "Dvar bad name has an invalid dvar name");
    EXPECT_EQ(error("setsaveddvar", {str("cscr_missing_dvar"), istring}),
              "Cannot set saved dvar on client side with a string value");

    EXPECT_EQ(error("setdvar", {str("cscr_script_text"), str("say \"hi\"")}), "");
    EXPECT_STREQ(Dvar_GetString(Dvar_FindVar("cscr_script_text")), "say 'hi'");
    EXPECT_EQ(error("setdvarfloat", {str("cscr_script_float"), half}), "");
    const dvar_t *created = Dvar_FindVar("cscr_script_float");
    ASSERT_TRUE(created);
    EXPECT_TRUE(Dvar_GetFlags(created) & DVAR_EXTERNAL);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(created), 2.5f);
    // Its range starts at the smallest positive float: a negative value is outside it.
    EXPECT_EQ(error("setdvarfloat", {str("cscr_script_float"), negative}), "");
    EXPECT_GT(Dvar_GetFloat(created), 0.0f);
    EXPECT_EQ(error("setdvarbool", {str("cscr_script_text"), one}), ""); // a text dvar takes "1"
    EXPECT_STREQ(Dvar_GetString(Dvar_FindVar("cscr_script_text")), "1");
}

// A map restart on the primary local client starts the client scripts again: the level's entry
// function and the game type's start run once more.
TEST(CScrLevel, AMapRestartRunsTheLevelsClientScriptsAgain)
{
    CScrHarness::Options options;
    options.scripts = {CountingLevelMain()};
    CScrHarness harness(options);
    Dvar_SetFromStringByName("cscr_level_mains", "0");
    ASSERT_EQ(InitError(harness), "");
    ASSERT_EQ(DvarNumber("cscr_level_mains"), 1);
    ASSERT_FALSE(EngineEnv_Raises([] { CG_MapRestart(0, false); })) << com_errorMessage;
    EXPECT_EQ(DvarNumber("cscr_level_mains"), 2);
    EXPECT_EQ(harness.LevelInt("startgametype"), 1);
    EXPECT_EQ(harness.Globals().bgs.clientFields.finalized, 1);
}

// Two entities of one type make one type numbered 1 whose precache runs once per level start; a
// class beginning with a capital A is no actor type.
TEST(CScrLevel, ActorTypesAreNumberedInOrderAndPrecacheOncePerStart)
{
    CScrHarness::Options options;
    options.scripts = {DogTypeScript(), CountingLevelMain()};
    CScrHarness harness(options);
    MapEntityText text("{\n\"classname\" \"actor_dog\"\n}\n{\n\"classname\" \"Actor_cat\"\n}\n"
                       "{\n\"classname\" \"actor_dog\"\n}\n");
    Dvar_SetFromStringByName("cscr_dog_precaches", "0");
    ASSERT_EQ(InitError(harness), "");
    const CScrActorTypeScript *dog = CScr_GetActorTypeScript(1);
    ASSERT_TRUE(dog);
    EXPECT_EQ(dog->clientAiTypeIndex, 1);
    EXPECT_TRUE(dog->main);
    EXPECT_FALSE(CScr_GetActorTypeScript(2));
    CScr_RunEntityTypePrecache(false);
    CScr_RunEntityTypePrecache(false);
    EXPECT_EQ(DvarNumber("cscr_dog_precaches"), 1);
    EXPECT_EQ(harness.LevelInt("dogindex"), 1);
    CScr_RunEntityTypePrecache(true);
    EXPECT_EQ(DvarNumber("cscr_dog_precaches"), 2);
}

TEST(CScrLevel, FootstepTablesLoadByNameAndZombiesLevelsWarnWithoutTheirEffects)
{
    CScrHarness harness(CScrHarness::Options{});
    const FootstepTable *tables[CSCR_FOOTSTEP_TABLES + 1] = {};
    const FootstepFXTable *effects = nullptr;
    CgHarness_RegisterFootstepTables(tables, &effects);
    CScr_LoadFootstepTables();
    const CScrFootstepTables &loaded = CScr_GetFootstepTables();
    for (int i = 0; i < CSCR_FOOTSTEP_TABLES; ++i)
        EXPECT_EQ(loaded.tables[i], tables[i]) << i;
    EXPECT_EQ(loaded.effects, effects);
    EXPECT_EQ(loaded.dog, tables[CSCR_FOOTSTEP_TABLES]);

    const dvar_t *mapname = Dvar_FindVar("mapname");
    const std::string savedMap = mapname ? Dvar_GetString(mapname) : "";
    Dvar_SetFromStringByName("mapname", "zm_room");
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EnginePrintCapture prints;
    CScr_LoadFootstepTables();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    Dvar_SetFromStringByName("mapname", savedMap.c_str());
    EXPECT_TRUE(prints.Saw("*** WARNING: Level has no footstepfxtable.  Create zm_room_footstepfxtable, and include it "
                           "in your level csv as 'footstepfxtable, zm_room_footstepfxtable'\n"));
    EXPECT_EQ(CScr_GetFootstepTables().effects, nullptr);
    CScr_ClearEntityTypes();
}

// The level start lays the client fields out once; a map restart starts the scripts over: the
// level main and the game type's start run again, the client game respawns its entities after
// the structs and before the actor types, and every type precaches again.
TEST(CScrLevel, AMapRestartRunsTheLevelAgainInItsOrder)
{
    CScrHarness::Options options;
    options.scripts = {DogTypeScript(), CountingLevelMain()};
    CScrHarness harness(options);
    const FootstepTable *tables[CSCR_FOOTSTEP_TABLES + 1] = {};
    const FootstepFXTable *effects = nullptr;
    CgHarness_RegisterFootstepTables(tables, &effects);
    MapEntityText text("{\n\"classname\" \"actor_dog\"\n}\n{\n\"classname\" \"script_struct\"\n}\n");
    Dvar_SetFromStringByName("cscr_dog_precaches", "0");
    Dvar_SetFromStringByName("cscr_level_mains", "0");
    ASSERT_EQ(InitError(harness), "");
    EXPECT_EQ(harness.Globals().bgs.clientFields.finalized, 1);
    CScr_RunEntityTypePrecache(false);
    ASSERT_EQ(DvarNumber("cscr_dog_precaches"), 1);
    ASSERT_EQ(DvarNumber("cscr_level_mains"), 1);

    static CScrHarness *s_harness;
    static std::vector<std::string> s_atRespawn;
    s_harness = &harness;
    s_atRespawn.clear();
    const bool raised = EngineEnv_Raises([] {
        CScr_MapRestart(0, [](int localClientNum) {
            s_atRespawn.push_back(std::to_string(localClientNum) + " structs " +
                                  std::to_string(s_harness->LevelInt("structcount")) + " precaches " +
                                  std::to_string(DvarNumber("cscr_dog_precaches")) + " mains " +
                                  std::to_string(DvarNumber("cscr_level_mains")));
        });
    });
    ASSERT_FALSE(raised) << com_errorMessage;
    ASSERT_EQ(s_atRespawn.size(), 1u);
    EXPECT_EQ(s_atRespawn[0], "0 structs 1 precaches 1 mains 1");
    EXPECT_EQ(DvarNumber("cscr_dog_precaches"), 2);
    EXPECT_EQ(DvarNumber("cscr_level_mains"), 2);
    EXPECT_EQ(harness.LevelInt("startgametype"), 1);
    EXPECT_EQ(harness.Globals().bgs.clientFields.finalized, 1);
    EXPECT_EQ(CScr_GetFootstepTables().effects, effects);
}

// The anim-state definitions the level main precaches are loaded once it has run, with the
// client game's memory, and forgotten again when the client game shuts down without a server.
// The server's record of a built tree, by name.
const XAnimTreeForClient *ServerTree(const char *name)
{
    for (int user : {SCR_XANIM_SERVER, SCR_XANIM_CLIENT}) {
        for (const XAnimTreeForClient &tree : gGScrXAnimTreesForClient[user]) {
            if (tree.name && !std::strcmp(tree.name, name))
                return &tree;
        }
    }
    return nullptr;
}

// The level's animation references resolve against the server's tree of that name, the one the
// server game built or, for a client of a remote server, the one its config strings name; a
// builtin given the tree takes the same list. An animation the server's tree lacks ends the start.
TEST(CScrLevel, TheLevelsAnimTreeReferencesResolveAgainstTheServersTree)
{
    // The local server's tree: its scripts reference both doors.
    XAnimParts doors[2] = {};
    doors[0].name = "door_open";
    doors[1].name = "door_close";
    std::vector<uint8_t> block(sizeof(XAnim_s) + 2 * sizeof(XAnimEntry), 0);
    XAnim_s *serverList = reinterpret_cast<XAnim_s *>(block.data());
    serverList->size = 3;
    serverList->entries[0].numAnims = 2;
    serverList->entries[0].u.animParent.children = 1;
    for (int leaf : {1, 2}) {
        doors[leaf - 1].numframes = 10;
        doors[leaf - 1].framerate = 30.0f;
        doors[leaf - 1].frequency = 3.0f;
        serverList->entries[leaf].isLeafAnim = 1;
        serverList->entries[leaf].u.parts = &doors[leaf - 1];
    }
    static XAnimClientName serverNames[3] = {{""}, {"door_open"}, {"door_close"}};
    const XAnimTreeForClient saved = gGScrXAnimTreesForClient[SCR_XANIM_SERVER][1];
    const struct {
        bool localServer;
        const char *anim;
        const char *error;
    } cases[] = {
        {true, "door_close", ""},
        {false, "door_close", ""},
        {true, "door_slam", "Client Script uses anim 'door_slam' from tree 'mp_doors' that doesn't exist on the server."},
        {false, "door_slam", "Client Script uses anim 'door_slam' from tree 'mp_doors' that doesn't exist on the server."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.localServer ? "local " : "remote ") + c.anim);
        CScrHarness::Options options = LevelMain([&](GscObjWriter &w, GscFunction &f) {
            w.UsingAnimTree("mp_doors");
            f.SetLevel("door", [&w, &c] { w.PushAnimation(c.anim); });
            // Its name as the scripts see it, from the client's trees.
            f.SetLevel("doorname", f.Binary(OP_Add, f.Str(""), [&w, &c] { w.PushAnimation(c.anim); }));
            // A tree the builtin does not know raises its error and ends the thread here.
            f.Do(f.Call("precacheanimstatedef", {f.Int(7), f.AnimTree(), f.Str("door")}));
            f.SetLevel("treetaken", f.Int(1));
        });
        options.localServer = c.localServer;
        GscObjWriter none("common_scripts/default.gsc");
        if (!c.localServer)
            options.scripts.push_back({"common_scripts/default", none.Build()});
        if (c.localServer)
            gGScrXAnimTreesForClient[SCR_XANIM_SERVER][1] = {"mp_doors", serverList, 3, serverNames};
        CScrHarness harness(options);
        harness.Game().WriteFile("main_shared/animtrees/mp_doors.atr", "door_open\ndoor_close\n");
        for (const char *leaf : {"door_open", "door_close"})
            harness.Game().WriteFile(std::string("main_shared/xanim/") + leaf, XAnimFileWriter().Frames(2).Bytes());
        harness.Game().SetConfigString(CG_ANIMTREE_CONFIG_STRINGS, "mp_doors");
        harness.Game().WriteFile("main_shared/animstatedefs/door.asd", "CLOSE {\n  door_close\n}\n");
        const std::string error = InitError(harness);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (!*c.error) {
            EXPECT_EQ(error, "");
            const XAnimTreeForClient *tree = ServerTree("mp_doors");
            ASSERT_NE(tree, nullptr);
            int index = -1;
            for (int i = 0; i < tree->nodeCount; ++i) {
                if (!std::strcmp(tree->entries[i].name, "door_close"))
                    index = i;
            }
            const VariableValue door = harness.LevelValue("door");
            ASSERT_EQ(door.type, VAR_ANIMATION);
            EXPECT_EQ(door.u.animValue & 0xFFFF, static_cast<unsigned int>(index));
            EXPECT_EQ(Scr_GetAnimsClient(SCRIPTINSTANCE_CLIENT, door.u.animValue >> 16), tree->anims);
            EXPECT_EQ(harness.LevelInt("treetaken"), 1);
            const VariableValue name = harness.LevelValue("doorname");
            ASSERT_EQ(name.type, VAR_STRING);
            EXPECT_STREQ(SL_ConvertToString(name.u.stringValue), "door_close");
            // A client of a remote server loads the definitions from that tree; beside a server of
            // this process the server loads them.
            if (!c.localServer) {
                const AnimStateDef *def = BG_GetAnimStateDefForAiType(7);
                ASSERT_NE(def, nullptr);
                ASSERT_EQ(def->size, 1);
                EXPECT_EQ(def->states[0].subStates[0].animIndex, index);
            }
            EXPECT_FALSE(Scr_IsAnimTreeLoading(SCRIPTINSTANCE_CLIENT));
        }
        harness.Game().Shutdown();
        gGScrXAnimTreesForClient[SCR_XANIM_SERVER][1] = saved;
    }
}

TEST(CScrLevel, TheLevelsPrecachedAnimStateDefinitionsAreLoadedAfterItsMain)
{
    enum : int { AI_TYPE = 6 };
    // A client of a remote server: with a server in the process the server loads the definitions.
    // The level's tree is one the server names in its config strings.
    CScrHarness::Options options = LevelMain([](GscObjWriter &w, GscFunction &f) {
        w.UsingAnimTree("cl_guard");
        f.Do(f.Call("precacheanimstatedef", {f.Int(AI_TYPE), f.AnimTree(), f.Str("cl_guard")}));
    });
    options.localServer = false;
    // The server's scripts the client loads for their checksums: missing ones are the default.
    GscObjWriter none("common_scripts/default.gsc");
    options.scripts.push_back({"common_scripts/default", none.Build()});
    CScrHarness harness(options);
    harness.Game().WriteFile("main_shared/animtrees/cl_guard.atr", "cl_guard_idle\n");
    harness.Game().WriteFile("main_shared/xanim/cl_guard_idle", XAnimFileWriter().Frames(10).Bytes());
    harness.Game().SetConfigString(CG_ANIMTREE_CONFIG_STRINGS, "cl_guard");
    harness.Game().WriteFile("main_shared/animstatedefs/cl_guard.asd", "IDLE {\n  cl_guard_idle\n}\n");
    ASSERT_EQ(InitError(harness), "");
    const AnimStateDef *def = BG_GetAnimStateDefForAiType(AI_TYPE);
    ASSERT_NE(nullptr, def);
    ASSERT_NE(nullptr, def->states) << "loaded";
    ASSERT_EQ(1, def->size);
    EXPECT_EQ(1, def->states[0].size);
    EXPECT_EQ(1, def->states[0].subStates[0].animIndex);
    harness.Game().Shutdown();
    EXPECT_EQ(nullptr, BG_GetAnimStateDefForAiType(AI_TYPE)) << "the client game's own definitions go with it";
}

// The level's main runs at the client game's start, before the first snapshot: the builtins that
// need only the local client number find, spawn and start things there; each call that refuses
// ends the thread, so every later field stays undefined.
TEST(CScrLevel, TheLevelsMainSpawnsFindsAndPlaysBeforeTheFirstSnapshot)
{
    CScrHarness harness(LevelMain([](GscObjWriter &, GscFunction &f) {
        f.SetLevel("fake", f.Call("spawnfakeent", {f.Int(0)}));
        f.Do(f.Call("setfakeentorg", {f.Int(0), f.LevelField("fake"), f.Vec(1, 2, 3)}));
        f.SetLevel("spawned", f.Call("spawn", {f.Int(0), f.Vec(4, 5, 6), f.Str("script_model")}));
        f.SetLevel("bynum", f.Call("getentbynum", {f.Int(0), f.Int(1024)}));
        f.SetLevel("all", f.Size(f.Call("getentarray", {f.Int(0)})));
        f.SetLevel("named", f.Call("getent", {f.Int(0), f.Str("nothing"), f.Str("targetname")}));
        f.SetLevel("sound", f.Call("playsound", {f.Int(0), f.Str("amb_hum"), f.Vec(0, 0, 0)}));
        f.Do(f.Call("stoplocalsound", {f.Int(0), f.Str("amb_hum")}));
        f.SetLevel("fx", f.Call("spawnfx", {f.Int(0), f.Int(4), f.Vec(1, 2, 3), f.Float(0.0f)}));
        f.Do(f.Call("deletefakeent", {f.Int(0), f.LevelField("fake")}));
        // Neither asks for a local client in game: there is no clip and no vehicle yet.
        f.SetLevel("ammo", f.Call("getweaponammoclip", {f.Int(0), f.Str("none")}));
        f.SetLevel("invehicle", f.Call("isinvehicle", {f.Int(0), f.LevelField("spawned")}));
        f.SetLevel("done", f.Int(1));
    }));
    ASSERT_FALSE(EngineEnv_Raises([&] { harness.Init(); })) << com_errorMessage;
    ASSERT_FALSE(CL_IsLocalClientInGame(0));
    EXPECT_EQ(harness.Prints().find("vm_err"), std::string::npos) << "no call refused";
    const struct {
        const char *field;
        int type;
    } results[] = {{"fake", VAR_INTEGER}, {"spawned", VAR_POINTER}, {"bynum", VAR_POINTER},
                   {"sound", VAR_INTEGER}, {"fx", VAR_POINTER},     {"ammo", VAR_INTEGER},
                   {"invehicle", VAR_INTEGER}, {"done", VAR_INTEGER}};
    for (const auto &result : results) {
        VariableValue value = harness.LevelValue(result.field);
        EXPECT_EQ(value.type, result.type) << result.field;
        Scr_RemoveRefToValue(SCRIPTINSTANCE_CLIENT, &value);
    }
    EXPECT_EQ(harness.LevelInt("ammo"), 0);
    EXPECT_EQ(harness.LevelInt("invehicle"), 0);
    EXPECT_GE(harness.LevelInt("all"), 2) << "the spawned entities are found";
    EXPECT_FALSE(CG_FakeEntInUse(0, harness.LevelInt("fake"))) << "deletefakeent freed it";
}
