/*
 * Decodes one UTF-8 character at a time and maps single code points between upper and lower case.
 * The case mapping first rejects code points without case, then computes Georgian and Deseret
 * directly, and sends the rest of the basic plane through two tables: ranges first, then single
 * pairs. The tables are constant and no call keeps state. A code point with no mapping comes back
 * unchanged, so callers can pass in any character.
 */
#include "universal/com_utf8.h"

// A zero byte also decodes to code point 0, but the returned pointer then moves on by one.
// Comparing the pointer with text is therefore what tells a failure from a real zero, and a loop
// over a string must stop when it has not moved.
const char *Com_UTF8DecodeChar(const char *text, int bytesAvailable, uint32_t *codePoint)
{
    // Not even the lead byte may be read.
    if (bytesAvailable <= 0) {
        *codePoint = 0;
        return text;
    }
    uint8_t lead = static_cast<uint8_t>(text[0]);
    int length;
    uint32_t value;
    if (lead <= 0x7F) {
        length = 1;
        value = lead;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        // The mask strips the length marker and leaves the payload bits. For the bytes C3 A9 the
        // lead gives 3, and the loop below makes (3 << 6) | 0x29 = 0xE9.
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4;
        value = lead & 0x07u;
    } else if (lead >= 0xF8 && lead <= 0xFB) {
        length = 5;
        value = lead & 0x03u;
    } else if (lead >= 0xFC && lead <= 0xFD) {
        // The longest form carries 1 + 5 * 6 = 31 bits, which still fits the 32-bit value.
        length = 6;
        value = lead & 0x01u;
    } else {
        *codePoint = 0;
        // Reached by a stray continuation byte (0x80 to 0xBF) and by 0xFE and 0xFF.
        return text;
    }

    // Checked before the loop so that a character cut off by the end of the buffer is not read
    // past it.
    if (bytesAvailable < length) {
        *codePoint = 0;
        return text;
    }

    // A byte that is not a continuation byte is consumed without changing the value.
    for (int i = 1; i < length; ++i) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        if (b >= 0x80 && b <= 0xBF)
            value = (value << 6) | (b & 0x3Fu);
    }
    *codePoint = value;
    return text + length;
}

namespace {

// Upper-case code points first .. first + length - 1 map to lower case by + offset. An offset
// of 1 marks alternating upper/lower pairs where the even code point is the upper case.
struct CaseRange {
    uint32_t first;
    // Signed because some blocks have their lower case below the upper case, such as 0x1F08 to
    // 0x1F00 with -8.
    int32_t offset;
    // With offset 1 this counts both members of the pairs: length 48 from 0x0100 covers 24 pairs.
    // A length of 0 ends the table.
    uint32_t length;
};

// Single mappings the ranges do not cover; earlier entries win, so the mappings that only go
// one way (such as the Kelvin sign to k) come after the pairs.
struct CasePair {
    uint32_t upper;
    uint32_t lower;
};

} // namespace

// Simple case mappings of the Unicode character database (version 6.1) for the basic
// multilingual plane, outside the ranges Com_ChangeCase handles itself.
static const CaseRange s_caseRanges[] = {
    {0x0041, 32, 26},
    {0x00C0, 32, 23},
    {0x00D8, 32, 7},
    {0x0100, 1, 48},
    {0x0132, 1, 6},
    {0x014A, 1, 46},
    {0x0182, 1, 4},
    {0x0189, 205, 2},
    {0x01A0, 1, 6},
    {0x01B1, 217, 2},
    {0x01DE, 1, 18},
    {0x01F8, 1, 40},
    {0x0222, 1, 18},
    {0x0246, 1, 10},
    {0x0370, 1, 4},
    {0x0388, 37, 3},
    {0x038E, 63, 2},
    {0x0391, 32, 17},
    {0x03A3, 32, 9},
    {0x03D8, 1, 24},
    {0x03FD, -130, 3},
    {0x0400, 80, 16},
    {0x0410, 32, 32},
    {0x0460, 1, 34},
    {0x048A, 1, 54},
    {0x04D0, 1, 88},
    {0x0531, 48, 38},
    {0x1E00, 1, 150},
    {0x1EA0, 1, 96},
    {0x1F08, -8, 8},
    {0x1F18, -8, 6},
    {0x1F28, -8, 8},
    {0x1F38, -8, 8},
    {0x1F48, -8, 6},
    {0x1F68, -8, 8},
    {0x1F88, -8, 8},
    {0x1F98, -8, 8},
    {0x1FA8, -8, 8},
    {0x1FB8, -8, 2},
    {0x1FBA, -74, 2},
    {0x1FC8, -86, 4},
    {0x1FD8, -8, 2},
    {0x1FDA, -100, 2},
    {0x1FE8, -8, 2},
    {0x1FEA, -112, 2},
    {0x1FF8, -128, 2},
    {0x1FFA, -126, 2},
    {0x2160, 16, 16},
    {0x24B6, 26, 26},
    {0x2C00, 48, 47},
    {0x2C7E, -10815, 2},
    {0x2C80, 1, 100},
    {0xA640, 1, 46},
    {0xA680, 1, 24},
    {0xA722, 1, 14},
    {0xA732, 1, 62},
    {0xA77E, 1, 10},
    {0xA790, 1, 4},
    {0xA7A0, 1, 10},
    {0xFF21, 32, 26},
    {0, 0, 0},
};

// Order matters where a code point occurs twice. 0x01C4 lowers to 0x01C6 because that pair
// precedes {0x01C4, 0x01C5}, yet the later pair still lets 0x01C5 find its upper case 0x01C4. An
// upper value of 0 ends the table.
static const CasePair s_casePairs[] = {
    {0x0139, 0x013A}, {0x013B, 0x013C}, {0x013D, 0x013E}, {0x013F, 0x0140}, {0x0141, 0x0142}, {0x0143, 0x0144},
    {0x0145, 0x0146}, {0x0147, 0x0148}, {0x0178, 0x00FF}, {0x0179, 0x017A}, {0x017B, 0x017C}, {0x017D, 0x017E},
    {0x0181, 0x0253}, {0x0186, 0x0254}, {0x0187, 0x0188}, {0x018B, 0x018C}, {0x018E, 0x01DD}, {0x018F, 0x0259},
    {0x0190, 0x025B}, {0x0191, 0x0192}, {0x0193, 0x0260}, {0x0194, 0x0263}, {0x0196, 0x0269}, {0x0197, 0x0268},
    {0x0198, 0x0199}, {0x019C, 0x026F}, {0x019D, 0x0272}, {0x019F, 0x0275}, {0x01A6, 0x0280}, {0x01A7, 0x01A8},
    {0x01A9, 0x0283}, {0x01AC, 0x01AD}, {0x01AE, 0x0288}, {0x01AF, 0x01B0}, {0x01B3, 0x01B4}, {0x01B5, 0x01B6},
    {0x01B7, 0x0292}, {0x01B8, 0x01B9}, {0x01BC, 0x01BD}, {0x01C4, 0x01C6}, {0x01C7, 0x01C9}, {0x01CA, 0x01CC},
    {0x01CD, 0x01CE}, {0x01CF, 0x01D0}, {0x01D1, 0x01D2}, {0x01D3, 0x01D4}, {0x01D5, 0x01D6}, {0x01D7, 0x01D8},
    {0x01D9, 0x01DA}, {0x01DB, 0x01DC}, {0x01F1, 0x01F3}, {0x01F4, 0x01F5}, {0x01F6, 0x0195}, {0x01F7, 0x01BF},
    {0x0220, 0x019E}, {0x023A, 0x2C65}, {0x023B, 0x023C}, {0x023D, 0x019A}, {0x023E, 0x2C66}, {0x0241, 0x0242},
    {0x0243, 0x0180}, {0x0244, 0x0289}, {0x0245, 0x028C}, {0x0376, 0x0377}, {0x0386, 0x03AC}, {0x038C, 0x03CC},
    {0x03CF, 0x03D7}, {0x03F7, 0x03F8}, {0x03F9, 0x03F2}, {0x03FA, 0x03FB}, {0x04C0, 0x04CF}, {0x04C1, 0x04C2},
    {0x04C3, 0x04C4}, {0x04C5, 0x04C6}, {0x04C7, 0x04C8}, {0x04C9, 0x04CA}, {0x04CB, 0x04CC}, {0x04CD, 0x04CE},
    {0x1F59, 0x1F51}, {0x1F5B, 0x1F53}, {0x1F5D, 0x1F55}, {0x1F5F, 0x1F57}, {0x1FBC, 0x1FB3}, {0x1FCC, 0x1FC3},
    {0x1FEC, 0x1FE5}, {0x1FFC, 0x1FF3}, {0x2132, 0x214E}, {0x2183, 0x2184}, {0x2C60, 0x2C61}, {0x2C62, 0x026B},
    {0x2C63, 0x1D7D}, {0x2C64, 0x027D}, {0x2C67, 0x2C68}, {0x2C69, 0x2C6A}, {0x2C6B, 0x2C6C}, {0x2C6D, 0x0251},
    {0x2C6E, 0x0271}, {0x2C6F, 0x0250}, {0x2C70, 0x0252}, {0x2C72, 0x2C73}, {0x2C75, 0x2C76}, {0x2CEB, 0x2CEC},
    {0x2CED, 0x2CEE}, {0x2CF2, 0x2CF3}, {0xA779, 0xA77A}, {0xA77B, 0xA77C}, {0xA77D, 0x1D79}, {0xA78B, 0xA78C},
    {0xA78D, 0x0265}, {0xA7AA, 0x0266}, {0x0130, 0x0069}, {0x01C5, 0x01C6}, {0x01C8, 0x01C9}, {0x01CB, 0x01CC},
    {0x01F2, 0x01F3}, {0x03F4, 0x03B8}, {0x2126, 0x03C9}, {0x212A, 0x006B}, {0x212B, 0x00E5}, {0x039C, 0x00B5},
    {0x0049, 0x0131}, {0x0053, 0x017F}, {0x01C4, 0x01C5}, {0x01C7, 0x01C8}, {0x01CA, 0x01CB}, {0x01F1, 0x01F2},
    {0x0399, 0x0345}, {0x03A3, 0x03C2}, {0x0392, 0x03D0}, {0x0398, 0x03D1}, {0x03A6, 0x03D5}, {0x03A0, 0x03D6},
    {0x039A, 0x03F0}, {0x03A1, 0x03F1}, {0x0395, 0x03F5}, {0x1E60, 0x1E9B}, {0x0399, 0x1FBE}, {0x10C7, 0x2D27},
    {0x10CD, 0x2D2D},
    {0, 0},
};

// These blocks skip the table search, so a mapping added to the tables inside one of them would
// not be found.
static bool IsCaselessBlock(uint32_t c)
{
    return (c >= 0x600 && c <= 0xFFF) || (c >= 0x2E00 && c <= 0xA63F) || (c >= 0xA800 && c <= 0xFEFF);
}

// Linear search, ranges before pairs, first match wins. That is why {0x0049, 0x0131} affects only
// the upper-case direction: lowering 0x0049 is already answered by the first range.
static uint32_t LookupCase(uint32_t c, bool toLower)
{
    for (const CaseRange *range = s_caseRanges; range->length; ++range) {
        if (range->offset == 1) {
            if (c >= range->first && c < range->first + range->length) {
                // The parity test needs ranges of offset 1 to start on an even code point. Pairs
                // with an odd upper case, such as 0x0139 and 0x013A, therefore stand in
                // s_casePairs.
                bool isUpper = (c & 1u) == 0;
                if (toLower)
                    return isUpper ? c + 1 : c;
                return isUpper ? c : c - 1;
            }
            continue;
        }
        if (toLower) {
            if (c >= range->first && c < range->first + range->length)
                return c + range->offset;
        } else {
            // The range is shifted to its lower-case side for the reverse search. A negative
            // offset works through unsigned wraparound: 0x03FD with -130 gives 0x037B.
            uint32_t lowerFirst = range->first + range->offset;
            if (c >= lowerFirst && c < lowerFirst + range->length)
                return c - range->offset;
        }
    }

    for (const CasePair *pair = s_casePairs; pair->upper; ++pair) {
        if (toLower && pair->upper == c)
            return pair->lower;
        if (!toLower && pair->lower == c)
            return pair->upper;
    }
    return c;
}

uint32_t Com_ChangeCase(uint32_t codePoint, bool toLower)
{
    uint32_t c = codePoint;
    // Code points from 0x2FFFE up are not letters; scripts without case return at once.
    if (c >= 0x2FFFE || IsCaselessBlock(c))
        return c;

    // Georgian: only the capitals of the old alphabet have a lower case.
    if (toLower) {
        if (c >= 0x10A0 && c <= 0x10CD) {
            if (c <= 0x10C5 || c == 0x10C7 || c == 0x10CD)
                return c + 0x1C60;
            // Gaps between the capitals, such as 0x10C6, stay as they are.
            return c;
        }
    } else if (c >= 0x2D00 && c <= 0x2D25) {
        // Inverse of the addition above: 0x2D00 gives 0x10A0. The two lone letters 0x2D27 and
        // 0x2D2D lie outside this span and are found in s_casePairs instead.
        return c - 0x1C60;
    }

    if (c < 0x10000)
        return LookupCase(c, toLower);

    // Deseret is the only cased script beyond the basic plane.
    if (toLower) {
        // 0x10400 becomes 0x10428, the first of the 40 small letters.
        if (c >= 0x10400 && c <= 0x10427)
            return c + 40;
    } else if (c >= 0x10428 && c <= 0x1044F) {
        return c - 40;
    }
    return c;
}

// One code point in, one out: 0x00DF, whose capital form is normally two letters, is returned
// unchanged.
uint32_t Com_ToUpperUnicode(uint32_t codePoint)
{
    return Com_ChangeCase(codePoint, false);
}
