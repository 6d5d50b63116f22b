#pragma once
// The four directional-pad action slots of the HUD: which slots can be used and which are lit,
// their common fade, and the owner draws of the slots, their backgrounds, highlights and the
// carousel prompt.
#include "cgame_mp/cg_newDraw_mp.h"

struct CgameGlobals;

enum : int {
    ACTIONSLOTS_NUM = 4,
    ACTIONSLOTTYPE_DONOTHING = 0,
    ACTIONSLOTTYPE_SPECIFYWEAPON = 1,
    ACTIONSLOTTYPE_ALTWEAPONTOGGLE = 2,
    ACTIONSLOTTYPE_NIGHTVISION = 3,
};

// Slots outside 0..3 and unknown slot types are not usable and not lit.
bool CG_IsActionSlotUsable(int localClientNum, int slot);
bool CG_IsActionSlotLit(int localClientNum, int slot);
float CG_GetActionSlotsFade(const CgameGlobals *cgameGlob, int localClientNum);

// The icon rectangle of a slot for a d-pad icon ratio (0 square, 1 2:1, 2 4:1); false for a slot
// outside 0..3.
bool CG_ActionSlotIconRect(float x, float y, float w, float h, int slot, int ratio, rectDef_s *out);

void CG_DrawActionSlot(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                       const float *colour, int textStyle, int slot);
void CG_DrawActionSlotsBackground(int localClientNum, const rectDef_s *rect, const float *colour,
                                  const Material *material);
void CG_DrawActionSlotBackground(int localClientNum, const rectDef_s *rect, const float *colour,
                                 const Material *material, int slot);
void CG_DrawActionSlotHighlight(int localClientNum, const rectDef_s *rect, const float *colour,
                                const Material *material, int slot);
void CG_DrawActionSlotCarousel(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                               const float *colour, int textStyle);
// The menus' view of the action slots: their fade ("dpad") and whether a slot is usable.
float CG_GetDpadFade(int localClientNum);
bool CG_ActionSlotIsUsable(int localClientNum, int slot);
