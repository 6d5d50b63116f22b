/*
 * Resolves script functions by name, keeps their handles in g_scr_data, and starts them as script
 * threads when something happens in the game. GScr_LoadCallbacks has to run before the starters
 * have anything to start: it fills the handles between the begin and end of a script load, then
 * registers the classes and fields scripts use. A starter hands its handle and a parameter-pushing
 * lambda to StartCallback, which does nothing for a null handle. Parameters are pushed last first,
 * and the lambda returns how many it pushed. GScr_FreeScripts clears the handles before the
 * scripts they point into are freed, but carries the game type list over, because that list is
 * filled separately by Scr_LoadGameTypeList.
 */
#include "game/g_scr_callbacks.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <iterator>

#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "bgame/bg_weapons.h"
#include "database/db_registry.h"
#include "game/actor_spawn.h"
#include "game/g_hudelem.h"
#include "game/g_spawnvars.h"
#include "game/pathnode_script.h"
#include "game/g_client_fields.h"
#include "game/g_dvars.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_vehicle_path_nodes.h"
#include "game/g_zbarrier.h"
#include "qcommon/com_error.h"
#include "qcommon/com_factions.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/com_gametype_scripts.h"
#include "qcommon/files.h"
#include "server/server.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "win32/win_shared.h"

scr_data_t g_scr_data;

namespace {

// The loaders take an instance argument, but the starters and parameter pushes below are fixed to
// the server's.
const scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// False also while g_loadScripts is still null. GScr_LoadScriptAndLabel then returns null for
// whatever it is asked, so the callbacks resolved through it stay silent instead of raising
// errors.
bool ScriptsLoad()
{
    return g_loadScripts && Dvar_GetBool(g_loadScripts);
}

// One handle of g_scr_data and the script function that fills it.
struct CallbackRow {
    // A pointer to member, so the tables can be constant while the loader writes the field through
    // g_scr_data.*handle.
    const char *scr_data_t::*handle;
    // Used as a format string with the mode folder as its one argument. A path without "%s"
    // ignores the argument; a literal percent sign would have to be doubled.
    const char *script;
    const char *function;
};

// Has no script column because these functions are looked up in one script, the mode's
// "_callbacksetup".
struct GameTypeCallbackRow {
    const char *scr_gametype_data_t::*handle;
    const char *function;
    // When false, a missing script or function gives no drop error.
    bool required;
};

// These paths hold no "%s", so both modes load the same scripts.
const CallbackRow s_structCallbacks[] = {
    {&scr_data_t::delete_, "codescripts/delete", "main"},
    {&scr_data_t::initstructs, "codescripts/struct", "initstructs"},
    {&scr_data_t::createstruct, "codescripts/struct", "createstruct"},
    {&scr_data_t::findstruct, "codescripts/struct", "findstruct"},
};

// The game-mode scripts; "%s" is "gametypes" or "gametypes_zm".
const CallbackRow s_modeCallbacks[] = {
    {&scr_data_t::updateSpawnPoints, "maps/mp/%s/_spawning", "CodeCallback_UpdateSpawnPoints"},
    {&scr_data_t::challengeComplete, "maps/mp/%s/_persistence", "CodeCallback_ChallengeComplete"},
    {&scr_data_t::gunChallengeComplete, "maps/mp/%s/_persistence", "CodeCallback_GunChallengeComplete"},
    {&scr_data_t::rankUp, "maps/mp/%s/_rank", "CodeCallback_RankUp"},
    {&scr_data_t::medal, "maps/mp/_medals", "CodeCallback_Medal"},
    {&scr_data_t::onAddPlayerStat, "maps/mp/%s/_persistence", "CodeCallback_OnAddPlayerStat"},
    {&scr_data_t::onAddWeaponStat, "maps/mp/%s/_persistence", "CodeCallback_OnAddWeaponStat"},
    {&scr_data_t::giveContractRewards, "maps/mp/%s/_persistence", "giveContractRewards"},
};

// Only glassSmash and preHostMigrationSave may be missing from "_callbacksetup"; without one of
// the others the load ends in a drop error.
const GameTypeCallbackRow s_gameTypeCallbacks[] = {
    {&scr_gametype_data_t::startGameType, "CodeCallback_StartGameType", true},
    {&scr_gametype_data_t::playerConnect, "CodeCallback_PlayerConnect", true},
    {&scr_gametype_data_t::playerDisconnect, "CodeCallback_PlayerDisconnect", true},
    {&scr_gametype_data_t::playerDamage, "CodeCallback_PlayerDamage", true},
    {&scr_gametype_data_t::playerKilled, "CodeCallback_PlayerKilled", true},
    {&scr_gametype_data_t::playerMelee, "CodeCallback_PlayerMelee", true},
    {&scr_gametype_data_t::actorDamage, "CodeCallback_ActorDamage", true},
    {&scr_gametype_data_t::actorKilled, "CodeCallback_ActorKilled", true},
    {&scr_gametype_data_t::vehicleDamage, "CodeCallback_VehicleDamage", true},
    {&scr_gametype_data_t::vehicleRadiusDamage, "CodeCallback_VehicleRadiusDamage", true},
    {&scr_gametype_data_t::playerLastStand, "CodeCallback_PlayerLastStand", true},
    {&scr_gametype_data_t::glassSmash, "CodeCallback_GlassSmash", false},
    {&scr_gametype_data_t::finalizeInitialization, "CodeCallback_FinalizeInitialization", true},
    {&scr_gametype_data_t::playerMigrated, "CodeCallback_PlayerMigrated", true},
    {&scr_gametype_data_t::hostMigration, "CodeCallback_HostMigration", true},
    {&scr_gametype_data_t::hostMigrationSave, "CodeCallback_HostMigrationSave", true},
    {&scr_gametype_data_t::preHostMigrationSave, "CodeCallback_PreHostMigrationSave", false},
    {&scr_gametype_data_t::menuResponse, "CodeCallback_MenuResponse", true},
};

using AnimScriptSlot = scr_animscript_member_t scr_animscript_t::*;

// The members of an animation-script set in their order, and the file name suffix of each.
const struct {
    AnimScriptSlot member;
    // Joined to the set's prefix to give both the member's name and its script: "zm_" and "combat"
    // give "zm_combat", loaded from "maps/mp/animscripts/zm_combat".
    const char *suffix;
} s_animScriptMembers[] = {
    {&scr_animscript_t::combat, "combat"}, {&scr_animscript_t::death, "death"},
    {&scr_animscript_t::init, "init"},     {&scr_animscript_t::pain, "pain"},
    {&scr_animscript_t::move, "move"},     {&scr_animscript_t::scripted, "scripted"},
    {&scr_animscript_t::stop, "stop"},     {&scr_animscript_t::flashed, "flashed"},
    {&scr_animscript_t::jump, "jump"},     {&scr_animscript_t::turn, "turn"},
};

const char *ModeFolder(bool zombies)
{
    return zombies ? "gametypes_zm" : "gametypes";
}

// Expands each row's path for the mode and stores the handle in the row's field. With zombies,
// "maps/mp/%s/_rank" becomes "maps/mp/gametypes_zm/_rank". The rows are loaded as required, so a
// missing function is a drop error.
void LoadCallbackRows(int inst, const CallbackRow *begin, const CallbackRow *end, bool zombies)
{
    for (const CallbackRow *row = begin; row != end; ++row) {
        char script[MAX_QPATH];
        I_snprintf(script, sizeof(script), row->script, ModeFolder(zombies));
        g_scr_data.*row->handle = GScr_LoadScriptAndLabel(inst, script, row->function, true);
    }
}

// One set of animation scripts, named with the prefix ("dog_", "zm_", "zm_dog_"); the scripted
// member is the zombies' only.
void LoadAnimScriptSet(int inst, scr_animscript_t *set, const char *prefix, bool withScripted)
{
    for (const auto &m : s_animScriptMembers) {
        // The skipped member keeps whatever name and handle it had; nothing is written to it.
        if (m.member == &scr_animscript_t::scripted && !withScripted)
            continue;
        char name[MAX_QPATH];
        I_snprintf(name, sizeof(name), "%s%s", prefix, m.suffix);
        scr_animscript_member_t &member = set->*m.member;
        // The member is given the string before the reference from SL_GetString is dropped, so the
        // text has a holder throughout. Dropping it first could free the string while it is still
        // needed.
        const unsigned int text = SL_GetString(name, 0);
        Scr_SetString(&member.name, text);
        SL_RemoveRefToString(text);
        // Cleared first so that with script loading off the member has its name but no handle from
        // an earlier load.
        member.func = nullptr;
        if (ScriptsLoad())
            member.func = GScr_LoadScriptAndLabel(inst, va("maps/mp/animscripts/%s", name), "main", true);
    }
}

// The zombies' scripted-animation init is optional: a missing script is only printed.
void LoadZombieScriptedInit(int inst)
{
    if (!ScriptsLoad()) {
        // A marker and not an address. It passes a null test, so it must not reach StartCallback,
        // whose only guard is that test.
        g_scr_data.zmScriptedInit = reinterpret_cast<const char *>(1);
        return;
    }
    const char *script = "maps/mp/animscripts/zm_scripted";
    // Loaded directly and not through GScr_LoadScriptAndLabel, which would either drop or say
    // nothing; here the absence is printed and zmScriptedInit stays as it was.
    if (!Scr_LoadScript(static_cast<scriptInstance_t>(inst), script)) {
        Com_Printf(CON_CHANNEL_SERVER, "Could not find script '%s'\n", script);
        return;
    }
    g_scr_data.zmScriptedInit = Scr_GetFunctionHandle(static_cast<scriptInstance_t>(inst), script, "init", nullptr, false);
}

// Both modes load the destructible callback and the mode rows; after that zombies get two
// animation sets, the map's AI types and the scripted init, while the other mode gets only the dog
// set. The rebind flag matters only to the AI types, so it has no effect outside zombies.
void LoadModeCallbacks(int inst, bool zombies, int rebind)
{
    char destructible[MAX_QPATH];
    I_strlcpy(destructible, zombies ? "maps/mp/zombies/_zm" : "maps/mp/_destructible", sizeof(destructible));
    g_scr_data.destructibleEvent = GScr_LoadScriptAndLabel(inst, destructible, "CodeCallback_DestructibleEvent", true);
    LoadCallbackRows(inst, std::begin(s_modeCallbacks), std::end(s_modeCallbacks), zombies);
    if (zombies) {
        LoadAnimScriptSet(inst, &g_scr_data.zombieAnimScripts, "zm_", true);
        LoadAnimScriptSet(inst, &g_scr_data.zombieDogAnimScripts, "zm_dog_", false);
        GScr_LoadMapAiTypes(inst, rebind);
        LoadZombieScriptedInit(inst);
    } else {
        LoadAnimScriptSet(inst, &g_scr_data.dogAnimScripts, "dog_", false);
    }
}

// The game type's main and the callbacks of its "_callbacksetup".
void LoadGameTypeCallbacks(int inst, bool zombies)
{
    char path[GAMETYPE_NAME_SIZE];
    const dvar_t *gametype = Dvar_FindByName("g_gametype");
    // A g_gametype of "tdm" gives "maps/mp/gametypes/tdm". Without the dvar the path ends at the
    // slash, and since main is required, a script that is not found there is a drop error.
    I_snprintf(path, sizeof(path), "maps/mp/%s/%s", ModeFolder(zombies), gametype ? Dvar_GetString(gametype) : "");
    g_scr_data.gametype.main = GScr_LoadScriptAndLabel(inst, path, "main", true);
    char setup[MAX_QPATH];
    I_snprintf(setup, sizeof(setup), "maps/mp/%s/_callbacksetup", ModeFolder(zombies));
    for (const GameTypeCallbackRow &row : s_gameTypeCallbacks)
        g_scr_data.gametype.*row.handle = GScr_LoadScriptAndLabel(inst, setup, row.function, row.required);
}

const char *MapName()
{
    const dvar_t *mapname = Dvar_FindByName("mapname");
    // Registering the dvar when it is absent means the caller gets its empty default and needs no
    // null check for a missing dvar.
    if (!mapname)
        mapname = Dvar_RegisterString("mapname", "", DVAR_SERVERINFO | DVAR_READONLY, "The current map name");
    return Dvar_GetString(mapname);
}

// The level script and, in multiplayer, the team sets of the map's two factions.
void LoadLevelScripts(int inst, bool zombies)
{
    // With script loading off the level and team handles are left untouched.
    if (!ScriptsLoad())
        return;
    const char *mapName = MapName();
    char level[MAX_QPATH];
    I_snprintf(level, sizeof(level), "maps/mp/%s", mapName);
    // Both level functions are optional, so a map without a script of its own still loads.
    g_scr_data.levelCallbackSetup = GScr_LoadScriptAndLabel(inst, level, "gamemode_callback_setup", false);
    g_scr_data.levelMain = GScr_LoadScriptAndLabel(inst, level, "main", false);
    if (G_IsConnectingPaths() || zombies)
        return;
    const char *factions[2] = {Com_GetTeam1Faction(mapName), Com_GetTeam2Faction(mapName)};
    for (int team = 0; team < 2; ++team) {
        // Cleared before the faction is tested, so a team with no faction name ends with a null
        // handle, which StartCallback skips, and not with the previous map's.
        g_scr_data.teamSetMain[team] = nullptr;
        if (factions[team] && factions[team][0])
            g_scr_data.teamSetMain[team] =
                GScr_LoadScriptAndLabel(inst, va("maps/mp/teams/_teamset_%s", factions[team]), "main", false);
    }
}

// The script classes of the server's objects, the fields scripts read and write on them, and
// the field names of the level editor's key files.
void RegisterClassesAndFields(int inst)
{
    for (unsigned int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        // Only class maps not yet set up are created, so a second load without GScr_FreeClassMaps
        // in between keeps the existing ones.
        if (!gScrClassMap[inst][classnum].entArrayId)
            Scr_SetClassMap(static_cast<scriptInstance_t>(inst), classnum);
    }
    GScr_AddEntityFields();
    GScr_AddFieldsForHudElems();
    GScr_AddClientFields();
    Scr_AddFieldsFromFolder(static_cast<scriptInstance_t>(inst), "velmoor", "txt");
    Scr_LoadGdbFile(static_cast<scriptInstance_t>(inst));
}

// Starts the handle on the self (level when null) with the parameters push adds, and frees the
// thread at once. A null handle means no script is loaded: nothing starts.
template <class Push> void StartCallback(game_entity_t *self, const char *handle, Push push)
{
    // Tested before push runs: parameters pushed for a thread that never starts would be left over
    // for a later call.
    if (!handle)
        return;
    // The count must equal the number of values push really added, since it is what tells the
    // script thread how many parameters it has.
    const unsigned int count = push();
    const unsigned short thread = self ? Scr_ExecEntThread(kInst, self->s.number, 0, 0, handle, count)
                                       : Scr_ExecThread(kInst, handle, count);
    // The thread id is not kept and no return value is read, so a callback can affect the game
    // only through what its script does.
    Scr_FreeThread(kInst, thread);
}

unsigned int NoParams()
{
    return 0;
}

// A null vector still takes up one parameter, as undefined, so the ones after it keep their
// positions and the fixed counts returned by the callers stay right.
void AddVectorOrUndefined(const float *v)
{
    if (v)
        Scr_AddVector(kInst, v);
    else
        Scr_AddUndefined(kInst);
}

// The parameters shared by the damage callbacks, last first: inflictor, attacker, damage,
// damage flags, means of death, weapon, point, direction, hit location, time offset.
unsigned int PushDamage(const GScrDamage &d, bool withFlagsAndPoint)
{
    // What a caller pushes before this call ends up after the time offset in the script's
    // parameter list; that is how the callbacks add their own trailing values.
    Scr_AddInt(kInst, d.timeOffset);
    Scr_AddString(kInst, d.hitLocation ? d.hitLocation : "none");
    AddVectorOrUndefined(d.direction);
    if (withFlagsAndPoint)
        AddVectorOrUndefined(d.point);
    Scr_AddString(kInst, d.weaponName ? d.weaponName : "none");
    GScr_AddMeansOfDeath(d.meansOfDeath);
    if (withFlagsAndPoint)
        Scr_AddInt(kInst, d.dflags);
    Scr_AddInt(kInst, d.damage);
    GScr_AddEntityOrUndefined(d.attacker);
    GScr_AddEntityOrUndefined(d.inflictor);
    // The short form leaves out the damage flags and the point, hence 8 instead of 10. A parameter
    // added above must change both numbers.
    return withFlagsAndPoint ? 10 : 8;
}

// Game type list.

void ClearGameTypes()
{
    g_scr_data.gametypeCount = 0;
    std::memset(g_scr_data.gametypes, 0, sizeof(g_scr_data.gametypes));
}

// The description and team flag of a game type from its description file.
void ReadGameTypeDescription(gameTypeInfo *info, const char *path)
{
    // The defaults are set before the file is read: a missing, empty or oversized file leaves a
    // usable entry that shows its own name and is not team based.
    I_strlcpy(info->description, info->name, sizeof(info->description));
    info->isTeamBased = 0;
    const char *text = Com_LoadRawTextFile(path);
    // An empty file counts as missing, but its text was still loaded, which is why the unload at
    // the end tests only the pointer.
    if (!text || !text[0]) {
        Com_Printf(CON_CHANNEL_SERVER, "WARNING: Could not load GameType description file %s for gametype %s\n", path,
                   info->name);
    } else if (std::strlen(text) >= GAMETYPE_DESCRIPTION_FILE_MAX) {
        Com_Printf(CON_CHANNEL_SERVER, "WARNING: GameType description file %s is too big to load.\n", path);
    } else {
        const char *p = text;
        // The first token is copied out before the second is parsed, because Com_Parse may reuse
        // its token buffer. A file holding "Team Deathmatch" in quotes followed by team gives that
        // description and sets isTeamBased; another second word, or none, leaves it 0.
        I_strlcpy(info->description, Com_Parse(&p), sizeof(info->description));
        const char *second = Com_Parse(&p);
        info->isTeamBased = second[0] && !I_stricmp(second, "team");
    }
    if (text)
        Com_UnloadRawTextFile(text);
}

// Adds a game type; false (with the warning printed once) when the list is full. The names of the
// archives' list are lower-cased; a loose file's name is kept as it is on disk.
bool AddGameType(const char *name, bool zombies, bool lowerCase)
{
    if (g_scr_data.gametypeCount >= MAX_GAMETYPES) {
        Com_Printf(CON_CHANNEL_SERVER, "Too many game type scripts found! Only loading the first %i\n", MAX_GAMETYPES);
        // The lambdas of both list loaders pass this result on to the code walking the names, as
        // the sign that there is no room for more.
        return false;
    }
    gameTypeInfo *info = &g_scr_data.gametypes[g_scr_data.gametypeCount++];
    I_strlcpy(info->name, name, sizeof(info->name));
    if (lowerCase)
        I_strlwr(info->name);
    char path[MAX_QPATH];
    // Built from the stored name, so truncation and lower-casing already apply to the description
    // file that is looked for.
    I_snprintf(path, sizeof(path), "maps/mp/%s/%s.txt", ModeFolder(zombies), info->name);
    ReadGameTypeDescription(info, path);
    return true;
}

void LoadGameTypesFromList(bool zombies)
{
    char listPath[MAX_QPATH];
    I_snprintf(listPath, sizeof(listPath), "maps/mp/%s/_gametypes.txt", ModeFolder(zombies));
    Com_ListGameTypeScriptsFromFile(listPath, [zombies](const char *name) { return AddGameType(name, zombies, true); });
}

void LoadGameTypesFromFolder(bool zombies)
{
    char folder[MAX_QPATH];
    I_snprintf(folder, sizeof(folder), "maps/mp/%s", ModeFolder(zombies));
    Com_ListGameTypeScriptsInFolder(folder, [zombies](const char *name) { return AddGameType(name, zombies, false); });
}

} // namespace

// Loads the script, then resolves the function in it. If either step fails, a required callback
// raises a drop error, which does not return, and an optional one gives null. The handle points
// into the loaded script, so it must not be used after the scripts are freed.
const char *GScr_LoadScriptAndLabel(int inst, const char *script, const char *function, bool required)
{
    // This comes before the required test: with script loading off even a required callback gives
    // null and no error.
    if (!ScriptsLoad())
        return nullptr;
    const scriptInstance_t si = static_cast<scriptInstance_t>(inst);
    if (!Scr_LoadScript(si, script)) {
        if (required)
            Com_Error(ERR_DROP, "\x15" "Could not find script '%s'", script);
        return nullptr;
    }
    const char *handle = Scr_GetFunctionHandle(si, script, function, nullptr, required);
    if (!handle && required)
        Com_Error(ERR_DROP, "Could not find label '%s' in script '%s'", function, script);
    return handle;
}

// Hunk memory is not released block by block, so a record made here outlives the script load that
// filled it; GScr_LoadMapAiTypes relies on that when it finds existing records.
void *GScr_AnimscriptAlloc(int size)
{
    return Hunk_AllocLowAlign(size, 32, "GScr_AnimscriptAlloc", TRACK_AI);
}

namespace {

constexpr char kZBarrierPrefix[] = "zbarrier_";
// The size without the terminator, 9, so that "zbarrier_door" plus this length points at "door".
constexpr size_t kZBarrierPrefixLength = sizeof(kZBarrierPrefix) - 1;

// Calls fn once per entity block, so a classname used by twenty entities arrives twenty times; the
// callers have to cope with repeats.
template <class Fn> void ForEachMapClassname(Fn &&fn)
{
    G_ForEachMapEntityBlock([&](const SpawnVar *, const char *classname) { fn(classname); });
}

} // namespace

// Walks the map's entities and prepares the types they name. A barrier classname is registered
// with the barrier code; for "actor_x" the type is "x" and its script "aitype/x", whose three
// functions are resolved into a hunk record. Without rebind, a type that already has a record is
// left alone, so repeated entities cost only a lookup.
void GScr_LoadMapAiTypes(int inst, int rebind)
{
    constexpr size_t kMaxTypesPerWalk = 255;
    // Types already bound again during this walk; consulted only when rebind is set.
    std::vector<std::string> rebound;
    G_ZBarrier_ClearTypes();
    ForEachMapClassname([&](const char *classname) {
        // The barrier prefix is matched with case, the actor prefix below without.
        if (!std::strncmp(classname, kZBarrierPrefix, kZBarrierPrefixLength)) {
            G_ZBarrier_RegisterType(classname + kZBarrierPrefixLength, rebind != 0);
            return;
        }
        // Must equal the length of "actor_", since it both limits the comparison and skips the
        // prefix.
        constexpr int kPrefixLength = 6;
        if (I_strnicmp(classname, "actor_", kPrefixLength))
            return;
        const char *typeName = classname + kPrefixLength;
        char script[MAX_QPATH];
        I_snprintf(script, sizeof(script), "aitype/%s", typeName);
        auto *record =
            static_cast<actor_type_script_t *>(Hunk_FindDataForFile(FILEDATA_ACTOR_TYPE_SCRIPT, typeName));
        if (record) {
            // Resuming a saved state: the kept record's handles point into the scripts of the
            // last load; each type is bound again once.
            if (!rebind || rebound.size() >= kMaxTypesPerWalk ||
                std::find(rebound.begin(), rebound.end(), typeName) != rebound.end())
                return;
            rebound.emplace_back(typeName);
        } else {
            // The record is emptied before it is registered, so it holds null handles and not raw
            // hunk contents until the three loads below finish. Registering it under the type name
            // is what lets later entities of the same type find it.
            record = static_cast<actor_type_script_t *>(GScr_AnimscriptAlloc(sizeof(actor_type_script_t)));
            *record = actor_type_script_t{};
            Actor_RegisterTypeScript(typeName, record);
        }
        // All three functions are required, so a map that places an actor whose type script is
        // missing or incomplete does not load.
        record->main = GScr_LoadScriptAndLabel(inst, script, "main", true);
        record->precache = GScr_LoadScriptAndLabel(inst, script, "precache", true);
        record->spawner = GScr_LoadScriptAndLabel(inst, script, "spawner", true);
    });
}

// Refills the barrier type list from the map's entities without touching actor types or scripts.
// Only types whose data is already in the hunk are registered; the others are passed over.
void GScr_RebuildZBarrierTypes()
{
    G_ZBarrier_ClearTypes();
    ForEachMapClassname([](const char *classname) {
        if (std::strncmp(classname, kZBarrierPrefix, kZBarrierPrefixLength))
            return;
        const char *name = classname + kZBarrierPrefixLength;
        if (Hunk_FindDataForFile(FILEDATA_ZBARRIER_TYPE, name))
            G_ZBarrier_RegisterType(name, false);
    });
}

void GScr_LoadCallbacks(int inst, int rebind)
{
    const bool zombies = Com_SessionMode_IsZombiesGame();
    Scr_CheckAnimTreeNamesFreed(static_cast<scriptInstance_t>(inst));
    // The script loads below belong between this call and Scr_EndLoadScripts; one moved outside
    // the pair would not be part of this load.
    Scr_BeginLoadScripts(static_cast<scriptInstance_t>(inst), 1);
    LoadCallbackRows(inst, std::begin(s_structCallbacks), std::end(s_structCallbacks), zombies);
    LoadModeCallbacks(inst, zombies, rebind);
    LoadGameTypeCallbacks(inst, zombies);
    LoadLevelScripts(inst, zombies);
    // The counters live in the server's own state, so a load for another instance must not
    // overwrite them.
    if (inst == kInst)
        Scr_GetLoadCounters(kInst, &sv.scriptFilesLoaded, &sv.scriptHighestVarUsage, &sv.scriptDeepestIncludeLevel);
    RegisterClassesAndFields(inst);
    GScr_LoadPathnodeScripts(inst);
    VP_AddNodeClassFields();
    Scr_EndLoadScripts(static_cast<scriptInstance_t>(inst));
}

// The names of an animation-script set go with the scripts.
static void FreeAnimScriptSet(scr_animscript_t *set)
{
    // Setting each name to 0 gives up its string reference. This has to come before the set is
    // overwritten, which would otherwise lose the ids with the references still held.
    for (const auto &m : s_animScriptMembers)
        Scr_SetString(&(set->*m.member).name, 0);
    *set = scr_animscript_t{};
}

void GScr_FreeScripts()
{
    // The name strings are released first, because the reset of g_scr_data below would wipe the
    // ids needed to release them.
    FreeAnimScriptSet(&g_scr_data.dogAnimScripts);
    FreeAnimScriptSet(&g_scr_data.zombieAnimScripts);
    FreeAnimScriptSet(&g_scr_data.zombieDogAnimScripts);
    // The handles point into the scripts freed below; the game type list stays for the server.
    const int gametypeCount = g_scr_data.gametypeCount;
    // The reset clears the whole structure, so the list is copied out and put back at the same
    // indices; pointers from Scr_GetGameTypeInfo therefore refer to the same entries afterwards.
    gameTypeInfo gametypes[MAX_GAMETYPES];
    std::memcpy(gametypes, g_scr_data.gametypes, sizeof(gametypes));
    g_scr_data = scr_data_t{};
    g_scr_data.gametypeCount = gametypeCount;
    std::memcpy(g_scr_data.gametypes, gametypes, sizeof(gametypes));
    GScr_ForgetTraverseScripts();
    GScr_FreeClassMaps(kInst);
    Scr_FreeScripts(kInst, SCR_SYS_GAME, true);
}

// The counterpart of the class map loop in RegisterClassesAndFields, which sets the maps up again
// at the next load.
void GScr_FreeClassMaps(int inst)
{
    for (unsigned int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum)
        Scr_RemoveClassMap(static_cast<scriptInstance_t>(inst), classnum);
}

void Scr_LoadGameTypeList()
{
    const bool zombies = Com_SessionMode_IsZombiesGame();
    ClearGameTypes();
    // With fast files the names come from the mode's "_gametypes.txt"; otherwise the mode's script
    // folder itself is listed.
    if (IsFastFileLoad())
        LoadGameTypesFromList(zombies);
    else
        LoadGameTypesFromFolder(zombies);
}

// Ignores case and gives null for an unknown name. The result points into g_scr_data, so it holds
// only until the list is next loaded.
const gameTypeInfo *Scr_GetGameTypeInfo(const char *name)
{
    for (int i = 0; i < g_scr_data.gametypeCount; ++i) {
        if (!I_stricmp(g_scr_data.gametypes[i].name, name))
            return &g_scr_data.gametypes[i];
    }
    return nullptr;
}

bool Scr_IsValidGameType(const char *name)
{
    return Scr_GetGameTypeInfo(name) != nullptr;
}

// Starters.

void GScr_LoadGameTypeScript()
{
    // An optional function can resolve to the default stub, which is not null and would pass
    // StartCallback's test, so it is compared here. The level's setup runs before the game type's
    // main.
    if (g_scr_data.levelCallbackSetup != Scr_GetDefaultStub(kInst))
        StartCallback(nullptr, g_scr_data.levelCallbackSetup, NoParams);
    StartCallback(nullptr, g_scr_data.gametype.main, NoParams);
}

void GScr_LoadLevelScript()
{
    // Without a level main the team sets and the auto-exec functions are skipped too, not just the
    // main.
    if (!g_scr_data.levelMain)
        return;
    StartCallback(nullptr, g_scr_data.levelMain, NoParams);
    for (const char *teamSet : g_scr_data.teamSetMain)
        StartCallback(nullptr, teamSet, NoParams);
    Scr_RunAutoExecFunctions(kInst);
}

void GScr_StartupGameType()
{
    StartCallback(nullptr, g_scr_data.gametype.startGameType, NoParams);
}

void GScr_FinalizeInitialization()
{
    StartCallback(nullptr, g_scr_data.gametype.finalizeInitialization, NoParams);
}

void GScr_PlayerConnect(game_entity_t *ent)
{
    StartCallback(ent, g_scr_data.gametype.playerConnect, NoParams);
}

// The script receives the menu and then the response, the reverse of the pushes.
void GScr_MenuResponse(game_entity_t *ent, const char *menu, const char *response)
{
    StartCallback(ent, g_scr_data.gametype.menuResponse, [&] {
        Scr_AddString(kInst, response);
        Scr_AddString(kInst, menu);
        return 2u;
    });
}

void GScr_Medal(game_entity_t *ent, int medalRow)
{
    StartCallback(ent, g_scr_data.medal, [&] {
        Scr_AddInt(kInst, medalRow);
        return 1u;
    });
}

// Seen by the script as rank, prestige, tokens.
void GScr_RankUp(game_entity_t *ent, int rank, int prestige, int tokens)
{
    StartCallback(ent, g_scr_data.rankUp, [&] {
        Scr_AddInt(kInst, tokens);
        Scr_AddInt(kInst, prestige);
        Scr_AddInt(kInst, rank);
        return 3u;
    });
}

void GScr_GunChallengeComplete(game_entity_t *ent, int reward, int attachment, int item, int level)
{
    StartCallback(ent, g_scr_data.gunChallengeComplete, [&] {
        Scr_AddInt(kInst, level);
        Scr_AddInt(kInst, item);
        Scr_AddInt(kInst, attachment);
        Scr_AddInt(kInst, reward);
        return 4u;
    });
}

void GScr_ChallengeComplete(game_entity_t *ent, int reward, int target, int row, int table, int type, int index,
                            int xpGroup)
{
    StartCallback(ent, g_scr_data.challengeComplete, [&] {
        // The list is the parameter order reversed, so the script gets reward first and xpGroup
        // last. A value added here must also raise the 7 returned below.
        for (int value : {xpGroup, index, type, table, row, target, reward})
            Scr_AddInt(kInst, value);
        return 7u;
    });
}

void GScr_PlayerDisconnect(game_entity_t *ent)
{
    StartCallback(ent, g_scr_data.gametype.playerDisconnect, NoParams);
}

void GScr_PlayerMigrated(game_entity_t *ent)
{
    StartCallback(ent, g_scr_data.gametype.playerMigrated, NoParams);
}

void GScr_HostMigration()
{
    StartCallback(nullptr, g_scr_data.gametype.hostMigration, NoParams);
}

void GScr_PlayerDamage(game_entity_t *self, const GScrDamage &d, int boneIndex)
{
    StartCallback(self, g_scr_data.gametype.playerDamage, [&] {
        // Pushed before the shared ten, so the bone index is the script's eleventh and last
        // parameter.
        Scr_AddInt(kInst, boneIndex);
        return PushDamage(d, true) + 1;
    });
}

void GScr_ActorDamage(game_entity_t *self, const GScrDamage &d, int boneIndex)
{
    StartCallback(self, g_scr_data.gametype.actorDamage, [&] {
        Scr_AddInt(kInst, boneIndex);
        return PushDamage(d, true) + 1;
    });
}

// Uses the short form without flags and point: eight shared parameters, then the death animation's
// duration as the ninth.
void GScr_PlayerKilled(game_entity_t *self, const GScrDamage &d, int deathAnimDuration)
{
    StartCallback(self, g_scr_data.gametype.playerKilled, [&] {
        Scr_AddInt(kInst, deathAnimDuration);
        return PushDamage(d, false) + 1;
    });
}

void GScr_ActorKilled(game_entity_t *self, const GScrDamage &d)
{
    StartCallback(self, g_scr_data.gametype.actorKilled, [&] { return PushDamage(d, false); });
}

void GScr_PlayerLastStand(game_entity_t *self, const GScrDamage &d)
{
    StartCallback(self, g_scr_data.gametype.playerLastStand, [&] {
        // A constant fills the ninth position, the one that holds the animation duration in the
        // killed callback.
        Scr_AddInt(kInst, 0);
        return PushDamage(d, false) + 1;
    });
}

// Unlike PushDamage, this passes the weapon name, vectors and attacker straight on, with nothing
// put in place of a null, so the caller has to supply all four.
void GScr_PlayerMelee(game_entity_t *self, game_entity_t *attacker, int damage, const char *weaponName,
                      const float *point, const float *direction, int partIndex, int hitLocation)
{
    StartCallback(self, g_scr_data.gametype.playerMelee, [&] {
        Scr_AddInt(kInst, hitLocation == HITLOC_RIOTSHIELD);
        // Narrowed to a signed 16-bit value, so a part index of 65535 reaches the script as -1.
        Scr_AddInt(kInst, static_cast<int16_t>(partIndex));
        Scr_AddVector(kInst, direction);
        Scr_AddVector(kInst, point);
        Scr_AddString(kInst, weaponName);
        Scr_AddInt(kInst, damage);
        GScr_AddEntity(attacker);
        return 7u;
    });
}

void GScr_VehicleDamage(game_entity_t *self, const GScrDamage &d, bool underneath, int modelIndex,
                        unsigned int partName)
{
    StartCallback(self, g_scr_data.gametype.vehicleDamage, [&] {
        // The part name is a string id, where 0 means no part and becomes the unknown_location
        // constant. After the ten shared parameters the script sees underneath, the model index
        // and the part name, 13 in all.
        Scr_AddConstString(kInst, partName ? partName : scr_const.unknown_location);
        Scr_AddInt(kInst, modelIndex);
        Scr_AddBool(kInst, underneath);
        return PushDamage(d, true) + 3;
    });
}

void GScr_VehicleRadiusDamage(game_entity_t *self, const GScrVehicleRadiusDamage &d)
{
    // A weapon whose index byte is unset is no weapon.
    const Weapon weapon = BG_GetWeaponIndex(d.weapon) == WEAPON_NOT_GIVEN ? Weapon{0} : d.weapon;
    // The buffer is on the stack, which is enough because StartCallback runs the lambda before it
    // returns.
    char weaponName[64];
    BG_GetWeaponName(weapon, weaponName, sizeof(weaponName));
    // The layout differs from PushDamage: inner and outer damage follow the damage, and radius,
    // cone cosine and cone direction follow the origin, so the thirteen values are pushed here one
    // by one.
    StartCallback(self, g_scr_data.gametype.vehicleRadiusDamage, [&] {
        Scr_AddInt(kInst, d.timeOffset);
        AddVectorOrUndefined(d.coneDirection);
        Scr_AddFloat(kInst, d.coneAngleCos);
        Scr_AddFloat(kInst, d.radius);
        AddVectorOrUndefined(d.origin);
        Scr_AddString(kInst, weaponName);
        GScr_AddMeansOfDeath(d.meansOfDeath);
        Scr_AddInt(kInst, d.dflags);
        Scr_AddFloat(kInst, d.outerDamage);
        Scr_AddFloat(kInst, d.innerDamage);
        Scr_AddInt(kInst, d.damage);
        GScr_AddEntityOrUndefined(d.attacker);
        GScr_AddEntityOrUndefined(d.inflictor);
        return 13u;
    });
}

// Runs on the level, not on an entity, and the script gets the position before the direction.
void GScr_GlassSmash(const float *position, const float *direction)
{
    StartCallback(nullptr, g_scr_data.gametype.glassSmash, [&] {
        Scr_AddVector(kInst, direction);
        Scr_AddVector(kInst, position);
        return 2u;
    });
}

void GScr_RegisterConstStringsStorage()
{
    track_set_source_label("g_scr_main");
    track_static_alloc(&scr_const, sizeof(scr_const), "scr_const", TRACK_MISC);
    track_static_alloc(&g_scr_data, sizeof(g_scr_data), "g_scr_data", TRACK_MISC);
}

// Keeps an absent attacker or inflictor as one undefined parameter, so the count stays the same.
void GScr_AddEntityOrUndefined(game_entity_t *ent)
{
    if (ent)
        GScr_AddEntity(ent);
    else
        Scr_AddUndefined(kInst);
}

void GScr_AddMeansOfDeath(int meansOfDeath)
{
    // Indexed by the means of death, so the order must match the MOD numbering: 0 is MOD_UNKNOWN,
    // 7 is MOD_MELEE. The entries are pointers to members, so the string id is read from scr_const
    // at each call and need not exist when the table is built. A new value below MOD_COUNT needs
    // its row at the same position, or the entry is a null member pointer.
    static const uint16_t scr_const_t::*const names[MOD_COUNT] = {
        &scr_const_t::MOD_UNKNOWN,        &scr_const_t::MOD_PISTOL_BULLET, &scr_const_t::MOD_RIFLE_BULLET,
        &scr_const_t::MOD_GRENADE,        &scr_const_t::MOD_GRENADE_SPLASH, &scr_const_t::MOD_PROJECTILE,
        &scr_const_t::MOD_PROJECTILE_SPLASH, &scr_const_t::MOD_MELEE,     &scr_const_t::MOD_BAYONET,
        &scr_const_t::MOD_HEAD_SHOT,      &scr_const_t::MOD_CRUSH,         &scr_const_t::MOD_TELEFRAG,
        &scr_const_t::MOD_FALLING,        &scr_const_t::MOD_SUICIDE,       &scr_const_t::MOD_TRIGGER_HURT,
        &scr_const_t::MOD_EXPLOSIVE,      &scr_const_t::MOD_IMPACT,        &scr_const_t::MOD_BURNED,
        &scr_const_t::MOD_HIT_BY_OBJECT,  &scr_const_t::MOD_DROWN,         &scr_const_t::MOD_GAS,
    };
    // A value outside the table still adds one parameter, the text "badMOD", so the callbacks'
    // counts hold.
    if (meansOfDeath < 0 || meansOfDeath >= MOD_COUNT)
        Scr_AddString(kInst, "badMOD");
    else
        Scr_AddConstString(kInst, scr_const.*names[meansOfDeath]);
}
