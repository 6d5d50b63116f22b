/*
 * Turns the map's entity text into client script structs and runs the level's startup scripts.
 * Each parsed block lands in the shared s_spawnVar, its classname decides whether it becomes a
 * struct, and the script's createstruct handler makes the object whose fields are then filled from
 * the block's key and value pairs. The level start runs scripts first and lays out what they
 * registered afterwards. A map restart rebuilds the script system and repeats those steps in
 * order.
 */
#include "cgame/cscr_structs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_clientfields.h"
#include "bgame/bg_state.h"
#include "cgame/cg_animtrees.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "cgame/cscr_entitytypes.h"
#include "cgame/cscr_mp_common.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_spawnvars.h"
#include "qcommon/com_print.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kLightSkippedFlag = 0x10;

// The client game's block being turned into structs.
SpawnVar s_spawnVar;

// A handle that was not found is skipped. The thread id is released at once, since nothing here
// waits for the thread or uses its result.
void RunAndFree(const char *handle)
{
    if (handle)
        Scr_FreeThread(kInst, Scr_ExecThread(kInst, handle, 0));
}

// A block without a classname gives an empty string, which matches no case in CreateStructOfBlock
// and so makes no struct.
const char *ClassName(const SpawnVar *spawnVar)
{
    const char *classname = "";
    SpawnVar_GetString(spawnVar, "classname", "", &classname);
    return classname;
}

// Only the return value of the lookup matters; the text itself is dropped.
bool HasKey(const SpawnVar *spawnVar, const char *key)
{
    const char *value;
    return SpawnVar_GetString(spawnVar, key, "", &value);
}

// The struct of a "light": skipped with spawnflags 16; its "pl#" keys become "pl".
void CreateLightStruct(SpawnVar *spawnVar)
{
    int spawnflags = 0;
    SpawnVar_GetInt(spawnVar, "spawnflags", "0", &spawnflags);
    if (spawnflags & kLightSkippedFlag)
        return;
    for (int i = 0; i < spawnVar->numSpawnVars; ++i) {
        // The keys point into the block's own text.
        char *key = const_cast<char *>(spawnVar->spawnVars[i][0]);
        // A match is three characters long, so index 2 is the '#'. The key is cut in place, before
        // the struct is made, so that the field lookup sees the short name.
        if (!I_stricmp(key, "pl#"))
            key[2] = 0;
    }
    CScr_CreateStructFromSpawnVars(spawnVar);
}

void WarnScriptOrigin(const SpawnVar *spawnVar)
{
    const char *label = "";
    SpawnVar_GetString(spawnVar, "script_label", "", &label);
    if (!I_stricmp(label, "random"))
        Com_Printf(0, "*** Sound random warning : script_origin needs to be replaced with a script_struct\n");
    else if (!I_stricmp(label, "looper"))
        Com_Printf(0, "*** Sound looper warning : script_origin needs to be replaced with a script_struct\n");
}

// Blocks of other classes make nothing. The pathnode case reads s_spawnVar and not its argument,
// so the block passed in has to be s_spawnVar.
void CreateStructOfBlock(SpawnVar *spawnVar)
{
    const char *classname = ClassName(spawnVar);
    if (!I_stricmp(classname, "script_struct") || !I_stricmp(classname, "script_brushmodel") ||
        !I_stricmp(classname, "script_model"))
        CScr_CreateStructFromSpawnVars(spawnVar);
    else if (!I_stricmp(classname, "node_pathnode"))
        CScr_CreatePathnodeStruct();
    else if (!I_stricmp(classname, "script_origin"))
        WarnScriptOrigin(spawnVar);
    else if (!I_stricmp(classname, "light"))
        CreateLightStruct(spawnVar);
}

// The client fields the level's scripts registered are laid out once they all ran.
void FinalizeClientFields()
{
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0)) {
        // This object must live across the BG_ call, so keep it in the same scope. Without client
        // globals nothing is laid out.
        const CScrClientSharedGame side(cgameGlob);
        BG_FinalizeClientFields();
    }
}

// A restarted level registers its client fields again.
void RestartClientFields(int localClientNum)
{
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum)) {
        const CScrClientSharedGame side(cgameGlob);
        // The old fields go before the new set is started; the level's scripts then register into
        // an empty one.
        BG_ShutdownClientFields();
        BG_InitClientFields();
    }
}

} // namespace

// Converts the text to the type the script declares for the key and pushes it on the VM, returning
// the field id. The caller must then store it with Scr_SetStructField. On 0 nothing was pushed, so
// nothing may be stored.
unsigned int CG_SetEntityScriptVariableInternal(const char *key, const char *value)
{
    int type = 0;
    const unsigned int id = Scr_FindField(kInst, key, &type);
    if (!id)
        return 0;
    switch (type) {
    case VAR_STRING:
        Scr_AddString(kInst, value);
        break;
    case VAR_VECTOR: {
        vec3_t v = {};
        // Components that are missing or cannot be read stay 0: "1 2" gives (1, 2, 0).
        std::sscanf(value, "%f %f %f", &v[0], &v[1], &v[2]);
        // A text beyond the float range gives no script value.
        for (float &c : v) {
            if (!std::isfinite(c))
                c = 0.0f;
        }
        Scr_AddVector(kInst, v);
        break;
    }
    case VAR_FLOAT: {
        // Text without a number gives 0, and so does one too large for a float, such as "1e39".
        const float f = static_cast<float>(std::atof(value));
        Scr_AddFloat(kInst, std::isfinite(f) ? f : 0.0f);
        break;
    }
    case VAR_INTEGER:
        Scr_AddInt(kInst, std::atoi(value));
        break;
    default:
        // The key files declare only these types.
        return 0;
    }
    return id;
}

void CG_SetEntityScriptVariableInternal(unsigned int structId, const char *key, const char *value)
{
    // The target is checked before the conversion, so no value is pushed that nobody would take
    // off again.
    if (!structId || GetObjectType(kInst, structId) != VAR_STRUCT)
        return;
    if (const unsigned int id = CG_SetEntityScriptVariableInternal(key, value))
        Scr_SetStructField(kInst, structId, id);
}

unsigned int CScr_CreateStructFromSpawnVars(const SpawnVar *spawnVar)
{
    const char *createstruct = cg_scriptHandles.callbacks[CG_SCRIPT_CREATESTRUCT];
    // Without a valid block or a createstruct handler no script runs and the result is 0.
    if (!spawnVar || !spawnVar->spawnVarsValid || !createstruct)
        return 0;
    // createstruct's result stays as the one out parameter while the fields are set.
    Scr_ExecThreadUnowned(kInst, createstruct, 0);
    unsigned int structId = 0;
    if (Scr_GetType(kInst, 0) == VAR_POINTER && Scr_GetPointerType(kInst, 0) == VAR_STRUCT)
        structId = Scr_GetObject(kInst, 0);
    else
        Com_PrintWarning(CON_CHANNEL_SCRIPT, "createstruct returned no struct\n");
    for (int i = 0; structId && i < spawnVar->numSpawnVars; ++i) {
        if (const unsigned int id = CG_SetEntityScriptVariableInternal(spawnVar->spawnVars[i][0],
                                                                       spawnVar->spawnVars[i][1]))
            Scr_SetStructField(kInst, structId, id);
    }
    // Dropping the result before the loop ends could free the struct while its fields are still
    // being set.
    Scr_ClearOutParams(kInst);
    return structId;
}

// Only path nodes with a script_noteworthy key get a struct; the others are passed over.
void CScr_CreatePathnodeStruct()
{
    if (HasKey(&s_spawnVar, "script_noteworthy"))
        CScr_CreateStructFromSpawnVars(&s_spawnVar);
}

// Reads from the current parse point to the end of the text, so the caller has to reset that point
// first, as CScr_InitStructs does.
void CScr_CreateStructsFromEntityText()
{
    while (G_ParseSpawnVars(&s_spawnVar))
        CreateStructOfBlock(&s_spawnVar);
    // Cleared so that nothing of the last block stays behind after the walk.
    s_spawnVar = SpawnVar{};
}

void CScr_InitStructs()
{
    const char *initstructs = cg_scriptHandles.callbacks[CG_SCRIPT_INITSTRUCTS];
    // Both handlers are checked before either runs, so initstructs is not run when no structs
    // could follow.
    if (!initstructs || !cg_scriptHandles.callbacks[CG_SCRIPT_CREATESTRUCT]) {
        Com_Printf(CON_CHANNEL_SCRIPT, "The client scripts have no initstructs or createstruct: no structs made\n");
        return;
    }
    RunAndFree(initstructs);
    G_ResetEntityParsePoint();
    CScr_CreateStructsFromEntityText();
}

// The order matters: scripts register client fields and precache animation definitions, so the
// layout and the loading wait until these threads have been started. The auto-exec functions come
// last.
void CScr_RunLevelMain(bool precacheGameType)
{
    RunAndFree(cg_scriptHandles.levelMain);
    if (precacheGameType)
        RunAndFree(cg_scriptHandles.precacheGameType);
    RunAndFree(cg_scriptHandles.callbacks[CG_SCRIPT_FINALIZE_INITIALIZATION]);
    FinalizeClientFields();
    // The definitions the level's scripts precached.
    BG_LoadAnimStateDefs(Hunk_AllocAnimStateDefClient);
    Scr_RunAutoExecFunctions(kInst);
}

// The script system is shut down and started anew, then the client fields are reset before any
// script can register them. Structs are made before the entities respawn and before the level's
// main runs. The respawn callback may be null.
void CScr_MapRestart(int localClientNum, void (*respawnEntities)(int localClientNum))
{
    Scr_ShutdownSystem(kInst, SCR_SYS_GAME, false);
    Scr_InitSystem(kInst, SCR_SYS_GAME);
    RestartClientFields(localClientNum);
    CScr_InitStructs();
    if (respawnEntities)
        respawnEntities(localClientNum);
    CScr_RunEntityTypePrecache(true);
    CScr_LoadFootstepTables();
    CG_RunGameTypeMain();
    // With false, the game type's precache script is not run on this path.
    CScr_RunLevelMain(false);
    CG_RunStartGameType();
}

bool CG_Scr_HasFindStruct()
{
    return false;
}

unsigned int CG_Scr_FindStruct(const float *)
{
    return 0;
}
