#pragma once
// What a change of a client destructible piece's health shows: the stages it breaks through in
// order, the pristine model given up, and the hidden bones.
#include <cstdint>

#include "universal/q_shared.h"

struct centity_t;
struct Destructible;
struct DestructibleDef;
struct rigid_body;

// True when the piece's stage changed.
bool CG_DestructibleSetPieceHealth(centity_t *cent, const vec3_t dir, const vec3_t point, int piece, int health,
                                   int damage, int mod, bool refresh, bool impulse);
void CG_DestructibleBreakStage(centity_t *cent, int piece, int fromStage, int toStage, const vec3_t point,
                               const vec3_t dir, int mod);
// The shown model leaves the pristine one for the definition's model.
void CG_DestructibleReplacePristine(centity_t *cent, Destructible *record);
struct DestructibleStage;
// The entity's loop sound becomes the base piece stage's (fading in over 1000 ms), or none
// fading out over the given time.
void CG_DestructibleSetLoopSound(centity_t *cent, const DestructibleStage *stage, int noneFade);
// True when the entity's hidden bones changed.
bool CG_DestructibleRefreshHiddenBones(centity_t *cent);

// Burning: starting gives the first burning piece of a record its effect and starts the record's
// clock; stopping ends the piece's effect.
void CG_DestructibleBurn(int localClientNum, centity_t *cent, Destructible *record, int piece, bool start);
// 0 before the first burn, rising to 1 five seconds after it.
float CG_DestructibleBurnFraction(int localClientNum, const Destructible *record);
// The piece's first-stage bone; the transform is that tag's world pose, else the entity's.
unsigned int CG_DestructiblePieceTransform(int piece, const DestructibleDef *def, const centity_t *cent,
                                           vec3_t origin, vec3_t axis[3]);

// What the client entity code reads of a record.
int CG_DestructibleGetPieceCount(const Destructible *record);
bool CG_DestructibleHasPhysicsPieces(const Destructible *record);
uint32_t CG_DestructibleGetPieceXDoll(const Destructible *record, int piece);
// The physics world's static body, which "parent" constraints of a piece's doll hold on to.
rigid_body *Destructible_GetWorldBody();
// The piece flies off as a physics doll; 0 when it is at or past "phys_piecesSpawnDistanceCutoff"
// from the view or no doll can be had.
uint32_t CG_DestructibleLaunchPiece(centity_t *cent, int piece, unsigned int bone, const vec3_t point,
                                    const vec3_t dir, int mod);

// Shaking pieces: two slots of bone poses whose angular velocities the client entity code
// integrates; a record holds one slot while any of its pieces shakes.
enum : int {
    CG_DESTRUCTIBLE_POSE_SLOTS = 2,
    CG_DESTRUCTIBLE_POSE_BONES = 32,
};

struct DestructibleBonePose {
    uint16_t boneid; // script string
    int32_t piece;
    vec3_t baseAngles;
    vec3_t angles;
    vec3_t angles_vel;
};

struct DestructiblePose {
    DestructibleBonePose bones[CG_DESTRUCTIBLE_POSE_BONES];
    uint16_t count;
    uint16_t destructibleID; // record index + 1, 0 = free
};

// A "fake_shake" piece's bone takes the hit as angular velocity; nothing when no slot or bone
// entry is left.
void CG_DestructibleShakePiece(int localClientNum, centity_t *cent, int piece, const vec3_t point,
                               const vec3_t dir, int mod);
// Slot 1 or 2; null for any other number.
DestructiblePose *CG_GetDestructiblePose(int slot);
// The slot goes back and its record and entity lose it.
void CG_FreeDestructiblePose(int localClientNum, int slot);
void CG_ResetDestructiblePoses();
