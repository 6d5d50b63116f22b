#pragma once
// The icons above players' heads: the script's icon, the "you" marker of the kill camera, the
// connection-problem icon and the talking icon.
struct centity_t;
struct Material;

void CG_DrawPlayerHeadIcon(const centity_t *cent, int localClientNum, const Material *material, float size,
                           float heightOffset, bool constantSize, bool asWaypoint);
void CG_DrawPlayerHeadIcons(const centity_t *cent, int localClientNum);
void CG_DrawAllPlayerHeadIcons(int localClientNum);
