// Menu-file text parsed into menus as a menu file is, then registered and used: every menu
// opened with its scripts run, key handlers tried and all closed again.
#include "menu_common.h"

#include "qcommon/dvar.h"
#include "support/menu_fixtures.h"
#include "ui/ui_menu_parse.h"

void Fuzz_Init()
{
    Fuzz_StartFileSystem();
    EngineEnv_InitHunk();
    Dvar_RegisterString("fuzz_menu", "main", 0, "");
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzMenuRun run;
    MenuList *list = UI_BeginMenuLoad("fuzz");
    UI_ParseMenuText("fuzz.menu", reinterpret_cast<const char *>(input), static_cast<int>(size), 0);
    Fuzz_UseMenus(list);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes(std::string(kMenuFixtureMainFile) + kMenuFixtureSecondFile),
        Fuzz_Bytes("assetGlobalDef { fadeClamp 1 fadeCycle 2 }\n"
                   "menuDef { name a priority 0 rect 0 0 100 50 0 0 1 2 visibilityBits bits ( 1 ! 2 ) "
                   "onOpen { if (dvarString(\"fuzz_menu\") == \"main\") { setdvar x 1; open b } elseif (1) "
                   "{ show it* } else { close self } setLocalVarInt v 3 } execKeyInt 13 { setUIVisibilityBit 3 1 } "
                   "itemDef { name it1 type 4 columns 2 0 100 20 100 100 20 1 feeder 3 } "
                   "itemDef { name it2 type 10 dvarStrList { Low 0 High 1 } action { setdvar y 2 } "
                   "state { name s forecolor 1 0 0 1 onEnter { hide it1 } } exp text ( \"a\" + 1 ) } }\n"
                   "menuDef { name b priority 5 exp visible when ( 1 ) blurWorld 2 frame 1 2 3 4 }\n"),
    };
}
