// Script debugger text (watch expressions, conditions, typed statements) compiled as the debugger
// compiles it: parsed, then rewritten for evaluation or compiled to bytecode.
#include "fuzz_harness.h"

#include <string>

#include "clientscript/scr_evaluate.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"

void Fuzz_Init()
{
    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    Scr_InitInstanceState(SCRIPTINSTANCE_SERVER);
    // Names scripts would have given canonical ids.
    for (const char *name : {"score", "x", "origin", "players"})
        Scr_GetCanonicalStringIndex(name, false);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(input), size);
    scrVarPub_t &pub = gScrVarPub[SCRIPTINSTANCE_SERVER];
    Scr_ClearErrorMessage(SCRIPTINSTANCE_SERVER);
    pub.evaluate = 1;
    ScrDebugExpression expr{};
    Scr_CompileText(SCRIPTINSTANCE_SERVER, text.c_str(), &expr);
    pub.evaluate = 0;
    Scr_FreeDebugExpr(SCRIPTINSTANCE_SERVER, &expr);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (const char *text : {"level.score", "level.x = (1, 2, 3);", "if (x) ? a = 1 : b = 2;", "self notify(\"go\", 1);",
                             "$t5", "#\"hash\" + &\"loc\" - -1.5E2", "{ level.x++; level.x += 2 * 3; }",
                             "setarchive(1, 2);", "/* open", "\"unterminated"})
        seeds.push_back(Fuzz_Bytes(text));
    return seeds;
}
