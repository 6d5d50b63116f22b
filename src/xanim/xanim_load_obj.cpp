/*
 * Turns the bytes of a loose animation file into an XAnimParts record. XAnimLoadFileBuffer works
 * in passes: it reads and checks the whole file into an XAnimFileLayout, sorts the parts into
 * categories, counts the size of each data stream, and only then allocates and fills the record. A
 * refused file has therefore taken nothing from the caller's allocator and added no strings. The
 * layout points into the file's bytes, so these must last until the record is built; the record
 * itself keeps no pointer into them. The counting and writing functions mirror each other and must
 * be changed together.
 */
#include "xanim/xanim_load_obj.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "clientscript/scr_stringlist.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "xanim/xfile_reader.h"

enum : int {
    XANIM_PATH_CHARS = 128,
    XANIM_MAX_FILE_NOTES = 254, // with the closing "end" the count still fits its byte
    XANIM_STREAM_LIMIT_BYTES = 16 * 1024,
    XANIM_MEMORY_TYPE_NOTE = 3,
    XANIM_MEMORY_TYPE_PART_NAME = 9,
    // A 16-bit rotation component of 32767 stands for 1.0.
    XANIM_QUAT_UNIT = 32767,
    XANIM_LONG_KEY_LIST = 64, // from this many key intervals a 16-bit table goes to `indices`
};

// File flag bits.
enum : uint8_t {
    XANIM_FILE_LOOP = 0x1,
    XANIM_FILE_ROOT_2D = 0x2,
    XANIM_FILE_ROOT_3D = 0x4,
    XANIM_FILE_MARKS_DOBJ = 0x8,
};

// The readers below return null when all is well, or a phrase like these, which XAnimReadLayout
// hands to XFile_Refused.
static const char *const XANIM_TRUNCATED = "is truncated";
static const char *const XANIM_TRANS_OUT_OF_RANGE = "has a translation out of range";

// ---- the file's layout -------------------------------------------------------------------------

// A key list as the file stores it, checked and left in place.
struct XAnimFileKeys {
    int count;
    const uint8_t *frames; // count frame numbers; null below 2 keys or when the keys cover every frame
    // Bytes per key: 2 or 6 for a rotation, 3 or 6 for one of several translations, 12 for a
    // single translation. Nothing aligns them, so they are read bytewise or through memcpy.
    const uint8_t *values;
};

struct XAnimFileTrans {
    XAnimFileKeys keys;
    bool bytePacked;
    // Base and extent are read only when there are two keys or more; a single key is stored as
    // plain floats in values.
    float base[3];
    float extent[3];
};

struct XAnimFilePart {
    const char *name;
    // Turns the sign of the first rotation key; later keys take their sign from the key before.
    bool flip;
    bool simple; // z-only rotation values
    XAnimFileKeys rot;
    XAnimFileTrans trans;
    // Both types are set by XAnimClassifyParts, once every key list has been read.
    int rotType;
    int transType;
};

// Everything a file holds, once checked; the pointers lie in the file's bytes.
struct XAnimFileLayout {
    int frameCount;
    int loopFrames; // frames including the loop frame of a looping animation
    int numframes;  // loopFrames - 1
    int indexBytes; // of a frame number: 1 up to 256 frames, else 2
    uint8_t flags;
    // Carried over to the record without being interpreted here.
    uint8_t kindByte;
    int framerate;
    bool hasRootMotion;
    bool rootRotSimple;
    XAnimFileKeys rootRot;
    XAnimFileTrans rootTrans;
    int numParts;
    XAnimFilePart parts[DOBJ_MAX_PARTS];
    int order[DOBJ_MAX_PARTS];      // the file index of each part number
    int transOrder[DOBJ_MAX_PARTS]; // part numbers in translation order
    int numNotes;
    const char *noteNames[XANIM_MAX_FILE_NOTES];
    int noteFrames[XANIM_MAX_FILE_NOTES];
};

// Low byte first, whatever the host's order or the pointer's alignment: bytes 0x34 0x12 give
// 0x1234.
static int XAnimFileU16(const uint8_t *p)
{
    return p[0] | (p[1] << 8);
}

static int XAnimFileI16(const uint8_t *p)
{
    // The cast brings the sign back: bytes 0xFF 0xFF read as 65535 and become -1.
    return static_cast<int16_t>(XAnimFileU16(p));
}

// Frame number of key k. Without a stored list key k lies on frame k, which also puts a lone key
// on frame 0.
static int XAnimFileFrame(const XAnimFileLayout *layout, const XAnimFileKeys *keys, int k)
{
    if (!keys->frames)
        return k;
    return layout->indexBytes == 1 ? keys->frames[k] : XAnimFileU16(keys->frames + 2 * k);
}

// With numframes 10 the list 0, 4, 10 passes, while 0, 4, 4, 10 and 0, 4, 9 fail. Each interval
// between keys thus has a length, and the keys span the whole animation.
static bool XAnimFramesRise(const XAnimFileLayout *layout, const XAnimFileKeys *keys)
{
    int prev = -1;
    for (int k = 0; k < keys->count; ++k) {
        const int frame = XAnimFileFrame(layout, keys, k);
        if (k ? frame <= prev : frame != 0)
            return false;
        prev = frame;
    }
    return prev == layout->numframes;
}

// The count and, for several keys that skip frames, their frame numbers.
static const char *XAnimReadKeyHeader(XFileReader *r, const XAnimFileLayout *layout, XAnimFileKeys *keys)
{
    keys->count = XFileReader_Get<uint16_t>(r);
    keys->frames = nullptr;
    keys->values = nullptr;
    if (r->truncated)
        return XANIM_TRUNCATED;
    // Frame numbers must differ, so a valid list cannot have more keys than there are frames.
    if (keys->count > layout->loopFrames)
        return "has a key list longer than its frames";
    // Here the file has no frame numbers and the values follow at once. Reading a list anyway
    // would shift everything after it.
    if (keys->count < 2 || keys->count == layout->loopFrames)
        return nullptr;
    keys->frames = XFileReader_Take(r, keys->count * layout->indexBytes);
    if (!keys->frames)
        return XANIM_TRUNCATED;
    if (!XAnimFramesRise(layout, keys))
        return "has frame numbers that do not rise strictly from 0 to its last frame";
    return nullptr;
}

static const char *XAnimReadRotKeys(XFileReader *r, const XAnimFileLayout *layout, bool simple, XAnimFileKeys *keys)
{
    if (const char *problem = XAnimReadKeyHeader(r, layout, keys))
        return problem;
    // A z-only key is one 16-bit number, a full key three; w is not in the file and is rebuilt by
    // XAnimReadQuat.
    keys->values = XFileReader_Take(r, keys->count * (simple ? 2 : 6));
    return keys->values ? nullptr : XANIM_TRUNCATED;
}

// The form depends on the count: no keys have no further data, one key is three floats, and
// several are a packing byte, base, extent and then the packed values.
static const char *XAnimReadTransKeys(XFileReader *r, const XAnimFileLayout *layout, XAnimFileTrans *trans)
{
    if (const char *problem = XAnimReadKeyHeader(r, layout, &trans->keys))
        return problem;
    const int count = trans->keys.count;
    trans->bytePacked = false;
    if (count == 1) {
        trans->keys.values = XFileReader_Take(r, 3 * sizeof(float));
        if (!trans->keys.values)
            return XANIM_TRUNCATED;
        float value[3];
        memcpy(value, trans->keys.values, sizeof(value));
        return XFile_CoordsInRange(value, 3) ? nullptr : XANIM_TRANS_OUT_OF_RANGE;
    }
    if (count < 2)
        return nullptr;
    trans->bytePacked = XFileReader_Get<uint8_t>(r) != 0;
    XFileReader_Read(r, trans->base, sizeof(trans->base));
    XFileReader_Read(r, trans->extent, sizeof(trans->extent));
    // Three components per key in 8 or 16 bits: 5 keys take 15 or 30 bytes.
    trans->keys.values = XFileReader_Take(r, count * 3 * (trans->bytePacked ? 1 : 2));
    if (!trans->keys.values)
        return XANIM_TRUNCATED;
    // Packed keys are steps within base and extent, so checking those two stands in for checking
    // each key.
    return XFile_CoordsInRange(trans->base, 3) && XFile_CoordsInRange(trans->extent, 3) ? nullptr : XANIM_TRANS_OUT_OF_RANGE;
}

static const char *XAnimReadHeader(XFileReader *r, XAnimFileLayout *layout)
{
    layout->frameCount = XFileReader_Get<uint16_t>(r);
    layout->numParts = XFileReader_Get<uint16_t>(r);
    layout->flags = XFileReader_Get<uint8_t>(r);
    layout->kindByte = XFileReader_Get<uint8_t>(r);
    layout->framerate = XFileReader_Get<int16_t>(r);
    if (r->truncated)
        return XANIM_TRUNCATED;
    if (!layout->frameCount)
        return "has 0 frames";
    // The limit protects the fixed arrays of the layout. The message spells the number out and
    // does not follow the constant.
    if (layout->numParts > DOBJ_MAX_PARTS)
        return "has more than 160 parts";
    if (layout->framerate < 0)
        return "has a negative frame rate";
    // A looping animation has one more frame to close the loop: a frame count of 10 gives
    // loopFrames 11 and numframes 10, without looping 10 and 9.
    layout->loopFrames = layout->frameCount + ((layout->flags & XANIM_FILE_LOOP) ? 1 : 0);
    layout->numframes = layout->loopFrames - 1;
    // With 256 frames the highest number is 255, the last that fits a byte.
    layout->indexBytes = layout->loopFrames <= 256 ? 1 : 2;
    return nullptr;
}

// Rotation comes before translation in the file. Either may have no keys, which later leaves its
// record null.
static const char *XAnimReadRootMotion(XFileReader *r, XAnimFileLayout *layout)
{
    layout->hasRootMotion = (layout->flags & (XANIM_FILE_ROOT_2D | XANIM_FILE_ROOT_3D)) != 0;
    if (!layout->hasRootMotion)
        return nullptr;
    // Bit 1 wins when both are set.
    layout->rootRotSimple = (layout->flags & XANIM_FILE_ROOT_2D) != 0;
    if (const char *problem = XAnimReadRotKeys(r, layout, layout->rootRotSimple, &layout->rootRot))
        return problem;
    return XAnimReadTransKeys(r, layout, &layout->rootTrans);
}

static bool XAnimFileBit(const uint8_t *bits, int i)
{
    // Lowest bit first: part 10 is bit 2 of byte 1.
    return (bits[i >> 3] >> (i & 7)) & 1;
}

static const char *XAnimReadParts(XFileReader *r, XAnimFileLayout *layout)
{
    // A file without parts has no bit arrays either; the notes follow directly.
    if (!layout->numParts)
        return nullptr;
    // Rounded up to whole bytes: 8 parts take 1, 9 parts take 2.
    const int bitBytes = ((layout->numParts - 1) >> 3) + 1;
    const uint8_t *flipBits = XFileReader_Take(r, bitBytes);
    const uint8_t *simpleBits = XFileReader_Take(r, bitBytes);
    if (!flipBits || !simpleBits)
        return XANIM_TRUNCATED;
    // All names come before the first key list in the file, hence two loops over the parts.
    for (int i = 0; i < layout->numParts; ++i) {
        XAnimFilePart *part = &layout->parts[i];
        part->name = XFileReader_String(r);
        part->flip = XAnimFileBit(flipBits, i);
        part->simple = XAnimFileBit(simpleBits, i);
    }
    if (r->truncated)
        return XANIM_TRUNCATED;
    for (int i = 0; i < layout->numParts; ++i) {
        XAnimFilePart *part = &layout->parts[i];
        if (const char *problem = XAnimReadRotKeys(r, layout, part->simple, &part->rot))
            return problem;
        // Only a z-only part may go without rotation keys; XAnimClassifyParts makes it
        // PART_TYPE_ROT_NONE.
        if (!part->simple && !part->rot.count)
            return "has a part with full rotations but no rotation keys";
        if (const char *problem = XAnimReadTransKeys(r, layout, &part->trans))
            return problem;
    }
    return nullptr;
}

static const char *XAnimReadNotes(XFileReader *r, XAnimFileLayout *layout)
{
    layout->numNotes = XFileReader_Get<uint8_t>(r);
    if (r->truncated)
        return XANIM_TRUNCATED;
    // The byte could say 255, but one more note is added later and notifyCount is a byte as well.
    if (layout->numNotes > XANIM_MAX_FILE_NOTES)
        return "has too many notes";
    for (int i = 0; i < layout->numNotes; ++i) {
        layout->noteNames[i] = XFileReader_String(r);
        layout->noteFrames[i] = XFileReader_Get<uint16_t>(r);
        if (r->truncated)
            return XANIM_TRUNCATED;
        // An animation with numframes 0 skips this check, since XAnimBuildNotes gives all its file
        // notes time 0 whatever their frame.
        if (layout->numframes && layout->noteFrames[i] > layout->numframes)
            return "has a note outside its frames";
    }
    // The notes end the file, so leftover bytes mean that it does not have the layout assumed
    // here.
    return XFileReader_Remaining(r) ? "has bytes past its end" : nullptr;
}

// Rotation categories by simplicity and key count, translation categories by key count and
// packing; part numbers follow the rotation categories (file order within one), and the
// translation order follows its categories (part number order within one).
static void XAnimClassifyParts(XAnimFileLayout *layout)
{
    static const int rotTypes[2][3] = {
        {PART_TYPE_ROT_NONE, PART_TYPE_ROT_3D_CONST, PART_TYPE_ROT_3D_KEYS},
        {PART_TYPE_ROT_NONE, PART_TYPE_ROT_2D_CONST, PART_TYPE_ROT_2D_KEYS},
    };
    for (int i = 0; i < layout->numParts; ++i) {
        XAnimFilePart *part = &layout->parts[i];
        // The row is the z-only bit and the column the key count, capped at 2: a z-only part with
        // 5 keys takes row 1, column 2, PART_TYPE_ROT_2D_KEYS.
        part->rotType = rotTypes[part->simple][std::min(part->rot.count, 2)];
        const int transCount = part->trans.keys.count;
        if (transCount >= 2)
            part->transType = part->trans.bytePacked ? PART_TYPE_POS_8BIT_KEYS : PART_TYPE_POS_16BIT_KEYS;
        else
            part->transType = transCount ? PART_TYPE_POS_CONST : PART_TYPE_POS_NONE;
    }
    // Numbers the parts by category. If file part 0 has full rotation keys and file part 1 none,
    // order becomes {1, 0}. The loop counts on all rotation types lying between its two bounds; a
    // type outside them would never get a number.
    int n = 0;
    for (int type = PART_TYPE_ROT_NONE; type <= PART_TYPE_ROT_3D_CONST; ++type) {
        for (int i = 0; i < layout->numParts; ++i) {
            if (layout->parts[i].rotType == type)
                layout->order[n++] = i;
        }
    }
    // Sorts again by translation, but stores part numbers, not file indices, which is why each
    // lookup goes through order.
    n = 0;
    for (int type = PART_TYPE_POS_8BIT_KEYS; type <= PART_TYPE_POS_NONE; ++type) {
        for (int p = 0; p < layout->numParts; ++p) {
            if (layout->parts[layout->order[p]].transType == type)
                layout->transOrder[n++] = p;
        }
    }
}

static bool XAnimReadLayout(const char *name, const uint8_t *data, int len, XAnimFileLayout *layout)
{
    XFileReader r = XFileReader_Begin(data, len);
    const int version = XFileReader_Get<int16_t>(&r);
    if (r.truncated) {
        XFile_Refused("xanim", name, XANIM_TRUNCATED);
        return false;
    }
    // Checked before the rest is read, because another version may lay out its fields differently.
    if (version != XANIM_LOOSE_VERSION) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xanim '%s' out of date (version %d, expecting %d)\n", name, version,
                       XANIM_LOOSE_VERSION);
        return false;
    }
    // Each step runs only if the last one succeeded: the key readers need loopFrames and
    // indexBytes from the header, and each starts where the one before stopped.
    const char *problem = XAnimReadHeader(&r, layout);
    if (!problem)
        problem = XAnimReadRootMotion(&r, layout);
    if (!problem)
        problem = XAnimReadParts(&r, layout);
    if (!problem)
        problem = XAnimReadNotes(&r, layout);
    if (problem) {
        XFile_Refused("xanim", name, problem);
        return false;
    }
    // Needs the final key counts and packing of every part, so it comes after all the reading.
    XAnimClassifyParts(layout);
    return true;
}

// ---- stream sizes --------------------------------------------------------------------------------

struct XAnimStreamCounts {
    // All counts are elements, not bytes; XAnimCheckStreamSizes does the conversion.
    int dataByte;
    int dataShort;
    int dataInt;
    int randomDataShort;
    int randomDataByte;
    int indices;
};

// The index table of a key list of n + 1 keys.
static void XAnimCountTable(const XAnimFileLayout *layout, int n, XAnimStreamCounts *c)
{
    // Byte-sized frame numbers stay in dataByte however many keys there are.
    if (layout->indexBytes == 1) {
        c->dataByte += n + 1;
    } else if (n < XANIM_LONG_KEY_LIST) {
        // The last count kept inline is n = 63, which is 64 keys.
        c->dataShort += n + 1;
    } else {
        c->indices += n + 1;
        // Besides the full table in indices, dataShort gets every 256th key and the last one. For
        // n = 300 that is (299 >> 8) + 2 = 3 entries, for keys 0, 256 and 300. Using n - 1 keeps
        // the last key from being counted twice when n is 256.
        c->dataShort += ((n - 1) >> 8) + 2;
    }
}

// Adds what XAnimWriteRotation and XAnimWriteTranslation will write for this part. Any change
// there needs its match here.
static void XAnimCountPart(const XAnimFileLayout *layout, const XAnimFilePart *part, XAnimStreamCounts *c)
{
    // Is -1 for a part without rotation keys, but the switch uses it only for types with at least
    // two.
    const int nRot = part->rot.count - 1;
    switch (part->rotType) {
    case PART_TYPE_ROT_2D_KEYS:
    case PART_TYPE_ROT_3D_KEYS:
        c->dataShort += 1;
        XAnimCountTable(layout, nRot, c);
        // The values hold w too, so a z-only key takes 2 shorts and a full one 4.
        c->randomDataShort += (nRot + 1) * (part->rotType == PART_TYPE_ROT_2D_KEYS ? 2 : 4);
        break;
    // A single key goes straight into dataShort, with no interval count and no table.
    case PART_TYPE_ROT_2D_CONST:
        c->dataShort += 2;
        break;
    case PART_TYPE_ROT_3D_CONST:
        c->dataShort += 4;
        break;
    default:
        break;
    }
    c->dataByte += 1; // the part number of its translation entry
    const int nTrans = part->trans.keys.count - 1;
    switch (part->transType) {
    case PART_TYPE_POS_8BIT_KEYS:
    case PART_TYPE_POS_16BIT_KEYS:
        c->dataShort += 1;
        XAnimCountTable(layout, nTrans, c);
        // Three floats of base and three of range, kept as 32-bit words.
        c->dataInt += 6;
        if (part->transType == PART_TYPE_POS_8BIT_KEYS)
            c->randomDataByte += (nTrans + 1) * 3;
        else
            c->randomDataShort += (nTrans + 1) * 3;
        break;
    case PART_TYPE_POS_CONST:
        c->dataInt += 3;
        break;
    default:
        break;
    }
}

static bool XAnimIsMovieAnim(const char *name)
{
    return !I_strnicmp(name, "mov_", 4) || !I_strnicmp(name, "ch_mov_", 7);
}

// Returns the reason for refusing the file, or null. An oversized animation with a movie name
// passes with a printed warning.
static const char *XAnimCheckStreamSizes(const char *name, const XAnimStreamCounts *c)
{
    // These four counts are stored in 16-bit fields of the record. The other two have 32-bit
    // fields, so they are not tested.
    if (c->dataByte > 0xFFFF || c->dataShort > 0xFFFF || c->dataInt > 0xFFFF || c->randomDataByte > 0xFFFF)
        return "has more key data than an animation holds";
    // The limit is in bytes and applies to each stream by itself: 16384 bytes are 8192 shorts or
    // 4096 ints, and exactly that much is still allowed.
    const bool oversized = c->dataByte > XANIM_STREAM_LIMIT_BYTES ||
                           c->dataShort * static_cast<int>(sizeof(int16_t)) > XANIM_STREAM_LIMIT_BYTES ||
                           c->dataInt * static_cast<int>(sizeof(int32_t)) > XANIM_STREAM_LIMIT_BYTES;
    if (!oversized)
        return nullptr;
    if (!XAnimIsMovieAnim(name))
        return "has a key stream larger than 16384 bytes";
    printf("WARNING: Animation '%s' would not play on the PS3. Allowing it, because it's prefixed with mov_ or "
           "ch_mov_ and should not be used in the game, only for movies!\n",
           name);
    return nullptr;
}

// ---- rotation values -------------------------------------------------------------------------------

static int XAnimNegate(int v)
{
    // -32768 has no positive counterpart in 16 bits.
    return v == -32768 ? XANIM_QUAT_UNIT : -v;
}

// Rebuilds w from the stored components, turns a flipped part's first key around and keeps each
// key on the side of the one before it.
struct XAnimQuatReader {
    const uint8_t *values;
    bool simple;
    bool flip;
    // Index of the next key. Keys must be read in order from 0, since each one is compared with
    // prev.
    int index;
    int prev[4];
};

static void XAnimReadQuat(XAnimQuatReader *reader, int q[4])
{
    if (reader->simple) {
        q[0] = 0;
        q[1] = 0;
        q[2] = XAnimFileI16(reader->values + 2 * reader->index);
    } else {
        const uint8_t *value = reader->values + 6 * reader->index;
        q[0] = XAnimFileI16(value);
        q[1] = XAnimFileI16(value + 2);
        q[2] = XAnimFileI16(value + 4);
    }
    // Done in 64 bits because a component can be -32768: three such squares taken from 32767
    // squared leave -2147549183, just below the 32-bit range.
    const int64_t radicand = int64_t{XANIM_QUAT_UNIT} * XANIM_QUAT_UNIT - int64_t{q[0]} * q[0] -
                             int64_t{q[1]} * q[1] - int64_t{q[2]} * q[2];
    // Rounded to the nearest integer: z = 30000 alone leaves 173676289, whose root is about
    // 13178.6, so w is 13179. Components already longer than the unit give 0 instead of the root
    // of a negative number.
    q[3] = radicand > 0 ? static_cast<int>(std::floor(std::sqrt(static_cast<double>(radicand)) + 0.5)) : 0;
    // The rebuilt w is never negative, so the file needs the flip bit to say that the first key
    // was meant with the opposite sign.
    bool negate = false;
    if (!reader->index)
        negate = reader->flip;
    else
        negate = int64_t{q[0]} * reader->prev[0] + int64_t{q[1]} * reader->prev[1] +
                     int64_t{q[2]} * reader->prev[2] + int64_t{q[3]} * reader->prev[3] <
                 0;
    if (negate) {
        for (int i = 0; i < 4; ++i)
            q[i] = XAnimNegate(q[i]);
    }
    // Saved after the sign change, so the next key is compared with what was written and not with
    // what the file held.
    memcpy(reader->prev, q, sizeof(reader->prev));
    ++reader->index;
}

// Writes the next key as (z, w) or (x, y, z, w).
static int16_t *XAnimWriteQuat(XAnimQuatReader *reader, int16_t *out)
{
    int q[4];
    XAnimReadQuat(reader, q);
    // Starts at z for a z-only key, as x and y are 0 and are not stored.
    for (int i = reader->simple ? 2 : 0; i < 4; ++i)
        *out++ = static_cast<int16_t>(q[i]);
    return out;
}

// ---- the part streams --------------------------------------------------------------------------------

struct XAnimStreamCursors {
    // Each cursor moves on as the parts are written, while the record keeps the start of every
    // stream.
    uint8_t *dataByte;
    int16_t *dataShort;
    int32_t *dataInt;
    int16_t *randomDataShort;
    uint8_t *randomDataByte;
    uint16_t *indices;
};

// Writes the frame numbers where XAnimCountTable made room for them; both must choose the stream
// by the same tests.
static void XAnimWriteTable(const XAnimFileLayout *layout, const XAnimFileKeys *keys, XAnimStreamCursors *c)
{
    const int n = keys->count - 1;
    if (layout->indexBytes == 1) {
        for (int k = 0; k <= n; ++k)
            *c->dataByte++ = static_cast<uint8_t>(XAnimFileFrame(layout, keys, k));
        return;
    }
    if (n < XANIM_LONG_KEY_LIST) {
        // A frame above 32767 keeps its 16 bits but reads as negative here: 40000 is stored as
        // -25536 and has to be taken as unsigned again.
        for (int k = 0; k <= n; ++k)
            *c->dataShort++ = static_cast<int16_t>(XAnimFileFrame(layout, keys, k));
        return;
    }
    for (int k = 0; k <= n; ++k)
        *c->indices++ = static_cast<uint16_t>(XAnimFileFrame(layout, keys, k));
    // The coarse table: a search can pick a block of 256 keys here before it looks into indices.
    // For n = 300 the loop writes keys 0 and 256, and the line after it writes key 300.
    for (int k = 0; k <= ((n - 1) >> 8) * 256; k += 256)
        *c->dataShort++ = static_cast<int16_t>(XAnimFileFrame(layout, keys, k));
    *c->dataShort++ = static_cast<int16_t>(XAnimFileFrame(layout, keys, n));
}

static void XAnimWriteFloats(const float *v, int count, XAnimStreamCursors *c)
{
    // Copies the bits and does not convert the number: 1.0f goes in as 0x3F800000.
    for (int i = 0; i < count; ++i)
        *c->dataInt++ = std::bit_cast<int32_t>(v[i]);
}

// Turns the extent into the size of one step: an extent of 10 with byte packing gives about
// 0.0392, so a stored 255 stands for 10 above the base.
static void XAnimRangeOf(const XAnimFileTrans *trans, float range[3])
{
    const float scale = trans->bytePacked ? 1.0f / 255.0f : 1.0f / 65535.0f;
    for (int i = 0; i < 3; ++i)
        range[i] = trans->extent[i] * scale;
}

static void XAnimWriteRotation(const XAnimFileLayout *layout, const XAnimFilePart *part, XAnimStreamCursors *c)
{
    XAnimQuatReader reader = {part->rot.values, part->simple, part->flip, 0, {}};
    switch (part->rotType) {
    case PART_TYPE_ROT_2D_KEYS:
    case PART_TYPE_ROT_3D_KEYS:
        *c->dataShort++ = static_cast<int16_t>(part->rot.count - 1);
        // The table follows the interval count, while the values go to a stream of their own. The
        // same reader serves all keys, so the sign of each depends on the one before.
        XAnimWriteTable(layout, &part->rot, c);
        for (int k = 0; k < part->rot.count; ++k)
            c->randomDataShort = XAnimWriteQuat(&reader, c->randomDataShort);
        break;
    case PART_TYPE_ROT_2D_CONST:
    case PART_TYPE_ROT_3D_CONST:
        c->dataShort = XAnimWriteQuat(&reader, c->dataShort);
        break;
    default:
        break;
    }
}

// Runs for parts without translation too, as each part's number is written to dataByte in
// translation order.
static void XAnimWriteTranslation(const XAnimFileLayout *layout, int partNumber, XAnimStreamCursors *c)
{
    const XAnimFilePart *part = &layout->parts[layout->order[partNumber]];
    const XAnimFileTrans *trans = &part->trans;
    *c->dataByte++ = static_cast<uint8_t>(partNumber);
    switch (part->transType) {
    case PART_TYPE_POS_8BIT_KEYS:
    case PART_TYPE_POS_16BIT_KEYS: {
        *c->dataShort++ = static_cast<int16_t>(trans->keys.count - 1);
        XAnimWriteTable(layout, &trans->keys, c);
        float range[3];
        XAnimRangeOf(trans, range);
        // Base goes before range; both are three floats in dataInt.
        XAnimWriteFloats(trans->base, 3, c);
        XAnimWriteFloats(range, 3, c);
        const size_t bytes = static_cast<size_t>(trans->keys.count) * 3 * (trans->bytePacked ? 1 : 2);
        if (trans->bytePacked) {
            memcpy(c->randomDataByte, trans->keys.values, bytes);
            c->randomDataByte += bytes;
        } else {
            // The file's bytes are copied unchanged, so this counts on a host that stores the low
            // byte first.
            memcpy(c->randomDataShort, trans->keys.values, bytes);
            c->randomDataShort += bytes / sizeof(int16_t);
        }
        break;
    }
    case PART_TYPE_POS_CONST: {
        float value[3];
        memcpy(value, trans->keys.values, sizeof(value));
        XAnimWriteFloats(value, 3, c);
        break;
    }
    default:
        break;
    }
}

template <class T> static T *XAnimAllocArray(XAnimAllocFn alloc, int count)
{
    // An empty stream stays null and makes no call to alloc.
    return count ? static_cast<T *>(alloc(count * static_cast<int>(sizeof(T)))) : nullptr;
}

static void XAnimBuildStreams(const XAnimFileLayout *layout, const XAnimStreamCounts &counts, XAnimParts *parts,
                              XAnimAllocFn alloc)
{
    // The casts to 16 bits lose nothing, because XAnimCheckStreamSizes has refused larger counts.
    parts->dataByteCount = static_cast<uint16_t>(counts.dataByte);
    parts->dataShortCount = static_cast<uint16_t>(counts.dataShort);
    parts->dataIntCount = static_cast<uint16_t>(counts.dataInt);
    parts->randomDataByteCount = static_cast<uint16_t>(counts.randomDataByte);
    parts->randomDataShortCount = static_cast<uint32_t>(counts.randomDataShort);
    parts->indexCount = static_cast<uint32_t>(counts.indices);
    parts->dataByte = XAnimAllocArray<uint8_t>(alloc, counts.dataByte);
    parts->dataShort = XAnimAllocArray<int16_t>(alloc, counts.dataShort);
    parts->dataInt = XAnimAllocArray<int32_t>(alloc, counts.dataInt);
    parts->randomDataShort = XAnimAllocArray<int16_t>(alloc, counts.randomDataShort);
    parts->randomDataByte = XAnimAllocArray<uint8_t>(alloc, counts.randomDataByte);
    parts->indices._2 = XAnimAllocArray<uint16_t>(alloc, counts.indices);

    XAnimStreamCursors c = {parts->dataByte, parts->dataShort, parts->dataInt, parts->randomDataShort,
                            parts->randomDataByte, parts->indices._2};
    // All rotations come first, in part order, and then all translations in their own order. The
    // two groups share dataByte, dataShort and randomDataShort, so mixing the loops would move the
    // data of later parts.
    for (int p = 0; p < layout->numParts; ++p)
        XAnimWriteRotation(layout, &layout->parts[layout->order[p]], &c);
    for (int i = 0; i < layout->numParts; ++i)
        XAnimWriteTranslation(layout, layout->transOrder[i], &c);
    // Every cursor must end exactly at the counted size; a mismatch means that counting and
    // writing have drifted apart.
    ASSERT(c.dataByte == parts->dataByte + counts.dataByte);
    ASSERT(c.dataShort == parts->dataShort + counts.dataShort);
    ASSERT(c.dataInt == parts->dataInt + counts.dataInt);
    ASSERT(c.randomDataShort == parts->randomDataShort + counts.randomDataShort);
    ASSERT(c.randomDataByte == parts->randomDataByte + counts.randomDataByte);
    ASSERT(c.indices == parts->indices._2 + counts.indices);
}

// ---- root motion -------------------------------------------------------------------------------------

// Where the frame numbers of a root-motion record lie: right after its fixed part.
static void XAnimWriteRootIndices(const XAnimFileLayout *layout, const XAnimFileKeys *keys, uint8_t *indices)
{
    for (int k = 0; k < keys->count; ++k) {
        const int frame = XAnimFileFrame(layout, keys, k);
        if (layout->indexBytes == 1) {
            indices[k] = static_cast<uint8_t>(frame);
        } else {
            // Written in the host's byte order, through memcpy because indices is a plain byte
            // pointer.
            const uint16_t value = static_cast<uint16_t>(frame);
            memcpy(indices + 2 * k, &value, sizeof(value));
        }
    }
}

// Record is XAnimDeltaPartQuat2 (N = 2) or XAnimDeltaPartQuat (N = 4).
template <class Record, int N>
static Record *XAnimBuildRootRotation(const XAnimFileLayout *layout, XAnimAllocFn alloc)
{
    const XAnimFileKeys *keys = &layout->rootRot;
    // Root motion may lack rotation keys; the null record says so.
    if (!keys->count)
        return nullptr;
    const size_t indexOffset = offsetof(Record, u) + offsetof(decltype(Record::u.frames), indices);
    // The frame numbers run on past the declared end of the record, so it is allocated larger. The
    // maximum keeps a short list from making it smaller than its type.
    const size_t size = std::max(sizeof(Record), indexOffset + static_cast<size_t>(keys->count * layout->indexBytes));
    Record *record = static_cast<Record *>(alloc(static_cast<int>(size)));
    record->lastKey = static_cast<uint16_t>(keys->count - 1);
    // The file has no flip bit for the root, so its first key keeps a w of 0 or more.
    XAnimQuatReader reader = {keys->values, N == 2, false, 0, {}};
    // A single key lies in the record itself, where several keys would have their frame data; no
    // key array is allocated.
    if (keys->count == 1) {
        XAnimWriteQuat(&reader, record->u.single);
        return record;
    }
    record->u.frames.keys = static_cast<int16_t(*)[N]>(alloc(keys->count * N * static_cast<int>(sizeof(int16_t))));
    int16_t *out = record->u.frames.keys[0];
    for (int k = 0; k < keys->count; ++k)
        out = XAnimWriteQuat(&reader, out);
    XAnimWriteRootIndices(layout, keys, reinterpret_cast<uint8_t *>(record) + indexOffset);
    return record;
}

// Built like the root rotation: null without keys, one key inside the record, several in an array
// of their own with the frame numbers behind the record.
static XAnimPartTrans *XAnimBuildRootTrans(const XAnimFileLayout *layout, XAnimAllocFn alloc)
{
    const XAnimFileTrans *trans = &layout->rootTrans;
    const int count = trans->keys.count;
    if (!count)
        return nullptr;
    const size_t indexOffset = offsetof(XAnimPartTrans, u) + offsetof(XAnimPartTransFrames, indices);
    const size_t size = std::max(sizeof(XAnimPartTrans), indexOffset + static_cast<size_t>(count * layout->indexBytes));
    XAnimPartTrans *record = static_cast<XAnimPartTrans *>(alloc(static_cast<int>(size)));
    record->lastKey = static_cast<uint16_t>(count - 1);
    if (count == 1) {
        memcpy(record->u.single, trans->keys.values, sizeof(record->u.single));
        return record;
    }
    record->bytePacked = trans->bytePacked;
    memcpy(record->u.frames.base, trans->base, sizeof(trans->base));
    // Stored as a step size, as in the part streams, and not as the file's extent.
    XAnimRangeOf(trans, record->u.frames.range);
    const int bytes = count * 3 * (trans->bytePacked ? 1 : 2);
    void *keys = alloc(bytes);
    memcpy(keys, trans->keys.values, static_cast<size_t>(bytes));
    // bytePacked, set above, tells which member of keys is the valid one.
    if (trans->bytePacked)
        record->u.frames.keys._1 = static_cast<uint8_t(*)[3]>(keys);
    else
        record->u.frames.keys._2 = static_cast<uint16_t(*)[3]>(keys);
    XAnimWriteRootIndices(layout, &trans->keys, reinterpret_cast<uint8_t *>(record) + indexOffset);
    return record;
}

static void XAnimBuildRootDelta(const XAnimFileLayout *layout, XAnimParts *parts, XAnimAllocFn alloc)
{
    if (!layout->hasRootMotion)
        return;
    // Only one of rot2D and rot3D is written, so the other is null only if alloc clears its
    // memory.
    XAnimRootDelta *delta = static_cast<XAnimRootDelta *>(alloc(sizeof(XAnimRootDelta)));
    if (layout->rootRotSimple)
        delta->rot2D = XAnimBuildRootRotation<XAnimDeltaPartQuat2, 2>(layout, alloc);
    else
        delta->rot3D = XAnimBuildRootRotation<XAnimDeltaPartQuat, 4>(layout, alloc);
    delta->pos = XAnimBuildRootTrans(layout, alloc);
    parts->rootDelta = delta;
}

// ---- the record --------------------------------------------------------------------------------------

static void XAnimBuildNotes(const XAnimFileLayout *layout, XAnimParts *parts, XAnimAllocFn alloc)
{
    // One more than in the file for the closing "end"; the limit of 254 makes this 255 at most.
    parts->notifyCount = static_cast<uint8_t>(layout->numNotes + 1);
    parts->notify = XAnimAllocArray<XAnimNotify>(alloc, layout->numNotes + 1);
    for (int i = 0; i < layout->numNotes; ++i) {
        XAnimNotify *note = &parts->notify[i];
        // The string reference taken here is the one XAnimFreePartsStrings later gives back.
        note->name = static_cast<uint16_t>(SL_GetStringWithType(layout->noteNames[i], 0, XANIM_MEMORY_TYPE_NOTE));
        // Time is a fraction of the animation: frame 5 of numframes 20 is 0.25. The test avoids a
        // division by zero for a single frame.
        note->time = layout->numframes
                         ? static_cast<float>(layout->noteFrames[i]) / static_cast<float>(layout->numframes)
                         : 0.0f;
        // A loop that began at its own end would have no length to wrap by.
        if (parts->bLoop && note->time < 1.0f && !I_stricmp(layout->noteNames[i], "loop_begin"))
            parts->loopStartTime = note->time;
    }
    // "end" is added to every animation, last in the array and at time 1.
    XAnimNotify *end = &parts->notify[layout->numNotes];
    end->name = static_cast<uint16_t>(SL_GetStringWithType("end", 0, XANIM_MEMORY_TYPE_NOTE));
    end->time = 1.0f;
}

static XAnimParts *XAnimBuildParts(const XAnimFileLayout *layout, const XAnimStreamCounts &counts,
                                   XAnimAllocFn alloc)
{
    // alloc must return cleared memory: the boneCount categories are only incremented below, and
    // rootDelta is not written for a file without root motion.
    XAnimParts *parts = static_cast<XAnimParts *>(alloc(sizeof(XAnimParts)));
    parts->boneCount[PART_TYPE_ALL] = static_cast<uint8_t>(layout->numParts);
    // Must be set before XAnimBuildNotes, which looks at it to decide whether "loop_begin" counts.
    parts->bLoop = (layout->flags & XANIM_FILE_LOOP) != 0;
    parts->hasRootDelta2D = layout->hasRootMotion && layout->rootRotSimple;
    parts->hasRootDelta3D = layout->hasRootMotion && !layout->rootRotSimple;
    parts->bMarksDObj = (layout->flags & XANIM_FILE_MARKS_DOBJ) != 0;
    parts->kindByte = layout->kindByte;
    parts->framerate = static_cast<float>(layout->framerate);
    parts->loopStartTime = 0.0f;
    // Always fits: the frame count is at most 65535, and the loop frame adds the one that is taken
    // off again.
    parts->numframes = static_cast<uint16_t>(layout->numframes);
    // Plays per second: 30 frames a second over 60 intervals is 0.5. A single frame has no length
    // and gets 0.
    parts->frequency = layout->numframes ? parts->framerate / static_cast<float>(layout->numframes) : 0.0f;

    XAnimBuildRootDelta(layout, parts, alloc);
    parts->partNames = XAnimAllocArray<uint16_t>(alloc, layout->numParts);
    // Names are stored by part number, the order in which the streams are written. As the numbers
    // follow the rotation categories, the counts collected here are enough to tell which category
    // a part number belongs to.
    for (int p = 0; p < layout->numParts; ++p) {
        const XAnimFilePart *part = &layout->parts[layout->order[p]];
        parts->partNames[p] = static_cast<uint16_t>(SL_GetStringWithType(part->name, 0, XANIM_MEMORY_TYPE_PART_NAME));
        ++parts->boneCount[part->rotType];
        ++parts->boneCount[part->transType];
    }
    XAnimBuildNotes(layout, parts, alloc);
    XAnimBuildStreams(layout, counts, parts, alloc);
    return parts;
}

// Returns null for a refused file, after the reason has been reported. It does not set the
// record's name; XAnimFindLooseParts does that when it registers the record.
XAnimParts *XAnimLoadFileBuffer(const char *name, const uint8_t *data, int len, XAnimAllocFn alloc)
{
    // On the heap, since the layout holds arrays for the largest number of parts and notes.
    auto layout = std::make_unique<XAnimFileLayout>();
    if (!XAnimReadLayout(name, data, len, layout.get()))
        return nullptr;
    XAnimStreamCounts counts = {};
    // File order will do here, since sums do not depend on the order of the parts.
    for (int i = 0; i < layout->numParts; ++i)
        XAnimCountPart(layout.get(), &layout->parts[i], &counts);
    // The last point at which a file can be refused; everything after it allocates from the
    // caller.
    if (const char *problem = XAnimCheckStreamSizes(name, &counts)) {
        XFile_Refused("xanim", name, problem);
        return nullptr;
    }
    return XAnimBuildParts(layout.get(), counts, alloc);
}

XAnimParts *XAnimLoadFile(const char *name, XAnimAllocFn alloc, bool streamed)
{
    char path[XANIM_PATH_CHARS];
    // A negative result means the path did not fit. It is passed on to Read, not handled here, so
    // no cut-off path is taken for a good one.
    const bool fits = streamed ? I_snprintf(path, sizeof(path), "xanim/streamed/%s.ahi", name) >= 0
                               : I_snprintf(path, sizeof(path), "xanim/%s", name) >= 0;
    XFileBuffer file;
    if (!file.Read("xanim", name, path, fits))
        return nullptr;
    // The buffer is needed only during this call, as the record has its own copies of the keys and
    // names.
    return XAnimLoadFileBuffer(name, file.Data(), file.Length(), alloc);
}
