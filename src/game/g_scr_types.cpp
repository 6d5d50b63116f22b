/*
 * Builtins that tell a script what kind of value or entity it holds, cast values, and reach dvars,
 * gametype settings, string tables and stats uploads. They read their arguments by index from the
 * server's script instance and push at most one result. The entity tests go through
 * GScr_GetEntityValue, which gives null instead of an error, so they answer 0 for a value that is
 * no game entity. GScr_SetDvar and GScr_MakeDvarServerInfo share the name check and the cleaning
 * of the value text.
 */
#include "game/g_scr_types.h"

#include <climits>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_cast_builtins.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor.h"
#include "game/g_local.h"
#include "game/g_scr_main.h"
#include "game/g_spawn.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "ddl/ddl_runtime.h"
#include "server/server.h"
#include "server/sv_stats.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;

enum : int {
    // Counts the closing zero, so a value holds at most 1023 characters.
    DVAR_VALUE_SIZE = 1024,
    // Entity flag bits of god and demi-god mode.
    ENTITY_FLAG_GODMODES = 0x3,
    SCRIPT_DVAR_FLAGS = 0x400,
    SERVERINFO_DVAR_ADDED_FLAGS = 0x500,
    // The added flags 0x500 plus the 0x4000 that GScr_SetDvarInt registers with; an existing dvar
    // gets only the 0x500.
    SERVERINFO_DVAR_FLAGS = 0x4500,
    EXTERNAL_INT_DVAR_FLAGS = 0x4000,
    AI_TRIGGER_FLAGS = 7,
    // Only reported to scripts by GScr_GetMaxVehicles; nothing here enforces it.
    MAX_VEHICLES = 16,
};

bool IsType(int type)
{
    return Scr_GetType(INST, 0) == type;
}

// Arrays and entities are both pointers to the VM, so the kind of object is asked for only once
// the value is known to be a pointer.
bool IsObjectOfType(int type)
{
    return IsType(VAR_POINTER) && Scr_GetPointerType(INST, 0) == type;
}

// The text a dvar builtin stores: double quotes and typographic apostrophes become apostrophes.
void CleanDvarValue(const char *text, char *out)
{
    int i = 0;
    // Stops at index 1023 at the latest, which leaves room for the zero; the output buffer must
    // therefore have DVAR_VALUE_SIZE bytes. Each character is replaced by one other, so the length
    // never grows.
    for (; text[i] && i < DVAR_VALUE_SIZE - 1; ++i) {
        const char c = text[i];
        // The cast matters where char is signed: the byte 0x92 would read as -110 there and never
        // equal 146. As an example, say "hi" becomes say 'hi'.
        out[i] = (c == '"' || static_cast<unsigned char>(c) == 0x92) ? '\'' : c;
    }
    out[i] = 0;
}

// The dvar builtins' value from argument 1: a localized string is built from the arguments on.
void GetDvarValueParam(char *out)
{
    // Holds the text before cleaning, so both kinds of argument pass through the same replacement.
    char raw[DVAR_VALUE_SIZE];
    if (Scr_GetType(INST, 1) == VAR_LOCALIZED_STRING)
        Scr_ConstructMessageString(1, static_cast<int>(Scr_GetNumParam(INST)) - 1, "Dvar Value", raw, sizeof(raw));
    else
        I_strlcpy(raw, Scr_GetString(INST, 1), sizeof(raw));
    CleanDvarValue(raw, out);
}

// Checks the name before the caller touches a dvar, and puts the refused name in the error.
const char *GetDvarNameParam()
{
    const char *name = Scr_GetString(INST, 0);
    if (!Dvar_IsValidName(name))
        Scr_Errorf(INST, "Dvar %s has an invalid dvar name", name);
    return name;
}

// Fixed-point settings count as floats, since going through an integer would drop their fraction.
// Getter and setter both ask here, so they agree on the kind.
bool IsFloatSetting(int type)
{
    return type == DDL_FLOAT_TYPE || type == DDL_FIXEDPOINT_TYPE;
}

} // namespace

// Looks at the argument without demanding an entity: another type, or an entity of another class,
// gives null. Callers must test the result before using it.
game_entity_t *GScr_GetEntityValue(unsigned int index)
{
    if (Scr_GetType(INST, index) != VAR_POINTER || Scr_GetPointerType(INST, index) != VAR_ENTITY)
        return nullptr;
    const scr_entref_t ref = Scr_GetEntityRef(INST, index);
    // Class 0: game entities.
    return ref.classnum == 0 ? &g_entities[ref.entnum] : nullptr;
}

void GScr_IsFloat()
{
    // The type is tested as it stands, with no conversion: the integer 1 is not a float.
    Scr_AddInt(INST, IsType(VAR_FLOAT));
}

void GScr_IsInt()
{
    Scr_AddInt(INST, IsType(VAR_INTEGER));
}

void GScr_IsVec()
{
    Scr_AddInt(INST, IsType(VAR_VECTOR));
}

void GScr_IsString()
{
    // A localized string has a type of its own and gives 0 here.
    Scr_AddInt(INST, IsType(VAR_STRING));
}

void GScr_IsArray()
{
    Scr_AddInt(INST, IsObjectOfType(VAR_ARRAY));
}

// An actor by its own alive state; any other entity by its health.
void GScr_IsAlive()
{
    const game_entity_t *ent = GScr_GetEntityValue(0);
    if (ent && ent->actor) {
        Scr_AddInt(INST, ent->actor->Physics.bIsAlive != 0);
        return;
    }
    // Health of exactly 0 counts as dead, and a value that is no game entity as not alive.
    Scr_AddInt(INST, ent && ent->health > 0);
}

void GScr_IsSpawner()
{
    const game_entity_t *ent = GScr_GetEntityValue(0);
    Scr_AddInt(INST, ent && ent->s.eType == ET_ACTOR_SPAWNER);
}

void GScr_IsSentient()
{
    const game_entity_t *ent = GScr_GetEntityValue(0);
    Scr_AddInt(INST, ent && ent->sentient);
}

void GScr_IsGodMode()
{
    const game_entity_t *ent = GScr_GetEntityValue(0);
    // Either of the two mode bits is enough.
    Scr_AddInt(INST, ent && (ent->flags & ENTITY_FLAG_GODMODES));
}

void GScr_GetTime()
{
    Scr_AddInt(INST, level.time);
}

void GScr_CastInt()
{
    Scr_CastToInt(INST);
}

void GScr_CastFloat()
{
    Scr_CastToFloat(INST);
}

// Makes a localized string from a plain one, or passes an already localized one on by its
// reference. Any other type is an error that names the type.
void GScr_CastIString()
{
    switch (Scr_GetType(INST, 0)) {
    case VAR_STRING:
        Scr_AddIString(INST, Scr_GetString(INST, 0));
        return;
    case VAR_LOCALIZED_STRING:
        Scr_AddIString(INST, Scr_GetIString(INST, 0));
        return;
    default:
        Scr_ParamErrorf(INST, 0, "cannot cast %s to istring", Scr_GetTypeName(INST, 0));
    }
}

void GScr_SetDvar()
{
    const char *name = GetDvarNameParam();
    char value[DVAR_VALUE_SIZE];
    GetDvarValueParam(value);
    Dvar_SetFromStringByName(name, value);
    // Looked up after the set, because the name may have had no dvar before it. If there is still
    // none, the flags are skipped.
    if (const dvar_t *dvar = Dvar_FindVar(name))
        Dvar_AddFlags(dvar, SCRIPT_DVAR_FLAGS);
}

// Sets an integer dvar, creating it if the name is unknown. A new one is registered with the whole
// int range, so no script value falls outside its limits.
void GScr_SetDvarInt()
{
    const char *name = Scr_GetString(INST, 0);
    const int value = Scr_GetInt(INST, 1);
    // A dvar of another kind takes the number as its text, as the console would give it.
    if (const dvar_t *dvar = Dvar_FindVar(name)) {
        // An integer dvar takes the number directly; for the others 5 becomes the text "5", which
        // is converted to the dvar's own type.
        if (Dvar_GetType(dvar) == DVAR_TYPE_INT)
            Dvar_SetInt(dvar, value);
        else
            Dvar_SetFromString(dvar, va("%i", value));
    } else
        Dvar_RegisterInt(name, value, INT_MIN, INT_MAX, EXTERNAL_INT_DVAR_FLAGS, "External Dvar");
}

void GScr_MakeDvarServerInfo()
{
    const char *name = GetDvarNameParam();
    if (const dvar_t *dvar = Dvar_FindVar(name)) {
        // An existing dvar keeps its value: a second argument is not read, and only the flags are
        // added.
        Dvar_AddFlags(dvar, SERVERINFO_DVAR_ADDED_FLAGS);
        return;
    }
    char value[DVAR_VALUE_SIZE] = "";
    // The value is optional and matters only for a dvar that is being created.
    if (Scr_GetNumParam(INST) > 1)
        GetDvarValueParam(value);
    Dvar_RegisterString(name, value, SERVERINFO_DVAR_FLAGS, "Script defined user info dvar");
}

void GScr_GetGametypeSetting()
{
    const char *name = Scr_GetString(INST, 0);
    const int type = Com_GametypeSettings_GetType(name);
    // A negative type marks a name that is no setting; nothing is pushed for it.
    if (type < 0)
        return;
    if (IsFloatSetting(type))
        Scr_AddFloat(INST, Com_GametypeSettings_GetFloatByName(name, false));
    else
        Scr_AddInt(INST, static_cast<int>(Com_GametypeSettings_GetValueByName(name, false)));
}

void GScr_SetGametypeSetting()
{
    const char *name = Scr_GetString(INST, 0);
    const int type = Com_GametypeSettings_GetType(name);
    if (type < 0)
        return;
    // The type of the setting, not that of the script value, decides how argument 1 is read.
    if (IsFloatSetting(type))
        Com_GametypeSettings_SetFloatByName(name, Scr_GetFloat(INST, 1));
    else
        Com_GametypeSettings_SetValueByName(name, static_cast<uint32_t>(Scr_GetInt(INST, 1)));
}

void GScr_TableLookupFindCoreAsset()
{
    // The table builtins pass on only the script instance; the string table code takes the
    // arguments and pushes the result itself.
    StringTable_ScrFindCoreAsset(INST);
}

void GScr_TableLookupRowNum()
{
    StringTable_ScrLookupRowNum(INST);
}

void GScr_TableLookupColumnForRow()
{
    StringTable_ScrLookupColumnForRow(INST);
}

void GScr_TableLookup()
{
    StringTable_ScrLookup(INST);
}

void GScr_TableLookupIString()
{
    StringTable_ScrLookupIString(INST);
}

// Whether picking the second weapon, the first's alternate, may not switch away from the first.
void GScr_DoesWeaponReplaceSpawnWeapon()
{
    const int first = BG_GetWeaponIndexForName(Scr_GetString(INST, 0));
    const int second = BG_GetWeaponIndexForName(Scr_GetString(INST, 1));
    // Index 0 means there is no such weapon. The answer is also 0 unless the second weapon is the
    // very alternate of the first.
    if (!first || !second || BG_GetWeaponIndex(BG_GetAltWeapon(BG_MakeWeapon(first))) != second) {
        Scr_AddInt(INST, 0);
        return;
    }
    const Weapon alt = BG_MakeWeapon(second);
    bool replaces = BG_GetWeaponDef(alt)->altWeaponDisableSwitching != 0;
    // Starts as nulls, so slots left unfilled are skipped in the loop below.
    WeaponAttachment *attachments[3] = {};
    BG_GetWeaponAttachments(alt, attachments);
    // One attachment that forbids switching is enough, even if the weapon itself allows it.
    for (const WeaponAttachment *attachment : attachments)
        replaces = replaces || (attachment && attachment->altWeaponDisableSwitching);
    Scr_AddInt(INST, replaces);
}

// Without arguments it requests an upload for everyone, otherwise for the one player given; an
// entity without a client is an error.
void GScr_UploadStats()
{
    if (!Scr_GetNumParam(INST)) {
        SV_RequestStatsUploadAll();
        return;
    }
    const game_entity_t *ent = GScr_GetEntity(0);
    if (!ent->client)
        Scr_Error(INST, "Non-player entity passed to UploadStats()", false);
    // Clients have the lowest entity numbers, so below the client limit the entity number is also
    // the client number.
    if (ent->s.number < Dvar_GetInt(com_maxclients))
        SV_RequestStatsUpload(ent->s.number);
}

void GScr_IsPlayer()
{
    const game_entity_t *ent = GScr_GetEntityValue(0);
    Scr_AddInt(INST, ent && ent->client);
}

// Tests the range alone: 0 passes and MAX_CLIENTS does not. Whether a player holds that slot is
// not looked at.
void GScr_IsPlayerNumber()
{
    const int number = Scr_GetInt(INST, 0);
    Scr_AddInt(INST, number >= 0 && number < MAX_CLIENTS);
}

void GScr_IsAi()
{
    const game_entity_t *ent = GScr_GetEntityValue(0);
    Scr_AddInt(INST, ent && ent->actor);
}

void GScr_IsVehicle()
{
    const game_entity_t *ent = GScr_GetEntityValue(0);
    Scr_AddInt(INST, ent && ent->vehicle);
}

void GScr_SpawnStruct()
{
    Scr_AddStruct(INST);
}

void GScr_GetAiTriggerFlags()
{
    Scr_AddInt(INST, AI_TRIGGER_FLAGS);
}

void GScr_GetMaxVehicles()
{
    Scr_AddInt(INST, MAX_VEHICLES);
}
