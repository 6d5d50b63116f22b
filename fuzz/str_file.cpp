// A localized string file (".str") as the string package loads it from the file system; the
// first input byte asks for English only, the rest is the file.
#include "fuzz_harness.h"

#include "stringed/stringed_ingame.h"

void Fuzz_Init()
{
    Fuzz_StartFileSystem();
}

// Each input starts from an empty package and leaves none.
struct FuzzStringPackage {
    FuzzStringPackage() { SE_Init(); }
    ~FuzzStringPackage() { SE_ShutDown(); }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    Fuzz_WriteFile("main_shared/localizedstrings/fuzz_menu.str", input + 1, size - 1);
    FuzzStringPackage package;
    SE_LoadFile("localizedstrings/fuzz_menu.str", input[0] & 1);
    SE_GetString("FUZZ_MENU_FOO");
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::string bom = "\xEF\xBB\xBF";
    return {
        Fuzz_Bytes(std::string(1, '\0') + bom + "VERSION 1\r\nREFERENCE FOO\r\nLANG_ENGLISH \"Hello\"\r\n\r\nENDMARKER"),
        Fuzz_Bytes(std::string(1, '\1') + "VERSION 1\nREFERENCE A\nLANG_ENGLISH \"first\\nline\"\nREFERENCE B\n"
                   "LANG_FRENCH \"#SAME\"\nREFERENCE C // note\nLANG_ENGLISH \"Yes\"\nLANG_FRENCH \"Oui\"\nENDMARKER\n"),
        Fuzz_Bytes(std::string(1, '\0') + "REFERENCE CUT\nLANG_ENGLISH \"%s and %d\"\n"),
    };
}
