#pragma once
// Primitive lists of trace options (IgnoreEntParams) over the loaded clip map: brushes and the
// AABB-tree nodes of triangle partitions, by index, in the order added.
#include <cstdint>
#include <vector>

#include "qcommon/cm_traceresults.h"

class PrimListBuilder {
public:
    PrimListBuilder &Brush(int brushIndex);
    // A node of cm.aabbTrees that names one partition.
    PrimListBuilder &Partition(int aabbTreeIndex);
    // The options with the list; they point into the builder, which must outlive them unchanged.
    const IgnoreEntParams *Params(uint32_t contentmask = ~0u);

private:
    std::vector<CollisionPrim> m_prims;
    IgnoreEntParams m_params;
};
