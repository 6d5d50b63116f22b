// The gamer-profile builtins on a server with no profile loaded: reads warn and give nothing,
// writes refuse the name.
#include "clientscript/scr_builtin_call_support.h"

using GScrProfileTest = ScriptBuiltinCallTest;

TEST_F(GScrProfileTest, ReadsWarnAndGiveZeroOrEmpty)
{
    EXPECT_EQ(Dumps({Call("getlocalprofileint", {Str("cg_fov")}), Call("getlocalprofilefloat", {Str("cg_fov")}),
                     Call("getlocalprofilearrayint", {Str("classes"), Int(3)}),
                     Call("getlocalprofilestring", {Str("name")})}),
              (Strings{"0", "0f", "0", "\"\""}));
    EXPECT_NE(m_prints.find("profile DDL lookup failed for cg_fov\n"), std::string::npos) << m_prints;
    EXPECT_NE(m_prints.find("profile DDL lookup failed for classes[3]\n"), std::string::npos) << m_prints;
}

TEST_F(GScrProfileTest, WritesToANameThatIsNoSettingAreScriptErrors)
{
    EXPECT_EQ(Dumps({Call("setlocalprofilevar", {Str("nosuch"), Int(4)}),
                     Call("setlocalprofilearrayvar", {Str("nosuch2"), Int(1), Str("x")}), Int(7)}),
              (Strings{"undefined", "undefined", "7"}));
    EXPECT_NE(m_prints.find("Invalid profile variable name: nosuch\n"), std::string::npos) << m_prints;
    EXPECT_NE(m_prints.find("Invalid profile variable name: nosuch2\n"), std::string::npos) << m_prints;
}
