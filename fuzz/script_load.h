#pragma once
// The load cycle of the script tests for the script targets: the virtual machine, an asset
// registry holding the compiled scripts and raw files an input registers, and the clean-up
// that frees the scripts, the animation trees and the hunk again. One per input.
#include "clientscript/scr_load_test_support.h"

class FuzzScriptLoad : public ScriptLoadTest {
public:
    FuzzScriptLoad() { SetUp(); }
    ~FuzzScriptLoad() override { TearDown(); }
    void TestBody() override {}

    using ScriptLoadTest::AddRawFile;
    using ScriptLoadTest::AddScript;
    using ScriptLoadTest::LoadAll;
};
