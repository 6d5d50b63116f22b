// Menu-file text through the precompiler: every token read as the parser reads them (with
// line reads and put-back tokens mixed in) to the end of the load, then the file and line asked
// for; then the same text loaded as a menu file, its menus opened, their events run and drawn.
#include "menu_common.h"

#include "qcommon/dvar.h"
#include "support/menu_fixtures.h"
#include "ui/ui_menu_parse.h"
#include "ui/ui_precomp.h"

namespace {

void ReadAllTokens(const uint8_t *input, size_t size)
{
    static const char *const defines[] = {"PC", nullptr};
    struct Guard {
        ~Guard() { Source_FreeAll(); }
    } guard;
    const int handle = Source_LoadMemory("fuzz.menu", reinterpret_cast<const char *>(input), static_cast<int>(size),
                                         defines);
    if (!handle)
        return;
    SourceToken token;
    // No cap of its own: the load's work budget ends what expands or includes without bound.
    for (int i = 0;; ++i) {
        const int read = (i % 7 == 3) ? Source_ReadTokenOnLine(handle, &token) : Source_ReadToken(handle, &token);
        if (!read && i % 7 != 3)
            break;
        if (i % 11 == 5)
            Source_UnreadToken(handle);
    }
    char name[MAX_SOURCE_PATH];
    int line;
    Source_GetFileAndLine(handle, name, sizeof(name), &line);
}

} // namespace

void Fuzz_Init()
{
    // Includes open files.
    Fuzz_StartFileSystem();
    EngineEnv_InitHunk();
    Dvar_RegisterString("fuzz_menu", "main", 0, "");
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    ReadAllTokens(input, size);
    FuzzMenuRun run;
    MenuList *list = UI_BeginMenuLoad("fuzz");
    UI_ParseMenuText("fuzz.menu", reinterpret_cast<const char *>(input), static_cast<int>(size), 0);
    Fuzz_UseMenus(list);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes(kMenuFixtureMainFile),
        Fuzz_Bytes(kMenuFixtureSecondFile),
        Fuzz_Bytes("#define SQR(x) ((x)*(x))\nSQR(2+1)\n#define CAT(a,b) a##b\nCAT(ab,12) #define STR(x) #x\nSTR(a b)\n"),
        Fuzz_Bytes("#if defined(PC) && 1 ? 2 : 3\nyes\n#elif 5/0\n#else\n#endif\n#eval 2-5\n$evalfloat(1.5 * 2)\n"),
        Fuzz_Bytes("\"a\\x41\\65\" 'c' 0x1f 017 019 1.5 10u 0b101 >>= ... ## $ \\\n#include \"missing.menu\"\n"),
        // Macros that double at each step, up to the load's budget.
        Fuzz_Bytes("#define L0 x\n#define L1 L0 L0\n#define L2 L1 L1\n#define L3 L2 L2\n#define L4 L3 L3\nL4 L4\n"),
    };
}
