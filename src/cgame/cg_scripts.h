#pragma once
// The client scripts: loading, the callback handles resolved once at each start-up, the server
// scripts compiled for their checksums on a client of a remote server, and the vote state.
#include <cstdint>

enum cgScriptCallback_t : int {
    CG_SCRIPT_DELETE_MAIN,
    CG_SCRIPT_INITSTRUCTS,
    CG_SCRIPT_CREATESTRUCT,
    CG_SCRIPT_FINDSTRUCT,
    CG_SCRIPT_STATECHANGE,
    CG_SCRIPT_MAPRESTART,
    CG_SCRIPT_LOCALCLIENTCONNECT,
    CG_SCRIPT_LOCALCLIENTDISCONNECT,
    CG_SCRIPT_ENTITYSPAWNED,
    CG_SCRIPT_PLAYERSPAWNED,
    CG_SCRIPT_CLIENT_FLAG,
    CG_SCRIPT_CLIENT_FLAGASVAL,
    CG_SCRIPT_CREATING_CORPSE,
    CG_SCRIPT_PLAYER_JUMP,
    CG_SCRIPT_PLAYER_LAND,
    CG_SCRIPT_PLAYER_FOLIAGE,
    CG_SCRIPT_ACTIVATE_EXPLODER,
    CG_SCRIPT_DEACTIVATE_EXPLODER,
    CG_SCRIPT_DOG_SOUND_NOTIFY,
    CG_SCRIPT_SOUND_NOTIFY,
    CG_SCRIPT_PLAY_LIGHT_LOOP_EXPLODER,
    CG_SCRIPT_STOP_LIGHT_LOOP_EXPLODER,
    CG_SCRIPT_AIRSUPPORT,
    CG_SCRIPT_DEMO_JUMP,
    CG_SCRIPT_PLAYER_SWITCH,
    CG_SCRIPT_KILLCAM_BEGIN,
    CG_SCRIPT_KILLCAM_END,
    CG_SCRIPT_ENTITY_SHUTDOWN,
    CG_SCRIPT_LOCAL_CLIENT_CHANGED,
    CG_SCRIPT_GLASS_SMASH,
    CG_SCRIPT_FINALIZE_INITIALIZATION,
    CG_SCRIPT_GIB_EVENT,
    CG_SCRIPT_PLAY_AI_FOOTSTEP,
    CG_SCRIPT_SOUND_SET_AMBIENT_STATE,
    CG_SCRIPT_SOUND_SET_AI_AMBIENT_STATE,
    CG_SCRIPT_SOUND_PLAY_UI_DECODE_LOOP,
    CG_SCRIPT_HOST_MIGRATION,
    CG_SCRIPT_CALLBACK_COUNT,
};

struct cg_script_handles_t {
    const char *callbacks[CG_SCRIPT_CALLBACK_COUNT];
    const char *gametypeMain;
    const char *startGameType;
    const char *precacheGameType;
    const char *levelMain;
};
extern cg_script_handles_t cg_scriptHandles;

// A name the server gave for a file: not empty, shorter than 64 characters, no "..", no leading separator,
// no drive.
bool CG_IsSafeServerFileName(const char *name);

// Null when "g_loadScripts" is missing or off, or the file does not load.
const char *CG_FindClientScriptHandle(const char *file, const char *function, bool required);
void CG_LoadServerScriptsForChecksum(const char *mapName, const char *gameType, int32_t checksums[2]);
void CG_LoadClientScripts(const char *mapName);
void CG_LoadGameTypeScripts();
void CG_RunGameTypeMain();
void CG_RunStartGameType();
void CG_ParseVoteState(int localClientNum);
// atoi of a config string.
int CG_ConfigStringInt(int index);
// Runs a callback of the client scripts when they define it, with the local client number as
// its one argument or none; on an entity when entnum is not -1.
void CG_RunClientCallback(int localClientNum, cgScriptCallback_t callback, bool withLocalClient, int entnum = -1);
// Runs the client scripts' glass smash callback with the origin and direction when it is loaded
// and the client scripts run.
void CScr_GlassSmashCallback(const float origin[3], const float direction[3]);
