#pragma once
// Script text tests: debugger texts parsed in evaluation mode (errors are kept, not raised) into
// a node arena that lives until the fixture's TearDown or the next Parse.
#include <string>

#include "clientscript/scr_parsetree.h"
#include "clientscript/scr_var_test_support.h"

class ScriptTextTest : public ScriptVarTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Parses "*" followed by text; root is null after a failed parse, error the first message.
    ScrNode Parse(const char *text);
    // Releases the arena and the parse's strings.
    void EndParse();

    static constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
    std::string m_error;
};
