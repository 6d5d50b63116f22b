#pragma once
// What the weapon code asks of the renderer, and the view queries and aim types its users take
// from here: the LOD scaling of a distance, which the renderer's LOD ramps give once its first
// view has set them.
#include "cgame/cg_view_queries.h"
#include <cstdint>

#include "bgame/bg_weapons.h"
#include "cgame/cg_bullet_aim.h"
#include "universal/q_shared.h"

// The renderer's LOD scale and bias of a kind (0 rigid, 1 skinned) applied to a distance; the
// distance as it is before any view has set them (always in a dedicated server) and for another
// kind.
float R_ScaleLodDist(float distance, int kind);
