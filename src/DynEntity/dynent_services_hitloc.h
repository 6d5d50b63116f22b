#pragma once
// What the ragdolls ask of the client dynamic entities before their impacts are built: the bone
// tag of a hit location.

// The script string of the hit location's bone tag; false (tag 0) when it has none.
bool HitLoc_GetBoneTag(int hitLoc, unsigned int *tag);
