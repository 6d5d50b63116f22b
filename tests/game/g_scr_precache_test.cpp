// The precache builtins refuse once the level's scripts have waited.
#include "clientscript/scr_builtin_call_support.h"

#include "game/g_local.h"

using GScrPrecacheTest = ScriptBuiltinCallTest;

// The refusal is a script error that ends only the call. The builtin's result becomes undefined,
// its text lands in m_prints, and the 7 dumped after it shows that the script ran on.
TEST_F(GScrPrecacheTest, AShellShockOutsideThePrecacheWindowIsAScriptError)
{
    // Zero closes the precache window, the state this test needs before the call is made.
    level.precacheAllowed = 0;
    EXPECT_EQ(Dumps({Call("precacheshellshock", {Str("frag_grenade_mp")}), Int(7)}), (Strings{"undefined", "7"}));
    EXPECT_NE(m_prints.find("precacheShellShock must be called before any wait statements in the gametype or level "
                            "script\n"),
              std::string::npos)
        << m_prints;
}

#include "game/g_csindex.h"
#include "game/g_scr_native_support.h"
#include "game/g_scr_precache.h"
#include "server/sv_init.h"
#include "support/engine_test_env.h"

namespace {

// Here Function gives back the error text of the call, so an empty string means that the builtin
// accepted its arguments.
class PrecacheRegistryTest : public ScrNativeGameTest {};

// "Class" takes slot 0 and menu1 to menu31 take slots 1 to 31, which fills all 32. The next new
// name, menu32, is the thirty-third and is refused.
TEST_F(PrecacheRegistryTest, MenusKeepOneSlotPerNameAndRefuseTheThirtyThird)
{
    EXPECT_EQ("", Function("precachemenu", {S("Class")}));
    // The same name in another case must reuse slot 0. If it took a slot of its own, the loop
    // below would already fail at menu31.
    EXPECT_EQ("", Function("precachemenu", {S("CLASS")}));
    for (int i = 1; i < MAX_MENUS; ++i)
        ASSERT_EQ("", Function("precachemenu", {S(("menu" + std::to_string(i)).c_str())}));
    EXPECT_EQ("Too many menus precached. Max allowed menus is 32", Function("precachemenu", {S("menu32")}));
    // Menu indices count from 0, unlike the icon indices, and the lookup ignores case too.
    EXPECT_EQ(0, G_MenuIndex("class"));
    EXPECT_EQ(31, G_MenuIndex("menu31"));
}

// Index 0 is kept for "no icon", so the first icon has index 1 while its name sits in the first
// config string, CS_STATUS_ICONS + 0.
TEST_F(PrecacheRegistryTest, IconLookupsCountFromOneAndZeroIsNone)
{
    EXPECT_EQ("", Function("precachestatusicon", {S("icon_a")}));
    EXPECT_EQ("", Function("precacheheadicon", {S("head_a")}));
    EXPECT_EQ(0, G_StatusIconIndex(""));
    EXPECT_EQ(1, G_StatusIconIndex("ICON_A"));
    // Head icons are numbered apart from status icons: head_a was precached second, yet it is 1 in
    // its own list.
    EXPECT_EQ(1, G_HeadIconIndex("head_a"));
    char text[64];
    SV_GetConfigstring(CS_STATUS_ICONS, text, sizeof(text));
    EXPECT_STREQ("icon_a", text);
}

// A shock name is part of a path under "shock/" on both sides: one that could leave the folder
// is a script error and takes no config string.
TEST_F(PrecacheRegistryTest, AShellShockNameThatCouldLeaveItsFolderIsRefused)
{
    // The window is open, so the refusals below can come only from the names.
    level.precacheAllowed = 1;
    for (const char *name : {"../../cfg/server", "sub/shock", "sub\\shock", "c:shock", "a..b"}) {
        EXPECT_EQ(std::string("shell shock name '") + name + "' may not hold \"..\", \"/\", \"\\\" or \":\"",
                  Function("precacheshellshock", {S(name)}))
            << name;
    }
    char text[64];
    // All the shell shock slots are read, since a name that slipped through could have landed in
    // any of them.
    for (int i = 0; i < MAX_SHELLSHOCKS; ++i) {
        SV_GetConfigstring(CS_SHELLSHOCKS + i, text, sizeof(text));
        EXPECT_STREQ("", text) << i;
    }
}

// The same builtin is tried on both sides of the window: while it is open the call gets as far as
// the name check, and once it is closed the window error is reported instead.
TEST_F(PrecacheRegistryTest, TheWindowClosesAtTheFirstWait)
{
    level.precacheAllowed = 1;
    EXPECT_EQ("Model name string is empty", Function("precachemodel", {S("")}));
    level.precacheAllowed = 0;
    EXPECT_EQ("precacheModel must be called before any wait statements in the gametype or level script\n",
              Function("precachemodel", {S("test_model")}));
    EXPECT_EQ("precacheTurret must be called before any wait statements in the level script\n",
              Function("precacheturret", {S("test_turret")}));
    // Menus have no window.
    EXPECT_EQ("", Function("precachemenu", {S("late")}));
}

} // namespace
