#pragma once
// Static models: the placed models of a map that never move ("misc_model" entities) collide
// through their models' hit-trace surfaces rather than through brushes. Loading makes one record
// per such entity of the BSP's entity text whose model has those surfaces; the traces through
// the world sectors test each record in the model's own space (the offset from its origin
// projected on its axes and divided by its scale).
#include "qcommon/cm_traceresults.h"

struct XModel;

// The records of the loaded BSP's entities (cm.staticModelList, cm.numStaticModels).
void CM_LoadStaticModels();
// Places the named model; false (and no record) for a model that cannot be found or has no
// hit-trace surfaces, and for a placement that is not finite. A model without a name or with
// scale 0 is a drop error.
bool CM_CreateStaticModel(ClipStaticModel *staticModel, const char *name, const vec3_t origin, const vec3_t angles,
                          float scale);
// The segment against one static model: a hit nearer than the trace's fraction lowers it, marks
// the world entity and the static model as hit, and gives the normal in world space.
void CM_TraceStaticModel(ClipStaticModel *staticModel, TraceResults *trace, const vec3_t start, const vec3_t end,
                         int contentmask);
// True when the model does not block the segment.
bool CM_SightTraceStaticModel(const ClipStaticModel *staticModel, const vec3_t start, const vec3_t end,
                              int contentmask);
XModel *CM_XModelPrecache(const char *name);
