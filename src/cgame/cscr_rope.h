#pragma once
// The client script functions of the ropes.

// ropepulse(origin, inner radius, outer radius, inner damage, outer damage): an explosion's push
// on the ropes near the origin.
void CScr_RopePulse();
// ropegetposition(rope, fraction): the rope's point at the fraction (0 to 1) of its curve;
// undefined for a rope without particles.
void CScr_RopeGetPosition();
// getrope(name): the index of the rope the level names so, -1 for none.
void CScr_GetRope();
