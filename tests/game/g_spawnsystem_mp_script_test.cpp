// The spawn system's script functions: influencer slots through scripts and the errors of
// arguments a script gets wrong.
#include "clientscript/scr_builtin_call_support.h"

#include "game/g_spawnsystem_mp.h"

namespace {

class SpawnSystemScriptTest : public ScriptBuiltinCallTest {
protected:
    void TearDown() override
    {
        SpawnSystem_Init(false);
        ScriptBuiltinCallTest::TearDown();
    }
};

TEST_F(SpawnSystemScriptTest, InfluencerSlotsThroughScripts)
{
    EXPECT_EQ(Dumps({Call("addsphereinfluencer", {Int(0), Vec(0, 0, 0), Int(64), Int(10), Int(0), Int(0)}),
                     Call("addcylinderinfluencer", {Int(0), Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 0, 1), Int(32),
                                                    Int(100), Int(5), Int(1), Int(2)})}),
              (Strings{"0", "1"}));
    EXPECT_EQ(spawnSystem.influencers[1].teamMask, 2);
    EXPECT_EQ(spawnSystem.sortedInfluencerCount, 2);
    Dumps({Call("enableinfluencer", {Int(1), Int(0)}), Call("setinfluencerteammask", {Int(0), Int(4)}),
           Call("removeinfluencer", {Int(1)})});
    EXPECT_EQ(spawnSystem.influencers[0].teamMask, 4);
    EXPECT_FALSE(spawnSystem.influencers[1].used);
    EXPECT_EQ(spawnSystem.sortedInfluencerCount, 1);
}

TEST_F(SpawnSystemScriptTest, BadArgumentsAreScriptErrors)
{
    struct Case {
        Emit call;
        const char *message;
    };
    const Case cases[] = {
        {Call("removeinfluencer", {Int(7)}), "influencer 7 is not in use"},
        {Call("enableinfluencer", {Int(272), Int(1)}), "influencer index 272 not in [0, 272)"},
        {Call("addsphereinfluencer", {Int(9), Vec(0, 0, 0), Int(64), Int(10), Int(0), Int(0)}),
         "influencer type 9 not in [0, 9)"},
        {Call("addsphereinfluencer", {Int(0), Vec(0, 0, 0), Int(0), Int(10), Int(0), Int(0)}),
         "influencer radius 0 must be above 0"},
        {Call("getsortedspawnpoints", {Int(9), Int(1), Int(0)}), "team 9 not in [0, 9)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Dumps({c.call, Int(7)}), (Strings{"undefined", "7"})) << c.message;
        EXPECT_NE(m_prints.find(c.message), std::string::npos) << m_prints;
    }
    EXPECT_EQ(spawnSystem.sortedInfluencerCount, 0);
}

} // namespace
