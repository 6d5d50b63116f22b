#pragma once
// AI entities' animation states: the 47 named states with their categories, the toggle bit that
// makes a repeated state visible, the change test, the dogs' anim list and state handlers, and
// the actor prone blend. In the zombies mode the anim-state definitions play instead.
#include <cstdint>

#include "bgame/bg_animstate_defs.h"

struct XAnim_s;
struct XAnimTree_s;

enum : int {
    ACTOR_ANIMATION_COUNT = 47,
    DOG_ANIM_COUNT = 60,
};

// The prone record of an actor (flags A and B belong to the actor code).
struct actor_prone_info_t {
    uint8_t flagA;
    uint8_t flagB;
    uint8_t prone;
    int32_t startTime;
    int32_t blendDuration; // ms; negative while leaving the pose
};

typedef void *(*DogAnimAllocFn)(int size);

int Actor_GetAnimStateIndex(unsigned int name);
// Null for an index (toggle bit cleared) of 47 or more.
const char *Actor_GetAnimStateName(int animStateIndex);
const char *Actor_GetAnimStateCategoryName(int animStateIndex);
void Actor_GetAnimState(const entity_state_t *es, int *animState, int *animSubState);
void Actor_SetAnimState(entity_state_t *es, int animStateIndex, int animSubState);

bool BG_AnimStateNeedsApply(const XAnimTree_s *tree, const AnimStateApplied *applied, int stateWord);
void BG_UpdateEntityAnimState(int localClient, const entity_state_t *es, AnimStateInfo *info);
void BG_FinishEntityAnimState(int localClient, const entity_state_t *es, AnimStateInfo *info);
// The client's frame of an actor's or actor corpse's animation, on the model instance of entity
// es->number over info->tree: in the zombies mode the state of its aiType's anim-state definition,
// otherwise the dogs' state table for a dog. The snapshot's aiType, species and state words are
// checked first: a definition that is not loaded, an instance over another tree, a tree built over
// other animations than the ones the state names, or another species plays nothing. Needs the
// client's shared-game state set (bgs with its getDObj hook).
void BG_GetEntityAnimStateIndex(int localClient, const entity_state_t *es, AnimStateInfo *info);
XAnim_s *BG_GetDogAnims();
void BG_CreateDogAnims(DogAnimAllocFn alloc);
// Forgets the dogs' list and hands it back (null when none), for the owner of its allocator.
XAnim_s *BG_ClearDogAnims();
void BG_ShutdownEntityAnimStates();
// The run lean weights of a dog from its lean amount.
void BG_DogRunLeanWeights(float leanAmount, float *run, float *left, float *right);

bool BG_ActorProneIsActive(actor_prone_info_t *info, int time);
float BG_ActorProneFraction(actor_prone_info_t *info, int time);
