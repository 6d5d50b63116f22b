// Command text holding expressions, tokenized as the console tokenizes it (every argument in
// parentheses is compiled and evaluated), then the first expression compiled on its own onto
// the heap, as menu properties are, and evaluated twice for every typed result.
#include "fuzz_harness.h"

#include <exception>
#include <string>

#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "ui/ui_expressions.h"
#include "ui/ui_localvars.h"
#include "universal/com_filters.h"

void Fuzz_Init()
{
    Dvar_RegisterInt("fuzz_int", 5, 0, 10, 0, "");
    Dvar_RegisterFloat("fuzz_float", 2.7f, 0.0f, 10.0f, 0, "");
    Dvar_RegisterString("fuzz_text", "3.5", 0, "");
}

// Frees the statement and the tokenized level however the input ends.
struct FuzzExpressionGuard {
    ExpressionStatement statement{};
    bool tokenized = false;
    ~FuzzExpressionGuard()
    {
        // The file name is not a heap block here.
        statement.filename = nullptr;
        Com_FreeExpressionRecord(&statement);
        // A drop inside the tokenizer leaves its level half built: the error path resets them all.
        if (tokenized && std::uncaught_exceptions())
            Cmd_ResetArgs();
        else if (tokenized)
            Cmd_PopArgs();
        UILocalVars_Shutdown();
        Expression_Shutdown();
    }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(input), size);
    FuzzExpressionGuard guard;
    UILocalVars_SetString(UILocalVars_FindOrCreate(UILocalVars_GetContext(0), "fuzz_var"), "3.5");
    guard.tokenized = true;
    Cmd_TokenizeString(("set fuzz_out " + text).c_str());
    for (int i = 0; i < Cmd_Argc(); ++i)
        Cmd_Argv(i);
    Cmd_PopArgs();
    guard.tokenized = false;

    static char filename[] = "fuzz";
    guard.statement.filename = filename;
    const char *cursor = text.c_str();
    if (!Expression_Compile(&cursor, &guard.statement, nullptr, 0))
        return;
    for (int pass = 0; pass < 2; ++pass) {
        Expression_EvaluateToString(0, nullptr, &guard.statement);
        Expression_EvaluateToBool(0, nullptr, &guard.statement);
        Expression_EvaluateToInt(0, nullptr, &guard.statement);
        Expression_EvaluateToFloat(0, nullptr, &guard.statement);
    }
}

// Operators, every value kind, nested calls and the functions of each built family.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("(7/2) (1 || 0 && 0) (5 << 33) ((1), 2) (1 2) (- -5)"),
        Fuzz_Bytes("(DvarInt(fuzz_float) + DvarFloat(\"fuzz_int\") * Dvar(fuzz_text) - DvarString(\xFF" "fuzz_int\xFF))"),
        Fuzz_Bytes("(Add64(\"9223372036854775807\", \"1\") + Sub64(1, 2) + Div64(\"7\", \"0\") + Mul64(3, 4))"),
        Fuzz_Bytes("(FormatFloat(2.5, 2, 8) + GetFloatAsFormattedString(1.25, 1) + SecondsAsCountdown(61234, 1))"),
        Fuzz_Bytes("(min(3, 1.5, \"2\") + max(4) + Choose(1, 10, 20) + Select(0, 1, 2) + RandomIntRange(1, 9))"),
        Fuzz_Bytes("(LocalVarInt(\"fuzz_var\") + LocalVarString(\"fuzz_var\") + ToUpper(\"abc\") + ToOrdinal(3))"),
        Fuzz_Bytes("(LocString(\"@MENU_A\", 5, \"MENU_B\") + TableLookup(\"mp/t.csv\", 0, \"a\", 1) + SecondsAsTime(3725))"),
        Fuzz_Bytes("(!(\"abc\" == \"ABC\") != ~1.5 >= 2 <= 3 > -4 < 5 & 6 | 7 % 8)"),
    };
}
