/*
 * Checks how a HUD element's colour and font scale move from their start values to their targets
 * over time. One helper builds an element whose two fades share start and duration, and a table of
 * times compares both getters with expected values.
 */
#include <gtest/gtest.h>

#include "bgame/bg_hudelem.h"

namespace {

// Red rises, green falls and blue stays equal, so swapped channels or ends would show. Alpha goes
// from 10 to 11, so rounding up before the end would be visible.
hudelem_t FadingElem(int start, int duration)
{
    hudelem_t elem{};
    elem.fromColor.r = 0;
    elem.fromColor.g = 255;
    elem.fromColor.b = 100;
    elem.fromColor.a = 10;
    elem.color.r = 255;
    elem.color.g = 0;
    elem.color.b = 100;
    elem.color.a = 11;
    elem.fadeStartTime = start;
    elem.fadeTime = static_cast<uint16_t>(duration);
    elem.fromFontScale = 1.0f;
    elem.fontScale = 3.0f;
    elem.fontScaleStartTime = start;
    elem.fontScaleTime = static_cast<uint16_t>(duration);
    return elem;
}

struct FadeCase {
    const char *what;
    int time;
    int duration;
    uint8_t r, g, b, a;
    float fontScale;
};

TEST(BgHudElemTest, ColourAndFontScaleRunFromTheirStartValuesAndTruncate)
{
    // Channels drop their fraction: half of 255 is 127.5 and gives 127, a quarter is 63.75 and
    // gives 63.
    const FadeCase cases[] = {
        {"before the start counts as the start", 900, 1000, 0, 255, 100, 10, 1.0f},
        {"at the start", 1000, 1000, 0, 255, 100, 10, 1.0f},
        {"half way, bytes truncated", 1500, 1000, 127, 127, 100, 10, 2.0f},
        {"a quarter", 1250, 1000, 63, 191, 100, 10, 1.5f},
        {"one millisecond before the end", 1999, 1000, 254, 0, 100, 10, 2.998f},
        {"at the end the target", 2000, 1000, 255, 0, 100, 11, 3.0f},
        {"no duration is the target", 1000, 0, 255, 0, 100, 11, 3.0f},
    };
    for (const FadeCase &c : cases) {
        SCOPED_TRACE(c.what);
        const hudelem_t elem = FadingElem(1000, c.duration);
        hudelem_color_t out{};
        BG_GetHudElemColor(&elem, c.time, &out);
        EXPECT_EQ(out.r, c.r);
        EXPECT_EQ(out.g, c.g);
        EXPECT_EQ(out.b, c.b);
        EXPECT_EQ(out.a, c.a);
        EXPECT_FLOAT_EQ(BG_GetHudElemFontScale(&elem, c.time), c.fontScale);
    }
}

} // namespace
