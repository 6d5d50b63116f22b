#pragma once
// Players linked to a tag of another entity: the body follows the tag, the tag's rotation
// carries the view along (by a fraction, or locked to the tag), the view clamp is centred on the
// tag and changes smoothly, and a link may blend into place with acceleration and deceleration.
#include "game/g_local.h"
#include "universal/com_matrix.h"

enum : int {
    LINK_FLAG_VIEW_LOCKED = 1 << 0,
    LINK_FLAG_OFFSET = 1 << 1,
    LINK_FLAG_WEAPON_VIEW = 1 << 2,
    LINK_FLAG_DELTA = 1 << 3,
};

void G_PlayerLinkClampInit(playerLinkViewClamp_t *clamp);
void G_PlayerLinkClampSetImmediate(playerLinkViewClamp_t *clamp);
// The fraction [0, 1] of a change that started at t0 (s) with the given acceleration, total and
// deceleration times (s), at the level time.
float G_LerpFractionAccelDecel(float accelTime, float totalTime, float decelTime, float t0);
// Advances the clamp and writes viewAngleClampBase and viewAngleClampRange around base (pitch, yaw).
void G_UpdatePlayerViewClamp(game_client_t *client, const float *baseAngles);
void G_InitPlayerLinkAngles(game_entity_t *ent);
bool G_PlayerLinkKeepsView(const game_entity_t *ent);
void G_UpdatePlayerLinkAngles(game_entity_t *ent, const mat4x3_t frame, float f);
void G_UpdatePlayerLinkOrigin(game_entity_t *ent, const mat4x3_t frame, float f);
// The frame's update of a player linked to a tag (ClientEndFrame).
void G_UpdatePlayerLink(game_entity_t *ent);
