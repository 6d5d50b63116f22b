#pragma once
// The server's side of the seam with the server game: where the game's record arrays live, the
// game's start and end, the services the game calls, the server model instances with their
// per-frame skeleton memory, and the model precache of the server.
#include <cstdint>

#include "bgame/bg_user_cmd.h"
#include "universal/q_shared.h"

struct DObj;
struct DObjAnimMat;
struct XAnimTree_s;
struct XModel;
struct game_entity_t;
struct game_client_t;
struct server_client_t;

enum : int {
    SV_SKEL_MEMORY_SIZE = 262144,
    SV_SKEL_MEMORY_ALIGN = 16,
};

// The game's start and end.
void SV_InitGameProgs(int persist);
void SV_InitGameVM(int restart, int savegame, int persist);
void SV_ShutdownGameVM(int freeScripts);
void SV_RestartGameVM(int savegame);
void SV_ShutdownGameProgs();
bool SV_IsGameRunning();
void SV_SetGameData(game_entity_t *gentities, int numEntities, int gentitySize, game_client_t *gclients,
                    int gclientSize, void *gactors, int gactorSize);
// Whether actor record n of the game is in use (bit 0 of the record's first word).
bool SV_GameActorInUse(int actorNum);
// Offers the current command to the game's console commands while a level runs; 1 when taken.
int SV_GameCommand();

// Services for the game.
void SV_SendGameCommandToClient(int clientNum, int type, const char *text);
void SV_GameDropClient(int clientNum, const char *reason);
void SV_GetUsercmd(int clientNum, user_cmd_t *cmd);
int SV_GetClientPing(int clientNum);
int SV_GetGuid(int clientNum);
uint64_t SV_GetClientXuid(int clientNum);
bool SV_IsLocalClient(int clientNum);
void SV_FreeClientScriptId(server_client_t *cl);
int SV_GetAssignedTeam(int clientNum);
void SV_SetAssignedTeam(int clientNum, int team);
const char *SV_GetCustomTeamName(int team);
void SV_SetGameEndTime(int ms);
void SV_SetMapCenter(const vec3_t center);
// The stored map centre (each component truncated); the origin while no map set one.
const float *SV_GetMapCenter();
bool SV_IsEntityVisible(int entityNum);
bool SV_MapExists(const char *name);
const char *SV_GetDvarString(const char *name);
int SV_GetDvarIntByHash(int hash);
float SV_GetDvarFloatByHash(int hash);
int SV_OpenGameFile(const char *name, int mode);
void SV_SetMatchRecordId(uint64_t id);
uint64_t SV_GetMatchRecordId();

// The server game's static records, with memory tracking: once, by the tracker's start-up. The
// records live as long as the process, so a map's end registers nothing again (each registration
// adds a row to a table that never grows).
void SV_TrackGameMemory();

// Entities and models.
// The game entity of a number, stepping through the game's array by its record size.
game_entity_t *SV_GentityNum(int num);
bool SV_SetBrushModel(game_entity_t *ent);
bool SV_EntityTouchesBox(const vec3_t mins, const vec3_t maxs, const game_entity_t *ent);
bool SV_EntityHasDObj(const game_entity_t *ent);
// The two halves of a server frame's animation step of the entity's model instance (nothing
// without one): the frame's blend of the weights toward their goals first, then the advance of
// the animations' times with their note tracks.
void SV_DObjInitServerTime(game_entity_t *ent, float dtime);
void SV_DObjUpdateServerTime(game_entity_t *ent, float dtime, int notifyFlag);
// The bone index of a tag in the entity's model instance; -1 without an instance or such a bone.
int SV_DObjGetBoneIndex(const game_entity_t *ent, unsigned int tagName);
// Prints the anim tree of the entity's model instance under the header; nothing without one.
void SV_DObjDisplayAnim(game_entity_t *ent, const char *header);
// The bone matrices of the entity's model instance, which must exist.
DObjAnimMat *SV_DObjGetMatrixArray(const game_entity_t *ent);
// Marks the bone for computation: true when it is in the part bits and was not marked yet. The
// entity must have a model instance with a skeleton.
bool SV_DObjMarkBone(const game_entity_t *ent, const uint32_t *partBits, int boneIndex);
// The cube of the instance's radius about its origin; the instance must exist.
void SV_DObjGetBounds(const game_entity_t *ent, vec3_t mins, vec3_t maxs);
// The animation tree of the entity's model instance; null without one.
XAnimTree_s *SV_DObjGetTree(const game_entity_t *ent);
// The parent of a bone of the entity's model instance; -1 at a root or without an instance.
int SV_DObjGetParentBone(const game_entity_t *ent, int boneIndex);
// Developer only: the instance's models and bones, or "no model." without one.
void SV_DObjDumpInfo(const game_entity_t *ent);

// The server's skeleton memory: one block per request, rewound at every new generation.
void *SV_AllocSkelMemory(int size);
void SV_ResetSkelCache();
int SV_GetSkelGeneration();
int SV_GetSkelMemoryUsed();
// True when every bone of the set is final in the instance's skeleton of the current generation;
// otherwise a stale skeleton is replaced by a fresh one from the skeleton memory and false tells
// the caller to compute the bones.
bool SV_DObjCreateSkelForBones(DObj *obj, const uint32_t *partBits);
// The same for one bone.
bool SV_DObjCreateSkelForBone(DObj *obj, int boneIndex);

// The model through the model precache, its memory from the server's hunk allocators.
XModel *SV_XModelGet(const char *name);
void *SV_AllocXModelPrecache(int size);
void *SV_AllocXModelPrecacheColl(int size);

// Registers the server skeleton memory with memory tracking at start-up.
void SV_Game_RegisterStaticBuffers();
