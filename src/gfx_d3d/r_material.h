#pragma once
// The material asset and the technique sets, techniques, passes, shaders, shader arguments and
// vertex declarations it draws with. The records keep the 32-bit layout the zone stream stores
// them in (fast files carry them ready made).
#include <cstddef>
#include <cstdint>

struct GfxImage;

// The prepass class of a material that takes part in no prepass.
enum : int {
    MTL_PREPASS_NONE = 2,
};

enum : int {
    TECHNIQUE_COUNT = 36,
    MTL_VERTEX_DECL_LAYOUTS = 20,
    MATERIAL_CONSTANT_NAME_SIZE = 12, // cut, not always terminated
};

// Shader argument types: material, literal and code sources of constants and samplers.
enum : uint16_t {
    MTL_ARG_MATERIAL_VERTEX_CONST = 0,
    MTL_ARG_LITERAL_VERTEX_CONST = 1,
    MTL_ARG_MATERIAL_PIXEL_SAMPLER = 2,
    MTL_ARG_CODE_VERTEX_CONST = 3,
    MTL_ARG_CODE_PRIM_BEGIN = 3,
    MTL_ARG_CODE_PIXEL_SAMPLER = 4,
    MTL_ARG_CODE_PIXEL_CONST = 5,
    MTL_ARG_CODE_PRIM_END = 6,
    MTL_ARG_MATERIAL_PIXEL_CONST = 6,
    MTL_ARG_LITERAL_PIXEL_CONST = 7,
};

struct MaterialInfo {
    const char *name;
    uint32_t gameFlags;
    uint8_t unused8;
    uint8_t sortKey;
    uint8_t atlasRows;
    uint8_t atlasColumns;
    uint8_t reserved12[4];
    uint64_t drawSurf;
    uint32_t surfaceTypeMask;
    uint32_t layerSurfaceTypes;
    uint16_t hashIndex;
    uint16_t reserved34;
    uint32_t surfaceFlags;
    uint32_t contents;
    uint8_t reserved44[4];
};
static_assert(sizeof(MaterialInfo) == 48);
static_assert(offsetof(MaterialInfo, drawSurf) == 16 && offsetof(MaterialInfo, surfaceFlags) == 36);

struct MtlTextureEntry {
    uint32_t nameHash;
    char nameStart;
    char nameEnd;
    uint8_t samplerState;
    uint8_t semantic;
    uint8_t isMature;
    uint8_t reserved[3];
    GfxImage *image;
};
static_assert(sizeof(MtlTextureEntry) == 16);
static_assert(offsetof(MtlTextureEntry, image) == 12);

struct MtlConstantEntry {
    uint32_t nameHash;
    char name[MATERIAL_CONSTANT_NAME_SIZE];
    float literal[4];
};
static_assert(sizeof(MtlConstantEntry) == 32);

// Two words of render state and the three device objects built from them.
struct MtlStateBits {
    uint32_t bits[2];
    void *blendState;
    void *depthStencilState;
    void *rasterizerState;
};
static_assert(sizeof(MtlStateBits) == 20);

struct MaterialTechniqueSet;

struct Material {
    MaterialInfo info;
    uint8_t stateBitsEntry[TECHNIQUE_COUNT];
    uint8_t textureCount;
    uint8_t constantCount;
    uint8_t stateEntryCount;
    uint8_t stateSummary;
    uint8_t cameraRegion;
    uint8_t reserved89[3];
    MaterialTechniqueSet *techniqueSet;
    MtlTextureEntry *textureTable;
    MtlConstantEntry *constantTable;
    MtlStateBits *stateTable;
    Material *companionMaterial;
};
static_assert(sizeof(Material) == 112);
static_assert(offsetof(Material, textureCount) == 84 && offsetof(Material, stateEntryCount) == 86);
static_assert(offsetof(Material, techniqueSet) == 92 && offsetof(Material, textureTable) == 96);
static_assert(offsetof(Material, constantTable) == 100 && offsetof(Material, stateTable) == 104);
static_assert(offsetof(Material, companionMaterial) == 108);

struct GfxShaderLoadDef {
    uint8_t *program;
    uint32_t programSize;
};
static_assert(sizeof(GfxShaderLoadDef) == 8);

struct MtlVertexShaderProgram {
    void *vs;
    GfxShaderLoadDef loadDef;
};

struct MtlPixelShaderProgram {
    void *ps;
    GfxShaderLoadDef loadDef;
};

struct MtlVertexShader {
    const char *name;
    MtlVertexShaderProgram prog;
};
static_assert(sizeof(MtlVertexShader) == 16);
static_assert(offsetof(MtlVertexShader, prog) == 4 && offsetof(MtlVertexShader, prog.loadDef) == 8);

struct MtlPixelShader {
    const char *name;
    MtlPixelShaderProgram prog;
};
static_assert(sizeof(MtlPixelShader) == 16);
static_assert(offsetof(MtlPixelShader, prog.loadDef.programSize) == 12);

// Routing of vertex streams to shader inputs and one input layout per vertex format.
struct MtlVertexDecl {
    uint8_t streamCount;
    uint8_t usesExtraStreams;
    uint8_t layoutsBuilt;
    uint8_t reserved;
    uint8_t routing[32];
    void *layouts[MTL_VERTEX_DECL_LAYOUTS];
};
static_assert(sizeof(MtlVertexDecl) == 116);

struct MtlShaderArgCodeConst {
    uint16_t index;
    uint8_t firstRow;
    uint8_t rowCount;
};

struct MtlShaderArg {
    uint16_t type;
    uint16_t location;
    uint16_t size;
    uint16_t buffer;
    union {
        const float *literalConst;
        MtlShaderArgCodeConst codeConst;
        uint32_t codeSampler;
        uint32_t nameHash;
    } u;
};
static_assert(sizeof(MtlShaderArg) == 12);

struct MtlPass {
    MtlVertexDecl *vertexDecl;
    MtlVertexShader *vertexShader;
    MtlPixelShader *pixelShader;
    uint8_t argCountPerPrim;
    uint8_t argCountPerObject;
    uint8_t argCountRarely;
    uint8_t customSamplerFlags;
    uint8_t precompiledIndex;
    uint8_t materialType;
    uint8_t reserved[2];
    MtlShaderArg *args;
};
static_assert(sizeof(MtlPass) == 24);
static_assert(offsetof(MtlPass, argCountPerPrim) == 12 && offsetof(MtlPass, args) == 20);

// A technique: its passes lie right behind its 8 bytes.
struct MaterialTechnique {
    const char *name;
    uint16_t flags;
    uint16_t passCount;
    MtlPass passArray[1];
};
static_assert(offsetof(MaterialTechnique, passCount) == 6 && offsetof(MaterialTechnique, passArray) == 8);
inline constexpr int MATERIAL_TECHNIQUE_HEADER = offsetof(MaterialTechnique, passArray);

struct MaterialTechniqueSet {
    const char *name;
    uint8_t worldVertFormat;
    uint8_t reserved[3];
    MaterialTechnique *techniques[TECHNIQUE_COUNT];
};
static_assert(sizeof(MaterialTechniqueSet) == 152);
static_assert(offsetof(MaterialTechniqueSet, techniques) == 8);

// ---- the material registry ----------------------------------------------------------------------

enum : int {
    TECHNIQUE_SET_HASH_SIZE = 2048,
    TECHNIQUE_DEPTH_PREPASS = 0,
    TECHNIQUE_EMISSIVE = 3,
    TECHNIQUE_LIT = 4,
    MATERIAL_BUILTIN_COUNT = 99,
    MATERIAL_PERMAP_COUNT = 4,
    MATERIAL_ALIAS_SLOTS = 512,
    MATERIAL_ALIAS_NAME_SIZE = 64,
    MATERIAL_ALIAS_TARGET_SIZE = 128,
};

// The material for a name: the default for an empty name or while defaults are forced, else the
// fast-file asset or, without fast files, the run-time registry (a default copy when missing).
Material *Material_Register(const char *name, int imageTrack, bool errorIfMissing, int waitMs);
Material *Material_RegisterHandle(const char *name, int imageTrack, bool errorIfMissing, int waitMs);
Material *Material_RegisterDefaultCopy(const char *name);
// Makes the material findable by Material_Register and Material_RegisterHandle under a second
// name as well (cut to MATERIAL_ALIAS_NAME_SIZE - 1 characters, any letter case); an alias
// given again names the new material. The aliases are forgotten with the registry.
void Material_RegisterAlias(Material *material, const char *alias);
Material *Material_Duplicate(const Material *source, const char *name);
// The slot of the name in the run-time table; true when a material holds it.
bool Material_FindHashIndex(const char *name, int *slot);
void Material_AddToHash(Material *material, int slot);
// The run-time table's set; with createDefault a missing one gives the set "default".
MaterialTechniqueSet *Material_FindTechniqueSet(const char *name, bool createDefault);
// The technique set a material of the type prefix names, through its technique-information file
// unless defaultRequest is set or the material is layered ('*'); null when it cannot be found.
MaterialTechniqueSet *Material_RegisterTechniqueSet(const char *typePrefix, const char *materialName,
                                                    const char *techniqueSetName, bool defaultRequest);
void Material_AddTechniqueSetToHash(const char *name, MaterialTechniqueSet *techniqueSet);
void Material_LoadPermapMaterials();
void R_InitPermapMaterials();
void Material_SetForceDefault(bool force);
void Material_MarkSortNeeded();
bool Material_IsDefault(const Material *material);
const char *Material_GetName(const Material *material);
bool Material_HandleHasName(const Material *material);
void Material_GetInfo(const Material *material, MaterialInfo *info);
// Opens "materials/<name>" (the name cut to 63 characters) on the calling thread; its size, -1
// when it cannot be opened.
int Material_OpenFile(const char *materialName, int *handle);
int Material_GetSurfaceFlags(const Material *material);
int Material_GetContents(const Material *material);
void Material_ForEachTechniqueSet(void (*callback)(MaterialTechniqueSet *, void *), void *context);
void Material_ForEachMaterial(void (*callback)(Material *, void *), void *context);
void Material_ApplyConstantTweak();
// True when the first of two distinct materials sorts first.
bool Material_Less(const Material *a, const Material *b);
void R_ResortMaterials(Material **materials, int count);
// With fast files, refills the sorted list from the asset database's materials and sorts it
// again; without them the registry keeps its own list.
void R_RefreshSortedMaterials();
// func(asset, userData) for each material of the registry's 4,736 slots, and for each technique
// set of its 2,048 (the loose-file asset enumeration).
void R_EnumMaterials(void (*func)(union XAssetHeader, void *), void *userData);
void R_EnumTechniqueSets(void (*func)(union XAssetHeader, void *), void *userData);
void R_WarmShaders();
void Material_ReleaseTechniqueSet(MaterialTechniqueSet *techniqueSet);
void Material_ReleaseStateBits(Material *material);
void Material_EndRegistrationTail();
void Material_RegisterStaticBuffers();
// Empties the run-time tables and the sorted list (renderer shutdown).
void Material_ResetRegistry();
// Empties them when the hunk their records lay on has been cleared since; every entry point of
// the run-time registries calls it first.
void Material_DropReleasedRecords();

// Fast-file hooks, each run right after its record is read: without loading for the renderer
// they only clear their device handles.
void Load_CreateVertexShader(GfxShaderLoadDef *loadDef, MtlVertexShader *shader);
void Load_CreatePixelShader(GfxShaderLoadDef *loadDef, MtlPixelShader *shader);
void Load_CreateStateObjects(MtlStateBits *stateBits);
void Load_CreateVertexDecls(MtlPass *pass);
