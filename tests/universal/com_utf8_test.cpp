/*
 * Checks UTF-8 decoding and Unicode case mapping against tables of expected values, then checks
 * the two case directions against each other. The decoder returns a code point and a pointer past
 * the bytes used, and it reports failure by not moving the pointer. The mappings take and return
 * whole code points, so they can be tested without any decoding.
 */
#include "universal/com_utf8.h"

#include <gtest/gtest.h>

TEST(ComUtf8Decode, SequencesOfEveryLength)
{
    // The number of available bytes may be smaller than the sequence needs. In that case, as for a
    // byte that cannot start a sequence, the code point is 0 and the advance is 0.
    struct Case {
        const char *text;
        int available;
        uint32_t codePoint;
        int advance;
    };
    // C3 A9 decodes as (0x03 << 6) | 0x29 = 0xE9. The old five and six byte forms are accepted
    // too, up to 0x7FFFFFFF. Literals such as "\xC3" "A" are split because A is a hex digit and
    // would otherwise become part of the escape.
    const Case cases[] = {
        {"A", 1, 0x41, 1},
        {"A", 0, 0, 0},
        {"\xC3\xA9", 2, 0xE9, 2},
        {"\xC3\xA9", 1, 0, 0},
        {"\xE2\x82\xAC", 3, 0x20AC, 3},
        {"\xE2\x82\xAC", 2, 0, 0},
        {"\xF0\x9F\x98\x80", 4, 0x1F600, 4},
        {"\xF8\x88\x80\x80\x80", 5, 0x200000, 5},
        {"\xFD\xBF\xBF\xBF\xBF\xBF", 6, 0x7FFFFFFF, 6},
        {"\x80", 1, 0, 0},
        {"\xBF", 4, 0, 0},
        {"\xFE", 4, 0, 0},
        {"\xFF", 4, 0, 0},
        // A byte that is not a continuation is consumed without adding to the value.
        {"\xC3" "A", 2, 0x03, 2},
        {"\xE2" "A" "\xAC", 3, (0x02u << 6) | 0x2C, 3},
        {"", 1, 0, 1},
    };
    for (const Case &c : cases) {
        // No case expects this starting value, so a decoder that fails without writing the code
        // point is noticed.
        uint32_t cp = 0xDEADu;
        const char *next = Com_UTF8DecodeChar(c.text, c.available, &cp);
        EXPECT_EQ(c.codePoint, cp) << static_cast<int>(static_cast<unsigned char>(c.text[0]));
        EXPECT_EQ(c.text + c.advance, next) << static_cast<int>(static_cast<unsigned char>(c.text[0]));
    }
}

TEST(ComUtf8Case, ToUpper)
{
    struct Case {
        uint32_t in;
        uint32_t out;
    };
    // The pairs sit at the edges of mapped ranges, where an offset or limit wrong by one would
    // show: 0x10428 and 0x1044F both move down by 0x28. 0xFF leaves its own block for 0x178, and
    // the title-case letter 0x1C5 goes up to 0x1C4.
    const Case cases[] = {
        {'a', 'A'},       {'Z', 'Z'},         {'1', '1'},         {0xE9, 0xC9},       {0xFF, 0x178},
        {0xB5, 0x39C},    {0xDF, 0xDF},       {0x101, 0x100},     {0x13A, 0x139},     {0x131, 'I'},
        {0x17F, 'S'},     {0x1C6, 0x1C4},     {0x1C5, 0x1C4},     {0x3C2, 0x3A3},     {0x3C3, 0x3A3},
        {0x3AC, 0x386},   {0x430, 0x410},     {0x450, 0x400},     {0x561, 0x531},     {0x1E01, 0x1E00},
        {0x1F00, 0x1F08}, {0x1FB3, 0x1FBC},   {0x2170, 0x2160},   {0x24D0, 0x24B6},   {0x2C30, 0x2C00},
        {0x2CF3, 0x2CF2}, {0xA641, 0xA640},   {0xFF41, 0xFF21},   {0x2D00, 0x10A0},   {0x2D25, 0x10C5},
        {0x2D27, 0x10C7}, {0x10428, 0x10400}, {0x1044F, 0x10427},
        // No case, or outside the mapped blocks.
        {0x627, 0x627},   {0x10D0, 0x10D0},   {0x3042, 0x3042},   {0xAB70, 0xAB70},   {0x13A0, 0x13A0},
        {0x10400, 0x10400}, {0x20000, 0x20000}, {0x2FFFE, 0x2FFFE}, {0x10FFFF, 0x10FFFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.out, Com_ToUpperUnicode(c.in)) << std::hex << c.in;
}

TEST(ComUtf8Case, ToLower)
{
    struct Case {
        uint32_t in;
        uint32_t out;
    };
    // 0x10C6 and 0x10CC lie in gaps between mapped letters and must stay as they are. The signs
    // 0x2126, 0x212A and 0x212B go down to ordinary letters.
    const Case cases[] = {
        {'A', 'a'},       {'a', 'a'},         {0xC9, 0xE9},       {0xD7, 0xD7},       {0x178, 0xFF},
        {0x130, 'i'},     {0x139, 0x13A},     {0x1C4, 0x1C6},     {0x1C5, 0x1C6},     {0x3A3, 0x3C3},
        {0x3F4, 0x3B8},   {0x400, 0x450},     {0x410, 0x430},     {0x1F08, 0x1F00},   {0x1FBC, 0x1FB3},
        {0x2126, 0x3C9},  {0x212A, 'k'},      {0x212B, 0xE5},     {0xFF21, 0xFF41},   {0x10A0, 0x2D00},
        {0x10C5, 0x2D25}, {0x10C6, 0x10C6},   {0x10C7, 0x2D27},   {0x10CD, 0x2D2D},   {0x10CC, 0x10CC},
        {0x10400, 0x10428}, {0x10428, 0x10428}, {0x2D00, 0x2D00},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.out, Com_ChangeCase(c.in, true)) << std::hex << c.in;
}

TEST(ComUtf8Case, TablesAgreeBothWays)
{
    // Whatever upper-cases to something else lower-cases back, except the few letters whose
    // mapping goes one way only.
    const uint32_t oneWay[] = {0xB5, 0x131, 0x17F, 0x1C5, 0x1C8, 0x1CB, 0x1F2, 0x345, 0x3C2,
                               0x3D0, 0x3D1, 0x3D5, 0x3D6, 0x3F0, 0x3F1, 0x3F5, 0x1E9B, 0x1FBE};
    int changed = 0;
    // Covers the code points up to 0xFFFF; the counter needs more than 16 bits to reach the limit
    // and end the loop.
    for (uint32_t c = 0; c < 0x10000; ++c) {
        uint32_t upper = Com_ToUpperUnicode(c);
        if (upper == c)
            continue;
        ++changed;
        bool exempt = false;
        for (uint32_t e : oneWay)
            exempt = exempt || e == c;
        if (!exempt) {
            EXPECT_EQ(c, Com_ChangeCase(upper, true)) << std::hex << c;
        }
    }
    // Without this count, a mapping that changed nothing would pass the loop unnoticed.
    EXPECT_GT(changed, 900);
}
