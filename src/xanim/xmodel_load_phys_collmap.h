#pragma once
// Physics collision maps of loose models: "collmaps/%s", a level-editor map in text ("xqmap"
// version 4) whose first entity holds boxes, cylinders and convex brushes. One map is built for
// the whole model and one for every bone the file names.
#include "xanim/xmodel.h"

// Fills the model's collmapCount, collmaps and the bones' collmapIndex; a missing file leaves
// the model without collision maps.
void XModelLoadPhysCollmap(const char *collmapName, XModelAllocFn alloc, XModel *model, const char *modelName);
// The same over the zero-terminated text of the file at path.
void XModelLoadPhysCollmapText(const char *path, const char *text, XModelAllocFn alloc, XModel *model,
                               const char *modelName);

// The map of boneName (0: the model-wide map) with geomCount shapes, the file's brushes carried
// into the bone's frame by boneTransform when given; null when the map fails.
CollmapGeomList *ParsePhysicsCollMap(const char **cursor, const char *fileName, int geomCount, unsigned int boneName,
                                     const DObjAnimMat *boneTransform, XModelAllocFn alloc);
// Checks a key/value pair of an entity; the value is read from the key's line.
bool SkipEpair(const char *key, const char **cursor);
