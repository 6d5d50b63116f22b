#pragma once
// The HUD's hints and prompts: the cursor hint at the crosshair with its fade, the hold-breath and
// airburst prompts, the mantle, hatch and mount prompts, the turret placement prompt, the
// invalid-command hint and the war-mode flag status.
#include "bgame/bg_weapon_value.h"
#include "cgame_mp/cg_newDraw_mp.h"

struct Material;

enum : int {
    HINT_SEAT = 2,
    HINT_ACTIVATE = 3,
    HINT_HEALTH = 4,
    HINT_SPECTATOR = 5,
    HINT_WEAPON = 7,
    // Hint kinds the client game holds a material for.
    CG_HINT_MATERIALS = 8,
    // Config strings 392 to 487 hold the servers' hint texts.
    CS_HINTSTRINGS = 392,
    CG_MAX_HINTSTRINGS = 96,
};

// The client game's material of a hint kind; kinds outside the table are ignored.
void CG_SetCursorHintMaterial(int kind, Material *material);
// The cursor hint's latch and fade state (start and shutdown of the client game).
void CG_ClearCursorHint(int localClientNum);
// The hint text of config string CS_HINTSTRINGS + index, translated, with the use key put in;
// false (and an empty text) for an index outside 0..95 or an empty text.
bool CG_GetHintString(int localClientNum, int index, char *out, int size);

void CG_DrawCursorHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                       const float *colour, int textStyle);
void CG_DrawHoldBreathHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                           int textStyle);
// Id 311: the aimed weapon has at least two zoom levels (field-of-view steps above 0 that differ).
void CG_DrawHoldBreathZoomHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                               int textStyle);
bool CG_WeaponHasZoomSteps(Weapon weapon);
void CG_DrawAirburstHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale, int textStyle);
void CG_DrawMantleHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale, int textStyle);
void CG_DrawTurretPlacementHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                                int textStyle);
// Remote-control car prompts, ids 371 to 375.
void CG_DrawRcCarHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale, int textStyle,
                      int ownerDraw);
// Ids 364 and 365: the remote-missile and guided-missile prompts; 366 to 368 the read-outs.
void CG_DrawMissileHints(int localClientNum, const rectDef_s *rect, const Font *font, float textScale, int textStyle,
                         int ownerDraw);
// Overwrites the item colour's alpha with the blink.
void CG_DrawInvalidCmdHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                           float *colour, int textStyle);
// The index-th talking client's name and voice icon (ids 195 to 198).
void CG_DrawTalker(const rectDef_s *rect, const float *colour, int localClientNum, int index, const Font *font,
                   float textScale, int textStyle);
void CG_DrawWarStatus(int localClientNum, const rectDef_s *rect, float textX, float textY, const Font *font,
                      float textScale, const float *colour, int textStyle);
