// Converting the members of raw records read from a migrated game state.
#include "game/g_save_fields.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_destructible.h"
#include "game/g_enthandle.h"
#include "game/actor.h"
#include "game/actor_animscript.h"
#include "game/g_scr_callbacks.h"
#include "game/g_local.h"
#include "game/g_save_image.h"
#include "game/path_dynamic.h"
#include "game/pathnode.h"
#include "game/g_tagging.h"
#include "game/sentient.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "turret/turret.h"
#include "vehicle/vehicle_record.h"
#include "universal/memfile.h"

// The text of name comes after the raw bytes of the whole record, and it is the one member here
// that reads on from the stream. The SF_NONE row ends the loops that walk a table.
const saveField_t tagInfoFields[] = {
    {static_cast<int32_t>(offsetof(tagInfo_s, parent)), SF_ENTITY},
    {static_cast<int32_t>(offsetof(tagInfo_s, next)), SF_ENTITY},
    {static_cast<int32_t>(offsetof(tagInfo_s, name)), SF_STRING},
    {0, SF_NONE},
};

const saveField_t pathnodeDynamicFields[] = {
    {static_cast<int32_t>(offsetof(pathnode_dynamic_t, pOwner)), SF_SENTIENT},
    {0, SF_NONE},
};

namespace {

int32_t StoredInt(const uint8_t *member)
{
    int32_t value;
    std::memcpy(&value, member, sizeof(value));
    return value;
}

uint16_t StoredShort(const uint8_t *member)
{
    uint16_t value;
    std::memcpy(&value, member, sizeof(value));
    return value;
}

// Writes a full pointer where the record held a 32-bit number, so that number has to be read
// before this call.
void StorePointer(uint8_t *member, const void *pointer)
{
    std::memcpy(member, &pointer, sizeof(pointer));
}

// A stored number + 1 of an object of a pool of `count`; 0 for none.
int32_t StoredIndex(const uint8_t *member, int32_t count, const char *message)
{
    const int32_t value = StoredInt(member);
    // Zero and count itself both pass, because numbers are stored one up: with a count of 32, a
    // stored 32 means element 31 and 33 is refused. The message needs one %i for the value.
    if (value < 0 || value > count)
        Com_Error(ERR_DROP, message, value);
    return value;
}

// A script string's text follows its non-zero stored value.
void ReadStringField(uint8_t *member, MemoryFile *memFile)
{
    uint16_t value = StoredShort(member);
    // The host's value is used just as a flag, since its string numbers mean nothing on this
    // server. At zero nothing is read from the stream.
    if (value) {
        char text[SL_MAX_STRING_LEN];
        int length = 0;
        for (;;) {
            // Tested before each byte is read, so a text without a terminator is refused instead
            // of running past the buffer. The longest accepted text has SL_MAX_STRING_LEN - 1
            // characters.
            if (length == SL_MAX_STRING_LEN)
                G_SaveBad();
            MemFile_ReadData(memFile, 1, &text[length]);
            if (!text[length])
                break;
            ++length;
        }
        value = static_cast<uint16_t>(SL_GetString(text, 0));
    }
    std::memcpy(member, &value, sizeof(value));
}

// The last entity slot stands for "none" and is no handle's target.
void ReadEntityHandleField(uint8_t *member)
{
    const int32_t number =
        StoredIndex(member, ENTITYNUM_NONE, "\x15ReadField: entity handle out of range (%i)");
    // The handle is registered where it lives: its row points back at the member.
    std::memset(member, 0, sizeof(EntHandle));
    // setEnt starts from the zeroed handle, not from the host's raw number. A stored 0 leaves the
    // handle without a target.
    reinterpret_cast<EntHandle *>(member)->setEnt(number ? &g_entities[number - 1] : nullptr);
}

void ReadSentientHandleField(uint8_t *member)
{
    const int32_t number = StoredIndex(member, MAX_SENTIENTS, "\x15ReadField: sentient out of range (%i)");
    std::memset(member, 0, sizeof(SentientHandle));
    reinterpret_cast<SentientHandle *>(member)->setSentient(number ? &g_sentients[number - 1] : nullptr);
}

// The number must already be range-checked, as ReadField does with StoredIndex. A 1 gives pool[0]
// and a 0 gives null.
template <typename T> void StoreElement(uint8_t *member, T *pool, int32_t number)
{
    StorePointer(member, number ? &pool[number - 1] : nullptr);
}

// An animation list of this server's scripts; none for 0. The old host's default list has no
// counterpart here.
void ReadAnimTreeField(uint8_t *member)
{
    const int32_t list = StoredInt(member);
    XAnimTree_s *tree = nullptr;
    if (list) {
        // A negative number is not passed on, because the cast would make it a huge unsigned one;
        // it gives null and is refused below.
        XAnim_s *anims = list > 0 ? Scr_GetAnims(SCRIPTINSTANCE_SERVER, static_cast<unsigned>(list)) : nullptr;
        if (!anims)
            G_SaveBad();
        tree = Com_XAnimCreateTree(anims);
    }
    StorePointer(member, tree);
}

// The entity's link record, when it has one, follows in the stream.
void ReadTagInfoField(uint8_t *member, MemoryFile *memFile)
{
    tagInfo_s *info = nullptr;
    if (StoredInt(member)) {
        info = static_cast<tagInfo_s *>(MT_Alloc(sizeof(tagInfo_s), MT_TYPE_TAG_INFO));
        std::memset(info, 0, sizeof(*info));
        try {
            ReadStruct(tagInfoFields, info, sizeof(*info), memFile);
        } catch (...) {
            // The record was zeroed before the read, so name is either empty or a string of this
            // server and can be released before the memory is freed. The member has not been
            // written yet.
            Scr_SetString(&info->name, 0);
            MT_Free(info, sizeof(*info));
            throw;
        }
    }
    StorePointer(member, info);
}

// A script set is handled as a flat array of members. The build fails if its size stops being a
// whole number of them.
constexpr int kAnimScriptSetSize = static_cast<int>(sizeof(scr_animscript_t) / sizeof(scr_animscript_member_t));
static_assert(sizeof(scr_animscript_t) == kAnimScriptSetSize * sizeof(scr_animscript_member_t));

const scr_animscript_t *AnimScriptSets()
{
    return &g_scr_data.dogAnimScripts;
}
// The three sets must lie back to back, because one running number covers them all. With N members
// to a set, N + 1 is the first member of the second set and 2N + 1 the first of
// zombieDogAnimScripts.
constexpr int kAnimScriptSets = 3;
static_assert(offsetof(scr_data_t, zombieDogAnimScripts) ==
              offsetof(scr_data_t, dogAnimScripts) + 2 * sizeof(scr_animscript_t));

// The slot of the AI types that have no animation scripts.
const scr_animscript_member_t *NoAnimScriptSlot()
{
    // The species alone is set; the rest of the static probe is zero. G_AnimScriptSaveNumber
    // compares slots with the address found here.
    static actor_t probe;
    probe.species = AI_SPECIES_BIGDOG;
    return Actor_GetAnimSlot(&probe, &scr_animscript_t::combat);
}

void ReadAnimScriptField(uint8_t *member)
{
    const int32_t number = StoredInt(member);
    // G_AnimScriptFromSaveNumber would turn a number out of range into null, the same as none;
    // checking first makes it an error.
    if (number < -1 || number > kAnimScriptSets * kAnimScriptSetSize)
        Com_Error(ERR_DROP, "\x15ReadField: animscript out of range (%i)", number);
    StorePointer(member, G_AnimScriptFromSaveNumber(number));
}

// The kinds that name the record's first byte as they are converted.
void PrintFieldKind(int type, uint8_t firstByte)
{
    if (type == SF_THREAD)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Thread : %i\n", firstByte);
    else if (type == SF_ANIMSCRIPT)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "AS : %i\n", firstByte);
    else if (type == SF_SENTIENT)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Si : %i\n", firstByte);
}

// The bytes a converted member takes in its record.
size_t MemberSize(int type)
{
    // ConvertStruct clears and copies this many bytes. Too many would run into the neighbouring
    // member, too few would leave bytes of the old host behind.
    switch (type) {
    case SF_STRING:
    case SF_MODEL_SHORT:
        return sizeof(uint16_t);
    case SF_ENTHANDLE:
    case SF_SENTIENTHANDLE:
    case SF_MODEL:
        return sizeof(int32_t);
    default:
        return sizeof(void *);
    }
}

} // namespace

// Converts in place: the member goes in with the host's number and comes out with this server's
// object. Strings and link records also read on from the stream, so a table must list them in the
// order their data was written. A kind without a case is a drop error.
void ReadField(const saveField_t *field, uint8_t *record, MemoryFile *memFile)
{
    uint8_t *member = record + field->ofs;
    switch (field->type) {
    case SF_STRING:
        ReadStringField(member, memFile);
        return;
    case SF_ENTITY:
        StoreElement(member, g_entities,
                     StoredIndex(member, MAX_GENTITY_COUNT, "\x15ReadField: entity out of range (%i)"));
        return;
    case SF_ENTHANDLE:
        ReadEntityHandleField(member);
        return;
    case SF_CLIENT:
        StoreElement(member, level.clients,
                     StoredIndex(member, level.maxclients, "\x15ReadField: client out of range (%i)"));
        return;
    case SF_ACTOR:
        StoreElement(member, g_actors, StoredIndex(member, MAX_ACTORS, "\x15ReadField: actor out of range (%i)"));
        return;
    case SF_SENTIENT:
        StoreElement(member, g_sentients,
                     StoredIndex(member, MAX_SENTIENTS, "\x15ReadField: sentient out of range (%i)"));
        return;
    case SF_SENTIENTHANDLE:
        ReadSentientHandleField(member);
        return;
    case SF_VEHICLE:
        StoreElement(member, g_vehicles,
                     StoredIndex(member, MAX_VEHICLES, "\x15ReadField: vehicle out of range (%i)"));
        return;
    case SF_TURRET:
        StorePointer(member, Turret_FromSaveIndex(
                                 StoredIndex(member, MAX_TURRETS, "\x15ReadField: turret out of range (%i)")));
        return;
    case SF_DESTRUCTIBLE:
        StorePointer(member, Destructible_FromSaveIndex(StoredIndex(
                                 member, DESTRUCTIBLE_POOL_SIZE, "\x15ReadField: destructible out of range (%i)")));
        return;
    case SF_PATHNODE:
        StorePointer(member, Path_LoadNode(static_cast<uint32_t>(StoredInt(member))));
        return;
    case SF_ANIMTREE:
        ReadAnimTreeField(member);
        return;
    case SF_ANIMSCRIPT:
        ReadAnimScriptField(member);
        return;
    case SF_TAGINFO:
        ReadTagInfoField(member, memFile);
        return;
    case SF_MODEL_SHORT: {
        // The table behind this is filled by G_BuildModelRemap, which has to run first; until then
        // every index in range maps to 0.
        const uint16_t index = static_cast<uint16_t>(G_SaveRemapModel(StoredShort(member)));
        std::memcpy(member, &index, sizeof(index));
        return;
    }
    case SF_MODEL: {
        const int32_t index = G_SaveRemapModel(StoredInt(member));
        std::memcpy(member, &index, sizeof(index));
        return;
    }
    default:
        Com_Error(ERR_DROP, "\x15ReadField: unknown field type");
    }
}

const scr_animscript_member_t *G_AnimScriptFromSaveNumber(int number)
{
    if (number == -1)
        return NoAnimScriptSlot();
    if (number < 1 || number > kAnimScriptSets * kAnimScriptSetSize)
        return nullptr;
    return reinterpret_cast<const scr_animscript_member_t *>(AnimScriptSets()) + (number - 1);
}

// Inverse of G_AnimScriptFromSaveNumber: the first member of the first set has index 0 and gives
// 1. A slot outside the sets gives 0, as null does.
int G_AnimScriptSaveNumber(const scr_animscript_member_t *slot)
{
    if (!slot)
        return 0;
    if (slot == NoAnimScriptSlot())
        return -1;
    const auto *first = reinterpret_cast<const scr_animscript_member_t *>(AnimScriptSets());
    const int index = static_cast<int>(slot - first);
    return index >= 0 && index < kAnimScriptSets * kAnimScriptSetSize ? index + 1 : 0;
}

void ReadStruct(const saveField_t *fields, void *record, int size, MemoryFile *memFile)
{
    // A separate buffer is needed because ConvertStruct clears the listed members of the record
    // and then fetches their stored values again.
    std::vector<uint8_t> stored(static_cast<size_t>(size));
    MemFile_ReadData(memFile, size, stored.data());
    ConvertStruct(fields, record, stored.data(), size, memFile);
}

// Every listed member is cleared before any is converted: a record refused part way holds this
// server's objects or nothing, never a value of the old host.
void ConvertStruct(const saveField_t *fields, void *record, const void *stored, int size, MemoryFile *memFile)
{
    auto *bytes = static_cast<uint8_t *>(record);
    const auto *from = static_cast<const uint8_t *>(stored);
    // Whatever the record held before is overwritten without being released, so it must not hold
    // live strings or handles at this point.
    std::memcpy(bytes, from, static_cast<size_t>(size));
    for (const saveField_t *field = fields; field->type != SF_NONE; ++field)
        std::memset(bytes + field->ofs, 0, MemberSize(field->type));
    for (const saveField_t *field = fields; field->type != SF_NONE; ++field) {
        PrintFieldKind(field->type, bytes[0]);
        std::memcpy(bytes + field->ofs, from + field->ofs, MemberSize(field->type));
        try {
            ReadField(field, bytes, memFile);
        } catch (...) {
            // The member may still hold the host's number here, which G_ReleaseSaveFields would
            // later take for a string or handle of this server.
            std::memset(bytes + field->ofs, 0, MemberSize(field->type));
            throw;
        }
    }
}

// Each member is set to empty, so a second call finds nothing left to drop. Members of other
// kinds, link records and animation trees included, are left as they stand.
void G_ReleaseSaveFields(const saveField_t *fields, void *record)
{
    auto *bytes = static_cast<uint8_t *>(record);
    for (const saveField_t *field = fields; field->type != SF_NONE; ++field) {
        uint8_t *member = bytes + field->ofs;
        if (field->type == SF_STRING)
            Scr_SetString(reinterpret_cast<uint16_t *>(member), 0);
        else if (field->type == SF_ENTHANDLE)
            reinterpret_cast<EntHandle *>(member)->setEnt(nullptr);
        else if (field->type == SF_SENTIENTHANDLE)
            reinterpret_cast<SentientHandle *>(member)->setSentient(nullptr);
    }
}
