// The text parser family over text from files and the console: one parse session in the modes
// the first byte of the first part picks, then the parser calls its next bytes pick in turn
// (tokens, tokens on the line, rest of line, skipped lines and braced sections, token counts,
// matches, numbers and number lists, marks) until the text ends. The second part is the text;
// comments are also stripped from a copy of it.
#include "fuzz_harness.h"

#include "universal/q_parse.h"

void Fuzz_Init()
{
}

// Ends the session however the parse ends.
struct FuzzParseSession {
    FuzzParseSession() { Com_BeginParseSession("fuzz.txt"); }
    ~FuzzParseSession() { Com_EndParseSession(); }
};

// One parser call; returns whether it read a token that UngetToken may give back.
static bool Fuzz_ParseOne(const char **p, int op)
{
    float list[3];
    switch (op) {
    case 0: Com_Parse(p); return true;
    case 1: Com_ParseOnLine(p); return true;
    case 2: Com_ParseRestOfLine(p); break;
    case 3: Com_SkipRestOfLine(p); break;
    case 4: Com_CountTokensOnLine(p); break;
    case 5: Com_SkipBracedSection(p, 1, 8); break;
    case 6: MatchToken(p, "{", 1); return true;
    case 7: Com_ParseFloat(p); return true;
    case 8: Com_ParseIntOnLine(p); return true;
    case 9: Com_ParseUIntOnLine(p); return true;
    default: Com_ParseFloatList(p, 3, list); break;
    }
    return false;
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2 || parts[0].empty())
        return;
    const FuzzBytes &ops = parts[0];
    const std::string text(parts[1].begin(), parts[1].end());

    std::string stripped = text;
    Com_StripComments(stripped.data());

    FuzzParseSession session;
    Com_SetSpaceDelimited(ops[0] & 1);
    Com_SetKeepStringQuotes(ops[0] & 2);
    Com_SetCSVMode(ops[0] & 4);
    Com_SetParseNegativeNumbers(ops[0] & 8);
    const char *p = text.c_str();
    bool mayUnget = false;
    for (size_t i = 1; p && *p && i < 4096; ++i) {
        const int op = ops.size() > 1 ? ops[1 + i % (ops.size() - 1)] : 0;
        if (op == 0xFF && mayUnget) {
            UngetToken();
            mayUnget = false;
            continue;
        }
        mayUnget = Fuzz_ParseOne(&p, op % 11);
    }
}

// Text as the program's readers meet it: configuration lines, a braced definition, CSV rows.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes tokens = {0, 0, 1, 0xFF, 0, 2, 3};
    const FuzzBytes typed = {0x0A, 6, 0, 10, 5, 7, 8, 9, 4};
    const FuzzBytes csv = {0x05, 0, 1, 1, 3};
    return {
        Fuzz_Join({tokens, Fuzz_Bytes("set sv_hostname \"fuzz server\" // name\nseta g_gametype tdm\n/* block\n*/ bind")}),
        Fuzz_Join({typed, Fuzz_Bytes("{ origin ( 1.5 -2 3e2 ) count 42 { nested } } 4294967295 -7")}),
        Fuzz_Join({csv, Fuzz_Bytes("key1,val1,\"quoted, cell\"\r\n# comment\nkey2,,3\n")}),
    };
}
