/*
 * Chained calls gather collision primitives in a vector, and Params then points the trace options
 * at that vector's storage.
 */
#include "support/prim_list_builder.h"

#include "universal/assertive.h"

PrimListBuilder &PrimListBuilder::Brush(int brushIndex)
{
    // The cast turns a negative index into a huge unsigned one, so one comparison checks both ends
    // of the range.
    ASSERT(static_cast<uint32_t>(brushIndex) < cm.info.numBrushes);
    CollisionPrim prim;
    prim.type = COL_BRUSH;
    prim.brush = &cm.info.brushes[brushIndex];
    m_prims.push_back(prim);
    return *this;
}

PrimListBuilder &PrimListBuilder::Partition(int aabbTreeIndex)
{
    ASSERT(static_cast<uint32_t>(aabbTreeIndex) < cm.aabbTreeCount);
    // Only a node without children is accepted.
    ASSERT(!cm.aabbTrees[aabbTreeIndex].childCount);
    CollisionPrim prim;
    prim.type = COL_PARTITION;
    prim.aabbTree = &cm.aabbTrees[aabbTreeIndex];
    m_prims.push_back(prim);
    return *this;
}

const IgnoreEntParams *PrimListBuilder::Params(uint32_t contentmask)
{
    IgnoreEntParams_InitWithBase(&m_params, contentmask);
    // Taken anew on each call, because adding a primitive may have moved the vector's storage.
    m_params.prims = m_prims.data();
    m_params.primCount = static_cast<int32_t>(m_prims.size());
    return &m_params;
}
