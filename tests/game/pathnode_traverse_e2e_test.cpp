// End to end on the loose-file road: the server starts on the path test map, whose negotiation
// begin node entities name their traverse scripts. The game scripts' load finds the scripts the
// entity text names (a missing one links to the default stub) and the spawn gives each node its
// script; a fast restart, which loads no scripts, finds them again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientscript/scr_linker.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_local.h"
#include "game/pathnode.h"
#include "qcommon/cmd.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/child_process.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/path_test_map.h"
#include "support/scr_gscobj_writer.h"

namespace {

constexpr int kFound = 1;
constexpr int kMissing = 3;
constexpr int kTraversal = 5;
constexpr int kLongName = 7;

GameScriptFile TraverseScript(const std::string &name)
{
    const std::string path = "maps/mp/animscripts/traverse/" + name + ".gsc";
    GscObjWriter w(path);
    gsc_fixture::Empty(w, "main");
    return {path, w.Build()};
}

const std::string kTooLong(200, 'j');

// A lane of nine nodes; nodes 1, 3, 5 and 7 begin negotiations that end at the node after them.
std::vector<uint8_t> NegotiationMap()
{
    std::vector<PathTestNode> nodes(9);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].origin[0] = 48.0f * static_cast<float>(i);
        nodes[i].origin[2] = 8.0f;
    }
    const auto begin = [&](int index, std::vector<std::pair<std::string, std::string>> keys) {
        nodes[static_cast<size_t>(index)].classname = "node_negotiation_begin";
        nodes[static_cast<size_t>(index)].keys = std::move(keys);
        nodes[static_cast<size_t>(index) + 1].classname = "node_negotiation_end";
    };
    begin(kFound, {{"animscript", "Jump_Up"}});
    begin(kMissing, {{"animscript", "no_such_jump"}});
    begin(kTraversal, {{"animscript", "no_such_jump"}, {"spawnflags", "4194304"}});
    begin(kLongName, {{"animscript", kTooLong}});
    const std::vector<uint8_t> lump = PathLump_Build(PathLump_Chain(9, 48.0f));
    return PathTestMap_Build(PathTestMap_EntityText(nodes), &lump);
}

TEST(PathnodeTraverseEndToEnd, NodesFromTheEntityTextTakeTheirTraverseScriptsByName)
{
    InChild([] {
        GameScriptTree_Override(TraverseScript("jump_up"));
        // What a missing script is read as, under the name the registry's default has.
        GameScriptTree_Override({"common_scripts/default", GscObjWriter("common_scripts/default.gsc").Build()});
        FilesTestFileSystem fs;
        StartServerWithMap(fs, NegotiationMap());
        ASSERT_EQ(SS_GAME, sv.state);

        const char *stub = Scr_GetDefaultStub(SCRIPTINSTANCE_SERVER);
        const path_node_t *found = Path_ConvertIndexToNode(kFound);
        EXPECT_EQ(NODE_NEGOTIATION_BEGIN, found->constant.type);
        const char *script = found->constant.animscriptHandle;
        EXPECT_NE(nullptr, script) << "named in another case than the script's file";
        EXPECT_NE(stub, script);
        const path_node_t *missing = Path_ConvertIndexToNode(kMissing);
        EXPECT_EQ(NODE_NEGOTIATION_BEGIN, missing->constant.type);
        EXPECT_EQ(stub, missing->constant.animscriptHandle) << "a script that is not there links to the stub";
        const path_node_t *traversal = Path_ConvertIndexToNode(kTraversal);
        EXPECT_EQ(NODE_NEGOTIATION_BEGIN, traversal->constant.type) << "a traversal kind needs no script";
        EXPECT_EQ(nullptr, traversal->constant.animscriptHandle);
        EXPECT_EQ(NODE_BADNODE, Path_ConvertIndexToNode(kLongName)->constant.type)
            << "a name too long for a script file names none";

        // The restart respawns the nodes with the scripts still loaded.
        Cmd_ExecuteLineNoItem(0, 0, "fast_restart");
        Cbuf_Execute(0, 0);
        ASSERT_EQ(SS_GAME, sv.state);
        EXPECT_EQ(script, Path_ConvertIndexToNode(kFound)->constant.animscriptHandle);
        EXPECT_EQ(stub, Path_ConvertIndexToNode(kMissing)->constant.animscriptHandle);
    });
}

} // namespace
