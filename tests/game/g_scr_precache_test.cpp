// The precache builtins refuse once the level's scripts have waited.
#include "clientscript/scr_builtin_call_support.h"

#include "game/g_local.h"

using GScrPrecacheTest = ScriptBuiltinCallTest;

TEST_F(GScrPrecacheTest, AShellShockOutsideThePrecacheWindowIsAScriptError)
{
    level.precacheAllowed = 0;
    EXPECT_EQ(Dumps({Call("precacheshellshock", {Str("frag_grenade_mp")}), Int(7)}), (Strings{"undefined", "7"}));
    EXPECT_NE(m_prints.find("precacheShellShock must be called before any wait statements in the gametype or level "
                            "script\n"),
              std::string::npos)
        << m_prints;
}
