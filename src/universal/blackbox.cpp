/*
 * Packs named events into a compressed in-memory binary stream and hands that stream to the live
 * event log once it is large enough or a send is forced. An event's printf-like format is turned
 * once into a numbered definition, and each record then carries that number, a time delta and the
 * packed values. Definitions outlive streams: their bytes are kept in a message of their own and
 * replayed at the start of each new stream, so a stream can be read without the earlier ones.
 * Recording and sending run under CRITSECT_BLACKBOX, which covers the stream, definitions, string
 * cache and throttle table. Blackbox_RegisterCommands runs before Blackbox_Init, and recording
 * calls return at once until the latter has raised the initialized flag.
 */
#include "universal/blackbox.h"
#include "universal/blackbox_profilelog.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "clientscript/scr_vm_native.h"
#include "live/live_eventlog.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/blackbox_data.h"
#include "universal/com_random.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

namespace {

// A byte buffer; with a predictor table every byte the table predicts costs one flag bit.
struct BlackboxMsg {
    uint8_t *data;
    int32_t maxsize;
    int32_t cursize;
    // Sticky: after the first write that does not fit, later writes are dropped whole, so the
    // buffer ends in one cut-off record at worst instead of having gaps.
    bool overflowed;
    // Maps a hash of the preceding bytes to the byte that last followed them; null means bytes are
    // stored as they are.
    uint8_t *pppHashTable;
    // Flag bits of the unfinished group, newest in the lowest bit; 1 means the byte was predicted
    // and left out.
    uint32_t pppFlag;
    uint32_t pppHash;
    // Offset of the byte reserved for the current group's flags, filled in when the group
    // completes or the stream is flushed.
    int32_t pppFlagPos;
    // Bytes already seen in the current group, 0 to 7 between writes.
    int32_t pppGroupCount;
};

struct BlackboxDefinition {
    // Together with formatHash this is the definition's whole identity; the texts themselves are
    // not kept here.
    int32_t nameHash;
    int32_t formatHash;
    int32_t valueCount;
    // Equals the index in s_definitions, which lets Blackbox_PrintDefined index the table
    // directly.
    int32_t definitionId;
    uint8_t types[BLACKBOX_MAX_DEFINITION_VALUES];
};

// Entries are kept in ascending order of nameHash, compared as signed numbers, because lookups are
// binary searches.
struct BlackboxThrottle {
    int32_t nameHash;
    int32_t interval; // 0 always, -1 never, else milliseconds between recorded events
    // Sys_Milliseconds of the last event let through; used for positive intervals alone.
    int32_t lastTime;
};

struct BlackboxHighWater {
    const char *name;
    uint32_t peak;
};

// One value of a script event, converted to its definition's kind.
struct BlackboxScriptValue {
    // Conversion and writing both choose the member by the definition's kind, so members of other
    // kinds may be left unset.
    int32_t intValue;
    double floatValue;
    char text[64];
    // May point at this element's own text buffer, so a copied element would still refer to the
    // old one.
    const char *string;
};

} // namespace

enum : int {
    // Has to be a power of two, since probing wraps with a mask of this count minus one.
    DEFINITION_SLOT_COUNT = 512,
    // Byte offsets into the uncompressed header: 8 bytes of text, the magic word at 8, the start
    // time at 12, then the end time and the flags.
    HEADER_END_TIME_OFFSET = 16,
    HEADER_FLAGS_OFFSET = 20,
    HEADER_FLAG_OVERFLOWED = 1,
};

static constexpr uint32_t STREAM_MAGIC_WORD = 0xBB60B6B0;

static uint8_t s_streamBuffer[BLACKBOX_STREAM_SIZE];
static uint8_t s_predictorTable[BLACKBOX_PREDICTOR_SIZE];
static BlackboxMsg s_stream;
static uint8_t s_definitionBuffer[BLACKBOX_DEFINITION_MSG_SIZE];
// Uncompressed bytes of all definitions made so far, in id order; the source for the replay into
// new streams.
static BlackboxMsg s_definitionMsg;
// How many bytes of s_definitionMsg the current stream has been given; back to 0 whenever a stream
// begins.
static int s_definitionCopied;

static BlackboxDefinition s_definitions[BLACKBOX_MAX_DEFINITIONS];
// Open-addressed map from format hash to definition index, -1 for empty. Zero is a valid index, so
// BB_ResetDefinitions must fill it before the first lookup.
static int16_t s_definitionSlots[DEFINITION_SLOT_COUNT];
static int s_definitionMapCount;

// Hash of the string last written through each slot. A reader has to rebuild the same table, so it
// is cleared with each new stream.
static int32_t s_stringCache[BLACKBOX_STRING_CACHE_SIZE];

static BlackboxThrottle s_throttles[BLACKBOX_MAX_THROTTLED_TYPES];
int g_blackboxThrottledTypeCount;
// Applies to event names without an entry in s_throttles.
bool g_blackboxThrottleDefaultRecords = true;

static BlackboxHighWater s_highWater[BLACKBOX_MAX_HIGH_WATER];
static int s_highWaterCount;

std::atomic<bool> g_blackboxInitialized{false};
// Set when the stream holds something worth sending; the connections and sessions events alone do
// not set it.
std::atomic<bool> g_blackboxDirty{false};
// Time of the previous event, or of the stream's start; event times are stored relative to it.
static int s_timeBase;
static uint64_t s_bbid;
static uint64_t s_macAddress;
static int32_t s_connectionsHash;
static int32_t s_sessionsHash;

static const dvar_t *blackboxBandwidthLimited;
static const dvar_t *blackboxHighVolumeProbability;

static cmd_function_t Blackbox_Start_f_VAR;
static cmd_function_t Blackbox_Send_f_VAR;
static cmd_function_t Blackbox_Enable_f_VAR;
static cmd_function_t Blackbox_Disable_f_VAR;
static cmd_function_t Blackbox_Throttle_f_VAR;

// djb2 over the bytes as signed chars.
static int32_t BB_HashBytes(const char *text, int length)
{
    // Unsigned arithmetic makes overflow wrap by definition, and the fixed signed char keeps bytes
    // from 0x80 up hashing alike whatever the compiler's plain char is.
    uint32_t hash = 5381;
    for (int i = 0; i < length; ++i)
        hash = hash * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
    return static_cast<int32_t>(hash);
}

static int32_t BB_Hash(const char *text)
{
    return BB_HashBytes(text, static_cast<int>(std::strlen(text)));
}

static int BB_ControllerFor(int controller)
{
    // -1 stands for "no particular controller" and becomes that of local client 0.
    return controller == -1 ? Com_LocalClient_GetControllerIndex(0) : controller;
}

// ---- Message writes ------------------------------------------------------------------------

static void BB_MsgInit(BlackboxMsg *msg, uint8_t *data, int size)
{
    std::memset(msg, 0, sizeof(*msg));
    msg->data = data;
    msg->maxsize = size;
}

static void BB_EnablePredictor(BlackboxMsg *msg, uint8_t *table)
{
    // A cleared table predicts zero in every context, so a reader has to start from the same
    // zeros. The table is cleared per stream for that reason.
    std::memset(table, 0, BLACKBOX_PREDICTOR_SIZE);
    msg->pppHashTable = table;
    msg->pppFlag = 0;
    msg->pppHash = 0;
    msg->pppGroupCount = 0;
    // Reserves the first group's flag byte ahead of its data; the bits are not known until the
    // group is complete.
    msg->pppFlagPos = msg->cursize;
    if (msg->cursize < msg->maxsize)
        ++msg->cursize;
    else
        msg->overflowed = true;
}

// Codes bytes in groups of eight: a flag byte, then just the bytes the table guessed wrong. Eight
// correct guesses shrink to the single byte 0xFF, while eight wrong ones take nine bytes. The
// caller must have checked the space.
static void BB_WritePredicted(BlackboxMsg *msg, const uint8_t *bytes, int size)
{
    for (int i = 0; i < size; ++i) {
        const uint8_t b = bytes[i];
        if (msg->pppHashTable[msg->pppHash] == b) {
            msg->pppFlag = msg->pppFlag * 2 + 1;
        } else {
            msg->pppFlag = msg->pppFlag * 2;
            msg->data[msg->cursize++] = b;
            // Only a miss needs storing, as after a hit the table already holds this byte.
            msg->pppHashTable[msg->pppHash] = b;
        }
        // The context moves on after hits and misses alike, so that a reader restoring the bytes
        // can follow the same path through the table. The mask needs a power-of-two table size.
        msg->pppHash = (msg->pppHash * 32 + b) & (BLACKBOX_PREDICTOR_SIZE - 1);
        if (++msg->pppGroupCount == 8) {
            msg->data[msg->pppFlagPos] = static_cast<uint8_t>(msg->pppFlag);
            // The next group's flag byte is reserved straight away, even if no further byte
            // follows.
            msg->pppFlagPos = msg->cursize++;
            msg->pppFlag = 0;
            msg->pppGroupCount = 0;
        }
    }
}

// Appends all of the data or none of it. A refused write marks the message as overflowed, which
// silences the writes after it.
static void BB_WriteBytes(BlackboxMsg *msg, const void *data, int size)
{
    if (msg->overflowed)
        return;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    if (!msg->pppHashTable) {
        if (msg->cursize + size > msg->maxsize) {
            msg->overflowed = true;
            return;
        }
        std::memcpy(msg->data + msg->cursize, bytes, size);
        msg->cursize += size;
        return;
    }
    // Each group of eight bytes adds at most one flag byte.
    if (msg->cursize + size + size / 8 + 1 > msg->maxsize) {
        msg->overflowed = true;
        return;
    }
    BB_WritePredicted(msg, bytes, size);
}

// Stores the pending flag byte so that the group's first byte is its most significant bit.
static void BB_FlushPredictorFlag(BlackboxMsg *msg)
{
    // With three bytes seen and flags 101, the byte becomes 5 << 5 = 0xA0. The pending bits are
    // left alone, so if the hand-over fails, writing can go on and the finished group overwrites
    // this byte.
    if (msg->pppHashTable)
        msg->data[msg->pppFlagPos] = static_cast<uint8_t>(msg->pppFlag << (8 - msg->pppGroupCount));
}

static void BB_WriteByte(BlackboxMsg *msg, uint8_t value)
{
    BB_WriteBytes(msg, &value, 1);
}

// Unsigned LEB128: 7 bits a byte, least significant first; a 32-bit value takes at most 5.
static void BB_WriteLeb64(BlackboxMsg *msg, uint64_t value)
{
    // Ten bytes hold a full 64-bit value at 7 bits each. As an example, 300 becomes 0xAC 0x02.
    uint8_t bytes[10];
    int count = 0;
    do {
        uint8_t b = value & 0x7F;
        value >>= 7;
        if (value)
            b |= 0x80;
        bytes[count++] = b;
    } while (value);
    BB_WriteBytes(msg, bytes, count);
}

static void BB_WriteLeb32(BlackboxMsg *msg, uint32_t value)
{
    BB_WriteLeb64(msg, value);
}

static uint32_t BB_ZigZag32(int32_t value)
{
    // Interleaves the signs so that small magnitudes stay short: 0, -1, 1, -2 become 0, 1, 2, 3.
    // The right shift copies the sign into every bit, which flips the doubled value for negatives.
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}

static uint64_t BB_ZigZag64(int64_t value)
{
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}

// Little-endian 1, 2, 4 or 8 bytes by the width code.
static void BB_WriteFixed(BlackboxMsg *msg, uint64_t value, int widthCode)
{
    uint8_t bytes[8];
    // Width codes are powers of two: 0 to 3 give 1, 2, 4 and 8 bytes.
    const int count = 1 << widthCode;
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    BB_WriteBytes(msg, bytes, count);
}

// Overwrites four bytes in place without a space check or prediction, so the offset must lie in
// the part written before the predictor was enabled.
static void BB_WriteRawU32(BlackboxMsg *msg, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        msg->data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// ---- Values --------------------------------------------------------------------------------

static int BB_TypeKind(uint8_t type)
{
    // A type byte holds the kind in bits 0 and 1 and the width code in bits 2 and 3;
    // BB_TYPE_VARIABLE marks integers written as LEB128.
    return type & 3;
}

static int BB_TypeWidth(uint8_t type)
{
    return (type >> 2) & 3;
}

// Takes signed values already sign-extended to 64 bits. Fixed types keep the low bytes, variable
// signed ones go through zigzag first, since LEB128 would otherwise spend the maximum length on
// every negative number.
static void BB_WriteInteger(BlackboxMsg *msg, uint8_t type, uint64_t value)
{
    const int width = BB_TypeWidth(type);
    if (!(type & BB_TYPE_VARIABLE)) {
        BB_WriteFixed(msg, value, width);
        return;
    }
    if (BB_TypeKind(type) == BB_KIND_SIGNED) {
        if (width == 3)
            BB_WriteLeb64(msg, BB_ZigZag64(static_cast<int64_t>(value)));
        else
            BB_WriteLeb32(msg, BB_ZigZag32(static_cast<int32_t>(value)));
        return;
    }
    if (width == 3)
        BB_WriteLeb64(msg, value);
    else
        BB_WriteLeb32(msg, static_cast<uint32_t>(value));
}

static void BB_WriteFloat(BlackboxMsg *msg, uint8_t type, double value)
{
    // Width 3 keeps the full double; all other widths are stored as a 4-byte float.
    if (BB_TypeWidth(type) == 3) {
        BB_WriteBytes(msg, &value, sizeof(value));
        return;
    }
    const float single = static_cast<float>(value);
    BB_WriteBytes(msg, &single, sizeof(single));
}

// A string the stream's cache slot already holds goes as its slot alone.
static void BB_WriteString(BlackboxMsg *msg, const char *text)
{
    if (!text)
        text = "NULL";
    const int32_t hash = BB_Hash(text);
    const uint32_t slot = static_cast<uint32_t>(hash) & (BLACKBOX_STRING_CACHE_SIZE - 1);
    if (s_stringCache[slot] == hash) {
        // The low bit tells the two forms apart: slot 5 is written as 10 when the string is
        // already cached and as 11 when length and text follow.
        BB_WriteLeb32(msg, slot * 2);
        return;
    }
    // A different string landing in the slot replaces the old one, which is then written in full
    // on its next use. A match is by hash, without comparing text.
    s_stringCache[slot] = hash;
    const uint32_t length = static_cast<uint32_t>(std::strlen(text));
    BB_WriteLeb32(msg, slot * 2 + 1);
    BB_WriteLeb32(msg, length);
    BB_WriteBytes(msg, text, static_cast<int>(length));
}

// Reads the arguments purely by the definition's types, so each one must have the size and class
// its type implies. One mismatch shifts every argument after it.
static void BB_WriteValueArgs(BlackboxMsg *msg, const BlackboxDefinition *def, va_list ap)
{
    for (int i = 0; i < def->valueCount; ++i) {
        const uint8_t type = def->types[i];
        switch (BB_TypeKind(type)) {
        case BB_KIND_FLOAT:
            // Variadic floats arrive promoted to double, whichever width is stored.
            BB_WriteFloat(msg, type, va_arg(ap, double));
            break;
        case BB_KIND_STRING:
            BB_WriteString(msg, va_arg(ap, const char *));
            break;
        default:
            if (BB_TypeWidth(type) == 3)
                BB_WriteInteger(msg, type, va_arg(ap, uint64_t));
            else if (BB_TypeKind(type) == BB_KIND_SIGNED)
                BB_WriteInteger(msg, type, static_cast<uint64_t>(static_cast<int64_t>(va_arg(ap, int))));
            else
                BB_WriteInteger(msg, type, va_arg(ap, unsigned int));
            break;
        }
    }
}

// ---- Definitions ---------------------------------------------------------------------------

static bool BB_IsSeparator(char c)
{
    return c == ':' || c == ' ' || c == '\t' || c == '\n' || c == ',';
}

// The upper-case D and U, and p, give fixed-width integers where d and u give variable-length
// ones. A character is a signed integer of width code 0, stored as one byte.
static uint8_t BB_ConversionType(char conversion, int width)
{
    switch (conversion) {
    case 'd':
    case 'i':
    case 'o':
        return static_cast<uint8_t>(BB_KIND_SIGNED | (width << 2) | BB_TYPE_VARIABLE);
    case 'u':
    case 'x':
    case 'X':
        return static_cast<uint8_t>(BB_KIND_UNSIGNED | (width << 2) | BB_TYPE_VARIABLE);
    case 'D':
        return static_cast<uint8_t>(BB_KIND_SIGNED | (width << 2));
    case 'U':
    case 'p':
        return static_cast<uint8_t>(BB_KIND_UNSIGNED | (width << 2));
    case 'c':
        return BB_KIND_SIGNED;
    case 'a':
    case 'A':
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        return static_cast<uint8_t>(BB_KIND_FLOAT | (width << 2));
    case 's':
        return BB_KIND_STRING;
    default:
        return BB_TYPE_KEY;
    }
}

// The type of the conversion that starts at token[at] ('%'), or BB_TYPE_KEY.
static uint8_t BB_ParseConversion(const char *token, int length, int at)
{
    int p = at + 1;
    // The strchr search also matches the terminating zero, hence the extra test of the character
    // itself.
    while (p < length && std::strchr("#0-+ ", token[p]) && token[p])
        ++p;
    while (p < length && (std::isdigit(static_cast<unsigned char>(token[p])) || token[p] == '-'))
        ++p;
    if (p < length && token[p] == '.') {
        ++p;
        while (p < length && std::isdigit(static_cast<unsigned char>(token[p])))
            ++p;
    }
    // Width code 2, four bytes, is the default. Only ll and j raise it to eight; h, hh, l, L, t
    // and z are skipped without effect, so callers must pass 32-bit integers for those.
    int width = 2;
    if (p + 1 < length && token[p] == 'l' && token[p + 1] == 'l') {
        width = 3;
        p += 2;
    } else if (p + 1 < length && token[p] == 'h' && token[p + 1] == 'h') {
        p += 2;
    } else if (p < length && token[p] == 'j') {
        width = 3;
        ++p;
    } else if (p < length && std::strchr("hLltz", token[p]) && token[p]) {
        ++p;
    }
    if (p >= length)
        return BB_TYPE_KEY;
    return BB_ConversionType(token[p], width);
}

// The type of the token's first valid conversion; a token without one is a key.
static uint8_t BB_TokenType(const char *token, int length)
{
    // One token yields one value at most: text around the conversion is dropped, so "0x%08x"
    // counts as a plain unsigned value, and a second conversion in the same token is ignored.
    for (int i = 0; i < length; ++i) {
        if (token[i] != '%')
            continue;
        const uint8_t type = BB_ParseConversion(token, length, i);
        if (type != BB_TYPE_KEY)
            return type;
    }
    return BB_TYPE_KEY;
}

// Writes the format's tokens into the definition message and fills the value types (the
// given ones in place of the conversions' when not null); false when the format holds more
// values than a definition takes.
static bool BB_WriteDefinitionTokens(const char *eventName, const char *format, const uint8_t *valueTypes,
                                     BlackboxDefinition *def)
{
    // Keys and values should alternate, starting with a key. "line %d filename %s" gives the key
    // hash of "line", a signed type, the key hash of "filename" and a string type. A wrong order
    // brings a warning but the definition is still used.
    bool expectKey = true;
    bool sequenceOk = true;
    const char *p = format;
    while (*p) {
        while (*p && BB_IsSeparator(*p))
            ++p;
        if (!*p)
            break;
        const char *token = p;
        while (*p && !BB_IsSeparator(*p))
            ++p;
        const int length = static_cast<int>(p - token);
        const uint8_t type = BB_TokenType(token, length);
        const bool isKey = type == BB_TYPE_KEY;
        if (isKey != expectKey)
            sequenceOk = false;
        expectKey = !isKey;
        if (isKey) {
            BB_WriteByte(&s_definitionMsg, BB_TYPE_KEY);
            // Only the hash of a key goes into the stream, not its text.
            BB_WriteLeb32(&s_definitionMsg, static_cast<uint32_t>(BB_HashBytes(token, length)));
            continue;
        }
        if (def->valueCount >= BLACKBOX_MAX_DEFINITION_VALUES)
            return false;
        // Caller-given types are matched to the values in order, keys not counted, and need one
        // entry per value in the format.
        const uint8_t stored = valueTypes ? valueTypes[def->valueCount] : type;
        def->types[def->valueCount++] = stored;
        BB_WriteByte(&s_definitionMsg, stored);
    }
    if (!sequenceOk) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM,
                         "Blackbox format string '%s' does not contain the proper sequence of key and value pairs: %s\n",
                         eventName, format);
    }
    return true;
}

// Appends the definition bytes the current stream does not hold yet.
static void BB_CopyNewDefinitionBytes()
{
    BB_WriteBytes(&s_stream, s_definitionMsg.data + s_definitionCopied, s_definitionMsg.cursize - s_definitionCopied);
    // Advances even if the stream refused the bytes: an overflowed stream takes nothing more, and
    // the next one gets all definitions again from offset 0.
    s_definitionCopied = s_definitionMsg.cursize;
}

// A new definition of the pair; null (with a warning) when the tables have no room for it.
static BlackboxDefinition *BB_CreateDefinition(int slot, int32_t nameHash, int32_t formatHash, const char *eventName,
                                               const char *format, const uint8_t *valueTypes)
{
    if (s_definitionMapCount >= BLACKBOX_MAX_DEFINITIONS) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Blackbox: no room for a definition of '%s'\n", eventName);
        return nullptr;
    }
    // The entry is filled in place but counts as used only after s_definitionMapCount is raised,
    // so a failed attempt leaves nothing to undo in the table.
    BlackboxDefinition *def = &s_definitions[s_definitionMapCount];
    std::memset(def, 0, sizeof(*def));
    def->nameHash = nameHash;
    def->formatHash = formatHash;
    def->definitionId = s_definitionMapCount;

    const int start = s_definitionMsg.cursize;
    const uint32_t nameLength = static_cast<uint32_t>(std::strlen(eventName));
    // Low bits 001 mark a definition record, while event records have an even first number.
    // Definition 5 starts with 41.
    BB_WriteLeb32(&s_definitionMsg, static_cast<uint32_t>(def->definitionId) * 8 + 1);
    BB_WriteLeb32(&s_definitionMsg, nameLength);
    BB_WriteBytes(&s_definitionMsg, eventName, static_cast<int>(nameLength));
    const bool fits = BB_WriteDefinitionTokens(eventName, format, valueTypes, def);
    BB_WriteByte(&s_definitionMsg, BB_DEFINITION_END);
    if (!fits || s_definitionMsg.overflowed) {
        // Cuts the half-written definition off again, so that the message holds complete
        // definitions only and smaller ones can still be added later.
        s_definitionMsg.cursize = start;
        s_definitionMsg.overflowed = false;
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Blackbox: no room for a definition of '%s'\n", eventName);
        return nullptr;
    }
    ++s_definitionMapCount;
    s_definitionSlots[slot] = static_cast<int16_t>(def->definitionId);
    // Must come before the caller writes the event, because a reader needs the definition ahead of
    // the first record that uses it.
    BB_CopyNewDefinitionBytes();
    return def;
}

// Matches on the two hashes alone. The value types are not part of the key, so for a known pair
// the types given first stay in force and later ones are ignored.
static BlackboxDefinition *BB_FindOrCreateDefinition(const char *eventName, const char *format,
                                                     const uint8_t *valueTypes = nullptr)
{
    const int32_t nameHash = BB_Hash(eventName);
    const int32_t formatHash = BB_Hash(format);
    int slot = formatHash & (DEFINITION_SLOT_COUNT - 1);
    // The map never holds more than half its slots, so the probe always ends at an empty one.
    while (s_definitionSlots[slot] >= 0) {
        BlackboxDefinition *def = &s_definitions[s_definitionSlots[slot]];
        if (def->nameHash == nameHash && def->formatHash == formatHash)
            return def;
        slot = (slot + 1) & (DEFINITION_SLOT_COUNT - 1);
    }
    return BB_CreateDefinition(slot, nameHash, formatHash, eventName, format, valueTypes);
}

static void BB_ResetDefinitions()
{
    s_definitionMapCount = 0;
    for (int16_t &slot : s_definitionSlots)
        slot = -1;
    BB_MsgInit(&s_definitionMsg, s_definitionBuffer, sizeof(s_definitionBuffer));
    s_definitionCopied = 0;
}

// ---- Throttling ----------------------------------------------------------------------------

// The index of the name's entry, or -(insertion point) - 1.
static int BB_FindThrottle(int32_t nameHash)
{
    int low = 0;
    int high = g_blackboxThrottledTypeCount - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (s_throttles[mid].nameHash == nameHash)
            return mid;
        if (s_throttles[mid].nameHash < nameHash)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // The offset of one keeps "insert at 0" distinct from "found at 0": a missing name that
    // belongs at index 2 gives -3, and -(-3) - 1 gives 2 back.
    return -low - 1;
}

// Not a pure query: a yes for a timed entry starts its next interval. It should be asked once per
// event, with the lock held.
static bool BB_ShouldRecord(const char *eventName)
{
    const int index = BB_FindThrottle(BB_Hash(eventName));
    if (index < 0)
        return g_blackboxThrottleDefaultRecords;
    BlackboxThrottle &throttle = s_throttles[index];
    if (throttle.interval == 0)
        return true;
    if (throttle.interval < 0)
        return false;
    const int now = Sys_Milliseconds();
    // The gap must exceed the interval: with 100 ms and a last event at 1000, 1100 is refused and
    // 1101 accepted.
    if (now - throttle.lastTime <= throttle.interval)
        return false;
    throttle.lastTime = now;
    return true;
}

static void BB_SetThrottle(const char *eventName, int interval)
{
    const int32_t nameHash = BB_Hash(eventName);
    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    const int index = BB_FindThrottle(nameHash);
    if (index >= 0) {
        s_throttles[index].interval = interval;
    } else if (interval != (g_blackboxThrottleDefaultRecords ? 0 : -1)) {
        if (g_blackboxThrottledTypeCount >= BLACKBOX_MAX_THROTTLED_TYPES) {
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "Blackbox: too many throttled event types, '%s' not set\n",
                             eventName);
        } else {
            const int at = -index - 1;
            // Shifts the tail up by one to keep the hash order; the two ranges overlap, which
            // memmove allows.
            std::memmove(&s_throttles[at + 1], &s_throttles[at],
                         (g_blackboxThrottledTypeCount - at) * sizeof(s_throttles[0]));
            s_throttles[at] = {nameHash, interval, 0};
            ++g_blackboxThrottledTypeCount;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
}

static void BB_SetThrottleDefault(bool record)
{
    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    // Forgets every individual setting. Disabling all and then enabling one name therefore leaves
    // just that name recorded, while the reverse order would lose it.
    g_blackboxThrottledTypeCount = 0;
    g_blackboxThrottleDefaultRecords = record;
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
}

// ---- Streams -------------------------------------------------------------------------------

static void BB_WriteEventHeader(const BlackboxDefinition *def, int controller)
{
    const int now = Sys_Milliseconds();
    // The controller index takes bits 1 and 2, so it is kept modulo 4, and bit 0 stays clear to
    // mark an event. Definition 5 with controller 3 gives 40 + 6 = 46.
    BB_WriteLeb32(&s_stream, static_cast<uint32_t>(def->definitionId) * 8 +
                                 (static_cast<uint32_t>(BB_ControllerFor(controller) * 2) & 6));
    BB_WriteLeb32(&s_stream, static_cast<uint32_t>(now - s_timeBase));
    // Each delta counts from the event before it: events at 5000 and 5016 store 16 for the second,
    // a single byte.
    s_timeBase = now;
}

// Starts an empty stream, discarding whatever the buffer held. The lock must be held, and the
// definition table must already have been set up.
static void BB_BeginStream()
{
    std::memset(s_streamBuffer, 0, sizeof(s_streamBuffer));
    BB_MsgInit(&s_stream, s_streamBuffer, sizeof(s_streamBuffer));
    BB_WriteBytes(&s_stream, "BBOX", 4);
    BB_WriteBytes(&s_stream, "000B", 4);
    const uint32_t header[4] = {STREAM_MAGIC_WORD, static_cast<uint32_t>(Sys_Milliseconds()), 0, 0};
    for (uint32_t word : header)
        BB_WriteFixed(&s_stream, word, 2);
    // Enabled after the header, so that the header stays plain and its end time and flags can be
    // patched by offset later.
    BB_EnablePredictor(&s_stream, s_predictorTable);
    s_timeBase = Sys_Milliseconds();
    std::memset(s_stringCache, 0, sizeof(s_stringCache));
    // Replays all known definitions, which keeps ids handed out by Blackbox_DefineEvent valid in
    // the new stream.
    s_definitionCopied = 0;
    BB_CopyNewDefinitionBytes();
    Blackbox_RecordConnection(0);
    // Cleared last, so that nothing written while opening the stream makes it count as worth
    // sending.
    g_blackboxDirty.store(false);
}

// Sets the end time, the overflow bit and the last flag byte and hands the stream over; true
// when the event log took it.
static bool BB_HandOverStream(int controller)
{
    // These steps may run several times on the same stream, as a refused hand-over leaves it in
    // use. Each run overwrites the earlier end time, flags and pending flag byte.
    BB_WriteRawU32(&s_stream, HEADER_END_TIME_OFFSET, static_cast<uint32_t>(Sys_Milliseconds()));
    BB_WriteRawU32(&s_stream, HEADER_FLAGS_OFFSET, s_stream.overflowed ? HEADER_FLAG_OVERFLOWED : 0);
    BB_FlushPredictorFlag(&s_stream);
    return Live_RecordBinaryEvent(controller, BLACKBOX_EVENT_CATEGORY, s_stream.data, s_stream.cursize).notNull();
}

void Blackbox_Send(int controller, bool force, bool respectBandwidth)
{
    if (!g_blackboxInitialized.load())
        return;
    if (respectBandwidth && blackboxBandwidthLimited && Dvar_GetBool(blackboxBandwidthLimited))
        return;
    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    if (force || s_stream.cursize > BLACKBOX_SEND_THRESHOLD) {
        // A stream with nothing worth sending is simply restarted. A dirty one is restarted only
        // if the event log took it; otherwise it is kept and goes on filling until a later send
        // succeeds.
        if (!g_blackboxDirty.load() || BB_HandOverStream(controller))
            BB_BeginStream();
    }
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
}

static void BB_RecordEventV(int controller, const char *eventName, const char *format, va_list ap)
{
    BlackboxDefinition *def = BB_FindOrCreateDefinition(eventName, format);
    if (!def)
        return;
    BB_WriteEventHeader(def, controller);
    BB_WriteValueArgs(&s_stream, def, ap);
}

// Returns an id for Blackbox_PrintDefined, or -1 when the recorder is not running, the event is
// throttled or there is no room. The throttle decision is made here, and may use up a timed
// interval.
int Blackbox_DefineEvent(const char *eventName, const char *format, const uint8_t *valueTypes)
{
    if (!g_blackboxInitialized.load())
        return -1;
    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    const BlackboxDefinition *def =
        BB_ShouldRecord(eventName) ? BB_FindOrCreateDefinition(eventName, format, valueTypes) : nullptr;
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
    return def ? def->definitionId : -1;
}

void Blackbox_Print(int controller, const char *eventName, const char *format, ...)
{
    if (!g_blackboxInitialized.load())
        return;
    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    if (BB_ShouldRecord(eventName)) {
        const int32_t nameHash = BB_Hash(eventName);
        // These two events do not make the stream dirty, so a stream holding nothing else is not
        // sent.
        if (nameHash != s_connectionsHash && nameHash != s_sessionsHash)
            g_blackboxDirty.store(true);
        va_list ap;
        va_start(ap, format);
        BB_RecordEventV(controller, eventName, format, ap);
        va_end(ap);
    }
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
}

void Blackbox_PrintDefined(int definitionId, int controller, ...)
{
    if (!g_blackboxInitialized.load())
        return;
    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    // The -1 of a refused definition ends here quietly, so callers can pass the id on unchecked.
    // No throttle is consulted; the arguments must follow the definition's value types.
    if (definitionId >= 0 && definitionId < s_definitionMapCount) {
        const BlackboxDefinition *def = &s_definitions[definitionId];
        g_blackboxDirty.store(true);
        BB_WriteEventHeader(def, controller);
        va_list ap;
        va_start(ap, controller);
        BB_WriteValueArgs(&s_stream, def, ap);
        va_end(ap);
    }
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
}

// "0x%08x#line#function#file#module" per resolved entry of the assertion stack table.
static void BB_FormatAlertStack(char *out, int size)
{
    out[0] = 0;
    int pos = 0;
    int count = 0;
    const AssertStackEntry *entries = Assert_GetStackTable(&count);
    // Stops once the buffer is full, so a deep stack loses its last entries. Entries with neither
    // a source file nor a function name are left out.
    for (int i = 0; i < count && pos < size - 1; ++i) {
        const AssertStackEntry &entry = entries[i];
        if (!entry.address)
            continue;
        if (entry.sourceFile[0])
            I_snprintfAppend(out, size, &pos, "0x%08x#%d#%s#%s#%s\n", entry.address, entry.line, entry.function,
                             entry.sourceFile, entry.module);
        else if (entry.function[0])
            I_snprintfAppend(out, size, &pos, "0x%08x##%s#%s#%s\n", entry.address, entry.function, entry.object,
                             entry.module);
    }
}

void Blackbox_Alert(const char *file, int line, const char *type, const char *message)
{
    char stack[BLACKBOX_ALERT_STACK_SIZE];
    BB_FormatAlertStack(stack, sizeof(stack));
    // A leading 0x15 byte is stepped over and does not reach the record. A null message is
    // recorded as the text "NULL".
    if (message && static_cast<uint8_t>(message[0]) == 0x15)
        ++message;
    Blackbox_Print(-1, "alerts", "line %d filename %s type %s stacktrace %s message %s", line, file, type, stack,
                   message);
    // Forced and exempt from the bandwidth setting, so the alert is offered to the event log at
    // once together with everything recorded before it.
    Blackbox_Send(BB_ControllerFor(-1), true, false);
}

void Blackbox_Notification(uint8_t daily, const char *recipient, const char *message, bool sendNow)
{
    Blackbox_Print(-1, "notification", "daily %u, recipient %s message %s", static_cast<unsigned>(daily), recipient,
                   message);
    if (sendNow)
        Blackbox_Send(BB_ControllerFor(-1), true, false);
}

// ---- The script function -------------------------------------------------------------------

// The number of values the arguments from index 2 on supply (a vector gives three).
static int BB_ScriptValueCount(scriptInstance_t inst, unsigned int argc)
{
    int count = 0;
    for (unsigned int i = 2; i < argc; ++i)
        count += Scr_GetType(inst, i) == VAR_VECTOR ? 3 : 1;
    return count;
}

static void BB_ConvertScriptNumber(uint8_t type, float number, BlackboxScriptValue *value)
{
    value->intValue = static_cast<int32_t>(number);
    value->floatValue = number;
    // Numbers given for a string value are recorded as text, so 1.5 becomes "1.500000".
    I_snprintf(value->text, sizeof(value->text), "%f", number);
    value->string = BB_TypeKind(type) == BB_KIND_STRING ? value->text : nullptr;
}

// Converts the arguments to the definition's kinds; a wrong argument type raises a script error,
// so this runs outside the recorder's lock.
static void BB_ConvertScriptValues(scriptInstance_t inst, unsigned int argc, const uint8_t *types,
                                   BlackboxScriptValue *values)
{
    // Counts values, not arguments: after a vector it runs two ahead of the argument index. The
    // caller has checked that the total equals the definition's value count.
    int v = 0;
    for (unsigned int i = 2; i < argc; ++i) {
        const int argType = Scr_GetType(inst, i);
        if (argType == VAR_VECTOR) {
            float vec[3];
            Scr_GetVector(inst, i, vec);
            for (float component : vec) {
                BB_ConvertScriptNumber(types[v], component, &values[v]);
                ++v;
            }
            continue;
        }
        const uint8_t type = types[v];
        if (BB_TypeKind(type) == BB_KIND_STRING && (argType == VAR_STRING || argType == VAR_LOCALIZED_STRING)) {
            // Strings are used by pointer, without a copy, and are read again when the values are
            // written.
            values[v].string = argType == VAR_STRING ? Scr_GetString(inst, i) : Scr_GetIString(inst, i);
        } else if (BB_TypeKind(type) == BB_KIND_STRING || BB_TypeKind(type) == BB_KIND_FLOAT) {
            BB_ConvertScriptNumber(type, Scr_GetFloat(inst, i), &values[v]);
        } else {
            // Floats given for an integer value are cut toward zero, so 2.9 is recorded as 2.
            values[v].intValue = argType == VAR_FLOAT ? static_cast<int32_t>(Scr_GetFloat(inst, i))
                                                      : Scr_GetInt(inst, i);
        }
        ++v;
    }
}

static void BB_WriteScriptValues(const BlackboxDefinition *def, const BlackboxScriptValue *values)
{
    for (int i = 0; i < def->valueCount; ++i) {
        const uint8_t type = def->types[i];
        if (BB_TypeKind(type) == BB_KIND_STRING)
            BB_WriteString(&s_stream, values[i].string);
        else if (BB_TypeKind(type) == BB_KIND_FLOAT)
            BB_WriteFloat(&s_stream, type, values[i].floatValue);
        else
            BB_WriteInteger(&s_stream, type, static_cast<uint64_t>(static_cast<int64_t>(values[i].intValue)));
    }
}

// The definition of a script event when throttling lets it through and its value count is
// supplied; the types are copied out for the conversion.
static bool BB_ScriptDefinition(const char *eventName, const char *format, int supplied, uint8_t *types)
{
    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    const BlackboxDefinition *def = BB_ShouldRecord(eventName) ? BB_FindOrCreateDefinition(eventName, format) : nullptr;
    // A count that differs from the format's drops the event, as values would otherwise be paired
    // with the wrong types.
    const bool matches = def && def->valueCount == supplied;
    if (matches)
        std::memcpy(types, def->types, sizeof(def->types));
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
    return matches;
}

// Works in three steps: look up the definition and copy its types under the lock, convert the
// arguments without it, then take the lock again to write. A name, a format, a vector and an
// integer supply four values.
void Blackbox_ScriptPrint()
{
    const scriptInstance_t inst = SCRIPTINSTANCE_SERVER;
    const unsigned int argc = Scr_GetNumParam(inst);
    if (!g_blackboxInitialized.load() || argc < 2)
        return;
    const char *eventName = Scr_GetString(inst, 0);
    const char *format = Scr_GetString(inst, 1);
    const int supplied = BB_ScriptValueCount(inst, argc);
    uint8_t types[BLACKBOX_MAX_DEFINITION_VALUES];
    // The count is checked first because types and values are fixed arrays of that size.
    if (supplied > BLACKBOX_MAX_DEFINITION_VALUES || !BB_ScriptDefinition(eventName, format, supplied, types))
        return;
    BlackboxScriptValue values[BLACKBOX_MAX_DEFINITION_VALUES];
    BB_ConvertScriptValues(inst, argc, types, values);

    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    // Finds the definition made by the first lookup. The throttle is not asked again, since a
    // timed event would then be refused by the interval it has just started.
    if (const BlackboxDefinition *def = BB_FindOrCreateDefinition(eventName, format)) {
        BB_WriteEventHeader(def, Com_LocalClients_GetPrimaryControllerIndex());
        BB_WriteScriptValues(def, values);
    }
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
}

// ---- Peaks ---------------------------------------------------------------------------------

int Blackbox_RegisterHighWater(const char *name)
{
    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    int index = -1;
    for (int i = 0; i < s_highWaterCount; ++i) {
        if (!std::strcmp(s_highWater[i].name, name)) {
            index = i;
            break;
        }
    }
    if (index < 0 && s_highWaterCount < BLACKBOX_MAX_HIGH_WATER) {
        index = s_highWaterCount++;
        s_highWater[index] = {name, 0};
    }
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
    return index;
}

void Blackbox_UpdateHighWater(int index, uint32_t value)
{
    // An index of -1 from a full table is ignored here and reads as 0 in Blackbox_GetHighWater, so
    // callers need no check of their own.
    if (index < 0 || index >= s_highWaterCount)
        return;
    if (value > s_highWater[index].peak)
        s_highWater[index].peak = value;
}

uint32_t Blackbox_GetHighWater(int index)
{
    return index >= 0 && index < s_highWaterCount ? s_highWater[index].peak : 0;
}

void Blackbox_ResetHighWater(const char *name)
{
    // Registers the name if it is new, so resetting an unknown peak takes up a table entry.
    const int index = Blackbox_RegisterHighWater(name);
    if (index >= 0)
        s_highWater[index].peak = 0;
}

void Blackbox_ResetAllHighWater()
{
    for (int i = 0; i < s_highWaterCount; ++i)
        s_highWater[i].peak = 0;
}

// ---- Start-up and commands -----------------------------------------------------------------

void Blackbox_Init()
{
    ASSERT(!g_blackboxInitialized.load());
    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    BB_ResetDefinitions();
    std::memset(s_stringCache, 0, sizeof(s_stringCache));
    s_macAddress = 0;
    // The clock is mixed into the upper half, so ids differ between runs even if I_rand repeats
    // its sequence.
    const uint32_t high = static_cast<uint32_t>(I_rand()) ^ (static_cast<uint32_t>(time(nullptr)) * 4u);
    s_bbid = (static_cast<uint64_t>(high) << 32) | static_cast<uint32_t>(I_rand());
    Com_PrintWarning(CON_CHANNEL_SYSTEM, "Could not determine MAC address, using random default\n");
    // Raised before the stream is opened, because Blackbox_Print and Blackbox_DefineEvent do
    // nothing while it is clear and the calls below could record nothing through them.
    g_blackboxInitialized.store(true);
    BB_BeginStream();
    Blackbox_DefineProfileLogRecords();
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
}

bool Blackbox_IsInitialized()
{
    return g_blackboxInitialized.load();
}

uint64_t Blackbox_GetSessionId()
{
    return s_bbid;
}

uint64_t Blackbox_GetMacAddress()
{
    return s_macAddress;
}

static void Blackbox_Start_f()
{
    if (g_blackboxInitialized.load())
        return;
    const float probability = Dvar_GetFloat(blackboxHighVolumeProbability);
    // The dvar is the chance of choosing the first file: at 0.25, about one start in four. At its
    // default of 0 the low one is used.
    const char *config = probability > RandomFloat() ? "exec blackbox.cfg" : "exec blackbox_low.cfg";
    // Runs ahead of Blackbox_Init, so throttle commands in the file already apply to the first
    // stream. Those commands work without the recorder running.
    Cmd_ExecuteLineForClient(0, Cmd_ControllerIndex(), config, false);
    Blackbox_Init();
}

static void Blackbox_Send_f()
{
    Blackbox_Send(0, true, false);
}

static void Blackbox_Enable_f()
{
    if (Cmd_Argc() < 2)
        return;
    if (!I_stricmp(Cmd_Argv(1), "all"))
        BB_SetThrottleDefault(true);
    else
        BB_SetThrottle(Cmd_Argv(1), 0);
}

static void Blackbox_Disable_f()
{
    if (Cmd_Argc() < 2)
        return;
    if (!I_stricmp(Cmd_Argv(1), "all"))
        BB_SetThrottleDefault(false);
    else
        BB_SetThrottle(Cmd_Argv(1), -1);
}

static void Blackbox_Throttle_f()
{
    if (Cmd_Argc() < 3)
        return;
    // Text that is not a number gives 0, which records every event; a negative number records
    // none.
    BB_SetThrottle(Cmd_Argv(1), std::atoi(Cmd_Argv(2)));
}

void Blackbox_RegisterCommands()
{
    ASSERT(!g_blackboxInitialized.load());
    Cmd_AddCommand("bbstart", Blackbox_Start_f, &Blackbox_Start_f_VAR);
    Cmd_AddCommand("bbsend", Blackbox_Send_f, &Blackbox_Send_f_VAR);
    Cmd_AddCommand("bbenable", Blackbox_Enable_f, &Blackbox_Enable_f_VAR);
    Cmd_AddCommand("bbdisable", Blackbox_Disable_f, &Blackbox_Disable_f_VAR);
    Cmd_AddCommand("bbthrottle", Blackbox_Throttle_f, &Blackbox_Throttle_f_VAR);
    blackboxBandwidthLimited =
        Dvar_RegisterBool("blackboxBandwidthLimited", false, DVAR_CONFIG,
                          "When true, limits blackbox sending so that it only occurs when not in game");
    blackboxHighVolumeProbability = Dvar_RegisterFloat("blackboxHighVolumeProbability", 0.0f, 0.0f, 1.0f, DVAR_CONFIG,
                                                       "Probability of sending high volume blackbox data");
    // Blackbox_Print compares against these hashes, so they have to be ready before the first
    // stream is opened.
    s_connectionsHash = BB_Hash("connections");
    s_sessionsHash = BB_Hash("sessions");
}
