#pragma once
// Impact-mark fragments: a mark's oriented box cut against the geometry it lands on (world
// surfaces, brush entities and glass, or static models, animated models and the view model), the
// surviving polygons handed back in batches of fragment triangles and points, each batch in the
// space of what it lies on; and the world box queries that find surfaces and static models in a
// box through the cell tree and the cells' AABB trees. The fragment records are the effects
// system's, which keeps them as its marks.
#include <cstdint>

struct DObj;
struct DObjAnimMat;
struct FxMarkPoint;
struct FxMarkTri;
struct GfxBrushModel;
struct GfxSurface;
struct Material;
struct cpose_t;

using MarkFragmentTri = FxMarkTri;
using MarkFragmentPoint = FxMarkPoint;

// GfxMarkContext::modelTypeAndSurf: the type in the top two bits, a surface or submodel index in
// the low six.
enum : uint8_t {
    MARK_MODEL_TYPE_MASK = 0xC0,
    MARK_MODEL_TYPE_WORLD_BRUSH = 0x00,
    MARK_MODEL_TYPE_WORLD_MODEL = 0x40,
    MARK_MODEL_TYPE_ENT_BRUSH = 0x80,
    MARK_MODEL_TYPE_ENT_MODEL = 0xC0,
    MARK_MODEL_VIEWMODEL = 0x20,
    MARK_MODEL_MASK_ENTMDL_INDEX = 0x1F,
    MARK_MODEL_SURF_MASK = 0x3F,
};

// What a fragment triangle lies on and how it is lit.
struct GfxMarkContext {
    uint8_t lmapIndex; // 31 none; on animated models the bone index within its model
    uint8_t primaryLightIndex;
    uint8_t reflectionProbeIndex;
    uint8_t modelTypeAndSurf;
    uint16_t modelIndex; // entity number, static-model index or glass id; 0 for the world
};
static_assert(sizeof(GfxMarkContext) == 6);

enum : int {
    MARK_FRAGMENTS_AGAINST_BRUSHES = 0,
    MARK_FRAGMENTS_AGAINST_MODELS = 1,
    MARK_MAX_CLIP_PLANES = 11,
    // A triangle cut by every clip plane.
    MARK_MAX_POLY_POINTS = 3 + MARK_MAX_CLIP_PLANES,
    MARK_MAX_SMODELS = 32,
    MARK_MAX_SCENE_DOBJS = 32,
    MARK_MAX_BRUSH_MODELS = 32,
    MARK_MAX_VIEWMODEL_DOBJS = 1,
    MARK_MAX_WORLD_SURFS = 256,
    MARK_MAX_GLASS_PIECES = 8,
    // Surfaces of a static model that marks reach (the context keeps six bits of surface).
    MARK_MAX_SMODEL_SURFS = 64,
    MARK_DECAL_SORT_KEY = 24,
};

enum : uint32_t {
    MTL_GAMEFLAG_LIGHTMAP_MARK = 0x2,
    MTL_GAMEFLAG_NO_MARKS = 0x4,
    MTL_GAMEFLAG_REFLECTION_MARK = 0x10,
};

// Called once per batch of at least one triangle; origin and texCoordAxis are the mark's origin
// and axis[1] in the batch's space. The buffers are reused after it returns.
using MarkFragmentsCallback = void (*)(void *userData, int triCount, const MarkFragmentTri *tris, int pointCount,
                                       const MarkFragmentPoint *points, const float origin[3],
                                       const float texCoordAxis[3]);

struct MarkInfoDObj {
    DObj *dobj;
    const cpose_t *pose;
    uint16_t entityNumber;
};

struct MarkInfoBrushModel {
    const GfxBrushModel *brushModel;
    const cpose_t *pose;
    uint16_t entityNumber;
};

// One request and the working state of its search; the caller's, for one R_MarkFragments.
struct MarkInfo {
    float origin[3];
    float localOrigin[3];
    float localTexCoordAxis[3];
    float axis[3][3];
    float radius;
    Material *material;
    int32_t maxTriCount;
    MarkFragmentTri *tris;
    int32_t maxPointCount;
    MarkFragmentPoint *points;
    float mins[3];
    float maxs[3];
    float clipPlanes[MARK_MAX_CLIP_PLANES][4]; // normal, distance: inside where p . n - d > 0
    int32_t clipPlaneCount;
    float extraVector[3];
    uint8_t markHasLightmap;
    uint8_t markHasReflection;
    int32_t markAgainst;
    uint16_t smodels[MARK_MAX_SMODELS];
    int32_t smodelCount;
    MarkInfoDObj sceneDObjs[MARK_MAX_SCENE_DOBJS];
    int32_t sceneDObjCount;
    MarkInfoBrushModel brushModels[MARK_MAX_BRUSH_MODELS];
    int32_t brushModelCount;
    MarkInfoDObj viewmodelDObjs[MARK_MAX_VIEWMODEL_DOBJS];
    int32_t viewmodelDObjCount;
    int32_t usedTriCount;
    int32_t usedPointCount;
    MarkFragmentsCallback callback;
    void *userData;
};

// Begin, then any adds, then one R_MarkFragments. A models request collects the static models
// in its bounds here.
void R_MarkFragments_Begin(MarkInfo *markInfo, int markAgainst, const float origin[3], const float axis[3][3],
                           float radius, const float extraVector[3], Material *material);
// False when the list is full.
bool R_MarkFragments_AddBModel(MarkInfo *markInfo, const GfxBrushModel *brushModel, const cpose_t *pose,
                               int entityNumber);
bool R_MarkFragments_AddDObj(MarkInfo *markInfo, DObj *dobj, const cpose_t *pose, int entityNumber);
// False when a view model is set already.
bool R_MarkFragments_AddViewmodelDObj(MarkInfo *markInfo, DObj *dobj, const cpose_t *pose);
// Fragments reach the caller only through the callback. A request whose box is not a finite,
// positive size finds nothing.
void R_MarkFragments(MarkInfo *markInfo, MarkFragmentsCallback callback, void *userData, int maxTriCount,
                     MarkFragmentTri *tris, int maxPointCount, MarkFragmentPoint *points);

bool R_MaterialAllowsMarks(const Material *surfaceMaterial, const Material *markMaterial);
// One clip of a polygon of points of six floats (position, then three barycentric weights);
// returns the number of points written to out.
int R_ClipMarkPolygon(const float (*in)[6], int inCount, float (*out)[6], const float plane[4]);

// The models stage of a models request; false when the buffers ran out.
bool R_MarkFragments_Models(MarkInfo *markInfo);
// The DObj's bones for its LOD-0 surfaces posed at the pose and its hidden-bone words; false
// when it has no surfaces or no skeleton can be had this frame.
bool R_MarkFragments_GetDObjBones(DObj *dobj, const cpose_t *pose, const DObjAnimMat **outBoneMatrices,
                                  uint32_t outHidePartBits[5]);

// World box queries (the loaded world). Filters decide by surface or static-model index; a full
// list ends the search of a leaf. The plane variants also drop what lies wholly on the positive
// side of a plane (a, b, c, w: a x + b y + c z + w >= 0 at every corner).
using R_BoxSurfacesFilter = bool (*)(int surfaceIndex, const void *filterData);
using R_BoxStaticModelsFilter = bool (*)(int smodelIndex);
void R_BoxSurfaces(const float mins[3], const float maxs[3], const R_BoxSurfacesFilter *filters,
                   const void *filterData, GfxSurface **const *surfLists, int surfListSize, int *surfCounts,
                   int listCount);
int R_BoxStaticModels(const float mins[3], const float maxs[3], R_BoxStaticModelsFilter filter, uint16_t *smodelList,
                      int smodelListSize);
int R_BoxSurfacesInPlanes(const float mins[3], const float maxs[3], const float (*planes)[4], int planeCount,
                          R_BoxSurfacesFilter filter, GfxSurface **surfList, int surfListSize);
int R_BoxStaticModelsInPlanes(const float mins[3], const float maxs[3], const float (*planes)[4], int planeCount,
                              R_BoxStaticModelsFilter filter, uint16_t *smodelList, int smodelListSize);
