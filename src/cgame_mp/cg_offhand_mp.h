#pragma once
// The off-hand part of the HUD: per slot the row of grenade icons, the count and the slot name,
// the highlight of the selected off-hand weapon with its flash after a change; the client game's
// selected off-hand weapon; and the pull-back and throw reactions of off-hand entity events.
#include "bgame/bg_weapon_value.h"
#include "cgame_mp/cg_newDraw_mp.h"

struct centity_t;
struct player_state_t;

enum : int {
    OFFHAND_SLOT_NONE = 0,
    OFFHAND_SLOT_COUNT = 5,
};

int CG_GetOffhandSlotAmmo(const player_state_t *ps, int slot);
Weapon CG_GetOffhandSelection(int localClientNum);
void CG_SetOffhandSelection(int localClientNum, Weapon weapon);
void CG_UpdateOffhandSelection(int localClientNum);
// Forgets the selection and its flash (client-game start and shutdown).
void CG_ClearOffhandSelection(int localClientNum);

void CG_DrawOffhandIcons(int localClientNum, const rectDef_s *rect, const float *colour, int slot);
void CG_DrawOffhandHighlight(int localClientNum, const rectDef_s *rect, const float *colour,
                             const Material *material, int slot);
void CG_DrawOffhandCount(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                         const float *colour, int textStyle, int slot);
void CG_DrawOffhandName(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                        const float *colour, int textStyle, int slot);

void CG_PlayOffhandPullbackSound(int localClientNum, const centity_t *cent, Weapon weapon, bool isLocalPlayer);
void CG_PlayOffhandThrowEvent(int localClientNum, const centity_t *cent, Weapon weapon, bool firstPerson);
