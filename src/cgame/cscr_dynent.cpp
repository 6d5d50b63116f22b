#include "cgame/cscr_dynent.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;

// Which of a dynamic entity's records a field lies in.
enum DynEntRecord : int {
    DYNENT_RECORD_CLIENT = 0,
    DYNENT_RECORD_POSE = 1,
    DYNENT_RECORD_DEF = 2,
};

struct dynent_field_t;
using DynEntFieldAccess = void (*)(uint8_t *record, const dynent_field_t *field);

struct dynent_field_t {
    const char *name;
    int32_t ofs;
    int32_t type;
    DynEntRecord record;
    DynEntFieldAccess setter; // null: generic write
    DynEntFieldAccess getter; // null: generic read
};

void ReadOnly(uint8_t *, const dynent_field_t *field)
{
    Scr_Errorf(kInst, "dynent field field %s is read-only", field->name);
}

void GetConstString(uint8_t *record, const dynent_field_t *field)
{
    if (const uint16_t value = *reinterpret_cast<const uint16_t *>(record + field->ofs))
        Scr_AddConstString(kInst, value);
}

const dynent_field_t dynent_fields[] = {
    {"origin", offsetof(DynEntityPose, origin), F_VECTOR, DYNENT_RECORD_POSE, nullptr, nullptr},
    {"health", offsetof(DynEntityClient, health), F_INT, DYNENT_RECORD_CLIENT, nullptr, nullptr},
    {"targetname", offsetof(DynEntityDef, targetname), F_STRING, DYNENT_RECORD_DEF, ReadOnly, GetConstString},
    {"target", offsetof(DynEntityDef, target), F_STRING, DYNENT_RECORD_DEF, ReadOnly, GetConstString},
};

// The record the row lies in; null for an id no dynamic entity of the map holds.
uint8_t *RecordOf(int dynEntId, const dynent_field_t &field)
{
    if (dynEntId < 0 || dynEntId >= DYNENT_MAX_COUNT)
        return nullptr;
    int id = 0;
    int drawType = 0;
    DynEnt_GetIdAndDrawType(dynEntId, &id, &drawType);
    if (id >= DynEnt_GetEntityCount(DynEntGetClientCollType(drawType)))
        return nullptr;
    switch (field.record) {
    case DYNENT_RECORD_CLIENT:
        return reinterpret_cast<uint8_t *>(DynEnt_GetClientEntity(id, drawType));
    case DYNENT_RECORD_POSE:
        return reinterpret_cast<uint8_t *>(DynEnt_GetClientPose(id, drawType));
    default:
        return reinterpret_cast<uint8_t *>(DynEnt_GetEntityDef(id, drawType));
    }
}

const dynent_field_t *FieldOf(unsigned int row)
{
    const std::span<const dynent_field_t> table = dynent_fields;
    return row < table.size() ? &table[row] : nullptr;
}

// The row's own getter or setter, else the typed access of its record.
void AccessField(int dynEntId, unsigned int row, bool write)
{
    const dynent_field_t *field = FieldOf(row);
    uint8_t *record = field ? RecordOf(dynEntId, *field) : nullptr;
    if (!record)
        return;
    if (const DynEntFieldAccess own = write ? field->setter : field->getter)
        own(record, field);
    else if (write)
        Scr_SetGenericField(kInst, record, field->type, field->ofs, 0);
    else
        Scr_GetGenericField(kInst, record, field->type, field->ofs, 0);
}

} // namespace

void CScr_GetDynEntArray()
{
    DynEntCl_GetArrayByTargetname(Scr_GetNumParam(kInst) ? Scr_GetString(kInst, 0) : nullptr);
}

void CScr_AddDynEntFields()
{
    static_assert(std::size(dynent_fields) <= 0xFFFF);
    for (size_t row = 0; row < std::size(dynent_fields); ++row)
        Scr_AddClassField(kInst, CLASS_NUM_DYNENTITY, dynent_fields[row].name, static_cast<unsigned int>(row));
}

void CScr_GetDynEntField(int dynEntId, unsigned int row)
{
    AccessField(dynEntId, row, false);
}

void CScr_SetDynEntField(int dynEntId, unsigned int row)
{
    AccessField(dynEntId, row, true);
}
