/*
 * Turns barrier descriptions into zone assets and map entity text. Each type yields its still
 * animations first and then one barrier asset, whose fixed record is filled at once and whose
 * strings and models are written later by a closure. Script strings are shared by index through
 * one list that grows as records are filled, so the list must be finished before the stream is
 * built from it. The record marks which parts follow and the closure writes exactly those parts,
 * so the two must agree on every condition and on the order.
 */
#include "support/zbarrier_zone.h"

#include <algorithm>
#include <cstdio>

#include "bgame/bg_zbarrier.h"
#include "database/db_assettypes.h"
#include "support/zone_asset_writer.h"

namespace {

constexpr char kEndNote[] = "end";
constexpr float kBoneSpacing = 8.0f;

// Returns the index of the first equal string, appending the text only when it is missing. Entries
// are never moved or removed, so indices already stored in records stay valid. The index is cut to
// 16 bits, so the list must stay within 65,536 entries.
uint16_t StringIndex(std::vector<std::string> *strings, const std::string &text)
{
    const auto found = std::find(strings->begin(), strings->end(), text);
    if (found != strings->end())
        return static_cast<uint16_t>(found - strings->begin());
    strings->push_back(text);
    return static_cast<uint16_t>(strings->size() - 1);
}

// The model's bone names as indices of the zone's string list, "tag_origin" first.
std::vector<uint16_t> BoneStrings(const ZBarrierZoneModel &model, std::vector<std::string> *strings)
{
    std::vector<uint16_t> names = {StringIndex(strings, "tag_origin")};
    for (const std::string &bone : model.bones)
        names.push_back(StringIndex(strings, bone));
    return names;
}

// The model record: its skeleton inline, each bone 8 units above the one before it, and no
// surface, so no hit traces.
ZoneAsset BoneModel(const ZBarrierZoneModel &model, const std::vector<uint16_t> &boneNames)
{
    std::vector<ZoneModelBone> bones;
    // The first bone is the root with parent -1 and the others hang directly from it, so offsets
    // are measured from the root and do not add up along a chain: bone 3 sits at z = 3 * 8 = 24.
    for (size_t i = 0; i < boneNames.size(); ++i)
        bones.push_back({boneNames[i], i ? 0 : -1, {0.0f, 0.0f, kBoneSpacing * static_cast<float>(i)}, 0.0f});
    return ZoneAsset_BonedXModel(model.name, bones);
}

// The board's record part: its first model, animations and numbers (pointer codes where they
// follow).
void BoardRecord(ZoneRecord &record, size_t at, const ZBarrierZoneBoard &board, std::vector<std::string> *strings)
{
    // Marked only when the board has a model, the same test the closure in BarrierAsset makes
    // before writing one. A mark without data, or data without a mark, would shift everything read
    // after it.
    if (!board.model.name.empty())
        record.U32(at + offsetof(ZBarrierBoard, models), ZONE_PTR_INLINE);
    const std::string *anims[2] = {&board.openAnim, &board.closeAnim};
    for (int i = 0; i < 2; ++i) {
        // Slot 0 is the opening animation and slot 1 the closing one, 4 bytes apart; an empty name
        // leaves its slot zero and writes no string later.
        if (!anims[i]->empty())
            record.U32(at + offsetof(ZBarrierBoard, texts) + 4 * static_cast<size_t>(i), ZONE_PTR_INLINE);
    }
    record.U32(at + offsetof(ZBarrierBoard, proBoardNumRepsToTear), static_cast<uint32_t>(board.proBoardNumRepsToTear));
    // The two script strings are 16-bit indices side by side, the state first and the substate 2
    // bytes after it.
    record.U16(at + offsetof(ZBarrierBoard, scriptStrings), StringIndex(strings, board.tearAnimState));
    record.U16(at + offsetof(ZBarrierBoard, scriptStrings) + 2, StringIndex(strings, board.tearAnimSubState));
}

ZoneAsset BarrierAsset(const ZBarrierZoneType &type, std::vector<std::string> *strings)
{
    ZoneRecord record(sizeof(ZBarrier));
    record.U32(offsetof(ZBarrier, name), ZONE_PTR_INLINE)
        .U32(offsetof(ZBarrier, numBoardsInBarrier), static_cast<uint32_t>(type.boards.size()))
        .U32(offsetof(ZBarrier, autoHideOpenPieces), static_cast<uint32_t>(type.autoHideOpenPieces))
        .U32(offsetof(ZBarrier, taunts), static_cast<uint32_t>(type.taunts))
        .U32(offsetof(ZBarrier, reachThroughAttacks), static_cast<uint32_t>(type.reachThroughAttacks))
        .U32(offsetof(ZBarrier, numAttackSlots), static_cast<uint32_t>(type.numAttackSlots))
        .Put(offsetof(ZBarrier, attackSpotHorzOffset), &type.attackSpotHorzOffset, 4)
        .U16(offsetof(ZBarrier, scriptStrings), StringIndex(strings, type.tauntAnimState))
        .U16(offsetof(ZBarrier, scriptStrings) + 2, StringIndex(strings, type.reachThroughAnimState));
    // Runs parallel to the boards: a board without a model still adds an empty asset, so that
    // models[i] belongs to boards[i] in the closure.
    std::vector<ZoneAsset> models;
    for (size_t i = 0; i < type.boards.size(); ++i) {
        const ZBarrierZoneBoard &board = type.boards[i];
        // Boards lie in the record one after another, so board i starts i * sizeof(ZBarrierBoard)
        // bytes into the array. The header's limit of 6 boards matters here, as nothing in this
        // loop checks it.
        BoardRecord(record, offsetof(ZBarrier, boards) + i * sizeof(ZBarrierBoard), board, strings);
        models.push_back(board.model.name.empty() ? ZoneAsset{} : BoneModel(board.model, BoneStrings(board.model, strings)));
    }
    // The closure captures copies instead of the type reference, so it can still run after the
    // caller's type is gone. It adds no script strings; those were all entered above.
    const std::string name = type.name;
    const std::vector<ZBarrierZoneBoard> boards = type.boards;
    return {ASSET_TYPE_ZBARRIER, record.Bytes(), [name, boards, models](ZoneStreamBuilder &b) {
                // The data goes out in the order of the marked pointers: the barrier's name, then
                // for each board its model, opening animation and closing animation.
                b.String(name.c_str());
                for (size_t i = 0; i < boards.size(); ++i) {
                    if (!boards[i].model.name.empty())
                        ZoneStream_WriteRef(b, models[i]);
                    for (const std::string *anim : {&boards[i].openAnim, &boards[i].closeAnim}) {
                        if (!anim->empty())
                            b.String(anim->c_str());
                    }
                }
            }};
}

} // namespace

ZBarrierZoneType ZBarrierZone_Type(const std::string &name, int boards, int openMsec, int closeMsec)
{
    ZBarrierZoneType type;
    type.name = name;
    const auto anim = [](const std::string &animName, int msec) {
        // Frames are whole at 30 per second and round down: 500 ms gives 15 frames, while 250 ms
        // gives 7 (7.5 cut), which plays for about 233 ms.
        return ZBarrierZoneAnim{animName, static_cast<uint16_t>(msec * 30 / 1000), 30.0f};
    };
    type.anims = {anim(name + "_open", openMsec), anim(name + "_close", closeMsec)};
    for (int i = 0; i < boards; ++i) {
        ZBarrierZoneBoard board;
        board.model.name = name + "_board" + std::to_string(i);
        // Only the first board's model gets the bones for all boards, numbered from 1; the other
        // models have just their root. ZBarrierZone_FrameModel relies on this by returning the
        // first model's name.
        if (!i) {
            for (int bone = 1; bone <= boards; ++bone)
                board.model.bones.push_back("tag_board_" + std::to_string(bone));
        }
        board.openAnim = type.anims[0].name;
        board.closeAnim = type.anims[1].name;
        board.tearAnimState = "zm_barrier_tear";
        // The substate counts from 1 while the model names count from 0, so the board with model
        // "door_board0" tears with substate "1".
        board.tearAnimSubState = std::to_string(i + 1);
        type.boards.push_back(board);
    }
    return type;
}

std::string ZBarrierZone_FrameModel(const ZBarrierZoneType &type)
{
    return type.boards.empty() ? std::string() : type.boards[0].model.name;
}

void ZBarrierZone_Add(const ZBarrierZoneType &type, std::vector<std::string> *scriptStrings,
                      std::vector<ZoneAsset> *assets)
{
    // Zeroed script-string fields name the list's first entry.
    if (scriptStrings->empty())
        scriptStrings->emplace_back();
    // Entered once, before the animations, because each of them stores this index for its closing
    // note.
    const uint16_t end = StringIndex(scriptStrings, kEndNote);
    for (const ZBarrierZoneAnim &anim : type.anims)
        assets->push_back(ZoneAsset_StillXAnim(anim.name, anim.frames, anim.framerate, false, end));
    assets->push_back(BarrierAsset(type, scriptStrings));
}

std::string ZBarrierZone_Entity(const ZBarrierZoneType &type, const float *origin, const std::string &targetname,
                                const std::string &model)
{
    // Holds at most 511 characters of the fixed keys. The model is appended to the std::string
    // afterwards and does not count towards that limit.
    char text[512];
    std::snprintf(text, sizeof(text), "{\n\"classname\" \"zbarrier_%s\"\n\"origin\" \"%g %g %g\"\n\"targetname\" \"%s\"\n",
                  type.name.c_str(), origin[0], origin[1], origin[2], targetname.c_str());
    std::string entity = text;
    if (!model.empty())
        entity += "\"model\" \"" + model + "\"\n";
    return entity + "}\n";
}

std::vector<uint8_t> ZBarrierZone_Build(const std::vector<ZBarrierZoneType> &types)
{
    // One list serves all types, so a string that several types name, such as "tag_origin", is
    // stored once and its index is shared.
    std::vector<std::string> strings;
    std::vector<ZoneAsset> assets;
    for (const ZBarrierZoneType &type : types)
        ZBarrierZone_Add(type, &strings, &assets);
    return ZoneStream_Build(strings, {}, assets);
}

std::vector<ZBarrierZoneType> ZBarrierZone_FixtureTypes()
{
    ZBarrierZoneType door = ZBarrierZone_Type("door", 2, 500, 250);
    door.autoHideOpenPieces = 1;
    return {ZBarrierZone_Type("window", 3, 1000, 500), door};
}
