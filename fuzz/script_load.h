#pragma once
// The load cycle of the script tests for the script targets: the virtual machine, an asset
// registry holding the compiled scripts and raw files an input registers, and the clean-up
// that frees the scripts, the animation trees and the hunk again. One per input.
#include <string>
#include <vector>

#include "clientscript/scr_load_test_support.h"
#include "clientscript/scr_opcodes.h"
#include "fuzz_harness.h"

class FuzzScriptLoad : public ScriptLoadTest {
public:
    FuzzScriptLoad()
    {
        SetUp();
        Fuzz_EndOnAssertions();
    }
    ~FuzzScriptLoad() override { TearDown(); }
    void TestBody() override {}

    using ScriptLoadTest::AddRawFile;
    using ScriptLoadTest::AddScript;
    using ScriptLoadTest::LoadAll;

    // A load session of the server game over a script that uses the animation tree and
    // references the named animations (at most 8): the tree is read and built.
    void LoadTreeUser(const std::string &tree, const std::vector<FuzzBytes> &anims)
    {
        GscObjWriter user("maps/mp/fuzz.gsc");
        user.UsingAnimTree(tree);
        user.Export("main");
        user.Code().Op(OP_CheckParams);
        for (size_t i = 0; i < anims.size() && i < 8; ++i) {
            user.PushAnimation(std::string(anims[i].begin(), anims[i].end()));
            user.Code().Op(OP_Pop);
        }
        user.Code().Op(OP_End);
        AddScript(user, "maps/mp/fuzz.gsc");
        LoadAll({"maps/mp/fuzz"});
    }
};
