/*
 * Registers bitmap fonts and measures text with them in font pixels. With fast files a font comes
 * from the asset database; otherwise a loose file is read, checked, copied into one hunk block and
 * entered in a small table that later registrations search. The table's pointers last as long as
 * the hunk data behind them, so a marker kept on the hunk tells the next registration whether to
 * empty it. The measuring functions walk the text, step over caret escapes and take letter widths
 * from the glyph lookup.
 */
#include "gfx_d3d/r_font.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "database/db_registry.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_fonticon.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "stringed/stringed_hooks.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/com_random.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

namespace {

enum : int {
    FONT_RECORD_SIZE = static_cast<int>(sizeof(Font)),
    // A loose font larger than this is not a font: even every 16-bit letter takes 1.5 MB.
    FONT_LOOSE_SIZE_LIMIT = 8 * 1024 * 1024,
    FONT_BUTTON_NAME_MAX = 63,
    FONT_GLOW_NAME_MAX = 62,
    FILE_DATA_KIND_RENDERER_RECORDS = 40,
};
// The block of a loose font is the record followed by the file without its header: 36 + (size -
// 28) = size + 8 bytes, the amount R_LoadFont allocates.
static_assert(FONT_RECORD_SIZE == FONT_LOOSE_HEADER_SIZE + 8);

constexpr char kLooseFontsMarker[] = "registeredFont";

// Entries below s_registeredFontCount are non-null and point at font blocks on the hunk, which the
// table does not own.
Font *s_registeredFonts[FONT_REGISTERED_LIMIT];
int s_registeredFontCount;

// Assembled byte by byte as little-endian, so p needs no alignment.
uint32_t ReadU32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int32_t ReadI32(const uint8_t *p)
{
    return static_cast<int32_t>(ReadU32(p));
}

// A name at a file offset: inside the copied part of the file and terminated before its end.
bool NameInside(const uint8_t *file, int size, uint32_t offset)
{
    // The lower bound also keeps the later offset - FONT_LOOSE_HEADER_SIZE from wrapping below
    // zero.
    return offset >= FONT_LOOSE_HEADER_SIZE && offset < static_cast<uint32_t>(size) &&
           std::memchr(file + offset, 0, size - offset) != nullptr;
}

// The loose table points into the hunk: once the hunk is cleared past it the table is emptied.
void DropFontsOfClearedHunk()
{
    // Has to run before the table is searched, because the search reads each font's name through
    // its pointer.
    if (s_registeredFontCount && Sys_IsMainThread() &&
        !Hunk_FindDataForFile(FILE_DATA_KIND_RENDERER_RECORDS, kLooseFontsMarker))
        R_ResetRegisteredFonts();
}

void *AllocFontMarker(int size)
{
    return Hunk_Alloc(size, "R_LoadFont", TRACK_RENDERER_MISC);
}

// Ties the marker to the hunk once a font is there. Its presence is what counts: s_marker only
// lends an address and its value is never read.
void NoteFontsOnHunk()
{
    if (Sys_IsMainThread() && !Hunk_FindDataForFile(FILE_DATA_KIND_RENDERER_RECORDS, kLooseFontsMarker)) {
        static int s_marker;
        Hunk_SetDataForFile(FILE_DATA_KIND_RENDERER_RECORDS, kLooseFontsMarker, &s_marker, AllocFontMarker);
    }
}

const Glyph *GlyphAt(const Font *font, int index)
{
    return index >= 0 && index < font->glyphCount ? &font->glyphs[index] : nullptr;
}

int GlyphAdvance(const Font *font, uint32_t letter)
{
    const Glyph *glyph = R_GetCharacterGlyph(font, letter);
    return glyph ? glyph->dx : 0;
}

bool IsColorCode(char c)
{
    return (c >= '0' && c <= '9') || c == 'F';
}

// The bytes a HUD icon escape "^H"/"^I" takes from text (size, a byte, the name length, the
// name), 0 when it is cut short by the text's end or by `available`.
int IconEscapeLength(const char *text, int available)
{
    // A zero byte in the size, the next byte or the name length would end the string, so it counts
    // as cut short. With a name length of 4 the escape takes 5 + 4 = 9 bytes.
    if (available < 5 || !text[2] || !text[3] || !text[4])
        return 0;
    const int length = 5 + static_cast<uint8_t>(text[4]);
    if (length > available || static_cast<int>(strnlen(text, length)) < length)
        return 0;
    return length;
}

int IconWidth(const Font *font, uint8_t sizeByte)
{
    // Size byte 16 stands for no width and 48 for the full font height; adding 16 before dividing
    // by 32 rounds to nearest. At height 21, size 32 gives (16 * 21 + 16) / 32 = 11.
    return font ? ((static_cast<int>(sizeByte) - 16) * font->pixelHeight + 16) / 32 : 0;
}

// "^B" name "^" at text: the bytes taken and the button's width at the font's height.
int ButtonGlyph(const char *text, const Font *font, int *width)
{
    const char *name = text + 2;
    int n = 0;
    // Stops at the closing caret, at the end of the text or after 63 bytes, so the name and its
    // terminator fit the buffer.
    while (n < FONT_BUTTON_NAME_MAX && name[n] && name[n] != '^')
        ++n;
    char buffer[FONT_BUTTON_NAME_MAX + 1];
    std::memcpy(buffer, name, n);
    buffer[n] = '\0';
    Material *material = nullptr;
    float widthScale = 0.0f;
    float heightScale = 0.0f;
    R_GetFontIcon(buffer, font->pixelHeight, &material, &widthScale, &heightScale);
    *width = static_cast<int>(static_cast<float>(font->pixelHeight) * widthScale);
    // The closing caret is taken only if it is there: "^Babc^" takes 6 bytes, "^Babc" at the end
    // of a text takes 5.
    return 2 + n + (name[n] == '^' ? 1 : 0);
}

} // namespace

void R_ResetRegisteredFonts()
{
    std::fill(std::begin(s_registeredFonts), std::end(s_registeredFonts), nullptr);
    s_registeredFontCount = 0;
}

void R_RegisterFontMemory()
{
    track_static_alloc(s_registeredFonts, sizeof(s_registeredFonts), "registeredFont", TRACK_RENDERER_GLOBALS);
}

// Works in two passes: with a null block it only checks the file and leaves *font null, so the
// caller can allocate after the file has passed; with a block it repeats the checks and fills it.
// The two material pointers stay null for the caller to set.
bool R_ParseLooseFont(const uint8_t *file, int size, uint8_t *block, Font **font)
{
    *font = nullptr;
    if (size < FONT_LOOSE_HEADER_SIZE || size > FONT_LOOSE_SIZE_LIMIT)
        return false;
    const uint32_t nameOffset = ReadU32(file);
    const int32_t pixelHeight = ReadI32(file + 4);
    const int32_t glyphCount = ReadI32(file + 12);
    const int32_t kerningBound = ReadI32(file + 16);
    const uint32_t materialOffset = ReadU32(file + 20);
    const uint32_t kerningOffset = ReadU32(file + 24);
    const int64_t body = size - FONT_LOOSE_HEADER_SIZE;
    // Text layout divides by the height and takes the first 96 records for letters 32 to 127.
    if (pixelHeight <= 0 || glyphCount < FONT_FIXED_GLYPH_COUNT ||
        static_cast<int64_t>(glyphCount) * sizeof(Glyph) > body)
        return false;
    if (!NameInside(file, size, nameOffset) || !NameInside(file, size, materialOffset))
        return false;
    // The bound is the index of the last pair, so bound 9 means 10 pairs, or 80 bytes. The sum is
    // done in 64 bits so that a huge bound or offset cannot wrap past the size check.
    if (kerningBound >= 0) {
        const int64_t end = static_cast<int64_t>(kerningOffset) + (static_cast<int64_t>(kerningBound) + 1) * 8;
        // Header and record sizes are multiples of 4, so an offset divisible by 4 gives aligned
        // pairs in a 4-byte aligned block.
        if (kerningOffset < FONT_LOOSE_HEADER_SIZE || kerningOffset % 4 || end > size)
            return false;
    }
    if (!block)
        return true;
    Font *out = reinterpret_cast<Font *>(block);
    uint8_t *copy = block + FONT_RECORD_SIZE;
    std::memcpy(copy, file + FONT_LOOSE_HEADER_SIZE, body);
    // Turns a file offset into its place in the copy: offset 28, the first byte after the header,
    // maps to copy itself, where the glyph records start.
    const auto at = [copy](uint32_t offset) { return copy + (offset - FONT_LOOSE_HEADER_SIZE); };
    *out = {};
    out->fontName = reinterpret_cast<const char *>(at(nameOffset));
    out->pixelHeight = pixelHeight;
    out->thirdWord = ReadI32(file + 8);
    out->glyphCount = glyphCount;
    out->kerningPairsCount = kerningBound < 0 ? -1 : kerningBound;
    out->glyphs = reinterpret_cast<Glyph *>(copy);
    out->kerningPairs = kerningBound >= 0 ? reinterpret_cast<KerningPair *>(at(kerningOffset)) : nullptr;
    *font = out;
    return true;
}

Font *R_LoadFont(const char *path, int imageTrack)
{
    fileHandle_t file = 0;
    const int size = FS_FOpenFileRead(path, &file);
    if (size < 0 || !file) {
        if (size == -2)
            Com_PrintError(CON_CHANNEL_GFX,
                           "ERROR: Couldn't find font in xqd files or localized directories '%s'\n", path);
        else
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: Couldn't find font '%s'\n", path);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    // The size is bounded before the buffer is made, so an oversized file is never read into
    // memory.
    bool read = size >= FONT_LOOSE_HEADER_SIZE && size <= FONT_LOOSE_SIZE_LIMIT;
    if (read) {
        bytes.resize(size);
        read = FS_Read(bytes.data(), size, file) == size;
    }
    FS_FCloseFile(file);
    Font *font = nullptr;
    if (!read || !R_ParseLooseFont(bytes.data(), size, nullptr, &font)) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: Font file '%s' too small\n", path);
        return nullptr;
    }
    // Allocated only after the check pass, so a rejected file takes no hunk space.
    uint8_t *block = static_cast<uint8_t *>(Hunk_AllocAlign(size + 8, 4, "R_LoadFont", TRACK_RENDERER_MISC));
    NoteFontsOnHunk();
    R_ParseLooseFont(bytes.data(), size, block, &font);
    // Both names moved by the same amount when the body was copied, so their distance in the file
    // still holds: with the font name at 2332 and the material name at 2350, the latter is 18
    // bytes further on.
    const char *materialName = font->fontName + (ReadU32(bytes.data() + 20) - ReadU32(bytes.data()));
    font->material = Material_Register(materialName, imageTrack, true, -1);
    char glowName[FONT_GLOW_NAME_MAX + 1];
    std::snprintf(glowName, sizeof(glowName), "%s_glow", materialName);
    font->glowMaterial = Material_Register(glowName, imageTrack, true, -1);
    return font;
}

Font *R_RegisterFont(const char *name, int imageTrack)
{
    if (IsFastFileLoad())
        return DB_FindXAssetHeader(ASSET_TYPE_FONT, name, true, -1).font;
    ASSERT(rg.registered);
    DropFontsOfClearedHunk();
    for (int i = 0; i < s_registeredFontCount; ++i) {
        // Compares with the name stored inside the font file, so a font is found again only if
        // that name equals the requested one apart from case.
        if (!I_stricmp(name, s_registeredFonts[i]->fontName))
            return s_registeredFonts[i];
    }
    // Checked before loading, so a full table costs no file read or hunk space.
    if (s_registeredFontCount >= FONT_REGISTERED_LIMIT) {
        Com_Error(ERR_DROP, "R_RegisterFont: Too many fonts registered already.\n");
        return nullptr;
    }
    Font *font = R_LoadFont(name, imageTrack);
    if (!font) {
        Com_Error(ERR_DROP, "R_RegisterFont: Error while reading font '%s'", name);
        return nullptr;
    }
    s_registeredFonts[s_registeredFontCount++] = font;
    return font;
}

const Glyph *R_GetCharacterGlyph(const Font *font, uint32_t letter)
{
    if (!font || !font->glyphs || font->glyphCount <= 0)
        return nullptr;
    if (letter >= 32 && letter < 128) {
        // A font whose fixed records are out of order shows '.' for the letters it misplaces.
        const Glyph *glyph = GlyphAt(font, static_cast<int>(letter) - 32);
        // The position is trusted only if the record there carries the letter; otherwise the
        // lookup falls through to the '.' record.
        if (glyph && glyph->letter == letter)
            return glyph;
    } else {
        // The search needs the records from 96 on sorted by ascending letter. Letters below 32 are
        // looked up here too, and a font with exactly 96 records skips the loop.
        int lo = FONT_FIXED_GLYPH_COUNT;
        int hi = font->glyphCount - 1;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            const uint32_t at = font->glyphs[mid].letter;
            if (at == letter)
                return &font->glyphs[mid];
            if (at < letter)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
    }
    return GlyphAt(font, FONT_DOT_GLYPH);
}

int R_GetKerning(const Font *font, uint32_t first, uint32_t second)
{
    if (!font || !font->kerningPairs || font->kerningPairsCount < 0)
        return 0;
    int lo = 0;
    // An inclusive bound, since the field holds the last index: 0 means one pair, not none.
    int hi = font->kerningPairsCount;
    // Pairs must be sorted by first letter, then second, which is the order of this combined key;
    // 'A' then 'V' gives 0x00410056.
    const uint32_t key = (first << 16) | (second & 0xffff);
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const KerningPair &pair = font->kerningPairs[mid];
        const uint32_t at = (static_cast<uint32_t>(pair.first) << 16) | pair.second;
        if (at == key)
            return pair.adjustment;
        if (at < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

// maxChars counts measured letters; colour codes, buttons and line ends do not use it up. Kerning
// is not added.
int R_TextWidth(int localClientNum, const char *text, int maxChars, const Font *font)
{
    (void)localClientNum;
    // Menus measure before their fonts load: without a font text takes no room.
    if (!text || !font)
        return 0;
    if (maxChars <= 0)
        maxChars = 0x7FFFFFFF;
    int widest = 0;
    int line = 0;
    int counted = 0;
    const char *p = text;
    while (*p && counted < maxChars) {
        const char c = *p;
        if (c == 0x14 || c == 0x15) {
            ++p;
            continue;
        }
        // Starts a new line at width 0 while widest keeps the longest line so far.
        if (c == '\r' || c == '\n') {
            line = 0;
            ++p;
            continue;
        }
        // A caret before another caret is measured as a letter. In "^^1" the first caret has
        // width, then "^1" is skipped as a colour code.
        if (c == '^' && p[1] && p[1] != '^') {
            if (IsColorCode(p[1]) || p[1] == 'L') {
                p += 2;
                continue;
            }
            if (p[1] == 'C' && p[2] >= '0' && p[2] <= '9') {
                p += 3;
                continue;
            }
            if (p[1] == 'B') {
                int width = 0;
                p += ButtonGlyph(p, font, &width);
                line += width;
                widest = std::max(widest, line);
                continue;
            }
        }
        const uint32_t letter = SEH_ReadCharFromString(&p);
        line += GlyphAdvance(font, letter);
        widest = std::max(widest, line);
        ++counted;
    }
    return widest;
}

int R_TextHeight(const Font *font)
{
    return font ? font->pixelHeight : 0;
}

float R_NormalizedTextScale(const Font *font, float scale)
{
    if (!font || font->pixelHeight <= 0)
        return scale;
    // Makes fonts of different heights come out alike: a 24-pixel font at scale 1 gets 2, a
    // 48-pixel font keeps 1.
    return scale * 48.0f / static_cast<float>(font->pixelHeight);
}

// Returns where the next line starts. Unlike in R_TextWidth, maxChars counts bytes here, escapes
// included. If the very first letter is already too wide, the result is text itself.
const char *R_TextLineWrapPosition(const char *text, int maxChars, int maxPixelWidth, const Font *font, float scale)
{
    ASSERT(text);
    const int limit = maxChars > 0 ? maxChars : 0x7FFFFFFF;
    const float maxWidth = static_cast<float>(maxPixelWidth);
    const char *p = text;
    const char *lastBreak = nullptr;
    const char *prev = p;
    int width = 0;
    while (*p) {
        prev = p;
        const char c = *p;
        if (c == '\r') {
            width = 0;
            ++p;
        } else if (c == '\n') {
            return p + 1;
        } else if (c == '^' && p[1] && p[1] != '^' && IsColorCode(p[1])) {
            p += 2;
            // Skips the limit checks below; a colour code adds no width, and its bytes are counted
            // at the next item.
            continue;
        } else if (const int icon = c == '^' && (p[1] == 'H' || p[1] == 'I')
                                        ? IconEscapeLength(p, limit - static_cast<int>(p - text))
                                        : 0) {
            // An icon that would pass the byte limit is ordinary bytes: the line never takes part
            // of one.
            width += IconWidth(font, static_cast<uint8_t>(p[2]));
            // The break lies before the icon, so an icon that does not fit moves whole to the next
            // line. At the start of the text such a break would leave an empty line.
            if (prev != text)
                lastBreak = prev;
            p += icon;
        } else {
            const uint32_t letter = SEH_ReadCharFromString(&p);
            width += font ? GlyphAdvance(font, letter) : 0;
            // The break lies after the space, which stays on the old line even if it overhangs.
            // With advances of 10, scale 1 and width 35, "ab cd" reaches 40 at 'c' and breaks
            // there. The test below 256 keeps isspace within its valid range.
            if (letter < 256 && prev != text && isspace(static_cast<int>(letter)))
                lastBreak = p;
        }
        const float scaled = static_cast<float>(width) * scale;
        const int consumed = static_cast<int>(p - text);
        if (lastBreak && scaled > maxWidth)
            return lastBreak;
        if (consumed > limit)
            return lastBreak ? lastBreak : prev;
        if (scaled > maxWidth)
            return prev;
    }
    // A text of exactly maxChars bytes still breaks: its last character starts the next line.
    if (static_cast<int>(p - text) == limit)
        return lastBreak ? lastBreak : prev;
    return p;
}

int R_ConsoleTextWidth(const char *textPool, int poolSize, int firstChar, int charCount, const Font *font)
{
    if (!textPool || !font || poolSize <= 0 || charCount <= 0)
        return 0;
    // Keeps a run longer than the pool from measuring bytes twice.
    charCount = std::min(charCount, poolSize);
    const auto byteAt = [&](int i) {
        // The second modulo brings negative positions back into the pool: -3 in a pool of 8 gives
        // -3, then 5.
        return static_cast<uint8_t>(textPool[((firstChar + i) % poolSize + poolSize) % poolSize]);
    };
    int width = 0;
    int i = 0;
    while (i < charCount) {
        const int left = charCount - i;
        const uint8_t c = byteAt(i);
        if (c == '^' && left >= 2 && byteAt(i + 1) != '^' && IsColorCode(static_cast<char>(byteAt(i + 1)))) {
            i += 2;
            continue;
        }
        if (c == '^' && left >= 5 && (byteAt(i + 1) == 'H' || byteAt(i + 1) == 'I')) {
            const int length = 5 + byteAt(i + 4);
            // An icon reaching past the run is not skipped; its bytes are measured as letters
            // below.
            if (length <= left) {
                width += IconWidth(font, byteAt(i + 2));
                i += length;
                continue;
            }
        }
        // A multi-byte letter never reads past the run.
        const uint8_t b1 = left > 1 ? byteAt(i + 1) : 0;
        const uint8_t b2 = left > 2 && b1 ? byteAt(i + 2) : 0;
        int length = 1;
        const uint32_t letter = SEH_DecodeLetter(c, b1, b2, &length);
        // At least 1, so the loop always advances, and at most the bytes that were really there,
        // so i never passes charCount.
        length = std::clamp(length, 1, b1 ? (b2 ? 3 : 2) : 1);
        width += GlyphAdvance(font, letter);
        i += length;
    }
    return width;
}

uint32_t R_RandomFontLetter(int *seed)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";
    // 62 leaves out the array's terminating zero.
    return static_cast<uint8_t>(kLetters[RandWithSeed(seed) % 62]);
}

uint32_t R_RandomFontDigit(int *seed)
{
    // Nine digits, without '1', hence the modulo of 9.
    static const char kDigits[] = "023456789";
    return static_cast<uint8_t>(kDigits[RandWithSeed(seed) % 9]);
}
