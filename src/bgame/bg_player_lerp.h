#pragma once
// The per-frame driver of a player's model animation: the legs and torso lerp frames follow the
// entity state's animation numbers, blend into each new animation, and play at a rate that
// follows how fast the player really moves, so that feet do not slide.
#include "bgame/bg_state.h"

struct XAnimTree_s;

void BG_PlayerAnimation(int localClient, const entity_state_t *es, clientinfo_t *ci, const vec3_t origin,
                        const vec3_t viewAngles);
void BG_SetLerpFrameAnimation(int newAnimation, lerp_frame_t *frame, int localClient, clientinfo_t *ci,
                              const entity_state_t *es);
void BG_RunLerpFrameRate(clientinfo_t *ci, lerp_frame_t *frame, int localClient, int newAnimation,
                         const entity_state_t *es, const vec3_t origin, const vec3_t viewAngles);
void BG_ClearFinishedLerpFrame(lerp_frame_t *frame, const XAnimTree_s *tree);
bool BG_IsSlideMoveType(const clientinfo_t *ci);
