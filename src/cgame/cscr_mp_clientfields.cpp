/*
 * Client-script builtins that register client fields in the field registry, read their values back
 * from entity, player and world state, and install code callbacks on them, along with small tables
 * of box weapons and revive icons. A field builtin first swaps the client game's shared state into
 * the global bgs through a scoped CScrClientSharedGame, then resolves the set name and the field
 * name, and only then reads or changes the registry. Registration has to come before the registry
 * is finalized, while replaying values as new works only afterwards. The weapon and icon tables
 * are file statics that scripts fill, accessors hand out and one reset function clears.
 */
#include "cgame/cscr_mp_clientfields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bgame/bg_animscript.h"
#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_clientfields.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_factions.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_spawn.h"
#include "cgame/cscr_mp_common.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "bgame/bg_state.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kMaterialImageTrack = 7;
constexpr int kMaxFieldBits = 32;
// The fastest an animation-speed field plays an entity's animations.
constexpr float kMaxFieldAnimRate = 100.0f;

// An entry whose modelIndex is 0 is free. Entries are filled from the front and cleared only all
// together, so the used ones are always the first s_boxWeaponCount.
CScrBoxWeapon s_boxWeapons[CSCR_BOX_WEAPONS] = {};
int s_boxWeaponCount = 0;
// Null means the team has no icon of its own.
Material *s_teamReviveIcons[CSCR_REVIVE_TEAMS] = {};
bool s_alternateReviveIcon = false;

// The set of a name argument; -1 after the error on it.
int SetArg(unsigned int index)
{
    // Callers hold a CScrClientSharedGame here and in FieldArg, so names are looked up while bgs
    // points at the client game's state. A negative result means the error is already raised and
    // the caller just returns.
    const char *name = Scr_GetString(kInst, index);
    const int set = BG_GetClientFieldSetFromName(name);
    if (set < 0)
        Scr_ParamErrorf(kInst, index, "%s not a valid name for a clientfield set.", name);
    return set;
}

// The registered field of the set by a name argument; null after the error.
const ClientField *FieldArg(int set, unsigned int index)
{
    const char *name = Scr_GetString(kInst, index);
    const ClientField *field = BG_FindClientField(set, name, false);
    if (!field)
        Scr_ParamErrorf(kInst, index, "No client field named %s found in set %s", name, BG_GetClientFieldSetName(set));
    return field;
}

// Pushes the value of a field of the set from the record.
void AddFieldValue(int set, const ClientField *field, const void *record)
{
    const char *name = SL_ConvertToString(field->name);
    // The script gets a float only for a float field; a field of any other type is pushed as an
    // int.
    if (field->type == CLIENT_FIELD_TYPE_FLOAT)
        Scr_AddFloat(kInst, BG_GetClientFieldFloat(set, name, record));
    else
        Scr_AddInt(kInst, BG_GetClientFieldInt(set, name, record));
}

// Installed by CScr_SetupClientFieldCodeCallbacks, with its float twin below, on fields whose
// changes need no reaction in code.
void EmptyIntCallback(int, int, int, int, int, const char *)
{
}

void EmptyFloatCallback(int, int, float, float, int, const char *)
{
}

void AnimSpeedCallback(int entityNum, int, float newValue, float, int, const char *)
{
    // The value comes off a snapshot, unbounded when the field's range is upside down: the
    // animation times take only finite rates that are not negative.
    if (!std::isfinite(newValue) || newValue < 0.0f)
        return;
    // A rate of 250 is stored as 100 and a rate of 0 passes unchanged. A negative or non-finite
    // value has already returned above, which leaves the entity's earlier rate in place.
    const float rate = std::min(newValue, kMaxFieldAnimRate);
    // Only the first entities have a rate slot; the server sends the field on any entity.
    if (entityNum >= 0 && entityNum < ANIM_SPEED_STORAGE_COUNT)
        BG_SetClientAnimRate(entityNum, rate);
}

// For each of the count names (arguments 2 on) that is a field of the set, installs the callbacks.
void SetupCallbacks(ClientFieldCallback intCallback, ClientFieldFloatCallback floatCallback)
{
    const int set = SetArg(0);
    if (set < 0)
        return;
    // The arguments are the set, the count and then the names, so at most numParams - 2 names can
    // be asked for. Five arguments allow a count of 3, read from indexes 2, 3 and 4, and a count
    // of 4 is refused. With the set name alone the count defaults to 0; the unsigned subtraction
    // then wraps to a huge bound, the test passes and the loop runs zero times.
    const unsigned int numParams = Scr_GetNumParam(kInst);
    const int count = Scr_GetOptionalInt(kInst, 1, 0);
    if (count < 0 || static_cast<unsigned int>(count) > numParams - 2) {
        Scr_ParamErrorf(kInst, 1, "%d field names asked for, %u given", count, numParams >= 2 ? numParams - 2 : 0);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const char *name = Scr_GetString(kInst, 2 + i);
        const ClientField *field = BG_FindClientField(set, name, false);
        // Unlike FieldArg, an unknown name is skipped without an error, so the rest of the list
        // still gets its callbacks.
        if (!field)
            continue;
        // The field's type picks the callback. A null intCallback, as the animation-speed setup
        // passes, leaves fields that are not float untouched.
        if (field->type == CLIENT_FIELD_TYPE_FLOAT)
            BG_SetClientFieldFloatCodeCallback(set, name, floatCallback, false);
        else if (intCallback)
            BG_SetClientFieldCodeCallback(set, name, intCallback, false);
    }
}

// The registry used for registration, lookups and callback setup is that of local client 0, even
// where a value is then read from another local client. CScr_ProcessClientFieldsAsIfNew is the
// exception and uses the client of its self.
CgameGlobals *ClientGame()
{
    return CG_GetLocalClientGlobals(0);
}

// Whether the set's fields and one more of that name and width all find room when the
// registry lays them out (sorted by name, first fit): one that would not is refused now, not
// when the layout drops the client game.
bool FieldFits(const ClientFieldSet &set, const char *name, int bits)
{
    // The whole layout is replayed because comparing totals is not enough: a field cannot be split
    // between words. With two words of 32 bits and fields a and c of 20 bits each, adding b of 24
    // makes exactly 64 bits. In name order a goes into the first word and b into the second,
    // leaving 12 and 8 bits, so c finds no room and b is refused.
    std::vector<std::pair<std::string, int>> fields;
    for (int i = 0; i < set.fieldCount; ++i)
        fields.emplace_back(SL_ConvertToString(set.fields[i]->name), set.fields[i]->bits);
    fields.emplace_back(name, bits);
    // The order ignores case and must match the registry's own, since a different order can change
    // which fields fit. Names that compare equal keep their registration order, with the new one
    // last.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto &a, const auto &b) { return I_stricmp(a.first.c_str(), b.first.c_str()) < 0; });
    std::vector<int> used(static_cast<size_t>(set.wordCount), 0);
    for (const auto &field : fields) {
        // First fit: the search starts at the first word for each field, so a narrow field can
        // still fill a gap that a wider one left behind.
        auto word = std::find_if(used.begin(), used.end(),
                                 [&](int bitsUsed) { return bitsUsed + field.second <= CLIENT_FIELD_WORD_BITS; });
        if (word == used.end())
            return false;
        *word += field.second;
    }
    return true;
}

} // namespace

// The client game's shared-game state stands in for the current side's while it is used.
CScrClientSharedGame::CScrClientSharedGame(CgameGlobals *cgameGlob) : m_previous(bgs)
{
    // m_previous took the old pointer in the initializer list, before this line overwrites it.
    bgs = &cgameGlob->bgs;
}

// Restoring in the destructor covers every early return of the builtins. Nested objects must end
// in reverse order, as block scope ensures, or bgs would be left at the wrong state.
CScrClientSharedGame::~CScrClientSharedGame()
{
    bgs = m_previous;
}

int CScr_GetFieldSetForEntityType(int eType)
{
    switch (eType) {
    // A player entity maps to the set kept in its entity state. The TOPLAYER set lives in the
    // player state instead, so code that needs it names it directly.
    case ET_PLAYER:
        return CLIENT_FIELD_SET_ALLPLAYERS_CLIENT;
    case ET_MISSILE:
        return CLIENT_FIELD_SET_MISSILE;
    case ET_SCRIPTMOVER:
        return CLIENT_FIELD_SET_SCRIPTMOVER;
    case ET_TURRET:
        return CLIENT_FIELD_SET_TURRET;
    case ET_HELICOPTER:
        return CLIENT_FIELD_SET_HELICOPTER;
    case ET_PLANE:
        return CLIENT_FIELD_SET_PLANE;
    case ET_VEHICLE:
        return CLIENT_FIELD_SET_VEHICLE;
    // A corpse shares the set of the living actor, so its fields stay readable by the same names
    // after death.
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        return CLIENT_FIELD_SET_ACTOR;
    case ET_ZBARRIER:
        return CLIENT_FIELD_SET_ZBARRIER;
    default:
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Unknown ent type %i in CScr_GetFieldSetForEntityType.\n", eType);
        return -1;
    }
}

// Takes set, name, version, bit count and type name, then optionally a callback function, two
// flags and the float range. Every mistake is reported and returned from before the registry call
// at the end, so a refused registration adds no field.
void CScr_RegisterClientField()
{
    CgameGlobals *cgameGlob = ClientGame();
    if (!cgameGlob) {
        Scr_Error(kInst, "registerclientfield: no client game runs", false);
        return;
    }
    const CScrClientSharedGame side(cgameGlob);
    // The registry's words are laid out before the level's first registration.
    if (!bgs->clientFields.finalized && !bgs->clientFields.sets[CLIENT_FIELD_SET_WORLD].wordCount)
        BG_InitClientFields();
    const int set = SetArg(0);
    if (set < 0)
        return;
    const char *name = Scr_GetString(kInst, 1);
    const int version = Scr_GetInt(kInst, 2);
    const int bits = Scr_GetInt(kInst, 3);
    // The limits are inclusive: 1 and 32 pass, 0 and 33 are refused.
    if (bits < 1 || bits > kMaxFieldBits) {
        Scr_ParamErrorf(kInst, 1, "RegisterClientField can only accept bit ranges between 1 and 32.  %i requested.",
                        bits);
        return;
    }
    const char *typeName = Scr_GetString(kInst, 4);
    int type = CLIENT_FIELD_TYPE_INT;
    // Only the exact names "float" and "int" are taken; anything else is an error rather than
    // falling back to int.
    if (!I_strcmp(typeName, "float")) {
        type = CLIENT_FIELD_TYPE_FLOAT;
    } else if (I_strcmp(typeName, "int")) {
        Scr_ParamError(kInst, 4, "Unknown type passed to BG_GetClientFieldTypeFromTypeName");
        return;
    }
    // Each optional argument is read only if the count reaches it, index 5 needing six arguments.
    // A call with just the five required ones gets no callback, both flags false and the range 0
    // to 1.
    const unsigned int numParams = Scr_GetNumParam(kInst);
    int callback = 0;
    if (numParams >= 6 && Scr_GetType(kInst, 5) == VAR_FUNCTION)
        callback = static_cast<int>(reinterpret_cast<intptr_t>(Scr_GetFunction(kInst, 5)));
    // Only the value 1 sets a flag; 2 or -1 leaves it false.
    const bool flagA = numParams >= 7 && Scr_GetInt(kInst, 6) == 1;
    const bool flagB = numParams >= 8 && Scr_GetInt(kInst, 7) == 1;
    const float floatMin = numParams >= 9 ? Scr_GetFloat(kInst, 8) : 0.0f;
    const float floatMax = numParams >= 10 ? Scr_GetFloat(kInst, 9) : 1.0f;
    // What the registry would drop the client game for is the script's mistake: refused here.
    if (bgs->clientFields.finalized) {
        Scr_Errorf(kInst, "Attempt to register Client Field %s post finalization of Client Field registration period "
                          "failed.", name);
        return;
    }
    // This has to run before FieldFits, which appends the name to the set's fields without looking
    // for it there and would count a duplicate's bits twice.
    if (BG_FindClientField(set, name, false)) {
        Scr_Errorf(kInst, "Attempt to register ClientField %s failed.  Client Field set '%s' already contains a field "
                          "called %s.", name, BG_GetClientFieldSetName(set), name);
        return;
    }
    // The message names the new field, though the one left without a word may be an older field
    // that sorts after it.
    if (!FieldFits(bgs->clientFields.sets[set], name, bits)) {
        Scr_Errorf(kInst, "Trying to assign %i bits for netfield %s but Client Field Set %s is out of space.", bits,
                   name, BG_GetClientFieldSetName(set));
        return;
    }
    // Written as a negated <= so that a NaN bound is refused too. Equal bounds pass, and the test
    // also runs for int fields, whose range is then not used.
    if (!(floatMin <= floatMax)) {
        Scr_ParamError(kInst, 8, "the lowest value must not be above the highest");
        return;
    }
    if (type == CLIENT_FIELD_TYPE_FLOAT)
        BG_RegisterClientFieldFloat(set, name, version, bits, type, callback, flagA, flagB, floatMin, floatMax);
    else
        BG_RegisterClientField(set, name, version, bits, type, callback, flagA, flagB);
}

void CScr_CodeGetClientField()
{
    CgameGlobals *cgameGlob = ClientGame();
    const scr_entref_t ref = Scr_GetEntityRef(kInst, 0);
    // The bounds are checked before ref.entnum and ref.client are used to fetch the entity.
    if (!cgameGlob || ref.classnum != CLASS_NUM_ENTITY || ref.entnum >= CG_MAX_SNAPSHOT_ENTITIES ||
        ref.client >= MAX_LOCAL_CLIENTS) {
        Scr_ParamError(kInst, 0, "not an entity");
        return;
    }
    const centity_t *cent = CG_GetEntity(ref.client, ref.entnum);
    // The set follows from the entity's type, so the script passes only a field name; type and
    // value both come from nextState.
    const int set = CScr_GetFieldSetForEntityType(cent->nextState.eType);
    if (set < 0) {
        Scr_Error(kInst, "Unknown client field set.", false);
        return;
    }
    const CScrClientSharedGame side(cgameGlob);
    if (const ClientField *field = FieldArg(set, 1))
        AddFieldValue(set, field, &cent->nextState.lerp);
}

// Only the local client of the entity reference selects the record, that client's predicted player
// state; the entity number plays no part.
void CScr_CodeGetPlayerStateClientField()
{
    CgameGlobals *cgameGlob = ClientGame();
    const scr_entref_t ref = Scr_GetEntityRef(kInst, 0);
    if (!cgameGlob || ref.classnum != CLASS_NUM_ENTITY || ref.client >= MAX_LOCAL_CLIENTS) {
        Scr_ParamError(kInst, 0, "not an entity");
        return;
    }
    const CScrClientSharedGame side(cgameGlob);
    if (const ClientField *field = FieldArg(CLIENT_FIELD_SET_TOPLAYER, 1))
        AddFieldValue(CLIENT_FIELD_SET_TOPLAYER, field, &CG_GetLocalClientGlobals(ref.client)->predictedPlayerState);
}

void CScr_CodeGetWorldClientField()
{
    CgameGlobals *cgameGlob = ClientGame();
    // World fields are read from the snapshot's match state, so there is nothing to read until a
    // first snapshot exists.
    if (!cgameGlob || !cgameGlob->snap) {
        Scr_Error(kInst, "codegetworldclientfield: the local client has no snapshot", false);
        return;
    }
    const CScrClientSharedGame side(cgameGlob);
    if (const ClientField *field = FieldArg(CLIENT_FIELD_SET_WORLD, 0))
        AddFieldValue(CLIENT_FIELD_SET_WORLD, field, &cgameGlob->snap->matchState);
}

void CScr_SetupClientFieldCodeCallbacks()
{
    if (CgameGlobals *cgameGlob = ClientGame()) {
        const CScrClientSharedGame side(cgameGlob);
        SetupCallbacks(EmptyIntCallback, EmptyFloatCallback);
    }
}

void CScr_SetupClientFieldAnimSpeedCallbacks()
{
    if (CgameGlobals *cgameGlob = ClientGame()) {
        const CScrClientSharedGame side(cgameGlob);
        SetupCallbacks(nullptr, AnimSpeedCallback);
    }
}

// Without a client game, or after an error on either name, no value is pushed.
void CScr_GetClientFieldVersion()
{
    CgameGlobals *cgameGlob = ClientGame();
    if (!cgameGlob)
        return;
    const CScrClientSharedGame side(cgameGlob);
    const int set = SetArg(0);
    if (set < 0)
        return;
    if (const ClientField *field = FieldArg(set, 1))
        Scr_AddInt(kInst, field->version);
}

void CScr_GetServerHighestClientFieldVersion()
{
    if (CgameGlobals *cgameGlob = ClientGame()) {
        const CScrClientSharedGame side(cgameGlob);
        Scr_AddInt(kInst, static_cast<int>(BG_GetClientFieldHighestVersion()));
    }
}

// While a server runs in this process the call ends after reading its arguments: nothing is
// precached and neither the tree nor the index is checked. Otherwise the index must lie in 0 to
// 255.
void CScr_PrecacheAnimStateDef()
{
    const int index = Scr_GetInt(kInst, 0);
    XAnim_s *anims = Scr_GetAnimTree(kInst, 1, SCR_XANIM_CLIENT);
    const char *name = Scr_GetString(kInst, 2);
    if (Com_IsServerRunning())
        return;
    if (!anims) {
        Scr_ParamError(kInst, 1, "Unknown anim tree\n");
        return;
    }
    if (index < 0 || index > 0xFF) {
        Scr_ParamErrorf(kInst, 0, "animation state index %d is out of range", index);
        return;
    }
    BG_PrecacheAnimStateDef(index, anims, name);
}

void CScr_ScriptModelsUseAnimTree()
{
    XAnim_s *anims = Scr_GetAnimTree(kInst, 0, SCR_XANIM_CLIENT);
    if (!anims) {
        Scr_ParamError(kInst, 0, "Unknown anim tree\n");
        return;
    }
    BG_RegisterScriptMoverAnimTree(SCRIPTMOVER_SIDE_CLIENT, anims);
}

void CScr_UseAlternateReviveIcon()
{
    s_alternateReviveIcon = Scr_GetInt(kInst, 0) != 0;
}

void CScr_SetTeamReviveIcon()
{
    const int team = Scr_GetTeam(kInst, 0);
    const char *name = Scr_GetString(kInst, 1);
    if (team < 0 || team >= CSCR_REVIVE_TEAMS) {
        Scr_ParamErrorf(kInst, 0, "team %d has no revive icon", team);
        return;
    }
    // An empty name takes the team's icon away again instead of registering a material.
    s_teamReviveIcons[team] = name[0] ? Material_Register(name, kMaterialImageTrack, false, -1) : nullptr;
}

void CScr_ResetZombieBoxWeapons()
{
    for (CScrBoxWeapon &entry : s_boxWeapons)
        entry = {};
    s_boxWeaponCount = 0;
}

void CScr_AddZombieBoxWeapon()
{
    const char *weaponName = Scr_GetString(kInst, 0);
    const char *modelName = Scr_GetString(kInst, 1);
    const bool flag = Scr_GetInt(kInst, 2) == 1;
    CScrBoxWeapon *entry = nullptr;
    // Finds the first free entry. With all of them taken the call returns silently, before the
    // model and weapon names are looked up.
    for (CScrBoxWeapon &candidate : s_boxWeapons) {
        if (!candidate.modelIndex) {
            entry = &candidate;
            break;
        }
    }
    if (!entry)
        return;
    const int model = CG_FindModelIndex(modelName, 0);
    // Index 0 must never be stored, because it marks an entry as free: the next call would
    // overwrite the weapon while the count had already grown.
    if (model <= 0 || model >= CG_GAME_MODELS) {
        Scr_ParamErrorf(kInst, 1, "model '%s' not precached\n", modelName);
        return;
    }
    const Weapon weapon = BG_MakeWeapon(BG_FindWeaponIndexForName(weaponName));
    const WeaponVariantDef *variant = BG_IsKnownWeapon(weapon) ? BG_GetWeaponVariantDef(weapon) : nullptr;
    if (!variant) {
        Scr_Errorf(kInst, "AddZombieBoxWeapon: Failed to find weapon %s", weaponName);
        return;
    }
    // The entry is written only once both model and weapon are found, so a failed call leaves it
    // free and the count unchanged.
    entry->modelIndex = model;
    entry->flag = flag ? 1 : 0;
    entry->weapon = variant;
    entry->weaponIndex = BG_GetWeaponIndex(weapon);
    ++s_boxWeaponCount;
}

// Queues the fields of self as changes and runs their callbacks before returning. The world set
// goes first, then for a player the player-state set, then the set of the entity's type.
void CScr_ProcessClientFieldsAsIfNew(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    CgameGlobals *cgameGlob = cent ? CG_GetLocalClientGlobals(entref.client) : nullptr;
    if (!cgameGlob)
        return;
    const CScrClientSharedGame side(cgameGlob);
    // Before the level laid the fields out none has a value.
    if (!bgs->clientFields.finalized)
        return;
    const auto asIfNew = [&](int set, int entityNum, const void *record) {
        // The changes are handled as they queue: a full queue would drop the client game.
        if (bgs->clientFields.queueCount + bgs->clientFields.sets[set].fieldCount > CLIENT_FIELD_QUEUE_SIZE)
            BG_ProcessClientFieldCallbacks(entref.client);
        // The same record is passed as old and new, so the values themselves show no difference;
        // the fields are to be reported for being new, not for having changed.
        BG_CompareClientFields(set, entref.client, entityNum, record, record, true, false);
    };
    if (cgameGlob->snap)
        asIfNew(CLIENT_FIELD_SET_WORLD, ENTITYNUM_NONE, &cgameGlob->snap->matchState);
    if (cent->nextState.eType == ET_PLAYER)
        asIfNew(CLIENT_FIELD_SET_TOPLAYER, cent->nextState.number, &cgameGlob->predictedPlayerState);
    const int set = CScr_GetFieldSetForEntityType(cent->nextState.eType);
    if (set >= 0)
        asIfNew(set, cent->nextState.number, &cent->nextState.lerp);
    // Handles what the last comparison queued; the check inside asIfNew drains the queue only when
    // the next set might not fit.
    BG_ProcessClientFieldCallbacks(entref.client);
}

// Hands out the live table, not a copy, so a later add or reset shows through the pointer while
// the count already returned stays as it was.
const CScrBoxWeapon *CScr_GetBoxWeapons(int *count)
{
    *count = s_boxWeaponCount;
    return s_boxWeapons;
}

bool CScr_UsesAlternateReviveIcon()
{
    return s_alternateReviveIcon;
}

Material *CScr_GetTeamReviveIcon(int team)
{
    // An out-of-range team gives null, the same answer as a team with no icon set.
    return team >= 0 && team < CSCR_REVIVE_TEAMS ? s_teamReviveIcons[team] : nullptr;
}

void CScr_ClearTeamReviveIcons()
{
    for (Material *&icon : s_teamReviveIcons)
        icon = nullptr;
}

// Covers all the script-set statics of this file; a new one has to be reset here too, or its value
// would carry over into the next level.
void CScr_ResetClientFieldScriptState()
{
    CScr_ResetZombieBoxWeapons();
    CScr_ClearTeamReviveIcons();
    s_alternateReviveIcon = false;
}

bool CG_IsCreateFxEnabled()
{
    const dvar_t *createfx = CG_FindDvar("createfx");
    if (!createfx)
        return false;
    const char *value = Dvar_GetString(createfx);
    // The value is compared as text, not as a number: "1", "00" and "off" all count as enabled,
    // while "0" and an empty value do not.
    return value[0] && I_strcmp(value, "0") != 0;
}

void CG_ClientFieldScriptCallback(const ClientFieldChange *) {}
