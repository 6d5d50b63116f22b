#pragma once
// Building the clip map from the lumps of the loaded BSP: outside fast-file mode, on the main
// thread, while a map starts. Every step copies what it keeps into hunk memory, because the BSP
// image is unloaded once the map has started; every limit met is a drop error.
// A fast file's clip map is checked in place with the same checks.
#include "qcommon/cm_local.h"

enum : int {
    // The deepest a map's node tree may be and a leaf's brush tree is built, so that the
    // recursive walks of traces fit the stacks of every thread that traces.
    CM_MAX_TREE_DEPTH = 1024,
};

void CM_LoadMapFromBsp(const char *name, bool usesVisibility);
// Refuses (a drop error) a fast file's clip map, loaded into `cm`, whose indices, ranges, trees
// or geometry the traces could not walk safely: the checks and texts of the BSP road.
void CM_ValidateClipMap();

// The drop error of a limit met while loading: "<what> exceeded (<value> <= <limit>)".
void CMod_LimitExceeded(const char *what, int64_t value, int64_t limit);

// Leaf-brush trees (cm_leafbrushnodes.cpp). The nodes of one map load come from a pool that
// hands them out one after the other; node indices start at 1.

// The pool while it lives: the nodes of CMod_LoadBrushRelated.
class LeafBrushNodePool {
public:
    LeafBrushNodePool();
    ~LeafBrushNodePool();
    LeafBrushNodePool(const LeafBrushNodePool &) = delete;
    LeafBrushNodePool &operator=(const LeafBrushNodePool &) = delete;
};

LeafBrushNode *CMod_AllocLeafBrushNode();
int CMod_LeafBrushNodeIndex(const LeafBrushNode *node);
// Copies the pool's nodes into the clip map (element 0 stays an empty node).
void CMod_CopyLeafBrushNodes();

// The worth of splitting a brush list on an axis at *value, which it moves to the middle of the
// empty gap around the split.
float CMod_PartitionScore(const uint16_t *leafBrushes, int numLeafBrushes, int axis, const vec3_t mins,
                          const vec3_t maxs, float *value);
// Builds the tree of a brush list (rewritten so each node's brushes are one run); the node made
// at CM_MAX_TREE_DEPTH is a leaf.
LeafBrushNode *CMod_PartionLeafBrushes_r(uint16_t *leafBrushes, int numLeafBrushes, const vec3_t mins,
                                         const vec3_t maxs, int depth = 1);
// The brush tree and bounds of a leaf or model.
void CMod_LoadLeafBrushNodes(CollisionLeaf *leaf, uint16_t *leafBrushes, int numLeafBrushes);

// Layered-material technique names (cm_layeredmaterials.cpp).

struct LitTechniqueRow {
    const char *name;
    const char *prefix; // null for the unlit rows
    const char *code;
};

// The row of a technique-set name; null when it is not in the table.
const LitTechniqueRow *CMod_FindLitTechnique(const char *name);
// The technique-set names the loaded BSP's layered materials need, sorted and joined with "|"; a
// zone block (category TRACK_COLLISION_MISC) the caller frees.
char *CMod_LayeredTechniqueNames();
// The conversion library's path under the development game folder; false unless the folder is an
// absolute path (the library is never looked for relative to the working folder).
bool CMod_ConversionLibraryPath(const char *gameDir, char *path, int size);
// Hands those names to the conversion library of the development set-up.
void CMod_ConvertLayeredMaterials();
