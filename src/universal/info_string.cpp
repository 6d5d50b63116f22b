/*
 * Reads and edits strings of the form \key\value\key\value, where the backslash is the sole
 * separator and the leading one is optional for readers. Lookups copy the value into a buffer
 * chosen by thread, while edits work in place in the caller's string. Setting a key removes its
 * old pair and appends the new one at the end, so the order of pairs can change. Lengths are held
 * below limits for a key, a value and the whole string.
 */
#include "universal/info_string.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

// Result buffers of Info_ValueForKey: one pair each for the main, server and render threads.
// The flip index is process-wide and unlocked: a thread may rely on its previous result only
// until its own next call.
static char s_infoValue[3][2][MAX_INFO_VALUE];
static std::atomic<int> s_infoValueIndex;

static_assert(sizeof(s_infoValue) == 49152);

void Info_RegisterStaticBuffers()
{
    track_static_alloc(s_infoValue, sizeof(s_infoValue), "value1", TRACK_MISC);
}

const char *Info_ValueForKey(const char *s, const char *key)
{
    if (!s || !key)
        return "";

    // fetch_xor returns the index before the flip, so the second xor gives the new one: 0 yields
    // 1, then 1 yields 0.
    const int index = s_infoValueIndex.fetch_xor(1, std::memory_order_relaxed) ^ 1;
    int group;
    if (Sys_IsMainThread()) {
        group = 0;
    } else if (Sys_IsServerThread()) {
        group = 1;
    } else {
        ASSERT(Sys_IsRenderThread());
        group = 2;
    }
    char *value = s_infoValue[group][index];

    char pkey[MAX_INFO_KEY];
    if (*s == '\\')
        ++s;
    for (;;) {
        int len = 0;
        // A string that ends inside a key has no value for it, so the search ends with an empty
        // result.
        while (*s != '\\') {
            if (!*s)
                return "";
            if (len >= MAX_INFO_KEY - 1)
                Com_Error(ERR_DROP, "\x15" "Info_ValueForKey: oversize key %d", len + 1);
            pkey[len++] = *s++;
        }
        pkey[len] = 0;
        ++s;

        len = 0;
        // Each value is copied before its key is compared, so the length limit applies to the
        // pairs passed over as well. The last value ends at the string's end.
        while (*s != '\\' && *s) {
            if (len >= MAX_INFO_VALUE - 1)
                Com_Error(ERR_DROP, "\x15" "Info_ValueForKey: oversize key %d", len + 1);
            value[len++] = *s++;
        }
        value[len] = 0;

        // The first match wins and case is ignored, unlike in removal, which compares exactly.
        if (!I_stricmp(key, pkey))
            return value;
        if (!*s)
            return "";
        ++s;
    }
}

// Moves head past one pair, so repeated calls walk the string. At its end both outputs are empty,
// which tells the caller to stop. The buffers must hold the longest key and value with their
// zeros; Info_PairsFit checks a string against those limits.
void Info_NextKeyValue(const char **head, char *keyBuf, char *valBuf)
{
    const char *s = *head;
    if (*s == '\\')
        ++s;
    char *o = keyBuf;
    while (*s && *s != '\\')
        *o++ = *s++;
    *o = 0;
    o = valBuf;
    // A key without a value gives an empty value.
    if (*s == '\\') {
        ++s;
        while (*s && *s != '\\')
            *o++ = *s++;
    }
    *o = 0;
    *head = s;
}

// Removes the first pair whose key equals key exactly. Pairs are compared in place, so keys
// and values of any length are handled.
static void Info_RemoveKeyInternal(char *s, const char *key, int limit, const char *oversizeText)
{
    if ((int)strlen(s) >= limit)
        Com_Error(ERR_DROP, "\x15%s", oversizeText);
    // Such a key can match no pair, since a backslash ends every key.
    if (strchr(key, '\\'))
        return;

    const size_t keyLen = strlen(key);
    for (;;) {
        // Marks the pair's leading backslash, so that the separator goes away together with the
        // pair.
        char *start = s;
        if (*s == '\\')
            ++s;
        const char *pkey = s;
        while (*s != '\\') {
            if (!*s)
                return;
            ++s;
        }
        const size_t pkeyLen = (size_t)(s - pkey);
        ++s;
        while (*s != '\\' && *s)
            ++s;

        // Comparing lengths first keeps rate from matching rate2.
        if (pkeyLen == keyLen && !strncmp(pkey, key, keyLen)) {
            // The ranges overlap, hence memmove; the extra byte is the ending zero. Removing a
            // from \a\1\b\2 leaves \b\2.
            memmove(start, s, strlen(s) + 1);
            return;
        }
        if (!*s)
            return;
    }
}

void Info_RemoveKey(char *s, const char *key)
{
    Info_RemoveKeyInternal(s, key, MAX_INFO_STRING, "Info_RemoveKey: oversize infostring");
}

void Info_RemoveKey_Big(char *s, const char *key)
{
    Info_RemoveKeyInternal(s, key, BIG_INFO_STRING, "Info_RemoveKey_Big: oversize infostring");
}

// A refusal: keys and values can come from outside (user info, console text, packets), so
// the refusal is a printed line on the system channel, never an assertion.
static void Info_Refuse(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void Info_Refuse(const char *fmt, ...)
{
    char text[BIG_INFO_STRING + 256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    Com_Printf(CON_CHANNEL_SYSTEM, "\x15%s", text);
}

// The key is checked before the string is touched, so a refused key leaves the string as it was. s
// must have room for limit bytes.
static void Info_SetValueForKeyInternal(char *s, const char *key, const char *value, int limit, bool big)
{
    ASSERT(value);
    if (!value)
        value = "";

    if ((int)strlen(s) >= limit) {
        Info_Refuse("Info_SetValueForKey: oversize infostring");
        return;
    }

    // Forbidden characters are dropped from the value silently.
    char cleanValue[BIG_INFO_STRING];
    int cleanLen = 0;
    // The limit counts characters read, including dropped ones, so cleanValue can't overflow.
    for (int i = 0; i < limit - 1 && value[i]; ++i) {
        const char c = value[i];
        if (c == '\\' || c == ';' || c == '"')
            continue;
        cleanValue[cleanLen++] = c;
    }
    cleanValue[cleanLen] = 0;

    if (strchr(key, '\\')) {
        Info_Refuse("Can't use keys with a \\\nkey: '%s'\nvalue: '%s'", key, value);
        return;
    }
    if (strchr(key, ';')) {
        Info_Refuse("Can't use keys with a semicolon\nkey: '%s'\nvalue: '%s'", key, value);
        return;
    }
    if (strchr(key, '"')) {
        Info_Refuse("Can't use keys with a \"\nkey: '%s'\nvalue: '%s'", key, value);
        return;
    }

    // From here on the old pair is gone, even if the new one is refused for its length below.
    if (big)
        Info_RemoveKey_Big(s, key);
    else
        Info_RemoveKey(s, key);

    // An empty value, or one made of forbidden characters alone, therefore just deletes the key.
    if (!cleanValue[0])
        return;

    char newPair[BIG_INFO_STRING];
    const int written = snprintf(newPair, (size_t)limit, "\\%s\\%s", key, cleanValue);
    // snprintf returns the full length it wanted, so a result of limit or more means the pair was
    // cut.
    if (written < 0 || written >= limit) {
        Info_Refuse("Info buffer length exceeded, not including key/value pair in response\n");
        return;
    }

    // Leaves room for the ending zero: with a limit of 100, a string of 80 takes a pair of 19 but
    // not of 20.
    if (written + (int)strlen(s) > limit - 1) {
        Info_Refuse("%s string length exceeded\nkey: '%s'\nvalue: '%s'\nInfo string:\n%s\n",
                    big ? "Big info" : "Info", key, value, s);
        return;
    }

    strcat(s, newPair);
}

void Info_SetValueForKey(char *s, const char *key, const char *value)
{
    Info_SetValueForKeyInternal(s, key, value, MAX_INFO_STRING, false);
}

void Info_SetValueForKey_Big(char *s, const char *key, const char *value)
{
    Info_SetValueForKeyInternal(s, key, value, BIG_INFO_STRING, true);
}

// Backslashes are not looked for, since they are the separators.
bool Info_Validate(const char *s)
{
    return !strchr(s, '"') && !strchr(s, ';');
}

bool Info_PairsFit(const char *s)
{
    bool isKey = true;
    int length = 0;
    for (const char *c = s[0] == '\\' ? s + 1 : s; *c; ++c) {
        if (*c == '\\') {
            // Each backslash ends one part and starts the other kind, so the limit alternates
            // between key and value. The longest part allowed is one below its limit, as in
            // Info_ValueForKey.
            isKey = !isKey;
            length = 0;
        } else if (++length > (isKey ? MAX_INFO_KEY : MAX_INFO_VALUE) - 1) {
            return false;
        }
    }
    return true;
}
