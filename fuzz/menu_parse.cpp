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
        Fuzz_Bytes("menuDef { name lists rect 0 0 640 480 style 1 border 5 borderSize 2 openSlideSpeed 100 "
                   "openSlideDirection 2 closeFadingTime 50\n"
                   "itemDef { name dynamic_menu_feeder type 4 feeder 54 visible 1 rect 10 10 200 100\n"
                   "elementheight 20 elementwidth 200 doubleclick { setdvar d 1 }\n"
                   "menuItemsDef { maxRows 4 menuColDef { type 0 rect 0 0 1 1 maxChars 4 }\n"
                   "menuColDef { type 2 rect 0 0 1 1 maxChars 4 } menuColDef { type 1 rect 0 0 1 1 maxChars 4 }\n"
                   "menuColDef { type 3 rect 0 0 90 20 maxChars 8 } } }\n"
                   "itemDef { type 10 visible 1 rect 0 120 100 20 dvar m dvarStrList { A a B b } }\n"
                   "itemDef { type 8 visible 1 rect 0 150 200 20 dvarFloat s 5 0 10 }\n"
                   "itemDef { type 7 visible 1 rect 0 180 200 20 dvar n maxChars 3 maxCharsGotoNext 1 }\n"
                   "itemDef { type 1 visible 1 autowrapped textalign 1 rect 0 210 50 20 text \"wrapped words\" }\n"
                   "itemDef { name box type 3 visible 1 rect 0 240 20 20 state { name big rect 0 0 40 40 } } }\n"),
        Fuzz_Bytes("menuDef { name focus rect 0 0 640 480 onOpen { focusfirst; setfocus field; setfocus none; "
                   "setfocusbydvar fz; execkeypress 9; setDvarStringUsingTable out (tablelookup(dvarString(fuzz_menu), "
                   "0, tableLookup(\"t.csv\", 1, dvarInt(fz + 1), 0), (1 - 1))) }\n"
                   "itemDef { name field type 5 visible 1 rect 0 0 50 20 dvar fz }\n"
                   "itemDef { name pick type 3 visible 1 rect 0 30 50 20 dvarTest fz focusDvar { 0 1 } "
                   "action { changeState big 10; setfocusbydvar fz; execkeypress 27; focusfirst } "
                   "state { name big rect 0 0 40 40 } } }\n"),
    };
}
