// Converting the members of raw records read from a migrated game state.
#include "game/g_save_fields.h"

#include <cstddef>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "game/g_destructible.h"
#include "game/g_enthandle.h"
#include "game/g_local.h"
#include "game/g_save_image.h"
#include "game/path_dynamic.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/com_error.h"
#include "universal/memfile.h"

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

void StorePointer(uint8_t *member, const void *pointer)
{
    std::memcpy(member, &pointer, sizeof(pointer));
}

// A stored number + 1 of an object of a pool of `count`; 0 for none.
int32_t StoredIndex(const uint8_t *member, int32_t count, const char *message)
{
    const int32_t value = StoredInt(member);
    if (value < 0 || value > count)
        Com_Error(ERR_DROP, message, value);
    return value;
}

// A script string's text follows its non-zero stored value.
void ReadStringField(uint8_t *member, MemoryFile *memFile)
{
    uint16_t value = StoredShort(member);
    if (value) {
        char text[SL_MAX_STRING_LEN];
        int length = 0;
        for (;;) {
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

// The last entity slot stands for "none" and is no handle's target. A handle's row keeps the
// handle's own address, so the member itself is set (a copy would leave the row on a dead one).
void ReadEntityHandleField(uint8_t *member)
{
    const int32_t number =
        StoredIndex(member, ENTITY_NUM_NONE, "\x15ReadField: entity handle out of range (%i)");
    auto *handle = reinterpret_cast<EntHandle *>(member);
    *handle = {};
    handle->setEnt(number ? &g_entities[number - 1] : nullptr);
}

void ReadSentientHandleField(uint8_t *member)
{
    const int32_t number = StoredIndex(member, MAX_SENTIENTS, "\x15ReadField: sentient out of range (%i)");
    auto *handle = reinterpret_cast<SentientHandle *>(member);
    *handle = {};
    handle->setSentient(number ? &g_sentients[number - 1] : nullptr);
}

template <typename T> void StoreElement(uint8_t *member, T *pool, int32_t number)
{
    StorePointer(member, number ? &pool[number - 1] : nullptr);
}

} // namespace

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
    case SF_SENTIENT:
        StoreElement(member, g_sentients,
                     StoredIndex(member, MAX_SENTIENTS, "\x15ReadField: sentient out of range (%i)"));
        return;
    case SF_SENTIENTHANDLE:
        ReadSentientHandleField(member);
        return;
    case SF_DESTRUCTIBLE:
        StorePointer(member, Destructible_FromSaveIndex(StoredIndex(
                                 member, DESTRUCTIBLE_POOL_SIZE, "\x15ReadField: destructible out of range (%i)")));
        return;
    case SF_PATHNODE:
        StorePointer(member, Path_LoadNode(static_cast<uint32_t>(StoredInt(member))));
        return;
    case SF_MODEL_SHORT: {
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

void ReadStruct(const saveField_t *fields, void *record, int size, MemoryFile *memFile)
{
    auto *bytes = static_cast<uint8_t *>(record);
    MemFile_ReadData(memFile, size, bytes);
    for (const saveField_t *field = fields; field->type != SF_NONE; ++field)
        ReadField(field, bytes, memFile);
}
