#pragma once
// IK's window on the rest of the program: which model instances get IK, the bones IK needs from
// the skeleton evaluation, the entity facts IK reads (the server game's entities for server
// instances, the client game's records for client ones), the pre-IK matrices taken from the
// skeleton's local bone matrices and IK's result written back, and a collision cache with traces
// against it.
#include <cstdint>

#include "universal/q_shared.h"

struct DObj;
struct IKState;
struct WeaponDef;
struct WeaponVariantDef;

// Condition-word bits, one per predicate, in this order.
constexpr uint32_t IKCOND_FOLLOWED = 1u << 0;
constexpr uint32_t IKCOND_FLAGS_BIT3 = 1u << 1;
constexpr uint32_t IKCOND_FLAGS_BIT2 = 1u << 2;
constexpr uint32_t IKCOND_GROUND_FLAG = 1u << 3;
constexpr uint32_t IKCOND_FLAGS_BITS8AND9 = 1u << 4;
constexpr uint32_t IKCOND_SUPPORTED = 1u << 5;
constexpr uint32_t IKCOND_TERRAIN_DISABLED = 1u << 6;
constexpr uint32_t IKCOND_LEFT_HAND = 1u << 7;
constexpr uint32_t IKCOND_RIGHT_HAND = 1u << 8;
constexpr uint32_t IKCOND_MOVING = 1u << 9;
constexpr uint32_t IKCOND_SUPPORTED_BY_STATE = 1u << 10;

bool IKImport_IsIKEntity(DObj *obj);
void IKImport_AddIKPartBits(DObj *obj, uint32_t *partBits);
IKState *IKImport_GetDObjIKState(const DObj *obj);
void IKImport_SetDObjIKState(DObj *obj, IKState *state);
bool IKImport_FindBone(IKState *state, int ikBone);
bool IKImport_HasRequiredEndBones(const IKState *state);
// False (and the message reported) when a bone transform holds a NaN.
bool IKImport_GetBoneMatrixArrayLocalBones(IKState *state);
void IKImport_ApplyIKToSkeleton(IKState *state);
// Puts the saved root back when the pass stops before it writes anything.
void IKImport_RestoreRoot(IKState *state);
void IKImport_UpdateEntityTransform(IKState *state);
void IKImport_SetupCollisionCache(IKState *state);
void IKImport_UpdateCollisionCache(IKState *state);
bool IKImport_Trace(IKState *state, const float *start, const float *end, float radius, float *hitPoint,
                    float *hitNormal, int traceIndex, float *fraction, bool skipStart);

// Entity queries.
int32_t IKImport_GetEntityFlags(const IKState *state, int entityNum = -1);
int32_t IKImport_GetEntityFlags2(const IKState *state);
void IKImport_GetVelocity(IKState *state);
bool IKImport_GetBoneControllers(IKState *state);
int IKImport_GetActorNum(const IKState *state);
bool IKImport_IsPlayerEntity(const IKState *state);
bool IKImport_IsPlayer(const IKState *state);
bool IKImport_IsValidEntityNum(int entityNum);
int IKImport_GetTrajectoryType(const IKState *state);
const WeaponDef *IKImport_GetWeaponDef(const IKState *state);
const WeaponVariantDef *IKImport_GetWeaponVariantDef(const IKState *state);
// The weapon's left-hand offset and rotation; false without a weapon variant.
bool IKImport_GetWeaponHandOffsets(const IKState *state, float *offset, float *rotation);
bool IKImport_IsAIAllowed(IKState *state);
bool IKImport_StanceFlag(const IKState *state);
bool IKImport_IsSupported(const IKState *state);
bool IKImport_TerrainDisabled(const IKState *state);
bool IKImport_IsFollowedEntity(const IKState *state);
bool IKImport_IsMoving(IKState *state);
// The length of the velocity's horizontal part.
float IKImport_HorizontalSpeed(const IKState *state);
bool IKImport_HandAllowedByAnim(const IKState *state);
uint32_t IKImport_ComputeConditions(IKState *state);
// The generator of the state's side: the game's for server states.
int IKImport_Random(const IKState *state);

// Debug drawing.
void IK_DebugDrawLine(const float *from, const float *to, int colour);
void IK_DebugDrawAxis(const float m[4][4], float alpha);
void IK_DebugDrawBones(IKState *state);
