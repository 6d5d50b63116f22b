#pragma once
// The script language as source text: a hand-written scanner over the instance's source cursor
// (Scr_ReadLine) and a parser that builds the parse tree. The text begins with a selector: "*"
// for a debugger expression or statement, "+" for a whole script file.
#include "clientscript/scr_parsetree.h"

enum : int {
    SCR_SCAN_BUFFER_SIZE = 16384,
    SCR_SCAN_READ_SIZE = 8192,
    SCR_MAX_STRING_CHARS = 8191,
    SCR_PARSE_MAX_DEPTH = 500,
};

enum ScriptParseResult : int {
    SCRIPT_PARSE_OK = 0,
    SCRIPT_PARSE_ABORT = 1,
    SCRIPT_PARSE_STACK_EXHAUSTED = 2,
};

// A walk over a parse tree takes one of these for each level it descends. The parser bounds its
// own nesting, yet a chain it reads in a loop (a + b + c ..., a.b.c ..., a[0][1] ...) gives a tree
// as deep as the chain is long: past the same cap the walk stops instead of exhausting the stack.
class ScrTreeWalkDepth {
public:
    ScrTreeWalkDepth() { ++s_depth; }
    ~ScrTreeWalkDepth() { --s_depth; }
    ScrTreeWalkDepth(const ScrTreeWalkDepth &) = delete;
    ScrTreeWalkDepth &operator=(const ScrTreeWalkDepth &) = delete;
    bool TooDeep() const { return s_depth > SCR_PARSE_MAX_DEPTH; }

private:
    // Each script instance compiles on its own thread.
    static thread_local int s_depth;
};

// Parses the instance's current source text. Errors go through CompileError; the node arena
// must exist. root is set only by a successful parse.
int ScriptParse(scriptInstance_t inst, ScrNode *root, unsigned int user);
