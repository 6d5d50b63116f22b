// The technique-information files of the development game folder: the line of the material
// type, the names tried in order, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "qcommon/com_techinfo.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"

namespace {

class TechInfoTest : public testing::Test {
protected:
    void SetUp() override
    {
        CoreTest_Init();
        setenv("XQ_PROJECT_GAMEDIR", m_game.Path().c_str(), 1);
    }
    void TearDown() override { unsetenv("XQ_PROJECT_GAMEDIR"); }
    void Write(const std::string &file, const std::string &text)
    {
        m_game.Write("share/raw/materialtechinfo/" + file + ".materialtechinfo", text);
    }

    FilesTempDir m_game;
};

TEST_F(TechInfoTest, TheLineOfTheTypePrefixIsTakenAndAnEmptyLineFallsBackToTheFirst)
{
    Write("pc@lit~x@y", "header\nzero\none\n\nthree\nfour\nfive\nsix\n");
    char result[TECHINFO_NAME_SIZE];
    struct Case {
        const char *prefix;
        const char *line;
    } const cases[] = {
        {"mc/metal", "one"},
        {"wc_wall", "zero"}, // an empty line falls back to line 0
        {"mlv_x", "six"},
        {"mcx", "zero"}, // a prefix without its separator is no type
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(Com_RemapTechniqueSetName(c.prefix, "lit/x:y", result, nullptr, false)) << c.prefix;
        EXPECT_STREQ(c.line, result) << c.prefix;
    }

    EXPECT_TRUE(Com_RemapTechniqueSetName("mc/metal", "*builtin", result, nullptr, false));
    EXPECT_TRUE(Com_RemapTechniqueSetName("mc/metal", "missing", result, nullptr, true));

    EnginePrintCapture prints;
    EXPECT_FALSE(Com_RemapTechniqueSetName("mc/metal", "no/such", result, nullptr, false));
    EXPECT_TRUE(prints.Saw("ERROR: Couldn't open materialTechInfo file 'no~such'\n")) << prints.Text();
}

TEST_F(TechInfoTest, TheLanguageNamesAreTriedAfterThePlainNames)
{
    Write("[v2]tech", "h\nplain prefix variant\n");
    char result[TECHINFO_NAME_SIZE];
    EXPECT_TRUE(Com_RemapTechniqueSetName("x", "tech", result, "v2", false));
    EXPECT_STREQ("plain prefix variant", result);
    EnginePrintCapture prints;
    EXPECT_FALSE(Com_RemapTechniqueSetName("x", "tech", result, nullptr, false)) << "no language, no such name";
}

// A file written on Windows ends its lines with a carriage return, which is no part of a name.
TEST_F(TechInfoTest, LinesAreCutAtTheirLineEndWhateverItsForm)
{
    Write("pc@mc~brick", "header\r\nbase\r\nmc_brick_set\r\n");
    char result[TECHINFO_NAME_SIZE];
    EXPECT_TRUE(Com_RemapTechniqueSetName("mc/", "mc/brick", result, "english", false));
    EXPECT_STREQ("mc_brick_set", result);
}

} // namespace
