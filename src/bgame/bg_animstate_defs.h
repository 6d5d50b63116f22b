#pragma once
// Anim-state definitions: per AI type, "animstatedefs/<aiType>.asd" names states, each with
// sub-states bound to anims of the AI's anim tree. Entities pick theirs through the low byte of
// their aiType; the entity state's state and sub-state words select the anim played.
#include <cstdint>

#include "bgame/bg_entity_state.h"

struct XAnim_s;
struct XAnimTree_s;

enum : int {
    MAX_ANIMSTATES = 256,
    MAX_ANIMSUBSTATES = 64,
    MAX_ANIMSTATEDEFS = 8,
    MAX_AITYPES = 255,
    ANIM_STATE_TOGGLEBIT = 0x100,
    ANIMSTATEDEF_MAX_NAME_CHARS = 44,
};

enum : uint8_t {
    ANIMSTATE_FLAG_RESTART = 0x1,
    ANIMSTATE_FLAG_ALIASED = 0x2,
    ANIMSTATE_FLAG_MISSING_LEGS = 0x4,
};

// Results of the index queries scripts drive.
enum : int {
    ANIMSTATE_ERR_STATE_NOT_FOUND = -2,
    ANIMSTATE_ERR_STATE_INDEX = -3,
    ANIMSTATE_ERR_ALIAS_NOT_FOUND = -4,
    ANIMSTATE_ERR_SUBSTATE_INDEX = -5,
};

struct AnimSubState {
    uint16_t animIndex;
    uint16_t alias; // script string; 0 unless the state is aliased
};

struct AnimState {
    uint16_t name;   // script string, lower case
    uint16_t notify; // script string, "done" by default
    uint8_t flags;
    uint8_t size;
    AnimSubState *subStates;
};

struct AnimStateDef {
    XAnim_s *anims;
    uint16_t aiType; // script string; 0: an unused precache slot
    uint16_t size;
    AnimState *states;
};

// What a side last applied to one entity: the flag and the state word (toggle bit included).
struct AnimStateApplied {
    int32_t applied;
    int32_t stateWord;
};

struct AnimStateInfo {
    XAnimTree_s *tree;
    AnimStateApplied applied;
};

typedef void *(*AnimStateDefAllocFn)(int size);

int BG_PrecacheAnimStateDef(int aiTypeIndex, XAnim_s *anims, const char *aiTypeName);
void BG_LoadAnimStateDefs(AnimStateDefAllocFn animStateDefAlloc);
void BG_AnimStateDef_Load(AnimStateDefAllocFn alloc, AnimStateDef *def);
// Parses the def's file into the scratch tables; BG_AnimStateDef_ParseBuffer is the same on text
// already in memory, named path in its errors.
void BG_AnimStateDef_Parse(AnimStateDef *def);
void BG_AnimStateDef_ParseBuffer(AnimStateDef *def, const char *text, const char *path);
void BG_FreeAnimStateDefs();
// The precache record of an aiType index, null when none.
AnimStateDef *BG_GetAnimStateDefForAiType(int aiTypeIndex);

AnimStateDef *BG_AnimStateDef_Get(const entity_state_t *es);
XAnim_s *BG_AnimStateDef_GetAnimsForEntity(const entity_state_t *es);
unsigned int BG_AnimStateDef_GetAiType(const entity_state_t *es);
// Whether the entity's definition, state and sub-state all exist.
bool BG_AnimStateDef_IsValidState(const entity_state_t *es);
int BG_AnimStateDef_GetAnimIndex(const entity_state_t *es);
bool BG_AnimStateDef_HasFlag(const entity_state_t *es, uint8_t flag);
bool BG_AnimStateDef_IsMissingLegs(const entity_state_t *es);
unsigned int BG_AnimStateDef_GetNotify(const entity_state_t *es);
unsigned int BG_AnimStateDef_GetStateName(const entity_state_t *es);
int BG_AnimStateDef_GetSubState(const entity_state_t *es);
float BG_AnimStateDef_GetCurrentAnimTime(const entity_state_t *es, const XAnimTree_s *tree);
int BG_AnimStateDef_GetAnimAt(const entity_state_t *es, int stateIndex, int subStateIndex, int *animIndex);
int BG_AnimStateDef_FindState(const entity_state_t *es, unsigned int name);
int BG_AnimStateDef_GetSubStateCount(const entity_state_t *es, unsigned int name);
int BG_AnimStateDef_ChooseSubState(const entity_state_t *es, int stateIndex, unsigned int alias, int subStateIndex,
                                   int32_t *pHoldrand);
void BG_AnimStateDef_GetNames(const entity_state_t *es, unsigned int *aiType, unsigned int *stateName,
                              unsigned int *alias);

void BG_AnimStateDef_PlayAnim(const entity_state_t *es, int localClient, AnimStateApplied *applied, int stateWord);
void BG_AnimStateDef_Update(int localClient, const entity_state_t *es, AnimStateInfo *info);
