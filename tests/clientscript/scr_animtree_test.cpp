#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_load_test_support.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objfile.h"
#include "database/db_assettypes.h"
#include "server/server.h"
#include "support/files_test_support.h"
#include "universal/com_hunk.h"
#include "support/xanim_writer.h"
#include "xanim/xanim.h"

namespace {

class ScriptAnimTree : public ScriptLoadTest {
protected:
    void TearDown() override
    {
        Scr_SetAnimCheck(kServer, false);
        ScriptLoadTest::TearDown();
    }
    // "animtrees/<tree>.atr" as the compressed raw file of a fast file.
    void AddTree(const std::string &tree, const std::string &text)
    {
        const std::vector<uint8_t> bytes = AtrRawFile_Build(text);
        AddRawFile("animtrees/" + tree + ".atr", bytes);
    }
    // A script that uses a tree and references animations of it; returns the buffer offset of
    // each reference.
    std::map<std::string, uint32_t> AddUser(const std::string &name, const std::string &tree,
                                            const std::vector<std::string> &anims)
    {
        GscObjWriter w(name + ".gsc");
        w.UsingAnimTree(tree);
        w.Export("main");
        w.Code().Op(OP_CheckParams);
        std::map<std::string, uint32_t> locations;
        for (const std::string &anim : anims) {
            locations[anim] = (w.HereOffset() + 1 + 3) & ~3u;
            w.PushAnimation(anim);
            w.Code().Op(OP_Pop);
        }
        w.Code().Op(OP_End);
        m_tree = AddScript(w, name + ".gsc");
        return locations;
    }
    uint32_t ValueAt(uint32_t location) const
    {
        uint32_t value;
        std::memcpy(&value, m_tree->buffer + location, 4);
        return value;
    }
    // The names of the nodes of the server's first tree, by index: the debug names its list
    // keeps once the animation system has started.
    static std::vector<std::string> NodeNames()
    {
        std::vector<std::string> names;
        const XAnim_s *anims = Scr_GetAnims(kServer, 1);
        if (!anims || !anims->debugAnimNames)
            return names;
        for (unsigned int i = 0; i < XAnimGetAnimTreeSize(anims); ++i)
            names.push_back(anims->debugAnimNames[i] ? anims->debugAnimNames[i] : "<none>");
        return names;
    }

    const ScriptParseTree *m_tree = nullptr;
};

// Children take their indexes from the one written last, additive blends after the others, and a
// blend's children follow every index already given out.
TEST_F(ScriptAnimTree, NodeIndexesFollowTheBuildOrder)
{
    AddTree("mytree", "base\n{\n  add_blend : additive\n  {\n    add_child\n  }\n  plain_leaf\n}\n"
                      "pair { leaf_a leaf_b }\n"
                      "dropped\n");
    const auto at = AddUser("maps/mp/anims", "mytree", {"plain_leaf", "add_child", "leaf_a", "leaf_b", "root"});
    ASSERT_EQ(LoadAll({"maps/mp/anims"}), "");
    const std::vector<std::string> expected = {"root",     "pair",       "base",      "leaf_b",
                                               "leaf_a",   "plain_leaf", "add_blend", "add_child"};
    EXPECT_EQ(NodeNames(), expected);
    const std::map<std::string, uint32_t> indexes = {
        {"root", 0}, {"leaf_b", 3}, {"leaf_a", 4}, {"plain_leaf", 5}, {"add_child", 7}};
    for (const auto &[anim, index] : indexes)
        EXPECT_EQ(ValueAt(at.at(anim)), 1u << 16 | index) << anim;
    EXPECT_STREQ(gGScrXAnimTreesForClient[SCR_XANIM_SERVER][1].entries[5].name, "plain_leaf");
    EXPECT_STREQ(gGScrXAnimTreesForClient[SCR_XANIM_SERVER][1].entries[6].name, "");
    EXPECT_EQ(Scr_GetAnimsIndex(kServer, Scr_GetAnims(kServer, 1)), 1u);
}

// With nothing kept a tree is "root" and "void"; with the keep-all check every node is kept.
TEST_F(ScriptAnimTree, UnreferencedNodesAreDroppedUnlessAllAreKept)
{
    AddTree("mytree", "alpha { beta } gamma");
    AddUser("maps/mp/anims", "mytree", {"root"});
    ASSERT_EQ(LoadAll({"maps/mp/anims"}), "");
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"root", "void"}));
    Scr_FreeScripts(kServer, SCR_SYS_GAME, true);

    Scr_SetAnimCheck(kServer, true);
    ASSERT_EQ(LoadAll({"maps/mp/anims"}), "");
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"root", "gamma", "alpha", "beta"}));
}

// A "complete" node kept for a child keeps the children written after it; "forceload" keeps all.
TEST_F(ScriptAnimTree, CompleteAndForceloadKeepChildren)
{
    AddTree("mytree", "whole : complete { first second } all : forceload { one two }");
    AddUser("maps/mp/anims", "mytree", {"first"});
    ASSERT_EQ(LoadAll({"maps/mp/anims"}), "");
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"root", "all", "whole", "two", "one", "second", "first"}));
}

// A tree asked for by name is built whole, each node named for the client instance, and a
// script's reference to it still resolves; the next session builds the same tree number as the
// scripts choose again.
TEST_F(ScriptAnimTree, ATreeAskedForByNameIsBuiltWholeForThatSessionOnly)
{
    AddTree("mytree", "alpha { beta } gamma");
    const auto at = AddUser("maps/mp/anims", "mytree", {"beta"});
    BeginLoad();
    Scr_LoadScript(kServer, "maps/mp/anims");
    Scr_EndLoadScripts(kServer);
    EXPECT_FALSE(Scr_LoadAnimTreeByName(kServer, "my tree")) << "no tree name";
    EXPECT_TRUE(Scr_LoadAnimTreeByName(kServer, "MyTree"));
    ASSERT_EQ(gScrAnimPub[kServer].xanim_num[SCR_XANIM_SERVER], 1u) << "the scripts' tree, not a second";
    Scr_PrecacheAnimTrees(kServer, [](int size) { return Hunk_Alloc(size, "ScriptAnimTree", 0); }, SCR_XANIM_SERVER,
                          false);
    Scr_EndLoadAnimTrees(kServer);
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"root", "gamma", "alpha", "beta"}));
    EXPECT_EQ(ValueAt(at.at("beta")), 1u << 16 | 3);
    std::vector<std::string> entries;
    for (int c = 1; c < 4; ++c)
        entries.push_back(gGScrXAnimTreesForClient[SCR_XANIM_SERVER][1].entries[c].name);
    EXPECT_EQ(entries, (std::vector<std::string>{"gamma", "alpha", "beta"}));
    Scr_FreeScripts(kServer, SCR_SYS_GAME, true);

    ASSERT_EQ(LoadAll({"maps/mp/anims"}), "");
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"root", "alpha", "beta"}));
}

// A tree's build folds into the script checksum when the caller asks, but never while the server
// runs a game.
TEST_F(ScriptAnimTree, TheBuildCountsForTheChecksumOutsideARunningGame)
{
    AddTree("mytree", "alpha beta");
    AddUser("maps/mp/anims", "mytree", {"alpha", "beta"});
    const serverState_t savedState = sv.state;
    const auto load = [](serverState_t state, bool checksum) {
        sv.state = state;
        BeginLoad();
        Scr_LoadScript(kServer, "maps/mp/anims");
        Scr_EndLoadScripts(kServer);
        Scr_PrecacheAnimTrees(kServer, [](int size) { return Hunk_Alloc(size, "ScriptAnimTree", 0); },
                              SCR_XANIM_SERVER, checksum);
        Scr_EndLoadAnimTrees(kServer);
        const uint32_t sum = gScrVarPub[kServer].checksum;
        Scr_FreeScripts(kServer, SCR_SYS_GAME, true);
        return sum;
    };
    const uint32_t scriptsOnly = load(SS_LOADING, false);
    const uint32_t loading = load(SS_LOADING, true);
    const uint32_t running = load(SS_GAME, true);
    sv.state = savedState;
    EXPECT_NE(loading, scriptsOnly);
    EXPECT_EQ(running, scriptsOnly);
}

TEST_F(ScriptAnimTree, BadTreesAreCompileErrors)
{
    const struct {
        const char *text;
        std::vector<std::string> anims;
        const char *error;
    } cases[] = {
        {"a : loopsync b", {"a"}, "Unknown XAnimTree anim property: \"b\""},
        {"a [ x 1 ]", {"a"}, "Operator options must have an '=' sign after the name."},
        {"a [ x = y ]", {"a"}, "Values can currently only be numbers."},
        {"a [ x = 1 y = 2 ]", {"a"}, "The list of values is not properly comma delimited."},
        {"a [ = ]", {"a"}, "Operator option not specified."},
        {"a { b", {"a"}, "unexpected end of file"},
        {"a a", {"a"}, "duplicate animation 'a'"},
        {"{ a }", {"a"}, "bad animtree token: '{'"},
        {"a [ x = -1.5, y = 2, ] { b }", {"b", "c"}, "animation 'c' not defined in anim tree 'tree8'"},
        {"p { dup } q { dup }", {"dup"}, "duplicate animation 'dup' in 'animtrees/tree9.atr'"},
        {nullptr, {"a"}, "unknown anim tree 'tree10'"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string tree = "tree" + std::to_string(n++);
        const std::string name = "maps/mp/" + tree;
        if (c.text)
            AddTree(tree, c.text);
        AddUser(name, tree, c.anims);
        const std::string error = LoadAll({name});
        EXPECT_NE(error.find(c.error), std::string::npos) << (c.text ? c.text : "no file") << ": " << error;
        Scr_FreeScripts(kServer, SCR_SYS_GAME, true);
    }
}

// Trees a list could not index, or nested deeper than the parse may recurse, are refused while
// the text is parsed, before any list is built.
TEST_F(ScriptAnimTree, OversizeTreesAreCompileErrors)
{
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "n {\n";
        for (int i = 0; i < levels; ++i)
            text += "}\n";
        return text;
    };
    std::string manyNodes;
    for (int g = 0; g < 257; ++g) {
        manyNodes += "g" + std::to_string(g) + " {";
        for (int i = 0; i < 255; ++i)
            manyNodes += " a" + std::to_string(i);
        manyNodes += " }\n";
    }
    std::string manyValues;
    for (int n = 0; n < 3277; ++n) {
        manyValues += "n" + std::to_string(n) + " [";
        for (int v = 0; v < 20; ++v)
            manyValues += " v = 1,";
        manyValues += " ]\n";
    }
    const struct {
        std::string text;
        bool keepAll;
        const char *error; // "" when the tree builds
    } cases[] = {
        {nested(256), false, ""},
        {nested(257), false, "anim tree nested more than 256 levels deep"},
        {manyNodes, true, "too many nodes in anim tree (at most 65535)"},
        {manyValues, true, "too many option values in anim tree (at most 65535)"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string tree = "tree" + std::to_string(n++);
        const std::string name = "maps/mp/" + tree;
        AddTree(tree, c.text);
        AddUser(name, tree, {"root"});
        Scr_SetAnimCheck(kServer, c.keepAll);
        const std::string error = LoadAll({name});
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << tree << ": " << error;
        else
            EXPECT_EQ(error, "") << tree;
        Scr_FreeScripts(kServer, SCR_SYS_GAME, true);
    }
}

// A tree read as a loose text file, with fast files off: its leaves are loose animations, the
// missing ones standing in as copies of the default "void".
class ScriptAnimTreeLoose : public ScriptAnimTree {
protected:
    void SetUp() override
    {
        m_files.Begin({.clearHunk = false, .looseFiles = true});
        XAnimFixture::WriteDefaults(m_files, "main_shared/");
        ScriptAnimTree::SetUp();
    }
    void TearDown() override
    {
        ScriptAnimTree::TearDown();
        m_files.Stop();
    }
    FilesTestFileSystem m_files;
};

TEST_F(ScriptAnimTreeLoose, ALooseTextTreeBuilds)
{
    m_files.Write("main_shared/animtrees/mytree.atr", "// a comment\nrun [ speed = 2 ]\nwalk\n");
    XAnimFileWriter walk;
    walk.Frames(4).Part({.name = "j_hip"}).Note("step", 2);
    m_files.Write("main_shared/xanim/walk", walk.Bytes());
    const auto at = AddUser("maps/mp/anims", "mytree", {"walk", "run"});
    ASSERT_EQ(LoadAll({"maps/mp/anims"}), "");
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"root", "walk", "run"}));
    EXPECT_EQ(ValueAt(at.at("run")), 1u << 16 | 2);
    // "walk" is its own file; "run" has none and plays the default.
    const XAnim_s *anims = Scr_GetAnims(kServer, 1);
    EXPECT_FALSE(XAnimIsDefault(anims->entries[1].u.parts));
    EXPECT_EQ(XAnimGetBoneCount(anims, 1), 1);
    EXPECT_TRUE(XAnimIsDefault(anims->entries[2].u.parts));
}

} // namespace
