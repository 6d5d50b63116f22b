/*
 * Builds a Material either from a material file or from a "*" name that stacks several world
 * materials as layers. For a file, the name's prefix gives the type, the bytes are checked into a
 * MaterialFile record, images and technique set are registered, and the tables are copied into
 * lasting memory before states, flags, camera region and sort key are derived from them. For
 * layers, each layer is registered first, then tables, flags and states are merged. Companions and
 * layers go back through Material_RegisterHandle, so a load can nest in another, and the static
 * buffers tie the work to one thread. The closing functions rank finished materials.
 */
#include "gfx_d3d/r_material_load_obj.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material_args.h"
#include "gfx_d3d/r_material_consts.h"
#include "gfx_d3d/r_material_pass_load_obj.h"
#include "gfx_d3d/r_statemap.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/q_shared.h"

namespace {

// Indexed by material type. A material name carries its type with a slash, a technique set name
// with an underscore; type 0 has empty prefixes.
const struct {
    const char *namePrefix;
    const char *techniqueSetPrefix;
} s_materialTypes[MTL_TYPE_COUNT] = {
    {"", ""}, {"m/", "m_"}, {"mc/", "mc_"}, {"mlv/", "mlv_"}, {"wc/", "wc_"}, {"wpc/", "wpc_"}, {"wq/", "wq_"}, {"wqc/", "wqc_"},
};

int TypeFromPrefix(const char *name, bool techniqueSet)
{
    // Starts at 1 because the empty prefix of type 0 would match every name. The separator is part
    // of the prefix, so "mc/x" does not match "m/", and "wpc/brick" gives 5.
    for (int type = 1; type < MTL_TYPE_COUNT; ++type) {
        const char *prefix = techniqueSet ? s_materialTypes[type].techniqueSetPrefix : s_materialTypes[type].namePrefix;
        if (!strncmp(name, prefix, strlen(prefix)))
            return type;
    }
    return MTL_TYPE_DEFAULT;
}

bool IsWorldType(int type)
{
    // Types 4 to 7 are the four whose prefixes begin with w.
    return type >= 4 && type <= 7;
}

uint32_t ReadU32(const uint8_t *data, int offset)
{
    uint32_t value;
    // The copy allows offsets that are not aligned for the type. The caller must have checked that
    // the bytes lie inside the file.
    memcpy(&value, data + offset, sizeof(value));
    return value;
}

uint16_t ReadU16(const uint8_t *data, int offset)
{
    uint16_t value;
    memcpy(&value, data + offset, sizeof(value));
    return value;
}

// The fields of a material file, checked against its size.
struct MaterialFileTexture {
    // Names point into the file's bytes and are not copied, so the record must not outlive the
    // buffer. The image stays null until RegisterFileAssets fills it.
    const char *samplerName;
    uint32_t nameHash;
    uint8_t samplerState;
    uint8_t semantic;
    const char *imageName;
    GfxImage *image;
};

struct MaterialFileConstant {
    const char *name;
    uint32_t nameHash;
    float literal[4];
};

// The strings are pointers into the file data too, which is why a plain copy of the record stays
// usable while the caller holds that data.
struct MaterialFile {
    const char *name;
    uint32_t gameFlags;
    uint8_t sortKey;
    uint8_t atlasRows;
    uint8_t atlasColumns;
    uint16_t stateFlags;
    uint32_t surfaceFlags;
    uint32_t contents;
    uint32_t stateBits[2];
    int textureCount;
    int constantCount;
    const char *techniqueSetName;
    const char *companionName;
    MaterialFileTexture textures[256];
    MaterialFileConstant constants[256];
};

// A zero-terminated text at offset inside the file, or null.
const char *FileString(const uint8_t *data, int size, uint32_t offset)
{
    if (offset >= static_cast<uint32_t>(size))
        return nullptr;
    // The terminator has to lie inside the file as well; a text that runs to the end without a
    // zero byte gives null like an offset out of range.
    const void *end = memchr(data + offset, 0, static_cast<size_t>(size) - offset);
    return end ? reinterpret_cast<const char *>(data + offset) : nullptr;
}

bool RefuseFile(const char *name, const char *reason)
{
    // Returns false so that a check can print its reason and fail in one statement.
    Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' %s\n", name, reason);
    return false;
}

// Reads and checks the tables the build uses: every offset, count and string inside the file.
bool ReadMaterialFile(const uint8_t *data, int size, const char *name, bool withTables, MaterialFile *file)
{
    // Has to come before the reads below, which use fixed header offsets without further checks.
    if (size < MATERIAL_FILE_HEADER_SIZE)
        return RefuseFile(name, "is too short for its header");
    file->name = FileString(data, size, ReadU32(data, 0x00));
    file->gameFlags = ReadU32(data, 0x08);
    file->sortKey = data[0x0D];
    file->atlasRows = data[0x0E];
    file->atlasColumns = data[0x0F];
    file->stateFlags = ReadU16(data, 0x16);
    file->surfaceFlags = ReadU32(data, 0x24);
    file->contents = ReadU32(data, 0x28);
    file->stateBits[0] = ReadU32(data, 0x2C);
    file->stateBits[1] = ReadU32(data, 0x30);
    // Without tables both counts are 0, so the loops below do nothing, but the two table offsets
    // must still lie within the file.
    file->textureCount = withTables ? ReadU16(data, 0x34) : 0;
    file->constantCount = withTables ? ReadU16(data, 0x36) : 0;
    file->techniqueSetName = FileString(data, size, ReadU32(data, 0x38));
    // Offset 0 means there is no companion. Another offset must lead to a text that is not empty.
    const uint32_t companion = ReadU32(data, 0x44);
    file->companionName = companion ? FileString(data, size, companion) : nullptr;
    if (!file->name)
        return RefuseFile(name, "has a name outside the file");
    if (!file->techniqueSetName)
        return RefuseFile(name, "has a technique set name outside the file");
    if (companion && (!file->companionName || !file->companionName[0]))
        return RefuseFile(name, "has a companion material name outside the file");
    if (file->sortKey >= 64)
        return RefuseFile(name, "has a sort key of 64 or more");
    // The material keeps both counts in a byte, and the record's arrays have 256 slots.
    if (file->textureCount > 255 || file->constantCount > 255)
        return RefuseFile(name, "has more than 255 textures or constants");
    const uint32_t textures = ReadU32(data, 0x3C);
    const uint32_t constants = ReadU32(data, 0x40);
    // The offset is tested first so that size - textures cannot wrap below zero. The table's
    // length is then compared with the room left, which avoids adding offset and length.
    if (textures > static_cast<uint32_t>(size) ||
        static_cast<uint32_t>(file->textureCount) * MATERIAL_FILE_TEXTURE_SIZE > static_cast<uint32_t>(size) - textures)
        return RefuseFile(name, "has a texture table outside the file");
    if (constants > static_cast<uint32_t>(size) ||
        static_cast<uint32_t>(file->constantCount) * MATERIAL_FILE_CONSTANT_SIZE > static_cast<uint32_t>(size) - constants)
        return RefuseFile(name, "has a constant table outside the file");
    for (int i = 0; i < file->textureCount; ++i) {
        const int at = static_cast<int>(textures) + i * MATERIAL_FILE_TEXTURE_SIZE;
        MaterialFileTexture &texture = file->textures[i];
        texture.samplerName = FileString(data, size, ReadU32(data, at));
        texture.samplerState = data[at + 4];
        texture.semantic = data[at + 5];
        texture.imageName = FileString(data, size, ReadU32(data, at + 8));
        texture.image = nullptr;
        // An empty sampler name is refused because FillTextureTable reads the name's first and
        // last character. The image name may be empty only for an entry without a semantic, which
        // is dropped later.
        if (!texture.samplerName || !texture.samplerName[0] || !texture.imageName)
            return RefuseFile(name, "has a texture name outside the file");
        if (texture.semantic != MATERIAL_TEXTURE_SEMANTIC_NONE && !texture.imageName[0])
            return RefuseFile(name, "has a texture without an image name");
        if (texture.semantic != MATERIAL_TEXTURE_SEMANTIC_NONE && !(texture.samplerState & 7))
            return RefuseFile(name, "has a texture without a sampler filter");
        // Lookups go by this hash: shader arguments carry the hash of the name they want, not the
        // text.
        texture.nameHash = R_HashStringNoCase(texture.samplerName, 0);
    }
    for (int i = 0; i < file->constantCount; ++i) {
        const int at = static_cast<int>(constants) + i * MATERIAL_FILE_CONSTANT_SIZE;
        MaterialFileConstant &constant = file->constants[i];
        const uint32_t nameOffset = ReadU32(data, at);
        constant.name = nameOffset ? FileString(data, size, nameOffset) : nullptr;
        if (!nameOffset) {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' has a constant without a name\n", name);
            return false;
        }
        if (!constant.name)
            return RefuseFile(name, "has a constant name outside the file");
        memcpy(constant.literal, data + at + 4, sizeof(constant.literal));
        for (float value : constant.literal) {
            // A NaN differs from itself and is less than nothing, so
            // Material_CompareTechniqueConstants would return 1 for it whichever way round the
            // materials were passed.
            if (!std::isfinite(value))
                return RefuseFile(name, "has a constant that is not a finite number");
        }
        constant.nameHash = R_HashStringNoCase(constant.name, 0);
    }
    return true;
}

bool TextureLess(const MaterialFileTexture &a, const MaterialFileTexture &b)
{
    return a.nameHash < b.nameHash;
}

bool ConstantLess(const MaterialFileConstant &a, const MaterialFileConstant &b)
{
    return a.nameHash < b.nameHash;
}

// ---- render states and summaries ----

const MaterialTechnique *Technique(const Material *material, int type)
{
    // Null both for a material without a technique set, as on the dedicated server, and for a set
    // that lacks this technique.
    return material->techniqueSet ? material->techniqueSet->techniques[type] : nullptr;
}

const uint32_t *TechniqueState(const Material *material, int type)
{
    // Gives the state of the technique's first pass. 0xff marks a type without a technique; the
    // test against stateEntryCount keeps the index inside the table.
    const uint8_t entry = material->stateBitsEntry[type];
    return entry != 0xff && entry < material->stateEntryCount ? material->stateTable[entry].bits : nullptr;
}

uint32_t DestBlend(uint32_t word0)
{
    return (word0 & GFXS0_DSTBLEND_RGB_MASK) >> GFXS0_DSTBLEND_RGB_SHIFT;
}

bool Blends(const uint32_t *bits)
{
    const uint32_t dest = DestBlend(bits[0]);
    // Both a zero field and GFXS_BLEND_ZERO count as not blending.
    const bool blended = dest != 0 && dest != GFXS_BLEND_ZERO;
    // An alpha-tested state with polygon offset is treated as blended even when its destination
    // factor says otherwise.
    const bool offsetAlphaTest = (bits[1] & GFXS1_POLYGON_OFFSET_MASK) && (bits[0] & GFXS0_ATEST_MASK) == GFXS0_ATEST_GE128;
    return blended || offsetAlphaTest;
}

uint8_t CullBits(const uint32_t *bits, uint8_t back, uint8_t front)
{
    // The caller chooses which summary bit stands for each side, so the same test serves two
    // techniques. A missing state gives no bits.
    if (!bits)
        return 0;
    const uint32_t cull = bits[0] & GFXS0_CULL_MASK;
    return cull == GFXS0_CULL_BACK ? back : cull == GFXS0_CULL_FRONT ? front : 0;
}

uint8_t StateSummary(const Material *material)
{
    // Cull and blend bits describe the technique that is drawn: lit if there is one, else
    // emissive. The state table must be complete, since everything here is read from it.
    const int drawn = Technique(material, TECHNIQUE_LIT) ? TECHNIQUE_LIT : TECHNIQUE_EMISSIVE;
    const uint32_t *drawnState = TechniqueState(material, drawn);
    uint8_t summary = CullBits(drawnState, 0x1, 0x2);
    if (drawnState && Blends(drawnState))
        summary |= 0x4;
    const uint32_t *unlit = TechniqueState(material, 2);
    // With no technique 2 in the set, the first state of the table stands in for the depth-write
    // bit.
    if (!Technique(material, 2) && material->stateEntryCount)
        unlit = material->stateTable[0].bits;
    if (unlit && (unlit[1] & GFXS1_DEPTHWRITE))
        summary |= 0x8;
    // Bits 0x10 and 0x20 cover the whole table: one state that uses depth or stencil is enough to
    // set them.
    for (int i = 0; i < material->stateEntryCount; ++i) {
        const uint32_t *bits = material->stateTable[i].bits;
        if ((bits[1] & GFXS1_DEPTHWRITE) || (bits[1] & GFXS1_DEPTHTEST_MASK) != GFXS1_DEPTHTEST_DISABLE)
            summary |= 0x10;
        if (bits[1] & GFXS1_STENCIL_MASK)
            summary |= 0x20;
    }
    summary |= CullBits(TechniqueState(material, 1), 0x40, 0x80);
    return summary;
}

// Appends a technique's pass states to the unique list; the position they start at.
int AddPassStates(uint32_t (*list)[2], int *count, const uint32_t (*pass)[2], int passCount)
{
    // Looks for the first position where the passes match the list, letting them run over its end.
    // With A, B in the list and passes B, C, position 1 matches B, C is appended and 1 is
    // returned. At the end of the list nothing is left to compare, so all the passes are appended
    // there.
    for (int pos = 0; pos <= *count; ++pos) {
        bool equal = true;
        for (int k = 0; k < passCount && pos + k < *count && equal; ++k)
            equal = list[pos + k][0] == pass[k][0] && list[pos + k][1] == pass[k][1];
        if (!equal)
            continue;
        for (int k = *count - pos; k < passCount; ++k) {
            list[*count][0] = pass[k][0];
            list[*count][1] = pass[k][1];
            ++*count;
        }
        return pos;
    }
    return *count;
}

bool Material_BuildStateTable(Material *material, const uint32_t source[2], uint16_t stateFlags)
{
    // Sized for every technique with the most passes and no sharing, so the list cannot overflow.
    static uint32_t s_states[static_cast<int>(TECHNIQUE_COUNT) * static_cast<int>(TECHNIQUE_MAX_PASSES)][2];
    int count = 0;
    for (int type = 0; type < TECHNIQUE_COUNT; ++type) {
        MaterialTechnique *technique =
            material->techniqueSet ? material->techniqueSet->techniques[type] : nullptr;
        if (!technique) {
            material->stateBitsEntry[type] = 0xff;
            continue;
        }
        uint32_t pass[TECHNIQUE_MAX_PASSES][2];
        const int passCount = std::min<int>(technique->passCount, TECHNIQUE_MAX_PASSES);
        MaterialStateMap **stateMaps = Material_GetTechniqueStateMaps(technique);
        // Each pass has its own state map, which derives the pass's state from the material's
        // source bits.
        for (int p = 0; p < passCount; ++p)
            StateMap_Apply(material, stateFlags, stateMaps[p], source, pass[p]);
        const int pos = AddPassStates(s_states, &count, pass, passCount);
        // 0xff is taken as the mark for a missing technique, so no technique may start there.
        if (pos >= 0xff)
            return RefuseFile(material->info.name, "has more than 254 render states");
        // Only the start is stored: pass p of the technique uses entry pos + p, which is why
        // AddPassStates keeps a technique's passes together and in order.
        material->stateBitsEntry[type] = static_cast<uint8_t>(pos);
    }
    material->stateEntryCount = static_cast<uint8_t>(count);
    material->stateTable = static_cast<MtlStateBits *>(
        count ? Material_Alloc(static_cast<int>(sizeof(MtlStateBits)) * count) : nullptr);
    for (int i = 0; i < count; ++i) {
        material->stateTable[i].bits[0] = s_states[i][0];
        material->stateTable[i].bits[1] = s_states[i][1];
    }
    // Reads the table through stateTable and stateEntryCount, so it has to follow both
    // assignments.
    material->stateSummary = material->techniqueSet ? StateSummary(material) : 0;
    // The depth flag is set on the technique, not on the material, so it stays on for other
    // materials that use the same technique. Only the first pass's state is looked at.
    for (int type = 0; material->techniqueSet && type < TECHNIQUE_COUNT; ++type) {
        MaterialTechnique *technique = material->techniqueSet->techniques[type];
        const uint32_t *bits = TechniqueState(material, type);
        if (technique && bits &&
            ((bits[1] & GFXS1_DEPTHTEST_MASK) != GFXS1_DEPTHTEST_DISABLE || (bits[1] & 0x3d)))
            technique->flags |= TECHNIQUE_FLAG_USES_DEPTH;
    }
    return true;
}

bool HasConstant(const Material *material, uint32_t hash)
{
    for (int i = 0; i < material->constantCount; ++i) {
        if (material->constantTable[i].nameHash == hash)
            return true;
    }
    return false;
}

bool HasTexture(const Material *material, uint32_t hash)
{
    for (int i = 0; i < material->textureCount; ++i) {
        if (material->textureTable[i].nameHash == hash)
            return true;
    }
    return false;
}

// Checks that each material constant and texture the passes ask for is in the material's tables.
// Other argument types take their values elsewhere and are skipped. The tables must be filled
// before this runs; one missing name refuses the material.
bool Material_ValidateArguments(const Material *material)
{
    const MaterialTechniqueSet *set = material->techniqueSet;
    for (int type = 0; set && type < TECHNIQUE_COUNT; ++type) {
        const MaterialTechnique *technique = set->techniques[type];
        for (int p = 0; technique && p < technique->passCount; ++p) {
            const MtlPass &pass = technique->passArray[p];
            // The three runs lie end to end in args, so their sum covers the pass.
            const int count = pass.argCountPerPrim + pass.argCountPerObject + pass.argCountRarely;
            for (int a = 0; a < count; ++a) {
                const MtlShaderArg &arg = pass.args[a];
                const bool constant = arg.type == MTL_ARG_MATERIAL_VERTEX_CONST || arg.type == MTL_ARG_MATERIAL_PIXEL_CONST;
                const bool texture = arg.type == MTL_ARG_MATERIAL_PIXEL_SAMPLER;
                if ((constant && !HasConstant(material, arg.u.nameHash)) || (texture && !HasTexture(material, arg.u.nameHash))) {
                    // The argument holds just a hash; the text for the message comes from the
                    // registered strings and may be unknown.
                    const char *argName = Material_FindStringByHash(arg.u.nameHash);
                    Com_PrintError(CON_CHANNEL_GFX,
                                   constant ? "material '%s' using technique '%s' from techniqueSet '%s' doesn't "
                                              "expose a '%s' constant\n"
                                            : "material '%s' using technique '%s' from techniqueSet '%s' doesn't "
                                              "expose a '%s' texture\n",
                                   material->info.name, technique->name, set->name, argName ? argName : "");
                    return false;
                }
            }
        }
    }
    return true;
}

void SetGameFlagsFromSurface(Material *material)
{
    const uint32_t surface = material->info.surfaceFlags;
    uint32_t &flags = material->info.gameFlags;
    // Flag 0x1 later gives the material CAMERA_REGION_NONE, so this must run before the region is
    // chosen.
    if (surface & (0x80 | 0x80000))
        flags |= 0x1;
    if (surface & 0x100)
        flags |= 0x80;
    if (surface & 0x800)
        flags |= 0x200;
    // What follows depends on techniques, which the dedicated server does not load.
    if (R_IsServerOnlyRenderer())
        return;
    if (Technique(material, 1) && !(surface & 0x40000))
        flags |= 0x40;
    const uint32_t *unlit = TechniqueState(material, 2);
    // Both colour factors must be ONE, so the source is added to the target at full strength, and
    // bit 0x100 of the first state word must be set.
    if (unlit && (unlit[0] & 0x100) && (unlit[0] & GFXS0_SRCBLEND_RGB_MASK) == GFXS_BLEND_ONE &&
        DestBlend(unlit[0]) == GFXS_BLEND_ONE)
        flags |= 0x1000;
}

// Sort key 9 for alpha-tested materials, else 4.
void SetOpaqueSortKey(Material *material, int drawnTechnique)
{
    const uint32_t *bits = TechniqueState(material, drawnTechnique);
    // Replaces the sort key the file gave. A technique without a state gets 4.
    material->info.sortKey = bits && (bits[0] & GFXS0_ATEST_MASK) == GFXS0_ATEST_GE128 ? 9 : 4;
}

// Chooses the region from the drawn technique, the blend bit and the game flags, so it must run
// after the state summary and the flags are set. Blended materials keep the sort key of the file;
// opaque ones get a new one, except that flag 0x100 on an emissive material leaves it alone.
void Material_SetCameraRegionAndSortKey(Material *material)
{
    const uint32_t flags = material->info.gameFlags;
    if (flags & 0x1) {
        material->cameraRegion = CAMERA_REGION_NONE;
        return;
    }
    int base = CAMERA_REGION_NONE;
    // Lit wins when a set has both techniques. 0 and 4 only pick the branch below; the final
    // region can differ from them.
    if (!R_IsServerOnlyRenderer())
        base = Technique(material, TECHNIQUE_LIT) ? 0 : Technique(material, TECHNIQUE_EMISSIVE) ? 4 : CAMERA_REGION_NONE;
    const bool blended = material->stateSummary & 0x4;
    if (base == 0) {
        if (blended) {
            // Prepass class 3 puts a blended lit material in region 2, other classes in region 1.
            material->cameraRegion = Material_GetPrepassClass(material) == 3 ? 2 : 1;
        } else if (flags & 0x400) {
            material->cameraRegion = 0;
            material->info.sortKey = 16;
        } else {
            material->cameraRegion = 0;
            SetOpaqueSortKey(material, TECHNIQUE_LIT);
        }
    } else if (base == 4) {
        // Tested before blending, so an effect material lands in the same region whether it blends
        // or not.
        if (flags & 0x100) {
            material->cameraRegion = CAMERA_REGION_EMISSIVE_FX;
        } else if (blended) {
            material->cameraRegion = 4;
        } else {
            material->cameraRegion = 3;
            SetOpaqueSortKey(material, TECHNIQUE_EMISSIVE);
        }
    } else {
        material->cameraRegion = CAMERA_REGION_NONE;
    }
}

Material *AllocMaterial(const char *prefix, const char *name)
{
    const size_t prefixLength = strlen(prefix);
    const size_t nameLength = strlen(name);
    // One block holds the material and its name right behind it, so they share a lifetime. For
    // "mc/" and "brick" that is 3 + 5 + 1 = 9 bytes more. The memory must come zeroed: callers
    // leave fields unset and Material_LoadLayered ORs into some of them.
    auto *material = static_cast<Material *>(
        Material_Alloc(static_cast<int>(sizeof(Material) + prefixLength + nameLength + 1)));
    char *storedName = reinterpret_cast<char *>(material + 1);
    memcpy(storedName, prefix, prefixLength);
    memcpy(storedName + prefixLength, name, nameLength + 1);
    material->info.name = storedName;
    ASSERT(!material->info.drawSurf);
    return material;
}

void AdjustSamplerState(MtlTextureEntry *entry)
{
    // The second test sees the result of the first, so a filter of 3 gets both changes: 0x0B
    // becomes 0x0C, then 0x14.
    if ((entry->samplerState & 7) == 3)
        entry->samplerState = static_cast<uint8_t>((entry->samplerState & ~7) | 4);
    if ((entry->samplerState & 7) == 4)
        entry->samplerState = static_cast<uint8_t>((entry->samplerState & ~0x8) | 0x10);
}

void FillTextureTable(Material *material, const MaterialFile &file)
{
    material->textureTable = file.textureCount ? static_cast<MtlTextureEntry *>(Material_Alloc(
                                                     static_cast<int>(sizeof(MtlTextureEntry)) * file.textureCount))
                                               : nullptr;
    // Entries without a semantic leave no gap: the rest move up and keep their hash order. The
    // allocation is sized for the file's count, so it can be larger than what is used.
    int kept = 0;
    for (int i = 0; i < file.textureCount; ++i) {
        const MaterialFileTexture &texture = file.textures[i];
        if (texture.semantic == MATERIAL_TEXTURE_SEMANTIC_NONE)
            continue;
        MtlTextureEntry &entry = material->textureTable[kept++];
        entry.nameHash = texture.nameHash;
        entry.nameStart = texture.samplerName[0];
        entry.nameEnd = texture.samplerName[strlen(texture.samplerName) - 1];
        entry.samplerState = texture.samplerState;
        entry.semantic = texture.semantic;
        entry.image = texture.image;
        // Only textures with a semantic above 1 are marked, by "_mature" anywhere in the image
        // name.
        entry.isMature = texture.semantic > 1 && strstr(texture.imageName, "_mature");
        AdjustSamplerState(&entry);
    }
    material->textureCount = static_cast<uint8_t>(kept);
}

void FillConstantTable(Material *material, const MaterialFile &file)
{
    material->constantCount = static_cast<uint8_t>(file.constantCount);
    material->constantTable = file.constantCount ? static_cast<MtlConstantEntry *>(Material_Alloc(
                                                       static_cast<int>(sizeof(MtlConstantEntry)) * file.constantCount))
                                                 : nullptr;
    for (int i = 0; i < file.constantCount; ++i) {
        MtlConstantEntry &entry = material->constantTable[i];
        entry.nameHash = file.constants[i].nameHash;
        // A name as long as the field fills it without a terminating zero, so readers must bound
        // their reads, as BuildLayeredTables does with strnlen.
        memcpy(entry.name, file.constants[i].name, strnlen(file.constants[i].name, MATERIAL_CONSTANT_NAME_SIZE));
        memcpy(entry.literal, file.constants[i].literal, sizeof(entry.literal));
    }
}

// Materials whose files are being built, so that a companion naming one of them ends the chain.
const char *s_loading[8];
// Number of names in use in s_loading, the innermost load last. The names are borrowed, not
// copied.
int s_loadingDepth;

struct LoadingScope {
    // Remembers whether this scope pushed a name, so that the destructor does not pop someone
    // else's when the stack was full.
    bool entered;
    explicit LoadingScope(const char *name) : entered(s_loadingDepth < 8)
    {
        if (entered)
            s_loading[s_loadingDepth++] = name;
    }
    ~LoadingScope()
    {
        if (entered)
            --s_loadingDepth;
    }
};

Material *LoadCompanion(const char *companion, int imageTrack)
{
    char name[MAX_QPATH * 4];
    // Built in the same form as the full names in s_loading, prefix included, or the comparison
    // below would miss a loop.
    I_snprintf(name, sizeof(name), "mc/%s", companion);
    for (int i = 0; i < s_loadingDepth; ++i) {
        if (!strcmp(s_loading[i], name)) {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' is its own companion\n", name);
            return nullptr;
        }
    }
    // At full depth a new load could not record its name and a loop would go unseen, so the chain
    // stops here. The material is then built without a companion.
    if (s_loadingDepth >= 8) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: companion materials of '%s' nest too deep\n", name);
        return nullptr;
    }
    return Material_RegisterHandle(name, imageTrack, true, -1);
}

// Images and the technique set the file names; false when one cannot be registered.
bool RegisterFileAssets(int imageTrack, int type, const char *fullName, MaterialFile *file,
                        MaterialTechniqueSet **set)
{
    for (int i = 0; i < file->textureCount; ++i) {
        MaterialFileTexture &texture = file->textures[i];
        if (texture.semantic == MATERIAL_TEXTURE_SEMANTIC_NONE)
            continue;
        // Entries without a semantic were allowed an empty image name and are dropped later, so
        // they are passed over here.
        texture.image = Image_Register(texture.imageName, texture.semantic, static_cast<uint8_t>(imageTrack));
        if (!texture.image)
            return false;
    }
    // Puts the entries in ascending hash order, which the material's tables take over. The sort is
    // stable, so entries with equal hashes keep the order they had in the file.
    std::stable_sort(file->textures, file->textures + file->textureCount, TextureLess);
    std::stable_sort(file->constants, file->constants + file->constantCount, ConstantLess);
    char setName[MAX_QPATH * 4];
    // The file's set name has no type prefix: "lit_x" in a material of type 5 asks for
    // "wpc_lit_x".
    I_snprintf(setName, sizeof(setName), "%s%s", s_materialTypes[type].techniqueSetPrefix, file->techniqueSetName);
    *set = Material_RegisterTechniqueSet(s_materialTypes[type].namePrefix, fullName, setName, false);
    return *set != nullptr;
}

// Steps shared by single and layered materials once the tables are in place.
Material *FinishMaterial(Material *material, const uint32_t stateBits[2], uint16_t stateFlags)
{
    // The order matters: the flags read technique states from the table built here, and the camera
    // region reads the state summary and those flags. A material refused on the way is given up by
    // returning null.
    if (!Material_BuildStateTable(material, stateBits, stateFlags))
        return nullptr;
    if (!R_IsServerOnlyRenderer() && !Material_ValidateArguments(material))
        return nullptr;
    SetGameFlagsFromSurface(material);
    Material_SetCameraRegionAndSortKey(material);
    return material;
}

// Frees the temporary buffer on each way out of Material_Load. It also keeps the bytes alive until
// Material_LoadFromFileData has returned, which the strings in the file record need.
struct FileRead {
    void *data = nullptr;
    ~FileRead()
    {
        if (data)
            Hunk_FreeTempMemory(data);
    }
};

} // namespace

int Material_GetTypeFromName(const char *name)
{
    return TypeFromPrefix(name, false);
}

int Material_GetTypeFromTechniqueSetName(const char *name)
{
    return TypeFromPrefix(name, true);
}

const char *Material_GetTypePrefix(int type)
{
    ASSERT(type >= 0 && type < MTL_TYPE_COUNT);
    return s_materialTypes[type].namePrefix;
}

const char *Material_GetTechniqueSetPrefix(int type)
{
    ASSERT(type >= 0 && type < MTL_TYPE_COUNT);
    return s_materialTypes[type].techniqueSetPrefix;
}

Material *Material_Load(const char *name, int imageTrack)
{
    Material_DropReleasedRecords();
    ASSERT(name && name[0]);
    // A layered name has no file of its own.
    if (name[0] == '*')
        return Material_LoadLayered(name, imageTrack);
    const int type = Material_GetTypeFromName(name);
    // Files are stored without the type prefix, so "wc/brick" and "mc/brick" read the same file
    // "brick" and differ only in type.
    const char *fileName = name + strlen(s_materialTypes[type].namePrefix);
    int handle;
    const int size = Material_OpenFile(fileName, &handle);
    if (size < 0) {
        // A missing name that starts with '$' fails without a message.
        if (fileName[0] != '$')
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: Couldn't find material '%s'\n", fileName);
        return nullptr;
    }
    if (!size) {
        FS_FCloseFile(handle);
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' has zero length\n", fileName);
        return nullptr;
    }
    FileRead read;
    read.data = Hunk_AllocateTempMemory(size, "Material_Load");
    const int got = FS_Read(read.data, size, handle);
    FS_FCloseFile(handle);
    // A short read would leave the end of the buffer unfilled, so it counts as a failure.
    if (got != size) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' could not be read\n", fileName);
        return nullptr;
    }
    return Material_LoadFromFileData(imageTrack, type, static_cast<const uint8_t *>(read.data), size, fileName);
}

Material *Material_LoadFromFileData(int imageTrack, int type, const uint8_t *data, int size, const char *name)
{
    ASSERT(type >= 0 && type < MTL_TYPE_COUNT);
    static MaterialFile s_file; // main thread only; large
    MaterialFile *file = &s_file;
    const bool serverOnly = R_IsServerOnlyRenderer();
    // The server passes false and so gets no textures or constants; it also skips the images and
    // the technique set below.
    if (!ReadMaterialFile(data, size, name, !serverOnly, file))
        return nullptr;
    // The registry finds a material by the name it was asked for: a file naming itself otherwise
    // would be loaded again on every request.
    if (strcmp(file->name, name))
        Com_PrintWarning(CON_CHANNEL_GFX, "WARNING: material file '%s' names itself '%s'\n", name, file->name);
    char fullName[MAX_QPATH * 4];
    I_snprintf(fullName, sizeof(fullName), "%s%s", s_materialTypes[type].namePrefix, name);
    // Declared after fullName, so it is destroyed first and the borrowed name is still there while
    // it is on the stack.
    LoadingScope loading(fullName);
    MaterialTechniqueSet *set = nullptr;
    if (!serverOnly && !RegisterFileAssets(imageTrack, type, fullName, file, &set))
        return nullptr;
    // Named after the request, not after the name inside the file.
    Material *material = AllocMaterial(s_materialTypes[type].namePrefix, name);
    material->info.gameFlags = file->gameFlags;
    // Six bits from bit 20 up: flags 0x00500000 give type 5 and mask 0x10. Type 40 gives an empty
    // mask, but is still kept in layerSurfaceTypes.
    const uint32_t surfaceType = (file->surfaceFlags >> 20) & 63;
    // A 32-bit mask holds surface types 1..32; the 6-bit field can say more.
    material->info.surfaceTypeMask = surfaceType && surfaceType <= 32 ? 1u << (surfaceType - 1) : 0;
    // The same layout as a layered material: six bits for each layer from the bottom and the layer
    // count, here 1, from bit 29.
    material->info.layerSurfaceTypes = surfaceType | (1u << 29);
    if (!IsWorldType(type))
        material->info.gameFlags &= ~0x2u;
    material->info.sortKey = file->sortKey;
    material->info.atlasRows = file->atlasRows;
    material->info.atlasColumns = file->atlasColumns;
    material->info.surfaceFlags = file->surfaceFlags;
    material->info.contents = file->contents;
    const MaterialFile copy = *file; // a companion's load reuses the file record
    if (copy.companionName)
        material->companionMaterial = LoadCompanion(copy.companionName, imageTrack);
    // The copy was taken after RegisterFileAssets, so it holds the registered images and the
    // sorted entries that the tables below are filled from.
    material->techniqueSet = set;
    FillTextureTable(material, copy);
    FillConstantTable(material, copy);
    return FinishMaterial(material, copy.stateBits, copy.stateFlags);
}

// ---- layered materials ----

namespace {

// A technique set that may be used in a layer: name is what the lookup compares, while prefix and
// code are the pieces a combined name is made of.
struct LayeredRow {
    char name[32];
    const char *prefix;
    const char *code;
};

const char *const kLitCodes[] = {"a0c0",       "a0c0n0",       "b0c0",       "b0c0n0",     "b0c0n0s0", "b0c0n0s0o0",
                                 "b0c0n0s0o0v0", "b0c0n0s0v0", "b0c0n0v0",   "b0c0n0x0",   "b0c0s0",   "b0c0s0o0",
                                 "b0c0s0o0v0", "b0c0s0v0",     "b0c0v0",     "b0c0x0",     "r0c0",     "r0c0n0",
                                 "r0c0n0s0",   "r0c0n0s0o0",   "r0c0n0x0",   "r0c0s0",     "r0c0s0o0", "r0c0x0"};
const char *const kTransparentCodes[] = {"t0c0", "t0c0n0", "t0c0n0s0", "t0c0n0s0o0", "t0c0s0"};

void AddRow(LayeredRow *rows, int *count, const char *name, const char *prefix, const char *code)
{
    LayeredRow &row = rows[(*count)++];
    // Without a name of its own the row is called prefix plus code, such as "lit_b0c0n0".
    if (name)
        I_strlcpy(row.name, name, sizeof(row.name));
    else
        I_snprintf(row.name, sizeof(row.name), "%s%s", prefix, code);
    row.prefix = prefix;
    row.code = code;
}

// The 64 rows in table order.
int LayeredRows(LayeredRow *rows)
{
    int count = 0;
    for (const char *code : kLitCodes)
        AddRow(rows, &count, nullptr, "lit_", code);
    for (const char *code : kLitCodes)
        AddRow(rows, &count, nullptr, "lit_sm_", code);
    for (const char *code : kTransparentCodes)
        AddRow(rows, &count, nullptr, "lit_sm_", code);
    for (const char *code : kTransparentCodes)
        AddRow(rows, &count, nullptr, "lit_", code);
    AddRow(rows, &count, "unlit_add", "", "a0c0");
    AddRow(rows, &count, "unlit_alphatest", "", "t0c0");
    AddRow(rows, &count, "unlit_blend", "", "b0c0");
    AddRow(rows, &count, "unlit_multiply", "", "m0c0");
    AddRow(rows, &count, "unlitdecalblend_add", "", "a0c0");
    AddRow(rows, &count, "unlitdecalblend_multiply", "", "m0c0");
    return count;
}

// The row of a layer material's technique-set name: its last nine characters cut and its world
// type prefix dropped.
bool FindLayeredRow(const char *setName, LayeredRow *out)
{
    const size_t length = strlen(setName);
    if (length < 9)
        return false;
    char name[MAX_QPATH * 4];
    // Any nine-character ending is cut: "wc_lit_b0c0" followed by nine characters is looked up as
    // "lit_b0c0".
    I_snprintf(name, sizeof(name), "%.*s", static_cast<int>(length - 9), setName);
    const char *stripped = name;
    for (const char *prefix : {"wc_", "wpc_", "wq_", "wqc_"}) {
        if (!strncmp(stripped, prefix, strlen(prefix)))
            stripped += strlen(prefix);
    }
    // Filled once, on the first call. The size equals what LayeredRows adds, 2 * 24 + 2 * 5 + 6 =
    // 64, so another code means a larger array.
    static LayeredRow s_rows[64];
    static const int s_rowCount = LayeredRows(s_rows);
    for (int i = 0; i < s_rowCount; ++i) {
        if (!strcmp(s_rows[i].name, stripped)) {
            *out = s_rows[i];
            return true;
        }
    }
    return false;
}

// "*" index["n"] ("_" index["n"])...: the layers' world-material indices and normal-map flags.
int ParseLayers(const char *name, int *indices, bool *normalMaps)
{
    // Maps of a version below 10 write n or x and six more characters after each index; later ones
    // write just an optional n. So "*12n_7" gives indices 12 and 7, the first with a normal map.
    const bool oldSyntax = Com_IsBspLoaded() && Com_GetBspVersion() < 10;
    const char *p = name + 1;
    int count = 0;
    while (*p) {
        // A count of 0 is the failure result, which a bare "*" gives as well.
        if (count >= MATERIAL_MAX_LAYERS || *p < '0' || *p > '9')
            return 0;
        int index = 0;
        while (*p >= '0' && *p <= '9') {
            index = index * 10 + (*p++ - '0');
            // Tested after each digit, so a long run of digits is refused before the int can
            // overflow.
            if (index > 0xFFFF)
                return 0;
        }
        if (oldSyntax) {
            // The length test makes sure that skipping seven characters stays within the string.
            if (strlen(p) < 7 || (p[0] != 'n' && p[0] != 'x'))
                return 0;
            normalMaps[count] = p[0] == 'n';
            p += 7;
        } else {
            normalMaps[count] = *p == 'n';
            if (*p == 'n')
                ++p;
        }
        indices[count++] = index;
        if (*p == '_')
            ++p;
        else if (*p)
            return 0;
    }
    return count;
}

// The world's material of a layer index, from the map's material lump.
Material *LayerMaterial(int index, int imageTrack)
{
    if (!Com_IsBspLoaded() || !Com_BspHasLump(LUMP_MATERIALS))
        return nullptr;
    uint32_t count = 0;
    const auto *materials =
        static_cast<const dmaterial_t *>(Com_GetBspLump(LUMP_MATERIALS, sizeof(dmaterial_t), &count));
    if (!materials || static_cast<uint32_t>(index) >= count)
        return nullptr;
    // The lump's name field has a fixed size and may fill it without a zero, so it is copied with
    // a length limit into a buffer one byte larger.
    char name[sizeof(materials[index].material) + 1];
    I_snprintf(name, sizeof(name), "%.*s", static_cast<int>(sizeof(materials[index].material)),
               materials[index].material);
    // A layer may not itself be layered, which keeps the loading of layers from recursing without
    // end.
    if (!name[0] || name[0] == '*')
        return nullptr;
    return Material_RegisterHandle(name, imageTrack, true, -1);
}

bool HasRealNormalMap(const Material *material)
{
    const uint32_t hash = R_HashStringNoCase("normalMap", 0);
    for (int i = 0; i < material->textureCount; ++i) {
        const MtlTextureEntry &entry = material->textureTable[i];
        // The built-in identity map counts as having no normal map.
        if (entry.nameHash == hash && entry.semantic == 5 && entry.image && entry.image->name &&
            strcmp(entry.image->name, "$identitynormalmap"))
            return true;
    }
    return false;
}

uint32_t AppendDigit(uint32_t hash, int layer)
{
    // Extends a name's hash by one more character, the layer's digit, so the name need not be
    // hashed again. The step must agree with R_HashStringNoCase. Hash 10 and layer 1 give 330 ^ 49
    // = 379.
    return (hash * 33) ^ static_cast<uint32_t>('0' + layer);
}

void BuildLayeredTables(Material *material, Material *const *layers, int count)
{
    int textures = 0;
    int constants = 0;
    for (int l = 0; l < count; ++l) {
        textures += layers[l]->textureCount;
        // One more for each layer, since a layer without a colorTint gets one below. The total is
        // therefore never 0.
        constants += layers[l]->constantCount + 1;
    }
    material->textureTable =
        textures ? static_cast<MtlTextureEntry *>(Material_Alloc(static_cast<int>(sizeof(MtlTextureEntry)) * textures))
                 : nullptr;
    material->constantTable = static_cast<MtlConstantEntry *>(
        Material_Alloc(static_cast<int>(sizeof(MtlConstantEntry)) * constants));
    int t = 0;
    int c = 0;
    const uint32_t tintHash = R_HashStringNoCase("colorTint", 0);
    for (int l = 0; l < count; ++l) {
        const Material *layer = layers[l];
        for (int i = 0; i < layer->textureCount; ++i) {
            MtlTextureEntry entry = layer->textureTable[i];
            // Layer 0 keeps its names; higher layers get their digit on the end, so that equal
            // names from two layers stay apart in one table.
            if (l) {
                entry.nameHash = AppendDigit(entry.nameHash, l);
                entry.nameEnd = static_cast<char>('0' + l);
            }
            entry.isMature = entry.semantic > 1 && entry.image && entry.image->name &&
                             strstr(entry.image->name, "_mature");
            material->textureTable[t++] = entry;
        }
        bool hasTint = false;
        for (int i = 0; i < layer->constantCount; ++i) {
            MtlConstantEntry entry = layer->constantTable[i];
            hasTint |= entry.nameHash == tintHash;
            if (l) {
                entry.nameHash = AppendDigit(entry.nameHash, l);
                // A name that fills the field has no room for the digit. Its hash still carries
                // the digit, and lookups use the hash.
                const size_t length = strnlen(entry.name, MATERIAL_CONSTANT_NAME_SIZE);
                if (length < MATERIAL_CONSTANT_NAME_SIZE)
                    entry.name[length] = static_cast<char>('0' + l);
            }
            material->constantTable[c++] = entry;
        }
        // Gives the layer a white tint of four ones, so that the combined material has a colorTint
        // for each layer.
        if (!hasTint) {
            MtlConstantEntry &entry = material->constantTable[c++];
            entry = {};
            entry.nameHash = l ? AppendDigit(tintHash, l) : tintHash;
            I_snprintf(entry.name, sizeof(entry.name), l ? "colorTint%c" : "colorTint", '0' + l);
            entry.literal[0] = entry.literal[1] = entry.literal[2] = entry.literal[3] = 1.0f;
        }
    }
    // Sorted only now, because adding digits changed the hashes and the layers were appended one
    // after another.
    std::sort(material->textureTable, material->textureTable + t,
              [](const MtlTextureEntry &a, const MtlTextureEntry &b) { return a.nameHash < b.nameHash; });
    std::sort(material->constantTable, material->constantTable + c,
              [](const MtlConstantEntry &a, const MtlConstantEntry &b) { return a.nameHash < b.nameHash; });
    material->textureCount = static_cast<uint8_t>(std::min(t, 255));
    material->constantCount = static_cast<uint8_t>(std::min(c, 255));
}

// Per technique type: layer 0's state, its blending made to lay over the layers below.
bool BuildLayeredStates(Material *material, Material *const *layers, int count)
{
    static uint32_t s_states[TECHNIQUE_COUNT][2];
    int stateCount = 0;
    for (int type = 0; type < TECHNIQUE_COUNT; ++type) {
        // On the server there is no set, so all types are marked as missing and the state table
        // stays empty.
        if (!material->techniqueSet || !material->techniqueSet->techniques[type]) {
            material->stateBitsEntry[type] = 0xff;
            continue;
        }
        const uint32_t *base = TechniqueState(layers[0], type);
        const MaterialTechnique *baseTechnique = Technique(layers[0], type);
        // The combined technique set decides which types are needed, and for each of these layer 0
        // must have a technique of one pass to take the state from.
        if (!base || !baseTechnique || baseTechnique->passCount != 1) {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' needs one pass in each technique of its first layer\n",
                           layers[0]->info.name);
            return false;
        }
        uint32_t state[1][2] = {{base[0], base[1]}};
        const uint32_t dest = DestBlend(state[0][0]);
        // A blended first layer keeps its destination factor, but its source factor becomes ONE.
        if (dest != GFXS_BLEND_ZERO && (state[0][0] & GFXS0_SRCBLEND_RGB_MASK) != GFXS_BLEND_ZERO) {
            state[0][0] = (state[0][0] & ~GFXS0_SRCBLEND_RGB_MASK) | GFXS_BLEND_ONE;
        } else if (dest == GFXS_BLEND_ZERO && (state[0][0] & GFXS0_ATEST_MASK) != GFXS0_ATEST_DISABLE) {
            // An alpha-tested first layer that does not blend takes the destination factor of the
            // first layer that does, with source ONE, ADD and no alpha test. If no layer blends,
            // its own state stays as it is.
            for (int l = 0; l < count; ++l) {
                const uint32_t *other = TechniqueState(layers[l], type);
                if (!other || DestBlend(other[0]) == GFXS_BLEND_ZERO)
                    continue;
                state[0][0] &= ~(GFXS0_SRCBLEND_RGB_MASK | GFXS0_DSTBLEND_RGB_MASK | GFXS0_BLENDOP_RGB_MASK | GFXS0_ATEST_MASK);
                state[0][0] |= GFXS_BLEND_ONE | (GFXS_BLENDOP_ADD << GFXS0_BLENDOP_RGB_SHIFT) | GFXS0_ATEST_DISABLE |
                               (other[0] & GFXS0_DSTBLEND_RGB_MASK);
                break;
            }
        }
        material->stateBitsEntry[type] = static_cast<uint8_t>(AddPassStates(s_states, &stateCount, state, 1));
    }
    material->stateEntryCount = static_cast<uint8_t>(stateCount);
    material->stateTable = stateCount ? static_cast<MtlStateBits *>(
                                            Material_Alloc(static_cast<int>(sizeof(MtlStateBits)) * stateCount))
                                      : nullptr;
    for (int i = 0; i < stateCount; ++i) {
        material->stateTable[i].bits[0] = s_states[i][0];
        material->stateTable[i].bits[1] = s_states[i][1];
    }
    material->stateSummary = material->techniqueSet ? StateSummary(material) : 0;
    return true;
}

// Outside the dedicated server: the layers' normal maps and their layered technique set.
bool FindLayeredTechniqueSet(Material *const *layers, const bool *normalMaps, int count, MaterialTechniqueSet **set)
{
    const char *setNames[MATERIAL_MAX_LAYERS];
    for (int l = 0; l < count; ++l) {
        // One default layer is enough to refuse the combination.
        if (Material_IsDefault(layers[l]))
            return false;
        // The layered name records whether a normal map was expected. The material must still
        // agree, as the technique set is picked by that layout.
        if (normalMaps[l] != HasRealNormalMap(layers[l])) {
            Com_Printf(CON_CHANNEL_ERROR,
                       "In layered material, expected material '%s' %s; using default instead.  Recompile the bsp "
                       "to fix.\n",
                       layers[l]->info.name,
                       normalMaps[l] ? "without a normal map to have one" : "with a normal map to not have one");
            return false;
        }
        if (!layers[l]->techniqueSet)
            return false;
        setNames[l] = layers[l]->techniqueSet->name;
        LayeredRow row;
        if (!FindLayeredRow(setNames[l], &row)) {
            Com_Printf(CON_CHANNEL_GFX,
                       "Material '%s' uses technique set '%s' which cannot be used in a layered material; using "
                       "default instead.  Recompile the bsp to fix.\n",
                       layers[l]->info.name, setNames[l]);
            return false;
        }
    }
    char name[MAX_QPATH];
    int worldVertFormat = 0;
    if (!Material_LayeredTechniqueSetName(setNames, count, name, sizeof(name), &worldVertFormat))
        return false;
    *set = Material_RegisterTechniqueSet("", "", name, true);
    if (!*set) {
        // The failed set name does not tell which materials led to it, so the message lists them
        // one to a line.
        char list[MAX_QPATH * 4 * MATERIAL_MAX_LAYERS] = {};
        for (int l = 0; l < count; ++l) {
            I_strncat(list, sizeof(list), layers[l]->info.name);
            I_strncat(list, sizeof(list), "\n");
        }
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: Cannot create techset '%s'. The offending %i-layer combination is:\n%s",
                       name, count, list);
        return false;
    }
    // The format belongs to the set, which can serve several layered materials, so a nonzero
    // format stored earlier must equal this one.
    if ((*set)->worldVertFormat && (*set)->worldVertFormat != worldVertFormat) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: techset '%s' is used with two world vertex formats\n", name);
        return false;
    }
    (*set)->worldVertFormat = static_cast<uint8_t>(worldVertFormat);
    return true;
}

} // namespace

bool Material_LayeredTechniqueSetName(const char *const *layerSets, int layerCount, char *out, int outSize,
                                      int *worldVertFormat)
{
    // Start of the format range for one to four layers; each normal-mapped layer after the first
    // adds one. Two layers give 1 or 2, three give 3 to 5, four give 6 to 9, so the ranges do not
    // overlap.
    static const int s_worldVertFormatForLayerCount[MATERIAL_MAX_LAYERS] = {0, 1, 3, 6};
    if (layerCount < 1 || layerCount > MATERIAL_MAX_LAYERS)
        return false;
    char name[256] = {};
    int normalLayers = 0;
    for (int l = 0; l < layerCount; ++l) {
        LayeredRow row;
        if (!FindLayeredRow(layerSets[l], &row))
            return false;
        // Only the first layer brings its prefix. Rows "lit_b0c0" and "lit_sm_r0c0n0" combine to
        // "lit_b0c0_r1c1n1".
        if (!l)
            I_strncat(name, sizeof(name), row.prefix);
        else
            I_strncat(name, sizeof(name), "_");
        char code[32];
        I_strlcpy(code, row.code, sizeof(code));
        for (char *c = code; *c; ++c) {
            // The zeros in a code are placeholders for the layer number.
            if (*c == '0')
                *c = static_cast<char>('0' + l);
        }
        I_strncat(name, sizeof(name), code);
        normalLayers += strchr(row.code, 'n') != nullptr;
    }
    if (static_cast<int>(strlen(name)) >= 63 || static_cast<int>(strlen(name)) >= outSize) {
        // Made from map data: the level load stops rather than the process.
        Com_Error(ERR_DROP, "technique set name %s%s is too long", name, "");
        return false;
    }
    I_strlcpy(out, name, outSize);
    *worldVertFormat = s_worldVertFormatForLayerCount[layerCount - 1] + (normalLayers >= 2 ? normalLayers - 1 : 0);
    return true;
}

Material *Material_LoadLayered(const char *name, int imageTrack)
{
    int indices[MATERIAL_MAX_LAYERS];
    bool normalMaps[MATERIAL_MAX_LAYERS];
    const int count = ParseLayers(name, indices, normalMaps);
    if (!count) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: layered material '%s' has a bad layer list\n", name);
        return nullptr;
    }
    Material *layers[MATERIAL_MAX_LAYERS];
    for (int l = 0; l < count; ++l) {
        // Layers are registered before the new material is allocated, so a missing one fails
        // without leaving a half-built material behind.
        layers[l] = LayerMaterial(indices[l], imageTrack);
        if (!layers[l]) {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: layered material '%s' names no world material %i\n", name,
                           indices[l]);
            return nullptr;
        }
    }
    MaterialTechniqueSet *set = nullptr;
    if (!R_IsServerOnlyRenderer() && !FindLayeredTechniqueSet(layers, normalMaps, count, &set))
        return nullptr;
    // The stored name is the requested one followed by the layers, as in "*12n_7(a:b)".
    char layerNames[MAX_QPATH * 4 * MATERIAL_MAX_LAYERS] = {};
    I_strncat(layerNames, sizeof(layerNames), "(");
    for (int l = 0; l < count; ++l) {
        if (l)
            I_strncat(layerNames, sizeof(layerNames), ":");
        I_strncat(layerNames, sizeof(layerNames), layers[l]->info.name);
    }
    I_strncat(layerNames, sizeof(layerNames), ")");
    char fullName[sizeof(layerNames) + MAX_QPATH];
    I_snprintf(fullName, sizeof(fullName), "%s%s", name, layerNames);
    Material *material = AllocMaterial("", fullName);
    uint32_t orFlags = 0;
    // Starts with all bits set so that the first AND takes over layer 0's flags.
    uint32_t andFlags = ~0u;
    for (int l = 0; l < count; ++l) {
        orFlags |= layers[l]->info.gameFlags;
        andFlags &= layers[l]->info.gameFlags;
        material->info.surfaceTypeMask |= layers[l]->info.surfaceTypeMask;
        // Layer l has six bits from bit 6 * l: types 5 and 9 give 5 + 9 * 64 = 581.
        material->info.layerSurfaceTypes |= (layers[l]->info.layerSurfaceTypes & 63) << (6 * l);
    }
    // 0x2c0 comes from layer 0, 0x12 from one or more layers, 0x5 only if all layers have it.
    // Flags 0x3 and 0x12 give 0x12.
    material->info.gameFlags = (layers[0]->info.gameFlags & 0x2c0) | (orFlags & 0x12) | (andFlags & 0x5);
    material->info.layerSurfaceTypes |= static_cast<uint32_t>(count) << 29;
    material->info.sortKey = layers[0]->info.sortKey;
    material->info.surfaceFlags = layers[0]->info.surfaceFlags;
    material->info.contents = layers[0]->info.contents;
    material->techniqueSet = set;
    BuildLayeredTables(material, layers, count);
    if (!BuildLayeredStates(material, layers, count))
        return nullptr;
    if (!R_IsServerOnlyRenderer() && !Material_ValidateArguments(material))
        return nullptr;
    // The flags were merged from finished layers, so they are not derived from the surface again;
    // the region and sort key still depend on the combined states.
    Material_SetCameraRegionAndSortKey(material);
    return material;
}

// ---- the order of materials ----

int Material_GetPrepassClass(const Material *material)
{
    // The order of the tests ranks the classes: the technique's own class 3 flag wins over
    // blending, and blending over the set's name. It needs stateSummary, so it is not for a
    // material whose states are still to be built.
    const MaterialTechnique *prepass = Technique(material, TECHNIQUE_DEPTH_PREPASS);
    if (!prepass)
        return Technique(material, 1) ? 3 : MTL_PREPASS_NONE;
    if (prepass->flags & TECHNIQUE_FLAG_PREPASS_CLASS_3)
        return 3;
    if (material->stateSummary & 0x4)
        return 2;
    if (strstr(material->techniqueSet->name, "flag_"))
        return 1;
    // Class 0 needs both the technique's flag and a drawn state that culls back faces.
    if ((prepass->flags & TECHNIQUE_FLAG_ZPREPASS) && (material->stateSummary & 0x1))
        return 0;
    return 1;
}

int Material_CompareTechniquePresence(const Material *a, const Material *b)
{
    const uint32_t aFlags = a->info.gameFlags;
    const uint32_t bFlags = b->info.gameFlags;
    const bool aLit = Technique(a, TECHNIQUE_LIT);
    const bool bLit = Technique(b, TECHNIQUE_LIT);
    // A negative result puts a first, and a later test counts only while the earlier ones tie.
    // Materials without flag 0x8 come first, then lit before unlit, with an emissive technique
    // before without, opaque before blended, and the lower sort key.
    int diff = static_cast<int>(aFlags & 0x8) - static_cast<int>(bFlags & 0x8);
    if (!diff)
        diff = static_cast<int>(!aLit) - static_cast<int>(!bLit);
    if (!diff)
        diff = static_cast<int>(!Technique(a, TECHNIQUE_EMISSIVE)) - static_cast<int>(!Technique(b, TECHNIQUE_EMISSIVE));
    if (!diff)
        diff = static_cast<int>(a->stateSummary & 0x4) - static_cast<int>(b->stateSummary & 0x4);
    if (!diff)
        diff = static_cast<int>(a->info.sortKey) - static_cast<int>(b->info.sortKey);
    // Testing a alone is enough, because a tie up to here means both are lit or neither is.
    if (!diff && aLit) {
        diff = static_cast<int>(!(aFlags & 0x2)) - static_cast<int>(!(bFlags & 0x2));
        if (!diff)
            diff = static_cast<int>(Technique(a, TECHNIQUE_DEPTH_PREPASS) != nullptr) -
                   static_cast<int>(Technique(b, TECHNIQUE_DEPTH_PREPASS) != nullptr);
    } else if (!diff) {
        diff = static_cast<int>(aFlags & 0x100) - static_cast<int>(bFlags & 0x100);
    }
    return diff;
}

MaterialTechniqueSet *Material_GetTechniqueSet(const Material *material)
{
    ASSERT_MSG(material, "(material)");
    ASSERT_MSG(material->techniqueSet,
               "material '%s' missing techset. If you are building fastfile, check Launcher for error messages.",
               material->info.name);
    return material->techniqueSet;
}

MaterialTechnique *Material_GetTechnique(const Material *material, int techniqueType)
{
    ASSERT_MSG(material->techniqueSet, "material '%s' missing techset. %d tech %d", material->info.name, 0,
               techniqueType);
    // Null when the set has no technique of this type; the assertion covers only a missing set.
    return material->techniqueSet->techniques[techniqueType];
}
