#pragma once
// The render world (gfx_map): surfaces and vertices, cells and portals, static models, baked
// lighting, volumes and the per-frame visibility arrays. The same 32-bit layout comes from a fast
// file and from the BSP loaders, so every field keeps its place; records the renderer does not read
// are kept as sized bytes.
#include <cstddef>
#include <cstdint>

#include "universal/com_bounds.h" // CollisionPlane

struct GfxImage;
struct GfxLightDef;
struct Material;
struct XModel;

// Two arrays the renderer does not read: 48-byte and 4-byte records.
struct GfxWorldUnused {
    uint32_t firstCount;
    void *first;
    uint32_t secondCount;
    void *second;
};
static_assert(sizeof(GfxWorldUnused) == 16);

// The worldspawn's lighting and fog settings.
struct GfxSunSettings {
    char name[64];
    uint32_t notSet;
    float angles[3]; // pitch, yaw, roll
    float ambientColor[3];
    float ambientIntensity;
    float sunColor[3];
    float sunLight;
    uint32_t notSet2[8];
    float ev;
    float fogDistScale;
    float fogBaseDist;
    float fogHalfDist;
    float fogBaseHeight;
    float fogHalfHeight;
    float sunFogPitch;
    float sunFogYaw;
    float sunFogInner;
    float sunFogOuter;
    float fogColor[3];
    float fogOpacity;
    float sunFogColor[3];
    float sunFogOpacity;
};
static_assert(sizeof(GfxSunSettings) == 216);
static_assert(offsetof(GfxSunSettings, ev) == 144 && offsetof(GfxSunSettings, fogColor) == 184);

enum : uint8_t {
    GFX_LIGHT_TYPE_NONE = 0,
    GFX_LIGHT_TYPE_DIR = 1,
    GFX_LIGHT_TYPE_SPOT = 2,
    GFX_LIGHT_TYPE_SPOT_FIXED = 3,   // a map spot light whose shape never changes
    GFX_LIGHT_TYPE_SPOT_NO_FADE = 4, // a map spot light without distance fades
    GFX_LIGHT_TYPE_OMNI = 5,
};

// A light record of the front end: the world's sun, its primary lights and the scene's lights.
struct GfxLight {
    uint8_t type;
    uint8_t canUseShadowMap;
    uint8_t lightVolumeIndex; // 0 none, else 1 + the world light volume holding the viewer
    uint8_t flags3;
    int16_t cullDist;
    uint8_t flags6;
    uint8_t flags7; // a map light's second flag byte
    float color[3];
    float dir[3];
    float origin[3];
    float radius;
    float cosHalfFovOuter;
    float cosHalfFovInner;
    float cosHalfFovExpanded;
    int32_t spotShadowIndex; // -1 none
    float coneParams[4];     // a map light's rotation limit, translation limit and cone value
    float rotation;          // roll of the spot shadow around the cone axis, radians
    uint32_t word84;
    float shadingColor[4];
    float rangeSquared;
    float spotKind; // 1 for scene spot lights; 0 marks a fixed map spot
    float attenuation[4];
    float extra[4];
    float cookieMatrix[4][4];
    float coneControls[4];
    float params[16]; // a map light's parameter block
    uint8_t tail[48];
    GfxLightDef *def;
    uint32_t tail2[3];
};
static_assert(sizeof(GfxLight) == 352);
static_assert(offsetof(GfxLight, color) == 8 && offsetof(GfxLight, spotShadowIndex) == 60);
static_assert(offsetof(GfxLight, rotation) == 80 && offsetof(GfxLight, shadingColor) == 88);
static_assert(offsetof(GfxLight, def) == 336);

// A counted array of fixed-size records (volumes and their planes, coronas).
struct GfxWorldSpan {
    uint32_t count;
    void *data;
};
static_assert(sizeof(GfxWorldSpan) == 8);

// One light corona of the world (the records of its corona span).
struct GfxLightCorona {
    float origin[3];
    float radius;
    float color[3];
    float intensity;
};

enum : int {
    GFX_WORLD_SPANS = 11, // coronas, then five volume kinds each followed by its planes
};

struct GfxWorldDpvsPlanes {
    int32_t cellCount;
    CollisionPlane *planes;
    uint16_t *nodes;
    uint8_t *sceneEntCellBits; // cellCount x 2048 bytes
};
static_assert(sizeof(GfxWorldDpvsPlanes) == 16);

struct GfxAabbTree {
    float mins[3];
    float maxs[3];
    uint16_t childCount;
    uint16_t surfaceCount;
    uint16_t startSurfIndex;
    uint16_t smodelIndexCount;
    uint16_t *smodelIndexes;
    int32_t childrenOffset;
};
static_assert(sizeof(GfxAabbTree) == 40);
static_assert(offsetof(GfxAabbTree, smodelIndexCount) == 30 && offsetof(GfxAabbTree, smodelIndexes) == 32);

struct GfxCell;

struct DpvsPlane {
    float coeffs[4];
    uint8_t side[3];
    uint8_t pad;
};
static_assert(sizeof(DpvsPlane) == 20);

struct GfxPortal {
    uint8_t writable[12];
    DpvsPlane plane;
    GfxCell *cell;
    float (*vertices)[3];
    uint8_t vertexCount;
    uint8_t pad[3];
    float hullAxis[2][3];
    float mins[3];
    float maxs[3];
};
static_assert(sizeof(GfxPortal) == 92);
static_assert(offsetof(GfxPortal, cell) == 32 && offsetof(GfxPortal, vertexCount) == 40);

struct GfxCell {
    float mins[3];
    float maxs[3];
    int32_t aabbTreeCount;
    GfxAabbTree *aabbTree;
    int32_t portalCount;
    GfxPortal *portals;
    uint8_t reflectionProbeCount;
    uint8_t pad[3];
    uint8_t *reflectionProbes;
};
static_assert(sizeof(GfxCell) == 48);
static_assert(offsetof(GfxCell, aabbTree) == 28 && offsetof(GfxCell, portals) == 36);
static_assert(offsetof(GfxCell, reflectionProbeCount) == 40 && offsetof(GfxCell, reflectionProbes) == 44);

struct GfxReflectionProbe {
    float origin[3];
    float lightingCoeffs[12];
    GfxImage *reflectionImage;
    float (*probeVolumes)[24]; // six planes each
    uint32_t probeVolumeCount;
    float mipLodBias;
};
static_assert(sizeof(GfxReflectionProbe) == 76);
static_assert(offsetof(GfxReflectionProbe, reflectionImage) == 60);

struct GfxLightmapArray {
    GfxImage *primary;
    GfxImage *secondary;
};
static_assert(sizeof(GfxLightmapArray) == 8);

struct GfxWorldDraw {
    uint32_t reflectionProbeCount;
    GfxReflectionProbe *reflectionProbes;
    void **reflectionProbeTextures;
    int32_t lightmapCount;
    GfxLightmapArray *lightmaps;
    void **lightmapPrimaryTextures;
    void **lightmapSecondaryTextures;
    uint32_t vertexCount;
    uint32_t vertexDataSize0;
    uint8_t *vertexData0;
    void *vertexBuffer0;
    uint32_t vertexDataSize1;
    uint8_t *vertexData1;
    void *vertexBuffer1;
    uint32_t indexCount;
    uint16_t *indices;
    void *indexBuffer;
};
static_assert(sizeof(GfxWorldDraw) == 68);
static_assert(offsetof(GfxWorldDraw, vertexData0) == 36 && offsetof(GfxWorldDraw, vertexDataSize1) == 44);
static_assert(offsetof(GfxWorldDraw, vertexData1) == 48 && offsetof(GfxWorldDraw, indexCount) == 56);
static_assert(offsetof(GfxWorldDraw, indexBuffer) == 64);

struct GfxLightGridEntry {
    uint16_t colorsIndex;
    uint8_t primaryLightIndex;
    uint8_t primaryVisibility;
};
static_assert(sizeof(GfxLightGridEntry) == 4);

struct GfxLightGrid {
    uint32_t sunPrimaryLightIndex;
    uint16_t mins[3];
    uint16_t maxs[3];
    float offset;
    uint32_t rowAxis;
    uint32_t colAxis;
    uint16_t *rowDataStart;
    uint32_t rawRowDataSize;
    uint8_t *rawRowData;
    uint32_t entryCount;
    GfxLightGridEntry *entries;
    uint32_t colorCount;
    void *colors; // 168-byte records
    uint32_t coeffColorCount;
    void *coeffColors; // 54-byte records
    uint32_t skyGridVolumeCount;
    void *skyGridVolumes; // 40-byte records
};
static_assert(sizeof(GfxLightGrid) == 72);
static_assert(offsetof(GfxLightGrid, rowAxis) == 20 && offsetof(GfxLightGrid, rowDataStart) == 28);

struct GfxBrushModel {
    uint32_t writable[8];
    float mins[3];
    float maxs[3];
    uint32_t surfaceCount;
    int32_t startSurfIndex;
};
static_assert(sizeof(GfxBrushModel) == 64);

struct GfxMaterialMemory {
    Material *material;
    int32_t memory;
};
static_assert(sizeof(GfxMaterialMemory) == 8);

struct GfxSunFlare {
    uint32_t hasValidData; // a byte in a word
    Material *spriteMaterial;
    Material *flareMaterial;
    float spriteSize;
    float flareMinSize;
    float flareMinDot;
    float flareMaxSize;
    float flareMaxDot;
    float flareMaxAlpha;
    int32_t flareFadeInTime; // ms
    int32_t flareFadeOutTime;
    float blindMinDot;
    float blindMaxDot;
    float blindMaxDarken;
    int32_t blindFadeInTime;
    int32_t blindFadeOutTime;
    float glareMinDot;
    float glareMaxDot;
    float glareMaxLighten;
    int32_t glareFadeInTime;
    int32_t glareFadeOutTime;
    float sunFxPosition[3]; // unit direction towards the sun
};
static_assert(sizeof(GfxSunFlare) == 96);

// Records the BSP loader does not fill: a 96-byte record leading to three buffers.
struct GfxWorldAuxBuffers {
    uint8_t *first;  // size bytes
    uint8_t *second; // size bytes
    uint8_t *third;  // thirdSize bytes
    uint32_t size;
    uint32_t thirdSize;
};
static_assert(sizeof(GfxWorldAuxBuffers) == 20);

struct GfxWorldAuxMesh {
    uint32_t vertexCount;
    uint32_t triCount;
    uint8_t *vertices;     // 16 bytes each
    uint16_t (*tris)[3];
};
static_assert(sizeof(GfxWorldAuxMesh) == 16);

struct GfxWorldAuxGrid {
    uint32_t word0;
    uint32_t rows;
    uint32_t columns;
    uint8_t *cells; // rows x columns x 16 bytes
};
static_assert(sizeof(GfxWorldAuxGrid) == 16);

struct GfxWorldAux {
    uint8_t data[64];
    GfxWorldAuxBuffers *buffers;
    GfxWorldAuxMesh *mesh;
    GfxWorldAuxGrid *grid;
    uint8_t *vertexData; // 16 bytes per vertex of the mesh
    uint8_t tail[16];
};
static_assert(sizeof(GfxWorldAux) == 96);
static_assert(offsetof(GfxWorldAux, buffers) == 64 && offsetof(GfxWorldAux, vertexData) == 76);

struct GfxShadowGeometry {
    uint16_t surfaceCount;
    uint16_t smodelCount;
    uint16_t *sortedSurfIndex;
    uint16_t *smodelIndex;
};
static_assert(sizeof(GfxShadowGeometry) == 12);

struct GfxLightRegionAxis {
    float dir[3];
    float midPoint;
    float halfSize;
};
static_assert(sizeof(GfxLightRegionAxis) == 20);

struct GfxLightRegionHull {
    float kdopMidPoint[9];
    float kdopHalfSize[9];
    uint32_t axisCount;
    GfxLightRegionAxis *axes;
};
static_assert(sizeof(GfxLightRegionHull) == 80);

struct GfxLightRegion {
    uint32_t hullCount;
    GfxLightRegionHull *hulls;
};
static_assert(sizeof(GfxLightRegion) == 8);

struct GfxStaticModelInst {
    float mins[3];
    float maxs[3];
    float lightingOrigin[3];
};
static_assert(sizeof(GfxStaticModelInst) == 36);

// The world vertex of vertexData0; normal and tangent are packed 10:10:10:2.
struct GfxWorldVertex {
    float xyz[3];
    float binormalSign;
    uint8_t color[4];
    uint32_t texCoord; // two half floats
    uint32_t normal;
    uint32_t tangent;
    uint32_t lmapCoord; // two 16-bit fractions of 65535
};
static_assert(sizeof(GfxWorldVertex) == 36);

struct GfxSurface {
    uint32_t notSet[3];
    int32_t vertexDataOffset0;
    uint32_t trisNotSet[3];
    int32_t vertexDataOffset1;
    int32_t firstVertex;
    uint32_t trisNotSet2;
    uint16_t vertexCount;
    uint16_t triCount;
    int32_t baseIndex;
    Material *material;
    uint8_t lightmapIndex;
    uint8_t reflectionProbeIndex;
    uint8_t primaryLightIndex;
    uint8_t flags;
    float mins[3];
    float maxs[3];
};
static_assert(sizeof(GfxSurface) == 80);
static_assert(offsetof(GfxSurface, material) == 48);

enum : int {
    GFX_LIGHTMAP_NONE = 31, // the lightmapIndex of a surface drawn without a lightmap
};

struct GfxStaticModelVertexLighting {
    uint32_t *colors;
    void *vertexBuffer;
    uint16_t count; // 4 bytes of colour per vertex
    uint16_t pad;
};
static_assert(sizeof(GfxStaticModelVertexLighting) == 12);

enum : int {
    GFX_STATIC_MODEL_LIGHTING_LODS = 4,
};

struct GfxStaticModelDrawInst {
    float cullDist;
    float origin[3];
    float axis[3][3];
    float scale;
    XModel *model;
    uint32_t flags;
    uint16_t notSet[2];
    uint16_t lightingHandle;
    uint16_t lightGridEntry;
    uint16_t packedLighting[12]; // three rows of lighting coefficients, -16..16
    uint8_t primaryLightIndex;
    uint8_t lightingByte;
    uint8_t reflectionProbeIndex;
    uint8_t pad;
    int32_t smid;
    GfxStaticModelVertexLighting vertexLighting[GFX_STATIC_MODEL_LIGHTING_LODS];
};
static_assert(sizeof(GfxStaticModelDrawInst) == 152);
static_assert(offsetof(GfxStaticModelDrawInst, model) == 56 && offsetof(GfxStaticModelDrawInst, vertexLighting) == 104);

struct GfxWorldDpvs {
    uint32_t smodelCount;
    uint32_t staticSurfaceCount;
    uint32_t litSurfsBegin;
    uint32_t litSurfsEnd;
    uint32_t litDecalSurfsBegin;
    uint32_t litDecalSurfsEnd;
    uint32_t unlitSurfsBegin;
    uint32_t unlitSurfsEnd;
    uint32_t unlitDecalSurfsBegin;
    uint32_t unlitDecalSurfsEnd;
    uint32_t smodelVisDataCount;
    uint32_t surfaceVisDataCount;
    uint8_t *smodelVisData[3];
    uint8_t *surfaceVisData[3];
    uint8_t *smodelVisDataCameraSaved;
    uint8_t *surfaceVisDataCameraSaved;
    uint16_t *sortedSurfIndex;
    GfxStaticModelInst *smodelInsts;
    GfxSurface *surfaces;
    GfxStaticModelDrawInst *smodelDrawInsts;
    uint8_t *surfaceMaterials; // 8 bytes per static surface
    uint8_t *surfaceCastsSunShadow;
    uint8_t *surfaceCastsShadow;
    uint8_t *smodelCastsShadow;
    uint32_t notSet;
};
static_assert(sizeof(GfxWorldDpvs) == 116);
static_assert(offsetof(GfxWorldDpvs, smodelVisDataCount) == 40 && offsetof(GfxWorldDpvs, smodelVisData) == 48);
static_assert(offsetof(GfxWorldDpvs, sortedSurfIndex) == 80 && offsetof(GfxWorldDpvs, surfaces) == 88);
static_assert(offsetof(GfxWorldDpvs, smodelCastsShadow) == 108);

struct GfxWorldSizedBlock {
    uint32_t size; // its low four bits are not part of the size
    uint8_t *data;
};
static_assert(sizeof(GfxWorldSizedBlock) == 8);

enum : int {
    GFX_DYNENT_KINDS = 2,
    GFX_DYNENT_VIEW_SETS = 3,
    GFX_WORLD_EXTRA_MATERIALS = 4,
};

struct GfxWorld {
    const char *name;
    const char *baseName;
    int32_t planeCount;
    int32_t nodeCount;
    int32_t surfaceCount;
    GfxWorldUnused unused;
    const char *skyBoxModel;
    GfxSunSettings sunSettings;
    GfxLight *sunLight;
    uint32_t sunPrimaryLightIndex;
    uint32_t primaryLightCount;
    GfxWorldSpan spans[GFX_WORLD_SPANS];
    float extraFactors[4];
    GfxWorldDpvsPlanes dpvsPlanes;
    int32_t cellBitsCount;
    GfxCell *cells;
    GfxWorldDraw draw;
    GfxLightGrid lightGrid;
    int32_t modelCount;
    GfxBrushModel *models;
    float mins[3];
    float maxs[3];
    uint32_t checksum;
    int32_t materialMemoryCount;
    GfxMaterialMemory *materialMemory;
    GfxSunFlare sun;
    float outdoorLookupMatrix[4][4];
    GfxImage *outdoorImage;
    uint32_t *cellCasterBits;
    uint8_t *dynEntShadowBits[GFX_DYNENT_KINDS];
    uint32_t *primaryLightEntityShadowVis;
    uint32_t *primaryLightDynEntShadowVis[GFX_DYNENT_KINDS];
    uint32_t auxCount;
    GfxWorldAux *aux;
    GfxShadowGeometry *shadowGeom;
    GfxLightRegion *lightRegion;
    GfxWorldDpvs dpvs;
    uint32_t dynEntClientWordCount[GFX_DYNENT_KINDS];
    uint32_t dynEntClientCount[GFX_DYNENT_KINDS];
    uint32_t *dynEntCellBits[GFX_DYNENT_KINDS];
    uint8_t *dynEntVisData[GFX_DYNENT_KINDS][GFX_DYNENT_VIEW_SETS];
    uint32_t notSet948[2];
    GfxWorldSizedBlock sizedBlocks[2];
    Material *extraMaterials[GFX_WORLD_EXTRA_MATERIALS];
    uint32_t occluderCount;
    uint8_t *occluders; // 68 bytes each
    uint32_t outdoorBoundsCount;
    float (*outdoorBounds)[6];
    uint32_t heroLightCount;
    uint32_t heroLightTreeCount;
    uint8_t *heroLights;    // 56 bytes each
    uint8_t *heroLightTree; // 32 bytes each
    uint32_t extraLumpWords[2];
};
static_assert(sizeof(GfxWorld) == 1028);
static_assert(offsetof(GfxWorld, unused) == 20 && offsetof(GfxWorld, skyBoxModel) == 36);
static_assert(offsetof(GfxWorld, sunLight) == 256 && offsetof(GfxWorld, primaryLightCount) == 264);
static_assert(offsetof(GfxWorld, spans) == 268 && offsetof(GfxWorld, dpvsPlanes) == 372);
static_assert(offsetof(GfxWorld, cells) == 392 && offsetof(GfxWorld, draw) == 396);
static_assert(offsetof(GfxWorld, lightGrid) == 464 && offsetof(GfxWorld, models) == 540);
static_assert(offsetof(GfxWorld, materialMemory) == 576 && offsetof(GfxWorld, sun) == 580);
static_assert(offsetof(GfxWorld, outdoorImage) == 740 && offsetof(GfxWorld, cellCasterBits) == 744);
static_assert(offsetof(GfxWorld, primaryLightEntityShadowVis) == 756 && offsetof(GfxWorld, auxCount) == 768);
static_assert(offsetof(GfxWorld, shadowGeom) == 776 && offsetof(GfxWorld, dpvs) == 784);
static_assert(offsetof(GfxWorld, dynEntClientCount) == 908 && offsetof(GfxWorld, dynEntCellBits) == 916);
static_assert(offsetof(GfxWorld, sizedBlocks) == 956 && offsetof(GfxWorld, extraMaterials) == 972);
static_assert(offsetof(GfxWorld, occluderCount) == 988 && offsetof(GfxWorld, heroLightTree) == 1016);
