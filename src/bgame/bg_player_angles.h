#pragma once
// A player's body angles: the legs lag behind the view and swing into place, the torso follows
// faster, and the back, neck and head share the rest of the pitch, yaw and lean roll through the
// aim blend the model shows.
#include "bgame/bg_state.h"

enum : int {
    PRONE_BLEND_MAX_MSEC = 500,
};

// Moves angle toward dest; swinging starts past swingTol and the angle never trails by more than
// clampTol.
void BG_SwingAngle(int *swinging, float dest, float swingTol, float clampTol, float speed, float *angle);
void BG_PlayerAngles(clientinfo_t *ci, const entity_state_t *es);
void BG_ComputeAimBlend(const clientinfo_t *ci, const entity_state_t *es, aim_blend_t *out);
void BG_UpdateAimBlend(const entity_state_t *es, clientinfo_t *ci, int dt);
