// A constant expression of a menu, fed to the evaluator operand by operand and operator by
// operator as the menu parser feeds it.
#include "fuzz_harness.h"

#include <string>

#include "support/eval_text.h"

void Fuzz_Init() {}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(input), size);
    EvalText_Evaluate(text.c_str());
}

// Every operator, both operand kinds and nesting.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {Fuzz_Bytes("(2 + 3) * 4 - -7 % 3 / 1"), Fuzz_Bytes("1 ? 2.5 : (0 ? 3 : 4e2)"),
            Fuzz_Bytes("~5 | 3 ^ 1 & !0 << 2 >> 1"), Fuzz_Bytes("1 >= 2 || 3 != 4 && (5 <= 6) == (7 < 8) > +9")};
}
