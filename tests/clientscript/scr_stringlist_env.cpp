// The string list is process-wide and must exist before anything interns a string: engine code
// under test (dvars, CopyString) does so from the first test on.
#include <gtest/gtest.h>

#include "clientscript/scr_stringlist.h"

namespace {

class ScriptStringEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!gScrStringGlob.inited)
            SL_Init();
    }
};

[[maybe_unused]] ::testing::Environment *const s_scriptStringEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScriptStringEnvironment);

} // namespace
