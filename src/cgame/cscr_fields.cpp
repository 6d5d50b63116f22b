/*
 * Lets client scripts read and write engine data on entities by field name. Fixed tables of rows
 * give each name an offset and, where a plain copy won't do, a getter or setter; registration
 * hands the script system an id made of the table's kind and the row's index. A later access comes
 * back with that id, which is split again to find the row, and then either the row's function or
 * the generic access at its offset moves the value. Set-up loads the entity scripts before it
 * makes the class maps and registers names, and the shutdown function releases what belongs to the
 * level.
 */
#include "cgame/cscr_fields.h"

#include <cstddef>
#include <iterator>
#include <span>

#include "EffectsCore/fx_effectdef.h"

#include "bgame/bg_weapons.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_anim.h"
#include "cgame/cscr_dynent.h"
#include "cgame/cscr_mp_common.h"
#include "cgame/cscr_entitytypes.h"
#include "cgame/cscr_files.h"
#include "cgame/cscr_mixers.h"
#include "cgame/cscr_methods.h"
#include "cgame/cg_vehicle.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "demo/demo.h"
#include "qcommon/dvar.h"
#include "ui/ui_text.h"
#include "universal/com_surfacetypes.h"
#include "universal/q_shared.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xmodel_utils.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kWeaponNameSize = 1024;
// Entity numbers from here on name no entity (the world, then none).
constexpr int kFirstNonEntity = ENTITYNUM_WORLD;

// Setter of the rows scripts may only read. The refusal has to be a function: a null setter means
// "write generically", and CScr_SetEntityField would then store the script's value straight into
// the entity.
void ReadOnly(centity_t *, const cent_field_t *field)
{
    Scr_Errorf(kInst, "centity field %s is read-only", field->name);
}

// The new value is script parameter 0. It goes through CG_SetEntityOrigin instead of a plain
// store, while reads need no getter and take pose.origin directly.
void SetOrigin(centity_t *cent, const cent_field_t *)
{
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    CG_SetEntityOrigin(cent, origin);
}

void SetAngles(centity_t *cent, const cent_field_t *)
{
    vec3_t angles;
    Scr_GetVector(kInst, 0, angles);
    CG_SetEntityAngles(cent, angles);
}

// The entity state holds a weapon, not text, so this row needs a getter although its type is
// F_STRING. The name is built in a local buffer and handed over as a string.
void GetWeapon(centity_t *cent, const cent_field_t *)
{
    char name[kWeaponNameSize];
    BG_GetWeaponName(cent->nextState.weapon, name, sizeof(name));
    Scr_AddString(kInst, name);
}

// Kinds without a case give "NA". That includes ET_ACTOR_CORPSE and ET_VEHICLE_CORPSE, though a
// player's corpse has a name of its own.
const char *TypeName(int eType)
{
    switch (eType) {
    case ET_GENERAL:
        return "general";
    case ET_PLAYER:
        return "player";
    case ET_PLAYER_CORPSE:
        return "player_corpse";
    case ET_MISSILE:
        return "missile";
    case ET_SCRIPTMOVER:
        return "scriptmover";
    case ET_TURRET:
        return "turret";
    case ET_HELICOPTER:
        return "helicopter";
    case ET_PLANE:
        return "plane";
    case ET_VEHICLE:
        return "vehicle";
    case ET_ACTOR:
        return "actor";
    case ET_ZBARRIER:
        return "zbarrier";
    default:
        return "NA";
    }
}

void GetType(centity_t *cent, const cent_field_t *)
{
    Scr_AddString(kInst, TypeName(cent->nextState.eType));
}

// The client info of a player entity, or null past the clients' records.
const cg_client_info_t *PlayerInfo(const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(cent->pose.localClientNum);
    const int number = cent->nextState.number;
    // A player's entity number is used directly as its index in clientinfo, so the range has to be
    // checked before the array is touched. Callers must handle the null.
    if (!cgameGlob || number < 0 || number >= CG_MAX_CLIENTS)
        return nullptr;
    return &cgameGlob->clientinfo[number];
}

// The name of the game model of the entity's model index; null for none.
const char *GameModelName(const centity_t *cent)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(cent->pose.localClientNum);
    const unsigned int index = cent->nextState.index;
    // Index 0 means no model, so it is refused along with numbers past the table and slots that
    // hold nothing.
    if (!cgs || !index || index >= CG_GAME_MODELS || !cgs->gameModels[index])
        return nullptr;
    return XModelGetName(cgs->gameModels[index]);
}

// Where the name comes from depends on the entity's kind: a player's is in its client info, a
// destructible mover's in its destructible, and the rest use the state's model index. A string is
// pushed on every path, "NA" when no name was found, so scripts can compare the result without
// testing for undefined.
void GetModel(centity_t *cent, const cent_field_t *)
{
    // One byte over CG_MODEL_NAME_SIZE, so that a name of the full length still gets its
    // terminator.
    char playerModel[CG_MODEL_NAME_SIZE + 1];
    const char *name = nullptr;
    switch (cent->nextState.eType) {
    case ET_PLAYER:
        if (const cg_client_info_t *info = PlayerInfo(cent)) {
            I_strlcpy(playerModel, info->model, sizeof(playerModel));
            name = playerModel;
        }
        break;
    case ET_SCRIPTMOVER:
        // A destructible mover shows its base piece's model, which changes as it breaks.
        if (cent->destructible) {
            // While a destructible is attached, its answer is final: no current model gives "NA",
            // not the model of the state's index.
            const XModel *model = CG_DestructibleCurrentModel(cent->destructible);
            name = model ? XModelGetName(model) : nullptr;
        } else {
            name = GameModelName(cent);
        }
        break;
    case ET_HELICOPTER:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        name = GameModelName(cent);
        break;
    default:
        break;
    }
    Scr_AddString(kInst, name ? name : "NA");
}

// The low four bits of the packed value are the team: 0x52 gives team 2 and the upper bits are
// dropped. For players the client info replaces this, and missing or invalid info counts as team
// 0.
void GetTeam(centity_t *cent, const cent_field_t *field)
{
    ASSERT(cent && field);
    int team = cent->nextState.lerp.faction.teamAndOwnerIndex & 0xF;
    if (cent->nextState.eType == ET_PLAYER) {
        const cg_client_info_t *info = PlayerInfo(cent);
        team = info && info->infoValid ? info->team : 0;
    }
    Scr_AddTeam(kInst, team);
}

// Only players with client info have a name; for anything else nothing is pushed. The row's offset
// and size play no part, since the getter goes to the client info.
void GetName(centity_t *cent, const cent_field_t *field)
{
    ASSERT(cent && field);
    const cg_client_info_t *info = cent->nextState.eType == ET_PLAYER ? PlayerInfo(cent) : nullptr;
    if (!info)
        return;
    // The extra byte leaves room for a terminator even when the record's name fills its whole
    // array.
    char name[sizeof(info->name) + 1];
    I_strlcpy(name, info->name, sizeof(name));
    Scr_AddString(kInst, name);
}

bool IsActorOrCorpse(const centity_t *cent)
{
    return cent->nextState.eType == ET_ACTOR || cent->nextState.eType == ET_ACTOR_CORPSE;
}

// Players and their corpses answer "human" without a stored species. Actors and their corpses look
// theirs up by number, and other kinds raise a script error.
void GetSpecies(centity_t *cent, const cent_field_t *)
{
    switch (cent->nextState.eType) {
    case ET_PLAYER:
    case ET_PLAYER_CORPSE:
        Scr_AddString(kInst, "human");
        return;
    case ET_ACTOR:
    case ET_ACTOR_CORPSE: {
        // The order is the numbering kept in the actor's state, so 3 is "zombie_dog" and 4 is
        // already "unknown". GetIsDog and GetIsBigDog test the same numbers as literals;
        // reordering this list means changing them too.
        static const char *const species[] = {"dog", "bigdog", "zombie", "zombie_dog"};
        const int index = cent->nextState.lerp.u.actor.species;
        Scr_AddString(kInst, index >= 0 && index < 4 ? species[index] : "unknown");
        return;
    }
    default:
        Scr_Error(kInst, ".species call on invalid ent type.", false);
    }
}

void GetIsDog(centity_t *cent, const cent_field_t *)
{
    if (!IsActorOrCorpse(cent)) {
        Scr_Error(kInst, ".isdog called on ent that is not actor or corpse.", false);
        return;
    }
    const int species = cent->nextState.lerp.u.actor.species;
    // Species 0 (dog) and 3 (zombie_dog) count as dogs. Species 1 (bigdog) does not; it has its
    // own field, isbigdog.
    Scr_AddBool(kInst, species == 0 || species == 3);
}

void GetIsBigDog(centity_t *cent, const cent_field_t *)
{
    if (!IsActorOrCorpse(cent)) {
        Scr_Error(kInst, ".isbigdog called on ent that is not actor or corpse.", false);
        return;
    }
    Scr_AddBool(kInst, cent->nextState.lerp.u.actor.species == 1);
}

// Unlike the species tests this also accepts actor spawners, and on a wrong kind it pushes nothing
// instead of raising an error.
void GetEnemy(centity_t *cent, const cent_field_t *field)
{
    if (!IsActorOrCorpse(cent) && cent->nextState.eType != ET_ACTOR_SPAWNER)
        return;
    // The width comes from the row, so the read follows the size given in the table. That size is
    // 4, which takes the last branch. The two wider reads are signed, so a negative number stays
    // negative and is dropped below.
    const uint8_t *at = reinterpret_cast<const uint8_t *>(cent) + field->ofs;
    int number = 0;
    if (field->size == 1)
        number = *at;
    else if (field->size == 2)
        number = *reinterpret_cast<const int16_t *>(at);
    else
        number = *reinterpret_cast<const int32_t *>(at);
    if (number < 0 || number >= kFirstNonEntity)
        return;
    // The script gets an entity reference, not a number, tied to the same local client as the
    // actor it was read from.
    Scr_AddEntityNum(kInst, number, CLASS_NUM_ENTITY, cent->pose.localClientNum);
}

// Wrecks count as vehicles, so a script can still read the vehicle fields after the vehicle is
// destroyed. TableFor uses the same test for writes.
bool IsVehicle(int eType)
{
    return eType == ET_HELICOPTER || eType == ET_PLANE || eType == ET_VEHICLE || eType == ET_VEHICLE_CORPSE;
}

// The definition a vehicle row reads; null (nothing pushed) when the entity is no vehicle, which
// raises the row's error, or names no definition.
const VehicleDef *VehicleDefFor(const centity_t *cent, const cent_field_t *field)
{
    if (!IsVehicle(cent->nextState.eType)) {
        Scr_Errorf(kInst, ".%s can only be used on vehicles.", field->name);
        return nullptr;
    }
    return CG_GetVehicleDef(cent);
}

// Here the row's offset counts from the vehicle definition, not from the entity, so the definition
// is passed as the base. That is why each vehicle row needs a getter: without one,
// CScr_GetEntityField would apply the offset to the centity_t. The cast only satisfies the
// parameter type of a call that reads.
void GetVehicleField(centity_t *cent, const cent_field_t *field)
{
    if (const VehicleDef *def = VehicleDefFor(cent, field))
        Scr_GetGenericField(kInst, reinterpret_cast<uint8_t *>(const_cast<VehicleDef *>(def)), field->type, field->ofs,
                            0);
}

void GetVehicleClass(centity_t *cent, const cent_field_t *field)
{
    // Indexed by the definition's type: 2 gives "tank". A type outside 0 to 6 pushes nothing.
    static const char *const classNames[] = {"4 wheel", "motorcycle", "tank", "plane", "boat", "artillery",
                                             "helicopter"};
    const VehicleDef *def = VehicleDefFor(cent, field);
    if (def && def->type >= 0 && def->type < static_cast<int>(std::size(classNames)))
        Scr_AddString(kInst, classNames[def->type]);
}

// The tread slots in the definition's order, each under its surface's name; the first slot is
// the one of surfaces without a type.
constexpr int kTreadSlots = 29;

// Builds an array keyed by surface name, so skipped slots leave no gap a script could misread:
// each effect still sits under its own surface. An entity without a definition gets no array at
// all, while a definition without effects gives an empty one.
void GetTreadEffects(centity_t *cent, const cent_field_t *field)
{
    const VehicleDef *def = VehicleDefFor(cent, field);
    if (!def)
        return;
    Scr_MakeArray(kInst);
    for (int slot = 0; slot < kTreadSlots; ++slot) {
        const FxEffectDef *effect = def->treadFx[slot];
        if (!effect)
            continue;
        // The value goes on the stack first; the indexed add then takes it into the array under
        // the key.
        Scr_AddString(kInst, effect->name);
        const unsigned int key = SL_GetString(slot ? Com_SurfaceTypeToName(slot) : "none", 0);
        Scr_AddArrayStringIndexed(kInst, key);
        // Gives back the reference SL_GetString took for the key. Without this, each read of the
        // field would leave one more reference per filled slot.
        SL_RemoveRefToString(key);
    }
}

// A new array of the set slots, dense: empty slots are left out.
template <class Slot, size_t N, class Push> void PushSetSlots(const Slot (&slots)[N], Push push)
{
    Scr_MakeArray(kInst);
    for (const Slot &slot : slots) {
        if (!slot)
            continue;
        // The callback must push exactly one value, because Scr_AddArray takes one from the stack
        // for each slot. Slots A, empty, B give an array of two, with B at index 1 and not at its
        // slot number 2.
        push(slot);
        Scr_AddArray(kInst);
    }
}

void GetLightEffects(centity_t *cent, const cent_field_t *field)
{
    if (const VehicleDef *def = VehicleDefFor(cent, field))
        PushSetSlots(def->lightFx, [](const FxEffectDef *effect) { Scr_AddString(kInst, effect->name); });
}

// The tags are string ids, not text, so they are pushed as constant strings; an id of 0 marks an
// unset slot and is left out.
void GetLightTags(centity_t *cent, const cent_field_t *field)
{
    if (const VehicleDef *def = VehicleDefFor(cent, field))
        PushSetSlots(def->lightFxTag, [](uint16_t tag) { Scr_AddConstString(kInst, tag); });
}

// These offsets count from centity_t, those of the vehicle macros further down from VehicleDef.
// Each set is undefined after its tables so that the two bases can't be mixed.
#define CENT_OFS(member) static_cast<int32_t>(offsetof(centity_t, member))
#define CENT_SIZE(member) static_cast<int32_t>(sizeof(centity_t::member))

// A row's index becomes part of its field id, so registration and lookup must use the same table.
// A null getter or setter means generic access at the offset: targetname is read and written that
// way, origin and angles are only read that way. The first row's name also serves
// CScr_InitClassesAndFields as the sign that all fields are registered.
const cent_field_t cent_fields[] = {
    {"origin", 0, CENT_OFS(pose.origin), CENT_SIZE(pose.origin), F_VECTOR, SetOrigin, nullptr},
    {"angles", 0, CENT_OFS(pose.angles), CENT_SIZE(pose.angles), F_VECTOR, SetAngles, nullptr},
    {"weapon", 0, CENT_OFS(nextState.weapon), CENT_SIZE(nextState.weapon), F_STRING, ReadOnly, GetWeapon},
    {"targetname", 0, CENT_OFS(nextState.targetname), CENT_SIZE(nextState.targetname), F_STRING, nullptr, nullptr},
    {"type", 0, CENT_OFS(nextState.eType), CENT_SIZE(nextState.eType), F_STRING, ReadOnly, GetType},
    {"model", 0, CENT_OFS(nextState.index), CENT_SIZE(nextState.index), F_STRING, ReadOnly, GetModel},
    {"eflags", 0, CENT_OFS(nextState.lerp.eFlags), CENT_SIZE(nextState.lerp.eFlags), F_INT, ReadOnly, nullptr},
    {"eflags2", 0, CENT_OFS(nextState.lerp.eFlags2), CENT_SIZE(nextState.lerp.eFlags2), F_INT, ReadOnly, nullptr},
    {"team", 0, CENT_OFS(nextState.lerp.faction), CENT_SIZE(nextState.lerp.faction), F_STRING, ReadOnly, GetTeam},
    {"name", 0, CENT_OFS(nextState.number), CENT_SIZE(nextState.number), F_STRING, ReadOnly, GetName},
};

// The offsets lie in the actor's part of the state, which means nothing for other kinds of entity.
// Reads are let through for every kind, so each row needs a getter that looks at the type first; a
// row without one would push whatever bytes lie there.
const cent_field_t cent_actorfields[] = {
    {"species", 0, CENT_OFS(nextState.lerp.u.actor.species), 4, F_CSTRING, ReadOnly, GetSpecies},
    {"isdog", 0, CENT_OFS(nextState.lerp.u.actor.species), 4, F_INT, ReadOnly, GetIsDog},
    {"isbigdog", 0, CENT_OFS(nextState.lerp.u.actor.species), 4, F_INT, ReadOnly, GetIsBigDog},
    {"enemy", 0, CENT_OFS(nextState.lerp.u.actor.enemy), 4, F_INT, ReadOnly, GetEnemy},
};

#undef CENT_OFS
#undef CENT_SIZE

#define VEH_OFS(member) static_cast<int32_t>(offsetof(VehicleDef, member))
#define VEH_SIZE(member) static_cast<int32_t>(sizeof(VehicleDef::member))
// Every vehicle row gets ReadOnly as its setter. A null one would let the generic write use a
// VehicleDef offset on the entity and overwrite unrelated members.
#define VEH_ROW(fieldName, member, fieldType, getter) \
    {fieldName, 0, VEH_OFS(member), VEH_SIZE(member), fieldType, ReadOnly, getter}

const cent_field_t cent_vehfields[] = {
    VEH_ROW("vehicletype", name, F_CSTRING, GetVehicleField),
    VEH_ROW("vehicleclass", type, F_CSTRING, GetVehicleClass),
    VEH_ROW("treadfxnamearray", treadFx, F_CSTRING, GetTreadEffects),
    VEH_ROW("exhaustfxname", exhaustFx, F_NAMED_RECORD, GetVehicleField),
    VEH_ROW("oneexhaust", oneExhaust, F_INT, GetVehicleField),
    VEH_ROW("shootshock", shootShock, F_CSTRING, GetVehicleField),
    VEH_ROW("shootrumble", shootRumble, F_CSTRING, GetVehicleField),
    VEH_ROW("rumbletype", rumbleType, F_CSTRING, GetVehicleField),
    VEH_ROW("rumblescale", rumbleScale, F_FLOAT, GetVehicleField),
    VEH_ROW("rumbleduration", rumbleDuration, F_FLOAT, GetVehicleField),
    VEH_ROW("rumbleradius", rumbleRadius, F_FLOAT, GetVehicleField),
    VEH_ROW("rumblebasetime", rumbleBaseTime, F_FLOAT, GetVehicleField),
    VEH_ROW("rumbleadditionaltime", rumbleAdditionalTime, F_FLOAT, GetVehicleField),
    VEH_ROW("deathfxname", deathFx, F_NAMED_RECORD, GetVehicleField),
    VEH_ROW("deathfxtag", deathFxTag, F_STRING, GetVehicleField),
    VEH_ROW("deathfxsound", deathFxSound, F_CSTRING, GetVehicleField),
    VEH_ROW("lightfxnamearray", lightFx, F_NAMED_RECORD, GetLightEffects),
    VEH_ROW("lightfxtagarray", lightFxTag, F_STRING, GetLightTags),
    VEH_ROW("friendlylightfxname", friendlyLightFx, F_NAMED_RECORD, GetVehicleField),
    VEH_ROW("friendlylightfxtag", friendlyLightFxTag, F_STRING, GetVehicleField),
    VEH_ROW("enemylightfxname", enemyLightFx, F_NAMED_RECORD, GetVehicleField),
    VEH_ROW("enemylightfxtag", enemyLightFxTag, F_STRING, GetVehicleField),
};
// Adding or dropping a row stops the build until this count is changed with it.
static_assert(std::size(cent_vehfields) == 22);

#undef VEH_ROW
#undef VEH_OFS
#undef VEH_SIZE

// The table of a field id's kind; empty for a table the entity's type lacks or one that holds
// no rows. The actor and vehicle rows' getters check the type themselves (players have a
// species, other kinds raise their errors), so reads reach them on every entity; writes only on
// the kinds that have the table.
std::span<const cent_field_t> TableFor(unsigned int kind, int eType, bool reading)
{
    switch (kind) {
    case CENTFIELD_COMMON:
        return cent_fields;
    case CENTFIELD_ACTOR:
        // Reading species on a player thus reaches GetSpecies and gives "human", while writing it
        // there finds no table and CScr_SetEntityField answers false. On an actor the same write
        // finds the row and ends in ReadOnly's error.
        if (reading || eType == ET_ACTOR || eType == ET_ACTOR_SPAWNER || eType == ET_ACTOR_CORPSE)
            return cent_actorfields;
        return {};
    case CENTFIELD_VEHICLE:
        if (reading || IsVehicle(eType))
            return cent_vehfields;
        return {};
    // CENTFIELD_SENTIENT and CENTFIELD_CLIENT land here too: they have no table, so their ids name
    // no field.
    default:
        return {};
    }
}

// Undoes the packing of RegisterFields. Id 0x8003 splits into kind 0x8000 and row 3, which is
// exhaustfxname. A row past the end gives null; an empty table refuses every row by the same test.
const cent_field_t *FieldFor(const centity_t *cent, unsigned int offset, bool reading)
{
    const std::span<const cent_field_t> table = TableFor(offset & CENTFIELD_MASK, cent->nextState.eType, reading);
    const unsigned int row = offset & CENTFIELD_ROW_MASK;
    return row < table.size() ? &table[row] : nullptr;
}

// The row index can be joined to the kind with a plain OR as long as it stays below 0x2000, where
// the kind's bits begin: isdog, row 1 of the actor table, becomes 0x4001.
void RegisterFields(std::span<const cent_field_t> table, unsigned int kind)
{
    for (size_t i = 0; i < table.size(); ++i)
        Scr_AddClassField(kInst, CLASS_NUM_ENTITY, table[i].name, static_cast<unsigned int>(i) | kind);
}

// Loose files list the folder (none when it is missing); a fast file holds the one list.
bool KeyListPresent()
{
    const dvar_t *useFastFile = CG_FindDvar("useFastFile");
    // If the dvar can't be found, fast files are assumed and the asset lookup decides.
    if (useFastFile && !Dvar_GetBool(useFastFile))
        return true;
    return DB_XAssetExists(ASSET_TYPE_RAWFILE, "velmoor/keys.txt");
}

bool IsClientEntityNumber(int entnum, int clientNum)
{
    return entnum >= 0 && entnum < CSCR_MAX_ENTITIES && clientNum >= 0 && clientNum < MAX_LOCAL_CLIENTS;
}

} // namespace

void CScr_GetEntityField(int entnum, int clientNum, unsigned int offset)
{
    if (!IsClientEntityNumber(entnum, clientNum))
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(clientNum);
    if (!cgameGlob)
        return;
    centity_t *cent = nullptr;
    // The local player is read from its predicted entity, so scripts see the position the client
    // has predicted and not the last one received.
    if (cgameGlob->nextSnap && entnum == cgameGlob->predictedPlayerState.clientNum) {
        cent = &cgameGlob->predictedPlayerEntity;
    } else {
        // With no snapshot yet, the local player's own number ends up here as well, because the
        // branch above needs nextSnap too.
        if (!cgameGlob->nextSnap) {
            Scr_Error(kInst, UI_TranslateString("EXE_ENTITY_BEFORE_SNAPSHOT"), true);
            return;
        }
        cent = CG_GetEntity(clientNum, entnum);
        // A snapshot entity not yet sent holds another number: nothing to read.
        if (!Demo_IsPlaying() && entnum < CG_MAX_SNAPSHOT_ENTITIES && cent->nextState.number != entnum)
            return;
    }
    const cent_field_t *field = FieldFor(cent, offset, true);
    if (!field)
        return;
    // The generic read takes the entity as its base, so it suits only rows whose offset counts
    // from centity_t.
    if (field->getter)
        field->getter(cent, field);
    else
        Scr_GetGenericField(kInst, reinterpret_cast<uint8_t *>(cent), field->type, field->ofs, 0);
}

// The value to store is script parameter 0, fetched by the setter or the generic write. False
// means that no engine row belongs to the id for this kind of entity, and that nothing was
// written.
bool CScr_SetEntityField(int entnum, int clientNum, unsigned int offset)
{
    if (!IsClientEntityNumber(entnum, clientNum) || !CG_GetLocalClientGlobals(clientNum))
        return false;
    centity_t *cent = CG_GetEntity(clientNum, entnum);
    const cent_field_t *field = FieldFor(cent, offset, false);
    if (!field)
        return false;
    if (field->setter)
        field->setter(cent, field);
    else
        Scr_SetGenericField(kInst, reinterpret_cast<uint8_t *>(cent), field->type, field->ofs, 0);
    return true;
}

// Dynamic entities are looked up without a client number. Classes other than these two push
// nothing.
void CScr_GetObjectField(unsigned int classnum, int entnum, int clientNum, unsigned int offset)
{
    if (classnum == CLASS_NUM_ENTITY)
        CScr_GetEntityField(entnum, clientNum, offset);
    else if (classnum == CLASS_NUM_DYNENTITY)
        CScr_GetDynEntField(entnum, offset);
}

bool CScr_SetObjectField(unsigned int classnum, int entnum, int clientNum, unsigned int offset)
{
    if (classnum == CLASS_NUM_ENTITY)
        return CScr_SetEntityField(entnum, clientNum, offset);
    if (classnum == CLASS_NUM_DYNENTITY) {
        CScr_SetDynEntField(entnum, offset);
        return true;
    }
    return false;
}

void CScr_InitClassesAndFields()
{
    // Inside the scripts' load, so the actor types' scripts load with them and the barrier
    // types' animation lists are made while animation lists can be.
    CScr_LoadEntityScripts();
    CScr_SetupClientZBarrierIndices();
    // What the multiplayer builtins set belongs to the level the scripts run.
    CScr_ResetMultiplayerScriptState();
    for (unsigned int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        // Only classes without an entity array get a map, so a repeated call leaves existing ones
        // alone.
        if (!gScrClassMap[kInst][classnum].entArrayId)
            Scr_SetClassMap(kInst, classnum);
    }
    // Once per class object: the start-up may have made the class objects already.
    if (Scr_FindClassField(kInst, CLASS_NUM_ENTITY, cent_fields[0].name) < 0) {
        RegisterFields(cent_fields, CENTFIELD_COMMON);
        RegisterFields(cent_actorfields, CENTFIELD_ACTOR);
        RegisterFields(cent_vehfields, CENTFIELD_VEHICLE);
        CScr_AddDynEntFields();
    }
    // The level editor's keys: the field names and types map texts convert to. Without them no
    // map key has a field: the structs get none.
    if (KeyListPresent())
        Scr_AddFieldsFromFolder(kInst, "velmoor", "txt");
}

// The counterpart of CScr_InitClassesAndFields: drops the entity types, what the scripts left open
// or set up, and finally the class maps.
void CScr_FreeClassMaps()
{
    CScr_ClearEntityTypes();
    // The open file is kept in static state that outlives the scripts. One left open would make
    // every OpenFile of the next level fail.
    CScr_CloseScriptFiles();
    // The mixer lights and sound randoms the scripts set up go with them.
    CScr_ShutdownMixerLights();
    CScr_FreeEntityAnimTrees();
    for (unsigned int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum)
        Scr_RemoveClassMap(kInst, classnum);
}

// Searches the common table only, so species or vehicletype give null even though scripts can read
// them.
const cent_field_t *CScr_FindEntityField(const char *name)
{
    for (const cent_field_t &field : cent_fields) {
        if (!I_stricmp(field.name, name))
            return &field;
    }
    return nullptr;
}
