#pragma once
// What player movement asks of the game physics before it is built: the swept box of every
// player trace, handed to the physics world's box query.
#include "universal/q_shared.h"

// No physics world answers the query yet; movement relies on no result.
void Phys_NotifySweptBox(const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs, int contentMask);
