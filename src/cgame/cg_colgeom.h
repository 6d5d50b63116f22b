#pragma once
// The client game's cached collision-geometry visitor: room for 300 geometries inside itself
// and a one-entry cache of its last box and contents. The vehicle and physics code of the client
// ask it which world brushes and partitions lie near a moving body (update_box).
#include "physics/phys_colgeom_visitor.h"

enum : int {
    CG_COLGEOM_VISITOR_MAX = 300,
};

using cg_colgeom_visitor_t = colgeom_visitor_inlined_t<CG_COLGEOM_VISITOR_MAX>;
