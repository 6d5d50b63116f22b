#include "cgame/cscr_entitytypes.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cgame/cg_footstep_tables.h"
#include "cgame/cg_scripts.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "game/g_spawnvars.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr char kActorPrefix[] = "actor_";
constexpr size_t kActorPrefixLength = sizeof(kActorPrefix) - 1;
constexpr int kScriptNameSize = 128;

const char *const kFootstepTableNames[CSCR_FOOTSTEP_TABLES] = {
    "default_1st_person",       "default_3rd_person",      "default_1st_person_quiet",
    "default_3rd_person_quiet", "default_3rd_person_loud", "default_ai",
};

// The level's types in order of first appearance: type i + 1 is entry i.
struct ActorType {
    char name[kScriptNameSize];
    CScrActorTypeScript record;
};
ActorType s_actorTypes[CSCR_MAX_ACTOR_TYPES - 1];
int s_actorTypeCount;
CScrFootstepTables s_footsteps;

// The type name of an actor entity's class (case matters), or null.
const char *ActorTypeName(const SpawnVar *spawnVar)
{
    const char *classname = "";
    SpawnVar_GetString(spawnVar, "classname", "", &classname);
    return std::strncmp(classname, kActorPrefix, kActorPrefixLength) ? nullptr : classname + kActorPrefixLength;
}

// Calls visit with the type name of every actor entity of the map, from the first; nothing
// before a map's entities are loaded.
template <class Visit> void ForEachActorEntity(Visit visit)
{
    if (!cm.mapEnts || !cm.mapEnts->entityString)
        return;
    SpawnVar spawnVar{};
    G_ResetEntityParsePoint();
    while (G_ParseSpawnVars(&spawnVar)) {
        if (const char *typeName = ActorTypeName(&spawnVar))
            visit(typeName);
    }
}

CScrActorTypeScript *FindType(const char *typeName)
{
    for (int i = 0; i < s_actorTypeCount; ++i) {
        if (!I_stricmp(s_actorTypes[i].name, typeName))
            return &s_actorTypes[i].record;
    }
    return nullptr;
}

// A new type with its scripts; types past the table's, and names that make no plain script
// path, are left out.
void AddType(const char *typeName)
{
    if (s_actorTypeCount >= static_cast<int>(std::size(s_actorTypes)))
        return;
    char file[kScriptNameSize];
    if (!CG_IsSafeServerFileName(typeName) ||
        std::snprintf(file, sizeof(file), "aitype/clientscripts/%s", typeName) >= kScriptNameSize)
        return;
    ActorType &type = s_actorTypes[s_actorTypeCount++];
    type = ActorType{};
    I_strlcpy(type.name, typeName, sizeof(type.name));
    // Scripts load only inside the client scripts' load.
    if (gScrCompilePub[kInst].script_loading) {
        type.record.main = CG_FindClientScriptHandle(file, "main", false);
        type.record.precache = CG_FindClientScriptHandle(file, "precache", false);
    }
    type.record.clientAiTypeIndex = static_cast<uint8_t>(s_actorTypeCount);
}

XAssetHeader FindWithDefault(XAssetType type, const char *name)
{
    return DB_FindXAssetHeader(type, name, true, 0);
}

void LoadZombiesFootstepEffects()
{
    const dvar_t *mapname = Dvar_FindByName("mapname");
    char name[kScriptNameSize];
    std::snprintf(name, sizeof(name), "%s_footstepfxtable", mapname ? Dvar_GetString(mapname) : "");
    if (DB_XAssetExists(ASSET_TYPE_FOOTSTEPFX_TABLE, name)) {
        s_footsteps.effects = DB_FindXAssetHeader(ASSET_TYPE_FOOTSTEPFX_TABLE, name, false, 0).footstepFXTable;
        return;
    }
    Com_Printf(0,
               "*** WARNING: Level has no footstepfxtable.  Create %s, and include it in your level csv as "
               "'footstepfxtable, %s'\n",
               name, name);
    s_footsteps.effects = nullptr;
}

} // namespace

void CScr_LoadEntityScripts()
{
    s_actorTypeCount = 0;
    ForEachActorEntity([](const char *typeName) {
        if (!FindType(typeName))
            AddType(typeName);
    });
}

void CScr_RunEntityTypePrecache(bool reset)
{
    if (reset) {
        for (int i = 0; i < s_actorTypeCount; ++i)
            s_actorTypes[i].record.precached = 0;
    }
    ForEachActorEntity([](const char *typeName) {
        CScrActorTypeScript *record = FindType(typeName);
        if (!record || record->precached)
            return;
        if (record->precache) {
            Scr_AddInt(kInst, record->clientAiTypeIndex);
            Scr_FreeThread(kInst, Scr_ExecThread(kInst, record->precache, 1));
        }
        record->precached = 1;
    });
}

void CScr_LoadFootstepTables()
{
    for (int i = 0; i < CSCR_FOOTSTEP_TABLES; ++i)
        s_footsteps.tables[i] = FindWithDefault(ASSET_TYPE_FOOTSTEP_TABLE, kFootstepTableNames[i]).footstepTable;
    if (Com_SessionMode_IsZombiesGame()) {
        LoadZombiesFootstepEffects();
        return;
    }
    s_footsteps.effects = FindWithDefault(ASSET_TYPE_FOOTSTEPFX_TABLE, "mp_default_footstepfxtable").footstepFXTable;
    if (DB_XAssetExists(ASSET_TYPE_FOOTSTEP_TABLE, "fly_step_dog"))
        s_footsteps.dog = FindWithDefault(ASSET_TYPE_FOOTSTEP_TABLE, "fly_step_dog").footstepTable;
}

const CScrActorTypeScript *CScr_GetActorTypeScript(int clientAiTypeIndex)
{
    if (clientAiTypeIndex <= 0 || clientAiTypeIndex > s_actorTypeCount)
        return nullptr;
    return &s_actorTypes[clientAiTypeIndex - 1].record;
}

const CScrFootstepTables &CScr_GetFootstepTables()
{
    return s_footsteps;
}

void CScr_ClearEntityTypes()
{
    s_actorTypeCount = 0;
    s_footsteps = CScrFootstepTables{};
}
