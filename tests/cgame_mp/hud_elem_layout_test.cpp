// HUD element layout: strings, timers, key-binding directives, size and position over time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cgame_mp/cg_hudelem.h"
#include "hud_fixture.h"
#include "qcommon/com_print.h"

namespace {

// Lays out single HUD elements without drawing them and checks the resulting text, label and box.
// Layout puts the time into a fresh record and CG_HudElemSetup fills in the rest from the element
// and the localized strings. The directive tests go one level lower and call the translation
// functions directly; there the clock is Cg().time, not a time in the record.
class HudElemLayoutTest : public HudTest {
protected:
    // The time must be in the record before setup runs, because timers and moves are worked out
    // from it. Zeroing the record first means that an empty text or label was not left over from
    // another layout.
    cg_hudelem_t Layout(const hudelem_t &elem, int time)
    {
        cg_hudelem_t cghe{};
        cghe.time = time;
        CG_HudElemSetup(0, &elem, &cghe);
        return cghe;
    }
};

TEST_F(HudElemLayoutTest, TimersCountInMinutesHoursAndHundredths)
{
    struct Case {
        int type;
        int elemTime;
        int now;
        const char *text;
    };
    // A countdown rounds up to whole seconds, so 500 ms left reads 0:01, and a time already past
    // stays at 0:00. Hours appear only once there is one to show. Hundredths are cut off, not
    // rounded: 61234 ms is 1 min 1 s and 234 ms, shown as 01:01.23.
    const Case cases[] = {
        {HE_TYPE_TIMER_DOWN, 10500, 10000, "0:01"},
        {HE_TYPE_TIMER_DOWN, 3600000 + 1000, 1000, "01:00:00"},
        {HE_TYPE_TIMER_DOWN, 1000, 5000, "0:00"},
        {HE_TYPE_TIMER_UP, 1000, 1000 + 75000, "1:15"},
        {HE_TYPE_TENTHS_TIMER_UP, 0, 61234, "01:01.23"},
        {HE_TYPE_TENTHS_TIMER_UP, 0, 3600000 + 61234, "01:01:01.23"},
        {HE_TYPE_TENTHS_TIMER_DOWN, 2000, 1000, "00:01.09"},
    };
    for (const Case &c : cases) {
        hudelem_t elem = Elem(c.type);
        elem.time = c.elemTime;
        EXPECT_STREQ(c.text, Layout(elem, c.now).text) << c.type << " " << c.now;
    }
}

TEST_F(HudElemLayoutTest, TheLabelTakesTheTextAtItsMarker)
{
    SetLocalized(1, "Score: &&1");
    SetLocalized(2, "5");
    SetLocalized(3, "Lives:");
    SetLocalized(4, "a&&1b");
    struct Case {
        int label;
        int text;
        const char *merged;
    };
    // A label without a marker simply goes in front of the text.
    const Case cases[] = {
        {1, 2, "Score: 5"},
        {3, 2, "Lives:5"},
        {4, 2, "a5b"},
        {1, 0, "Score: &&1"}, // no text: the label stays the label
    };
    for (const Case &c : cases) {
        hudelem_t elem = Elem(HE_TYPE_TEXT);
        elem.label = static_cast<uint16_t>(c.label);
        elem.text = static_cast<uint16_t>(c.text);
        const cg_hudelem_t cghe = Layout(elem, 0);
        if (c.text) {
            EXPECT_STREQ(c.merged, cghe.text);
            // The merged string lives in text alone; a label left filled would show its words
            // twice.
            EXPECT_STREQ("", cghe.label);
        } else {
            EXPECT_STREQ(c.merged, cghe.label);
        }
    }
    // A number takes the marker's place just as a text does, and 5.0 is written without decimals.
    hudelem_t value = Elem(HE_TYPE_VALUE);
    value.label = 1;
    value.value = 5.0f;
    EXPECT_STREQ("Score: 5", Layout(value, 0).text);
}

TEST_F(HudElemLayoutTest, NetworkValuesOutOfRangeFallBack)
{
    SetLocalized(1, "shown");
    struct Case {
        uint16_t label;
        uint16_t text;
        uint8_t type;
        uint8_t font;
        uint8_t alignOrg;
    };
    // A bad label, font or alignment costs only itself and the text still shows; a bad text index
    // or type leaves the text empty. 0xF sets both two-bit alignment fields to 3.
    const Case cases[] = {
        {512, 1, HE_TYPE_TEXT, 0, 0},
        {0, 600, HE_TYPE_TEXT, 0, 0},
        {0, 1, 99, 0, 0},
        {0, 1, 6, 0, 0},
        {0, 1, HE_TYPE_TEXT, 200, 0},
        {0, 1, HE_TYPE_TEXT, 0, 0xF},
        {0xFFFF, 0xFFFF, HE_TYPE_TEXT, 0, 0},
    };
    for (const Case &c : cases) {
        hudelem_t elem = Elem(c.type);
        elem.label = c.label;
        elem.text = c.text;
        elem.font = c.font;
        elem.alignOrg = c.alignOrg;
        const cg_hudelem_t cghe = Layout(elem, 0);
        // String indices end at 511, so 600 and 0xFFFF count as no text.
        const bool valid = c.type == HE_TYPE_TEXT && c.text < 512;
        EXPECT_STREQ(valid ? "shown" : "", cghe.text) << c.label << " " << c.text << " " << int(c.type);
        EXPECT_STREQ("", cghe.label);
    }
}

TEST_F(HudElemLayoutTest, DirectivesAreReplacedOrDropTheString)
{
    // 12345 ms is 12 whole seconds; an argument is added to that, so 5 gives 17. The argument 41
    // lies above 40, so it is reported and ignored, and 12 remains.
    Cg().time = 12345;
    struct Case {
        const char *message;
        const char *text;  // expected, or null when it drops
        const char *error; // start of the drop message
        const char *print; // a warning it prints
    };
    const Case cases[] = {
        {"go [{FAKE_INTRO_SECONDS:5}]", "go 17", nullptr, nullptr},
        {"[{FAKE_INTRO_SECONDS:41}]", "12", nullptr,
         "Argument \"41\" given for FAKE_INTRO_SECONDS is outside the acceptible range of (0,40).\n"},
        {"[{FAKE_INTRO_SECONDS}]", "12", nullptr, nullptr},
        {"press [{noSuchCommandHere}]", nullptr, nullptr, nullptr},
        {"oops [{", nullptr, "No end token to match begin token in string 'oops [{'", nullptr},
        {"[{}]", nullptr, "Directive empty in string '[{}]'", nullptr},
    };
    for (const Case &c : cases) {
        char out[CG_HUDELEM_STRING_SIZE] = {};
        EnginePrintCapture prints;
        const std::string error =
            DropError([&] { CG_TranslateHudElemMessage(0, c.message, "hudelem string", out); });
        // After a drop the output is not meaningful, so only the message is compared, and only as
        // far as the expected start reaches.
        if (c.error) {
            EXPECT_EQ(c.error, error.substr(0, std::strlen(c.error))) << c.message;
            continue;
        }
        EXPECT_EQ("", error) << c.message;
        if (c.text) {
            EXPECT_STREQ(c.text, out) << c.message;
        } else {
            // A command that cannot be resolved keeps its name, in parentheses; the words around
            // it are not checked.
            EXPECT_NE(nullptr, std::strstr(out, "(noSuchCommandHere)")) << out;
        }
        if (c.print) {
            EXPECT_TRUE(prints.Saw(c.print)) << prints.Text();
        }
    }
}

TEST_F(HudElemLayoutTest, ABindingThatOverflowsTheStringDrops)
{
    // The raw message is 230 + 21 = 251 characters long. It is the replacement, longer than the
    // directive it stands for, that no longer fits.
    const std::string message = std::string(230, 'x') + "[{noSuchCommandHere}]";
    char out[CG_HUDELEM_STRING_SIZE];
    const std::string error = DropError([&] { CG_TranslateHudElemMessage(0, message.c_str(), "", out); });
    EXPECT_EQ(0u, error.find("String too long to add key binding: ")) << error;
    char big[CG_HUDELEM_DIRECTIVE_STRING];
    std::snprintf(big, sizeof(big), "%s", message.c_str());
    int pos = 0;
    int length = static_cast<int>(std::strlen(big));
    // Position and length are both read and updated. The directive ends the string, so afterwards
    // the position equals the new length, and the next call finds nothing and returns false, which
    // is how a caller's loop ends.
    EXPECT_TRUE(CG_ReplaceNextDirective(0, &pos, &length, big)) << "the menus' strings hold 1023 characters";
    EXPECT_EQ(static_cast<int>(std::strlen(big)), length);
    EXPECT_EQ(length, pos);
    EXPECT_FALSE(CG_ReplaceNextDirective(0, &pos, &length, big));
}

TEST_F(HudElemLayoutTest, PicturesAndMovesPlaceTheBox)
{
    hudelem_t picture = Elem(HE_TYPE_MATERIAL);
    const cg_hudelem_t square = Layout(picture, 0);
    EXPECT_FLOAT_EQ(square.fontHeight, square.width) << "width 0 is as wide as the font is high";

    hudelem_t moving = Elem(HE_TYPE_MATERIAL);
    moving.width = 20;
    moving.height = 10;
    moving.fromX = 100.25f;
    moving.fromY = 50.25f;
    moving.x = 300.0f;
    moving.y = 200.0f;
    // Elem leaves fromAlignScreen at zero. Without this copy the two ends of the move could be
    // placed by different alignments and the expected values below would not hold.
    moving.fromAlignScreen = moving.alignScreen;
    moving.moveStartTime = 1000;
    moving.moveTime = 1000;
    const cg_hudelem_t start = Layout(moving, 1000);
    const ScreenPlacement *placement = ScrPlace_GetView(0);
    EXPECT_FLOAT_EQ(ScrPlace_ApplyX(placement, 100.25f, SCRPLACE_ALIGN_LEFT), start.x) << "not snapped while moving";
    // Elem packs the same alignment constant into both halves of alignScreen, so y is placed with
    // it as well.
    EXPECT_FLOAT_EQ(ScrPlace_ApplyY(placement, 50.25f, SCRPLACE_ALIGN_LEFT), start.y);
    // At 1500 the move is (1500 - 1000) / 1000 = 0.5 done. The mean is taken between placed screen
    // positions, not virtual ones.
    const cg_hudelem_t half = Layout(moving, 1500);
    EXPECT_FLOAT_EQ((start.x + ScrPlace_ApplyX(placement, 300.0f, SCRPLACE_ALIGN_LEFT)) * 0.5f, half.x);
    const cg_hudelem_t end = Layout(moving, 2000);
    EXPECT_EQ(std::floor(end.x), end.x) << "snapped once the move ended";
    EXPECT_EQ(std::floor(end.y), end.y);

    hudelem_t centred = moving;
    // With a move time of 0 the element is at its target at once, even though the time 0 lies
    // before moveStartTime.
    centred.moveTime = 0;
    // The horizontal choice sits in the two bits above the vertical one.
    centred.alignOrg = (1 << 2) | 2; // centre, bottom
    const cg_hudelem_t box = Layout(centred, 0);
    // The earlier end position is the anchor: half the width comes off x and the full height off
    // y. Half a pixel of tolerance allows for snapping.
    EXPECT_NEAR(end.x - box.width * 0.5f, box.x, 0.5f);
    EXPECT_NEAR(end.y - box.height, box.y, 0.5f);
}

} // namespace
