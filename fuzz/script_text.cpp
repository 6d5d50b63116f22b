// Script debugger text (watch expressions, conditions, typed statements) compiled as the debugger
// compiles it: parsed, then rewritten for evaluation or compiled to bytecode; an expression is
// then evaluated against a level with a few fields, as a watch is.
#include "fuzz_harness.h"

#include <cctype>
#include <string>

#include "clientscript/scr_evaluate.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_parsetree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"

namespace {

// Both the level built in Fuzz_Init and the texts compiled in Fuzz_One live in this one script
// instance.
constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// The level object must already exist: the name is turned into its canonical id and looked up
// under levelId, so Fuzz_Init allocates the level before the first call.
void SetLevelField(const char *name, const VariableValue &value)
{
    const unsigned int id = GetVariable(kInst, gScrVarPub[kInst].levelId, Scr_GetCanonicalStringIndex(name, false));
    SetVariableValue(kInst, id, &value);
}

// Calls reach the game's builtins, which need a running game: texts that may call one (a name,
// "]" or ")" before "(", "::" or "[[") are compiled but not evaluated. Comments are skipped.
bool MayCall(const std::string &text)
{
    // The last character that was not white space, so "notify (" is caught like "notify(", and "[
    // [" like "[[".
    char last = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
            const size_t end = text.find(text[i + 1] == '/' ? "\n" : "*/", i + 2);
            // An unclosed comment takes in the rest of the text, and everything before it has been
            // checked already.
            if (end == std::string::npos)
                return false;
            i = end;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        // This errs towards true: "if (x)" counts as a call because "f" stands before the bracket,
        // while "2 * (3)" does not because "*" does.
        if (c == '(' && (std::isalnum(static_cast<unsigned char>(last)) || last == '_' || last == ']' || last == ')'))
            return true;
        if ((c == ':' && last == ':') || (c == '[' && last == '['))
            return true;
        last = c;
    }
    return false;
}

} // namespace

// Builds the level once for the whole process. Inputs share it, which is why Fuzz_One has to leave
// no error message or debug value of its own behind.
void Fuzz_Init()
{
    Scr_InitVariables(kInst);
    Scr_InitInstanceState(kInst);
    // Names scripts would have given canonical ids.
    for (const char *name : {"score", "x", "origin", "players"})
        Scr_GetCanonicalStringIndex(name, false);
    scrVarPub_t &pub = gScrVarPub[kInst];
    pub.levelId = AllocObject(kInst);
    pub.animId = AllocObject(kInst);
    Scr_AllocGameVariable(kInst);
    VariableValue value;
    value.type = VAR_INTEGER;
    value.u.intValue = 41;
    SetLevelField("score", value);
    value.type = VAR_POINTER;
    value.u.pointerValue = Scr_AllocArray(kInst);
    // The elements are 0, 0.5 and 1, so the seed "level.players[1] * 2 + level.score" works on 0.5
    // and 41.
    for (int i = 0; i < 3; ++i) {
        VariableValue element;
        element.type = VAR_FLOAT;
        element.u.floatValue = 0.5f * static_cast<float>(i);
        SetVariableValue(kInst, GetArrayVariable(kInst, value.u.pointerValue, i), &element);
    }
    SetLevelField("players", value);
    const float origin[3] = {1.0f, -2.0f, 3.5f};
    value.type = VAR_VECTOR;
    value.u.vectorValue = Scr_AllocVectorFromVec3(kInst, origin);
    SetLevelField("origin", value);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    // The string keeps zero bytes, but c_str() ends the compiled text at the first one. MayCall
    // scans the full length, so a call after a zero byte merely keeps the expression from being
    // evaluated.
    const std::string text(reinterpret_cast<const char *>(input), size);
    scrVarPub_t &pub = gScrVarPub[kInst];
    // Cleared on entry because the clear further down is reached only by expressions that were
    // evaluated; a message left by a text that was only compiled stays until here.
    Scr_ClearErrorMessage(kInst);
    // The flag is up only while the text is compiled and is down again before the evaluation.
    pub.evaluate = 1;
    ScrDebugExpression expr{};
    Scr_CompileText(kInst, text.c_str(), &expr);
    pub.evaluate = 0;
    if (expr.root[0] == ENUM_expression && !MayCall(text)) {
        VariableValue value;
        Scr_EvalDebugExpression(kInst, &expr, 0, &value);
        char shown[256];
        // The value is turned into text only if the evaluation left no error, but it is released
        // either way.
        if (!pub.error_message)
            Scr_ValueToDebugString(kInst, 0, &value, sizeof(shown), shown);
        Scr_ReleaseDebugValue(kInst, &value);
        Scr_ClearErrorMessage(kInst);
    }
    Scr_FreeDebugExpr(kInst, &expr);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    // The seeds take both ways through Fuzz_One: "setarchive(1, 2);" stops at MayCall, while the
    // one starting with "(level.origin[2]" adds (3.5, 1, 3) to the origin (1, -2, 3.5).
    for (const char *text : {"level.score", "level.x = (1, 2, 3);", "if (x) ? a = 1 : b = 2;", "self notify(\"go\", 1);",
                             "$t5", "#\"hash\" + &\"loc\" - -1.5E2", "{ level.x++; level.x += 2 * 3; }",
                             "setarchive(1, 2);", "/* open", "\"unterminated", "level.players[1] * 2 + level.score",
                             "(level.origin[2], 1, level.players.size) + level.origin", "game", "anim",
                             "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", "level.score.x.x.x.x.x", "!~level.score || 0 && 1"})
        seeds.push_back(Fuzz_Bytes(text));
    return seeds;
}
