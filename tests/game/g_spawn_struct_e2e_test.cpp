// End to end on the sample map's server: the game start runs the struct script's initstructs,
// then makes a struct through createstruct for every "script_struct" block of the map's entity
// text, except those placed by script code ("random", "looper" and "line_emitter" labels).
#include <gtest/gtest.h>

#include <string>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/gsc_function_writer.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"

namespace {

GameScriptFile StructScript()
{
    GscObjWriter w("codescripts/struct.gsc");
    {
        GscFunction f(w, "initstructs");
        f.SetLevel("structcount", f.Int(0));
        f.End();
    }
    {
        GscFunction f(w, "createstruct");
        f.SetLevel("laststruct", f.Call("spawnstruct"));
        f.SetLevel("structcount", f.Binary(OP_Add, f.LevelField("structcount"), f.Int(1)));
        f.Return(f.LevelField("laststruct"));
    }
    {
        GscFunction f(w, "findstruct");
        f.End();
    }
    return {"codescripts/struct.gsc", w.Build()};
}

std::string StructBlock(const char *label)
{
    std::string block = "{\n\"classname\" \"script_struct\"\n\"origin\" \"0 0 8\"\n";
    if (label)
        block += std::string("\"script_label\" \"") + label + "\"\n";
    return block + "}\n";
}

TEST(SpawnStructEndToEnd, TheGameStartMakesTheMapsStructsButTheScriptPlacedOnes)
{
    InChild([] {
        GameScriptTree_Override(StructScript());
        FilesTestFileSystem fs;
        const std::string structs = StructBlock(nullptr) + StructBlock("random") + StructBlock("looper") +
                                    StructBlock("line_emitter") + StructBlock("sound") +
                                    "{\n\"classname\" \"info_notnull\"\n}\n";
        StartServerWithMap(fs, SampleMap_Build(structs));
        const unsigned int id = FindVariable(SCRIPTINSTANCE_SERVER, gScrVarPub[SCRIPTINSTANCE_SERVER].levelId,
                                             Scr_GetCanonicalStringIndex("structcount", true));
        VariableValue count = Scr_EvalVariable(SCRIPTINSTANCE_SERVER, id);
        ASSERT_EQ(count.type, VAR_INTEGER);
        EXPECT_EQ(count.u.intValue, 2);
    });
}

} // namespace
