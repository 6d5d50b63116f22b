#pragma once
// Animation trees as the common layer creates them over a caller's allocator.

struct XAnim_s;
struct XAnimTree_s;

typedef void *(*XAnimAllocFn)(int size);
typedef void (*XAnimFreeFn)(void *p, int size);

// A tree over the animations; null without animations.
XAnimTree_s *XAnimCreateTree(XAnim_s *anims, XAnimAllocFn alloc);
void XAnimFreeTree(XAnimTree_s *tree, XAnimFreeFn free);
