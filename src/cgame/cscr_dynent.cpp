/*
 * Gives client scripts their functions for dynamic entities (find, spawn, launch, enable, read and
 * write fields) and for loading, flushing and hiding gumps. The functions read their arguments by
 * index from the client script instance, raise a script error on one they refuse, and push a
 * result only when the work is done. A script holds a dynamic entity as a single number, which is
 * split into an id and a draw type before a record is looked up. Field access runs from a row
 * number, fixed at registration, through the field table to one of three records.
 */
#include "cgame/cscr_dynent.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client_damage.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_spawn.h"
#include "cgame/cscr_methods.h"
#include "cgame/cscr_mp_common.h"
#include "client/client.h"
#include "database/db_gump.h"
#include "demo/demo.h"
#include "physics/phys_objects.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "universal/com_quat.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"
#include "xanim/xmodel.h"
#include <cstdio>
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

// ofs counts from the start of the record that the record member selects, so the two must be
// changed together.
struct dynent_field_t {
    const char *name;
    int32_t ofs;
    int32_t type;
    DynEntRecord record;
    DynEntFieldAccess setter; // null: generic write
    DynEntFieldAccess getter; // null: generic read
};

// As a setter it raises the error and leaves the record as it was, whatever value the script
// passed.
void ReadOnly(uint8_t *, const dynent_field_t *field)
{
    Scr_Errorf(kInst, "dynent field field %s is read-only", field->name);
}

// Handle 0 means the entity has no such string; nothing is pushed then.
void GetConstString(uint8_t *record, const dynent_field_t *field)
{
    if (const uint16_t value = *reinterpret_cast<const uint16_t *>(record + field->ofs))
        Scr_AddConstString(kInst, value);
}

// The index of a row is the number CScr_AddDynEntFields registers its name under, and field
// accesses come back with that number. origin and health have no functions of their own and take
// the generic typed access.
const dynent_field_t dynent_fields[] = {
    {"origin", offsetof(DynEntityPose, origin), F_VECTOR, DYNENT_RECORD_POSE, nullptr, nullptr},
    {"health", offsetof(DynEntityClient, health), F_INT, DYNENT_RECORD_CLIENT, nullptr, nullptr},
    {"targetname", offsetof(DynEntityDef, targetname), F_STRING, DYNENT_RECORD_DEF, ReadOnly, GetConstString},
    {"target", offsetof(DynEntityDef, target), F_STRING, DYNENT_RECORD_DEF, ReadOnly, GetConstString},
};

// Whether a dynamic entity of the map holds that id.
bool IsDynEntId(int dynEntId, int *id, int *drawType)
{
    // The range test comes before the split, so DynEnt_GetIdAndDrawType is only asked about
    // numbers from 0 to DYNENT_MAX_COUNT - 1.
    if (dynEntId < 0 || dynEntId >= DYNENT_MAX_COUNT)
        return false;
    DynEnt_GetIdAndDrawType(dynEntId, id, drawType);
    // The draw type selects the list whose count bounds the id: with 12 entities in that list, ids
    // 0 to 11 pass and 12 fails.
    return *id < DynEnt_GetEntityCount(DynEntGetClientCollType(*drawType));
}

// The record the row lies in; null for an id no dynamic entity of the map holds.
uint8_t *RecordOf(int dynEntId, const dynent_field_t &field)
{
    int id = 0;
    int drawType = 0;
    if (!IsDynEntId(dynEntId, &id, &drawType))
        return nullptr;
    switch (field.record) {
    case DYNENT_RECORD_CLIENT:
        return reinterpret_cast<uint8_t *>(DynEnt_GetClientEntity(id, drawType));
    case DYNENT_RECORD_POSE:
        return reinterpret_cast<uint8_t *>(DynEnt_GetClientPose(id, drawType));
    // A new record kind needs a case of its own above, or its fields would be read from the
    // definition.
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
    // An unknown row or an entity the map does not hold ends here quietly, with nothing pushed and
    // nothing written.
    if (!record)
        return;
    // A write to targetname lands in ReadOnly and a read of it in GetConstString, while health has
    // neither function and goes by its type and offset.
    if (const DynEntFieldAccess own = write ? field->setter : field->getter)
        own(record, field);
    else if (write)
        Scr_SetGenericField(kInst, record, field->type, field->ofs, 0);
    else
        Scr_GetGenericField(kInst, record, field->type, field->ofs, 0);
}

// A dynamic entity argument as its id; -1 after the error on it.
int DynEntArg(unsigned int index)
{
    int id = 0, drawType = 0;
    // The pointer type is asked for only once the argument is known to be a pointer. Ordinary
    // entities pass this test too, so the class number below is what sorts them out.
    if (Scr_GetType(kInst, index) == VAR_POINTER && Scr_GetPointerType(kInst, index) == VAR_ENTITY) {
        const scr_entref_t ref = Scr_GetEntityRef(kInst, index);
        if (ref.classnum == CLASS_NUM_DYNENTITY && IsDynEntId(ref.entnum, &id, &drawType))
            return ref.entnum;
    }
    Scr_ParamError(kInst, index, "not a dynamic entity");
    return -1;
}

void AddDynEnt(int dynEntId)
{
    Scr_AddEntityNum(kInst, dynEntId, CLASS_NUM_DYNENTITY, DynEntCl_PrimaryLocalClient());
}

// A precached model of the primary local client by name (any case); null for none.
XModel *PrecachedModel(const char *name)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(DynEntCl_PrimaryLocalClient());
    // An empty name is turned away before the search, so it cannot match a model whose own name is
    // empty.
    if (!cgs || !name[0])
        return nullptr;
    for (XModel *model : cgs->gameModels) {
        if (model && model->name && !I_stricmp(model->name, name))
            return model;
    }
    return nullptr;
}

// A gump slot argument (0..3); -1 after the error on it.
int GumpSlotArg(unsigned int index)
{
    const int slot = Scr_GetInt(kInst, index);
    if (slot < 0 || slot >= DB_GUMP_PUBLIC_SLOTS) {
        Scr_ParamErrorf(kInst, index, "gump slot %d is not between 0 and %d", slot, DB_GUMP_PUBLIC_SLOTS - 1);
        return -1;
    }
    return slot;
}

// The name is dropped when no dvar is found for the slot. The longest text for slots 0 to 3, such
// as gump_name3, takes 11 bytes with its terminator and fits the 16.
void SetGumpNameDvar(int slot, const char *name)
{
    char dvarName[16];
    std::snprintf(dvarName, sizeof(dvarName), "gump_name%d", slot);
    if (const dvar_t *dvar = CG_FindDvar(dvarName))
        Dvar_SetString(dvar, name);
}

} // namespace

void CScr_GetDynEnt()
{
    const char *name = Scr_GetString(kInst, 0);
    const uint16_t id = DynEntCl_GetByTargetname(name);
    // 0xFFFF is the lookup's answer for no match and has to be caught before the number is pushed
    // as an entity.
    if (id == 0xFFFF) {
        Scr_Errorf(kInst, "getdynent, failed to find dyn ent with targetname %s.", name);
        return;
    }
    AddDynEnt(id);
}

void CScr_SpawnDynEnt()
{
    const char *name = Scr_GetString(kInst, 0);
    vec3_t origin, angles;
    Scr_GetVector(kInst, 1, origin);
    Scr_GetVector(kInst, 2, angles);
    XModel *model = PrecachedModel(name);
    if (!model) {
        Scr_ParamErrorf(kInst, 0, "spawndynent, failed to find model %s.", name);
        return;
    }
    if (!model->physPreset) {
        Scr_ParamErrorf(kInst, 0, "spawndynent, failed to spawn %s dyn ent because no physPreset is specified in the "
                        "xmodel GDT.", name);
        return;
    }
    vec4_t quat;
    AnglesToQuat(angles, quat);
    const vec3_t none = {};
    const int id = DynEntCl_Create(model, quat, origin, nullptr, none, 0, nullptr);
    // A failed creation raises no error and pushes nothing, so the calling script has to allow for
    // a missing result.
    if (id >= 0)
        AddDynEnt(id);
}

void CScr_LaunchDynEnt()
{
    const int id = DynEntArg(0);
    if (id < 0)
        return;
    vec3_t force, hit;
    Scr_GetVector(kInst, 1, force);
    const bool atHit = Scr_HasParam(kInst, 2);
    if (atHit)
        Scr_GetVector(kInst, 2, hit);
    // Without a hit argument a null is passed on, since a zero vector would be a real point in the
    // map.
    DynEntCl_Launch(id, force, atHit ? hit : nullptr);
}

void CScr_CreateDynEntAndLaunch()
{
    (void)Scr_GetInt(kInst, 0);
    const char *name = Scr_GetString(kInst, 1);
    vec3_t origin, angles, velocity, angularVelocity;
    Scr_GetVector(kInst, 2, origin);
    Scr_GetVector(kInst, 3, angles);
    Scr_GetVector(kInst, 4, velocity);
    Scr_GetVector(kInst, 5, angularVelocity);
    const unsigned int numParams = Scr_GetNumParam(kInst);
    const int effectId = Scr_GetOptionalInt(kInst, 6, 0);
    if (numParams >= 8)
        (void)Scr_GetInt(kInst, 7);
    XModel *model = PrecachedModel(name);
    if (!model) {
        Scr_Error(kInst, Scr_FormatErrorText("model '%s' not precached\n", name).text, true);
        return;
    }
    // Effect id 0 passes and means no effect. The test stands before the creation so that a bad id
    // leaves no entity behind.
    if (effectId < 0 || effectId >= CG_EFFECTS) {
        Scr_ParamErrorf(kInst, 6, "CScr_PlayFX: invalid effect id %d", effectId);
        return;
    }
    // A model without a physics preset cannot be simulated: nothing is made.
    if (!model->physPreset)
        return;
    vec4_t quat;
    AnglesToQuat(angles, quat);
    const int id = DynEntCl_Create(model, quat, origin, nullptr, velocity, 0, nullptr);
    if (id < 0)
        return;
    // The launch pushed the body along the velocity; the spin is the script's own.
    if (const physObjId body = static_cast<physObjId>(DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL)->physObjId))
        Phys_ObjSetAngularVelocity(body, angularVelocity);
    if (effectId) {
        const CgameStatic *cgs = CG_GetLocalClientStatics(DynEntCl_PrimaryLocalClient());
        if (cgs && cgs->fxs[effectId])
            DynEntCl_PlayFxOnDynEnt(cgs->fxs[effectId], DynEnt_GetAbsIdFromIdAndDrawType(id, DYNENT_DRAW_MODEL));
    }
    AddDynEnt(id);
}

void CScr_SetDynEntEnabled()
{
    const int id = DynEntArg(0);
    if (id < 0)
        return;
    // Leaving out the second argument counts as 0 and disables the entity.
    const bool enabled = Scr_GetOptionalInt(kInst, 1, 0) != 0;
    DynEntCl_SetEnabled(id, enabled);
}

void CScr_LoadGump()
{
    const char *name = Scr_GetString(kInst, 0);
    const int slot = GumpSlotArg(1);
    if (slot < 0 || !name[0])
        return;
    // The name goes into a console command: only a plain zone name may.
    for (const char *c = name; *c; ++c) {
        // Each of these characters would end the command or change how it splits into arguments.
        if (*c == ';' || *c == '"' || *c == '\n' || *c == '\r' || *c == ' ') {
            Scr_ParamErrorf(kInst, 0, "gump name '%s' is not a zone name", name);
            return;
        }
    }
    Sys_GumpPrint("GScr_loadGump %s %u\n", name, static_cast<unsigned int>(slot));
    SetGumpNameDvar(slot, name);
    char command[128];
    std::snprintf(command, sizeof(command), "loadGump %s %u %u\n", name, 0u, static_cast<unsigned int>(slot));
    // The text is only queued here; the load starts when the command buffer runs. For name zone_a
    // and slot 2 the command reads loadGump zone_a 0 2.
    Cbuf_AddText(Com_LocalClients_GetPrimaryOrFirst(), command);
}

void CScr_FlushGump()
{
    const int slot = GumpSlotArg(0);
    if (slot < 0)
        return;
    SetGumpNameDvar(slot, "");
    Sys_GumpPrint("GScr_flushGump %u\n", static_cast<unsigned int>(slot));
    DB_FlushGump(slot);
}

void CScr_SetHideGumpAlpha()
{
    int localClientNum = 0;
    CScrMPState *state = CScr_MPStateArg(0, &localClientNum);
    if (!state)
        return;
    vec3_t vector = {};
    const bool hasVector = Scr_HasParam(kInst, 1);
    if (hasVector)
        Scr_GetVector(kInst, 1, vector);
    state->gumpHideActive = 1;
    state->gumpHideAlpha = 1.0f;
    // Demo playback takes the start from the system clock and live play from the client's time, so
    // a reader of gumpHideStartTime has to make the same choice of clock.
    state->gumpHideStartTime = Demo_IsPlaying() ? Sys_Milliseconds() : CG_GetLocalClientTime(localClientNum);
    // The stored vector is zero when none was passed, so this flag is what tells a missing vector
    // from a given (0 0 0).
    state->gumpHideHasVector = hasVector ? 1 : 0;
    Vec3Copy(vector, state->gumpHideVector);
}

void CScr_GetDynEntArray()
{
    // A call without arguments passes null in place of a name, which asks for all dynamic
    // entities.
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
