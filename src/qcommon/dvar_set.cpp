// Dvar values: text forms, domains, the one setter every change goes through, resets,
// flags and the change callbacks.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/dvar_local.h"
#include "universal/com_memory.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

uint32_t dvar_modifiedFlags;

// Starts above 0, which a thread's server-info cache holds while it has none.
static std::atomic<uint32_t> s_infoChanges{1};

// While false, Dvar_CanSetConfigDvar turns down config dvars on the main thread and Dvar_AddFlags
// refuses DVAR_CONFIG.
static bool s_configBlockOpen;
// While true, Dvar_MarkSetCommand turns the value a set command leaves behind into the reset
// value.
static bool s_setCommandMarking;

// Ties one dvar to one callback. A change only raises pending; the call itself waits for
// Dvar_DoModifiedCallbacks, so several changes in between lead to a single call.
struct DvarCallbackRecord {
    bool pending;
    void (*callback)(const dvar_t *);
    const dvar_t *dvar;
};
static DvarCallbackRecord s_dvarCallbackPool[DVAR_CALLBACK_COUNT];
// Records below this index are in use. They are filled in order and not removed one by one;
// Dvar_ResetCallbacks drops them all together.
static int s_dvarCallbackCount;

// String slots

static DvarValue *Dvar_OtherSlot(dvar_t *dvar, DvarValue *slot, int which)
{
    // Counts the slots in this order and passes over the given one: for the latched slot, 0 gives
    // current and 1 gives reset. The slot has to be one of this dvar's own.
    DvarValue *slots[3] = {&dvar->current, &dvar->latched, &dvar->reset};
    int found = 0;
    for (DvarValue *s : slots) {
        if (s == slot)
            continue;
        if (found++ == which)
            return s;
    }
    return nullptr;
}

// The acquire load pairs with the release half of the increments: a reader that sees a new count
// also sees the value stored before it was counted.
uint32_t Dvar_InfoChanges()
{
    return s_infoChanges.load(std::memory_order_acquire);
}

void Dvar_NoteInfoChange()
{
    // 0 is skipped: it stands for no cache.
    if (s_infoChanges.fetch_add(1, std::memory_order_acq_rel) + 1 == 0)
        s_infoChanges.fetch_add(1, std::memory_order_acq_rel);
}

// Keeps the rule that slots with equal text hold the same pointer. Say current and latched share
// "a" and reset holds "b". Storing "b" in current takes over reset's pointer and leaves "a" alone,
// since latched still uses it; storing "b" in latched next finds no other user of "a" and releases
// it.
static void Dvar_StoreValue(dvar_t *dvar, DvarValue *slot, DvarValue value)
{
    if (dvar->type != DVAR_TYPE_STRING) {
        *slot = value;
        return;
    }
    // A null string is stored as empty text, so a string slot is not null after a store.
    const char *text = value.string ? value.string : "";
    const char *old = slot->string;
    const char *other0 = Dvar_OtherSlot(dvar, slot, 0)->string;
    const char *other1 = Dvar_OtherSlot(dvar, slot, 1)->string;
    const char *chosen = nullptr;
    // The old text is tried first, so storing an equal text keeps the pointer and neither copies
    // nor frees.
    if (old && std::strcmp(old, text) == 0)
        chosen = old;
    else if (other0 && std::strcmp(other0, text) == 0)
        chosen = other0;
    else if (other1 && std::strcmp(other1, text) == 0)
        chosen = other1;
    else
        chosen = CopyString(text);
    slot->string = chosen;
    // Compares pointers, not texts: the question is whether another slot still holds this very
    // copy. It comes after the new text was compared and copied, because that text may be the old
    // copy itself.
    if (old && old != chosen && old != other0 && old != other1)
        FreeString(old);
}

// Only the current slot of a server-info dvar is counted, as the latched and reset values do not
// change what the dvar currently says.
void Dvar_AssignValue(dvar_t *dvar, DvarValue *slot, DvarValue value)
{
    Dvar_StoreValue(dvar, slot, value);
    // Counted once the value is in place, so a cache built from the old one never keeps the new count.
    if (slot == &dvar->current && (dvar->flags & DVAR_SERVERINFO))
        Dvar_NoteInfoChange();
}

// Has to run while the type still says string; once the type is changed, the pointers would no
// longer be recognised and their copies would stay allocated.
void Dvar_FreeStringValues(dvar_t *dvar)
{
    if (dvar->type != DVAR_TYPE_STRING)
        return;
    const char *strings[3] = {dvar->current.string, dvar->latched.string, dvar->reset.string};
    for (int i = 0; i < 3; ++i) {
        if (!strings[i])
            continue;
        // Slots may share one copy, so a pointer already met in an earlier slot is skipped;
        // releasing it for each slot would free it more than once.
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen = seen || strings[j] == strings[i];
        if (!seen)
            FreeString(strings[i]);
    }
    // Cleared so that a later store sees no old text and does not compare with or release a freed
    // copy.
    dvar->current.string = nullptr;
    dvar->latched.string = nullptr;
    dvar->reset.string = nullptr;
}

// Text forms

static DvarValue ZeroValue()
{
    DvarValue value;
    // Callers fill in just the member of their type. Clearing the whole value first gives the
    // remaining bytes a known content when the value is copied or compared.
    std::memset(&value, 0, sizeof(value));
    return value;
}

// Formats value by the dvar's type; value need not be one of its slots, which lets the setter
// print a value it is about to refuse. String and enum results point at the existing text instead
// of a formatted copy.
const char *Dvar_ValueToString(const dvar_t *dvar, DvarValue value)
{
    ASSERT(dvar);
    if (!dvar)
        return "";
    switch (dvar->type) {
    case DVAR_TYPE_BOOL:
        return value.enabled ? "1" : "0";
    case DVAR_TYPE_FLOAT:
        // %g keeps six significant digits, so the text can be less exact than the value: 0.1234567
        // prints as 0.123457.
        return va("%g", value.value);
    case DVAR_TYPE_FLOAT_2:
        return va("%g %g", value.vector[0], value.vector[1]);
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_LINEAR_COLOR_RGB:
    case DVAR_TYPE_COLOR_XYZ:
        return va("%g %g %g", value.vector[0], value.vector[1], value.vector[2]);
    case DVAR_TYPE_FLOAT_4:
        return va("%g %g %g %g", value.vector[0], value.vector[1], value.vector[2], value.vector[3]);
    case DVAR_TYPE_INT:
        return va("%i", value.integer);
    case DVAR_TYPE_INT64:
        return va("%lli", static_cast<long long>(value.integer64));
    case DVAR_TYPE_ENUM: {
        const DvarLimits &d = dvar->domain;
        // Index 0 passes the domain check even for an empty list, so a valid enum value can still
        // have no name; it reads as empty text.
        if (!d.enumeration.strings || value.integer < 0 || value.integer >= d.enumeration.stringCount)
            return "";
        return d.enumeration.strings[value.integer];
    }
    case DVAR_TYPE_STRING:
        return value.string ? value.string : "";
    case DVAR_TYPE_COLOR:
        // Turns bytes back into the 0 to 1 range that parsing expects. Byte 128 prints as
        // 0.501961, which Dvar_ColorByte rounds to 128 again.
        return va("%g %g %g %g", value.color[0] / 255.0f, value.color[1] / 255.0f, value.color[2] / 255.0f,
                  value.color[3] / 255.0f);
    default:
        return "";
    }
}

// Tries a full name in any case, then an index, then the start of a name. With the names "640x480"
// and "800x600", "1" gives index 1, while "800" is too large for an index and matches the start of
// the second name, also 1. Text that is not all digits has to match a full name: "800x" is
// invalid.
int Dvar_StringToEnum(const DvarLimits *domain, const char *string)
{
    const int count = domain->enumeration.stringCount;
    const char **names = domain->enumeration.strings;
    for (int i = 0; i < count; ++i) {
        if (I_stricmp(string, names[i]) == 0)
            return i;
    }
    // Empty text stands for the first entry, unless the loop above found an entry with an empty
    // name.
    if (!string[0])
        return 0;
    int value = 0;
    for (const char *p = string; *p; ++p) {
        // A minus sign or a letter ends the search here, so negative indexes cannot come out and
        // the match on a name's start below is reached by digits only.
        if (*p < '0' || *p > '9')
            return DVAR_INVALID_ENUM_INDEX;
        // Stops before int overflows: up to 100000000 the next step gives at most 1000000009, and
        // anything above sticks at INT_MAX, which is then no index below count.
        value = value > 100000000 ? INT_MAX : value * 10 + (*p - '0');
    }
    if (value < count)
        return value;
    const int len = static_cast<int>(std::strlen(string));
    // The first entry that begins with the digits wins, so the order of the list decides between
    // several matches.
    for (int i = 0; i < count; ++i) {
        if (I_strnicmp(string, names[i], len) == 0)
            return i;
    }
    return DVAR_INVALID_ENUM_INDEX;
}

// Components the text does not give stay 0: "1 2" read as three components gives 1 2 0. The format
// decides how many are written, but four addresses are formed whatever count is, so out needs room
// for four floats.
static void Dvar_ScanVector(const char *string, const char *format, float *out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = 0.0f;
    std::sscanf(string, format, &out[0], &out[1], &out[2], &out[3]);
}

// Clamps to 0 to 1, then rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, and 2.0 is
// clamped to 1.0 and becomes 255. Without the clamp the cast could wrap around.
static uint8_t Dvar_ColorByte(float component)
{
    component = std::clamp(component, 0.0f, 1.0f);
    return static_cast<uint8_t>(static_cast<int>(component * 255.0f + 0.5f));
}

// A number ends its word: words after it (a switch after "+set name value" on the command line)
// are no part of the value, as they never were.
static bool Dvar_EndsWord(const char *end)
{
    return !*end || std::isspace(static_cast<unsigned char>(*end));
}

// Guards the looser parsing of Dvar_StringToValue, which would read "12abc" as 12. An integer must
// fill its word: "5 +set" passes because the space ends it, "2.5" stops at the point and fails.
// Empty text fails for the three number types since no character is consumed.
bool Dvar_TextReadsAsType(dvarType_t type, const char *text)
{
    if (type != DVAR_TYPE_INT && type != DVAR_TYPE_INT64 && type != DVAR_TYPE_FLOAT)
        return true;
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an error left by an
    // earlier call would look like a range error here.
    errno = 0;
    if (type == DVAR_TYPE_FLOAT) {
        const double value = std::strtod(text, &end);
        // Infinity and "nan" are refused, and so is a number that fits a double but not a float,
        // such as 1e39.
        return end != text && Dvar_EndsWord(end) && std::isfinite(value) && std::fabs(value) <= FLT_MAX;
    }
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || !Dvar_EndsWord(end) || errno == ERANGE)
        return false;
    // The text is read as 64 bits, so the int range needs its own check: 3000000000 suits an int64
    // dvar but not an int one.
    return type == DVAR_TYPE_INT64 || (value >= INT_MIN && value <= INT_MAX);
}

// The channel applies to the first line only; the domain text goes to the system channel through
// Dvar_PrintDomain. The refused text is masked for a secret dvar, as a mistyped secret is still
// close to the real one.
void Dvar_PrintInvalidValue(const dvar_t *dvar, const char *text, dvarType_t type, DvarLimits domain,
                            conChannel_t channel)
{
    Com_Printf(channel, "'%s' is not a valid value for dvar '%s'\n", Dvar_PrintableText(dvar, text), dvar->name);
    Dvar_PrintDomain(type, domain);
}

// Parses without checking ranges; the domain serves only to look up enum names. Callers check
// number text with Dvar_TextReadsAsType beforehand, and Dvar_SetVariant checks the range
// afterwards.
DvarValue Dvar_StringToValue(dvarType_t type, DvarLimits domain, const char *string)
{
    ASSERT(string);
    if (!string)
        string = "";
    DvarValue value = ZeroValue();
    switch (type) {
    case DVAR_TYPE_BOOL:
        // Any number but 0 is true, and a word such as "true" reads as 0 and so gives false.
        value.enabled = std::atoi(string) != 0;
        break;
    case DVAR_TYPE_FLOAT:
        value.value = static_cast<float>(std::atof(string));
        break;
    case DVAR_TYPE_FLOAT_2:
        Dvar_ScanVector(string, "%g %g", value.vector, 2);
        break;
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_LINEAR_COLOR_RGB:
    case DVAR_TYPE_COLOR_XYZ:
        // Accepts both the bare form "1 0.5 0" and the bracketed form "(1, 0.5, 0)"; the first
        // character picks the format.
        Dvar_ScanVector(string, string[0] == '(' ? "( %g, %g, %g )" : "%g %g %g", value.vector, 3);
        break;
    case DVAR_TYPE_FLOAT_4:
        Dvar_ScanVector(string, "%g %g %g %g", value.vector, 4);
        break;
    case DVAR_TYPE_INT:
        value.integer = std::atoi(string);
        break;
    case DVAR_TYPE_INT64:
        value.integer64 = I_atoi64(string);
        break;
    case DVAR_TYPE_ENUM:
        // May be DVAR_INVALID_ENUM_INDEX, which the caller has to handle before using it as an
        // index.
        value.integer = Dvar_StringToEnum(&domain, string);
        break;
    case DVAR_TYPE_STRING:
        // Points at the caller's text, which must stay alive until the value has been stored.
        value.string = string;
        break;
    case DVAR_TYPE_COLOR: {
        float c[4];
        Dvar_ScanVector(string, "%g %g %g %g", c, 4);
        for (int i = 0; i < 4; ++i)
            value.color[i] = Dvar_ColorByte(c[i]);
        break;
    }
    default:
        break;
    }
    return value;
}

// Number of float components, 0 for types that are not float vectors. DVAR_TYPE_COLOR counts as 0
// too, since it holds four bytes. Callers use the 0 to tell vectors from the rest.
static int Dvar_ComponentCount(dvarType_t type)
{
    switch (type) {
    case DVAR_TYPE_FLOAT_2:
        return 2;
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_LINEAR_COLOR_RGB:
    case DVAR_TYPE_COLOR_XYZ:
        return 3;
    case DVAR_TYPE_FLOAT_4:
        return 4;
    default:
        return 0;
    }
}

// Compares exactly, with no tolerance for floats and with case for strings. Both values must be of
// the given type, as only that type's member is read.
bool Dvar_ValuesEqual(dvarType_t type, DvarValue val0, DvarValue val1)
{
    switch (type) {
    case DVAR_TYPE_BOOL:
        return val0.enabled == val1.enabled;
    case DVAR_TYPE_FLOAT:
        return val0.value == val1.value;
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
    case DVAR_TYPE_LINEAR_COLOR_RGB:
    case DVAR_TYPE_COLOR_XYZ:
        for (int i = 0; i < Dvar_ComponentCount(type); ++i) {
            if (val0.vector[i] != val1.vector[i])
                return false;
        }
        return true;
    case DVAR_TYPE_INT:
    case DVAR_TYPE_ENUM:
    case DVAR_TYPE_COLOR:
        // A color's four bytes are compared in one go through the integer.
        return val0.integer == val1.integer;
    case DVAR_TYPE_INT64:
        return val0.integer64 == val1.integer64;
    case DVAR_TYPE_STRING:
        ASSERT(val0.string);
        ASSERT(val1.string);
        if (!val0.string || !val1.string)
            return val0.string == val1.string;
        return std::strcmp(val0.string, val1.string) == 0;
    default:
        return false;
    }
}

// Both ends of a range belong to the domain. Types without limits, such as strings and colors, are
// accepted as they are.
bool Dvar_ValueInDomain(dvarType_t type, DvarValue value, DvarLimits domain)
{
    switch (type) {
    case DVAR_TYPE_BOOL:
        ASSERT(value.enabled == 0 || value.enabled == 1);
        return true;
    case DVAR_TYPE_FLOAT:
        return value.value >= domain.value.min && value.value <= domain.value.max;
    case DVAR_TYPE_INT:
        return value.integer >= domain.integer.min && value.integer <= domain.integer.max;
    case DVAR_TYPE_INT64:
        return value.integer64 >= domain.integer64.min && value.integer64 <= domain.integer64.max;
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
    case DVAR_TYPE_LINEAR_COLOR_RGB:
    case DVAR_TYPE_COLOR_XYZ:
        for (int i = 0; i < Dvar_ComponentCount(type); ++i) {
            // Written as a negated "inside" test so that a NaN component, for which both
            // comparisons are false, is refused.
            if (!(value.vector[i] >= domain.vector.min && value.vector[i] <= domain.vector.max))
                return false;
        }
        return true;
    case DVAR_TYPE_ENUM:
        // Index 0 is accepted even when the list is empty, so an enum dvar without names still has
        // a legal value.
        return (value.integer >= 0 && value.integer < domain.enumeration.stringCount) || value.integer == 0;
    default:
        return true;
    }
}

// Numbers move to the nearest limit, while an enum outside its list falls back to resetValue,
// because a neighbouring index would mean something unrelated. std::clamp requires min to be no
// greater than max, so the domain must be well ordered.
DvarValue Dvar_ClampValueToDomain(dvarType_t type, DvarValue value, DvarValue resetValue, DvarLimits domain)
{
    switch (type) {
    case DVAR_TYPE_BOOL:
        value.enabled = value.enabled != 0;
        break;
    case DVAR_TYPE_FLOAT:
        value.value = std::clamp(value.value, domain.value.min, domain.value.max);
        break;
    case DVAR_TYPE_INT:
        value.integer = std::clamp(value.integer, domain.integer.min, domain.integer.max);
        break;
    case DVAR_TYPE_INT64:
        value.integer64 = std::clamp(value.integer64, domain.integer64.min, domain.integer64.max);
        break;
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
    case DVAR_TYPE_LINEAR_COLOR_RGB:
    case DVAR_TYPE_COLOR_XYZ:
        for (int i = 0; i < Dvar_ComponentCount(type); ++i)
            value.vector[i] = std::clamp(value.vector[i], domain.vector.min, domain.vector.max);
        break;
    case DVAR_TYPE_ENUM:
        if (!Dvar_ValueInDomain(type, value, domain))
            value.integer = resetValue.integer;
        break;
    default:
        break;
    }
    return value;
}

// Picks the wording by which ends are open. With only the lower end open the upper limit is
// printed: a maximum of 10 gives "Domain is any number 10 or smaller". The range format takes the
// minimum first and then the maximum.
static void Dvar_DomainText(char *out, int size, const char *any, const char *smaller, const char *bigger,
                            const char *range, bool openMin, bool openMax, const char *minText, const char *maxText)
{
    if (openMin && openMax)
        I_snprintf(out, size, "%s", any);
    else if (openMin)
        I_snprintf(out, size, smaller, maxText);
    else if (openMax)
        I_snprintf(out, size, bigger, minText);
    else
        I_snprintf(out, size, range, minText, maxText);
}

// The line count covers the enum entries written below the heading and is 0 for the other types.
// outLineCount may be null.
const char *Dvar_DomainToStringLines(dvarType_t type, DvarLimits domain, char *outBuffer, int outBufferLen,
                                     int *outLineCount)
{
    ASSERT(outBuffer);
    ASSERT(outBufferLen > 0);
    if (outLineCount)
        *outLineCount = 0;
    if (!outBuffer || outBufferLen <= 0)
        return outBuffer;
    outBuffer[0] = 0;
    char minText[64];
    char maxText[64];
    switch (type) {
    case DVAR_TYPE_BOOL:
        I_snprintf(outBuffer, outBufferLen, "Domain is 0 or 1");
        break;
    case DVAR_TYPE_FLOAT:
        I_snprintf(minText, sizeof(minText), "%g", domain.value.min);
        I_snprintf(maxText, sizeof(maxText), "%g", domain.value.max);
        // A limit counts as open only when it equals the type's extreme value exactly; any other
        // number is printed as a limit.
        Dvar_DomainText(outBuffer, outBufferLen, "Domain is any number", "Domain is any number %s or smaller",
                        "Domain is any number %s or bigger", "Domain is any number from %s to %s",
                        domain.value.min == -FLT_MAX, domain.value.max == FLT_MAX, minText, maxText);
        break;
    case DVAR_TYPE_INT:
        I_snprintf(minText, sizeof(minText), "%i", domain.integer.min);
        I_snprintf(maxText, sizeof(maxText), "%i", domain.integer.max);
        Dvar_DomainText(outBuffer, outBufferLen, "Domain is any integer", "Domain is any integer %s or smaller",
                        "Domain is any integer %s or bigger", "Domain is any integer from %s to %s",
                        domain.integer.min == INT_MIN, domain.integer.max == INT_MAX, minText, maxText);
        break;
    case DVAR_TYPE_INT64:
        I_snprintf(minText, sizeof(minText), "%lli", static_cast<long long>(domain.integer64.min));
        I_snprintf(maxText, sizeof(maxText), "%lli", static_cast<long long>(domain.integer64.max));
        Dvar_DomainText(outBuffer, outBufferLen, "Domain is any integer", "Domain is any integer %s or smaller",
                        "Domain is any integer %s or bigger", "Domain is any integer from %s to %s",
                        domain.integer64.min == INT64_MIN, domain.integer64.max == INT64_MAX, minText, maxText);
        break;
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
    case DVAR_TYPE_LINEAR_COLOR_RGB:
    case DVAR_TYPE_COLOR_XYZ: {
        const int n = Dvar_ComponentCount(type);
        const bool openMin = domain.vector.min == -FLT_MAX;
        const bool openMax = domain.vector.max == FLT_MAX;
        if (openMin && openMax)
            I_snprintf(outBuffer, outBufferLen, "Domain is any %iD vector", n);
        else if (openMin)
            I_snprintf(outBuffer, outBufferLen, "Domain is any %iD vector with components %g or smaller", n,
                       domain.vector.max);
        else if (openMax)
            I_snprintf(outBuffer, outBufferLen, "Domain is any %iD vector with components %g or bigger", n,
                       domain.vector.min);
        else
            I_snprintf(outBuffer, outBufferLen, "Domain is any %iD vector with components from %g to %g", n,
                       domain.vector.min, domain.vector.max);
        break;
    }
    case DVAR_TYPE_ENUM: {
        int pos = 0;
        I_snprintfAppend(outBuffer, outBufferLen, &pos, "Domain is one of the following:");
        int lines = 0;
        for (int i = 0; i < domain.enumeration.stringCount; ++i) {
            const int before = pos;
            I_snprintfAppend(outBuffer, outBufferLen, &pos, "\n  %2i: %s", i, domain.enumeration.strings[i]);
            // No progress, or a full buffer, means this entry may be cut short, so it is not
            // counted and the listing ends.
            if (pos <= before || pos >= outBufferLen - 1)
                break;
            ++lines;
        }
        if (outLineCount)
            *outLineCount = lines;
        break;
    }
    case DVAR_TYPE_STRING:
        I_snprintf(outBuffer, outBufferLen, "Domain is any text");
        break;
    case DVAR_TYPE_COLOR:
        I_snprintf(outBuffer, outBufferLen, "Domain is any 4-component color, in RGBA format");
        break;
    default:
        break;
    }
    outBuffer[outBufferLen - 1] = 0;
    return outBuffer;
}

const char *Dvar_DomainToString(dvarType_t type, DvarLimits domain, char *outBuffer, int outBufferLen)
{
    return Dvar_DomainToStringLines(type, domain, outBuffer, outBufferLen, nullptr);
}

void Dvar_PrintDomain(dvarType_t type, DvarLimits domain)
{
    char text[1024];
    Dvar_DomainToString(type, domain, text, sizeof(text));
    Com_Printf(CON_CHANNEL_SYSTEM, "  %s\n", text);
}

// Setting

bool Dvar_CanSetConfigDvar(const dvar_t *dvar)
{
    // False only for a config dvar touched on the main thread while the block is closed. Null and
    // calls from other threads pass.
    return !(dvar && (dvar->flags & DVAR_CONFIG) && Sys_IsMainThread() && !s_configBlockOpen);
}

static void Dvar_SetLatchedValue(dvar_t *dvar, DvarValue value)
{
    Dvar_AssignValue(dvar, &dvar->latched, value);
}

// Raises the pending mark and leaves the call to Dvar_DoModifiedCallbacks, so a callback does not
// run in the middle of a set. The flag saves dvars without a callback the search through the
// records.
static void Dvar_FlagCallback(dvar_t *dvar)
{
    if (!(dvar->flags & DVAR_HAS_CALLBACK))
        return;
    for (int i = 0; i < s_dvarCallbackCount; ++i) {
        if (s_dvarCallbackPool[i].dvar == dvar) {
            s_dvarCallbackPool[i].pending = true;
            return;
        }
    }
    ASSERT_MSG(false,
               "dvar %s has DVAR_HAS_CALLBACK set, but we didn't find a callback for them in s_dvarCallbackPool\n",
               dvar->name);
}

// Checks come in a fixed order: domain, then protections by source, then latching, then whether
// the value differs at all. Only a value that gets through all of them replaces the current one
// and marks the dvar as modified. Internal sets skip protections and latching but not the domain
// check.
void Dvar_SetVariant(dvar_t *dvar, DvarValue value, DvarSetSource source)
{
    ASSERT(dvar);
    if (!dvar)
        return;
    ASSERT(dvar->name);
    if (!dvar->name || !dvar->name[0])
        return;

    // Only reports: the function carries on and the value can still be set.
    if (!Dvar_CanSetConfigDvar(dvar))
        Com_PrintError(CON_CHANNEL_SYSTEM,
                       "Setting config Dvar %s outside of config block - Will not happen in ship builds\n",
                       dvar->name);

    // Logged before the checks below, so the log shows attempted changes, including ones that are
    // then refused.
    if (Com_IsLogOpen() && !Dvar_ValuesEqual(dvar->type, dvar->current, value))
        Com_Printf(CON_CHANNEL_LOGFILEONLY, "      dvar set %s %s\n", dvar->name,
                   Dvar_PrintableText(dvar, Dvar_ValueToString(dvar, value)));

    if (!Dvar_ValueInDomain(dvar->type, value, dvar->domain)) {
        Dvar_PrintInvalidValue(dvar, Dvar_ValueToString(dvar, value), dvar->type, dvar->domain, CON_CHANNEL_ERROR);
        if (dvar->type == DVAR_TYPE_ENUM) {
            ASSERT(((Dvar_ValueInDomain( dvar->type, dvar->reset, dvar->domain ))));
            // An enum outside its list is replaced by the reset value, while other types keep
            // their current one. The test on the reset value also ends the recursion: the inner
            // call passes the domain check and cannot come back here.
            if (Dvar_ValueInDomain(dvar->type, dvar->reset, dvar->domain))
                Dvar_SetVariant(dvar, dvar->reset, source);
        }
        return;
    }

    if (source == DVAR_SOURCE_EXTERNAL || source == DVAR_SOURCE_SCRIPT) {
        // Going back to the reset value is allowed even for protected dvars. With a reset value of
        // 1 and a current value of 5, a console set to 1 passes on a cheat dvar, and a set to 2 is
        // refused unless cheats are allowed.
        if (!Dvar_ValuesEqual(dvar->type, value, dvar->reset)) {
            if (dvar->flags & DVAR_READ_ONLY) {
                Com_Printf(CON_CHANNEL_ERROR, "%s is read only.\n", dvar->name);
                return;
            }
            if (dvar->flags & DVAR_WRITE_PROTECTED) {
                Com_Printf(CON_CHANNEL_ERROR, "%s is write protected.\n", dvar->name);
                return;
            }
            if ((dvar->flags & DVAR_CHEAT) && !Dvar_AreCheatsAllowed()) {
                Com_Printf(CON_CHANNEL_ERROR, "%s is cheat protected.\n", dvar->name);
                return;
            }
        }
        // The new value waits in the latched slot and the current one stays until
        // Dvar_MakeLatchedValueCurrent. The message is left out when the latched value equals the
        // current one, since then nothing is waiting.
        if (dvar->flags & DVAR_LATCHED) {
            Dvar_SetLatchedValue(dvar, value);
            if (!Dvar_ValuesEqual(dvar->type, dvar->latched, dvar->current))
                Com_Printf(CON_CHANNEL_SYSTEM, "%s will be changed upon restarting.\n", dvar->name);
            return;
        }
    } else if (source == DVAR_SOURCE_DEFERRED && (dvar->flags & DVAR_DEFERRED_LATCH)) {
        Dvar_SetLatchedValue(dvar, value);
        return;
    }

    // Nothing changes, so neither modified nor the callback is raised. The latched slot is still
    // brought back to the current value, which drops a change that was waiting there.
    if (Dvar_ValuesEqual(dvar->type, dvar->current, value)) {
        Dvar_SetLatchedValue(dvar, dvar->current);
        return;
    }

    g_dvar_modifiedFlags |= dvar->flags;

    if (dvar->type == DVAR_TYPE_STRING) {
        ASSERT(((value.string != dvar->current.string || value.string == dvar->latched.string || value.string == dvar->reset.string)));
        // The text may live in a value slot that is about to change: keep a reference meanwhile.
        const char *held = CopyString(value.string ? value.string : "");
        DvarValue heldValue = value;
        heldValue.string = held;
        // The reference held above matters when a caller passes one of the dvar's own slots, as
        // Dvar_Reset does with the reset value.
        Dvar_AssignValue(dvar, &dvar->current, heldValue);
        // Finds equal text in the current slot, so both slots end up on one pointer.
        Dvar_AssignValue(dvar, &dvar->latched, dvar->current);
        FreeString(held);
    } else {
        dvar->current = value;
        dvar->latched = value;
    }

    dvar->modified = true;
    // Comes after the new value is in place; the callback gets only the dvar and reads the value
    // from it when it runs.
    Dvar_FlagCallback(dvar);
}

static bool Dvar_TypeAccepts(const dvar_t *dvar, dvarType_t type)
{
    if (dvar->type == type)
        return true;
    // Vector types with the same number of components are interchangeable, such as a three-float
    // vector and an XYZ color. The first test is needed because scalars all count 0, which would
    // otherwise make an int match a float.
    if (Dvar_ComponentCount(type) && Dvar_ComponentCount(type) == Dvar_ComponentCount(dvar->type))
        return true;
    if (type == DVAR_TYPE_STRING && dvar->type == DVAR_TYPE_ENUM)
        return true;
    // An external dvar was made from text before its type was known, so it takes a value of any
    // type.
    return (dvar->flags & DVAR_EXTERNAL) != 0;
}

// Common end of the typed setters. They pass the value twice, as a typed value and as text, so
// that a dvar of another type can parse the text by its own rules: an int 3 sent to a string dvar
// becomes "3". A type mismatch is asserted but still handled.
static void Dvar_SetTyped(const dvar_t *constDvar, dvarType_t type, DvarValue value, const char *asText,
                          DvarSetSource source)
{
    ASSERT(constDvar);
    if (!constDvar)
        return;
    dvar_t *dvar = const_cast<dvar_t *>(constDvar);
    ASSERT_MSG(Dvar_TypeAccepts(dvar, type), "Dvar %s is a %s, not a %s", dvar->name, Dvar_TypeName(dvar->type),
               Dvar_TypeName(type));
    // A value of another shape (a script's dvar of another type) would be read as this type's
    // bytes: it is taken as its text.
    const int components = Dvar_ComponentCount(type);
    if (dvar->type != type && !(components && components == Dvar_ComponentCount(dvar->type))) {
        Dvar_SetFromStringFromSource(dvar, asText, source);
        return;
    }
    Dvar_SetVariant(dvar, value, source);
}

// The text given along is "1" or "0", which number, string and bool dvars can all read.
void Dvar_SetBoolFromSource(const dvar_t *dvar, bool value, DvarSetSource source)
{
    DvarValue v = ZeroValue();
    v.enabled = value;
    Dvar_SetTyped(dvar, DVAR_TYPE_BOOL, v, value ? "1" : "0", source);
}

void Dvar_SetIntFromSource(const dvar_t *dvar, int value, DvarSetSource source)
{
    DvarValue v = ZeroValue();
    v.integer = value;
    Dvar_SetTyped(dvar, DVAR_TYPE_INT, v, va("%i", value), source);
}

void Dvar_SetInt64FromSource(const dvar_t *dvar, int64_t value, DvarSetSource source)
{
    DvarValue v = ZeroValue();
    v.integer64 = value;
    Dvar_SetTyped(dvar, DVAR_TYPE_INT64, v, va("%lli", static_cast<long long>(value)), source);
}

void Dvar_SetFloatFromSource(const dvar_t *dvar, float value, DvarSetSource source)
{
    DvarValue v = ZeroValue();
    v.value = value;
    Dvar_SetTyped(dvar, DVAR_TYPE_FLOAT, v, va("%g", value), source);
}

void Dvar_SetVec2FromSource(const dvar_t *dvar, float x, float y, DvarSetSource source)
{
    DvarValue v = ZeroValue();
    v.vector[0] = x;
    v.vector[1] = y;
    Dvar_SetTyped(dvar, DVAR_TYPE_FLOAT_2, v, va("%g %g", x, y), source);
}

void Dvar_SetVec3FromSource(const dvar_t *dvar, float x, float y, float z, DvarSetSource source)
{
    DvarValue v = ZeroValue();
    v.vector[0] = x;
    v.vector[1] = y;
    v.vector[2] = z;
    Dvar_SetTyped(dvar, DVAR_TYPE_FLOAT_3, v, va("%g %g %g", x, y, z), source);
}

void Dvar_SetVec4FromSource(const dvar_t *dvar, float x, float y, float z, float w, DvarSetSource source)
{
    DvarValue v = ZeroValue();
    v.vector[0] = x;
    v.vector[1] = y;
    v.vector[2] = z;
    v.vector[3] = w;
    Dvar_SetTyped(dvar, DVAR_TYPE_FLOAT_4, v, va("%g %g %g %g", x, y, z, w), source);
}

// Enum dvars go straight to the text path, because the string is a name to look up and not a value
// to store. A null value leaves the dvar unchanged.
void Dvar_SetStringFromSource(const dvar_t *dvar, const char *value, DvarSetSource source)
{
    ASSERT(dvar);
    ASSERT(value);
    if (!dvar || !value)
        return;
    if (dvar->type == DVAR_TYPE_ENUM) {
        Dvar_SetFromStringFromSource(dvar, value, source);
        return;
    }
    DvarValue v = ZeroValue();
    v.string = value;
    Dvar_SetTyped(dvar, DVAR_TYPE_STRING, v, value, source);
}

// The typed value is clamped and rounded to bytes, but the text keeps the floats as given. A
// four-float vector dvar therefore receives the components without byte rounding, as a color does
// not count as a vector type.
void Dvar_SetColorFromSource(const dvar_t *dvar, float r, float g, float b, float a, DvarSetSource source)
{
    DvarValue v = ZeroValue();
    v.color[0] = Dvar_ColorByte(r);
    v.color[1] = Dvar_ColorByte(g);
    v.color[2] = Dvar_ColorByte(b);
    v.color[3] = Dvar_ColorByte(a);
    Dvar_SetTyped(dvar, DVAR_TYPE_COLOR, v, va("%g %g %g %g", r, g, b, a), source);
}

// This setter and its siblings below act as the program itself: read-only, write protection, cheat
// protection and latching do not hold them back, but the domain does.
void Dvar_SetBool(const dvar_t *dvar, bool value)
{
    Dvar_SetBoolFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetInt(const dvar_t *dvar, int value)
{
    Dvar_SetIntFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetInt64(const dvar_t *dvar, int64_t value)
{
    Dvar_SetInt64FromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetFloat(const dvar_t *dvar, float value)
{
    Dvar_SetFloatFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetVec2(const dvar_t *dvar, float x, float y)
{
    Dvar_SetVec2FromSource(dvar, x, y, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetVec3(const dvar_t *dvar, float x, float y, float z)
{
    Dvar_SetVec3FromSource(dvar, x, y, z, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetVec4(const dvar_t *dvar, float x, float y, float z, float w)
{
    Dvar_SetVec4FromSource(dvar, x, y, z, w, DVAR_SOURCE_INTERNAL);
}

// Reads four floats from vector, with no check for null.
void Dvar_SetVec4FromVector(const dvar_t *dvar, const float *vector)
{
    Dvar_SetVec4FromSource(dvar, vector[0], vector[1], vector[2], vector[3], DVAR_SOURCE_INTERNAL);
}

void Dvar_SetString(const dvar_t *dvar, const char *value)
{
    Dvar_SetStringFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetColor(const dvar_t *dvar, float r, float g, float b, float a)
{
    Dvar_SetColorFromSource(dvar, r, g, b, a, DVAR_SOURCE_INTERNAL);
}

// An equal value does not reach the setter at all. That differs from a plain Dvar_SetBool, which
// would overwrite a waiting latched value with the current one. A null dvar is ignored, here and
// in the siblings below.
void Dvar_SetBoolIfChanged(const dvar_t *dvar, bool value)
{
    if (dvar && Dvar_GetBool(dvar) != value)
        Dvar_SetBool(dvar, value);
}

void Dvar_SetIntIfChanged(const dvar_t *dvar, int value)
{
    if (dvar && Dvar_GetInt(dvar) != value)
        Dvar_SetInt(dvar, value);
}

void Dvar_SetFloatIfChanged(const dvar_t *dvar, float value)
{
    if (dvar && Dvar_GetFloat(dvar) != value)
        Dvar_SetFloat(dvar, value);
}

void Dvar_SetStringIfChanged(const dvar_t *dvar, const char *value)
{
    // Compares with case, so a change of capitals alone is still a change.
    if (dvar && value && std::strcmp(Dvar_GetString(dvar), value) != 0)
        Dvar_SetString(dvar, value);
}

// The name matters only when there is no handle. The dvar created then is external, so later sets
// of any type are accepted.
void Dvar_SetStringOrCreate(const dvar_t *dvar, const char *name, const char *value)
{
    if (dvar)
        Dvar_SetStringFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
    else
        Dvar_RegisterString(name, value, DVAR_EXTERNAL, "External Dvar");
}

// Turns text into the dvar's own type and hands it to Dvar_SetVariant. Bad text is treated in two
// ways: for a number type the dvar stays as it is, for an enum the reset value is set instead.
void Dvar_SetFromStringFromSource(const dvar_t *constDvar, const char *text, DvarSetSource source)
{
    ASSERT(constDvar);
    ASSERT(text);
    if (!constDvar || !text)
        return;
    dvar_t *dvar = const_cast<dvar_t *>(constDvar);
    char buffer[1024];
    // Works on a local copy, cut to 1023 characters if longer. A string value points into this
    // buffer, which is enough because Dvar_SetVariant stores its own copy before returning.
    I_strlcpy(buffer, text, sizeof(buffer));
    // A number text that is no value of the dvar's type changes nothing.
    if (!Dvar_TextReadsAsType(dvar->type, buffer)) {
        Dvar_PrintInvalidValue(dvar, buffer, dvar->type, dvar->domain, CON_CHANNEL_ERROR);
        return;
    }
    DvarValue value = Dvar_StringToValue(dvar->type, dvar->domain, buffer);
    if (dvar->type == DVAR_TYPE_ENUM && value.integer == DVAR_INVALID_ENUM_INDEX) {
        Dvar_PrintInvalidValue(dvar, buffer, dvar->type, dvar->domain, CON_CHANNEL_SYSTEM);
        // The reset value still goes through the setter, so protections, latching and callbacks
        // apply to it as to any other value.
        value = dvar->reset;
    }
    Dvar_SetVariant(dvar, value, source);
}

void Dvar_SetFromString(const dvar_t *dvar, const char *text)
{
    Dvar_SetFromStringFromSource(dvar, text, DVAR_SOURCE_INTERNAL);
}

// The flags are used only when the dvar does not exist yet and is created; an existing dvar keeps
// its own. The source likewise matters only for an existing dvar.
void Dvar_SetFromStringByNameFromSource(const char *name, const char *text, DvarSetSource source, uint32_t flags)
{
    ASSERT(name);
    ASSERT(text);
    if (!name || !text)
        return;
    if (const dvar_t *dvar = Dvar_FindByName(name))
        Dvar_SetFromStringFromSource(dvar, text, source);
    else
        Dvar_RegisterExternalFromText(name, text, flags);
}

void Dvar_SetFromStringByName(const char *name, const char *text)
{
    Dvar_SetFromStringByNameFromSource(name, text, DVAR_SOURCE_INTERNAL, 0);
}

// Sets as an external source, so protections and latching apply. Marking comes second because it
// copies the current value and needs the dvar to exist, which the first call may have brought
// about.
void Dvar_SetCommand(const char *name, const char *text)
{
    Dvar_SetFromStringByNameFromSource(name, text, DVAR_SOURCE_EXTERNAL, 0);
    Dvar_MarkSetCommand(name);
}

// Saves the first lookup, but the marking still finds the dvar by name, so name must be that of
// dvar.
void Dvar_SetCommandOn(const dvar_t *dvar, const char *name, const char *text)
{
    Dvar_SetFromStringFromSource(dvar, text, DVAR_SOURCE_EXTERNAL);
    Dvar_MarkSetCommand(name);
}

void Dvar_MarkSetCommand(const char *name)
{
    if (!s_setCommandMarking)
        return;
    dvar_t *dvar = const_cast<dvar_t *>(Dvar_FindByName(name));
    if (!dvar)
        return;
    dvar->flags |= DVAR_SET_BY_CONFIG;
    // Copies what is current after the set, not the text that was asked for, so a refused value
    // does not become the reset value.
    Dvar_AssignValue(dvar, &dvar->reset, dvar->current);
}

void Dvar_SetCommandMarking(bool on)
{
    s_setCommandMarking = on;
}

void Dvar_SetConfigBlockOpen(bool open)
{
    s_configBlockOpen = open;
}

bool Dvar_IsConfigBlockOpen()
{
    return s_configBlockOpen;
}

// Goes through the setter like any other change. From the console or a script, a protected dvar
// can be reset since the value equals its reset value, but a latched dvar only gets it into its
// latched slot.
void Dvar_Reset(const dvar_t *dvar, DvarSetSource source)
{
    ASSERT(dvar);
    if (dvar)
        Dvar_SetVariant(const_cast<dvar_t *>(dvar), dvar->reset, source);
}

// The internal source is essential: as an external set, the value of a latched dvar would only be
// written to the latched slot again.
void Dvar_MakeLatchedValueCurrent(const dvar_t *dvar)
{
    ASSERT(dvar);
    if (dvar)
        Dvar_SetVariant(const_cast<dvar_t *>(dvar), dvar->latched, DVAR_SOURCE_INTERNAL);
}

// A dvar is reset when it has at least one of the mask's bits. The read lock keeps registrations
// that take the write lock from changing the pool during the walk.
void Dvar_ResetDvarsWithFlags(uint32_t mask, DvarSetSource source)
{
    Dvar_LockRead();
    for (int i = 0; i < dvarCount; ++i) {
        if (s_dvarPool[i].flags & mask)
            Dvar_Reset(&s_dvarPool[i], source);
    }
    Dvar_UnlockRead();
}

void Dvar_ResetCheatDvars()
{
    // The internal source makes the reset take effect at once for a cheat dvar that is also
    // latched.
    Dvar_ResetDvarsWithFlags(DVAR_CHEAT, DVAR_SOURCE_INTERNAL);
}

// Changes only what a later reset returns to; the current and latched values stay. The value is
// not checked against the domain here, so the caller must pass one that fits.
void Dvar_ChangeResetValue(const dvar_t *constDvar, DvarValue value)
{
    ASSERT(constDvar);
    if (!constDvar)
        return;
    dvar_t *dvar = const_cast<dvar_t *>(constDvar);
    ASSERT(dvar->flags & DVAR_CHANGEABLE_RESET);
    Dvar_AssignValue(dvar, &dvar->reset, value);
}

void Dvar_AddFlags(const dvar_t *constDvar, uint32_t flags)
{
    ASSERT(constDvar);
    if (!constDvar)
        return;
    dvar_t *dvar = const_cast<dvar_t *>(constDvar);
    // These flags decide who may change a dvar and when, so they cannot be added afterwards
    // through this function.
    uint32_t unaddableFlags = DVAR_WRITE_PROTECTED | DVAR_LATCHED | DVAR_READ_ONLY | DVAR_CHEAT | DVAR_EXTERNAL;
    if (!s_configBlockOpen)
        unaddableFlags |= DVAR_CONFIG;
    ASSERT((((flags & unaddableFlags) == 0)));
    // One forbidden bit refuses the whole request; the permitted bits beside it are not added
    // either.
    if (flags & unaddableFlags)
        return;
    dvar->flags |= flags;
    // The added bits may include DVAR_SERVERINFO, which changes which dvars the info string holds.
    Dvar_NoteInfoChange();
}

// The list must end with a null pointer. The dvar keeps the pointer and not a copy, so the list
// has to stay alive and in place while the dvar uses it.
void Dvar_UpdateEnumDomain(const dvar_t *constDvar, const char **valueList)
{
    ASSERT(constDvar);
    ASSERT(valueList);
    if (!constDvar || !valueList)
        return;
    dvar_t *dvar = const_cast<dvar_t *>(constDvar);
    ASSERT(dvar->type == DVAR_TYPE_ENUM);
    int count = 0;
    while (valueList[count])
        ++count;
    // The reset index must already fit the new list, because the clamp below falls back to it
    // without a further check.
    ASSERT(dvar->reset.integer == 0 || dvar->reset.integer < count);
    dvar->domain.enumeration.stringCount = count;
    dvar->domain.enumeration.strings = valueList;
    // An index the new list still covers is kept, even if its name is now another. With three
    // names, index 1 stays 1, while index 5 becomes the reset index. This bypasses the setter, so
    // neither modified nor the callback is raised, and a waiting latched value is dropped.
    dvar->current = Dvar_ClampValueToDomain(dvar->type, dvar->current, dvar->reset, dvar->domain);
    dvar->latched = dvar->current;
    // The value's text is the list's.
    Dvar_NoteInfoChange();
}

void Dvar_SetModified(const dvar_t *dvar)
{
    if (dvar)
        const_cast<dvar_t *>(dvar)->modified = true;
}

// Dvar_SetVariant raises the mark on a real change and does not lower it, so code that polls it
// clears it here once it has dealt with the change.
void Dvar_ClearModified(const dvar_t *dvar)
{
    if (dvar)
        const_cast<dvar_t *>(dvar)->modified = false;
}

// Change callbacks

void Dvar_RegisterModifiedCallback(const dvar_t *constDvar, void (*callback)(const dvar_t *))
{
    ASSERT((0 != constDvar));
    if (!constDvar)
        return;
    dvar_t *dvar = const_cast<dvar_t *>(constDvar);
    // A dvar has at most one record: registering again replaces the earlier callback and warns
    // about it, and uses up no further place in the pool.
    DvarCallbackRecord *record = nullptr;
    for (int i = 0; i < s_dvarCallbackCount; ++i) {
        if (s_dvarCallbackPool[i].dvar == dvar) {
            record = &s_dvarCallbackPool[i];
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "Updating callback for dvar %s, check if this is really necessary\n",
                             dvar->name);
            break;
        }
    }
    if (!record) {
        // Only a new dvar needs a free record, so replacing a callback still works when the pool
        // is full.
        if (s_dvarCallbackCount >= DVAR_CALLBACK_COUNT) {
            Com_Error(ERR_FATAL, "Ran out of dvar callbacks, cap is %i", static_cast<int>(DVAR_CALLBACK_COUNT));
            return;
        }
        record = &s_dvarCallbackPool[s_dvarCallbackCount++];
    }
    // Without this flag Dvar_FlagCallback would return before looking for the record.
    dvar->flags |= DVAR_HAS_CALLBACK;
    record->callback = callback;
    record->dvar = dvar;
    // Changes made before the registration do not lead to a call, and registering again drops one
    // that was still waiting.
    record->pending = false;
    Com_DPrintf(CON_CHANNEL_SYSTEM, "Registered callback for %s, %i free callbacks remaining\n", dvar->name,
                DVAR_CALLBACK_COUNT - s_dvarCallbackCount);
}

// Runs the waiting callbacks on the main thread within a time budget in milliseconds, 10 when the
// budget dvar does not exist. Callbacks run with the store's read lock held.
void Dvar_DoModifiedCallbacks()
{
    if (!Dvar_IsSystemActive())
        return;
    ASSERT(Sys_IsMainThread());
    static DvarLookup s_budget{"dvar_maxCallbackTimeMS"};
    const dvar_t *budgetDvar = Dvar_FindCached(&s_budget);
    const int budget = budgetDvar ? Dvar_GetInt(budgetDvar) : 10;
    const int start = Sys_Milliseconds();
    Dvar_LockRead();
    for (int i = 0; i < s_dvarCallbackCount; ++i) {
        DvarCallbackRecord &record = s_dvarCallbackPool[i];
        if (record.pending) {
            // Lowered before the call, so that a callback which changes its own dvar raises the
            // mark again and is called on a later run instead of having the new change erased.
            record.pending = false;
            if (record.callback)
                record.callback(record.dvar);
        }
        // Checked after each record, so a callback is not interrupted and at least one record is
        // handled per run. With a budget of 10, callbacks of 4 and 7 ms reach 11 and stop the
        // loop. Records not reached keep their pending mark for the next run.
        if (Sys_Milliseconds() - start >= budget) {
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "Earlying out of Dvar_DoModifiedCallbacks - out of time after %ims\n",
                             budget);
            break;
        }
    }
    Dvar_UnlockRead();
}

// The dvars keep their DVAR_HAS_CALLBACK flag, and a change to one of them afterwards would fail
// the assertion in Dvar_FlagCallback, so this belongs to the shutdown of the store.
void Dvar_ResetCallbacks()
{
    std::memset(s_dvarCallbackPool, 0, sizeof(s_dvarCallbackPool));
    s_dvarCallbackCount = 0;
}
