// The check of player-typed text against the stand-in online services on loopback, over the
// server identity's logged-in lobby connection.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "additions/cl_profanity.h"
#include "live/live_base.h"
#include "nb/nb_net.h"
#include "support/bd_online_services.h"
#include "support/csv_string_table.h"
#include "support/engine_env.h"
#include "support/live_test_support.h"
#include "ui/ui_text.h"

namespace {

// Runs the text check against online services hosted by the fixture and compares its verdicts, its
// console prints and the texts the service received. A test logs in, queues the service's answer,
// then calls the check, which returns once it has an answer or has timed out. The fixture's pump
// drives services and client together, both for the login and for requests still under way.
// Masking of allowed words is also tested alone, without a login.
constexpr const char *SERVER_KEY = "dedicated-key-for-the-text-check";

class ProfanityCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        // The blank row sits between the two words on purpose: "bass" masks to "b...", so reading
        // goes on past it. "CLASSIC" gives ".....IC" and not "CL...IC", so the longer word wins
        // over the "ass" inside it.
        m_goodWords = std::make_unique<CsvStringTable>("goodwords.csv", "class\n\nass\n");
        Live_Base_Init();
    }
    void TearDown() override
    {
        // The clan tag test switches this global on, so the build's own value is put back for the
        // tests that follow.
        cl_profanityCheck = CL_ProfanityCheckInBuild();
        Live_Base_Shutdown();
        nbNetStop();
        m_goodWords.reset();
    }

    bool LogIn()
    {
        LiveTest_StartLogin(SERVER_KEY, "texttest", m_services.authAddress(), m_services.lobbyAddress());
        return PumpUntil([] { return Live_IsOnline(0); });
    }
    // Gives up after the given number of rounds, so a condition that never holds cannot hang the
    // test. A predicate that always returns false simply lets that many rounds pass.
    bool PumpUntil(const std::function<bool()> &done, int rounds = 3000)
    {
        return LiveTest_PumpUntil(m_services, done, rounds);
    }
    // The texts the service was asked about once the servers caught up.
    std::vector<std::string> Asked(size_t count)
    {
        // The pump's result is ignored: if too few texts arrive, the caller's comparison fails and
        // shows those that did.
        PumpUntil([&] { return m_services.verifiedTexts().size() >= count; });
        return m_services.verifiedTexts();
    }

    // Members are built in this order and destroyed in reverse, so the deployment guard and the
    // clock exist before the services start and outlast them.
    LiveTestDeploymentGuard m_deployment;
    EngineTestClock m_clock{50000};
    bdTestOnlineServices m_services{LiveTest_ServicesConfig(SERVER_KEY)};
    std::unique_ptr<CsvStringTable> m_goodWords;
};

} // namespace

TEST_F(ProfanityCheckTest, AllowedWordsAreMaskedCaseInsensitively)
{
    struct Case {
        const char *text;
        const char *sent;
    };
    const Case cases[] = {
        {"CLASSIC", ".....IC"},
        {"a class classes", "a ..... .....es"},
        {"bass", "b..."},
        {"hello", "hello"},
        {"", ""},
    };
    for (const Case &c : cases) {
        char masked[PROFANITY_MAX_TEXT + 1];
        CL_MaskAllowedWords(c.text, masked);
        EXPECT_STREQ(c.sent, masked) << c.text;
    }
}

TEST_F(ProfanityCheckTest, TheServiceAnswerDecides)
{
    ASSERT_TRUE(LogIn());
    EnginePrintCapture prints;
    // Queued before the call, since the check waits for its answer inside it. Answer 1 means
    // profane and 0 means accepted.
    m_services.answerNextVerifyString(1);
    EXPECT_TRUE(CL_CheckProfanity(0, "CLASSIC"));
    EXPECT_EQ(1, prints.Count("Profanity Detected .....IC\n"));
    EXPECT_FALSE(prints.Saw("CLASSIC"));

    m_services.answerNextVerifyString(0);
    EXPECT_FALSE(CL_CheckProfanity(0, "hello"));
    EXPECT_EQ(1, prints.Count("String verified by NB 'hello'\n"));
    EXPECT_EQ((std::vector<std::string>{".....IC", "hello"}), Asked(2));
}

TEST_F(ProfanityCheckTest, SilenceTimesOutAndTheTaskIsCancelled)
{
    ASSERT_TRUE(LogIn());
    EnginePrintCapture prints;
    // No answer is queued, so the check waits until it times out and then reports the text as not
    // profane.
    EXPECT_FALSE(CL_CheckProfanity(0, "quiet"));
    EXPECT_EQ(1, prints.Count("Timeout whilst checking string quiet\n"));
    // The late answer finds the task gone; the next check gets its own.
    ASSERT_EQ(1u, Asked(1).size());
    m_services.answerNextVerifyString(1);
    EXPECT_TRUE(CL_CheckProfanity(0, "next"));
}

TEST_F(ProfanityCheckTest, NothingIsSentWhenTheCheckCannotBeMade)
{
    EnginePrintCapture prints;
    EXPECT_FALSE(CL_CheckProfanity(0, "offline")) << "not logged in";
    ASSERT_TRUE(LogIn());
    EXPECT_FALSE(CL_CheckProfanity(0, std::string(513, 'x').c_str()));
    EXPECT_FALSE(CL_CheckProfanity(0, nullptr));
    EXPECT_FALSE(CL_CheckProfanity(5, "other controller"));
    // Fifty idle rounds give a wrongly sent request time to arrive before the list is expected to
    // be empty.
    PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(m_services.verifiedTexts().empty());
    EXPECT_FALSE(prints.Saw("whilst checking"));
}

TEST_F(ProfanityCheckTest, ClanTagsGoThroughTheCheckFirstButTheServersOwnNeverDoes)
{
    ASSERT_TRUE(LogIn());
    cl_profanityCheck = true;
    m_services.answerNextVerifyString(1);
    EXPECT_FALSE(UI_IsClanTagAllowed(0, "abc")) << "an unreserved tag refused as profane";
    m_services.answerNextVerifyString(0);
    EXPECT_TRUE(UI_IsClanTagAllowed(0, "abd"));
    // The online layer reports the empty clan name, which is never sent.
    EXPECT_TRUE(UI_IsClanTagAllowed(0, ""));
    EXPECT_TRUE(UI_IsClanTagAllowed(0, nullptr));
    EXPECT_EQ((std::vector<std::string>{"abc", "abd"}), Asked(2));
    PumpUntil([] { return false; }, 50);
    // Still two after more pumping, so neither the empty nor the null tag was sent late.
    EXPECT_EQ(2u, m_services.verifiedTexts().size());
}
