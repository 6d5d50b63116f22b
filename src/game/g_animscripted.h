#pragma once
// Scripted animations: a script plays an animation on an entity and the animation's root motion
// moves the entity from an alignment point, blended in from where the entity stood.
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_entity.h"
#include "universal/q_shared.h"

struct game_entity_t;
struct actor_t;
struct DObj;
struct XAnimTree_s;
struct XAnim_s;

// The entity's scripted-animation record, from the script memory tree while the animation runs.
struct scr_animscripted_t {
    vec3_t axis[3]; // the start frame
    vec3_t origin;
    vec3_t originBlend;
    vec3_t originBlendStep;
    vec3_t anglesBlend;
    vec3_t anglesBlendStep;
    uint16_t anim; // 0: none
    uint16_t rootAnim;
    uint8_t started;
    uint8_t groundMode; // 1: kept on the ground
    uint16_t groundBlendAnim;
    int32_t startTime;
    int32_t blendDuration;
    float groundHeight;
    float groundLerp; // below 0: follow the ground-blend animation's weight
    float groundOffsets[2]; // pitch, roll
};
static_assert(sizeof(scr_animscripted_t) == 128);

enum : int {
    ANIMSCRIPTED_MODE_NORMAL = 0,
    ANIMSCRIPTED_MODE_DEATHPLANT = 1,
};

// The entity's animation tree; the script error naming the entity when it has none.
XAnimTree_s *G_GetEntAnimTree(game_entity_t *ent);

void G_AnimScripted_Start(game_entity_t *ent, const vec3_t origin, const vec3_t angles, unsigned int anim,
                          unsigned int rootAnim, int mode, float blendTime, float lerpTime);
// The frame's motion step of an entity playing a scripted animation.
void G_AnimScripted_Think(game_entity_t *ent);
void G_AnimScripted_Place(game_entity_t *ent, const XAnim_s *anims, unsigned int anim, const vec3_t origin,
                          const vec3_t angles);
void G_AnimScripted_SetWeights(actor_t *actor, DObj *obj, XAnimTree_s *tree, unsigned int anim,
                               unsigned int rootAnim, float blendTime);
void G_AnimScripted_BlendOrigin(vec3_t origin, vec3_t blend, const vec3_t step, int startTime, int duration);
void G_AnimScripted_BlendAngles(vec3_t angles, vec3_t blend, const vec3_t step);
// Returns the record to the script memory tree and clears the entity's pointer.
void G_AnimScripted_Free(game_entity_t *ent);

// The script methods "animscripted" (also "animscriptedskiprestart"), "animrelative" and
// "stopanimscripted".
void ScrCmd_animscripted(scr_entref_t entref);
void ScrCmd_animscriptedskiprestart(scr_entref_t entref);
void ScrCmd_animrelative(scr_entref_t entref);
void ScrCmd_stopanimscripted(scr_entref_t entref);
