// The substring, string and array builtins of the common function table.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>

#include "clientscript/scr_arrays.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_scr_main.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "server/sv_game.h"
#include "sound/snd_banks.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"
#include "universal/com_vector.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Texts built here hold at most 1,023 characters and the terminating NUL.
constexpr int kMaxStringChars = 1023;
// Sizes the candidate array on the stack in GScr_ArraySort. CollectCandidates tests the count
// before it stores, so the array can't be overrun.
constexpr int kMaxSortedEntities = 1024;

// Callers go straight on to write the next character after this call, so they depend on it not
// returning.
[[noreturn]] void StringTooLong()
{
    Scr_Error(kInst, "string too long", false);
    __builtin_unreachable();
}

// Argument 0 with every character mapped, returned as a new string.
void ReturnMapped(int (*map)(int))
{
    const char *text = Scr_GetString(kInst, 0);
    char buffer[kMaxStringChars + 1];
    int length = 0;
    for (; text[length]; ++length) {
        // Tested before the write: 1,023 characters fill slots 0 to 1,022, and slot 1,023 stays
        // free for the NUL.
        if (length >= kMaxStringChars)
            StringTooLong();
        // The cast to unsigned char matters because tolower and toupper are undefined for negative
        // values other than EOF, which a plain char above 0x7F may be.
        buffer[length] = static_cast<char>(map(static_cast<unsigned char>(text[length])));
    }
    buffer[length] = 0;
    Scr_AddString(kInst, buffer);
}

} // namespace

// The match is case-sensitive, and an empty second argument is found in any text.
void GScr_IsSubStr()
{
    const char *text = Scr_GetString(kInst, 0);
    const char *part = Scr_GetString(kInst, 1);
    Scr_AddBool(kInst, std::strstr(text, part) != nullptr);
}

// A start outside the text gives the empty string: nothing outside it is read.
void GScr_GetSubStr()
{
    const char *text = Scr_GetString(kInst, 0);
    const int start = Scr_GetInt(kInst, 1);
    // The end is exclusive, and leaving it out runs to the end of the text. For "abcdef", start 1
    // and end 3 give "bc"; an end at or before the start gives the empty string.
    const int end = Scr_GetOptionalInt(kInst, 2, INT_MAX);
    const int textLength = static_cast<int>(std::strlen(text));
    char buffer[kMaxStringChars + 1];
    int length = 0;
    if (start >= 0 && start < textLength) {
        for (int i = start; i < end && text[i]; ++i) {
            if (length >= kMaxStringChars)
                StringTooLong();
            buffer[length++] = text[i];
        }
    }
    buffer[length] = 0;
    Scr_AddString(kInst, buffer);
}

void GScr_ToLower()
{
    ReturnMapped(std::tolower);
}

void GScr_ToUpper()
{
    ReturnMapped(std::toupper);
}

// The pieces between delimiter characters; empty pieces are skipped. Every piece is checked
// before the array is built, so an over-long piece leaves nothing behind.
void GScr_StrTok()
{
    // Copies: pushing the result releases the arguments.
    const std::string textCopy = Scr_GetString(kInst, 0);
    const std::string delimiterCopy = Scr_GetString(kInst, 1);
    const char *text = textCopy.c_str();
    const char *delimiters = delimiterCopy.c_str();
    // The number of characters before the next delimiter or the end of the text; 0 when the piece
    // starts on a delimiter.
    const auto pieceLength = [delimiters](const char *piece) {
        return static_cast<int>(std::strcspn(piece, delimiters));
    };
    // This tests the rest of the piece at each character. The first character of a piece sees its
    // full length, so an over-long piece is caught there.
    for (const char *c = text; *c; ++c) {
        if (!std::strchr(delimiters, *c) && pieceLength(c) > kMaxStringChars)
            StringTooLong();
    }
    // The array is made even when no piece follows, so a text that is empty or holds only
    // delimiters returns an empty array.
    Scr_MakeArray(kInst);
    const char *c = text;
    // With "a,,b" and ",", the loop adds "a", finds length 0 at both commas and steps over them
    // one at a time, then adds "b": two entries.
    while (*c) {
        const int length = pieceLength(c);
        if (length) {
            char piece[kMaxStringChars + 1];
            // No length test is needed here, because the pass above has already rejected pieces
            // that would not fit.
            std::memcpy(piece, c, length);
            piece[length] = 0;
            Scr_AddString(kInst, piece);
            Scr_AddArray(kInst);
            c += length;
        } else {
            ++c;
        }
    }
}

// The values are held before the result is pushed: pushing releases the arguments.
void GScr_Array()
{
    Scr_MakeArrayOfArgs(kInst, Scr_GetNumParam(kInst));
}

namespace {

// The distance stays squared: it orders entities just as the true distance does and saves a square
// root for each.
struct SortCandidate {
    int entnum;
    float distanceSq;
};

// All arguments of the sort are gathered here first, because they are released once GScr_ArraySort
// pushes its result.
struct SortRequest {
    unsigned int array;
    vec3_t origin;
    bool ascending;
    int maxCount;
    float maxDistanceSq;
};

SortRequest ReadSortRequest()
{
    SortRequest request;
    const unsigned int count = Scr_GetNumParam(kInst);
    request.array = Scr_ArrayParam(kInst, 0);
    Scr_GetVector(kInst, 1, request.origin);
    request.ascending = Scr_GetOptionalInt(kInst, 2, 1) != 0;
    request.maxCount = Scr_GetOptionalInt(kInst, 3, INT_MAX);
    // The range is squared to compare directly with distanceSq, so 500 becomes 250,000. Without
    // the fifth argument, FLT_MAX lets any finite distance through.
    if (count > 4) {
        const float maxDistance = Scr_GetFloat(kInst, 4);
        request.maxDistanceSq = maxDistance * maxDistance;
    } else {
        request.maxDistanceSq = FLT_MAX;
    }
    return request;
}

// The entity of one array entry, or -1 when the entry is no entity.
int EntryEntityNum(unsigned int entry)
{
    // The evaluated value holds a reference that must be given back below, so the tests set entnum
    // rather than return early.
    VariableValue value = Scr_EvalVariable(kInst, entry);
    int entnum = -1;
    if (value.type == VAR_POINTER && GetObjectType(kInst, value.u.pointerValue) == VAR_ENTITY) {
        const scr_entref_t ref = Scr_GetEntityIdRef(kInst, value.u.pointerValue);
        if (ref.classnum == 0 && ref.client == 0)
            entnum = ref.entnum;
    }
    Scr_RemoveRefToValue(kInst, &value);
    return entnum;
}

// The array's entities within range, in the array's order.
int CollectCandidates(const SortRequest &request, SortCandidate *candidates)
{
    int count = 0;
    for (unsigned int entry = Scr_GetLastChildId(kInst, request.array); entry;
         entry = Scr_GetPrevChildId(kInst, entry)) {
        // Only entities within range are counted, but the test comes before the range check: once
        // 1,024 are kept, any further entry raises the error.
        if (count == kMaxSortedEntities)
            Scr_Errorf(kInst, "ArraySort: array contains more than %d entities", kMaxSortedEntities);
        const int entnum = EntryEntityNum(entry);
        if (entnum < 0)
            Scr_Error(kInst, "ArraySort: array can only contain entities", false);
        const float distanceSq = Vec3DistanceSq(g_entities[entnum].r.currentOrigin, request.origin);
        if (distanceSq <= request.maxDistanceSq)
            candidates[count++] = {entnum, distanceSq};
    }
    return count;
}

} // namespace

// The array's entities ordered by distance from the origin, optionally limited in count and
// range; entities at the same distance come in no particular order.
void GScr_ArraySort()
{
    const SortRequest request = ReadSortRequest();
    SortCandidate candidates[kMaxSortedEntities];
    int count = CollectCandidates(request, candidates);
    // The comparisons must stay strict. std::sort requires that equal elements compare false in
    // both directions, and <= or >= would break that.
    std::sort(candidates, candidates + count, [&request](const SortCandidate &a, const SortCandidate &b) {
        return request.ascending ? a.distanceSq < b.distanceSq : a.distanceSq > b.distanceSq;
    });
    // Cutting after the sort keeps the nearest entities, or the farthest when descending. With 10
    // candidates, a limit of 3 keeps 3, a negative limit gives an empty array and the default
    // INT_MAX keeps all 10.
    count = std::clamp(request.maxCount, 0, count);
    Scr_MakeArray(kInst);
    for (int i = 0; i < count; ++i) {
        GScr_AddEntity(&g_entities[candidates[i].entnum]);
        Scr_AddArray(kInst);
    }
}

// Message construction

namespace {

bool IsMessageControl(char c)
{
    return c == 0x14 || c == 0x15 || c == 0x16;
}

// A plain text piece: no control bytes; letters only as the localization warnings allow.
void CheckPlainPiece(unsigned int argIndex, const char *text, const char *context, bool warnings, bool asErrors)
{
    for (const char *p = text; *p; ++p) {
        // This check runs whatever the warning settings are; only the letter check below depends
        // on them.
        if (IsMessageControl(*p))
            Scr_ParamErrorf(kInst, argIndex, "bad escape character (%i) present in string", *p);
    }
    if (!warnings)
        return;
    for (const char *p = text; *p; ++p) {
        // Digits, spaces and punctuation pass, so "10 / 20" is accepted while "10 kills" is
        // reported.
        if (!std::isalpha(static_cast<unsigned char>(*p)))
            continue;
        if (asErrors)
            Scr_ParamErrorf(kInst, argIndex, "non-localized %s strings are not allowed to have letters in them: \"%s\"",
                            context, text);
        else
            Com_Printf(CON_CHANNEL_PLAYERWEAP,
                       "WARNING: Non-localized %s string is not allowed to have letters in it. Must be changed "
                       "over to a localized string: \"%s\"\n",
                       context, text);
        // One report per piece is enough, so the first letter found ends the scan.
        return;
    }
}

// The piece of one argument and the separator before it (0 for none).
std::string MessagePiece(unsigned int argIndex, const char *context, bool firstPiece, bool warnings, bool asErrors,
                         char *separator)
{
    *separator = 0;
    const int type = Scr_GetType(kInst, argIndex);
    if (type == VAR_LOCALIZED_STRING) {
        const char *reference = Scr_GetIString(kInst, argIndex);
        Scr_ValidateLocalizedStringRef(argIndex, reference, static_cast<int>(std::strlen(reference)));
        // A localized reference that opens the message goes without a separator, whereas non-empty
        // text and player names get one even in first place.
        if (!firstPiece)
            *separator = MESSAGE_LOCALIZED_SEPARATOR;
        return reference;
    }
    if (type == VAR_POINTER && Scr_GetPointerType(kInst, argIndex) == VAR_ENTITY) {
        const game_entity_t *ent = GScr_GetEntity(argIndex);
        if (!ent->client)
            Scr_ParamError(kInst, argIndex, "Entity is not a player");
        const client_state_t &cs = ent->client->sess.cs;
        std::string name = Com_FormatPlayerName(&cs, 3);
        name += "^7";
        *separator = MESSAGE_TEXT_SEPARATOR;
        return name;
    }
    const char *text = Scr_GetString(kInst, argIndex);
    CheckPlainPiece(argIndex, text, context, warnings, asErrors);
    // An empty text adds nothing to the message, not even a separator.
    if (text[0])
        *separator = MESSAGE_TEXT_SEPARATOR;
    return text;
}

} // namespace

// Checks the first length characters, but prints the whole token in the error, so the token must
// be NUL-terminated. References shorter than two characters are accepted unchecked. "GAME_OVER"
// passes; "GAME-OVER" fails at the hyphen.
void Scr_ValidateLocalizedStringRef(unsigned int argIndex, const char *token, int length)
{
    if (length < 2)
        return;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (!std::isalnum(c) && c != '_')
            Scr_ParamErrorf(kInst, argIndex,
                            "Illegal localized string reference: %s must contain only alpha-numeric characters and "
                            "underscores",
                            token);
    }
}

// Joins the arguments firstIndex to lastIndex, both included, into the caller's buffer. An empty
// range writes just the NUL, so size must be at least 1.
void Scr_ConstructMessageString(int firstIndex, int lastIndex, const char *context, char *buffer, unsigned int size)
{
    const bool warnings = Dvar_IsOnByName("loc_warnings");
    const bool asErrors = Dvar_IsOnByName("loc_warningsAsErrors");
    unsigned int length = 0;
    for (int index = firstIndex; index <= lastIndex; ++index) {
        const unsigned int argIndex = static_cast<unsigned int>(index);
        char separator;
        // Being first is judged by the length written so far, so a localized reference that
        // follows only empty texts still counts as the first piece.
        const std::string piece = MessagePiece(argIndex, context, length == 0, warnings, asErrors, &separator);
        // Room is kept for a separator and the NUL, even if the piece turns out to have no
        // separator. With size 1,024 and nothing written, a piece of 1,022 characters fits and one
        // of 1,023 is refused.
        if (piece.size() + length + 1 >= size)
            Scr_ParamErrorf(kInst, argIndex, "%s is too long. Max length is %i\n", context, size);
        if (separator)
            buffer[length++] = separator;
        // Player names don't go through CheckPlainPiece, so control bytes in them are turned into
        // dots here instead of raising an error.
        for (char c : piece)
            buffer[length++] = IsMessageControl(c) ? '.' : c;
    }
    buffer[length] = 0;
}

// Sounds at a place

// Whether a point lies where entity positions can be sent: the map centre +/-16384 in x and y,
// +/-32768 in z.
bool G_IsInNetworkableMapRange(const vec3_t origin)
{
    const float *center = SV_GetMapCenter();
    const float extent[3] = {16384.0f, 16384.0f, 32768.0f};
    for (int i = 0; i < 3; ++i) {
        // The limits themselves are still inside. With the centre at x = 1000, x may run from
        // -15384 to 17384.
        if (origin[i] < center[i] - extent[i] || origin[i] > center[i] + extent[i])
            return false;
    }
    return true;
}

// The printed limits repeat the extents of G_IsInNetworkableMapRange as literals, so the two must
// be changed together.
void Scr_ReportSpawnOutsideMapError(const char *what, const vec3_t origin)
{
    const float *c = SV_GetMapCenter();
    Scr_Errorf(kInst,
               "Trying to spawn %s at position (%0.2f, %0.2f, %0.2f) will place it outside of map ranges that can "
               "be sent across the network.\n Which given a map center (%0.2f, %0.2f, %0.2f) should be between "
               "(%0.2f, %0.2f, %0.2f) to (%0.2f, %0.2f, %0.2f)\n",
               what, origin[0], origin[1], origin[2], c[0], c[1], c[2], c[0] - 16384.0f, c[1] - 16384.0f,
               c[2] - 32768.0f, c[0] + 16384.0f, c[1] + 16384.0f, c[2] + 32768.0f);
}

void GScr_PlaySoundAtPosition()
{
    const char *alias = Scr_GetString(kInst, 0);
    vec3_t origin;
    Scr_GetVector(kInst, 1, origin);
    // The position is checked before the alias is resolved, so no sound is started for a place
    // that can't be sent.
    if (!G_IsInNetworkableMapRange(origin)) {
        Scr_ReportSpawnOutsideMapError("sound", origin);
        return;
    }
    G_PlaySoundAtPosition(origin, static_cast<int>(SND_GetAliasId(alias)));
}
