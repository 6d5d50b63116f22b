#pragma once
// What the model-instance registry, the world traces and the game's poses ask of the skeleton
// cache and the model traces before the animation system offers them: forgetting an instance's
// computed bones, the contents test of an instance's models, the skeleton of an instance (here
// the models' base pose: no animation moves a bone), the bones the traces need, the line trace
// against the models' hit-trace geometry, and the hit-box trace, which hits nothing until the
// bones' hit boxes are traced.
#include <cstdint>

#include "xanim/dobj.h"

struct TraceResults;

// The instance's lock must be held. Keeps the time stamp and the matrix buffer.
void DObjSkelClear(DObj *obj);

// True when one of the instance's models has contents that meet the mask.
bool DObjHasContents(const DObj *obj, int contents);
// Makes the skeleton's matrices of the bones in partBits (and their parents) final; the
// instance's skeleton memory must be attached.
void DObjCalcSkel(const DObj *obj, const uint32_t *partBits);
const DObjAnimMat *DObjGetSkelMat(const DObj *obj);
// Whether every bone in partBits is final.
bool DObjSkelAreBonesUpToDate(const DObj *obj, const uint32_t *partBits);
void DObjTracelinePartBits(const DObj *obj, uint32_t *partBits);
void DObjGeomTracelinePartBits(const DObj *obj, int contents, uint32_t *partBits);
// Model-space segment against the posed models; a hit nearer than the trace's fraction lowers it.
void DObjTraceline(const DObj *obj, const float *start, const float *end, const void *priorityMap,
                   TraceResults *trace);
void DObjGeomTraceline(const DObj *obj, const float *start, const float *end, int contents, TraceResults *trace);
