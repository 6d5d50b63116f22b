/*
 * Parses a debugger text by pointing the instance at it, running ScriptParse in evaluation mode
 * and copying out any error text; EndParse undoes this and does nothing without an arena.
 */
#include "clientscript/scr_text_test_support.h"

#include "clientscript/scr_main.h"
#include "clientscript/scr_parser.h"
#include "clientscript/scr_stringlist.h"

void ScriptTextTest::SetUp()
{
    ScriptVarTest::SetUp();
}

void ScriptTextTest::TearDown()
{
    // Has to come first: the base compares live string references with those at the start.
    EndParse();
    ScriptVarTest::TearDown();
}

ScrNode ScriptTextTest::Parse(const char *text)
{
    EndParse();
    scrCompilePub_t &compile = gScrCompilePub[kInst];
    compile.sourcePos = "*";
    compile.nextSourceBuf = text;
    gScrVarPub[kInst].evaluate = 1;
    Scr_InitAllocNode(kInst);
    ScrNode root = nullptr;
    ScriptParse(kInst, &root, 2);
    m_error = gScrVarPub[kInst].error_message ? gScrVarPub[kInst].error_message : "";
    Scr_ClearErrorMessage(kInst);
    return m_error.empty() ? root : nullptr;
}

void ScriptTextTest::EndParse()
{
    if (!Scr_HasAllocNode(kInst))
        return;
    Scr_ShutdownAllocNode(kInst);
    // The parse interned its strings for user 2, so this releases them together.
    SL_ShutdownUser(2);
    gScrVarPub[kInst].evaluate = 0;
    gScrCompilePub[kInst].sourcePos = nullptr;
    gScrCompilePub[kInst].nextSourceBuf = nullptr;
}
