#pragma once
// Highlights over enemies while the player looks through a remote camera or a targeting device:
// a picture centred on each target that scales with distance.
struct Material;

enum : int {
    CG_HIGHLIGHT_ENEMIES = 335,
    CG_HIGHLIGHT_ENEMIES_ALT = 410,
    CG_HIGHLIGHT_FLAGGED = 409,
    CG_HIGHLIGHT_OWN = 391,
};

// Whether the highlights of that owner-draw id show this frame.
bool CG_HighlightsAllowed(int localClientNum, int ownerDraw);
// The highlight's size for a target at that distance (the field of view must be positive).
float CG_HighlightSize(float distance, float fovX);

void CG_DrawEnemyHighlights(int localClientNum, const Material *material, const float *colour);
void CG_DrawFlaggedPlayerHighlights(const float *colour, int localClientNum, const Material *material);
void CG_DrawOwnHighlight(int localClientNum, const float *colour, const Material *material);
