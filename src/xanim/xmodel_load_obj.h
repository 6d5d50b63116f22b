#pragma once
// Loose model files: "xmodel/%s" (version 64: header, LODs, hit-trace surfaces, bone boxes),
// "xmodelparts/%s" (version 64: the bone hierarchy and base pose) and "xmodelpieces/%s"
// (version 1: a model assembled from other models). Every loader prints an "ERROR:" line and
// returns null for a file it refuses.
#include <cstdint>

#include "xanim/xmodel.h"

XModel *XModelLoad(const char *name, XModelAllocFn alloc, XModelAllocFn allocColl);
// Adds its allocations to the model's memoryBytes.
XModelSkeleton *XModelSkeletonLoad(const char *name, XModel *model, XModelAllocFn alloc);
XModelPieces *XModelPiecesLoad(const char *name, XModelAllocFn alloc);

// The same from the bytes of a file already read, version first.
XModel *XModelLoadFile(const char *name, const uint8_t *data, int len, XModelAllocFn alloc, XModelAllocFn allocColl);
XModelSkeleton *XModelSkeletonLoadFile(const char *name, const uint8_t *data, int len, XModel *model,
                                       XModelAllocFn alloc);
XModelPieces *XModelPiecesLoadFile(const char *name, const uint8_t *data, int len, XModelAllocFn alloc);

// The model's bone fields taken from a skeleton.
void XModelCopySkeleton(XModel *model, const XModelSkeleton *skeleton);
