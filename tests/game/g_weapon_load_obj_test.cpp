/*
 * Feeds accuracy graph texts to the parser and checks whether each loads and which message it
 * prints.
 */
#include "game/g_weapon_load_obj.h"

#include <gtest/gtest.h>

#include <string>

#include "support/combat_fixtures.h"
#include "support/engine_env.h"

namespace {

TEST(AccuracyGraphTest, SixteenKnotsEndingAtOneLoadAndEveryFaultIsNamed)
{
    // The engine core has to be up before the parser runs and its prints are captured.
    EngineEnv_InitCore();
    struct Case {
        const char *what;
        std::string file;
        bool loads;
        const char *message;
    };
    // The helper's arguments are the stated count, the pairs written and the last knot's position,
    // so 5 and 4 disagree. An empty graph has no knot at 1.0 and gives the range error.
    const Case cases[] = {
        {"sixteen knots", AccuracyGraph_Text(16, 16, 1.0f), true, nullptr},
        {"a seventeenth pair", AccuracyGraph_Text(17, 17, 1.0f), false,
         "WARNING: \"g\" has too many graph knots\n"},
        {"the last knot short of one", AccuracyGraph_Text(4, 4, 0.9f), false,
         "ERROR: \"g\" Range must be 0.0 to 1.0\n"},
        {"no knot", AccuracyGraph_Text(0, 0, 1.0f), false, "ERROR: \"g\" Range must be 0.0 to 1.0\n"},
        {"a count that is not the pairs", AccuracyGraph_Text(5, 4, 1.0f), false,
         "ERROR: \"g\" Error in parsing an ai weapon accuracy file\n"},
        {"a count past any int", "WEAPONACCUFILE 611111111111111111111111111111111111111111 0 0.5 1 0.5", false,
         "ERROR: \"g\" Error in parsing an ai weapon accuracy file\n"},
        {"no header", "WEAPONFILE 1 1 1", false, "WARNING: \"g\" does not appear to be an ai weapon accuracy file\n"},
        {"too long", "WEAPONACCUFILE" + std::string(20480, ' '), false,
         "WARNING: \"g\" Is too long of an ai weapon accuracy file to parse\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so a message from an earlier one cannot satisfy this check.
        EnginePrintCapture capture;
        AccuracyGraph graph;
        EXPECT_EQ(c.loads, G_ParseAccuracyGraphFile("g", c.file.data(), static_cast<int>(c.file.size()), &graph));
        if (c.message) {
            EXPECT_TRUE(capture.Saw(c.message)) << capture.Text();
        }
        // Only the sixteen-knot case loads, so the count and the last index, 15, can be fixed
        // here.
        if (c.loads) {
            EXPECT_EQ(16, graph.knotCount);
            EXPECT_EQ(1.0f, graph.knots[15][0]);
            EXPECT_EQ(0.5f, graph.knots[15][1]);
        }
    }
}

} // namespace
