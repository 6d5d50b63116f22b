/*
 * Serves a fixed table of 23 code constants by name, hash or index, orders two materials by the
 * pixel constants that the first pass of one technique uses, and gives a pass the index of a
 * precompiled row that its vertex constants fit. The table's names and hashes are filled from
 * Material_CodeConstantTable on the first lookup, guarded by s_scriptableBuilt. The comparison and
 * the row choice read a pass's arguments as three runs laid end to end, per prim, per object and
 * rarely changed, so the counts and the order must be final before either is called.
 */
#include "gfx_d3d/r_material_consts.h"

#include <cstring>

#include "gfx_d3d/r_material_args.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"

namespace {

struct ScriptableConstant {
    uint8_t index;
    const char *name;
    uint32_t hash;
};

// The indices are fixed here; name and hash stay empty until the first lookup. Lookups scan from
// the front, so the entries need no order.
ScriptableConstant s_scriptableConstants[SCRIPTABLE_CONSTANT_COUNT] = {
    {106, nullptr, 0}, {164, nullptr, 0}, {169, nullptr, 0}, {170, nullptr, 0}, {171, nullptr, 0}, {172, nullptr, 0},
    {173, nullptr, 0}, {174, nullptr, 0}, {175, nullptr, 0}, {176, nullptr, 0}, {151, nullptr, 0}, {152, nullptr, 0},
    {153, nullptr, 0}, {179, nullptr, 0}, {180, nullptr, 0}, {181, nullptr, 0}, {182, nullptr, 0}, {183, nullptr, 0},
    {184, nullptr, 0}, {185, nullptr, 0}, {186, nullptr, 0}, {187, nullptr, 0}, {188, nullptr, 0},
};
bool s_scriptableBuilt;

void R_BuildScriptableConstantArray()
{
    if (s_scriptableBuilt)
        return;
    int count;
    const CodeSourceInfo *table = Material_CodeConstantTable(&count);
    for (ScriptableConstant &constant : s_scriptableConstants) {
        for (int i = 0; i < count && !constant.name; ++i) {
            // Entries with members are groups and are passed over. The stored index is one byte,
            // so the table's index is cut to its low byte before the two are compared.
            if (!table[i].members && (table[i].index & 0xFF) == constant.index) {
                constant.name = table[i].name;
                constant.hash = R_HashStringNoCase(constant.name, 0);
            }
        }
    }
    for (int a = 0; a < SCRIPTABLE_CONSTANT_COUNT; ++a) {
        for (int b = a + 1; b < SCRIPTABLE_CONSTANT_COUNT; ++b) {
            // A lookup by hash returns the first entry that matches, so of two names with one hash
            // the later could not be reached by name. The clash is printed and the build goes on.
            if (s_scriptableConstants[a].hash == s_scriptableConstants[b].hash)
                Com_Printf(CON_CHANNEL_ERROR, "R_BuildScritableConstantArray hash collision between %s and %s.\n",
                           s_scriptableConstants[a].name, s_scriptableConstants[b].name);
        }
    }
    s_scriptableBuilt = true;
}

struct PrecompiledEntry {
    uint16_t type;
    uint16_t location;
    uint16_t constant;
    uint8_t firstRow;
    uint8_t rowCount;
};

// A row is 16 bytes, so four rows at location 0 end at 64, the lowest location the one-row entries
// use.
#define WORLD_ROWS {3, 0, 213, 0, 4}
#define SH(location, constant) {3, location, constant, 0, 1}
#define PROBE {4, 0, 26, 0, 0}

// Entries are matched to a pass's arguments by position, so each list must keep the order the
// sorted arguments have, with sampler entries after the vertex constants.
const PrecompiledEntry kListA[] = {WORLD_ROWS, SH(80, 70), SH(96, 71), SH(112, 72)};
const PrecompiledEntry kListB[] = {WORLD_ROWS, SH(64, 69)};
const PrecompiledEntry kListC[] = {WORLD_ROWS, SH(64, 69), SH(80, 70), SH(96, 71), SH(112, 72)};
const PrecompiledEntry kListD[] = {WORLD_ROWS, SH(64, 69), SH(80, 70), SH(96, 71)};
const PrecompiledEntry kListE[] = {WORLD_ROWS, SH(64, 69), SH(80, 70), SH(96, 71), SH(112, 72), PROBE};
const PrecompiledEntry kListF[] = {WORLD_ROWS, PROBE};
const PrecompiledEntry kListG[] = {WORLD_ROWS, SH(80, 70), SH(96, 71), SH(112, 72), PROBE};
const PrecompiledEntry kListH[] = {WORLD_ROWS};

#undef WORLD_ROWS
#undef SH
#undef PROBE

struct PrecompiledRow {
    uint8_t precompiledIndex;
    uint8_t materialType;
    const PrecompiledEntry *entries;
    uint32_t entryCount;
};

#define ROW(index, type, list) {index, type, list, static_cast<uint32_t>(sizeof(list) / sizeof(list[0]))}
const PrecompiledRow s_precompiledRows[] = {
    ROW(1, 2, kListA), ROW(1, 2, kListB), ROW(1, 2, kListC), ROW(1, 2, kListD), ROW(1, 2, kListE),
    ROW(1, 2, kListF), ROW(1, 2, kListG), ROW(2, 3, kListA), ROW(2, 3, kListB), ROW(2, 3, kListC),
    ROW(2, 3, kListD), ROW(2, 3, kListE), ROW(2, 3, kListF), ROW(2, 3, kListG), ROW(3, 2, kListH),
};
#undef ROW

// The custom sampler each custom-sampler bit stands for.
const uint32_t kCustomSamplers[2] = {26, 5};

bool RowMatchesPerPrim(const PrecompiledRow &row, const MtlPass &pass)
{
    // A pass without per-prim arguments fits no row, and the upper bound keeps the loop inside the
    // row's entries.
    if (!pass.argCountPerPrim || pass.argCountPerPrim > row.entryCount)
        return false;
    uint32_t e = 0;
    for (; e < pass.argCountPerPrim; ++e) {
        const MtlShaderArg &arg = pass.args[e];
        const PrecompiledEntry &entry = row.entries[e];
        // The pass may read fewer rows than the entry supplies: 3 rows fit an entry of 4 if both
        // start at the same first row and location.
        if (arg.type != MTL_ARG_CODE_VERTEX_CONST || arg.buffer != 3 || entry.type != MTL_ARG_CODE_VERTEX_CONST ||
            arg.u.codeConst.index != entry.constant || arg.u.codeConst.firstRow != entry.firstRow ||
            entry.rowCount < arg.u.codeConst.rowCount || arg.location != entry.location)
            return false;
    }
    // The entries left over must be exactly the custom samplers the pass asks for. Five matching
    // constants with customSamplerFlags 1 fit kListE, 5 + 1 = 6 entries; with flags 0 they fit
    // kListC instead.
    for (int sampler = 0; sampler < 2; ++sampler) {
        const bool wanted = (pass.customSamplerFlags >> sampler) & 1;
        bool present = false;
        for (uint32_t k = e; k < row.entryCount; ++k)
            present |= row.entries[k].type == MTL_ARG_CODE_PIXEL_SAMPLER && row.entries[k].constant == kCustomSamplers[sampler];
        if (wanted != present)
            return false;
    }
    const uint32_t samplerEntries = static_cast<uint32_t>(__builtin_popcount(pass.customSamplerFlags & 3));
    return e + samplerEntries == row.entryCount;
}

bool RunConflicts(const PrecompiledRow &row, const MtlShaderArg *args, int count)
{
    int a = 0;
    // Relies on the run being grouped by type: lower types are skipped first, and the loop below
    // ends at the first argument that is not a code vertex constant.
    while (a < count && args[a].type <= MTL_ARG_MATERIAL_PIXEL_SAMPLER)
        ++a;
    for (uint32_t e = 0; a < count && e < row.entryCount && args[a].type == MTL_ARG_CODE_VERTEX_CONST; ++a, ++e) {
        if (row.entries[e].type == MTL_ARG_CODE_VERTEX_CONST && args[a].buffer == 3 &&
            args[a].location == row.entries[e].location)
            return true;
    }
    return false;
}

// Pixel constants of a technique's first pass, for comparison.
struct ConstantRecord {
    int indices[256];
    int indexCount;
    struct {
        uint16_t slot;
        // Borrowed from the material's constant table or the argument's literal, so a record is
        // good only while both materials stay loaded.
        const float *value;
    } entries[32];
    int entryCount;
};

const MtlConstantEntry *FindConstant(const Material *material, uint32_t hash)
{
    for (int i = 0; i < material->constantCount; ++i) {
        if (material->constantTable[i].nameHash == hash)
            return &material->constantTable[i];
    }
    return nullptr;
}

void AddEntry(ConstantRecord *record, uint16_t slot, const float *value)
{
    if (record->entryCount >= 32)
        return;
    int at = record->entryCount;
    // Insertion keeps the entries in ascending slot order, so two materials can be compared
    // position by position. Adding slot 8 to 4, 12 moves 12 up and gives 4, 8, 12.
    while (at > 0 && record->entries[at - 1].slot > slot) {
        record->entries[at] = record->entries[at - 1];
        --at;
    }
    record->entries[at] = {slot, value};
    ++record->entryCount;
}

void CollectConstants(const Material *material, int techniqueType, ConstantRecord *record)
{
    record->indexCount = 0;
    record->entryCount = 0;
    const MaterialTechnique *technique = material->techniqueSet->techniques[techniqueType];
    ASSERT(technique);
    const MtlPass &pass = technique->passArray[0];
    const MtlShaderArg *args = pass.args + pass.argCountPerPrim + pass.argCountPerObject;
    for (int i = 0; i < pass.argCountRarely; ++i) {
        const MtlShaderArg &arg = args[i];
        // Turns buffer and byte offset into one float index across the buffers: buffer 1, location
        // 16 gives (16 + 2448) / 4 = 616.
        const uint16_t slot = static_cast<uint16_t>((arg.location + arg.buffer * R_MAX_CBUFFER_SIZE) / 4);
        if (arg.type == MTL_ARG_CODE_PIXEL_CONST && record->indexCount < 256) {
            record->indices[record->indexCount++] = arg.u.codeConst.index;
        } else if (arg.type == MTL_ARG_MATERIAL_PIXEL_CONST) {
            if (const MtlConstantEntry *constant = FindConstant(material, arg.u.nameHash))
                AddEntry(record, slot, constant->literal);
        } else if (arg.type == MTL_ARG_LITERAL_PIXEL_CONST) {
            AddEntry(record, slot, arg.u.literalConst);
        }
    }
}

} // namespace

bool R_GetScriptableConstantByName(const char *name, int *index)
{
    return R_GetScriptableConstantByHash(R_HashStringNoCase(name, 0), index);
}

bool R_GetScriptableConstantByHash(uint32_t hash, int *index)
{
    R_BuildScriptableConstantArray();
    // On failure *index is left untouched.
    for (const ScriptableConstant &constant : s_scriptableConstants) {
        if (constant.hash == hash) {
            *index = constant.index;
            return true;
        }
    }
    return false;
}

const char *R_GetScriptableConstantName(int index)
{
    R_BuildScriptableConstantArray();
    for (const ScriptableConstant &constant : s_scriptableConstants) {
        if (constant.index == index)
            return constant.name;
    }
    return nullptr;
}

int R_GetCodeConstantIndexScriptVector0()
{
    return 169;
}

int R_GetCodeConstantIndexScriptVector1()
{
    return 170;
}

int R_GetCodeConstantIndexScriptVector2()
{
    return 171;
}

int R_GetCodeConstantIndexScriptVector3()
{
    return 172;
}

int R_GetCodeConstantIndexCameraLook()
{
    // 165 and 166 are not in s_scriptableConstants, so the camera constants cannot be found
    // through the lookups by name, hash or index above.
    return 165;
}

int R_GetCodeConstantIndexCameraUp()
{
    return 166;
}

int Material_CompareTechniqueConstants(const Material *m0, const Material *m1, int techniqueType)
{
    static ConstantRecord s_records[2]; // main thread only
    // Both materials need a technique set that holds this technique. The order is decided by the
    // first difference: number of code constants, their indices, number of values, then slot and
    // the four floats of each value.
    CollectConstants(m0, techniqueType, &s_records[0]);
    CollectConstants(m1, techniqueType, &s_records[1]);
    const ConstantRecord &a = s_records[0];
    const ConstantRecord &b = s_records[1];
    if (a.indexCount != b.indexCount)
        return a.indexCount - b.indexCount;
    for (int i = 0; i < a.indexCount; ++i) {
        if (a.indices[i] != b.indices[i])
            return a.indices[i] - b.indices[i];
    }
    if (a.entryCount != b.entryCount)
        return a.entryCount - b.entryCount;
    for (int i = 0; i < a.entryCount; ++i) {
        if (a.entries[i].slot != b.entries[i].slot)
            return a.entries[i].slot - b.entries[i].slot;
        for (int c = 0; c < 4; ++c) {
            if (a.entries[i].value[c] != b.entries[i].value[c])
                return a.entries[i].value[c] < b.entries[i].value[c] ? -1 : 1;
        }
    }
    return 0;
}

void Material_SetPrecompiledIndex(MtlPass *pass)
{
    ASSERT(pass->precompiledIndex == VERTEX_SHADER_NONE);
    for (const PrecompiledRow &row : s_precompiledRows) {
        // Rows with index 3 apply to a pass of whatever material type; the others need an equal
        // type.
        if (row.precompiledIndex != 3 && row.materialType != pass->materialType)
            continue;
        if (!RowMatchesPerPrim(row, *pass))
            continue;
        const MtlShaderArg *perObject = pass->args + pass->argCountPerPrim;
        const MtlShaderArg *rarely = perObject + pass->argCountPerObject;
        // A later run that writes a location the row also fills rules the row out. The return
        // below is outside this test, so the first row that matches per prim settles the result
        // and a conflict leaves the index at VERTEX_SHADER_NONE.
        if (!RunConflicts(row, perObject, pass->argCountPerObject) && !RunConflicts(row, rarely, pass->argCountRarely))
            pass->precompiledIndex = row.precompiledIndex;
        return;
    }
}

void R_ResetScriptableConstants()
{
    s_scriptableBuilt = false;
}
