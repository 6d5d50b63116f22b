/*
 * Turns the text of technique sets, techniques and passes into material records, and keeps the
 * vertex declarations that passes share. A technique set is read group by group; a group with an
 * enabled label asks for its technique by name, which is loaded on first use and cached. A pass is
 * parsed in fixed order: state map, vertex shader, pixel shader, vertex mappings. The mappings
 * become a sorted routing that finds or creates a declaration with input layouts for the vertex
 * formats able to feed it. Both caches are static tables that fill up until
 * Material_ResetTechniques clears them.
 */
#include "gfx_d3d/r_material_pass_load_obj.h"

#include <cstring>

#include "game/g_dvars.h"
#include "gfx_d3d/r_compile_shader.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material_args.h"
#include "gfx_d3d/r_material_consts.h"
#include "gfx_d3d/r_material_load_obj.h"
#include "gfx_d3d/r_material_text.h"
#include "gfx_d3d/r_statemap.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// ---- technique types ----

struct TechniqueLabel {
    const char *label;
    // False for labels that a file may still name: they parse without error but assign nothing.
    bool enabled;
};

// The index is the technique type, which selects the slot in set->techniques, so moving a row
// changes the slot its label fills. "unlit" is row 2, for example, and "custom tech 01" resolves
// to the same 2.
const TechniqueLabel s_techniqueLabels[TECHNIQUE_COUNT] = {
    {"depth prepass", true},
    {"build shadowmap depth", true},
    {"unlit", true},
    {"emissive", true},
    {"lit", true},
    {"lit sun", true},
    {"lit sun shadow", true},
    {"lit spot", true},
    {"lit spot shadow", true},
    {"lit spot square", true},
    {"lit spot square shadow", true},
    {"lit spot round", true},
    {"lit spot round shadow", true},
    {"lit omni", true},
    {"lit omni shadow", true},
    {"lit dlight glight", true},
    {"lit sun dlight glight", true},
    {"lit sun shadow dlight glight", true},
    {"lit spot dlight glight", true},
    {"lit spot shadow dlight glight", true},
    {"lit spot square dlight glight", true},
    {"lit spot square shadow dlight glight", true},
    {"lit spot round dlight glight", true},
    {"lit spot round shadow dlight glight", true},
    {"lit omni dlight glight", true},
    {"lit omni shadow dlight glight", true},
    {"light spot", false},
    {"light omni", false},
    {"fakelight normal", false},
    {"fakelight view", false},
    {"sunlight preview", false},
    {"case texture", false},
    {"solid wireframe", true},
    {"shaded wireframe", false},
    {"debug bumpmap", true},
    {"debug performance", true},
};

// Open-addressed cache keyed by technique name. A collision moves on to the next slot, so clearing
// a single entry would cut off the ones probed past it; Material_ResetTechniques empties the whole
// table instead.
struct TechniqueRegistry {
    int count;
    MaterialTechnique *hashTable[TECHNIQUE_HASH_SIZE];
};
TechniqueRegistry s_techniques;

// Passes point straight at these records, so a record must stay where it is while a pass uses it.
MtlVertexDecl s_vertexDecls[MTL_VERTEX_DECL_HASH_SIZE];
// Stays at 63 or less of the 64 slots, so a search for an unknown routing ends at a free one.
int s_vertexDeclCount;

// The label's text between its quotes, or null when it is not quoted.
bool LabelText(const char *token, char *out, int size)
{
    const size_t length = strlen(token);
    // Without the length test a lone quote would count as both its own start and end. On false,
    // out is left untouched.
    if (length < 2 || token[0] != '"' || token[length - 1] != '"')
        return false;
    // The precision drops both quotes: "lit" is 5 characters with them, so 3 are copied from token
    // + 1.
    I_snprintf(out, size, "%.*s", static_cast<int>(length - 2), token + 1);
    return true;
}

// Returns the slot that holds name or, if it is absent, the empty slot where it belongs; the
// caller tells them apart by testing the entry for null. -1 means that the table is full of other
// names.
int TechniqueSlot(const char *name)
{
    // The mask acts as a modulo only because TECHNIQUE_HASH_SIZE, 16384, is a power of two. The
    // same mask wraps slot 16383 to 0 below.
    int slot = static_cast<int>(R_HashRegistryName(name) & (TECHNIQUE_HASH_SIZE - 1));
    for (int tries = 0; tries < TECHNIQUE_HASH_SIZE; ++tries) {
        const MaterialTechnique *technique = s_techniques.hashTable[slot];
        if (!technique || !I_stricmp(technique->name, name))
            return slot;
        slot = (slot + 1) & (TECHNIQUE_HASH_SIZE - 1);
    }
    return -1;
}

bool IsZPrepassName(const char *name)
{
    // 24, 30 and 30 are the prefix lengths without terminator, so anything may follow the last
    // underscore, while "zprepass" has to match in full.
    return !strcmp(name, "zprepass") || !strncmp(name, "vorm_technique_zprepass_", 24) ||
           !strncmp(name, "vorm_technique_layer_zprepass_", 30) || !strncmp(name, "vorm_technique_buildshadowmap_", 30);
}

// A name written with dots ("lit.hlsl" reads as three tokens) or in quotes.
bool ParseDottedName(const char **text, char *out, int size)
{
    const char *token = Com_Parse(text);
    if (!*text || !token[0] || !strcmp(token, ";")) {
        out[0] = 0;
        return false;
    }
    // A quoted name is a single token and is taken whole, dots included; an empty pair of quotes
    // fails.
    if (token[0] == '"') {
        LabelText(token, out, size);
        return out[0] != 0;
    }
    I_strlcpy(out, token, size);
    for (;;) {
        const char *next = Com_Parse(text);
        // For "lit.hlsl;" the loop appends "." and "hlsl", then meets ";". That token belongs to
        // the caller, so it is put back.
        if (strcmp(next, ".")) {
            UngetToken();
            return true;
        }
        I_strncat(out, size, ".");
        next = Com_Parse(text);
        // The sum must stay below size to leave room for the terminator: size - 1 characters still
        // fit.
        if (static_cast<int>(strlen(out) + strlen(next)) >= size) {
            Com_ParsePrintError("name '%s' is too long\n", out);
            return false;
        }
        I_strncat(out, size, next);
    }
}

// Owns one buffer from FS_ReadFile and frees it on each way out of a loader. The loaders set data
// to null after a failed read so that nothing is freed then. Don't copy it: both copies would free
// the same buffer.
struct FileText {
    void *data = nullptr;
    ~FileText()
    {
        if (data)
            FS_FreeFile(data);
    }
};

// ---- vertex streams ----

struct StreamSourceCell {
    // -1 means that the vertex format lacks this source; the other two fields are then not read.
    int8_t slot;
    uint8_t offset;
    // Cast to DXGI_FORMAT when the input element is built.
    uint8_t format;
};
#define N {-1, 0, 0}
// Rows are vertex formats, columns the source numbers of ParseStreamSource. Row 0, for example,
// has no column 4, so a pass that maps tangent gets no layout for format 0.
constexpr StreamSourceCell s_streamSourceInfo[MTL_VERTEX_FORMAT_COUNT][STREAM_SRC_COUNT] = {
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 16}, {0, 28, 24}, N, N, N, N, N, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, N, N, N, N, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {2, 0, 28}, N, N, N, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 16}, {0, 28, 24}, {0, 32, 24}, {0, 36, 16}, N, N, N, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, N, N, N, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, {1, 0, 34}, N, N, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, {1, 0, 34}, N, {1, 4, 28}, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, {1, 0, 10}, N, N, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, {1, 0, 10}, N, {1, 8, 28}, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, {1, 0, 10}, N, {1, 8, 28}, {1, 12, 28}, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, {1, 0, 10}, {1, 8, 34}, N, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, {1, 0, 10}, {1, 8, 34}, {1, 12, 28}, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, {1, 0, 10}, {1, 8, 34}, {1, 12, 28}, {1, 16, 28}, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, {1, 0, 10}, {1, 8, 10}, N, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, {1, 0, 10}, {1, 8, 10}, {1, 16, 28}, N, N},
    {{0, 0, 2}, {0, 16, 28}, {0, 20, 34}, {0, 24, 24}, {0, 28, 24}, {0, 32, 35}, {1, 0, 10}, {1, 8, 10}, {1, 16, 28}, {1, 20, 28}, N},
    {{0, 0, 2}, N, {0, 12, 16}, N, N, N, N, N, N, N, N},
    {{0, 0, 13}, N, N, N, N, N, N, N, N, N, N},
    {{0, 0, 6}, {0, 12, 28}, N, N, N, N, N, N, N, N, N},
    {{0, 0, 6}, N, {0, 12, 34}, N, N, N, N, N, N, N, N},
};
#undef N

// Every format feeds at most three input slots, and within a slot a later source never sits
// before an earlier one: the layouts are built in source order.
constexpr bool StreamSourceRowsValid()
{
    for (const auto &row : s_streamSourceInfo) {
        for (int a = 0; a < STREAM_SRC_COUNT; ++a) {
            if (row[a].slot >= 3)
                return false;
            for (int b = a + 1; b < STREAM_SRC_COUNT; ++b) {
                // Only cells of the same slot are compared. In row 6, source 5 at offset 32 may
                // precede source 6 at offset 0, because they sit in slots 0 and 1.
                if (row[a].slot >= 0 && row[b].slot == row[a].slot && row[b].offset < row[a].offset)
                    return false;
            }
        }
    }
    return true;
}
// Evaluated while compiling, so a table edit that breaks the order stops the build.
static_assert(StreamSourceRowsValid(), "a vertex format's sources are out of order or past input slot 2");

// Indexed by the destination numbers of ParseStreamDest, so the two must change together:
// texcoord[n] is row 5 + n, up to row 18 for texcoord[13]. Direct3D matches semantic and index
// with the vertex shader's input signature.
const struct {
    const char *semantic;
    uint32_t index;
} s_streamDestInfo[STREAM_DST_COUNT] = {
    {"POSITION", 0}, {"NORMAL", 0},    {"COLOR", 0},     {"COLOR", 1},     {"DEPTH", 0},
    {"TEXCOORD", 0}, {"TEXCOORD", 1},  {"TEXCOORD", 2},  {"TEXCOORD", 3},  {"TEXCOORD", 4},
    {"TEXCOORD", 5}, {"TEXCOORD", 6},  {"TEXCOORD", 7},  {"TEXCOORD", 8},  {"TEXCOORD", 9},
    {"TEXCOORD", 10}, {"TEXCOORD", 11}, {"TEXCOORD", 12}, {"TEXCOORD", 13}, {"BLENDWEIGHT", 0},
};

bool IsPlatform(const char *token)
{
    return !I_stricmp(token, "xenon") || !I_stricmp(token, "ps3") || !I_stricmp(token, "pc") ||
           !I_stricmp(token, "wiiu");
}

// "[" index "]" in [0, max].
bool ParseStreamIndex(const char **text, int max, int *index)
{
    // The index is not optional: a destination written as plain "color", without brackets, fails
    // here.
    if (!MatchToken(text, "[", 1))
        return false;
    *index = Com_ParseInt(text);
    if (*index < 0 || *index > max) {
        Com_ParsePrintError("index '%i' is not in the range [0, %i]\n", *index, max);
        return false;
    }
    return MatchToken(text, "]", 1);
}

// Writes destination only on success; color[1] becomes 3 and texcoord[0] becomes 5.
bool ParseStreamDest(const char **text, int *destination)
{
    char name[MATERIAL_TEXT_MAX_TOKEN];
    I_strlcpy(name, Com_Parse(text), sizeof(name));
    int index = 0;
    if (!strcmp(name, "position")) {
        *destination = 0;
    } else if (!strcmp(name, "normal")) {
        *destination = 1;
    } else if (!strcmp(name, "color")) {
        if (!ParseStreamIndex(text, 1, &index))
            return false;
        *destination = 2 + index;
    } else if (!strcmp(name, "depth")) {
        *destination = 4;
    } else if (!strcmp(name, "texcoord")) {
        if (!ParseStreamIndex(text, 13, &index))
            return false;
        *destination = 5 + index;
    } else if (!strcmp(name, "blendweight")) {
        *destination = 19;
    } else {
        Com_ParsePrintError("unknown stream destination '%s'\n", name);
        return false;
    }
    return true;
}

// Maps a source name to its column in s_streamSourceInfo. The number also decides the order of
// pairs in a routing and, when above 5, marks the declaration as using extra streams.
bool ParseStreamSource(const char **text, int *source)
{
    char name[MATERIAL_TEXT_MAX_TOKEN];
    I_strlcpy(name, Com_Parse(text), sizeof(name));
    int index = 0;
    if (!strcmp(name, "position")) {
        *source = 0;
    } else if (!strcmp(name, "normal")) {
        *source = 3;
    } else if (!strcmp(name, "tangent")) {
        *source = 4;
    } else if (!strcmp(name, "color")) {
        *source = 1;
    } else if (!strcmp(name, "texcoord")) {
        // Texcoord 0 is column 2, but 1 to 3 come after normal and tangent: texcoord[2] gives 4 +
        // 2 = 6.
        if (!ParseStreamIndex(text, 3, &index))
            return false;
        *source = index ? 4 + index : 2;
    } else if (!strcmp(name, "normalTransform")) {
        if (!ParseStreamIndex(text, 1, &index))
            return false;
        *source = 8 + index;
    } else if (!strcmp(name, "blendweight")) {
        *source = 10;
    } else {
        Com_ParsePrintError("unknown stream source '%s'\n", name);
        return false;
    }
    return true;
}

// The table's inputs use the numbering of ParseStreamDest, so they compare directly with a parsed
// destination.
bool ShaderHasInput(const ShaderParamTable *table, int destination)
{
    for (int i = 0; i < table->inputCount; ++i) {
        if (table->inputs[i] == destination)
            return true;
    }
    return false;
}

// Keeps the pairs ordered by source, then destination; the count after inserting.
int InsertPair(uint8_t *routing, int count, int source, int destination)
{
    int at = 0;
    // Sorting makes the order of the lines in the text irrelevant: equal mappings give equal
    // bytes, and so the same hash and declaration. Inserting (1, 2) into (0, 0), (2, 5) gives (0,
    // 0), (1, 2), (2, 5).
    while (at < count && (routing[2 * at] < source || (routing[2 * at] == source && routing[2 * at + 1] < destination)))
        ++at;
    // The tail moves up by one pair, so routing needs room for count + 1 pairs. The ranges
    // overlap, hence memmove.
    memmove(routing + 2 * at + 2, routing + 2 * at, static_cast<size_t>(2 * (count - at)));
    routing[2 * at] = static_cast<uint8_t>(source);
    routing[2 * at + 1] = static_cast<uint8_t>(destination);
    return count + 1;
}

// The weight grows with the byte's position, so the same bytes in another order usually hash
// differently. Routing 0, 0, 2, 5 gives 2 * 121 + 5 * 122 = 852, and 852 % 64 is slot 20. An empty
// routing gives slot 0.
int VertexDeclHash(const uint8_t *routing, int pairCount)
{
    uint32_t hash = 0;
    for (int k = 0; k < 2 * pairCount; ++k)
        hash += routing[k] * static_cast<uint32_t>(119 + k);
    return static_cast<int>(hash % MTL_VERTEX_DECL_HASH_SIZE);
}

// ---- passes ----

bool ParseStateMapLine(const char **text, MaterialStateMap **stateMap)
{
    if (!MatchToken(text, "stateMap", 1))
        return false;
    char name[MATERIAL_TEXT_MAX_TOKEN];
    if (!ParseDottedName(text, name, sizeof(name))) {
        Com_ParsePrintError("missing stateMap filename\n");
        return false;
    }
    if (!MatchToken(text, ";", 1))
        return false;
    *stateMap = StateMap_Find(name);
    // A name that StateMap_Find does not resolve fails the whole pass.
    return *stateMap != nullptr;
}

// "vertexShader" or "pixelShader", the version, the name and the argument block.
bool ParseShader(const char **text, bool pixel, MtlPass *pass, PassArgList *args, ShaderParamTable *table)
{
    if (!MatchToken(text, pixel ? "pixelShader" : "vertexShader", 1))
        return false;
    // Version 3.0 becomes 30. Adding 0.5 rounds, so a product that lands just below a whole number
    // is not truncated to the one before.
    const int version = static_cast<int>(Com_ParseFloat(text) * 10.0f + 0.5f);
    char name[MATERIAL_TEXT_MAX_TOKEN];
    if (!ParseDottedName(text, name, sizeof(name))) {
        Com_ParsePrintError("missing shader name\n");
        return false;
    }
    // Replaced only after the written name was parsed, so the text cursor advances as usual.
    // Material_ParseVertexMapping makes the matching exception and then asks for position alone.
    if (G_IsConnectingPaths())
        I_strlcpy(name, pixel ? "black.hlsl" : "transform_only.hlsl", sizeof(name));
    const GfxShaderLoadDef *loadDef;
    if (pixel) {
        pass->pixelShader = Material_RegisterPixelShader(name, version);
        if (!pass->pixelShader)
            return false;
        loadDef = &pass->pixelShader->prog.loadDef;
    } else {
        pass->vertexShader = Material_RegisterVertexShader(name, version);
        if (!pass->vertexShader)
            return false;
        loadDef = &pass->vertexShader->prog.loadDef;
    }
    // Both shaders append to the same list, so the growth of the count, not the count itself,
    // shows what this shader added.
    const int before = args->count;
    if (!Material_LoadShaderArguments(args, text, name, pixel, loadDef, table))
        return false;
    if (!pixel && args->count == before) {
        Com_ParsePrintError("material has no vertex arguments; it should at least have a transform matrix.\n");
        return false;
    }
    return true;
}

// Packs everything into one block: header, a single pass, a single state map pointer, then the
// name. The size has to match that order exactly, since the pieces are located by pointer
// arithmetic.
MaterialTechnique *AllocTechnique(const char *name, const MtlPass &pass, MaterialStateMap *stateMap, uint16_t flags)
{
    const int nameSize = static_cast<int>(strlen(name)) + 1;
    const int size = MATERIAL_TECHNIQUE_HEADER + static_cast<int>(sizeof(MtlPass) + sizeof(MaterialStateMap *)) +
                     nameSize;
    auto *technique = static_cast<MaterialTechnique *>(Material_Alloc(size));
    // Has to be set before Material_GetTechniqueStateMaps is called, which uses it to find the end
    // of the passes; with 1 that is &passArray[1].
    technique->passCount = 1;
    technique->passArray[0] = pass;
    Material_GetTechniqueStateMaps(technique)[0] = stateMap;
    char *storedName = reinterpret_cast<char *>(Material_GetTechniqueStateMaps(technique) + 1);
    memcpy(storedName, name, static_cast<size_t>(nameSize));
    technique->name = storedName;
    technique->flags = flags;
    return technique;
}

// One group of labels and its technique name; false ends the load.
bool ParseTechniqueGroup(const char **text, const char *first, MaterialTechniqueSet *set, int materialType)
{
    int types[TECHNIQUE_COUNT];
    int typeCount = 0;
    int labelCount = 0;
    char token[MATERIAL_TEXT_MAX_TOKEN];
    I_strlcpy(token, first, sizeof(token));
    // A leading quote marks a label, so the technique name must be unquoted here. Labels "lit" and
    // "lit sun" before one name collect types 4 and 5 for it.
    while (token[0] == '"') {
        if (!MatchToken(text, ":", 1))
            return false;
        // "none" needs its colon like other labels, but adds no type and does not count toward the
        // limit.
        if (strcmp(token, "\"none\"")) {
            // Counted before the store below, so typeCount cannot run past the end of types.
            // Repeated labels count again.
            if (++labelCount > TECHNIQUE_COUNT) {
                Com_ParsePrintError("Too many labels in technique set\n");
                return false;
            }
            bool enabled;
            const int type = Material_TechniqueTypeForLabel(token, &enabled);
            if (type < 0) {
                Com_ParsePrintError("Unknown technique type '%s'\n", token);
                return false;
            }
            if (enabled)
                types[typeCount++] = type;
        }
        I_strlcpy(token, Com_Parse(text), sizeof(token));
        if (!*text) {
            Com_ParsePrintError("unexpected end-of-file\n");
            return false;
        }
    }
    // The loop stopped on the first word of the technique name, which ParseDottedName has to read
    // itself.
    UngetToken();
    char name[MATERIAL_TEXT_MAX_TOKEN];
    if (!ParseDottedName(text, name, sizeof(name)) || !MatchToken(text, ";", 1))
        return false;
    // When no label is enabled, the name is parsed but not registered, so its technique file need
    // not exist.
    if (!typeCount)
        return true;
    MaterialTechnique *technique = Material_RegisterTechnique(name, materialType);
    if (!technique) {
        Com_ParsePrintError("Couldn't register technique '%s'\n", name);
        return false;
    }
    // The types of a group share one technique pointer. If a later group names a type again, its
    // technique replaces this one.
    for (int i = 0; i < typeCount; ++i)
        set->techniques[types[i]] = technique;
    return true;
}

} // namespace

void Material_RegisterStreamTables()
{
    // The casts only remove const for the parameter type; the tables stay read-only data.
    track_static_alloc(const_cast<StreamSourceCell *>(&s_streamSourceInfo[0][0]), sizeof(s_streamSourceInfo),
                       "s_streamSourceInfo", TRACK_RENDERER_GLOBALS);
    track_static_alloc(const_cast<void *>(static_cast<const void *>(s_streamDestInfo)), sizeof(s_streamDestInfo),
                       "s_streamDestInfo", TRACK_RENDERER_GLOBALS);
}

int Material_TechniqueTypeForLabel(const char *label, bool *enabled)
{
    char text[MATERIAL_TEXT_MAX_TOKEN];
    *enabled = false;
    if (!LabelText(label, text, sizeof(text)))
        return -1;
    for (int type = 0; type < TECHNIQUE_COUNT; ++type) {
        if (!strcmp(s_techniqueLabels[type].label, text)) {
            *enabled = s_techniqueLabels[type].enabled;
            return type;
        }
    }
    // The tests run left to right, so short text stops at its terminator, and !text[14] rejects
    // longer text. "custom tech 01" gives type 2 and "custom tech 30" type 31; 00 and 31 to 39
    // fail. These labels are enabled even if the table row of that type is not, as with 31, "case
    // texture".
    if (!strncmp(text, "custom tech ", 12) && text[12] >= '0' && text[12] <= '3' && text[13] >= '0' &&
        text[13] <= '9' && !text[14]) {
        const int number = (text[12] - '0') * 10 + (text[13] - '0');
        if (number >= 1 && number <= 30) {
            *enabled = true;
            return number + 1;
        }
    }
    return -1;
}

MaterialStateMap **Material_GetTechniqueStateMaps(MaterialTechnique *technique)
{
    // The pointers begin where the passes end, so the result is right only while passCount equals
    // the number of passes the block was sized for.
    return reinterpret_cast<MaterialStateMap **>(&technique->passArray[technique->passCount]);
}

MaterialTechniqueSet *Material_LoadTechniqueSetFromText(const char *name, const char *path, const char *text)
{
    const int materialType = Material_GetTypeFromTechniqueSetName(name);
    const int nameSize = static_cast<int>(strlen(name)) + 1;
    // The name lies in the same block right behind the set, so set->name lives exactly as long as
    // the set.
    auto *set = static_cast<MaterialTechniqueSet *>(Material_Alloc(static_cast<int>(sizeof(MaterialTechniqueSet)) + nameSize));
    char *storedName = reinterpret_cast<char *>(set + 1);
    memcpy(storedName, name, static_cast<size_t>(nameSize));
    set->name = storedName;
    MaterialTextSession session(path, text, true);
    if (!session.Ok())
        return nullptr;
    const char *cursor = text;
    bool ok = true;
    for (;;) {
        char token[MATERIAL_TEXT_MAX_TOKEN];
        I_strlcpy(token, Com_Parse(&cursor), sizeof(token));
        // A null cursor marks the end of the text and is the normal way out; a text without groups
        // still yields a set.
        if (!cursor)
            break;
        // One bad group rejects the whole set, though techniques registered by earlier groups stay
        // in the cache.
        if (!ParseTechniqueGroup(&cursor, token, set, materialType)) {
            ok = false;
            break;
        }
    }
    return ok ? set : nullptr;
}

MaterialTechniqueSet *Material_LoadTechniqueSet(const char *name)
{
    const int type = Material_GetTypeFromTechniqueSetName(name);
    char path[MAX_QPATH * 2];
    // The type prefix is skipped for the path alone; the set itself keeps the full name.
    I_snprintf(path, sizeof(path), "vorm3/techsets/%s.techset", name + strlen(Material_GetTechniqueSetPrefix(type)));
    FileText file;
    if (FS_ReadFile(path, &file.data) < 0) {
        file.data = nullptr;
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: Couldn't open techniqueSet '%s' for material '%s'\n", path, name);
        return nullptr;
    }
    return Material_LoadTechniqueSetFromText(name, path, static_cast<const char *>(file.data));
}

MaterialTechnique *Material_RegisterTechnique(const char *name, int materialType)
{
    Material_DropReleasedRecords();
    const int slot = TechniqueSlot(name);
    // A hit looks at the name only, so materialType matters just for the call that loads the
    // technique.
    if (slot >= 0 && s_techniques.hashTable[slot])
        return s_techniques.hashTable[slot];
    // The code below depends on Com_Error not returning, since slot may be -1 here.
    if (slot < 0 || s_techniques.count >= TECHNIQUE_HASH_SIZE - 1)
        Com_Error(ERR_DROP, "More than %i techniques in use", TECHNIQUE_HASH_SIZE - 1);
    Com_ProfileMapLoad_BeginScope("Load technique");
    MaterialTechnique *technique = Material_LoadTechnique(name, materialType);
    Com_ProfileMapLoad_EndScope();
    // A failed load leaves the slot null, so the next request for the name tries again. The slot
    // was picked before the load, so loading must not add entries to this table.
    if (technique) {
        s_techniques.hashTable[slot] = technique;
        ++s_techniques.count;
    }
    return technique;
}

MaterialTechnique *Material_LoadTechnique(const char *name, int materialType)
{
    char path[MAX_QPATH * 2];
    I_snprintf(path, sizeof(path), "vorm3/techniques/%s.tech", name);
    FileText file;
    if (FS_ReadFile(path, &file.data) < 0) {
        file.data = nullptr;
        Com_ParsePrintError("Couldn't open technique '%s'\n", path);
        return nullptr;
    }
    const char *text = static_cast<const char *>(file.data);
    // Declared after file, so it is destroyed before the buffer it was given is freed.
    MaterialTextSession session(path, text, false);
    if (!session.Ok())
        return nullptr;
    const char *cursor = text;
    MtlPass firstPass = {};
    MaterialStateMap *firstStateMap = nullptr;
    uint16_t flags = 0;
    int passCount = 0;
    bool ok = true;
    // Text behind the fourth pass is not read.
    while (passCount < TECHNIQUE_MAX_PASSES) {
        char token[MATERIAL_TEXT_MAX_TOKEN];
        I_strlcpy(token, Com_Parse(&cursor), sizeof(token));
        if (!cursor)
            break;
        if (strcmp(token, "{")) {
            Com_ParsePrintError("expected '{' but found '%s'\n", token);
            ok = false;
            break;
        }
        MtlPass pass = {};
        MaterialStateMap *stateMap = nullptr;
        uint16_t passFlags = 0;
        if (!Material_LoadPass(&cursor, &pass, &stateMap, materialType, &passFlags)) {
            Com_ParsePrintError("Error loading pass for dx9 technique '%s'\n", name);
            ok = false;
            break;
        }
        if (!MatchToken(&cursor, "}", 1)) {
            ok = false;
            break;
        }
        // Later passes are still parsed in full, and an error in one rejects the technique, but
        // only the first pass, its state map and its flags are kept.
        if (!passCount) {
            firstPass = pass;
            firstStateMap = stateMap;
            flags = passFlags;
        }
        ++passCount;
    }
    if (!ok)
        return nullptr;
    if (!passCount) {
        Com_ParsePrintError("Technique '%s' has no passes.  The technique should be left blank in the techniqueset "
                            "instead.\n",
                            name);
        return nullptr;
    }
    if (passCount > 1)
        Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "Technique '%s' has %d passes. Only one will be used.\n", name,
                         passCount);
    if (IsZPrepassName(name))
        flags |= TECHNIQUE_FLAG_ZPREPASS;
    if (firstPass.vertexDecl && firstPass.vertexDecl->usesExtraStreams)
        flags |= TECHNIQUE_FLAG_EXTRA_STREAMS;
    return AllocTechnique(name, firstPass, firstStateMap, flags);
}

// Reads what stands between the braces, which the caller matches. After the mappings come an
// optional declTypes block and an optional vertexDef, in that order. On failure pass may be partly
// filled, while techFlags is written only on success.
bool Material_LoadPass(const char **text, MtlPass *pass, MaterialStateMap **stateMap, int materialType,
                       uint16_t *techFlags)
{
    static PassArgList s_args; // main thread only; large
    static ShaderParamTable s_vertexParams;
    static ShaderParamTable s_pixelParams;
    // The list is static and keeps the previous pass's arguments, so it must be emptied before the
    // two shaders append theirs.
    std::memset(&s_args, 0, sizeof(s_args));
    if (!ParseStateMapLine(text, stateMap))
        return false;
    if (!ParseShader(text, false, pass, &s_args, &s_vertexParams) ||
        !ParseShader(text, true, pass, &s_args, &s_pixelParams))
        return false;
    Material_SetPassArguments(&s_args, pass);
    // Has to follow the vertex shader: it checks the mappings against s_vertexParams and builds
    // layouts from pass->vertexShader.
    if (!Material_ParseVertexMapping(text, &s_vertexParams, pass))
        return false;
    if (!strcmp(Com_Parse(text), "declTypes")) {
        if (Com_SkipBracedSection(text, 0, 16)) {
            Com_ParsePrintError("declTypes nest too deep\n");
            return false;
        }
    } else {
        // The word was only peeked at. Putting it back lets the next check, or the caller's match
        // of "}", see it.
        UngetToken();
    }
    pass->materialType = static_cast<uint8_t>(materialType);
    Material_SetPrecompiledIndex(pass);
    if (!Material_CheckPixelInputs(&s_vertexParams, &s_pixelParams))
        return false;
    if (!strcmp(Com_Parse(text), "vertexDef")) {
        // Skips to the semicolon; testing *text ends the loop if the text runs out first.
        while (*text && strcmp(Com_Parse(text), ";")) {
        }
    } else {
        UngetToken();
    }
    *techFlags = s_args.techFlags;
    return true;
}

// Reads lines such as "pc: vertex.texcoord[0] = code.texcoord[0];", which records the pair (2, 5),
// until a token is neither a platform nor "vertex". The platform part is optional.
bool Material_ParseVertexMapping(const char **text, const ShaderParamTable *vertexShaderParams, MtlPass *pass)
{
    uint8_t routing[2 * (MTL_MAX_VERTEX_MAPPINGS + 1)] = {};
    bool given[STREAM_DST_COUNT] = {};
    int pairCount = 0;
    for (;;) {
        char token[MATERIAL_TEXT_MAX_TOKEN];
        I_strlcpy(token, Com_Parse(text), sizeof(token));
        bool record = true;
        if (IsPlatform(token)) {
            // Lines for other platforms must still be well formed, but they are not recorded and
            // skip the unused-input and duplicate checks.
            record = !I_stricmp(token, "pc");
            if (!MatchToken(text, ":", 1))
                return false;
            I_strlcpy(token, Com_Parse(text), sizeof(token));
            if (strcmp(token, "vertex")) {
                Com_ParsePrintError("MatchToken: got '%s', expected '%s'\n", token, "vertex");
                return false;
            }
        } else if (strcmp(token, "vertex")) {
            UngetToken();
            break;
        }
        int destination, source;
        if (!MatchToken(text, ".", 1) || !ParseStreamDest(text, &destination))
            return false;
        // The shader was replaced by transform_only.hlsl in this mode, so mappings other than
        // position are parsed and dropped.
        if (G_IsConnectingPaths() && destination != 0)
            record = false;
        if (record && !ShaderHasInput(vertexShaderParams, destination)) {
            Com_ParsePrintError("vertex shader doesn't use input '%s'.\n", Material_StreamDestName(destination));
            return false;
        }
        if (record && given[destination]) {
            Com_ParsePrintError("vertex input '%s' specified more than once.\n", Material_StreamDestName(destination));
            return false;
        }
        if (!MatchToken(text, "=", 1) || !MatchToken(text, "code", 1) || !MatchToken(text, ".", 1) ||
            !ParseStreamSource(text, &source) || !MatchToken(text, ";", 1))
            return false;
        if (!record)
            continue;
        given[destination] = true;
        pairCount = InsertPair(routing, pairCount, source, destination);
        if (pairCount >= MTL_MAX_VERTEX_MAPPINGS) {
            Com_ParsePrintError("More than %i vertex mappings\n", MTL_MAX_VERTEX_MAPPINGS);
            return false;
        }
    }
    bool complete = true;
    for (int i = 0; i < vertexShaderParams->inputCount; ++i) {
        const int input = vertexShaderParams->inputs[i];
        // Reports the missing inputs one after another before failing, so a single run shows them
        // all. The values in inputs index given, so they must be below STREAM_DST_COUNT.
        if (!given[input] && !(G_IsConnectingPaths() && input != 0)) {
            Com_ParsePrintError("vertex input '%s' is not specified.\n", Material_StreamDestName(input));
            complete = false;
        }
    }
    if (!complete)
        return false;
    bool found;
    MtlVertexDecl *decl = Material_FindVertexDecl(routing, pairCount, &found);
    pass->vertexDecl = decl;
    // A found record already has its flag and layouts from the first pass with this routing, so
    // only a new one is completed.
    if (!found) {
        decl->usesExtraStreams = 0;
        for (int i = 0; i < pairCount; ++i) {
            // Sources above 5 are texcoord[2], texcoord[3], normalTransform and blendweight.
            if (routing[2 * i] > 5)
                decl->usesExtraStreams = 1;
        }
        Material_CreateVertexDeclLayouts(pass);
    }
    return true;
}

// Returns the record with exactly this routing or claims a free slot for it. When found is false,
// the caller still has to set usesExtraStreams and build the layouts.
MtlVertexDecl *Material_FindVertexDecl(const uint8_t *routing, int pairCount, bool *found)
{
    int slot = VertexDeclHash(routing, pairCount);
    for (int tries = 0; tries < MTL_VERTEX_DECL_HASH_SIZE; ++tries) {
        MtlVertexDecl &decl = s_vertexDecls[slot];
        if (!decl.reserved)
            break;
        // The count is compared as well, because a shorter routing can equal the start of a longer
        // one.
        if (decl.streamCount == pairCount && !memcmp(decl.routing, routing, static_cast<size_t>(2 * pairCount))) {
            *found = true;
            return &decl;
        }
        slot = (slot + 1) % MTL_VERTEX_DECL_HASH_SIZE;
    }
    if (s_vertexDeclCount >= MTL_VERTEX_DECL_HASH_SIZE - 1)
        Com_Error(ERR_DROP, "More than %i vertex declarations in use", MTL_VERTEX_DECL_HASH_SIZE - 1);
    ++s_vertexDeclCount;
    MtlVertexDecl &decl = s_vertexDecls[slot];
    std::memset(&decl, 0, sizeof(decl));
    decl.streamCount = static_cast<uint8_t>(pairCount);
    memcpy(decl.routing, routing, static_cast<size_t>(2 * pairCount));
    decl.reserved = 1; // marks the slot as taken, also for an empty routing
    *found = false;
    return &decl;
}

void Material_CreateVertexDeclLayouts(MtlPass *pass)
{
    MtlVertexDecl *decl = pass->vertexDecl;
    for (void *&layout : decl->layouts)
        layout = nullptr;
    const MtlVertexShader *shader = pass->vertexShader;
    // Without an active renderer or a shader program the layouts stay null.
    if (R_LoadForRendererActive() && shader && shader->prog.loadDef.program) {
        for (int format = 0; format < MTL_VERTEX_FORMAT_COUNT; ++format) {
            D3D11_INPUT_ELEMENT_DESC elements[MTL_MAX_VERTEX_MAPPINGS];
            int count = 0;
            bool complete = true;
            for (int i = 0; i < decl->streamCount && complete; ++i) {
                const int source = decl->routing[2 * i];
                const int destination = decl->routing[2 * i + 1];
                if (source >= STREAM_SRC_COUNT || destination >= STREAM_DST_COUNT) {
                    complete = false;
                    break;
                }
                const StreamSourceCell &cell = s_streamSourceInfo[format][source];
                // One absent source rules out the whole format, whose layout stays null; the other
                // formats are still tried.
                if (cell.slot < 0) {
                    complete = false;
                    break;
                }
                // The last two zeros mean per-vertex data with no instance step rate.
                D3D11_INPUT_ELEMENT_DESC element = {s_streamDestInfo[destination].semantic,
                                                    s_streamDestInfo[destination].index,
                                                    static_cast<DXGI_FORMAT>(cell.format),
                                                    static_cast<uint32_t>(cell.slot),
                                                    cell.offset,
                                                    0,
                                                    0};
                int at = count;
                // Groups the elements by input slot. The strict comparison keeps those of one slot
                // in source order, which the static_assert above guarantees to be ascending
                // offsets.
                while (at > 0 && elements[at - 1].InputSlot > element.InputSlot) {
                    elements[at] = elements[at - 1];
                    --at;
                }
                elements[at] = element;
                ++count;
            }
            if (!complete)
                continue;
            ID3D11InputLayout *layout = nullptr;
            const HRESULT hr = dx.device->CreateInputLayout(elements, static_cast<uint32_t>(count),
                                                            shader->prog.loadDef.program,
                                                            shader->prog.loadDef.programSize, &layout);
            if (FAILED(hr))
                R_FatalDeviceError(__FILE__, __LINE__,
                                   "dx.device->CreateInputLayout( elemTable, elemIndex, program, programSize, &decl )",
                                   hr);
            R_SetDebugObjectName(layout, shader->name);
            decl->layouts[format] = layout;
        }
    }
    // Also set when no layout was created, so it says that this step ran, not that a layout
    // exists.
    decl->layoutsBuilt = 1;
}

void Material_ResetTechniques()
{
    // The declarations are static records: their layouts can be released after a hunk clear.
    for (MtlVertexDecl &decl : s_vertexDecls) {
        for (void *&layout : decl.layouts) {
            // Must happen before the memset below, which wipes the pointers needed for the
            // release.
            if (layout)
                static_cast<ID3D11InputLayout *>(layout)->Release();
            layout = nullptr;
        }
    }
    // Only the pointers are dropped; the technique blocks themselves are not freed here. Passes
    // loaded earlier must not be used afterwards, since their declarations are wiped too.
    std::memset(&s_techniques, 0, sizeof(s_techniques));
    std::memset(s_vertexDecls, 0, sizeof(s_vertexDecls));
    s_vertexDeclCount = 0;
}
