// The gamer-profile builtins on a server with no profile loaded: reads warn and give nothing,
// writes refuse the name.
#include "clientscript/scr_builtin_call_support.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_localclients.h"
#include "support/gamerprofile_ddl.h"

using GScrProfileTest = ScriptBuiltinCallTest;

// A failed read still returns a value of the type asked for: 0, 0f, 0 and an empty string. The
// scripts can go on with it, and the warning is the only sign of the failure.
TEST_F(GScrProfileTest, ReadsWarnAndGiveZeroOrEmpty)
{
    EXPECT_EQ(Dumps({Call("getlocalprofileint", {Str("cg_fov")}), Call("getlocalprofilefloat", {Str("cg_fov")}),
                     Call("getlocalprofilearrayint", {Str("classes"), Int(3)}),
                     Call("getlocalprofilestring", {Str("name")})}),
              (Strings{"0", "0f", "0", "\"\""}));
    EXPECT_NE(m_prints.find("profile DDL lookup failed for cg_fov\n"), std::string::npos) << m_prints;
    // For an array read the warning names the element as well, here index 3.
    EXPECT_NE(m_prints.find("profile DDL lookup failed for classes[3]\n"), std::string::npos) << m_prints;
}

// Each refused write ends only its own call, so both give undefined and the 7 after them is still
// reached.
TEST_F(GScrProfileTest, WritesToANameThatIsNoSettingAreScriptErrors)
{
    EXPECT_EQ(Dumps({Call("setlocalprofilevar", {Str("nosuch"), Int(4)}),
                     Call("setlocalprofilearrayvar", {Str("nosuch2"), Int(1), Str("x")}), Int(7)}),
              (Strings{"undefined", "undefined", "7"}));
    EXPECT_NE(m_prints.find("Invalid profile variable name: nosuch\n"), std::string::npos) << m_prints;
    EXPECT_NE(m_prints.find("Invalid profile variable name: nosuch2\n"), std::string::npos) << m_prints;
}

// A float setting takes only finite numbers from scripts: "nan" leaves the stored value.
TEST_F(GScrProfileTest, AFloatSettingRefusesTextThatIsNoFiniteNumber)
{
    GamerProfileDdlTest_Install();
    GamerProfile_MapStart();
    // The profile read is the primary local client's controller's.
    const bool hadPrimary = Com_LocalClient_IsPrimary(0);
    Com_LocalClients_SetPrimary(0, true);
    // The calls run in order: 2.5 is stored, "inf" must not replace it, and the read then gives
    // 2.5f. "1e39" is an ordinary decimal number but lies above the float limit of about 3.4e38,
    // so it is no finite float either.
    EXPECT_EQ(Dumps({Call("setlocalprofilevar", {Str("mouseSensitivity"), Str("nan")}),
                     Call("setlocalprofilevar", {Str("mouseSensitivity"), Str("2.5")}),
                     Call("setlocalprofilevar", {Str("mouseSensitivity"), Str("inf")}),
                     Call("getlocalprofilefloat", {Str("mouseSensitivity")}),
                     Call("setlocalprofilearrayvar", {Str("mouseSensitivity"), Int(0), Str("1e39")}), Int(7)}),
              (Strings{"undefined", "undefined", "undefined", "2.5f", "undefined", "7"}))
        << m_prints;
    // The array builtin takes a plain setting's name too, and its message shows the index and the
    // text that was refused.
    EXPECT_NE(m_prints.find("Failed to set profile variable mouseSensitivity[0] <- 1e39\n"), std::string::npos)
        << m_prints;
    // The primary flag is shared by the process, so it goes back to what it was found to be.
    Com_LocalClients_SetPrimary(0, hadPrimary);
    GamerProfile_Shutdown();
}
