#include "ui/ui_services_text.h"

#include <cstdio>
#include <cstring>

#include "qcommon/com_print.h"
#include "stringed/stringed_hooks.h"

int UI_TextWidth(const char *text, int maxChars, float fontScale, float scale)
{
    return 0;
}

const char *UI_TranslateString(const char *reference)
{
    if (!reference)
        return "";
    if (reference[0] == 0x15)
        return reference + 1;
    const char *text = SEH_StringEd_GetString(reference);
    if (!text) {
        Com_PrintWarning(CON_CHANNEL_UI, "WARNING: Could not translate string \"%s\"\n", reference);
        return reference;
    }
    return text;
}

const char *UI_FormatWithIntArg(const char *text, int value)
{
    static char buffers[4][1024];
    static int next;
    char *out = buffers[next];
    next = (next + 1) % 4;
    out[0] = 0;
    if (!text)
        return out;
    char number[16];
    std::snprintf(number, sizeof(number), "%d", value);
    const char *marker = std::strstr(text, "&&1");
    if (!marker) {
        std::snprintf(out, sizeof(buffers[0]), "%s", text);
        return out;
    }
    std::snprintf(out, sizeof(buffers[0]), "%.*s%s%s", static_cast<int>(marker - text), text, number, marker + 3);
    return out;
}
