/*
 * Builds the records and trailing data of zone assets for tests. A builder makes a fixed-size
 * record whose pointer fields hold marker codes, and pairs it with a callback that later writes
 * the data those markers announce. The stream carries no field names, so the order of writes and
 * the alignment steps (a mask: 3 means a 4-byte boundary) are the format, and each condition that
 * sets a pointer must match the one that writes its data. Nested assets go through
 * ZoneStream_WriteRef, which looks at the code the parent stored. The callbacks run after their
 * builder has returned, so they hold copies of their inputs, except where the DDL and weapon
 * builders keep a reference or a pointer.
 */
#include "support/zone_asset_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <type_traits>

#include "client/cl_challenges.h"
#include "ddl/ddl_runtime.h"
#include "gfx_d3d/r_font.h"
#include "support/font_file_writer.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"

namespace {

// The fixed part of an asset: its size in the stream and the offset of the pointer to its name.
struct TypeRecord {
    int bytes;
    int nameOffset; // -1: the record holds no name
};

// Record bytes of every type a fast file carries and where its name lies.
const std::map<int, TypeRecord> &TypeRecords()
{
    // The key is the type number. Most names are pointed to from offset 0; type 8 has its name
    // pointer at 72 of 80 bytes and type 24 at 4 of 8, which is why neither goes through
    // NamedRecord.
    static const std::map<int, TypeRecord> records = {
        {1, {84, 0}},    {2, {2696, 0}},  {3, {24, 0}},   {4, {104, 0}},  {5, {248, 0}},   {6, {112, 0}},
        {7, {152, 0}},   {8, {80, 72}},   {9, {4756, 0}}, {10, {12, 0}},  {11, {332, 0}},  {12, {332, 0}},
        {13, {16, 0}},   {14, {44, 0}},   {15, {44, 0}},  {16, {36, 0}},  {17, {1028, 0}}, {18, {16, 0}},
        {20, {36, 0}},   {21, {20, 0}},   {22, {12, 0}},  {23, {400, 0}}, {24, {8, 4}},    {25, {716, 0}},
        {29, {284, 0}},  {30, {424, 0}},  {31, {28, 0}},  {32, {68, 0}},  {33, {76, 0}},   {34, {8, 0}},
        {41, {12, 0}},   {42, {20, 0}},   {43, {36, 0}},  {44, {564, 0}}, {45, {8, 0}},    {46, {56, 0}},
        {47, {60, -1}},  {48, {12, 0}},   {49, {12, 0}},  {50, {2604, 0}}, {51, {20, 0}},  {52, {52, 0}},
        {53, {128, 0}},  {54, {8, 0}},    {55, {12, 0}},  {56, {12, 0}},  {57, {900, 0}},  {58, {132, 0}},
        {59, {560, 0}},
    };
    return records;
}

// Only some types have a constant here; animations (4), DDL (45) and weapons (25) are written as
// plain numbers in their builders.
enum : int {
    TYPE_MATERIAL = 6,
    TYPE_XMODEL = 5,
    TYPE_IMAGE = 8,
    TYPE_GFXWORLD = 17,
    TYPE_FONT = 20,
    TYPE_FONTICON = 21,
    TYPE_MENU = 23,
    TYPE_LOCALIZE = 24,
};

// Fits only types whose name pointer is at offset 0. The caller's callback must then write the
// name string before anything else.
ZoneRecord NamedRecord(int bytes)
{
    ZoneRecord record(static_cast<size_t>(bytes));
    record.U32(0, ZONE_PTR_INLINE);
    return record;
}

} // namespace

// The types come out in rising order, since the table is an ordered map.
std::vector<int> ZoneAsset_CarriedTypes()
{
    std::vector<int> types;
    for (const auto &entry : TypeRecords())
        types.push_back(entry.first);
    return types;
}

// Type 11 is looked up as type 12 once loaded; both have a 332-byte record. Other types keep their
// number.
int ZoneAsset_RegisteredType(int type)
{
    return type == 11 ? 12 : type;
}

// A type without a name field (47) answers to one fixed name, whatever the caller passed. A type
// that is not in the table makes at() throw std::out_of_range.
std::string ZoneAsset_RegisteredName(int type, const std::string &name)
{
    return TypeRecords().at(type).nameOffset < 0 ? "emblemset" : name;
}

// The least a type needs: its record and its name. A type that is not in the table throws, as in
// ZoneAsset_RegisteredName.
ZoneAsset ZoneAsset_Minimal(int type, const std::string &name)
{
    const TypeRecord &info = TypeRecords().at(type);
    ZoneRecord record(static_cast<size_t>(info.bytes));
    if (info.nameOffset < 0)
        return {type, record.Bytes(), nullptr};
    // A model carries its one root bone (nameless: entry 0 of the zone's script-string list).
    if (type == TYPE_XMODEL)
        return ZoneAsset_BonedXModel(name, {{0, -1, {0, 0, 0}, 0.0f}});
    // The offset comes from the table because it is not 0 for images and localized entries.
    record.U32(static_cast<size_t>(info.nameOffset), ZONE_PTR_INLINE);
    // A localized entry reads its text first, then its name.
    if (type == TYPE_LOCALIZE) {
        // Both pointers of the 8-byte record are marked, the text at 0 and the name at 4, so two
        // strings must follow.
        record.U32(0, ZONE_PTR_INLINE);
        return {type, record.Bytes(), [name](ZoneStreamBuilder &b) {
                    b.String("text");
                    b.String(name.c_str());
                }};
    }
    return {type, record.Bytes(), [name](ZoneStreamBuilder &b) { b.String(name.c_str()); }};
}

// Writes a nested asset's body only where the parent's pointer says that it follows. With any
// other code, such as 0 for none, the parent's field is complete by itself and extra bytes here
// would shift everything read after them. Call it at the point where the loader reaches that
// pointer, not where the parent's record is written.
void ZoneStream_WriteRef(ZoneStreamBuilder &b, const ZoneAsset &asset)
{
    if (asset.code == ZONE_PTR_INLINE || asset.code == ZONE_PTR_INSERT)
        ZoneStream_WriteAsset(b, asset, asset.type == TYPE_MENU ? 7 : 3);
}

// The optional companion is a second material, referred to from the record's last word. The images
// and the companion may each be nested or mere codes, depending on their code field.
ZoneAsset ZoneAsset_Material(const std::string &name, const std::vector<ZoneAsset> &images, const ZoneAsset *companion)
{
    ZoneRecord record = NamedRecord(112);
    // The count is one byte, so a material holds at most 255 images.
    record.U8(84, static_cast<uint8_t>(images.size()));
    if (!images.empty())
        record.U32(96, ZONE_PTR_INLINE);
    const ZoneAsset second = companion ? *companion : ZoneAsset{TYPE_MATERIAL, {}, nullptr, 0};
    record.U32(108, second.code);
    return {TYPE_MATERIAL, record.Bytes(), [name, images, second](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                if (!images.empty()) {
                    b.Align(3);
                    for (const ZoneAsset &image : images)
                        b.Write(ZoneRecord(16).U32(12, image.code).Bytes().data(), 16);
                    // The bodies need a loop of their own, because the 16-byte table entries must
                    // lie together before the first image body.
                    for (const ZoneAsset &image : images)
                        ZoneStream_WriteRef(b, image);
                }
                ZoneStream_WriteRef(b, second);
            }};
}

// Glyphs passed in replace the ones derived from the spec. The glow material is named after the
// main one with "_glow" appended.
ZoneAsset ZoneAsset_Font(const FontFileSpec &spec, const std::vector<Glyph> *given)
{
    const std::vector<Glyph> glyphs = given ? *given : FontFile_Glyphs(spec);
    const ZoneAsset material = ZoneAsset_Material(spec.material);
    const ZoneAsset glow = ZoneAsset_Material(spec.material + "_glow");
    ZoneRecord record = NamedRecord(sizeof(Font));
    // The kerning field holds the number of pairs minus one: three pairs store 2, and an empty
    // list stores 0xFFFFFFFF beside a null pointer. The callback writes the full list in either
    // case.
    record.U32(offsetof(Font, pixelHeight), static_cast<uint32_t>(spec.pixelHeight))
        .U32(offsetof(Font, glyphCount), static_cast<uint32_t>(glyphs.size()))
        .U32(offsetof(Font, kerningPairsCount), static_cast<uint32_t>(static_cast<int>(spec.kerning.size()) - 1))
        .U32(offsetof(Font, material), material.code)
        .U32(offsetof(Font, glowMaterial), glow.code)
        .U32(offsetof(Font, glyphs), glyphs.empty() ? 0 : ZONE_PTR_INLINE)
        .U32(offsetof(Font, kerningPairs), spec.kerning.empty() ? 0 : ZONE_PTR_INLINE);
    const std::vector<KerningPair> kerning = spec.kerning;
    return {TYPE_FONT, record.Bytes(), [name = spec.name, material, glow, glyphs, kerning](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                ZoneStream_WriteRef(b, material);
                ZoneStream_WriteRef(b, glow);
                // Both materials come before the glyphs and may end at any byte, so the arrays
                // realign. An empty array writes no bytes.
                b.Align(3);
                b.Write(glyphs.data(), glyphs.size() * sizeof(Glyph));
                b.Align(3);
                b.Write(kerning.data(), kerning.size() * sizeof(KerningPair));
            }};
}

// Entries and aliases are sorted by name hash before they are stored, so the order in the file
// does not depend on the caller's order, except among ties. The entry list is taken by value
// because it is sorted in place.
ZoneAsset ZoneAsset_FontIcon(const std::string &name, std::vector<ZoneFontIconEntry> entries,
                             const std::vector<std::pair<std::string, std::string>> &aliases)
{
    // The hash ignores case and is compared as a signed number, so hashes from 0x80000000 upwards
    // sort before 0.
    const auto hash = [](const std::string &text) { return static_cast<int32_t>(Com_HashStringNoCase(text.c_str(), 0)); };
    // Entries of one name share a hash and so lie together, smallest size first. The stable sort
    // keeps the caller's order where hash and size are both equal.
    std::stable_sort(entries.begin(), entries.end(), [&](const ZoneFontIconEntry &a, const ZoneFontIconEntry &b) {
        return hash(a.name) != hash(b.name) ? hash(a.name) < hash(b.name) : a.size < b.size;
    });
    std::vector<FontIconAlias> aliasRecords;
    // An alias is stored as two hashes only; neither its own name nor its target's is written as
    // text.
    for (const auto &[alias, target] : aliases)
        aliasRecords.push_back({hash(alias), hash(target)});
    std::sort(aliasRecords.begin(), aliasRecords.end(),
              [](const FontIconAlias &a, const FontIconAlias &b) { return a.aliasHash < b.aliasHash; });
    ZoneRecord record = NamedRecord(sizeof(FontIcon));
    record.U32(offsetof(FontIcon, numEntries), static_cast<uint32_t>(entries.size()))
        .U32(offsetof(FontIcon, numAliasEntries), static_cast<uint32_t>(aliasRecords.size()))
        .U32(offsetof(FontIcon, entries), entries.empty() ? 0 : ZONE_PTR_INLINE)
        .U32(offsetof(FontIcon, aliases), aliasRecords.empty() ? 0 : ZONE_PTR_INLINE);
    return {TYPE_FONTICON, record.Bytes(), [name, entries, aliasRecords, hash](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                b.Align(3);
                for (const ZoneFontIconEntry &entry : entries) {
                    ZoneRecord stored(sizeof(FontIconEntry));
                    stored.U32(offsetof(FontIconEntry, name), ZONE_PTR_INLINE)
                        .U32(offsetof(FontIconEntry, hash), static_cast<uint32_t>(hash(entry.name)))
                        .U32(offsetof(FontIconEntry, material), entry.material.code)
                        .U32(offsetof(FontIconEntry, size), static_cast<uint32_t>(entry.size))
                        .Put(offsetof(FontIconEntry, widthScale), &entry.widthScale, 4)
                        .Put(offsetof(FontIconEntry, heightScale), &entry.heightScale, 4);
                    b.Write(stored.Bytes().data(), stored.Bytes().size());
                }
                // Names and materials follow the whole entry array, in the same sorted order: the
                // first entry's name and material, then the second's, and so on.
                for (const ZoneFontIconEntry &entry : entries) {
                    b.String(entry.name.c_str());
                    ZoneStream_WriteRef(b, entry.material);
                }
                b.Align(3);
                b.Write(aliasRecords.data(), aliasRecords.size() * sizeof(FontIconAlias));
            }};
}

// The record points to the name from offset 72 and to the load definition from offset 0, yet the
// name is written first. The order of the data is not the order of the fields.
ZoneAsset ZoneAsset_Image(const std::string &name, const std::vector<uint8_t> &pixels)
{
    ZoneRecord record(80);
    record.U32(0, ZONE_PTR_INLINE).U32(72, ZONE_PTR_INLINE);
    return {TYPE_IMAGE, record.Bytes(), [name, pixels](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                // The load definition lives in temporary memory.
                b.Push(0);
                b.Align(3);
                // A 12-byte header whose last word is the number of pixel bytes. The pixels start
                // directly behind it, without alignment.
                b.Write(ZoneRecord(12).U8(0, 1).U32(4, 28).U32(8, static_cast<uint32_t>(pixels.size())).Bytes().data(),
                        12);
                b.Write(pixels.data(), pixels.size());
                // Undoes the push, so that what is written after the image goes back to the block
                // that was current before.
                b.Pop();
            }};
}

// A key list's index table right behind its part: 8-bit below 256 frames, else 16-bit.
static void WriteIndexTail(ZoneStreamBuilder &b, int keys, bool byteIndices)
{
    // The indices count up from 1: three keys give 1, 2, 3. In the 8-bit form only the low byte of
    // the value is written, which relies on a little-endian machine.
    for (int i = 0; i < keys; ++i) {
        const uint16_t value = static_cast<uint16_t>(i + 1);
        b.Write(&value, byteIndices ? 1 : 2);
    }
}

// Filler keys that rise by one from 0x40, so neighbouring bytes differ and a misplaced read gives
// other values. The value wraps to 0 after 192 bytes.
static void WriteKeyBytes(ZoneStreamBuilder &b, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        const uint8_t value = static_cast<uint8_t>(0x40 + i);
        b.Write(&value, 1);
    }
}

// An animation with a root delta that has all three parts: translation, 2-D rotation and 3-D
// rotation. The frame count also picks the width of every index table, so 255 frames give 8-bit
// tables and 256 give 16-bit ones.
ZoneAsset ZoneAsset_XAnim(const std::string &name, uint16_t numframes, uint32_t indexCount, uint16_t lastKey)
{
    ZoneRecord record = NamedRecord(104);
    record.U16(14, numframes).U32(44, indexCount).U32(100, ZONE_PTR_INLINE);
    if (indexCount)
        record.U32(92, ZONE_PTR_INLINE);
    const bool byteIndices = numframes < 256;
    // lastKey is the index of the last key, not a count: 2 means three keys, hence 9 translation
    // bytes, 12 bytes for the 2-D rotation and 24 for the 3-D one.
    const int keys = lastKey + 1;
    return {4, record.Bytes(), [=](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                b.Align(3);
                // One marker for each part of the root delta; the three parts follow in this
                // order.
                const uint32_t parts[3] = {ZONE_PTR_INLINE, ZONE_PTR_INLINE, ZONE_PTR_INLINE};
                b.Write(parts, sizeof(parts));
                // Translation: 8-bit keys behind their frames record and index table.
                b.Align(3);
                b.Write(ZoneRecord(4).U16(0, lastKey).U8(2, 1).Bytes().data(), 4);
                b.Write(ZoneRecord(28).U32(24, ZONE_PTR_INLINE).Bytes().data(), 28);
                WriteIndexTail(b, keys, byteIndices);
                WriteKeyBytes(b, keys * 3);
                // 2-D and 3-D rotations: the frame pointer, the index table, the keys.
                for (int width : {4, 8}) {
                    b.Align(3);
                    b.Write(ZoneRecord(4).U16(0, lastKey).Bytes().data(), 4);
                    b.U32(ZONE_PTR_INLINE);
                    WriteIndexTail(b, keys, byteIndices);
                    // The index table may end off the boundary: behind the 4-byte header and the
                    // pointer, three 8-bit indices end at byte 11, so one byte of padding comes
                    // before the keys.
                    b.Align(3);
                    WriteKeyBytes(b, keys * width);
                }
                if (indexCount) {
                    // 8-bit indices need no alignment (mask 0), 16-bit ones start at an even
                    // position.
                    b.Align(byteIndices ? 0 : 1);
                    WriteIndexTail(b, static_cast<int>(indexCount), byteIndices);
                }
            }};
}

// An animation whose parts get no motion data. Its one notify, endString, fires at the very end.
// ZoneAsset_MovingXAnim extends the result, so a change of the record or the write order here
// reaches the moving animations too.
ZoneAsset ZoneAsset_StillXAnim(const std::string &name, uint16_t numframes, float framerate, bool loop,
                               uint16_t endString, const std::vector<uint16_t> &partNames)
{
    XAnimParts parts;
    // Clears padding as well as fields, so the bytes copied out are the same on each run and
    // pointers left unset read as null.
    std::memset(static_cast<void *>(&parts), 0, sizeof(parts));
    parts.name = reinterpret_cast<const char *>(static_cast<uintptr_t>(ZONE_PTR_INLINE));
    parts.numframes = numframes;
    parts.bLoop = loop;
    parts.notifyCount = 1;
    parts.framerate = framerate;
    // Passes through the animation per second: 30 frames at 30 frames a second give 1.0, 60 frames
    // give 0.5. Zero frames give 0 instead of a division by zero.
    parts.frequency = numframes ? framerate / static_cast<float>(numframes) : 0.0f;
    parts.notify = reinterpret_cast<XAnimNotify *>(static_cast<uintptr_t>(ZONE_PTR_INLINE));
    parts.boneCount[PART_TYPE_ALL] = static_cast<uint8_t>(partNames.size());
    if (!partNames.empty())
        parts.partNames = reinterpret_cast<uint16_t *>(static_cast<uintptr_t>(ZONE_PTR_INLINE));
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&parts);
    return {4, std::vector<uint8_t>(bytes, bytes + sizeof(parts)), [name, endString, partNames](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                b.Align(1);
                for (const uint16_t part : partNames)
                    b.Write(&part, 2);
                b.Align(3);
                // Notify times are fractions of the animation's length, so 1.0 is its end.
                const XAnimNotify end = {endString, 1.0f};
                b.Write(&end, sizeof(end));
            }};
}

// Takes the still animation and adds a root delta that moves in a straight line from the origin to
// the translation over the whole length. Both the record and the callback have to change: the
// record gets the pointer, the callback the data.
ZoneAsset ZoneAsset_MovingXAnim(const std::string &name, uint16_t numframes, float framerate, bool loop,
                                uint16_t endString, const std::array<float, 3> &translation)
{
    ZoneAsset anim = ZoneAsset_StillXAnim(name, numframes, framerate, loop, endString);
    XAnimParts parts;
    // The record is a plain byte vector, so the struct is copied out, changed and copied back
    // instead of being accessed in place.
    std::memcpy(static_cast<void *>(&parts), anim.record.data(), sizeof(parts));
    parts.hasRootDelta2D = 1;
    parts.rootDelta = reinterpret_cast<XAnimRootDelta *>(static_cast<uintptr_t>(ZONE_PTR_INLINE));
    std::memcpy(anim.record.data(), &parts, sizeof(parts));
    // Kept so that the new callback can run it first; the delta comes after the part names and the
    // notify.
    const std::function<void(ZoneStreamBuilder &)> still = anim.owned;
    const bool byteIndices = numframes < 256;
    anim.owned = [=](ZoneStreamBuilder &b) {
        still(b);
        b.Align(3);
        const XAnimRootDelta delta = {reinterpret_cast<XAnimPartTrans *>(static_cast<uintptr_t>(ZONE_PTR_INLINE)),
                                      nullptr, nullptr};
        b.Write(&delta, sizeof(delta));
        // The translation: its header, its frames record up to the key frames, the key frames
        // (the first and the last) and the keys, byte-packed over the range.
        b.Align(3);
        // The same header as in ZoneAsset_XAnim: last key index 1, so two keys, stored as bytes.
        b.Write(ZoneRecord(4).U16(0, 1).U8(2, 1).Bytes().data(), 4);
        XAnimPartTransFrames frames = {};
        uint8_t keys[2][3] = {};
        for (int axis = 0; axis < 3; ++axis) {
            // A key byte is scaled by the range, so a move of 64 units stores 64 / 255, about
            // 0.251, and the last key, 255, gives 64 again. A negative distance works through a
            // negative range. An axis that does not move has range 0 and key 0.
            frames.range[axis] = translation[axis] / 255.0f;
            keys[1][axis] = translation[axis] != 0.0f ? 255 : 0;
        }
        frames.keys._1 = reinterpret_cast<uint8_t(*)[3]>(static_cast<uintptr_t>(ZONE_PTR_INLINE));
        // Stops before the indices member, because the two key frames are written on their own in
        // the width that the frame count asks for.
        b.Write(&frames, offsetof(XAnimPartTransFrames, indices));
        for (const uint16_t frame : {uint16_t(0), numframes})
            b.Write(&frame, byteIndices ? 1 : 2);
        b.Write(keys, sizeof(keys));
    };
    return anim;
}

// A move along +x only: with 64 units and 30 frames at 30 frames a second, the root covers 64
// units in one second.
ZoneAsset ZoneAsset_WalkXAnim(const std::string &name, uint16_t numframes, float framerate, bool loop,
                              uint16_t endString, float distance)
{
    return ZoneAsset_MovingXAnim(name, numframes, framerate, loop, endString, {distance, 0.0f, 0.0f});
}

namespace {

// Each bone's place in the model: its parent's plus its offset.
std::vector<std::array<float, 3>> BonePlaces(const std::vector<ZoneModelBone> &bones)
{
    // Parents must come before their children in the list, since a child adds to its parent's
    // finished place. A root at z = 0 with a child offset by 32 gives 0 and 32. Plain addition is
    // enough because the bones are written without rotation.
    std::vector<std::array<float, 3>> places(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis)
            places[i][axis] = bones[i].offset[axis] + (bones[i].parent >= 0 ? places[bones[i].parent][axis] : 0.0f);
    }
    return places;
}

// For pointer fields of real engine structs: stores the marker in place of an address, so the
// field must not be followed before loading.
template <class T> void FollowsInline(T *&field)
{
    field = reinterpret_cast<T *>(static_cast<uintptr_t>(ZONE_PTR_INLINE));
}

// The record of a boned model: its pointers to what follows, its bounds those of the bones' boxes.
XModel BonedModelRecord(const std::vector<ZoneModelBone> &bones, const ZoneModelShape &shape)
{
    const int count = static_cast<int>(bones.size());
    const std::vector<std::array<float, 3>> places = BonePlaces(bones);
    XModel model;
    std::memset(static_cast<void *>(&model), 0, sizeof(model));
    FollowsInline(model.name);
    model.numBones = static_cast<uint8_t>(count);
    model.numRootBones = 1;
    if (shape.boneNames)
        FollowsInline(model.boneNames);
    // The parent, rotation and translation lists leave out the root, so a single-bone model has
    // none of them. WriteModelSkeleton tests the same condition.
    if (count > 1) {
        FollowsInline(model.parentList);
        FollowsInline(model.localQuats);
        FollowsInline(model.localTrans);
    }
    if (shape.partClass)
        FollowsInline(model.partClass);
    if (shape.basePose)
        FollowsInline(model.basePose);
    if (shape.boneBounds)
        FollowsInline(model.boneBounds);
    if (!shape.collSurfs.empty()) {
        FollowsInline(model.collSurfs);
        model.collSurfCount = static_cast<int32_t>(shape.collSurfs.size());
        // Hit traces use detail level 0 if there are surfaces for them and none (-1) otherwise.
        // The model's contents are the union of its surfaces' contents.
        model.collLod = 0;
        for (const ZoneCollSurface &surf : shape.collSurfs)
            model.contents |= surf.contents;
    } else {
        model.collLod = -1;
    }
    model.numLods = 1;
    for (int i = 0; i < count; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            // The bounds start at 0 from the memset, so they include the origin even if no bone's
            // box does. A root at 0 and a child at z = 32, both with half 4, give z from -4 to 36.
            model.mins[axis] = std::min(model.mins[axis], places[i][axis] - bones[i].half);
            model.maxs[axis] = std::max(model.maxs[axis], places[i][axis] + bones[i].half);
        }
    }
    // The largest reach along a single axis, not the distance to a corner; the example above gives
    // 36.
    for (int axis = 0; axis < 3; ++axis)
        model.radius = std::max(model.radius, std::max(-model.mins[axis], model.maxs[axis]));
    return model;
}

// The bone data of the skeleton, as the loader reads it right behind the model's name.
void WriteModelSkeleton(ZoneStreamBuilder &b, const std::vector<ZoneModelBone> &bones, const ZoneModelShape &shape)
{
    // The blocks follow the pointer fields that BonedModelRecord marks, under the same conditions.
    // A block written without its pointer, or the reverse, would misplace everything behind it.
    const int count = static_cast<int>(bones.size());
    const std::vector<std::array<float, 3>> places = BonePlaces(bones);
    b.Align(1);
    if (shape.boneNames) {
        for (const ZoneModelBone &bone : bones)
            b.Write(&bone.nameString, 2);
    }
    for (int i = 1; i < count; ++i) {
        // A parent is stored as the distance back to it: bone 3 with parent 1 stores 2. This too
        // needs parents to come first.
        const uint8_t back = static_cast<uint8_t>(i - bones[i].parent);
        b.Write(&back, 1);
    }
    if (count > 1) {
        b.Align(1);
        for (int i = 1; i < count; ++i) {
            // No rotation, in 16-bit fixed point: w holds the largest value, which stands for 1.
            const int16_t identity[4] = {0, 0, 0, 32767};
            b.Write(identity, sizeof(identity));
        }
        b.Align(3);
        for (int i = 1; i < count; ++i) {
            const float trans[4] = {bones[i].offset[0], bones[i].offset[1], bones[i].offset[2], 0.0f};
            b.Write(trans, sizeof(trans));
        }
    }
    if (shape.partClass) {
        for (const ZoneModelBone &bone : bones)
            b.Write(&bone.partClass, 1);
    }
    if (shape.basePose) {
        b.Align(3);
        // Unlike the lists above, the base pose includes the root, and its places are relative to
        // the model, not to the parent.
        for (int i = 0; i < count; ++i) {
            DObjAnimMat pose = {};
            pose.quat[3] = 1.0f;
            std::copy(places[i].begin(), places[i].end(), pose.trans);
            pose.transWeight = 2.0f;
            b.Write(&pose, sizeof(pose));
        }
    }
}

// The hit-trace surfaces and the bones' hit boxes, which follow the render surfaces.
void WriteModelCollision(ZoneStreamBuilder &b, const std::vector<ZoneModelBone> &bones, const ZoneModelShape &shape)
{
    if (!shape.collSurfs.empty()) {
        b.Align(3);
        for (const ZoneCollSurface &surf : shape.collSurfs) {
            // Only the bone and the contents are set; the other fields stay zero, so no further
            // data is announced.
            XCollSurface record = {};
            record.boneIdx = surf.boneIdx;
            record.contents = surf.contents;
            b.Write(&record, sizeof(record));
        }
    }
    if (!shape.boneBounds)
        return;
    b.Align(3);
    for (const ZoneModelBone &bone : bones) {
        XBoneBounds box = {};
        // Here the radius does reach the corner of the box: with half 4 it is 3 * 16 = 48,
        // squared.
        float radiusSquared = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            box.bounds[0][axis] = -bone.half;
            box.bounds[1][axis] = bone.half;
            radiusSquared += bone.half * bone.half;
        }
        box.radiusSquared = radiusSquared;
        box.collmapIndex = 255;
        b.Write(&box, sizeof(box));
    }
}

// Copies the struct's bytes, so the caller's model may go out of scope. The struct's layout in
// memory is thus the layout in the stream.
ZoneAsset ModelAsset(const XModel &model, std::function<void(ZoneStreamBuilder &)> owned)
{
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&model);
    return {5, std::vector<uint8_t>(bytes, bytes + sizeof(model)), std::move(owned)};
}

} // namespace

// A model without render surfaces, so the collision data comes straight after the skeleton. The
// bones and the shape are copied into the callback.
ZoneAsset ZoneAsset_BonedXModel(const std::string &name, const std::vector<ZoneModelBone> &bones,
                                const ZoneModelShape &shape)
{
    return ModelAsset(BonedModelRecord(bones, shape), [=](ZoneStreamBuilder &b) {
        b.String(name.c_str());
        WriteModelSkeleton(b, bones, shape);
        WriteModelCollision(b, bones, shape);
    });
}

namespace {

// Turns a live pointer into its stored form: null stays null, anything else becomes the marker.
// The pointed-to data is not touched and must still be written by the caller.
template <class T> T *Follows(const T *pointer)
{
    return pointer ? reinterpret_cast<T *>(static_cast<uintptr_t>(ZONE_PTR_INLINE)) : nullptr;
}

// A struct's members and their names, without the hash table.
void WriteDdlStruct(ZoneStreamBuilder &b, const ddlStructDef_t &ddlStruct)
{
    b.String(ddlStruct.name);
    // WriteDdlDef stores a null member pointer for such a struct, so nothing but its name may
    // follow.
    if (!ddlStruct.memberCount)
        return;
    b.Align(3);
    for (int m = 0; m < ddlStruct.memberCount; ++m) {
        // The change is made on a copy; the names are then read from the original, whose pointers
        // are still real.
        ddlMemberDef_t member = ddlStruct.members[m];
        member.name = Follows(member.name);
        b.Write(&member, sizeof(member));
    }
    for (int m = 0; m < ddlStruct.memberCount; ++m)
        b.String(ddlStruct.members[m].name);
}

// Writes one definition with its structs: first all struct headers side by side, then the name and
// members of each.
void WriteDdlDef(ZoneStreamBuilder &b, const ddlDef_t &def)
{
    ddlDef_t coded = def;
    coded.structList = Follows(def.structList);
    // Enums and hash tables are not written, so their pointers are null and the enum count is 0; a
    // count left standing would promise data that does not come.
    coded.enumList = nullptr;
    coded.enumCount = 0;
    // Keeps the chain: a marker here means that the next definition follows this one's structs, as
    // the loop in ZoneAsset_Ddl writes it.
    coded.next = Follows(def.next);
    b.Align(3);
    b.Write(&coded, sizeof(coded));
    b.Align(3);
    for (int i = 0; i < def.structCount; ++i) {
        ddlStructDef_t ddlStruct = def.structList[i];
        ddlStruct.name = Follows(ddlStruct.name);
        ddlStruct.members = ddlStruct.memberCount ? Follows(ddlStruct.members) : nullptr;
        ddlStruct.hashTable = nullptr;
        b.Write(&ddlStruct, sizeof(ddlStruct));
    }
    for (int i = 0; i < def.structCount; ++i)
        WriteDdlStruct(b, def.structList[i]);
}

} // namespace

// The callback refers to the root instead of copying it, so the root and all it points to must
// live until the asset has been written.
ZoneAsset ZoneAsset_Ddl(const ddlRoot_t &root)
{
    const ddlRoot_t coded = {Follows(root.name), Follows(root.ddlDef)};
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&coded);
    return {45, std::vector<uint8_t>(bytes, bytes + sizeof(coded)), [&root](ZoneStreamBuilder &b) {
                b.String(root.name);
                for (const ddlDef_t *def = root.ddlDef; def; def = def->next)
                    WriteDdlDef(b, *def);
            }};
}

// With the inline code the weapon brings its own definition; with any other code it ends after its
// name, and the materials are not written. The materials' bodies follow the definition, the one at
// offset 1632 before the one at 948.
ZoneAsset ZoneAsset_Weapon(const std::string &name, uint32_t defCode, const ZoneAsset &material1632,
                           const ZoneAsset &material948, uint32_t *defPos)
{
    ZoneRecord record = NamedRecord(716);
    record.U32(8, defCode);
    return {25, record.Bytes(), [=](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                if (defCode != ZONE_PTR_INLINE)
                    return;
                b.Align(3);
                // Taken after the alignment, so it is the place of the definition itself, for
                // example for a later weapon to refer to. It is set only when the stream is
                // written, so the pointer must stay valid until then; without an inline definition
                // the value is left alone.
                if (defPos)
                    *defPos = b.Pos();
                b.Write(ZoneRecord(2448).U32(1632, material1632.code).U32(948, material948.code).Bytes().data(), 2448);
                ZoneStream_WriteRef(b, material1632);
                ZoneStream_WriteRef(b, material948);
            }};
}

// The item types that carry text data.
static bool HasTextDef(int type)
{
    return type == 1 || (type >= 3 && type <= 5) || (type >= 7 && type <= 16) || type == 18 || type == 20 ||
           type == 22;
}

// The record holds the item count at 176 and the item list at 392. The list is an array of
// pointers, not of items.
ZoneAsset ZoneAsset_Menu(const std::string &name, const std::vector<ZoneMenuItem> &items)
{
    ZoneRecord record = NamedRecord(400);
    record.U32(176, static_cast<uint32_t>(items.size()));
    if (!items.empty())
        record.U32(392, ZONE_PTR_INLINE);
    return {TYPE_MENU, record.Bytes(), [name, items](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                if (items.empty())
                    return;
                b.Align(3);
                // One marker per item, all of them before the first item record.
                for (size_t i = 0; i < items.size(); ++i)
                    b.U32(ZONE_PTR_INLINE);
                for (const ZoneMenuItem &item : items) {
                    b.Align(3);
                    const ZoneRecord itemRecord =
                        ZoneRecord(272).U32(164, static_cast<uint32_t>(item.type)).U32(196, item.typeDataCode);
                    b.Write(itemRecord.Bytes().data(), 272);
                    // An item without type data, or of a type that has no text, ends with its
                    // record. Otherwise a 140-byte block follows that points to the text from
                    // offset 128.
                    if (!item.typeDataCode || !HasTextDef(item.type))
                        continue;
                    b.Align(3);
                    b.Write(ZoneRecord(140).U32(128, ZONE_PTR_INLINE).Bytes().data(), 140);
                    b.String(item.text.c_str());
                }
            }};
}

// The listed materials are a table of 8-byte entries, counted at 572 and pointed to from 576. The
// sun material is a single pointer at 584, and its body comes last.
ZoneAsset ZoneAsset_GfxWorld(const std::string &name, const std::vector<ZoneAsset> &listedMaterials,
                             const ZoneAsset &sunMaterial)
{
    ZoneRecord record = NamedRecord(1028);
    record.U32(572, static_cast<uint32_t>(listedMaterials.size())).U32(584, sunMaterial.code);
    if (!listedMaterials.empty())
        record.U32(576, ZONE_PTR_INLINE);
    return {TYPE_GFXWORLD, record.Bytes(), [=](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                if (!listedMaterials.empty()) {
                    b.Align(3);
                    for (const ZoneAsset &material : listedMaterials)
                        b.Write(ZoneRecord(8).U32(0, material.code).Bytes().data(), 8);
                    for (const ZoneAsset &material : listedMaterials)
                        ZoneStream_WriteRef(b, material);
                }
                ZoneStream_WriteRef(b, sunMaterial);
            }};
}

// A model with one nameless root bone of no size and one render surface. The callback must write
// both the surface and the material list, since both pointers are marked here.
ZoneAsset ZoneAsset_SurfacedXModel(const std::string &name, std::function<void(ZoneStreamBuilder &)> surface)
{
    const std::vector<ZoneModelBone> root = {{0, -1, {0, 0, 0}, 0.0f}};
    XModel model = BonedModelRecord(root, {});
    model.numsurfs = 1;
    FollowsInline(model.surfs);
    FollowsInline(model.surfMaterials);
    return ModelAsset(model, [=](ZoneStreamBuilder &b) {
        b.String(name.c_str());
        WriteModelSkeleton(b, root, {});
        // Render surfaces belong between the skeleton and the collision data, which is why the
        // callback runs here and not at the end.
        surface(b);
        WriteModelCollision(b, root, {});
    });
}

// The simplest surface: a blank 80-byte record on a 16-byte boundary, then a material list of one
// entry and, if its code says so, the material itself.
ZoneAsset ZoneAsset_XModel(const std::string &name, const ZoneAsset &material)
{
    return ZoneAsset_SurfacedXModel(name, [=](ZoneStreamBuilder &b) {
        b.Align(15);
        b.Write(ZoneRecord(80).Bytes().data(), 80);
        b.Align(3);
        b.U32(material.code);
        ZoneStream_WriteRef(b, material);
    });
}
