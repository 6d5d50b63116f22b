/*
 * Passes key-name questions on to the menu code, answers glyph names with none, swaps blink bytes
 * in place and interns texts in a hash table of chained entries. The table takes no lock and frees
 * nothing, so interning stays on the main thread and a pooled pointer remains usable.
 */
#include "ui/ui_services_loc.h"

#include <cstddef>
#include <cstring>

#include "stringed/stringed_hooks.h"
#include "ui/ui_values.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

enum : int {
    LANGUAGE_KOREAN = 10,
    STRING_POOL_HASH_SIZE = 2048,
};

namespace {
// Link and characters share one block: text[1] only marks where the characters start, and the
// block is sized for the real length.
struct PooledString {
    PooledString *next;
    char text[1];
};
} // namespace

static PooledString *s_stringPool[STRING_POOL_HASH_SIZE];

int UI_GetKeyBindingLocalizedString(int localClientNum, const char *command, char *out, int outSize)
{
    return UI_GetKeyBindingName(localClientNum, command, out, outSize);
}

bool UI_GetStickOrGlyphName(int localClientNum, const char *command, char *out, int outSize)
{
    (void)localClientNum;
    (void)command;
    if (out && outSize > 0)
        out[0] = 0;
    return false;
}

void UI_ApplyBlinkGlyphs(char *text, int size)
{
    // At 12850 ms the remainder is 850 and the swap runs; at 12800 ms it is 800 and the text
    // stays.
    if (SEH_GetCurrentLanguage() == LANGUAGE_KOREAN || Sys_Milliseconds() % 1000 <= 800)
        return;
    for (int i = 0; i < size && text[i]; ++i) {
        if (text[i] == 16)
            text[i] = static_cast<char>(188);
        else if (text[i] == 17)
            text[i] = static_cast<char>(189);
    }
}

const char *UI_StringAlloc(const char *text)
{
    ASSERT(Sys_IsMainThread());
    if (!text)
        return nullptr;
    if (!text[0])
        return "";
    uint32_t hash = 5381;
    // The cast keeps bytes above 127 from being sign-extended. For "a" the hash is 5381 * 33 + 97
    // = 177670, which falls in bucket 1542.
    for (const char *p = text; *p; ++p)
        hash = hash * 33 + static_cast<unsigned char>(*p);
    PooledString **bucket = &s_stringPool[hash % STRING_POOL_HASH_SIZE];
    for (PooledString *s = *bucket; s; s = s->next) {
        if (!strcmp(s->text, text))
            return s->text;
    }
    const int length = static_cast<int>(strlen(text));
    PooledString *s = static_cast<PooledString *>(
        Z_Malloc(static_cast<int>(offsetof(PooledString, text)) + length + 1, "UI_StringAlloc", TRACK_UI));
    // The extra byte is the terminator, already counted in the allocation.
    memcpy(s->text, text, static_cast<size_t>(length) + 1);
    s->next = *bucket;
    *bucket = s;
    return s->text;
}
