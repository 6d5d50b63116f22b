#include "client/cl_services_console.h"

#include <cstring>

#include "gfx_d3d/r_services_font.h"

int Con_EscapeLength(const char *text, int budget)
{
    if (text[0] != '^' || !text[1] || text[1] == '^')
        return 0;
    if (text[1] == 'H' || text[1] == 'I') {
        // '^', the letter, width, height, the name length n and n name bytes.
        if (!text[2] || !text[3] || !text[4])
            return 0;
        const int size = 5 + static_cast<unsigned char>(text[4]);
        if (size > budget || static_cast<int>(strnlen(text, size)) < size)
            return 0;
        return size;
    }
    return 2;
}

const char *R_TextLineWrapPosition(const char *text, int maxBytes, int pixelWidth, const Font *font, float scale)
{
    const bool byWidth = font && pixelWidth > 0;
    const char *end = text + strnlen(text, maxBytes > 0 ? maxBytes : 0);
    const char *p = text;
    const char *lastBreak = nullptr;
    float width = 0.0f;
    while (p < end) {
        if (*p == '\n')
            return p + 1;
        const int escape = Con_EscapeLength(p, static_cast<int>(end - p));
        const int step = escape ? escape : 1;
        if (p + step > end)
            break;
        float w = 0.0f;
        if (!escape && byWidth) {
            const char one[2] = {*p, 0};
            w = static_cast<float>(R_TextWidth(0, one, 0, font)) * scale;
        }
        if (byWidth && p > text && width + w > static_cast<float>(pixelWidth))
            return lastBreak ? lastBreak : p;
        width += w;
        if (*p == ' ')
            lastBreak = p + 1;
        p += step;
    }
    return p > text || !*text ? p : text + 1;
}
