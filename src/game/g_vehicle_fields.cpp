/*
 * Exposes vehicles to the level script as entity fields, all described by one table. Registration
 * hands the script engine each row's number as part of the field's id, and reads and writes come
 * back with that row. A row with its own setter or getter is handled by it; otherwise the value
 * moves directly between the script's arguments and the vehicle record, by offset and type. Rows
 * that describe the definition hold offsets into VehicleDef instead, so they must bring their own
 * functions.
 */
#include "game/g_vehicle_fields.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "EffectsCore/fx_effectdef.h"
#include "bgame/bg_entity_state.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/sentient.h"
#include "universal/q_shared.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "game/g_vehicle_defs.h"
#include "xanim/xmodel.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;


// Indexed by the definition's type number, so the order is fixed: type 0 reads "4 wheel" and type
// 6 "helicopter".
const char *const s_vehicleClassNames[] = {"4 wheel", "motorcycle", "tank", "plane", "boat", "artillery",
                                           "helicopter"};

// The tread effects as scripts list them: the surface's name and its surface type.
struct TreadSurface {
    // Becomes the key in the array the script receives.
    const char *name;
    // The index into the definition's tread effects, which doesn't follow the order of the list:
    // "asphalt" comes first but reads effect 22.
    int surfaceType;
};
const TreadSurface s_treadSurfaces[] = {
    {"asphalt", 22},  {"bark", 1},      {"brick", 2},     {"carpet", 3},   {"ceramic", 23},
    {"cloth", 4},     {"concrete", 5},  {"cushion", 26},  {"none", 0},     {"dirt", 6},
    {"flesh", 7},     {"foliage", 8},   {"fruit", 27},    {"glass", 9},    {"grass", 10},
    {"gravel", 11},   {"ice", 12},      {"metal", 13},    {"mud", 14},     {"paintedmetal", 28},
    {"paper", 15},    {"plaster", 16},  {"plastic", 24},  {"rock", 17},    {"rubber", 25},
    {"sand", 18},     {"snow", 19},     {"water", 20},    {"wood", 21},
};

// Nothing checks the type or the record: the row's offset must belong to the struct passed in, and
// T must match the member stored there.
template <class T> T *Member(void *record, const veh_field_t *field)
{
    return reinterpret_cast<T *>(static_cast<uint8_t *>(record) + field->ofs);
}

// Raises a script error that names the field and stores nothing. It doesn't look at the entity, so
// the error also comes for one without a vehicle.
void ReadOnlySetter(game_entity_t *, const veh_field_t *field)
{
    Scr_Error(kInst, va("vehicle field %s is read-only", field->name), false);
}

// The typed store of argument 0 into a member of the record.
void StoreGenericField(void *record, const veh_field_t *field)
{
    switch (field->type) {
    case VF_FLOAT:
        *Member<float>(record, field) = Scr_GetFloat(kInst, 0);
        break;
    case VF_VECTOR:
        Scr_GetVector(kInst, 0, Member<float>(record, field));
        break;
    // Changes only the bits of the row's mask, which lets several script fields share one flags
    // word. Any nonzero number sets them.
    case VF_BIT: {
        uint32_t *word = Member<uint32_t>(record, field);
        *word = Scr_GetInt(kInst, 0) ? (*word | field->mask) : (*word & ~field->mask);
        break;
    }
    // Writes a full 32 bits, so a smaller member must not be given to this case.
    default:
        *Member<int32_t>(record, field) = Scr_GetInt(kInst, 0);
        break;
    }
}

// The typed read of a member of the record, pushed.
void PushGenericField(void *record, const veh_field_t *field)
{
    switch (field->type) {
    case VF_FLOAT:
        Scr_AddFloat(kInst, *Member<float>(record, field));
        break;
    case VF_TEXT:
        Scr_AddString(kInst, *Member<const char *>(record, field) ? *Member<const char *>(record, field) : "");
        break;
    case VF_SCRIPT_STRING:
        if (const unsigned int value = *Member<uint16_t>(record, field))
            Scr_AddConstString(kInst, value);
        break;
    case VF_VECTOR:
        Scr_AddVector(kInst, Member<float>(record, field));
        break;
    case VF_MODEL:
        if (const XModel *model = *Member<XModel *>(record, field))
            Scr_AddString(kInst, model->name);
        break;
    case VF_BIT:
        // Gives 1 or 0 instead of the raw mask value, so scripts don't depend on the bit's
        // position.
        Scr_AddInt(kInst, (*Member<uint32_t>(record, field) & field->mask) ? 1 : 0);
        break;
    case VF_EFFECT: {
        const FxEffectDef *effect = *Member<FxEffectDef *>(record, field);
        Scr_AddString(kInst, effect ? effect->name : "");
        break;
    }
    default:
        Scr_AddInt(kInst, *Member<int32_t>(record, field));
        break;
    }
}

// The definition is found through the entity state, so these fields can also be read on an entity
// without a vehicle record, such as a corpse. The const is cast away only to fit the untyped
// record pointer; the getters don't write to the definition.
VehicleDef *DefinitionOf(const game_entity_t *ent)
{
    return const_cast<VehicleDef *>(G_GetVehicleDef(ent));
}

// Reads the row's offset within the definition instead of the vehicle record. Without a definition
// nothing is pushed.
void DefinitionGetter(game_entity_t *ent, const veh_field_t *field)
{
    if (VehicleDef *def = DefinitionOf(ent))
        PushGenericField(def, field);
}

void ClassNameGetter(game_entity_t *ent, const veh_field_t *)
{
    const VehicleDef *def = DefinitionOf(ent);
    if (!def)
        return;
    const int type = def->type;
    // A type outside the table pushes nothing instead of reading past the names.
    if (type >= 0 && type < static_cast<int>(std::size(s_vehicleClassNames)))
        Scr_AddString(kInst, s_vehicleClassNames[type]);
}

// An unknown name is refused and the vehicle keeps its definition.
void TypeSetter(game_entity_t *ent, const veh_field_t *)
{
    const char *name = Scr_GetString(kInst, 0);
    if (!ent->vehicle)
        return;
    // Searches only the loaded definitions. The lookup with a fallback would turn a misspelt name
    // into the default vehicle instead of reporting it.
    const int index = G_FindVehicleInfo(name);
    if (index < 0) {
        Scr_Error(kInst, va("unknown vehicle type '%s'", name), false);
        return;
    }
    ent->vehicle->defIndex = static_cast<int16_t>(index);
}

// Builds an array keyed by surface name that holds only the surfaces with an effect. The array is
// made before the definition is looked up, so the script gets an empty array when there is none.
void TreadEffectsGetter(game_entity_t *ent, const veh_field_t *)
{
    Scr_MakeArray(kInst);
    const VehicleDef *def = DefinitionOf(ent);
    if (!def)
        return;
    for (const TreadSurface &surface : s_treadSurfaces) {
        const FxEffectDef *effect = def->treadFx[surface.surfaceType];
        if (!effect)
            continue;
        // The value is pushed first and then filed in the array under its key.
        Scr_AddString(kInst, effect->name);
        const unsigned int key = SL_GetString(surface.name, 0);
        Scr_AddArrayStringIndexed(kInst, key);
        // Gives back the reference taken by SL_GetString just above; otherwise each read of the
        // field would leave one behind for every surface listed.
        SL_RemoveRefToString(key);
    }
}

// Effects are appended without keys and empty slots are left out, so a position in the script's
// array isn't the light's slot: with slots 0 and 2 filled, the script sees entries 0 and 1.
void LightEffectsGetter(game_entity_t *ent, const veh_field_t *)
{
    Scr_MakeArray(kInst);
    const VehicleDef *def = DefinitionOf(ent);
    if (!def)
        return;
    for (const FxEffectDef *effect : def->lightFx) {
        if (!effect)
            continue;
        Scr_AddString(kInst, effect->name);
        Scr_AddArray(kInst);
    }
}

void TeamGetter(game_entity_t *ent, const veh_field_t *)
{
    if (ent->vehicle)
        Scr_AddTeam(kInst, ent->vehicle->team);
}

enum : uint16_t {
    // The team takes the low four bits of the networked faction word; the bits above belong to the
    // owner index.
    FACTION_TEAM_BITS = 0xF,
};

// Goes through VEH_SetTeam rather than the generic store, because the team is held in more places
// than the record.
void TeamSetter(game_entity_t *ent, const veh_field_t *)
{
    if (ent->vehicle)
        VEH_SetTeam(ent, Scr_GetTeam(kInst, 0));
}

void PathDistanceGetter(game_entity_t *ent, const veh_field_t *)
{
    const scr_vehicle_t *veh = ent->vehicle;
    // Custom and AI paths use a negative index for "none", so both must be negative for the
    // vehicle to be on a plain node path. Any other case reads as 0.
    const bool onNodePath = veh && (veh->flags & VEH_FLAG_ON_PATH) && veh->pathPos.customPath < 0 && veh->pathPos.aiPath < 0;
    if (!onNodePath) {
        Scr_AddFloat(kInst, 0.0f);
        return;
    }
    // The chain nodes passed, then the part of the current node's segment covered so far; a graph
    // node has no segment of its own.
    float distance = veh->pathPos.distanceTraveled;
    const int node = veh->pathPos.nodeIdx;
    // With 500 units behind it and a quarter of a 200 unit segment covered, the vehicle reports
    // 550. The index is checked first because it may lie outside the node table.
    if (node >= 0 && node < s_numNodes && !(s_nodes[node].spawnflags & VNODE_GRAPH))
        distance += s_nodes[node].length * veh->pathPos.frac;
    Scr_AddFloat(kInst, distance);
}

// Keeps the field between 0 and 1. A value outside is reported with the field's name and the
// nearer limit is used: 1.5 becomes 1 and -0.2 becomes 0.
void ClampedUnitSetter(game_entity_t *ent, const veh_field_t *field)
{
    if (!ent->vehicle)
        return;
    float value = Scr_GetFloat(kInst, 0);
    if (value > 1.0f) {
        Scr_Error(kInst, va("vehicle field %s clamped from %g to 1\n", field->name, value), false);
        value = 1.0f;
    } else if (value < 0.0f) {
        Scr_Error(kInst, va("vehicle field %s clamped from %g to 0\n", field->name, value), false);
        value = 0.0f;
    }
    *Member<float>(ent->vehicle, field) = value;
}

} // namespace

// Offset and size of a member of the vehicle record. Rows built with it may leave setter or getter
// null, since the generic functions apply the offset to that record.
#define VEH_MEMBER(m) static_cast<int32_t>(offsetof(scr_vehicle_t, m)), static_cast<int32_t>(sizeof(scr_vehicle_t::m))
#define VEHDEF_AT(ofs, size) static_cast<int32_t>(ofs), static_cast<int32_t>(size)
// The same for a member of the definition. Such a row needs both a setter and a getter: a null one
// would send it to the generic functions, which would apply a VehicleDef offset to the vehicle
// record.
#define VEHDEF_MEMBER(m) VEHDEF_AT(offsetof(VehicleDef, m), sizeof(VehicleDef::m))

// The position of a row is its field number. The extra last row has a null name and ends the
// registration loop, so no row before it may go without a name. In rows whose own functions ignore
// the offset, such as "vehicleclass", the member given is only a placeholder.
const veh_field_t vehFields[VEHICLE_FIELD_COUNT + 1] = {
    {"vehicleclass", VEH_MEMBER(defIndex), VF_SCRIPT_STRING, 0, ReadOnlySetter, ClassNameGetter},
    {"vehicletype", VEHDEF_MEMBER(name), VF_TEXT, 0, TypeSetter, DefinitionGetter},
    {"vehspeed", VEH_MEMBER(speed), VF_FLOAT, 0, ReadOnlySetter, nullptr},
    {"velocity", VEH_MEMBER(velocity), VF_VECTOR, 0, ReadOnlySetter, nullptr},
    {"turretrotscale", VEH_MEMBER(turretRotScale), VF_FLOAT, 0, nullptr, nullptr},
    {"vehmodel", VEHDEF_MEMBER(worldModel), VF_MODEL, 0, ReadOnlySetter, DefinitionGetter},
    {"vehmodelenemy", VEHDEF_MEMBER(enemyModel), VF_MODEL, 0, ReadOnlySetter, DefinitionGetter},
    {"deathmodel", VEHDEF_MEMBER(deathModel), VF_MODEL, 0, ReadOnlySetter, DefinitionGetter},
    {"vehviewmodel", VEHDEF_MEMBER(viewModel), VF_MODEL, 0, ReadOnlySetter, DefinitionGetter},
    {"modelswapdelay", VEH_MEMBER(modelSwapDelay), VF_FLOAT, 0, ReadOnlySetter, nullptr},
    {"treadfxnamearray", VEHDEF_MEMBER(treadFx), VF_TEXT, 0, ReadOnlySetter, TreadEffectsGetter},
    {"exhaustfxname", VEHDEF_MEMBER(exhaustFx), VF_EFFECT, 0, ReadOnlySetter, DefinitionGetter},
    {"oneexhaust", VEH_MEMBER(oneExhaust), VF_INT, 0, ReadOnlySetter, nullptr},
    {"deathfxname", VEHDEF_MEMBER(deathFx), VF_EFFECT, 0, ReadOnlySetter, DefinitionGetter},
    {"deathfxtag", VEHDEF_MEMBER(deathFxTag), VF_SCRIPT_STRING, 0, ReadOnlySetter, DefinitionGetter},
    {"deathfxsound", VEHDEF_MEMBER(deathFxSound), VF_TEXT, 0, ReadOnlySetter, DefinitionGetter},
    {"lightfxnamearray", VEHDEF_MEMBER(lightFx), VF_EFFECT, 0, ReadOnlySetter, LightEffectsGetter},
    {"friendlylightfxname", VEHDEF_MEMBER(friendlyLightFx), VF_EFFECT, 0, ReadOnlySetter, DefinitionGetter},
    {"friendlylightfxtag", VEHDEF_MEMBER(friendlyLightFxTag), VF_SCRIPT_STRING, 0, ReadOnlySetter, DefinitionGetter},
    {"enemylightfxname", VEHDEF_MEMBER(enemyLightFx), VF_EFFECT, 0, ReadOnlySetter, DefinitionGetter},
    {"enemylightfxtag", VEHDEF_MEMBER(enemyLightFxTag), VF_SCRIPT_STRING, 0, ReadOnlySetter, DefinitionGetter},
    {"radiusdamagemin", VEHDEF_MEMBER(radiusDamageMin), VF_FLOAT, 0, ReadOnlySetter, DefinitionGetter},
    {"radiusdamagemax", VEHDEF_MEMBER(radiusDamageMax), VF_FLOAT, 0, ReadOnlySetter, DefinitionGetter},
    {"radiusdamageradius", VEHDEF_MEMBER(radiusDamageRadius), VF_FLOAT, 0, ReadOnlySetter,
     DefinitionGetter},
    {"shootshock", VEHDEF_MEMBER(shootShock), VF_TEXT, 0, ReadOnlySetter, DefinitionGetter},
    {"shootrumble", VEHDEF_MEMBER(shootRumble), VF_TEXT, 0, ReadOnlySetter, DefinitionGetter},
    {"deathquakescale", VEH_MEMBER(deathQuakeScale), VF_FLOAT, 0, ReadOnlySetter, nullptr},
    {"deathquakeduration", VEH_MEMBER(deathQuakeDuration), VF_FLOAT, 0, ReadOnlySetter, nullptr},
    {"deathquakeradius", VEH_MEMBER(deathQuakeRadius), VF_FLOAT, 0, ReadOnlySetter, nullptr},
    {"rumbletype", VEHDEF_MEMBER(rumbleType), VF_TEXT, 0, ReadOnlySetter, DefinitionGetter},
    {"rumblescale", VEHDEF_MEMBER(rumbleScale), VF_FLOAT, 0, ReadOnlySetter, DefinitionGetter},
    {"rumbleduration", VEHDEF_MEMBER(rumbleDuration), VF_FLOAT, 0, ReadOnlySetter, DefinitionGetter},
    {"rumbleradius", VEHDEF_MEMBER(rumbleRadius), VF_FLOAT, 0, ReadOnlySetter, DefinitionGetter},
    {"rumblebasetime", VEHDEF_MEMBER(rumbleBaseTime), VF_FLOAT, 0, ReadOnlySetter, DefinitionGetter},
    {"rumbleadditionaltime", VEHDEF_MEMBER(rumbleAdditionalTime), VF_FLOAT, 0, ReadOnlySetter,
     DefinitionGetter},
    {"healthdefault", VEHDEF_MEMBER(healthDefault), VF_INT, 0, ReadOnlySetter, DefinitionGetter},
    {"healthmin", VEHDEF_MEMBER(healthMin), VF_INT, 0, ReadOnlySetter, DefinitionGetter},
    {"healthmax", VEHDEF_MEMBER(healthMax), VF_INT, 0, ReadOnlySetter, DefinitionGetter},
    {"vteam", VEH_MEMBER(team), VF_INT, 0, TeamSetter, TeamGetter},
    {"turretweapon", VEHDEF_MEMBER(turretWeapon), VF_TEXT, 0, ReadOnlySetter, DefinitionGetter},
    {"addtocompass", VEH_MEMBER(addToCompass), VF_INT, 0, ReadOnlySetter, nullptr},
    {"isphysicsvehicle", VEHDEF_MEMBER(isNitrous), VF_INT, 0, ReadOnlySetter, DefinitionGetter},
    {"pathpos", VEH_MEMBER(pathPos.origin), VF_VECTOR, 0, ReadOnlySetter, nullptr},
    {"pathlookpos", VEH_MEMBER(pathPos.lookaheadPoint), VF_VECTOR, 0, ReadOnlySetter, nullptr},
    {"pathwidth", VEH_MEMBER(pathPos.width), VF_FLOAT, 0, ReadOnlySetter, nullptr},
    {"pathwidthlookaheadfrac", VEH_MEMBER(pathPos.widthLookaheadFrac), VF_FLOAT, 0, nullptr, nullptr},
    {"pathdistancetraveled", VEH_MEMBER(pathPos.distanceTraveled), VF_FLOAT, 0, ReadOnlySetter, PathDistanceGetter},
    {"heliheightlockoffset", VEH_MEMBER(heliHeightLockOffset), VF_FLOAT, 0, nullptr, nullptr},
    {"drivebysoundtime0", VEH_MEMBER(driveBySoundTime0), VF_FLOAT, 0, ReadOnlySetter, nullptr},
    {"drivebysoundtime1", VEH_MEMBER(driveBySoundTime1), VF_FLOAT, 0, ReadOnlySetter, nullptr},
    {"vehfovcosine", VEH_MEMBER(fovCosine), VF_FLOAT, 0, ClampedUnitSetter, nullptr},
    {"vehfovcosinebusy", VEH_MEMBER(fovCosineBusy), VF_FLOAT, 0, ClampedUnitSetter, nullptr},
    {"vehmaxsightdistsqrd", VEH_MEMBER(maxSightDistSqrd), VF_FLOAT, 0, nullptr, nullptr},
    {"vehsightlatency", VEH_MEMBER(sightLatency), VF_INT, 0, nullptr, nullptr},
    {"vehhighlyawareradius", VEH_MEMBER(highlyAwareRadius), VF_FLOAT, 0, nullptr, nullptr},
    {"vehignoreclosefoliage", VEH_MEMBER(ignoreCloseFoliage), VF_INT, 0, nullptr, nullptr},
    {"vehdontejectoccupantsondeath", VEH_MEMBER(flags), VF_BIT, VEH_FLAG_DONT_EJECT_OCCUPANTS_ON_DEATH, nullptr,
     nullptr},
    {"vehcheckforpredictedcrash", VEH_MEMBER(flags), VF_BIT, VEH_FLAG_CHECK_FOR_PREDICTED_CRASH, nullptr, nullptr},
    {"vehonpath", VEH_MEMBER(flags), VF_BIT, VEH_FLAG_ON_PATH, ReadOnlySetter, nullptr},
    {"vehaircraftcollisionenabled", VEH_MEMBER(flags), VF_BIT, VEH_FLAG_AIRCRAFT_COLLISION_ENABLED, nullptr,
     nullptr},
    {nullptr, 0, 0, VF_INT, 0, nullptr, nullptr},
};

#undef VEHDEF_MEMBER
#undef VEHDEF_AT
#undef VEH_MEMBER

void GScr_AddVehicleFields()
{
    // Keeps the row count below 8192, so a row number never reaches the top three bits of a 16-bit
    // id.
    static_assert(VEHICLE_FIELD_COUNT <= 0xFFFF && !(VEHICLE_FIELD_COUNT & 0xE000));
    for (unsigned int row = 0; vehFields[row].name; ++row)
        Scr_AddClassField(kInst, CLASS_NUM_ENTITY, vehFields[row].name, row | VEHICLE_FIELD_ID_BITS);
}

// A row's own setter runs even when the entity has no vehicle record, so each setter that touches
// the record must test for it. Without a setter, a write to such an entity is silently dropped.
void Scr_SetVehicleField(game_entity_t *ent, int row)
{
    ASSERT(row >= 0 && row < static_cast<int>(VEHICLE_FIELD_COUNT));
    const veh_field_t *field = &vehFields[row];
    if (field->setter)
        field->setter(ent, field);
    else if (ent->vehicle)
        StoreGenericField(ent->vehicle, field);
}

// Mirrors the setter: a row's own getter comes first and must cope with a missing record. Without
// a getter, an entity that has no record pushes nothing.
void Scr_GetVehicleField(game_entity_t *ent, int row)
{
    ASSERT(row >= 0 && row < static_cast<int>(VEHICLE_FIELD_COUNT));
    const veh_field_t *field = &vehFields[row];
    if (field->getter)
        field->getter(ent, field);
    else if (ent->vehicle)
        PushGenericField(ent->vehicle, field);
}

// Keeps the copies of the team in step: the vehicle record, the sentient if the entity has one,
// and the faction word in the entity state. The entity must have a vehicle record, which is
// written without a test.
void VEH_SetTeam(game_entity_t *ent, int team)
{
    ent->vehicle->team = team;
    if (ent->sentient)
        Sentient_SetTeam(ent->sentient, team);
    uint16_t &faction = ent->s.lerp.faction.teamAndOwnerIndex;
    // Replaces the team bits and keeps the rest: a word of 0x0123 given team 2 becomes 0x0122,
    // with the owner part unchanged.
    faction = static_cast<uint16_t>((faction & ~FACTION_TEAM_BITS) | (team & FACTION_TEAM_BITS));
}
