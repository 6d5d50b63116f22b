/*
 * Keeps the renderer's materials and technique sets in hash tables keyed by name, next to an array
 * of materials in draw order. A registration by name first tries the alias table, then goes to the
 * fast-file database or, without fast files, to the run-time table, which loads on a miss and
 * falls back to a copy of the default material. Adding or overwriting a material marks the array
 * for sorting, and the sort writes each material's place into its draw-surface key. Registrations
 * and walks first drop tables whose hunk memory has been released, so that step must come before a
 * slot or pointer is taken from them. The rest creates and releases the Direct3D 11 objects behind
 * these records and warms pixel shaders in batches.
 */
#include "gfx_d3d/r_material.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "database/db_registry.h"
#include "database/db_assettypes.h"
#include "database/db_file_load.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_compile_shader.h"
#include "gfx_d3d/r_material_args.h"
#include "gfx_d3d/r_material_consts.h"
#include "gfx_d3d/r_material_load_obj.h"
#include "gfx_d3d/r_material_pass_load_obj.h"
#include "gfx_d3d/r_statemap.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_tess.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/com_techinfo.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

struct MaterialGlobals {
    uint32_t unused;
    // Open addressing with linear probing, where a null entry is free and ends a search. Slots are
    // cut from the hash with a bit mask, so the size has to be a power of two.
    MaterialTechniqueSet *techniqueSetHashTable[TECHNIQUE_SET_HASH_SIZE];
};
static MaterialGlobals materialGlobals;

// The second name table: aliases in lower case, by hash with linear probing, each with the name
// of its material. The name is kept rather than the record, which goes with its zone or hunk,
// and looked up again each time.
struct MaterialAlias {
    // An empty name marks a free slot, which is why an empty alias is refused on registration.
    char name[MATERIAL_ALIAS_NAME_SIZE];
    // Holds the target without its layer list, in the form Material_NameMatches accepts for a
    // layered material.
    char materialName[MATERIAL_ALIAS_TARGET_SIZE];
};
static MaterialAlias s_materialAliases[MATERIAL_ALIAS_SLOTS];

// Pairs a name with the address of the pointer to fill, so a constant table can still lead to
// writable slots.
struct BuiltInMaterial {
    const char *name;
    Material **slot;
};

static Material *s_builtInSlots[MATERIAL_BUILTIN_COUNT];
// Shared by the four rows whose names end in "_donotremove". They hold positions 34, 35, 44 and 90
// of the table without a place of their own in s_builtInSlots.
static Material *s_doNotRemoveSlot;
static Material *s_permapSlots[MATERIAL_PERMAP_COUNT];

// The index is written by hand and equals the row's position, so a row inserted in the middle
// means renumbering those after it.
#define BUILTIN(name, index) {name, &s_builtInSlots[index]}
// Row 0 points at rgp.defaultMaterial itself rather than at a slot here. Material_IsBuiltInName
// also walks these names, so adding a row reserves that name against aliases.
static const BuiltInMaterial s_builtInMaterials[MATERIAL_BUILTIN_COUNT] = {
    {"$default", &rgp.defaultMaterial}, BUILTIN("white", 1), BUILTIN("$additive", 2),
    BUILTIN("$additive_nodepth", 3), BUILTIN("$glare_blind", 4), BUILTIN("$point", 5), BUILTIN("$line", 6),
    BUILTIN("$line_nodepth", 7), BUILTIN("$blend", 8), BUILTIN("$blend_nodepth", 9),
    BUILTIN("debug_sphere_exterior", 10), BUILTIN("debug_sphere_interior", 11), BUILTIN("light_corona", 12),
    BUILTIN("clear_alpha", 13), BUILTIN("clear_alpha_stencil", 14), BUILTIN("set_alpha", 15),
    BUILTIN("depthprepass", 16), BUILTIN("shadowclear", 17), BUILTIN("shadowcaster", 18),
    BUILTIN("shadowoverlay", 19), BUILTIN("stencilshadow", 20), BUILTIN("stencildisplay", 21),
    BUILTIN("floatz_display", 22), BUILTIN("pc_resolve_floatz1", 23), BUILTIN("pc_resolve_floatz2", 24),
    BUILTIN("pc_resolve_floatz4", 25), BUILTIN("pc_resolve_floatz8", 26), BUILTIN("pc_resolve_floatz16", 27),
    BUILTIN("$fxaa", 28), BUILTIN("ssao_ao", 29), BUILTIN("ssao_apply", 30), BUILTIN("ssao_blur", 31),
    BUILTIN("ssao_minify", 32), BUILTIN("ssao_reconstruct_csz", 33), {"$floatz_donotremove", &s_doNotRemoveSlot},
    {"$processed_floatz_donotremove", &s_doNotRemoveSlot}, BUILTIN("shellshock", 36),
    BUILTIN("shellshock_flashed", 37), BUILTIN("color_channel_mixer", 38), BUILTIN("frame_color_debug", 39),
    BUILTIN("frame_alpha_debug", 40), BUILTIN("feedbackblend", 41), BUILTIN("feedbackfilmblend", 42),
    BUILTIN("feedbackreplace", 43), {"$ps3_aadownsample_donotremove", &s_doNotRemoveSlot},
    BUILTIN("dof_downsample", 45), BUILTIN("dof_near_coc", 46), BUILTIN("small_blur", 47),
    BUILTIN("postfx_dof", 48), BUILTIN("postfx_dof_fast", 49), BUILTIN("postfx_dof_color", 50),
    BUILTIN("dof_hq_blur", 51), BUILTIN("dof_hq_blur_mask", 52), BUILTIN("dof_hq_downsample", 53),
    BUILTIN("dof_hq_final", 54), BUILTIN("dof_hq_final_extra", 55), BUILTIN("revivefx", 56),
    BUILTIN("postfx_color", 57), BUILTIN("postfx", 58), BUILTIN("filter_symmetric_1", 59),
    BUILTIN("filter_symmetric_2", 60), BUILTIN("filter_symmetric_3", 61), BUILTIN("filter_symmetric_4", 62),
    BUILTIN("filter_symmetric_5", 63), BUILTIN("filter_symmetric_6", 64), BUILTIN("filter_symmetric_7", 65),
    BUILTIN("filter_symmetric_8", 66), BUILTIN("poison", 67), BUILTIN("anaglyph", 68), BUILTIN("mc/rope", 69),
    BUILTIN("logo", 70), BUILTIN("resample_final", 71), BUILTIN("resample_hdr", 72),
    BUILTIN("resample_cubic_final", 73), BUILTIN("resample_shift", 74), BUILTIN("resample_matrix", 75),
    BUILTIN("bloom_downsample", 76), BUILTIN("bloom_downsample_hq", 77), BUILTIN("bloom_downsample_convolution", 78),
    BUILTIN("bloom_downsample_convolution_hq", 79), BUILTIN("bloom_remap", 80), BUILTIN("bloom_combine_hilo", 81),
    BUILTIN("bloom_blur_x", 82), BUILTIN("bloom_blur_y", 83), BUILTIN("bloom_apply", 84),
    BUILTIN("bloom_apply_hq", 85), BUILTIN("bloom_apply_null", 86), BUILTIN("bloom_apply_thermal", 87),
    BUILTIN("create_lut2dv", 88), BUILTIN("apply_lut3d", 89), {"$ps3_reload_zcull_donotremove", &s_doNotRemoveSlot},
    BUILTIN("composite_result", 91), BUILTIN("mc/infrared_white", 92), BUILTIN("mc/sonar_character", 93),
    BUILTIN("mc/sonar_attachment_character", 94), BUILTIN("mc/hud_outline_model", 95),
    BUILTIN("mc/hud_outline_model_green", 96), BUILTIN("mc/hud_outline_model_orange", 97),
    BUILTIN("mc/mtl_predator", 98),
};
#undef BUILTIN

// These four are looked up again for each level by R_InitPermapMaterials, unlike the table above.
static const BuiltInMaterial s_permapMaterials[MATERIAL_PERMAP_COUNT] = {
    {"flamethrowerfx_color_distort_overlay_bloom", &s_permapSlots[0]},
    {"zombie_electric_shock_overlay", &s_permapSlots[1]},
    {"zombie_transporter_overlay", &s_permapSlots[2]},
    {"watersheeting_color_distort_blur", &s_permapSlots[3]},
};

void Material_RegisterStaticBuffers()
{
    track_static_alloc(&materialGlobals, sizeof(materialGlobals), "materialGlobals", TRACK_RENDERER_GLOBALS);
    Material_RegisterStreamTables();
    // The tracker takes a writable pointer, hence the casts on the constant tables.
    track_static_alloc(const_cast<BuiltInMaterial *>(s_builtInMaterials), sizeof(s_builtInMaterials),
                       "s_builtInMaterials", TRACK_RENDERER_GLOBALS);
    track_static_alloc(const_cast<BuiltInMaterial *>(s_permapMaterials), sizeof(s_permapMaterials),
                       "s_permapMaterials", TRACK_RENDERER_GLOBALS);
    track_static_alloc(s_materialAliases, sizeof(s_materialAliases), "s_materialAliases", TRACK_RENDERER_GLOBALS);
}

// Forgets the registered records without freeing them or releasing their device objects. Once the
// default material is cleared, a missing material yields null until "$default" has been registered
// again.
void Material_ResetRegistry()
{
    std::memset(rg.materialHashTable, 0, sizeof(rg.materialHashTable));
    std::memset(rgp.sortedMaterials, 0, sizeof(rgp.sortedMaterials));
    std::memset(materialGlobals.techniqueSetHashTable, 0, sizeof(materialGlobals.techniqueSetHashTable));
    std::memset(s_permapSlots, 0, sizeof(s_permapSlots));
    // Aliases go too, although they hold names and not pointers; whoever needs them has to
    // register them anew.
    std::memset(s_materialAliases, 0, sizeof(s_materialAliases));
    rgp.materialCount = 0;
    rgp.defaultMaterial = nullptr;
    rg.needSortMaterials = false;
    rg.forceDefaultMaterials = false;
    rg.warmShaderIndex = 0;
    rg.warmShaderBudget = 0;
    Material_ResetTechniques();
    Material_ResetShaders();
    Material_ResetArgTables();
    StateMap_ResetCache();
    // The images live on the same hunk and are found through the same marker.
    Image_ResetRegistry();
    Material_ForgetHunkRecords();
}

// Has to run before a slot index or record pointer is read from the tables, since a reset in
// between would leave the caller with a stale one.
void Material_DropReleasedRecords()
{
    // The tables would point into released hunk memory (their device objects went with it).
    if (Material_HunkRecordsReleased())
        Material_ResetRegistry();
}

// ---- the run-time table -------------------------------------------------------------------------

// Names compare exactly; a stored name is also found by its part before a layer list in
// parentheses. A name from data that holds a parenthesis itself is found again as it stands (else
// every registration of it would add a copy until the table is full, which ends the process).
static bool Material_NameMatches(const char *stored, const char *name)
{
    if (strcmp(stored, name) == 0)
        return true;
    const char *paren = strchr(stored, '(');
    if (!paren)
        return false;
    const size_t length = static_cast<size_t>(paren - stored);
    // With "wall(l1)" stored, the length is 4: "wall" matches, "wal" fails in strncmp and "wallx"
    // fails the end test. Equality over those 4 characters proves the name is at least that long,
    // so reading name[length] stays inside it.
    return strncmp(stored, name, length) == 0 && name[length] == 0;
}

// On true the slot holds the material; on false it is the first free slot on the probe path, ready
// for Material_AddToHash. The free slot is good only until something else is registered. Entries
// are not removed one by one: a hole in the middle of a path would end the search early and hide
// the records behind it.
bool Material_FindHashIndex(const char *name, int *slot)
{
    const int start = static_cast<int>(R_HashRegistryName(name) % MATERIAL_HASH_SLOTS);
    int index = start;
    for (;;) {
        const Material *material = rg.materialHashTable[index];
        if (!material)
            break;
        if (Material_NameMatches(material->info.name, name)) {
            *slot = index;
            return true;
        }
        index = (index + 1) % MATERIAL_HASH_SLOTS;
        // Back at the start means the table is full and the name is absent. Without this test the
        // search would never end, and the slot handed back in this case is an occupied one.
        if (index == start)
            break;
    }
    *slot = index;
    return false;
}

// The place occupies bits 32 to 43 of drawSurf and the other bits are kept. Place 5 adds
// 0x500000000; the 12-bit mask would turn 4096 into 0.
static void Material_SetSortedIndex(Material *material, int sortedIndex)
{
    material->info.drawSurf &= ~(0xFFFull << 32);
    material->info.drawSurf |= static_cast<uint64_t>(sortedIndex & 0xFFF) << 32;
}

// The table is full before anything of the new material is stored.
void Material_AddToHash(Material *material, int slot)
{
    // Fires when the count has reached the pool size less one, so one place of the pool stays
    // unfilled.
    if (rgp.materialCount >= MAX_MATERIAL_POOL_SIZE - 1)
        Com_Error(ERR_FATAL, "Too many unique materials (%i or more)\n", MAX_MATERIAL_POOL_SIZE);
    // The slot must come from a failed Material_FindHashIndex for the requested name, with no
    // registration since.
    ASSERT(!rg.materialHashTable[slot]);
    material->info.hashIndex = static_cast<uint16_t>(slot);
    // The new material goes to the end of the array and gets that place for now; the next sort
    // gives it its real one.
    Material_SetSortedIndex(material, rgp.materialCount);
    rgp.sortedMaterials[rgp.materialCount] = material;
    rg.materialHashTable[slot] = material;
    rg.needSortMaterials = true;
    ++rgp.materialCount;
}

// Copies the elements as they stand: pointers inside them, such as the state objects of a state
// table, are shared and gain no reference. An empty or null source gives null, so the copy does
// not keep the source's pointer.
template <class T> static T *CopyTable(const T *source, int count)
{
    if (!source || count <= 0)
        return nullptr;
    T *table = static_cast<T *>(Material_Alloc(count * static_cast<int>(sizeof(T))));
    memcpy(table, source, count * sizeof(T));
    return table;
}

// Over an existing material the copy keeps that material's name, slot and sorted place.
Material *Material_Duplicate(const Material *source, const char *name)
{
    // Comes before the search, as a reset afterwards would empty the slot just found.
    Material_DropReleasedRecords();
    int slot;
    // The record is overwritten in place, so pointers handed out earlier stay valid and show the
    // new contents. In this branch the state, texture and constant tables are those of the source,
    // not copies.
    if (Material_FindHashIndex(name, &slot)) {
        Material *existing = rg.materialHashTable[slot];
        // These three belong to the record's place in the registry. The structure assignment below
        // replaces them with the source's values, so they are saved first and put back after it.
        const char *keptName = existing->info.name;
        const uint16_t keptHashIndex = existing->info.hashIndex;
        const uint64_t keptSortedIndex = existing->info.drawSurf & (0xFFFull << 32);
        *existing = *source;
        existing->info.name = keptName;
        existing->info.hashIndex = keptHashIndex;
        existing->info.drawSurf = (existing->info.drawSurf & ~(0xFFFull << 32)) | keptSortedIndex;
        // The new contents may compare differently, so the kept place is only provisional.
        rg.needSortMaterials = true;
        return existing;
    }
    const int nameSize = static_cast<int>(strlen(name)) + 1;
    // Record and name share one allocation, with the name directly behind the structure, so they
    // live and go together. The name is copied because the caller's string may not last.
    Material *material = static_cast<Material *>(Material_Alloc(static_cast<int>(sizeof(Material)) + nameSize));
    *material = *source;
    char *storedName = reinterpret_cast<char *>(material + 1);
    memcpy(storedName, name, nameSize);
    material->info.name = storedName;
    // The three tables become the copy's own, while the technique set pointer from the structure
    // copy still refers to the source's set.
    material->stateTable = CopyTable(source->stateTable, source->stateEntryCount);
    material->textureTable = CopyTable(source->textureTable, source->textureCount);
    material->constantTable = CopyTable(source->constantTable, source->constantCount);
    Material_AddToHash(material, slot);
    return material;
}

// Without a default material only "$default" itself is fatal: other names come from data
// (models, config strings, companion names), so a missing one stays missing (null) instead of
// ending the process. The server-only renderer never registers a default material.
Material *Material_RegisterDefaultCopy(const char *name)
{
    if (!rgp.defaultMaterial && !R_IsServerOnlyRenderer() && !strcmp(name, "$default"))
        Com_Error(ERR_FATAL, "couldn't load material '$default'");
    Com_PrintWarning(CON_CHANNEL_GFX, "WARNING: Could not find material '%s'\n", name);
    // The copy is registered under the missing name, so the next request finds it in the table and
    // neither loads nor warns again. When null is returned nothing is stored, and each later
    // request tries the load once more.
    return rgp.defaultMaterial ? Material_Duplicate(rgp.defaultMaterial, name) : nullptr;
}

// Returns the registered record if there is one, otherwise loads it and enters it in the table.
// Failure ends in a copy of the default material, or null when there is none.
static Material *Material_RegisterRunTime(const char *name, int imageTrack)
{
    ASSERT(name[0]);
    int slot;
    if (Material_FindHashIndex(name, &slot))
        return rg.materialHashTable[slot];
    Com_ProfileMapLoad_BeginScope("Load material");
    Material *material = Material_Load(name, imageTrack);
    Com_ProfileMapLoad_EndScope();
    if (!material)
        return Material_RegisterDefaultCopy(name);
    // The search is repeated because the free slot found before the load is out of date if loading
    // registered anything. If the name itself turns up now, the registered record wins and the one
    // just loaded is not entered.
    const bool found = Material_FindHashIndex(name, &slot);
    ASSERT(!found);
    if (found)
        return rg.materialHashTable[slot];
    Material_AddToHash(material, slot);
    return material;
}

// The slot holding the alias, else the free slot where it would go; -1 when the table is full.
static int Material_AliasSlot(const char *alias)
{
    // Storing cuts and lowers an alias in the same way, so an overlong one still finds itself. Two
    // aliases that agree up to the cut share one entry.
    char lowered[MATERIAL_ALIAS_NAME_SIZE];
    I_strlcpy(lowered, alias, sizeof(lowered));
    I_strlwr(lowered);
    const int start = static_cast<int>(R_HashRegistryName(lowered) % MATERIAL_ALIAS_SLOTS);
    // The count of tries bounds the walk, so a full table ends in -1 instead of an endless search.
    for (int tries = 0; tries < MATERIAL_ALIAS_SLOTS; ++tries) {
        const int slot = (start + tries) % MATERIAL_ALIAS_SLOTS;
        const MaterialAlias &entry = s_materialAliases[slot];
        if (!entry.name[0] || !strcmp(entry.name, lowered))
            return slot;
    }
    return -1;
}

// The material name the alias stands for, or null.
static const char *Material_FindAlias(const char *name)
{
    const int slot = Material_AliasSlot(name);
    // A free slot means the alias is unknown, just as a full table without a match does.
    return slot < 0 || !s_materialAliases[slot].name[0] ? nullptr : s_materialAliases[slot].materialName;
}

// The renderer's own materials keep their names: an alias table read from data must not stand in
// for "$default" and the rest.
static bool Material_IsBuiltInName(const char *name)
{
    for (const BuiltInMaterial &row : s_builtInMaterials) {
        // Case is ignored here because aliases are stored and looked up in lower case: "$Default"
        // would otherwise get past this test and then answer for "$default".
        if (!I_stricmp(row.name, name))
            return true;
    }
    return false;
}

// Registering an alias again replaces its target, as the search returns the slot it already has.
// Null materials, empty aliases and built-in names are ignored without a message.
void Material_RegisterAlias(Material *material, const char *alias)
{
    Material_DropReleasedRecords();
    if (!material || !alias[0] || Material_IsBuiltInName(alias))
        return;
    // A layered material is found by its name without the layer list; a name that is all layer
    // list names no material the table can find again.
    const char *name = material->info.name;
    // For "wall(l1)" the length is 4, and the copy below gets a size of 5 including the
    // terminator, which stores "wall". A name without a parenthesis is taken whole, up to the size
    // of the field.
    const int length = static_cast<int>(strcspn(name, "("));
    if (!length)
        return;
    const int slot = Material_AliasSlot(alias);
    if (slot < 0) {
        Com_PrintWarning(CON_CHANNEL_GFX, "WARNING: No room for the material alias '%s' (%i aliases)\n", alias,
                         static_cast<int>(MATERIAL_ALIAS_SLOTS));
        return;
    }
    MaterialAlias &entry = s_materialAliases[slot];
    I_strlcpy(entry.name, alias, sizeof(entry.name));
    I_strlwr(entry.name);
    I_strlcpy(entry.materialName, name,
              length + 1 < MATERIAL_ALIAS_TARGET_SIZE ? length + 1 : MATERIAL_ALIAS_TARGET_SIZE);
}

// The last two arguments matter just to the database lookup; the run-time path ignores them and
// has its own fallback to the default material.
static Material *Material_RegisterByName(const char *name, int imageTrack, bool errorIfMissing, int waitMs)
{
    if (IsFastFileLoad())
        return static_cast<Material *>(R_FindXAssetHeader(ASSET_TYPE_MATERIAL, name, errorIfMissing, waitMs));
    return Material_RegisterRunTime(name, imageTrack);
}

Material *Material_RegisterHandle(const char *name, int imageTrack, bool errorIfMissing, int waitMs)
{
    Material_DropReleasedRecords();
    // An alias is tried first, so it hides a material that carries the same name. Its target goes
    // straight to Material_RegisterByName and is not looked up as an alias again, so aliases do
    // not chain and cannot form a loop.
    if (const char *aliased = Material_FindAlias(name))
        return Material_RegisterByName(aliased, imageTrack, errorIfMissing, waitMs);
    return Material_RegisterByName(name, imageTrack, errorIfMissing, waitMs);
}

Material *Material_Register(const char *name, int imageTrack, bool errorIfMissing, int waitMs)
{
    Material_DropReleasedRecords();
    ASSERT(name);
    // Forcing takes effect here and not in Material_RegisterHandle. While no default material
    // exists it is ignored, so that "$default" can still be registered. An empty name gives the
    // default material, which may be null.
    if ((rg.forceDefaultMaterials && rgp.defaultMaterial) || !name[0])
        return rgp.defaultMaterial;
    return Material_RegisterHandle(name, imageTrack, errorIfMissing, waitMs);
}

void Material_LoadPermapMaterials()
{
    // Uses Material_RegisterHandle, so a forced default does not replace these materials.
    for (const BuiltInMaterial &row : s_permapMaterials) {
        // The slots must be null on entry. R_InitPermapMaterials and Material_ResetRegistry clear
        // them; a second call without either trips this assertion.
        ASSERT(!*row.slot);
        *row.slot = Material_RegisterHandle(row.name, 0, true, -1);
        // The names come from the level's fast files: a level without them is refused, not fatal.
        if (!*row.slot)
            Com_Error(ERR_DROP, "Could not find permap material '%s'", row.name);
    }
}

void R_InitPermapMaterials()
{
    for (const BuiltInMaterial &row : s_permapMaterials)
        *row.slot = nullptr;
    Material_LoadPermapMaterials();
}

// ---- technique sets -----------------------------------------------------------------------------

static int Material_TechniqueSetSlot(const char *name)
{
    // The mask replaces a remainder, which works because the table size is a power of two.
    int slot = static_cast<int>(R_HashRegistryName(name) & (TECHNIQUE_SET_HASH_SIZE - 1));
    for (int tries = 0; tries < TECHNIQUE_SET_HASH_SIZE; ++tries) {
        const MaterialTechniqueSet *set = materialGlobals.techniqueSetHashTable[slot];
        // Gives the slot of the set or the first free one, so callers have to look at the entry to
        // tell which. Names compare without regard to case, unlike material names.
        if (!set || !I_stricmp(set->name, name))
            return slot;
        slot = (slot + 1) & (TECHNIQUE_SET_HASH_SIZE - 1);
    }
    return -1;
}

static MaterialTechniqueSet *Material_FindTechniqueSetInTable(const char *name)
{
    const int slot = Material_TechniqueSetSlot(name);
    return slot < 0 ? nullptr : materialGlobals.techniqueSetHashTable[slot];
}

// Looks in the run-time table alone. With createDefault a miss returns the "default" set, which is
// not entered under the missing name, so the next lookup of that name misses again.
MaterialTechniqueSet *Material_FindTechniqueSet(const char *name, bool createDefault)
{
    Material_DropReleasedRecords();
    MaterialTechniqueSet *set = Material_FindTechniqueSetInTable(name);
    if (set || !createDefault)
        return set;
    set = Material_RegisterTechniqueSet("", "", "default", true);
    ASSERT(set);
    return set;
}

// Finds or loads the set for a name after remapping it. The result may therefore carry another
// name than the one asked for, and null means the remap refused the name or the load failed.
MaterialTechniqueSet *Material_RegisterTechniqueSet(const char *typePrefix, const char *materialName,
                                                    const char *techniqueSetName, bool defaultRequest)
{
    Material_DropReleasedRecords();
    char name[TECHINFO_NAME_SIZE];
    I_strlcpy(name, techniqueSetName, sizeof(name));
    // Rewrites the local copy in place; the lookup, the load and the table entry below all use the
    // remapped name.
    if (!Com_RemapTechniqueSetName(typePrefix, materialName, name, "english", defaultRequest))
        return nullptr;
    MaterialTechniqueSet *set;
    if (IsFastFileLoad()) {
        set = static_cast<MaterialTechniqueSet *>(R_FindXAssetHeader(ASSET_TYPE_TECHNIQUE_SET, name, true, -1));
        // The database answers a missing set with its default asset. That counts as not found
        // here, so the set is loaded below instead.
        if (set && DB_IsXAssetDefault(ASSET_TYPE_TECHNIQUE_SET, name))
            set = nullptr;
    } else {
        set = Material_FindTechniqueSetInTable(name);
    }
    if (set)
        return set;
    Com_ProfileMapLoad_BeginScope("Load technique set");
    set = Material_LoadTechniqueSet(name);
    Com_ProfileMapLoad_EndScope();
    if (set)
        Material_AddTechniqueSetToHash(name, set);
    return set;
}

// Later searches compare against the set's own name, so the name passed in has to equal it apart
// from case. An entry of the same name is replaced; with no free slot the set stays out of the
// table, though the caller still has it.
void Material_AddTechniqueSetToHash(const char *name, MaterialTechniqueSet *techniqueSet)
{
    ASSERT(techniqueSet->name);
    const int slot = Material_TechniqueSetSlot(name);
    if (slot >= 0)
        materialGlobals.techniqueSetHashTable[slot] = techniqueSet;
}

// ---- queries ------------------------------------------------------------------------------------

void Material_SetForceDefault(bool force)
{
    rg.forceDefaultMaterials = force;
}

void Material_MarkSortNeeded()
{
    rg.needSortMaterials = true;
}

// Compares the address of the texture table, not the name or the contents. The default material is
// read without a null test outside the assertion, so it must be registered first.
bool Material_IsDefault(const Material *material)
{
    ASSERT(rgp.defaultMaterial && rgp.defaultMaterial->textureTable);
    return material->textureTable == rgp.defaultMaterial->textureTable;
}

const char *Material_GetName(const Material *material)
{
    ASSERT(material && material->info.name && material->info.name[0]);
    return material->info.name;
}

bool Material_HandleHasName(const Material *material)
{
    // A record's address is a multiple of 4, so this catches a handle that is not a pointer to
    // one. Null passes here and gives false below.
    ASSERT((reinterpret_cast<uintptr_t>(material) & 3) == 0);
    return material && material->info.name && material->info.name[0];
}

void Material_GetInfo(const Material *material, MaterialInfo *info)
{
    *info = material->info;
}

// Gives the file length, which may be 0 for an empty file, or -1 for each kind of failure. When
// the file system has not started, the handle is left unwritten.
int Material_OpenFile(const char *materialName, int *handle)
{
    // Nothing can be opened before the file system starts.
    if (!FS_Initialized())
        return -1;
    // Holds 63 characters and the terminator; a longer name is cut before the path is built.
    char name[64];
    I_strlcpy(name, materialName, sizeof(name));
    const int length = FS_FOpenFileReadCurrentThread(va("materials/%s", name), handle);
    return length < 0 ? -1 : length;
}

int Material_GetSurfaceFlags(const Material *material)
{
    ASSERT(material);
    return static_cast<int>(material->info.surfaceFlags);
}

int Material_GetContents(const Material *material)
{
    ASSERT(material);
    return static_cast<int>(material->info.contents);
}

// Visits the sets in slot order. A set added by the callback is seen in the same walk if it lands
// in a slot further on.
void Material_ForEachTechniqueSet(void (*callback)(MaterialTechniqueSet *, void *), void *context)
{
    Material_DropReleasedRecords();
    for (MaterialTechniqueSet *set : materialGlobals.techniqueSetHashTable) {
        if (set)
            callback(set, context);
    }
}

// The order is that of the hash table, not the draw order kept in rgp.sortedMaterials.
void Material_ForEachMaterial(void (*callback)(Material *, void *), void *context)
{
    Material_DropReleasedRecords();
    for (Material *material : rg.materialHashTable) {
        if (material)
            callback(material, context);
    }
}

void Material_ApplyConstantTweak()
{
    MtlConstantEntry *target = rg.tweakConstant;
    // A target whose entry now holds another constant is left alone.
    if (!target || target->nameHash != rg.tweakConstantHash || !r_MaterialParameterTweak ||
        !R_CheckDvarModified(r_MaterialParameterTweak))
        return;
    // Writes into the material's own constant entry, so the last value stays there when the tweak
    // ends.
    Dvar_GetVec4(r_MaterialParameterTweak, target->literal);
}

void Material_EndRegistrationTail()
{
    // Pending geometry is drawn first, while the recorded bindings still describe what it uses.
    if (tess.indexCount)
        RB_EndTessSurface();
    // The registered images are listed and counted for the image report, which nothing reads.
    // The back end binds textures afresh after registration.
    std::memset(gfxCmdBufState.samplerTexture, 0, sizeof(gfxCmdBufState.samplerTexture));
}

// ---- sorting ------------------------------------------------------------------------------------

static const MaterialTechnique *Material_Technique(const Material *material, int type)
{
    return material->techniqueSet ? material->techniqueSet->techniques[type] : nullptr;
}

// Takes the names from the first pass alone. A missing technique, pass, shader or name gives an
// empty string, so strcmp never gets null and such materials sort ahead of named ones.
static const char *ShaderName(const MaterialTechnique *technique, bool pixel)
{
    if (!technique || technique->passCount == 0)
        return "";
    const MtlPass &pass = technique->passArray[0];
    const char *name = pixel ? (pass.pixelShader ? pass.pixelShader->name : nullptr)
                             : (pass.vertexShader ? pass.vertexShader->name : nullptr);
    return name ? name : "";
}

// Each step gives a negative value when the first sorts first; 0 passes to the next step.
static int CompareMaterials(const Material *a, const Material *b)
{
    int diff = Material_CompareTechniquePresence(a, b);
    if (!diff)
        diff = Material_GetPrepassClass(a) - Material_GetPrepassClass(b);
    // The flag is negated, so a material with the bit set counts 0 and sorts before one without
    // it, which counts 1.
    if (!diff)
        diff = static_cast<int>(!(a->stateSummary & 0x8)) - static_cast<int>(!(b->stateSummary & 0x8));
    const MaterialTechnique *aLit = Material_Technique(a, TECHNIQUE_LIT);
    const MaterialTechnique *aEmissive = Material_Technique(a, TECHNIQUE_EMISSIVE);
    if (!diff && (aLit || aEmissive)) {
        // The first material alone picks the technique to compare, lit before emissive. The second
        // may lack it; ShaderName then gives an empty string and the constants are skipped.
        const int type = aLit ? TECHNIQUE_LIT : TECHNIQUE_EMISSIVE;
        const MaterialTechnique *bTech = Material_Technique(b, type);
        const MaterialTechnique *aTech = aLit ? aLit : aEmissive;
        diff = strcmp(ShaderName(aTech, true), ShaderName(bTech, true));
        // Lit materials compare constants only when the 0x8 bit is set; emissive ones without a
        // lit technique do so regardless of it.
        if (!diff && bTech && (!aLit || (a->stateSummary & 0x8)))
            diff = Material_CompareTechniqueConstants(a, b, type);
        if (!diff)
            diff = strcmp(ShaderName(aTech, false), ShaderName(bTech, false));
    }
    if (!diff && a->techniqueSet && b->techniqueSet)
        diff = strcmp(a->techniqueSet->name ? a->techniqueSet->name : "", b->techniqueSet->name ? b->techniqueSet->name : "");
    if (!diff)
        diff = strcmp(a->info.name, b->info.name);
    return diff;
}

bool Material_Less(const Material *a, const Material *b)
{
    return CompareMaterials(a, b) < 0;
}

// Sorts the array in place and rebuilds each drawSurf from zero, so nothing stored there earlier
// survives.
void R_ResortMaterials(Material **materials, int count)
{
    std::sort(materials, materials + count, Material_Less);
    for (int i = 0; i < count; ++i) {
        Material *material = materials[i];
        const uint64_t prepass = static_cast<uint64_t>(Material_GetPrepassClass(material));
        ASSERT(material->info.sortKey < 64);
        material->info.drawSurf = 0;
        // The key takes bits 58 to 63, the prepass class 56 and 57, the place 32 to 43. Key 4,
        // class 1 and place 10 give 0x1100000A00000000. Compared as whole numbers, the key
        // therefore outweighs the class and the class outweighs the place.
        material->info.drawSurf |= static_cast<uint64_t>(material->info.sortKey & 0x3F) << 58;
        material->info.drawSurf |= (prepass & 3) << 56;
        material->info.drawSurf |= static_cast<uint64_t>(i & 0xFFF) << 32;
        // From 4096 on the 12-bit place wraps round. That is accepted for materials with neither a
        // lit nor an emissive technique.
        ASSERT(i < 4096 || (!Material_Technique(material, TECHNIQUE_LIT) &&
                            !Material_Technique(material, TECHNIQUE_EMISSIVE)));
    }
}

// ---- shader warming -----------------------------------------------------------------------------

static void Material_WarmMaterial(const Material *material)
{
    const MaterialTechniqueSet *set = material->techniqueSet;
    if (!set)
        return;
    for (const MaterialTechnique *technique : set->techniques) {
        if (!technique)
            continue;
        for (int p = 0; p < technique->passCount; ++p) {
            const MtlPixelShader *shader = technique->passArray[p].pixelShader;
            if (!shader || !shader->prog.ps)
                continue;
            dx.context->PSSetShader(static_cast<ID3D11PixelShader *>(shader->prog.ps), nullptr, 0);
            // A draw of zero indices puts no pixels out, yet it makes the driver see the shader
            // bound for drawing before it is first needed.
            dx.context->DrawIndexed(0, 0, 0);
            dx.context->PSSetShader(nullptr, nullptr, 0);
            // The back end's idea of the bound shader is stale now.
            gfxCmdBufState.pixelShader = nullptr;
        }
    }
}

// Warms the next batch of the sorted array and remembers where it stopped. The budget carries over
// and grows: with 20 per frame the calls use 20, 40, 50 and 50, reaching materials 20, 60, 110 and
// 160. A sort between two calls moves materials across that mark.
void R_WarmShaders()
{
    rg.warmShaderBudget += Dvar_GetInt(r_shaderWarmingPerFrame);
    if (rg.warmShaderBudget > 50)
        rg.warmShaderBudget = 50;
    Com_Printf(CON_CHANNEL_SYSTEM, "Shader warming starting\n");
    int end = rg.warmShaderIndex + rg.warmShaderBudget;
    if (end > rgp.materialCount)
        end = rgp.materialCount;
    if (dx.context) {
        // The immediate context must not be used by two threads at once, so the whole batch holds
        // the render command lock.
        Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
        for (int i = rg.warmShaderIndex; i < end; ++i)
            Material_WarmMaterial(rgp.sortedMaterials[i]);
        Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    }
    // Advances even without a device context, so the warming still comes to its end.
    rg.warmShaderIndex = end;
    Com_Printf(CON_CHANNEL_SYSTEM, "Shader warming done up to %d of %d\n", rg.warmShaderIndex, rgp.materialCount);
    // Resets the position and budget and turns the dvar off, so setting it again starts over from
    // the first material.
    if (rg.warmShaderIndex >= rgp.materialCount) {
        rg.warmShaderIndex = 0;
        rg.warmShaderBudget = 0;
        Dvar_SetBool(r_warmShaders, false);
        Com_Printf(CON_CHANNEL_SYSTEM, "Shader warming finished\n");
    }
}

// ---- release and load hooks ---------------------------------------------------------------------

template <class T> static void ReleaseDeviceObject(void *&object, const char *name)
{
    if (!object)
        return;
    R_RELEASE_LAST(static_cast<T *>(object), name);
    object = nullptr;
}

void Material_ReleaseTechniqueSet(MaterialTechniqueSet *techniqueSet)
{
    for (MaterialTechnique *technique : techniqueSet->techniques) {
        if (!technique)
            continue;
        for (int p = 0; p < technique->passCount; ++p) {
            MtlPass &pass = technique->passArray[p];
            // The immediate context lets go of what it has bound before the object goes, and the
            // back end forgets it: a later object made at the same address must still be bound.
            if (pass.pixelShader) {
                // The null test comes first, as a null shader would otherwise equal an empty
                // binding and cause a needless clear.
                if (pass.pixelShader->prog.ps && pass.pixelShader->prog.ps == gfxCmdBufState.pixelShader)
                    R_ClearPixelShader();
                ReleaseDeviceObject<ID3D11PixelShader>(pass.pixelShader->prog.ps, pass.pixelShader->name);
            }
            if (pass.vertexShader) {
                if (pass.vertexShader->prog.vs && pass.vertexShader->prog.vs == gfxCmdBufState.vertexShader)
                    R_ClearVertexShader();
                ReleaseDeviceObject<ID3D11VertexShader>(pass.vertexShader->prog.vs, pass.vertexShader->name);
            }
            // Clearing the flag first means a further pass with the same declaration skips it, and
            // the declaration no longer claims layouts that are gone.
            if (pass.vertexDecl && pass.vertexDecl->layoutsBuilt) {
                pass.vertexDecl->layoutsBuilt = 0;
                for (void *&layout : pass.vertexDecl->layouts) {
                    if (layout && layout == gfxCmdBufState.prim.vertexDecl)
                        R_ClearVertexDecl();
                    ReleaseDeviceObject<ID3D11InputLayout>(layout, "layout");
                }
            }
        }
    }
}

// Works under the same condition as Load_CreateStateObjects, which creates nothing unless loading
// for the renderer is active. The table stays, with its object pointers nulled.
void Material_ReleaseStateBits(Material *material)
{
    if (!R_LoadForRendererActive() || !material->stateTable)
        return;
    for (int i = 0; i < material->stateEntryCount; ++i) {
        MtlStateBits &state = material->stateTable[i];
        ReleaseDeviceObject<ID3D11DepthStencilState>(state.depthStencilState, "depthStencilState");
        ReleaseDeviceObject<ID3D11BlendState>(state.blendState, "blendState");
        ReleaseDeviceObject<ID3D11RasterizerState>(state.rasterizerState, "rasterizerState");
    }
}

// A shader's device object from its program; null without loading for the renderer.
template <class Object, class Create>
static Object *Load_CreateShader(const GfxShaderLoadDef *loadDef, const char *name, const char *scope,
                                 const char *call, Create create)
{
    if (!R_LoadForRendererActive() || !loadDef->program || !loadDef->programSize)
        return nullptr;
    Com_ProfileMapLoad_BeginScope(scope);
    Object *created = nullptr;
    const HRESULT hr = create(&created);
    // A failed creation goes to the device error handler along with the text of the call, which is
    // what the call argument is for.
    if (FAILED(hr))
        R_FatalDeviceError(__FILE__, __LINE__, call, hr);
    R_SetDebugObjectName(created, name);
    // A created shader adds the same amount whatever its size, and one skipped above adds nothing.
    // The addition is atomic, so shaders created on different threads do not lose counts.
    DB_LoadProgressCount.fetch_add(10000);
    Com_ProfileMapLoad_EndScope();
    return created;
}

void Load_CreateVertexShader(GfxShaderLoadDef *loadDef, MtlVertexShader *shader)
{
    ASSERT(loadDef == &shader->prog.loadDef);
    // The program is read through loadDef during the creation, and prog.vs is assigned after that.
    // Keep this order, as both are members of prog. The assertion holds the caller to passing this
    // shader's own loadDef.
    shader->prog.vs = Load_CreateShader<ID3D11VertexShader>(
        loadDef, shader->name, "Create vertex shader",
        "dx.device->CreateVertexShader( loadDef->program, loadDef->programSize, 0, &mtlShader->prog.vs )",
        [&](ID3D11VertexShader **out) {
            return dx.device->CreateVertexShader(loadDef->program, loadDef->programSize, nullptr, out);
        });
}

void Load_CreatePixelShader(GfxShaderLoadDef *loadDef, MtlPixelShader *shader)
{
    ASSERT(loadDef == &shader->prog.loadDef);
    shader->prog.ps = Load_CreateShader<ID3D11PixelShader>(
        loadDef, shader->name, "Create pixel shader",
        "dx.device->CreatePixelShader( loadDef->program, loadDef->programSize, 0, &mtlShader->prog.ps )",
        [&](ID3D11PixelShader **out) {
            return dx.device->CreatePixelShader(loadDef->program, loadDef->programSize, nullptr, out);
        });
}

void Load_CreateStateObjects(MtlStateBits *stateBits)
{
    // Nulled before the early return, so without the renderer the fields read as empty and
    // ReleaseDeviceObject passes over them.
    stateBits->blendState = nullptr;
    stateBits->depthStencilState = nullptr;
    stateBits->rasterizerState = nullptr;
    if (!R_LoadForRendererActive())
        return;
    // The first word of bits feeds the blend state, the second the depth and stencil state, and
    // the rasterizer state takes both.
    stateBits->blendState = R_CreateBlendState(stateBits->bits[0]);
    stateBits->depthStencilState = R_CreateDepthStencilState(stateBits->bits[1], 0xFF);
    stateBits->rasterizerState = R_CreateRasterizerState(stateBits->bits[0], stateBits->bits[1]);
}

void Load_CreateVertexDecls(MtlPass *pass)
{
    Material_CreateVertexDeclLayouts(pass);
}

// Replaces the sorted array with the materials the database holds and sorts it at once. The hash
// table is left as it is. Without fast files the array is built by Material_AddToHash, so there is
// nothing to do.
void R_RefreshSortedMaterials()
{
    if (!IsFastFileLoad())
        return;
    // Static, so the array takes no stack space but is shared between calls: two threads must not
    // run this at the same time.
    static XAssetHeader s_headers[MAX_MATERIAL_POOL_SIZE];
    const int count = DB_GetAllXAssetOfType(ASSET_TYPE_MATERIAL, s_headers, MAX_MATERIAL_POOL_SIZE);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        // Null headers are skipped and the rest move up, so the array has no gaps and the count
        // matches what the sort reads.
        if (s_headers[i].material)
            rgp.sortedMaterials[kept++] = s_headers[i].material;
    }
    rgp.materialCount = kept;
    R_ResortMaterials(rgp.sortedMaterials, kept);
}

// The walks drop the tables first when the hunk under them was cleared since the last
// registration: a tool command may walk them before anything registers again.
void R_EnumMaterials(void (*func)(XAssetHeader, void *), void *userData)
{
    Material_DropReleasedRecords();
    for (Material *material : rg.materialHashTable) {
        if (!material)
            continue;
        XAssetHeader header;
        header.material = material;
        func(header, userData);
    }
}

void R_EnumTechniqueSets(void (*func)(XAssetHeader, void *), void *userData)
{
    Material_DropReleasedRecords();
    for (MaterialTechniqueSet *set : materialGlobals.techniqueSetHashTable) {
        if (!set)
            continue;
        XAssetHeader header;
        header.techniqueSet = set;
        func(header, userData);
    }
}
