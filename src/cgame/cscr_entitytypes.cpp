#include "cgame/cscr_entitytypes.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cgame/cg_animtrees.h"
#include "cgame/cg_dvars.h"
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
#include "xanim/xanim.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr char kActorPrefix[] = "actor_";
constexpr char kZBarrierPrefix[] = "zbarrier_";
constexpr int kPieceAnims = 3;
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
ActorType s_actorTypes[CSCR_MAX_ACTOR_TYPES];
int s_actorTypeCount;
CScrFootstepTables s_footsteps;

struct ZBarrierTypeEntry {
    char name[kScriptNameSize];
    CScrZBarrierType record;
};
ZBarrierTypeEntry s_zbarrierTypes[CSCR_MAX_ZBARRIER_TYPES];
int s_zbarrierTypeCount;

// The type name of a class beginning with the prefix (case matters), or null.
const char *TypeName(const SpawnVar *spawnVar, const char *prefix)
{
    const char *classname = "";
    SpawnVar_GetString(spawnVar, "classname", "", &classname);
    const size_t length = std::strlen(prefix);
    return std::strncmp(classname, prefix, length) ? nullptr : classname + length;
}

// Calls visit with the type name of every map entity whose class begins with the prefix, from
// the first; nothing before a map's entities are loaded.
template <class Visit> void ForEachTypedEntity(const char *prefix, Visit visit)
{
    if (!cm.mapEnts || !cm.mapEnts->entityString)
        return;
    SpawnVar spawnVar{};
    G_ResetEntityParsePoint();
    while (G_ParseSpawnVars(&spawnVar)) {
        if (const char *typeName = TypeName(&spawnVar, prefix))
            visit(typeName);
    }
}

template <class Visit> void ForEachActorEntity(Visit visit)
{
    ForEachTypedEntity(kActorPrefix, visit);
}

// A type past the 8-bit numbering is dropped with a line naming it.
void DropType(const char *kind, const char *typeName)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Too many %s types in the level: '%s' is left out\n", kind, typeName);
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
    if (s_actorTypeCount >= static_cast<int>(std::size(s_actorTypes))) {
        DropType("actor", typeName);
        return;
    }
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

CScrZBarrierType *FindZBarrierType(const char *typeName)
{
    for (int i = 0; i < s_zbarrierTypeCount; ++i) {
        if (!I_stricmp(s_zbarrierTypes[i].name, typeName))
            return &s_zbarrierTypes[i].record;
    }
    return nullptr;
}

// A piece's tree: a blend root over the piece's two animations (each only when named). An
// animation that cannot be found is a drop error; the list goes before it unwinds.
XAnimTree_s *MakePieceTree(const ZBarrier *zbarrier, const ZBarrierBoard &board)
{
    XAnim_s *anims = XAnimCreateAnimList(zbarrier->name ? zbarrier->name : "zbarrier", kPieceAnims,
                                         Hunk_AllocXAnimClient);
    try {
        XAnimBlend(anims, 0, "root", 1, kPieceAnims - 1, 0);
        for (int i = 0; i < 2; ++i) {
            const char *anim = board.texts[i];
            if (anim && anim[0])
                XAnimCreate(anims, 1 + i, anim);
        }
    } catch (...) {
        CG_FreeAnimList(anims);
        throw;
    }
    return XAnimCreateTree(anims, Hunk_AllocXAnimClient);
}

void FreePieceTrees(CScrZBarrierType &type)
{
    for (XAnimTree_s *&tree : type.pieceTrees) {
        if (!tree)
            continue;
        XAnim_s *anims = XAnimGetAnims(tree);
        XAnimFreeTree(tree, Hunk_FreeXAnimClient);
        CG_FreeAnimList(anims);
        tree = nullptr;
    }
}

void ClearZBarrierTypes()
{
    for (int i = 0; i < s_zbarrierTypeCount; ++i)
        FreePieceTrees(s_zbarrierTypes[i].record);
    s_zbarrierTypeCount = 0;
}

void AddZBarrierType(const char *typeName)
{
    if (!typeName[0])
        return;
    if (s_zbarrierTypeCount >= static_cast<int>(std::size(s_zbarrierTypes))) {
        DropType("zbarrier", typeName);
        return;
    }
    ZBarrierTypeEntry &entry = s_zbarrierTypes[s_zbarrierTypeCount++];
    entry = ZBarrierTypeEntry{};
    I_strlcpy(entry.name, typeName, sizeof(entry.name));
    entry.record.clientIndex = static_cast<uint8_t>(s_zbarrierTypeCount);
    // The barrier assets have no default to stand in: a missing one leaves the type without
    // pieces rather than ending the program over map data.
    if (!DB_XAssetExists(ASSET_TYPE_ZBARRIER, typeName)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "zbarrier asset '%s' is not loaded\n", typeName);
        return;
    }
    entry.record.zbarrier = DB_FindXAssetHeader(ASSET_TYPE_ZBARRIER, typeName, false, 0).zbarrier;
    if (!entry.record.zbarrier)
        return;
    // Every piece the asset counts gets its tree, a blend root alone where no animation is named;
    // a count beyond the boards the record holds is the fast file's fault and is cut there.
    const int pieces = entry.record.zbarrier->numBoardsInBarrier;
    if (pieces < 0 || pieces > CSCR_ZBARRIER_PIECES)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "zbarrier asset '%s' has %i pieces (at most %i)\n", typeName, pieces,
                   CSCR_ZBARRIER_PIECES);
    const int count = pieces < 0 ? 0 : (pieces > CSCR_ZBARRIER_PIECES ? CSCR_ZBARRIER_PIECES : pieces);
    for (int piece = 0; piece < count; ++piece)
        entry.record.pieceTrees[piece] = MakePieceTree(entry.record.zbarrier, entry.record.zbarrier->boards[piece]);
}

XAssetHeader FindWithDefault(XAssetType type, const char *name)
{
    return DB_FindXAssetHeader(type, name, true, 0);
}

void LoadZombiesFootstepEffects()
{
    const dvar_t *mapname = CG_FindDvar("mapname");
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

void CScr_ForEachMapActorType(void (*visit)(const char *typeName))
{
    ForEachActorEntity(visit);
    G_ResetEntityParsePoint();
}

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

void CScr_SetupClientZBarrierIndices()
{
    ClearZBarrierTypes();
    ForEachTypedEntity(kZBarrierPrefix, [](const char *typeName) {
        if (!FindZBarrierType(typeName))
            AddZBarrierType(typeName);
    });
}

const CScrZBarrierType *CScr_GetZBarrierType(int clientIndex)
{
    if (clientIndex <= 0 || clientIndex > s_zbarrierTypeCount)
        return nullptr;
    return &s_zbarrierTypes[clientIndex - 1].record;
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
    ClearZBarrierTypes();
    s_footsteps = CScrFootstepTables{};
}
