/*
 * Keeps a table of definitions, checks them, and reads and writes bit-packed buffers through them.
 * A caller finds a definition, initialises or checks a buffer, takes a root state and moves it by
 * name to a member or array element. That state then goes to a getter, setter, clear or copy
 * together with the buffer. States hold only a bit position and pointers into the definition, so
 * the definition must outlive them. The value accessors check the member's kind but know no buffer
 * length, so a buffer has to pass the header check or be initialised first.
 */
#include "ddl/ddl_runtime.h"

#include <bit>
#include <cstdarg>
#include <cstring>

#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

enum : int {
    DDL_MAX_ROOTS = 32,
};

// Filled from the front and never emptied, so the first null slot ends the used part. It holds the
// callers' pointers, not copies: a registered root has to stay alive.
static const ddlRoot_t *s_ddlRoots[DDL_MAX_ROOTS];

static uint64_t DDL_ReadRawBits(const uint8_t *buffer, int offset, int bits);

void DDL_AddRoot(const ddlRoot_t *root)
{
    ASSERT(root && root->name);
    for (const ddlRoot_t *&slot : s_ddlRoots) {
        // A root of the same name, compared without case, is replaced in place, so only distinct
        // names use up slots.
        if (!slot || !I_stricmp(slot->name, root->name)) {
            slot = root;
            return;
        }
    }
    Com_PrintError(CON_CHANNEL_DDL, "DDL: too many definitions, '%s' is not kept\n", root->name);
}

const ddlDef_t *DDL_FindDef(const char *name)
{
    for (const ddlRoot_t *root : s_ddlRoots) {
        if (root && !I_stricmp(root->name, name))
            return root->ddlDef;
    }
    // Reached when no registered root has the name, so a root added in memory hides a zone asset
    // of the same name.
    if (!IsFastFileLoad() || !DB_XAssetExists(ASSET_TYPE_DDL, name))
        return nullptr;
    const ddlRoot_t *asset = DB_FindXAssetHeader(ASSET_TYPE_DDL, name, false, 0).ddlAsset;
    return asset ? asset->ddlDef : nullptr;
}

// ---- checks of a definition -------------------------------------------------------------------

static bool DDL_IsValidMember(const ddlDef_t *def, const ddlStructDef_t &owner, const ddlMemberDef_t &member)
{
    if (!member.name || member.size < 0 || member.offset < 0 || member.arraySize < 1)
        return false;
    // The sum is made in 64 bits because the product can exceed an int: size 65536 with 65536
    // elements is 2^32, which would wrap to 0 in 32 bits and seem to fit.
    const int64_t end = static_cast<int64_t>(member.offset) + static_cast<int64_t>(member.size) * member.arraySize;
    if (end > owner.size)
        return false;
    switch (member.type) {
    case DDL_BYTE_TYPE:
    case DDL_SHORT_TYPE:
    case DDL_UINT_TYPE:
    case DDL_INT_TYPE:
    case DDL_INT64_TYPE:
    case DDL_ENUM_TYPE:
        return member.size >= 1 && member.size <= 64;
    case DDL_FLOAT_TYPE:
        return member.size == 32;
    case DDL_FIXEDPOINT_TYPE:
        // The conversions compute 1u << fractionBits, which is defined only for shifts below 32.
        return member.size >= 1 && member.size <= 64 && member.fractionBits >= 0 && member.fractionBits < 32;
    case DDL_STRING_TYPE:
        // Text is handed out as a plain char pointer, so it needs whole bytes at a byte boundary.
        // A size that is a multiple of 8 keeps the later elements of an array aligned too.
        return member.size >= 8 && !(member.size & 7) && !(member.offset & 7);
    case DDL_STRUCT_TYPE:
        // The index is tested before it is used on structList. The nested struct must fit in one
        // element, so walking into it cannot leave the member.
        return member.externalIndex >= 0 && member.externalIndex < def->structCount &&
               def->structList[member.externalIndex].size <= member.size;
    default:
        return false;
    }
}

// Each member fits in its owner and each nested struct fits in its member, so a walk from the root
// of a valid definition stays within def->size bits after the header. The size cap also keeps the
// int offset arithmetic from overflowing.
bool DDL_IsValidDef(const ddlDef_t *def)
{
    // Walks start in structList[0] while buffers are sized from def->size, so the two sizes must
    // agree.
    if (!def || def->structCount < 1 || !def->structList || def->size < 0 || def->size > DDL_MAX_BITS ||
        def->structList[0].size != def->size)
        return false;
    for (int i = 0; i < def->structCount; ++i) {
        const ddlStructDef_t &owner = def->structList[i];
        if (!owner.name || owner.size < 0 || owner.size > DDL_MAX_BITS || owner.memberCount < 0 ||
            (owner.memberCount && !owner.members))
            return false;
        for (int m = 0; m < owner.memberCount; ++m) {
            if (!DDL_IsValidMember(def, owner, owner.members[m]))
                return false;
        }
    }
    return true;
}

int DDL_GetBufferSize(const ddlDef_t *ddlDef)
{
    ASSERT(ddlDef);
    // Adding 7 rounds a partial byte up: a 100-bit root gives (100 + 384 + 7) / 8 = 61 bytes, 48
    // of header and 13 of data.
    return (ddlDef->size + DDL_HEADER_BITS + 7) / 8;
}

static void WriteBigEndian(uint8_t *out, uint32_t value, int bytes)
{
    // Runs from the last byte to the first, taking the low byte each time. With two bytes, 0xBEEF
    // is stored as BE, EF, and higher bits of the value are dropped.
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

static uint32_t ReadBigEndian(const uint8_t *in, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | in[i];
    return value;
}

void DDL_InitBuffer(uint8_t *buffer, int size, const ddlDef_t *ddlDef)
{
    const int required = DDL_GetBufferSize(ddlDef);
    if (size < required) {
        Com_Error(ERR_DROP,
                  "DDL: Buffer validation error - buffer is not large enough to accommodate this DDL. %d bytes "
                  "required.\n",
                  required);
        // Keeps the writes below from running past a short buffer should Com_Error return.
        return;
    }
    // Clears all of size, not just the required bytes, and has to come before the header is
    // written or it would erase it.
    memset(buffer, 0, size);
    WriteBigEndian(buffer, static_cast<uint32_t>(ddlDef->version), 4);
    WriteBigEndian(buffer + 4, DDL_CODE_VERSION, 2);
    WriteBigEndian(buffer + 6, DDL_MAGIC, 2);
}

// The header the definition writes: its version, the code version and the magic.
static bool DDL_HeaderMatches(const uint8_t *buffer, int size, const ddlDef_t *ddlDef)
{
    // The size test comes first, so a buffer too short for the header is never read. Only the
    // header is compared; the member data is not looked at.
    return size >= DDL_GetBufferSize(ddlDef) && ReadBigEndian(buffer, 4) == static_cast<uint32_t>(ddlDef->version) &&
           ReadBigEndian(buffer + 4, 2) == DDL_CODE_VERSION && ReadBigEndian(buffer + 6, 2) == DDL_MAGIC;
}

bool DDL_CheckBuffer(const uint8_t *buffer, int size, const ddlDef_t *ddlDef)
{
    // The null tests must precede the header check, which dereferences both pointers.
    return ddlDef && buffer && DDL_HeaderMatches(buffer, size, ddlDef);
}

int DDL_GetBufferVersion(const uint8_t *buffer)
{
    // Reads the first four bytes without testing the magic or the code version, so the number
    // means something only for a buffer known to carry this header.
    return static_cast<int>(ReadBigEndian(buffer, 4));
}

// bitOffset counts from the start of the buffer, header included, so the root struct begins at
// 384. The caller must make sure the range lies inside the buffer.
uint32_t DDL_ReadBits(const uint8_t *buffer, int bitOffset, int bitCount)
{
    ASSERT(bitOffset >= 0 && bitCount >= 0 && bitCount <= 32);
    // A count of 0 passes the assertion and yields 0.
    if (bitOffset < 0 || bitCount <= 0 || bitCount > 32)
        return 0;
    return static_cast<uint32_t>(DDL_ReadRawBits(buffer, bitOffset, bitCount));
}

// A false result means the earlier contents are gone, or, when the buffer is too small, that it
// was left as it was and is still unusable.
bool DDL_ValidateOrResetBuffer(uint8_t *buffer, int size, const ddlDef_t *ddlDef, const char *name, void *extra)
{
    (void)extra;
    const int required = DDL_GetBufferSize(ddlDef);
    if (DDL_HeaderMatches(buffer, size, ddlDef))
        return true;
    Com_PrintWarning(CON_CHANNEL_DDL, "DDL: buffer of '%s' does not match its definition, resetting it\n",
                     name ? name : "");
    // Without this test a short buffer would raise the ERR_DROP of DDL_InitBuffer instead of
    // returning false.
    if (size >= required)
        DDL_InitBuffer(buffer, size, ddlDef);
    return false;
}

void DDL_GetRootState(ddlState_t *state, const ddlDef_t *ddlDef)
{
    // Member offsets are relative to their struct, so starting past the header makes each later
    // absoluteOffset a position in the whole buffer.
    state->absoluteOffset = DDL_HEADER_BITS;
    state->arrayIndex = -1;
    state->member = nullptr;
    state->ddlDef = ddlDef;
}

static bool DDL_IsUnindexedArray(const ddlState_t *state)
{
    // A plain member has arraySize 1 and never takes an index, so its arrayIndex of -1 does not
    // make it an array here.
    return state->member && state->member->arraySize > 1 && state->arrayIndex < 0;
}

// The struct a state stands in, or null when it stands at a primitive or an unindexed array.
static const ddlStructDef_t *DDL_CurrentStruct(const ddlState_t *state)
{
    const ddlDef_t *def = state->ddlDef;
    if (!def || def->structCount < 1)
        return nullptr;
    if (!state->member)
        return &def->structList[0];
    // An array of structs has no single struct to search until an element is chosen.
    if (state->member->type != DDL_STRUCT_TYPE || DDL_IsUnindexedArray(state))
        return nullptr;
    const int index = state->member->externalIndex;
    if (index < 0 || index >= def->structCount)
        return nullptr;
    return &def->structList[index];
}

// Accepts decimal digits only, so signs and spaces are refused and the result is never negative.
// The output is written only on success.
static bool DDL_ParseIndex(const char *name, int *index)
{
    if (!*name)
        return false;
    int value = 0;
    for (const char *c = name; *c; ++c) {
        // Testing the value before it is multiplied prevents overflow: the largest that passes,
        // 100000000, becomes at most 1000000009, which fits an int.
        if (*c < '0' || *c > '9' || value > 100000000)
            return false;
        value = value * 10 + (*c - '0');
    }
    *index = value;
    return true;
}

bool DDL_MoveToName(const ddlState_t *from, const char *name, ddlState_t *to)
{
    // Working on a copy lets from and to be the same state, as DDL_MoveToPath needs, and leaves
    // the target untouched on failure.
    ddlState_t next = *from;
    if (!name)
        return false;
    if (DDL_IsUnindexedArray(from)) {
        int index;
        if (!DDL_ParseIndex(name, &index) || index >= from->member->arraySize)
            return false;
        next.arrayIndex = index;
        // The state still points at element 0, so the index scales from there: an array of 16-bit
        // elements at bit 448 has element 3 at 448 + 48 = 496.
        next.absoluteOffset = from->absoluteOffset + index * from->member->size;
        *to = next;
        return true;
    }
    const ddlStructDef_t *parent = DDL_CurrentStruct(from);
    if (!parent)
        return false;
    for (int i = 0; i < parent->memberCount; ++i) {
        const ddlMemberDef_t *member = &parent->members[i];
        // Names compare without case and the first match wins.
        if (I_stricmp(member->name, name))
            continue;
        next.member = member;
        // Clears the index of the element being left; otherwise an array member entered from it
        // would pass as already indexed.
        next.arrayIndex = -1;
        next.absoluteOffset = from->absoluteOffset + member->offset;
        *to = next;
        return true;
    }
    return false;
}

// An array index is a step of its own, given as text: reaching a field in element 3 of a struct
// array takes three names, such as "list", "3", "field". Exactly count strings must be passed. On
// failure the target keeps its old value.
bool DDL_MoveToPath(const ddlState_t *from, ddlState_t *to, int count, ...)
{
    ddlState_t state = *from;
    va_list ap;
    va_start(ap, count);
    bool success = true;
    for (int i = 0; i < count && success; ++i)
        success = DDL_MoveToName(&state, va_arg(ap, const char *), &state);
    va_end(ap);
    if (success)
        *to = state;
    return success;
}

int DDL_GetType(const ddlState_t *state)
{
    // An array reports its element type whether or not it is indexed, so the type alone does not
    // show that a value can be read.
    return state->member ? state->member->type : -1;
}

// The member a value access may use: a primitive, and one element when it is an array.
static const ddlMemberDef_t *DDL_ValueMember(const ddlState_t *state)
{
    const ddlMemberDef_t *member = state->member;
    if (!member || member->type == DDL_STRUCT_TYPE || DDL_IsUnindexedArray(state))
        return nullptr;
    // Numbers travel in a uint64_t, so 64 bits is the limit; only strings, which are accessed in
    // place, may be larger.
    if (member->size < 1 || member->size > 64)
        return member->type == DDL_STRING_TYPE ? member : nullptr;
    return member;
}

// Bit n lies in byte n >> 3 at position n & 7, lowest first. Four bits from offset 390 are bits 6
// and 7 of byte 48, then bits 0 and 1 of byte 49. At most 64 bits can be asked for.
static uint64_t DDL_ReadRawBits(const uint8_t *buffer, int offset, int bits)
{
    uint64_t value = 0;
    for (int i = 0; i < bits; ++i) {
        const int bit = offset + i;
        value |= static_cast<uint64_t>((buffer[bit >> 3] >> (bit & 7)) & 1u) << i;
    }
    return value;
}

static void DDL_WriteBits(uint8_t *buffer, int offset, int bits, uint64_t value)
{
    // Changes one bit at a time, so neighbouring members that share the first or last byte keep
    // their values.
    for (int i = 0; i < bits; ++i) {
        const int bit = offset + i;
        const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
        if ((value >> i) & 1u)
            buffer[bit >> 3] |= mask;
        else
            buffer[bit >> 3] &= static_cast<uint8_t>(~mask);
    }
}

static bool DDL_IsIntegerType(int type)
{
    return type == DDL_BYTE_TYPE || type == DDL_SHORT_TYPE || type == DDL_UINT_TYPE || type == DDL_INT_TYPE ||
           type == DDL_INT64_TYPE || type == DDL_ENUM_TYPE;
}

// Values are stored in the member's bits; higher bits are dropped as a bit-field store drops them.
static uint64_t DDL_MaskBits(uint64_t value, int bits)
{
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. For 8 bits the mask is
    // 255, so 300 is stored as 44.
    return bits >= 64 ? value : value & ((uint64_t(1) << bits) - 1);
}

uint32_t DDL_GetUInt(const ddlState_t *state, const uint8_t *buffer)
{
    const ddlMemberDef_t *member = DDL_ValueMember(state);
    if (!member || !DDL_IsIntegerType(member->type))
        return 0;
    // Gives the low 32 bits of a wider member. The 0 returned for a wrong member looks the same as
    // a stored 0.
    return static_cast<uint32_t>(DDL_ReadRawBits(buffer, state->absoluteOffset, member->size));
}

bool DDL_SetUInt(const ddlState_t *state, uint32_t value, uint8_t *buffer)
{
    const ddlMemberDef_t *member = DDL_ValueMember(state);
    if (!member || !DDL_IsIntegerType(member->type))
        return false;
    DDL_WriteBits(buffer, state->absoluteOffset, member->size, DDL_MaskBits(value, member->size));
    return true;
}

int64_t DDL_GetInt64(const ddlState_t *state, const uint8_t *buffer)
{
    const ddlMemberDef_t *member = DDL_ValueMember(state);
    if (!member || !DDL_IsIntegerType(member->type))
        return 0;
    // No sign is extended: an 8-bit member holding the bits of -1 reads as 255, and only a 64-bit
    // member can come back negative.
    return static_cast<int64_t>(DDL_ReadRawBits(buffer, state->absoluteOffset, member->size));
}

bool DDL_SetInt64(const ddlState_t *state, int64_t value, uint8_t *buffer)
{
    const ddlMemberDef_t *member = DDL_ValueMember(state);
    if (!member || !DDL_IsIntegerType(member->type))
        return false;
    DDL_WriteBits(buffer, state->absoluteOffset, member->size,
                  DDL_MaskBits(static_cast<uint64_t>(value), member->size));
    return true;
}

float DDL_GetFloat(const ddlState_t *state, const uint8_t *buffer)
{
    const ddlMemberDef_t *member = DDL_ValueMember(state);
    if (!member || member->type != DDL_FLOAT_TYPE || member->size != 32)
        return 0.0f;
    // Reinterprets the stored bit pattern, so the float returns exactly as it was written.
    return std::bit_cast<float>(static_cast<uint32_t>(DDL_ReadRawBits(buffer, state->absoluteOffset, 32)));
}

bool DDL_SetFloat(const ddlState_t *state, float value, uint8_t *buffer)
{
    const ddlMemberDef_t *member = DDL_ValueMember(state);
    if (!member || member->type != DDL_FLOAT_TYPE || member->size != 32)
        return false;
    DDL_WriteBits(buffer, state->absoluteOffset, 32, std::bit_cast<uint32_t>(value));
    return true;
}

float DDL_GetFixedPoint(const ddlState_t *state, const uint8_t *buffer)
{
    const ddlMemberDef_t *member = DDL_ValueMember(state);
    if (!member || member->type != DDL_FIXEDPOINT_TYPE)
        return 0.0f;
    const uint64_t raw = DDL_ReadRawBits(buffer, state->absoluteOffset, member->size);
    // With 4 fraction bits a raw 40 reads as 40 / 16 = 2.5.
    return static_cast<float>(static_cast<double>(raw) / static_cast<double>(1u << member->fractionBits));
}

bool DDL_SetFixedPoint(const ddlState_t *state, float value, uint8_t *buffer)
{
    const ddlMemberDef_t *member = DDL_ValueMember(state);
    if (!member || member->type != DDL_FIXEDPOINT_TYPE)
        return false;
    // Unsigned: values outside the member's range are clamped to it.
    const uint64_t maxRaw = DDL_MaskBits(~uint64_t(0), member->size);
    // The added 0.5 rounds to the nearest step once the fraction is cut: with 4 fraction bits, 2.5
    // becomes 40.5 and is stored as 40.
    const double scaled = static_cast<double>(value) * static_cast<double>(1u << member->fractionBits) + 0.5;
    uint64_t raw = 0;
    // The limit is tested before the cast because converting an out-of-range double is undefined.
    // In 8 bits with 4 fraction bits, 20.0 scales to 320.5 and is stored as 255. Negative values
    // and NaN fail both tests and leave 0.
    if (scaled >= static_cast<double>(maxRaw))
        raw = maxRaw;
    else if (scaled >= 1.0)
        raw = static_cast<uint64_t>(scaled);
    DDL_WriteBits(buffer, state->absoluteOffset, member->size, raw);
    return true;
}

const char *DDL_GetString(const ddlState_t *state, const uint8_t *buffer)
{
    const ddlMemberDef_t *member = DDL_ValueMember(state);
    // Alignment is tested on the absolute position, since a string aligned within its struct is
    // still misaligned when that struct starts off a byte boundary.
    if (!member || member->type != DDL_STRING_TYPE || (state->absoluteOffset & 7) || member->size < 8)
        return "";
    // Points into the buffer, so the text changes with later writes and lasts only as long as the
    // buffer.
    return reinterpret_cast<const char *>(buffer + (state->absoluteOffset >> 3));
}

bool DDL_SetString(const ddlState_t *state, const char *value, uint8_t *buffer)
{
    const ddlMemberDef_t *member = DDL_ValueMember(state);
    if (!member || member->type != DDL_STRING_TYPE || (state->absoluteOffset & 7) || member->size < 8)
        return false;
    const int bytes = member->size / 8;
    char *out = reinterpret_cast<char *>(buffer + (state->absoluteOffset >> 3));
    const int length = static_cast<int>(strlen(value));
    // One byte is kept for the terminator: a 64-bit member holds 7 characters, so a text of 8 is
    // already cut.
    if (length >= bytes) {
        Com_PrintWarning(CON_CHANNEL_DDL, "DDL_SetString: '%s' is cut to %d characters for member '%s'\n", value,
                         bytes - 1, member->name);
    }
    // Supplies the terminator and removes the rest of a longer old text. Because it runs before
    // the copy, value must not point into this same member.
    memset(out, 0, bytes);
    memcpy(out, value, length < bytes ? length : bytes - 1);
    return true;
}

bool DDL_SetBool(const ddlState_t *state, bool value, uint8_t *buffer)
{
    return DDL_SetUInt(state, value ? 1u : 0u, buffer);
}

// The bits a state covers: one element of an array when indexed, the whole member otherwise.
static int DDL_StateBits(const ddlState_t *state)
{
    const ddlMemberDef_t *member = state->member;
    if (!member)
        return 0;
    // Elements lie side by side, so four of 32 bits cover 128 bits as a whole array and 32 once
    // indexed.
    return DDL_IsUnindexedArray(state) ? member->size * member->arraySize : member->size;
}

bool DDL_MoveToNextIndex(const ddlState_t *from, ddlState_t *to)
{
    const ddlMemberDef_t *member = from->member;
    // The state must already stand at an element, for instance after a move to "0". With four
    // elements, index 3 is the last and the move fails.
    if (!member || from->arrayIndex < 0 || from->arrayIndex + 1 >= member->arraySize)
        return false;
    ddlState_t next = *from;
    ++next.arrayIndex;
    next.absoluteOffset += member->size;
    *to = next;
    return true;
}

bool DDL_ZeroMember(const ddlState_t *state, uint8_t *buffer)
{
    const int bits = DDL_StateBits(state);
    // At the root there is no member and so no bits, which means the whole record cannot be
    // cleared this way.
    if (!bits)
        return false;
    // DDL_WriteBits takes its value from 64 bits, so longer members go in pieces: 100 bits are
    // cleared as 64 and then 36.
    for (int bit = 0; bit < bits; bit += 64)
        DDL_WriteBits(buffer, state->absoluteOffset + bit, bits - bit < 64 ? bits - bit : 64, 0);
    return true;
}

// Both states must stand at members of one type and size; an array with another of one length.
static bool DDL_MembersMatch(const ddlState_t *from, const ddlState_t *to)
{
    const ddlMemberDef_t *a = from->member;
    const ddlMemberDef_t *b = to->member;
    if (!a || !b || a->type != b->type || a->size != b->size) {
        Com_PrintError(CON_CHANNEL_DDL,
                       "DDL: The members being copied do not match. They must of the same type and size.\n");
        return false;
    }
    // An indexed element may pair with a plain member, since neither counts as an unindexed array.
    if (DDL_IsUnindexedArray(from) != DDL_IsUnindexedArray(to) ||
        (DDL_IsUnindexedArray(from) && a->arraySize != b->arraySize)) {
        Com_PrintError(CON_CHANNEL_DDL,
                       "DDL: The array members being copied do not match. They must of the same type and size.\n");
        return false;
    }
    return true;
}

bool DDL_CopyMember(const ddlState_t *from, const ddlState_t *to, const uint8_t *fromBuffer, uint8_t *toBuffer)
{
    if (!DDL_MembersMatch(from, to))
        return false;
    const int bits = DDL_StateBits(from);
    for (int bit = 0; bit < bits; bit += 64) {
        const int chunk = bits - bit < 64 ? bits - bit : 64;
        // Source and target may start at different positions within a byte, because both helpers
        // address single bits.
        DDL_WriteBits(toBuffer, to->absoluteOffset + bit, chunk,
                      DDL_ReadRawBits(fromBuffer, from->absoluteOffset + bit, chunk));
    }
    return true;
}

bool DDL_CopyMemberInBuffer(const ddlState_t *from, const ddlState_t *to, uint8_t *buffer)
{
    return DDL_CopyMember(from, to, buffer, buffer);
}

// Touches no definition state, so roots can be added and found before it runs.
void DDL_Init()
{
    // The demo recorder and its upload meet at these events.
    Sys_CreateDemoWriteEvent();
    Sys_CreateSecondDemoEvent();
}
