/*
 * Exercises a set of small shared helpers, mostly by comparing their results with tables of fixed
 * inputs: wildcard filters, a text hash, yEnc and UTF-8 encoding, value formatting, client game
 * accessors and surface types. The tests share no fixture. Those that need the command environment
 * start it themselves with CmdTest_Init, and after a raised error they recover before going on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cgame/cg_main.h"
#include "support/engine_test_env.h"
#include "qcommon/com_error.h"
#include "universal/com_filters.h"
#include "universal/com_memory.h"
#include "universal/com_surfacetypes.h"
#include "universal/memtrack.h"

TEST(ComFilters, MatchFilter)
{
    struct Case {
        const char *filter;
        const char *name;
        int flag;
        bool match;
    };
    // A filter that runs out counts as a match, so "abc" accepts "abcdef" and an empty filter
    // accepts any name. A set without its closing bracket fails. For plain characters and sets
    // flag 1 means exact case; for the text after a star, exact case goes with flag 0.
    const Case cases[] = {
        {"g_*", "g_speed", 0, true},
        {"abc", "abcdef", 0, true},
        {"ABC", "abcdef", 0, true},
        {"ABC", "abcdef", 1, false},
        {"[a-c]x", "bx", 0, true},
        {"[a-c]x", "dx", 0, false},
        {"[A-C]x", "bx", 0, true},
        {"[A-C]x", "bx", 1, false},
        {"[xyz]1", "y1", 0, true},
        {"[]]]a", "]a", 0, true},
        {"[[ab]c", "bc", 0, true},
        {"[ab", "a", 0, false},
        {"[ab]", "", 0, false},
        {"*SPEED", "g_speed", 0, false},
        {"*SPEED", "g_speed", 1, true},
        {"*speed", "g_speed", 0, true},
        {"g?speed", "g_speed", 0, true},
        {"g_speed?", "g_speed", 0, false},
        {"*", "anything", 0, true},
        {"a*c*e", "abcde", 0, true},
        {"a*x*e", "abcde", 0, false},
        {"", "x", 0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Com_MatchFilter(c.filter, c.name, c.flag), c.match) << c.filter << " / " << c.name;
}

TEST(ComFilters, MatchPathFilter)
{
    // Backslash and colon both compare equal to a forward slash, in the filter as well as in the
    // name.
    EXPECT_TRUE(Com_MatchPathFilter("maps/mp*", "maps\\mp_nuketown", 0));
    EXPECT_TRUE(Com_MatchPathFilter("maps/mp*", "maps:mp_nuketown", 0));
    EXPECT_TRUE(Com_MatchPathFilter("maps\\mp", "maps/mp", 0));
    EXPECT_TRUE(Com_MatchPathFilter("", "anything", 0));
    EXPECT_FALSE(Com_MatchPathFilter("sound/*", "maps/mp", 0));
}

TEST(ComFilters, HashKey)
{
    EXPECT_EQ(Com_HashKey("", 10), 0);
    EXPECT_EQ(Com_HashKey(nullptr, 10), 0);
    // "ab": 119 * 'a' + 120 * 'b' = 11543 + 11760.
    const int h = 119 * 'a' + 120 * 'b';
    // The weight starts at 119 and grows by one per character. The sum is 23303; shifted by 10 it
    // is 22, shifted by 20 it is 0, so the hash is 23313.
    EXPECT_EQ(Com_HashKey("ab", 10), h ^ (h >> 10) ^ (h >> 20));
    // The second argument limits how many characters count, so "abc" cut to 2 hashes like "ab".
    EXPECT_EQ(Com_HashKey("abc", 2), Com_HashKey("ab", 10));
    // Bytes above 0x7F count as negative.
    const int n = 119 * -1;
    // For -119 both shifts give -1 and cancel out, so the hash stays -119.
    EXPECT_EQ(Com_HashKey("\xff", 1), n ^ (n >> 10) ^ (n >> 20));
}

TEST(ComFilters, YEncRoundTrip)
{
    char out[16];
    const uint8_t zero = 0x00;
    EXPECT_EQ(YEncEncode(&zero, 1, out, sizeof(out)), 1);
    EXPECT_EQ(static_cast<uint8_t>(out[0]), 0x2A);
    // Encoding adds 0x2A, so 0xD6 wraps to 0, which may not appear in the text. It is written as
    // '=' followed by the value plus 0x40.
    const uint8_t escaped = 0xD6;
    EXPECT_EQ(YEncEncode(&escaped, 1, out, sizeof(out)), 2);
    EXPECT_EQ(out[0], '=');
    EXPECT_EQ(static_cast<uint8_t>(out[1]), 0x40);

    uint8_t all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    char encoded[600];
    const int length = YEncEncode(all, 256, encoded, sizeof(encoded));
    // Each byte value occurs once, and ten encoded values need the extra escape character: the
    // nine excluded by the loop below and '=' itself.
    EXPECT_EQ(length, 256 + 10);
    for (int i = 0; i < length; ++i) {
        const uint8_t c = static_cast<uint8_t>(encoded[i]);
        EXPECT_TRUE(c != 0 && c != '\n' && c != '\r' && c != '"' && c != '%' && c != ';' && c != '\\' && c != 0x7F &&
                    c != 0x92)
            << i;
    }
    uint8_t decoded[256];
    EXPECT_EQ(YEncDecode(encoded, decoded, sizeof(decoded)), 256);
    EXPECT_EQ(std::memcmp(all, decoded, 256), 0);
    // Too small on either side gives 0.
    char small[3] = "xy";
    // The three bytes encode to three characters, which leaves no room for the terminating zero.
    // The failed call empties the output.
    EXPECT_EQ(YEncEncode(all, 3, small, sizeof(small)), 0);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(YEncDecode(encoded, decoded, 10), 0);
    EXPECT_EQ(YEncDecode("", decoded, 10), 0);
}

TEST(ComFilters, Utf8Encode)
{
    struct Case {
        uint32_t codePoint;
        std::vector<uint8_t> bytes;
    };
    // Covers each length from one to four bytes. 0xE9 splits into 3 and 0x29, giving 0xC0 + 3 and
    // 0x80 + 0x29. 0x7FF is the last code point that fits in two bytes.
    const Case cases[] = {
        {0x41, {0x41}},
        {0xE9, {0xC3, 0xA9}},
        {0x7FF, {0xDF, 0xBF}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
    };
    for (const Case &c : cases) {
        char out[8] = {};
        char *end = Com_UTF8Encode(c.codePoint, out, sizeof(out));
        ASSERT_EQ(end - out, static_cast<int>(c.bytes.size())) << std::hex << c.codePoint;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(static_cast<uint8_t>(out[i]), c.bytes[i]);
    }
    char out[2] = {'-', '-'};
    // A sequence that does not fit is not written in part: the returned end equals the start and
    // the buffer is unchanged.
    EXPECT_EQ(Com_UTF8Encode(0xE9, out, 1), out);
    EXPECT_EQ(out[0], '-');
}

TEST(ComFilters, TypedValueText)
{
    CmdTest_Init(); // va() needs the main thread's locals
    TypedValue v;
    v.intValue = -3;
    EXPECT_STREQ(Com_TypedValueToText(TYPED_VALUE_INT, v), "-3");
    v.floatValue = 1.5f;
    EXPECT_STREQ(Com_TypedValueToText(TYPED_VALUE_FLOAT, v), "1.500000");
    v.stringValue = "text";
    EXPECT_STREQ(Com_TypedValueToText(TYPED_VALUE_STRING, v), "text");
    // An unknown type number gives an empty string.
    EXPECT_STREQ(Com_TypedValueToText(3, v), "");
}

TEST(ComFilters, SmallUtilities)
{
    CmdTest_Init();
    ExpressionStatement statement{};
    // Both blocks come from Z_Malloc because Com_FreeExpressionRecord takes them over, frees them
    // and resets the fields.
    statement.filename = static_cast<char *>(Z_Malloc(8, "comfilters_expr", TRACK_UI));
    statement.entries = static_cast<ExpressionEntry *>(Z_Malloc(24, "comfilters_expr", TRACK_UI));
    statement.numEntries = 2;
    statement.line = 7;
    Com_FreeExpressionRecord(&statement);
    EXPECT_EQ(statement.filename, nullptr);
    EXPECT_EQ(statement.entries, nullptr);
    EXPECT_EQ(statement.numEntries, 0);

    // Bits 8 and 9 do not make it a weapon; setting bit 0 as well does.
    EXPECT_TRUE(isWeaponNone(Weapon{0x00000300}));
    EXPECT_FALSE(isWeaponNone(Weapon{0x00000301}));

    qtime_s utc;
    const int32_t now = Com_RealTime(&utc, false);
    EXPECT_GT(now, 1600000000);
    // As in the C library's tm, years count from 1900 and months from 0. The time and year have
    // only lower bounds, so the checks hold as the clock moves on.
    EXPECT_GE(utc.tm_year, 120);
    EXPECT_LE(utc.tm_mon, 11);

    EXPECT_FALSE(Com_WorkerJobsStarted());
    ScreenPlacement placement{};
    placement.virtualToRealScale[0] = 2.0f;
    placement.virtualToRealScale[1] = 3.0f;
    EXPECT_EQ(Com_ScaledLengthHorizontal(&placement, 10.0f), 20.0f);
    EXPECT_EQ(Com_ScaledLengthVertical(&placement, 10.0f), 30.0f);
    // Only the render thread opens profiler events.
    PIXBeginNamedEvent(0xFFFFFFFF, "test");
    PIXEndNamedEvent();
}

TEST(ComFilters, ClientGameAccessorsOnTheDedicatedServer)
{
    CmdTest_Init();
    EXPECT_EQ(CG_GetLocalClientGlobals(0), nullptr);
    // Com_RunWithRecovery returns false when the code inside raised an error, whose text can then
    // be read.
    EXPECT_FALSE(Com_RunWithRecovery([] { CG_GetEntity(0, 5); }));
    EXPECT_STREQ(Com_GetErrorMessage(), "You can't call this on the dedicated server, there is no local client!\n");
    CmdTest_RecoverFromError();
    CmdAssertCapture asserts;
    // The index must be below 1024 + 768 = 1792. The captured assert does not end the call, which
    // still raises an error.
    EXPECT_FALSE(Com_RunWithRecovery([] { CG_GetEntity(0, CG_MAX_ENTITIES); }));
    EXPECT_TRUE(asserts.Saw("(unsigned)(entityIndex) < (unsigned)(((1<<10) + 768))"));
    CmdTest_RecoverFromError();
}

TEST(ComSurfaceTypes, NamesAndNumbers)
{
    // Names are found in any case. Unknown and null names give -1, which keeps them apart from
    // type 0, "default".
    EXPECT_EQ(Com_SurfaceTypeFromName("METAL"), 13);
    EXPECT_EQ(Com_SurfaceTypeFromName("Default"), 0);
    EXPECT_EQ(Com_SurfaceTypeFromName("stone"), -1);
    EXPECT_EQ(Com_SurfaceTypeFromName(nullptr), -1);
    EXPECT_STREQ(Com_SurfaceTypeToName(0), "default");
    // Numbers outside the named types fall back to "default" instead of reading past the table.
    EXPECT_STREQ(Com_SurfaceTypeToName(32), "default");
    EXPECT_STREQ(Com_SurfaceTypeToName(-1), "default");
    EXPECT_STREQ(Com_SurfaceTypeToName(31), "riotshield");
    for (int type = 1; type <= SURF_TYPE_NAMED_COUNT; ++type) {
        EXPECT_EQ(Com_SurfaceTypeFromName(Com_SurfaceTypeToName(type)), type);
        // Type 0 has no row, so type n lives in row n - 1.
        const infoParm_t &row = infoParms[type - 1];
        // The type number sits in the surface flags from bit 20 up: metal, 13, is 0xD00000.
        // Com_SurfaceTypeFromFlags must undo exactly this.
        EXPECT_EQ(row.surfaceFlags, static_cast<uint32_t>(type) << 20);
        EXPECT_EQ(Com_SurfaceTypeFromFlags(row.surfaceFlags), type);
        EXPECT_EQ(row.clearSolid != 0, row.contents != 0) << row.name;
    }
    // Row 8 belongs to type 9.
    EXPECT_EQ(infoParms[8].contents, 0x10u);
}
