// Technique-set names of layered materials: a material named "*" followed by layer indices
// into the map's material lump ("*3_7n", bottom layer first) needs a technique set that blends
// the layers' lit techniques. The map load collects those names and hands them to the
// development set-up's conversion library, which builds the missing sets.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include "gfx_d3d/r_material.h"
#include "qcommon/cm_load_obj.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"

enum : int {
    // Counts the closing null, so a name holds at most 255 characters.
    LAYERED_TECHNIQUE_NAME_SIZE = 256,
    MATERIAL_FILE_TECHNIQUE_OFFSET = 56,
};

// Sorted by name (case-sensitive byte order) for the binary search.
static const LitTechniqueRow s_litTechniques[] = {
    {"lit_a0c0", "lit_", "a0c0"},
    {"lit_a0c0n0", "lit_", "a0c0n0"},
    {"lit_b0c0", "lit_", "b0c0"},
    {"lit_b0c0n0", "lit_", "b0c0n0"},
    {"lit_b0c0n0s0", "lit_", "b0c0n0s0"},
    {"lit_b0c0n0s0o0", "lit_", "b0c0n0s0o0"},
    {"lit_b0c0n0s0o0v0", "lit_", "b0c0n0s0o0v0"},
    {"lit_b0c0n0s0v0", "lit_", "b0c0n0s0v0"},
    {"lit_b0c0n0v0", "lit_", "b0c0n0v0"},
    {"lit_b0c0n0x0", "lit_", "b0c0n0x0"},
    {"lit_b0c0s0", "lit_", "b0c0s0"},
    {"lit_b0c0s0o0", "lit_", "b0c0s0o0"},
    {"lit_b0c0s0o0v0", "lit_", "b0c0s0o0v0"},
    {"lit_b0c0s0v0", "lit_", "b0c0s0v0"},
    {"lit_b0c0v0", "lit_", "b0c0v0"},
    {"lit_b0c0x0", "lit_", "b0c0x0"},
    {"lit_r0c0", "lit_", "r0c0"},
    {"lit_r0c0n0", "lit_", "r0c0n0"},
    {"lit_r0c0n0s0", "lit_", "r0c0n0s0"},
    {"lit_r0c0n0s0o0", "lit_", "r0c0n0s0o0"},
    {"lit_r0c0n0x0", "lit_", "r0c0n0x0"},
    {"lit_r0c0s0", "lit_", "r0c0s0"},
    {"lit_r0c0s0o0", "lit_", "r0c0s0o0"},
    {"lit_r0c0x0", "lit_", "r0c0x0"},
    {"lit_sm_a0c0", "lit_sm_", "a0c0"},
    {"lit_sm_a0c0n0", "lit_sm_", "a0c0n0"},
    {"lit_sm_b0c0", "lit_sm_", "b0c0"},
    {"lit_sm_b0c0n0", "lit_sm_", "b0c0n0"},
    {"lit_sm_b0c0n0s0", "lit_sm_", "b0c0n0s0"},
    {"lit_sm_b0c0n0s0o0", "lit_sm_", "b0c0n0s0o0"},
    {"lit_sm_b0c0n0s0o0v0", "lit_sm_", "b0c0n0s0o0v0"},
    {"lit_sm_b0c0n0s0v0", "lit_sm_", "b0c0n0s0v0"},
    {"lit_sm_b0c0n0v0", "lit_sm_", "b0c0n0v0"},
    {"lit_sm_b0c0n0x0", "lit_sm_", "b0c0n0x0"},
    {"lit_sm_b0c0s0", "lit_sm_", "b0c0s0"},
    {"lit_sm_b0c0s0o0", "lit_sm_", "b0c0s0o0"},
    {"lit_sm_b0c0s0o0v0", "lit_sm_", "b0c0s0o0v0"},
    {"lit_sm_b0c0s0v0", "lit_sm_", "b0c0s0v0"},
    {"lit_sm_b0c0v0", "lit_sm_", "b0c0v0"},
    {"lit_sm_b0c0x0", "lit_sm_", "b0c0x0"},
    {"lit_sm_r0c0", "lit_sm_", "r0c0"},
    {"lit_sm_r0c0n0", "lit_sm_", "r0c0n0"},
    {"lit_sm_r0c0n0s0", "lit_sm_", "r0c0n0s0"},
    {"lit_sm_r0c0n0s0o0", "lit_sm_", "r0c0n0s0o0"},
    {"lit_sm_r0c0n0x0", "lit_sm_", "r0c0n0x0"},
    {"lit_sm_r0c0s0", "lit_sm_", "r0c0s0"},
    {"lit_sm_r0c0s0o0", "lit_sm_", "r0c0s0o0"},
    {"lit_sm_r0c0x0", "lit_sm_", "r0c0x0"},
    {"lit_sm_t0c0", "lit_sm_", "t0c0"},
    {"lit_sm_t0c0n0", "lit_sm_", "t0c0n0"},
    {"lit_sm_t0c0n0s0", "lit_sm_", "t0c0n0s0"},
    {"lit_sm_t0c0n0s0o0", "lit_sm_", "t0c0n0s0o0"},
    {"lit_sm_t0c0s0", "lit_sm_", "t0c0s0"},
    {"lit_t0c0", "lit_", "t0c0"},
    {"lit_t0c0n0", "lit_", "t0c0n0"},
    {"lit_t0c0n0s0", "lit_", "t0c0n0s0"},
    {"lit_t0c0n0s0o0", "lit_", "t0c0n0s0o0"},
    {"lit_t0c0s0", "lit_", "t0c0s0"},
    {"unlit_add", nullptr, "a0c0"},
    {"unlit_alphatest", nullptr, "t0c0"},
    {"unlit_blend", nullptr, "b0c0"},
    {"unlit_multiply", nullptr, "m0c0"},
    {"unlitdecalblend_add", nullptr, "a0c0"},
    {"unlitdecalblend_multiply", nullptr, "m0c0"},
};
// The count must change with every added or removed row, while the order is left to whoever edits
// the table. "_" sorts before lowercase letters, so "unlit_multiply" stands before
// "unlitdecalblend_add"; a misplaced row could be missed by the search.
static_assert(ARRAY_COUNT(s_litTechniques) == 64);

const LitTechniqueRow *CMod_FindLitTechnique(const char *name)
{
    const LitTechniqueRow *end = s_litTechniques + ARRAY_COUNT(s_litTechniques);
    const LitTechniqueRow *row = std::lower_bound(
        s_litTechniques, end, name, [](const LitTechniqueRow &r, const char *n) { return std::strcmp(r.name, n) < 0; });
    // The search gives the first row not below the name, so an unknown name lands on a neighbour
    // or on the end; both cases become null.
    return row != end && !std::strcmp(row->name, name) ? row : nullptr;
}

namespace {

// A zone block that lives as long as the conversion step.
template <class T> struct LayeredZoneArray {
    T *data = nullptr;
    // The elements are not set here. The rows array is read before it is written, so its null
    // entries depend on Z_Malloc handing out zeroed memory.
    explicit LayeredZoneArray(uint32_t count)
    {
        data = static_cast<T *>(Z_Malloc(static_cast<int>(count * sizeof(T)), "CMod_ConvertLayeredMaterials",
                                         TRACK_COLLISION_MISC));
    }
    ~LayeredZoneArray() { Z_Free(data, TRACK_COLLISION_MISC); }
    // Hands the block to the caller, who must give it to Z_Free with the same tracking type; the
    // destructor is left with null.
    T *Release()
    {
        T *block = data;
        data = nullptr;
        return block;
    }
    // A copy would free the same block a second time.
    LayeredZoneArray(const LayeredZoneArray &) = delete;
    LayeredZoneArray &operator=(const LayeredZoneArray &) = delete;
};

// The map's materials and what is known of their technique sets.
struct LayeredMaterials {
    const void *lump;
    uint32_t count;
    // Per material: null until looked up, then its row or s_notFound.
    const LitTechniqueRow **rows;
};

// The names to hand over, each once.
struct LayeredNameList {
    // Sized for one name per layered material, the most there can be, so adding a name needs no
    // capacity check.
    char (*names)[LAYERED_TECHNIQUE_NAME_SIZE];
    uint32_t count;
};

// Recognised by its address, not its text. It marks a material already looked up without a usable
// technique, which null could not tell from one not looked up yet.
const LitTechniqueRow s_notFound = {"", nullptr, ""};

} // namespace

// Returns a copy, so the name can be cut at its last byte without writing to the lump. The index
// must be below the material count; it is not checked here.
static dmaterial_t CMod_LayeredMaterial(const LayeredMaterials &materials, uint32_t index)
{
    dmaterial_t material;
    std::memcpy(&material, static_cast<const uint8_t *>(materials.lump) + index * sizeof(material), sizeof(material));
    material.material[sizeof(material.material) - 1] = 0;
    return material;
}

// The technique-set name a material file names: a text at the offset its word at byte 56 holds.
// A file too short for it names nothing.
static const LitTechniqueRow *CMod_ReadMaterialTechnique(const char *materialName)
{
    fileHandle_t f = 0;
    const int size = Material_OpenFile(materialName, &f);
    if (size < 0 || !f)
        Com_Error(ERR_DROP, "missing material '%s'\n", materialName);
    LayeredZoneArray<char> file(static_cast<uint32_t>(size) + 1);
    const int read = FS_Read(file.data, size, f);
    FS_FCloseFile(f);
    uint32_t offset;
    // The offset word takes bytes 56 to 59, so the file needs at least 60 bytes.
    if (read != size || size < MATERIAL_FILE_TECHNIQUE_OFFSET + 4)
        return &s_notFound;
    std::memcpy(&offset, file.data + MATERIAL_FILE_TECHNIQUE_OFFSET, sizeof(offset));
    // The name must start inside the file and end there too, or the comparison would read past the
    // data. With 100 bytes and offset 90, a zero must occur in bytes 90 to 99.
    if (offset >= static_cast<uint32_t>(size) || !std::memchr(file.data + offset, 0, size - offset))
        return &s_notFound;
    const LitTechniqueRow *row = CMod_FindLitTechnique(file.data + offset);
    return row ? row : &s_notFound;
}

// Reads each material file at most once per run, however many layered names use it, because failed
// lookups are remembered as well. The caller has checked the index.
static const LitTechniqueRow *CMod_LayerTechnique(const LayeredMaterials &materials, uint32_t index)
{
    if (!materials.rows[index])
        materials.rows[index] = CMod_ReadMaterialTechnique(CMod_LayeredMaterial(materials, index).material);
    return materials.rows[index];
}

static void CMod_AppendTechniquePiece(char *name, const char *piece)
{
    const size_t length = std::strlen(name);
    // Leaves room for the closing null: 250 characters plus a piece of 5 fit, while a piece of 6
    // drops the load.
    if (length + std::strlen(piece) >= LAYERED_TECHNIQUE_NAME_SIZE)
        Com_Error(ERR_DROP, "technique set name %s%s is too long", name, piece);
    std::strcpy(name + length, piece);
}

// The layer's part of the name: "_" between layers (the bottom one brings its prefix instead),
// then the row's code with its zeros turned into the layer's digit. Layers come from the map's
// files, so a bad one drops the map load instead of ending the process.
static void CMod_AppendLayer(char *name, const LitTechniqueRow *row, const char *materialName, int layer)
{
    if (layer == 0) {
        // The unlit rows have no prefix, so they can only be upper layers.
        if (!row->prefix) {
            Com_Error(ERR_DROP,
                      "material '%s' uses an invalid blend for the bottom layer of a layered material... recompile "
                      "the bsp to fix\n",
                      materialName);
        }
        CMod_AppendTechniquePiece(name, row->prefix);
    } else {
        // Rows whose code holds an "r" are accepted as the bottom layer only.
        if (std::strchr(row->code, 'r')) {
            Com_Error(ERR_DROP,
                      "opaque material '%s' is not the bottom-most layer in a layered material... recompile the bsp "
                      "to fix\n",
                      materialName);
        }
        CMod_AppendTechniquePiece(name, "_");
    }
    char code[LAYERED_TECHNIQUE_NAME_SIZE];
    I_strlcpy(code, row->code, sizeof(code));
    // The row's own code is shared by all materials, so the digits are changed in a copy: on layer
    // 2, "b0c0n0" becomes "b2c2n2".
    for (char *c = code; *c; ++c) {
        if (*c == '0')
            *c = static_cast<char>('0' + layer);
    }
    CMod_AppendTechniquePiece(name, code);
}

// The technique-set name of one layered material; false when nothing is to be added for it.
static bool CMod_BuildLayeredName(const LayeredMaterials &materials, const char *layeredName, char *name)
{
    name[0] = 0;
    const char *p = layeredName + 1;
    for (int layer = 0;; ++layer) {
        int64_t index = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
            index = std::min<int64_t>(index * 10 + (*p - '0'), INT32_MAX);
        if (index >= materials.count)
            Com_Error(ERR_DROP, "\x15" "CMod_ConvertLayeredMaterials: bad material index %d in '%s'",
                      static_cast<int>(index), layeredName);
        const LitTechniqueRow *row = CMod_LayerTechnique(materials, static_cast<uint32_t>(index));
        // One layer without a known technique gives up the whole material, without a message.
        if (row == &s_notFound)
            return false;
        const bool expectsNormalMap = *p == 'n';
        if (expectsNormalMap)
            ++p;
        // After the index and its optional "n", only a separator or the end of the name is
        // accepted.
        if (*p != '_' && *p)
            return false;
        // The "n" in the map's name and the "n" in the row's code must agree both ways: "7n" needs
        // a code such as "b0c0n0", and a plain "7" needs one such as "b0c0".
        if (expectsNormalMap != (std::strchr(row->code, 'n') != nullptr)) {
            Com_PrintWarning(CON_CHANNEL_SYSTEM,
                             "material '%s' %s expected to have a normal map... recompile the bsp to fix\n",
                             layeredName, expectsNormalMap ? "was" : "was not");
            return false;
        }
        CMod_AppendLayer(name, row, CMod_LayeredMaterial(materials, static_cast<uint32_t>(index)).material, layer);
        if (!*p)
            return true;
        ++p;
    }
}

// Different layered materials can lead to the same technique-set name, as the indices do not
// appear in it, so a name already in the list is skipped.
static void CMod_AddLayeredName(LayeredNameList *list, const char *name)
{
    for (uint32_t i = 0; i < list->count; ++i) {
        if (!std::strcmp(list->names[i], name))
            return;
    }
    I_strlcpy(list->names[list->count++], name, LAYERED_TECHNIQUE_NAME_SIZE);
}

// Sorted, with every character but letters and digits turned into "_", joined with "|".
static void CMod_JoinLayeredNames(LayeredNameList *list, char **order, char *joined)
{
    for (uint32_t i = 0; i < list->count; ++i)
        order[i] = list->names[i];
    // Only the pointers are sorted, and by the names as built, before any character is replaced.
    std::sort(order, order + list->count, [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
    joined[0] = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        // This writes through the pointers into the list itself, which no longer holds the
        // original names afterwards. It also keeps "|" out of the names, so it can separate them.
        for (char *c = order[i]; *c; ++c) {
            if (!std::isalnum(static_cast<unsigned char>(*c)))
                *c = '_';
        }
        if (i)
            std::strcat(joined, "|");
        std::strcat(joined, order[i]);
    }
}

bool CMod_ConversionLibraryPath(const char *gameDir, char *path, int size)
{
    // Only an absolute folder is accepted, since a relative path would make dlopen depend on the
    // current directory. "/game" gives "/game/deffiles/vorm.dll".
    if (!gameDir || gameDir[0] != '/')
        return false;
    return I_snprintf(path, size, "%s/deffiles/vorm.dll", gameDir) >= 0;
}

// The development game folder, read at each use: a pointer kept from an earlier read dangles
// once the environment changes.
static const char *CMod_ProjectGameDir()
{
    return std::getenv("XQ_PROJECT_GAMEDIR");
}

// Must match the library's Convert exactly: dlsym returns an untyped address, so the compiler
// cannot check the cast.
typedef int (*VormConvertFn)(int, int, char *, bool);

static void CMod_CallConversionLibrary(char *joined)
{
    const char *gameDir = CMod_ProjectGameDir();
    char path[MAX_OSPATH];
    if (!CMod_ConversionLibraryPath(gameDir, path, sizeof(path))) {
        // An unset variable gives null, which must not reach %s.
        std::printf("ERROR: Can't load %s/deffiles/vorm.dll\n", gameDir ? gameDir : "<XQ_PROJECT_GAMEDIR not set>");
        return;
    }
    // RTLD_NOW resolves the library's symbols here, so an unresolved one fails the load instead of
    // a later call.
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::printf("ERROR: Can't load %s\n", path);
        return;
    }
    auto convert = reinterpret_cast<VormConvertFn>(dlsym(library, "Convert"));
    if (!convert)
        std::printf("ERROR: VORM.DLL is mssing Convert(int,int,char*,bool) function.\n");
    else
        convert(1, 2, joined, false);
    // The function pointer is invalid once the library is unloaded, so this comes after the call.
    dlclose(library);
}

// Its errors go to the standard output.
static void CMod_RunConversionLibrary(char *joined)
{
    CMod_CallConversionLibrary(joined);
    // Flushed here, after the call, so that every early return above is covered too.
    std::fflush(stdout);
}

// Returns the joined names in a zone block the caller must free, or an empty text when no material
// gives a name. The working arrays are freed on return.
char *CMod_LayeredTechniqueNames()
{
    LayeredMaterials materials;
    materials.lump = Com_GetBspLump(LUMP_MATERIALS, sizeof(dmaterial_t), &materials.count);
    uint32_t layeredCount = 0;
    // Counted first because the arrays below get their size from it and do not grow.
    for (uint32_t i = 0; i < materials.count; ++i) {
        if (CMod_LayeredMaterial(materials, i).material[0] == '*')
            ++layeredCount;
    }
    LayeredZoneArray<const LitTechniqueRow *> rows(materials.count);
    materials.rows = rows.data;
    LayeredZoneArray<char[LAYERED_TECHNIQUE_NAME_SIZE]> names(layeredCount);
    LayeredNameList list = {names.data, 0};
    for (uint32_t i = 0; i < materials.count; ++i) {
        const dmaterial_t material = CMod_LayeredMaterial(materials, i);
        char name[LAYERED_TECHNIQUE_NAME_SIZE];
        if (material.material[0] == '*' && CMod_BuildLayeredName(materials, material.material, name))
            CMod_AddLayeredName(&list, name);
    }
    LayeredZoneArray<char *> order(layeredCount);
    // Each name takes at most 255 characters and one separator, 256 in all, and the extra byte
    // holds the closing null even with no names.
    LayeredZoneArray<char> joined(layeredCount * LAYERED_TECHNIQUE_NAME_SIZE + 1);
    CMod_JoinLayeredNames(&list, order.data, joined.data);
    return joined.Release();
}

void CMod_ConvertLayeredMaterials()
{
    char *joined = CMod_LayeredTechniqueNames();
    // Runs even when no names were found; the library then gets an empty text. The block stays
    // owned here and is freed after the call.
    CMod_RunConversionLibrary(joined);
    Z_Free(joined, TRACK_COLLISION_MISC);
}
