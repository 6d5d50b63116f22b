// The client scripts' developer file slot on the client-script harness. The input's parts: a
// file name scripts pass, the text of the file "scriptdata/fuzz.csv", and calls, one byte each:
// the builtin (open the name for writing, reading or with a mode of the input's, print, read a
// line, read a cell of an index the next byte gives, close).
#include "fuzz_harness.h"

#include <string>

#include "cgame/cscr_files.h"
#include "support/cscr_harness.h"

namespace {

void Call(CScrHarness &harness, const char *name, const std::vector<VariableValue> &args)
{
    CScrHarness::CallResult result = harness.Call(name, args);
    for (VariableValue &value : result.returned)
        Scr_RemoveRefToValue(SCRIPTINSTANCE_CLIENT, &value);
}

VariableValue Int(int value)
{
    VariableValue v{};
    v.type = VAR_INTEGER;
    v.u.intValue = value;
    return v;
}

} // namespace

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    auto part = [&](size_t i) {
        return i < parts.size() ? std::string(parts[i].begin(), parts[i].end()) : std::string();
    };
    const std::string name = part(0).c_str();
    const std::string text = part(1);
    const std::string calls = part(2);
    CScrHarness harness;
    harness.Init();
    harness.Game().WriteFile("scriptdata/fuzz.csv", text);
    for (size_t i = 0; i < calls.size() && i < 64; ++i) {
        const uint8_t call = static_cast<uint8_t>(calls[i]);
        switch (call % 8) {
        case 0:
            Call(harness, "openfile", {CScrHarness::Str("fuzz.csv"), CScrHarness::Str("read")});
            break;
        case 1:
            Call(harness, "openfile", {CScrHarness::Str(name.c_str()), CScrHarness::Str("write")});
            break;
        case 2:
            Call(harness, "openfile", {CScrHarness::Str(name.c_str()), CScrHarness::Str(call & 8 ? "append" : "read")});
            break;
        case 3:
            Call(harness, "fprintfields", {Int(call >> 6), CScrHarness::Str(name.c_str()), CScrHarness::Str(",\n")});
            break;
        case 4:
        case 5:
            Call(harness, "freadln", {Int(call >> 7)});
            break;
        case 6: {
            const int index = i + 1 < calls.size() ? static_cast<int8_t>(calls[++i]) : 0;
            Call(harness, "fgetarg", {Int(call >> 7), Int(index)});
            break;
        }
        default:
            Call(harness, "closefile", {Int(call >> 6)});
            break;
        }
    }
    CScr_CloseScriptFiles();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Join({Fuzz_Bytes("out.csv"), Fuzz_Bytes("a,b,c\n1,2\n\n\"q,uoted\",x\n"),
                   FuzzBytes{0, 4, 6, 1, 6, 9, 4, 6, 0, 4, 4, 7}}),
        Fuzz_Join({Fuzz_Bytes("../up.txt"), Fuzz_Bytes(""), FuzzBytes{1, 3, 7, 2, 10, 3, 7, 0, 6, 200}}),
        Fuzz_Join({Fuzz_Bytes("w.txt"), Fuzz_Bytes(",,,\n,"), FuzzBytes{1, 3, 3, 7, 0, 4, 6, 3, 4, 6, 255, 7}}),
    };
}
