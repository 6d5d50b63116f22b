#pragma once
// Entity models: the server model instance of an entity built from its model and the models
// attached to its tags, bone poses on demand, tags as world positions and frames, geometry on an
// entity's bounds, the game's shared random generator and a few small game helpers.
#include <cstdint>

#include "game/g_local.h"
#include "universal/com_matrix.h"

struct DObjAnimMat;
struct TraceResults;

enum : int {
    SPECIES_DOG = 1,
    SPECIES_MISSILE_TARGET_3 = 3,
    MAX_DOBJ_MODELS = 32,
};

void G_UpdateEntityDObj(game_entity_t *ent);
void G_RestoreEntityDObj(game_entity_t *ent);
bool G_EntAttach(game_entity_t *ent, const char *modelName, unsigned int tagName, bool ignoreCollision);
bool G_EntDetach(game_entity_t *ent, const char *modelName, unsigned int tagName);
void G_EntDetachAll(game_entity_t *ent);
void G_FreeEntityDObj(game_entity_t *ent);
// The tree the entity animates through: a player's client info's, else its own; null when none.
XAnimTree_s *G_GetEntityAnimTree(const game_entity_t *ent);
// Advances the instance's animation one server frame; with notify the note tracks passed are
// raised on the entity and each is handed to the callback with its note name.
void G_UpdateEntityAnimation(game_entity_t *ent, bool notify, void (*callback)(game_entity_t *ent, unsigned int note));

void G_DObjCalcPose(game_entity_t *ent, const uint32_t *partBits);
void G_DObjCalcBone(game_entity_t *ent, int boneIndex);
const DObjAnimMat *G_DObjGetLocalTagMatrix(game_entity_t *ent, unsigned int tagName);
int G_DObjGetWorldTagMatrix(game_entity_t *ent, unsigned int tagName, mat4x3_t out);
int G_DObjGetWorldTagPos(game_entity_t *ent, unsigned int tagName, vec3_t out);
const DObjAnimMat *G_DObjGetLocalBoneMatrix(game_entity_t *ent, int boneIndex);
void G_DObjGetWorldBoneMatrix(game_entity_t *ent, int boneIndex, mat4x3_t out);
void G_DObjGetWorldBonePos(game_entity_t *ent, int boneIndex, vec3_t out);
// The axis (forward, left, up) of a bone matrix, scaled by its weight.
void G_BoneMatrixToAxis(const DObjAnimMat *mat, vec3_t axis[3]);

void G_EntityCentroid(const game_entity_t *ent, vec3_t out);
void G_EntityPointInBounds(const game_entity_t *ent, float fx, float fy, float fz, vec3_t out);
void G_EntityNearestFaceCenter(const game_entity_t *ent, const vec3_t point, vec3_t out);

enum : int {
    VEHICLE_TRACE_BONE_CONTENTS = -1, // every surface of the vehicle's own models
};
constexpr float VEHICLE_TRACE_BONE_LENGTH = 500.0f;

// The line 500 units along the forward axis of the gunner's flash tag of the barrel that fires
// (its second tag once barrelIndex is not 0) against the vehicle's own model; fraction 1 when
// clear, or when the model or the tag is missing.
void G_VehicleTraceBone(game_entity_t *ent, TraceResults *results, int gunner);

// The next entity after `from` (or from the first) in use whose script-string member holds value.
game_entity_t *G_FindByStringField(game_entity_t *from, uint16_t game_entity_t::*field, unsigned int value);
// Stores the handle in the field, moving the caller's reference into it.
void G_SetEntityStringTransfer(uint16_t *field, unsigned int handle);

bool G_IsDogEntity(const game_entity_t *ent);
bool G_IsSpeciesDog(int species);
bool G_IsSpeciesNotDog(int species);
bool G_IsSpeciesMissileTarget(int species);

void G_SeedRandom(uint32_t seed);
uint32_t *G_GetRandomSeed();
int G_Random();
float G_RandomFloat();
float G_CRandomFloat();
float G_RandomFloatRange(float min, float max);
int G_RandomIntRange(int min, int max);
int G_QuantizeUnitFloat(float value);

void G_AxisFromPaddedMatrix(const float matrix[3][4], vec3_t axis[3]);
void G_StrdupHunk(const char **out, const char *text);
void G_RegisterVehicleCollisionDvar();
