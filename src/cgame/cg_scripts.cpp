/*
 * Loads a map's client scripts, turns the script functions the engine calls into handles, and runs
 * them as threads. CG_LoadClientScripts fills cg_scriptHandles from the callback table, the game
 * type and the map, so it has to come before the functions that run a handle. Those do nothing for
 * a null handle, which lets their callers skip the question whether a script has the function.
 * Game type, map and actor type names pass CG_IsSafeServerFileName before they become part of a
 * script path. Beside this, the server's scripts can be loaded for their checksums, and the vote
 * is read from its config strings.
 */
#include "cgame/cg_scripts.h"
#include "ui/ui_draw.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cscr_entitytypes.h"
#include "cgame/cscr_fields.h"
#include "client/cl_gamestate.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "client/client.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_hooks.h"
#include "universal/q_shared.h"

// A null handle means that scripts are turned off, the file or function was not found, or the name
// was refused.
cg_script_handles_t cg_scriptHandles;

namespace {

constexpr const char *kCallbacksFile = "clientscripts/mp/_callbacks";
constexpr const char *kZombiesCallbacksFile = "clientscripts/mp/zombies/_callbacks";
// The file of a row that the session's callbacks file stands for.
constexpr const char *kSessionCallbacks = nullptr;

// Ties a callback number to a script function. The row's position is the number, so a row added,
// removed or moved needs the same change in cgScriptCallback_t.
struct CallbackRow {
    // Null picks the callbacks file of the session's mode, by way of CallbacksFile.
    const char *file;
    const char *function;
    // Handed to Scr_GetFunctionHandle with the lookup; the functions a script may leave out have
    // false.
    bool required;
    // False keeps the row from being looked up in a zombies game.
    bool zombies;
};

// In handle order.
const CallbackRow s_callbackRows[CG_SCRIPT_CALLBACK_COUNT] = {
    {"codescripts/delete", "main", true, true},
    {"codescripts/struct", "initstructs", true, true},
    {"codescripts/struct", "createstruct", true, true},
    {"codescripts/struct", "findstruct", true, true},
    {kSessionCallbacks, "statechange", true, true},
    {kSessionCallbacks, "maprestart", true, true},
    {kSessionCallbacks, "localclientconnect", true, true},
    {kSessionCallbacks, "localclientdisconnect", true, true},
    {kSessionCallbacks, "entityspawned", true, true},
    {kSessionCallbacks, "playerspawned", true, true},
    {kSessionCallbacks, "client_flag_callback", true, true},
    {kSessionCallbacks, "client_flagasval_callback", true, true},
    {kSessionCallbacks, "CodeCallback_CreatingCorpse", true, true},
    {kSessionCallbacks, "CodeCallback_PlayerJump", true, true},
    {kSessionCallbacks, "CodeCallback_PlayerLand", true, true},
    {kSessionCallbacks, "CodeCallback_PlayerFoliage", true, true},
    {kSessionCallbacks, "callback_activate_exploder", false, true},
    {kSessionCallbacks, "callback_deactivate_exploder", false, true},
    {"clientscripts/mp/_dogs", "soundNotify", true, true},
    {"clientscripts/mp/_callbacks", "CodeCallback_SoundNotify", true, false},
    {"clientscripts/mp/_fx", "playLightLoopExploder", false, true},
    {"clientscripts/mp/_fx", "stopLightLoopExploder", false, true},
    {kSessionCallbacks, "airsupport", true, true},
    {kSessionCallbacks, "demo_jump", true, true},
    {kSessionCallbacks, "player_switch", true, true},
    {kSessionCallbacks, "killcam_begin", true, true},
    {kSessionCallbacks, "killcam_end", true, true},
    {kSessionCallbacks, "entityshutdown_callback", true, true},
    {kSessionCallbacks, "localClientChanged_callback", true, true},
    {kSessionCallbacks, "glass_smash", false, true},
    {kSessionCallbacks, "CodeCallback_FinalizeInitialization", true, true},
    {kSessionCallbacks, "CodeCallback_GibEvent", false, true},
    {"clientscripts/mp/_footsteps", "playAIFootstep", true, true},
    {kSessionCallbacks, "soundsetambientstate", false, true},
    {kSessionCallbacks, "soundsetaiambientstate", false, true},
    {"clientscripts/mp/_callbacks", "soundplayuidecodeloop", false, false},
    {kSessionCallbacks, "CodeCallback_HostMigration", false, true},
};

const char *const s_dogAnimScripts[] = {"dog_combat", "dog_death",   "dog_init", "dog_pain", "dog_move",
                                        "dog_stop",   "dog_flashed", "dog_jump", "dog_turn"};
const char *const s_zombieAnimScripts[] = {"zm_combat", "zm_death",   "zm_init", "zm_pain", "zm_move",
                                           "zm_stop",   "zm_flashed", "zm_jump", "zm_turn"};
const char *const s_zombieDogAnimScripts[] = {"zm_dog_combat", "zm_dog_death",   "zm_dog_init",
                                              "zm_dog_pain",   "zm_dog_move",    "zm_dog_stop",
                                              "zm_dog_flashed", "zm_dog_jump",   "zm_dog_turn"};

bool ScriptsLoad()
{
    const dvar_t *loadScripts = CG_FindDvar("g_loadScripts");
    // An unregistered dvar counts as scripts turned off.
    return loadScripts && Dvar_GetBool(loadScripts);
}

const char *CallbacksFile()
{
    return Com_SessionMode_IsZombiesGame() ? kZombiesCallbacksFile : kCallbacksFile;
}

const char *GameTypeName()
{
    const dvar_t *gametype = CG_FindDvar("g_gametype");
    return gametype ? Dvar_GetString(gametype) : "";
}

// The array's length is deduced, so a name can be added to a list without touching a count. The
// format has to take exactly one string.
template <size_t N> void LoadServerScripts(const char *const (&names)[N], const char *format)
{
    for (const char *name : names)
        Scr_LoadScript(SCRIPTINSTANCE_SERVER, va(format, name));
}

void RunAndFree(const char *handle)
{
    if (!handle)
        return;
    // The thread is released as soon as it has been started, as nothing here needs its result.
    Scr_FreeThread(SCRIPTINSTANCE_CLIENT, Scr_ExecThread(SCRIPTINSTANCE_CLIENT, handle, 0));
}

} // namespace

int CG_ConfigStringInt(int index)
{
    char text[64];
    CL_GetConfigString(index, text, sizeof(text));
    // Text that does not begin with a number gives 0, so an unset string and a real zero look the
    // same to the caller.
    return atoi(text);
}

// Accepts a relative name and refuses null, an empty name, one of CG_PATH_SIZE characters or more,
// a leading slash or backslash, a drive letter and any "..". So "tdm" and "a/b" pass, while "/a",
// "c:a" and "a/../b" do not.
bool CG_IsSafeServerFileName(const char *name)
{
    // Short enough for every path built from it.
    if (!name || !name[0] || strnlen(name, CG_PATH_SIZE) >= CG_PATH_SIZE || name[0] == '/' || name[0] == '\\' ||
        std::strstr(name, ".."))
        return false;
    // The cast matters because isalpha is undefined for negative values, which a plain char can
    // hold for non-ASCII letters.
    return !(std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

// Loads the file as well as looking up the function, so it belongs inside a script load such as
// the one CG_LoadClientScripts begins.
const char *CG_FindClientScriptHandle(const char *file, const char *function, bool required)
{
    if (!ScriptsLoad())
        return nullptr;
    if (!Scr_LoadScript(SCRIPTINSTANCE_CLIENT, file)) {
        Com_Printf(26, "Could not find script '%s'\n", file);
        return nullptr;
    }
    return Scr_GetFunctionHandle(SCRIPTINSTANCE_CLIENT, file, function, nullptr, required);
}

// Loads the scripts on the server instance to get their checksums and closes the load again. With
// scripts turned off, the caller's checksums are left as they were.
void CG_LoadServerScriptsForChecksum(const char *mapName, const char *gameType, int32_t checksums[2])
{
    Scr_BeginLoadScripts(SCRIPTINSTANCE_SERVER, 1);
    if (ScriptsLoad()) {
        Scr_LoadScript(SCRIPTINSTANCE_SERVER, "codescripts/delete");
        Scr_LoadScript(SCRIPTINSTANCE_SERVER, "codescripts/struct");
        Scr_LoadScript(SCRIPTINSTANCE_SERVER, "maps/mp/gametypes/_spawning");
        // The mode decides which animation scripts are loaded and so what goes into the sums: the
        // zombie sets and the map's actor types, or the dogs.
        if (Com_SessionMode_IsZombiesGame()) {
            LoadServerScripts(s_zombieAnimScripts, "maps/mp/animscripts/%s");
            LoadServerScripts(s_zombieDogAnimScripts, "maps/mp/animscripts/%s");
            // The map's actor types: their names come from the map, a path only when plain.
            CScr_ForEachMapActorType([](const char *typeName) {
                if (CG_IsSafeServerFileName(typeName))
                    Scr_LoadScript(SCRIPTINSTANCE_SERVER, va("aitype/%s", typeName));
            });
        } else {
            LoadServerScripts(s_dogAnimScripts, "maps/mp/animscripts/%s");
        }
        // A name that fails the check is left out and the load goes on, so the sums are then taken
        // without that script.
        if (CG_IsSafeServerFileName(gameType))
            Scr_LoadScript(SCRIPTINSTANCE_SERVER, va("%sgametypes/%s", "maps/mp/", gameType));
        if (CG_IsSafeServerFileName(mapName))
            Scr_LoadScript(SCRIPTINSTANCE_SERVER, va("%s%s", "maps/mp/", mapName));
        uint32_t sums[3] = {};
        // Read after the last load, so that every script above is counted. Three sums come back
        // and the first two are passed on.
        Scr_GetChecksum(SCRIPTINSTANCE_SERVER, sums);
        checksums[0] = static_cast<int32_t>(sums[0]);
        checksums[1] = static_cast<int32_t>(sums[1]);
    }
    // The load opened the animation-tree names too: left open, the next map's load would find
    // them still loading.
    if (Scr_IsAnimTreeLoading(SCRIPTINSTANCE_SERVER))
        Scr_EndLoadAnimTrees(SCRIPTINSTANCE_SERVER);
    // Runs with scripts turned off too, because the load was begun before that test.
    Scr_EndLoadScripts(SCRIPTINSTANCE_SERVER);
}

// Looks up the game type's own main and the two code callbacks. Precaching is the optional one;
// the other two are asked for as required.
void CG_LoadGameTypeScripts()
{
    const char *gameType = GameTypeName();
    cg_scriptHandles.gametypeMain =
        CG_IsSafeServerFileName(gameType)
            ? CG_FindClientScriptHandle(va("%sgametypes/%s", "clientscripts/mp/", gameType), "main", true)
            : nullptr;
    cg_scriptHandles.startGameType = CG_FindClientScriptHandle(CallbacksFile(), "CodeCallback_StartGameType", true);
    cg_scriptHandles.precacheGameType =
        CG_FindClientScriptHandle(CallbacksFile(), "CodeCallback_PrecacheGameType", false);
}

// The order matters: the load is begun before any script is looked up, and the animation trees are
// precached last, when the loaded scripts have named the ones they use.
void CG_LoadClientScripts(const char *mapName)
{
    Scr_CheckAnimTreeNamesFreed(SCRIPTINSTANCE_CLIENT);
    Scr_BeginLoadScripts(SCRIPTINSTANCE_CLIENT, 0);
    const bool zombies = Com_SessionMode_IsZombiesGame();
    for (int i = 0; i < CG_SCRIPT_CALLBACK_COUNT; ++i) {
        const CallbackRow &row = s_callbackRows[i];
        if (zombies && !row.zombies)
            continue;
        cg_scriptHandles.callbacks[i] =
            CG_FindClientScriptHandle(row.file ? row.file : CallbacksFile(), row.function, row.required);
    }
    CG_LoadGameTypeScripts();
    cg_scriptHandles.levelMain = CG_IsSafeServerFileName(mapName)
                                     ? CG_FindClientScriptHandle(va("%s%s", "clientscripts/mp/", mapName), "main", true)
                                     : nullptr;
    CScr_InitClassesAndFields();
    // The scripts' animation references resolve against the trees built where the server's are:
    // the server game's own, or the map's that this client game built for a remote server.
    Scr_PrecacheAnimTrees(SCRIPTINSTANCE_CLIENT, CG_AllocXAnim, SCR_XANIM_CLIENT, false);
}

void CG_RunGameTypeMain()
{
    // Does nothing if the game type's name was refused or its script has no handle.
    RunAndFree(cg_scriptHandles.gametypeMain);
}

void CG_RunStartGameType()
{
    RunAndFree(cg_scriptHandles.startGameType);
}

void CG_ParseVoteState(int localClientNum)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgs)
        return;
    // Cleared first, so that text which can't be read, or a vote of another server run, leaves no
    // vote showing.
    cgs->vote.time = 0;
    char text[CG_VOTE_STRING_SIZE];
    CL_GetConfigString(15, text, sizeof(text));
    int voteTime = 0;
    int serverId = 0;
    const ClientActive *client = CL_GetLocalClientGlobals(localClientNum);
    // The vote counts only if it carries the server id this client is on. "5000 12" sets the time
    // to 5000 for a client with id 12 and leaves it at 0 for one with id 13.
    if (client && std::sscanf(text, "%d %d", &voteTime, &serverId) == 2 && serverId == client->serverId)
        cgs->vote.time = voteTime;
    // The tallies and the text are taken even when the time stays 0, so the time is what tells
    // whether a vote is on.
    cgs->vote.yes = CG_ConfigStringInt(17);
    cgs->vote.no = CG_ConfigStringInt(18);
    // Reuses the buffer, which is fine once the time and server id have been read out of it.
    CL_GetConfigString(16, text, sizeof(text));
    // The server's text may name keys ("[{vote yes}]"); it holds players' names and maps too, so
    // one left open or empty stays as it came.
    char expanded[TRANSLATED_MESSAGE_SIZE];
    const char *source = text;
    if (UI_DirectivesAreClosed(text)) {
        UI_ExpandKeyBindings(localClientNum, text, expanded);
        source = expanded;
    }
    // Works on whichever text was chosen above; a null result becomes an empty text.
    const char *translated = SEH_TranslateMessage(source, "vote string", 0);
    // Cuts a long text to the size of the field and keeps it terminated.
    I_strlcpy(cgs->vote.text, translated ? translated : "", sizeof(cgs->vote.text));
}

// Starts a callback on its own for a negative entity number, otherwise on that entity, so 0 is a
// real entity here. The local client's number is the one argument it can pass.
void CG_RunClientCallback(int localClientNum, cgScriptCallback_t callback, bool withLocalClient, int entnum)
{
    const char *handle = cg_scriptHandles.callbacks[callback];
    // Tested before the argument is pushed, since a value pushed without a thread to take it would
    // stay on the script stack.
    if (!handle || !Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    if (withLocalClient)
        Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
    // Has to match the number of values pushed above, as the thread takes that many as its
    // parameters.
    const unsigned int count = withLocalClient ? 1 : 0;
    const unsigned short thread = entnum < 0 ? Scr_ExecThread(SCRIPTINSTANCE_CLIENT, handle, count)
                                             : Scr_ExecEntThread(SCRIPTINSTANCE_CLIENT, entnum, 0, localClientNum,
                                                                 handle, count);
    Scr_FreeThread(SCRIPTINSTANCE_CLIENT, thread);
}

void CScr_GlassSmashCallback(const float *origin, const float *direction)
{
    const char *handle = cg_scriptHandles.callbacks[CG_SCRIPT_GLASS_SMASH];
    // Returns before either vector is pushed, for the same reason as in CG_RunClientCallback.
    if (!handle || !Scr_IsSystemActive(SCRIPTINSTANCE_CLIENT))
        return;
    // The script takes (origin, direction): the last is pushed first.
    Scr_AddVector(SCRIPTINSTANCE_CLIENT, direction);
    Scr_AddVector(SCRIPTINSTANCE_CLIENT, origin);
    // The 2 covers both vectors pushed above; a further parameter would need its own push and a
    // higher count.
    Scr_FreeThread(SCRIPTINSTANCE_CLIENT, Scr_ExecThread(SCRIPTINSTANCE_CLIENT, handle, 2));
}
