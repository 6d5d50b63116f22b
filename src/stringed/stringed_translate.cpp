// Translation of whole messages: control bytes, numbered argument markers, key-binding directives,
// and the UTF-8 letters used to measure display text.
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_values.h"
#include "ui/ui_text.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_gamepad.h"

enum : int {
    TRANSLATE_BUFFER_COUNT = 10,
    BINDING_SIZE = 256,
};

// Results are handed out from this ring, so the pointer SEH_TranslateMessage returns holds its
// text until the tenth call after it reuses the buffer; a caller that keeps the text longer must
// copy it.
static char s_translateBuffers[TRANSLATE_BUFFER_COUNT][TRANSLATED_MESSAGE_SIZE];
static int s_translateBufferIndex;

// A dvar that is not registered counts as off.
static bool SEH_LocDvar(const char *name)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    return dvar && Dvar_GetBool(dvar);
}

// One digit only: "&&12" is marker 1 followed by the character 2. Callers keep p[2] inside the
// text.
static bool SEH_IsMarker(const char *p)
{
    return p[0] == '&' && p[1] == '&' && I_isdigit(p[2]);
}

// out needs TRANSLATED_MESSAGE_SIZE bytes. An unknown token gives false in mode 1, with out
// untouched; otherwise it gives true and the token itself, wrapped as UNLOCALIZED while
// loc_warnings is on.
bool SEH_GetLocalizedTokenReference(const char *token, const char *messageType, char *out, int mode)
{
    if (const char *text = SEH_LookupString(token)) {
        I_strlcpy(out, text, TRANSLATED_MESSAGE_SIZE);
        return true;
    }
    char marked[TRANSLATED_MESSAGE_SIZE];
    if (SEH_LocDvar("loc_warnings")) {
        // loc_warningsAsErrors counts only while loc_warnings is on, and mode 1 skips the error
        // because its caller learns of the failure from the false result.
        if (SEH_LocDvar("loc_warningsAsErrors") && mode != 1)
            Com_Error(ERR_LOCALIZATION, "Could not translate part of %s: \"%s\"", messageType, token);
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not translate part of %s: \"%s\"\n", messageType, token);
        I_snprintf(marked, sizeof(marked), "^1UNLOCALIZED(^7%s^1)^7", token);
    } else {
        I_strlcpy(marked, token, sizeof(marked));
    }
    if (mode == 1)
        return false;
    I_strlcpy(out, marked, TRANSLATED_MESSAGE_SIZE);
    return true;
}

namespace {
// What the segments of one message share. outLength excludes the terminator and stays below
// TRANSLATED_MESSAGE_SIZE; nextArgument is the marker number the next inserted segment looks for,
// from 1 up; pendingMarkers counts the unescaped markers met and not yet replaced.
struct TranslateState {
    char *out;
    int outLength;
    int nextArgument;
    int pendingMarkers;
    bool escapedAnything;
};
} // namespace

// Puts one segment into the output: appended, or in place of the marker of the next argument.
static void SEH_PlaceSegment(TranslateState *state, const char *segment, int segmentLength, const char *messageType,
                             const char *message)
{
    // The first segment finds out empty and is appended as the format. With "&&1 killed &&2" in
    // out, "Bob" takes marker 1 and "Al" marker 2: the length goes from 14 to 14 and then 13, "Bob
    // killed Al".
    if (state->pendingMarkers >= 1 && state->outLength) {
        char *out = state->out;
        for (int i = 0; i + 2 < state->outLength; ++i) {
            if (!SEH_IsMarker(out + i))
                continue;
            const int number = out[i + 2] - '0';
            if (!number) {
                Com_Printf(CON_CHANNEL_SYSTEM, "%s cannot have &&0 as conversion format: \"%s\"\n", messageType,
                           message);
                continue;
            }
            if (number != state->nextArgument)
                continue;
            // The tail moves first, terminator included (the + 1), because the segment can be
            // longer or shorter than the three-character marker it replaces.
            memmove(out + i + segmentLength, out + i + 3, static_cast<size_t>(state->outLength - i - 3) + 1);
            memcpy(out + i, segment, static_cast<size_t>(segmentLength));
            state->outLength += segmentLength - 3;
            ++state->nextArgument;
            --state->pendingMarkers;
            return;
        }
    }
    // No marker takes it (markers out of order, or text before the format): it goes at the end.
    memcpy(state->out + state->outLength, segment, static_cast<size_t>(segmentLength));
    state->outLength += segmentLength;
    state->out[state->outLength] = 0;
}

// One segment; false when mode 1 meets an unknown reference.
static bool SEH_TranslateSegment(TranslateState *state, const char *start, int length, bool translate, bool escaped,
                                 const char *message, const char *messageType, int mode)
{
    char work[TRANSLATED_MESSAGE_SIZE];
    if (length > TRANSLATED_MESSAGE_SIZE - 1)
        length = TRANSLATED_MESSAGE_SIZE - 1;
    memcpy(work, start, static_cast<size_t>(length));
    work[length] = 0;
    if (translate) {
        char translated[TRANSLATED_MESSAGE_SIZE];
        if (!SEH_GetLocalizedTokenReference(work, messageType, translated, mode))
            return false;
        I_strlcpy(work, translated, sizeof(work));
    }

    int segmentLength = static_cast<int>(strlen(work));
    // The test leaves out the three characters a replaced marker would give back, so it holds for
    // both ways of placing the segment. The cut below keeps room for the terminator.
    if (state->outLength + segmentLength >= TRANSLATED_MESSAGE_SIZE) {
        Com_Printf(CON_CHANNEL_SYSTEM, "%s too long when translated: \"%s\"\n", messageType, message);
        if (SEH_LocDvar("loc_warnings") && SEH_LocDvar("loc_warningsAsErrors") && mode != 1)
            Com_Error(ERR_DROP, "%s too long when translated: \"%s\"", messageType, message);
        segmentLength = TRANSLATED_MESSAGE_SIZE - 1 - state->outLength;
        work[segmentLength] = 0;
    }

    // Markers are counted after translation, since a reference shows its markers only in the
    // translated text. The count must be up to date before SEH_PlaceSegment reads it.
    for (int i = 0; i + 2 < segmentLength; ++i) {
        if (!SEH_IsMarker(work + i))
            continue;
        if (escaped) {
            // Overwriting the first '&' hides the marker from SEH_PlaceSegment, so no argument
            // lands in it. SEH_TranslateMessage turns the byte into '%' at the end: "&&1" comes
            // out as "%&1".
            work[i] = LOC_CTRL_ESCAPE;
            state->escapedAnything = true;
        } else {
            ++state->pendingMarkers;
        }
        i += 2;
    }
    SEH_PlaceSegment(state, work, segmentLength, messageType, message);
    return true;
}

// Cuts the message at its control bytes and hands each run of text to SEH_TranslateSegment. Text
// before the first control byte is taken as a reference. Null comes back only in mode 1, for an
// unknown reference, and the ring slot is used up all the same.
const char *SEH_TranslateMessage(const char *message, const char *messageType, int mode)
{
    char *out = s_translateBuffers[s_translateBufferIndex];
    s_translateBufferIndex = (s_translateBufferIndex + 1) % TRANSLATE_BUFFER_COUNT;
    out[0] = 0;

    TranslateState state = {out, 0, 1, 0, false};
    bool translate = true;
    bool escapeNext = false;
    const char *p = message;
    for (;;) {
        const char *start = p;
        while (*p && *p != LOC_CTRL_TRANSLATE && *p != LOC_CTRL_LITERAL && *p != LOC_CTRL_ESCAPE)
            ++p;
        // The escape covers just the run right after it: the mark is taken and cleared here even
        // when that run is empty.
        const bool escaped = escapeNext;
        escapeNext = false;
        if (p > start &&
            !SEH_TranslateSegment(&state, start, static_cast<int>(p - start), translate, escaped, message, messageType,
                                  mode))
            return nullptr;
        if (!*p)
            break;
        // An escape byte directly behind a translate or literal byte applies to the same run. An
        // escape byte alone cuts the text but leaves the translate mode as it was.
        if (*p == LOC_CTRL_TRANSLATE) {
            translate = true;
            ++p;
        } else if (*p == LOC_CTRL_LITERAL) {
            translate = false;
            ++p;
        }
        if (*p == LOC_CTRL_ESCAPE) {
            escapeNext = true;
            ++p;
        }
    }

    if (state.escapedAnything) {
        for (char *c = out; *c; ++c) {
            if (*c == LOC_CTRL_ESCAPE)
                *c = '%';
        }
    }
    return out;
}

// dest needs BINDING_SIZE bytes. The whole directive is tried as a key binding, then the part
// before a ':' as a stick or glyph name, then the fallbacks for gocrouch and primary. If all fail,
// dest gets the KEY_UNBOUND text with the directive in parentheses.
void SEH_GetBindingForDirective(char *dest, int localClientNum, const char *directive)
{
    dest[0] = 0;
    bool found = UI_GetKeyBindingName(localClientNum, directive, dest, BINDING_SIZE) > 0;
    if (!found) {
        char command[BINDING_SIZE];
        I_strlcpy(command, directive, sizeof(command));
        if (char *colon = strchr(command, ':'))
            *colon = 0;
        found = UI_GetStickOrGlyphName(localClientNum, command, dest, BINDING_SIZE);
        if (!found && !I_stricmp(command, "gocrouch")) {
            // The first of these with a key bound supplies the text, so their order is the order
            // of preference.
            static const char *const crouchCommands[] = {"togglecrouch", "+movedown", "+stance"};
            for (const char *alternative : crouchCommands) {
                if (UI_GetKeyBindingName(localClientNum, alternative, dest, BINDING_SIZE) > 0) {
                    found = true;
                    break;
                }
            }
        }
        if (!found && !I_stricmp(command, "primary")) {
            I_strlcpy(dest, GPad_IsActive(localClientNum) ? "^BBUTTON_SELECTCHOICE^" : "^BBUTTON_MOUSE_LEFT^",
                      BINDING_SIZE);
            found = true;
        }
    }
    if (!found) {
        char unbound[BINDING_SIZE];
        I_strlcpy(unbound, SEH_TranslateExeString("KEY_UNBOUND"), sizeof(unbound));
        I_snprintf(dest, BINDING_SIZE, "%s(%s)", unbound, directive);
        return;
    }
    UI_ApplyBlinkGlyphs(dest, BINDING_SIZE);
}

// Replaces the first directive at or after *searchPos, or returns false when there is none. It
// updates *searchPos and *dstLen, so a caller can loop on the same variables; *dstLen must match
// the text exactly on entry.
bool SEH_ReplaceDirective(int *searchPos, char *dstString, int localClientNum, int *dstLen, int size,
                          SEH_DirectiveLookup lookup)
{
    ASSERT(searchPos);
    ASSERT((size <= 1024));
    ASSERT(dstLen);
    ASSERT(*dstLen < 1024);
    ASSERT((*searchPos) <= (*dstLen));
    ASSERT(dstString);
    ASSERT(*dstLen == static_cast<int>(strlen(dstString)));

    char *begin = strstr(dstString + *searchPos, "[{");
    if (!begin)
        return false;
    const char *end = strstr(begin + 2, "}]");
    if (!end)
        Com_Error(ERR_DROP, "No end token to match begin token in string '%s'", dstString);
    const int directiveLength = static_cast<int>(end - (begin + 2));
    if (!directiveLength)
        Com_Error(ERR_DROP, "Directive empty in string '%s'", dstString);

    char directive[BINDING_SIZE];
    // A directive too long for the buffer is cut for the lookup, while directiveLength still
    // covers all of it for the removal.
    I_strlcpy(directive, begin + 2, directiveLength + 1 < BINDING_SIZE ? directiveLength + 1 : BINDING_SIZE);
    char binding[BINDING_SIZE];
    lookup(binding, localClientNum, directive);

    const int bindingLength = static_cast<int>(strlen(binding));
    // The 4 stands for "[{" and "}]". In "Press [{+use}] now" the directive has 4 characters, so 8
    // go; with the binding "F" the length becomes 18 - 8 + 1 = 11.
    const int replacedLength = directiveLength + 4;
    const int newLength = *dstLen - replacedLength + bindingLength;
    if (newLength + 1 > size)
        Com_Error(ERR_DROP, "String too long to add key binding: %s\n", dstString);
    const int at = static_cast<int>(begin - dstString);
    memmove(dstString + at + bindingLength, dstString + at + replacedLength,
            static_cast<size_t>(*dstLen - at - replacedLength) + 1);
    // The search resumes behind the inserted binding, so a binding that itself holds "[{" is not
    // expanded again and the callers' loops come to an end.
    memcpy(dstString + at, binding, static_cast<size_t>(bindingLength));
    *searchPos = at + bindingLength;
    *dstLen = newLength;
    return true;
}

void SEH_LocalizeTextMessage(int localClientNum, const char *message, const char *messageType, char *finalString,
                             int finalSize, SEH_DirectiveLookup lookup)
{
    ASSERT(message);
    ASSERT(finalString);
    // Mode 0 never yields null, so the result can be measured at once.
    const char *translated = SEH_TranslateMessage(message, messageType, 0);
    const int length = static_cast<int>(strlen(translated));
    if (length + 1 > finalSize)
        Com_Error(ERR_DROP, "Translated message too long to process: %s\n", message);
    // The text leaves the shared ring before directives are expanded; from here on finalSize is
    // the limit.
    memcpy(finalString, translated, static_cast<size_t>(length) + 1);
    int searchPos = 0;
    int dstLen = length;
    while (SEH_ReplaceDirective(&searchPos, finalString, localClientNum, &dstLen, finalSize, lookup))
        ;
}

// out needs TRANSLATED_MESSAGE_SIZE bytes. Returns 0 with out untouched when the text does not
// fit, else 1, whether or not it held a directive.
int SEH_ReplaceDirectivesInString(int localClientNum, const char *text, char *out)
{
    const int length = static_cast<int>(strlen(text));
    if (length >= TRANSLATED_MESSAGE_SIZE) {
        Com_PrintWarning(CON_CHANNEL_UI, "Translated string too long to process: %s\n", text);
        return 0;
    }
    memcpy(out, text, static_cast<size_t>(length) + 1);
    int searchPos = 0;
    int dstLen = length;
    while (SEH_ReplaceDirective(&searchPos, out, localClientNum, &dstLen, TRANSLATED_MESSAGE_SIZE))
        ;
    return 1;
}

unsigned int SEH_DecodeLetter(unsigned char b0, unsigned char b1, unsigned char b2, int *lengthOut)
{
    if (b0 < 0x80) {
        *lengthOut = 1;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) {
        *lengthOut = 2;
        // The mask drops the lead byte's marker bits: 0xC3 0xA9 gives 0xC0 | 0x29 = 0xE9.
        return ((b0 << 6) & 0x7FF) | (b1 & 0x3F);
    }
    if ((b0 & 0xF0) == 0xE0) {
        *lengthOut = 3;
        // 0xE2 0x82 0xAC gives 0x2000 | 0x80 | 0x2C = 0x20AC; the outer mask removes the lead
        // byte's high bits.
        return (((b1 << 6) & 0xFFF) | (b2 & 0x3F) | (b0 << 12)) & 0xFFFF;
    }
    *lengthOut = 1;
    // Four-byte leads and stray continuation bytes pass as one letter each, with the byte as its
    // value.
    return b0;
}

unsigned int SEH_ReadCharFromString(const char **cursor)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(*cursor);
    int length = 1;
    // Continuation bytes are only read while the text goes on, and the cursor never passes its end.
    const unsigned char b1 = p[0] ? p[1] : 0;
    const unsigned char b2 = b1 ? p[2] : 0;
    const unsigned int letter = SEH_DecodeLetter(p[0], b1, b2, &length);
    if (length > 1 && !b1)
        length = 1;
    else if (length > 2 && !b2)
        length = 2;
    *cursor += length;
    return letter;
}

int SEH_Utf8VisibleLength(const char *text)
{
    if (!text)
        return 0;
    int count = 0;
    while (*text) {
        // '^' with a digit takes no space, while '^' before anything else counts as a letter:
        // "^1Hi\n" measures 2.
        if (text[0] == '^' && I_isdigit(text[1])) {
            text += 2;
            continue;
        }
        const unsigned int letter = SEH_ReadCharFromString(&text);
        if (letter != '\n' && letter != '\r')
            ++count;
    }
    return count;
}
