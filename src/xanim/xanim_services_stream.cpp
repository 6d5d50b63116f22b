#include "xanim/xanim_services_stream.h"

XAnimTree_s *XAnimCreateTree(XAnim_s *anims, XAnimAllocFn alloc)
{
    // No animation is loaded in this build, so no tree can be made over one.
    (void)anims;
    (void)alloc;
    return nullptr;
}

void XAnimFreeTree(XAnimTree_s *tree, XAnimFreeFn free)
{
    (void)tree;
    (void)free;
}
