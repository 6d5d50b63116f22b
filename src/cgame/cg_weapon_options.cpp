/*
 * Turns a packed render-options word into material, image and constant overrides for a weapon's
 * models. The loaders fill one static structure from a string table, with camo entries by number
 * and reticle materials by sight, and later calls only read it. When the options are applied, the
 * word is split into its fields, the weapon's pieces are matched by slot, and the overrides go
 * into the caller's list through head. Distance limits drop camos and clan tags from far weapons.
 * Loading has to come first, or the options have no camo or reticle to offer.
 */
#include "cgame/cg_weapon_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "gfx_d3d/r_model_lod.h"
#include "client/cl_console.h"
#include "database/db_registry.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_stringtable.h"
#include "universal/com_vector.h"

namespace {

// Attachment types of the sights that carry reticles.
enum : int {
    SIGHT_ACOG = 1,
    SIGHT_DUALOPTIC = 3,
    SIGHT_HOLO = 13,
    SIGHT_LONGBREATH = 16,
    SIGHT_REFLEX = 20,
};

// Code constants of the weapon shader parameters.
enum : int {
    CONST_WEAPON_PARAM1 = 180,
    CONST_WEAPON_PARAM2 = 181,
    CONST_WEAPON_PARAM6 = 185,
};

constexpr float CAMO_NORMAL_MAP_BIAS = 10.0f;
constexpr char RMR_VIEW_MODEL[] = "q7_attach_optic_rmr_view";

enum : uint16_t {
    CAMO_USE_COLOR_MAP = 1,
    CAMO_USE_NORMAL_MAP = 2,
    CAMO_USE_SPECULAR_MAP = 4,
};

// Which texture of a base material feeds which texture of a camo material, by flag.
struct CamoTextureRow {
    uint16_t flag;
    uint8_t baseSemantic;
    uint8_t camoSemantic;
};
// Colour textures keep their semantic while the other two change it: with CAMO_USE_NORMAL_MAP, a
// base texture of semantic 5 takes the place of a camo texture of semantic 13.
constexpr CamoTextureRow CAMO_TEXTURE_ROWS[] = {
    {CAMO_USE_COLOR_MAP, 2, 2},
    {CAMO_USE_NORMAL_MAP, 5, 13},
    {CAMO_USE_SPECULAR_MAP, 8, 14},
};

struct ReticleTableRow {
    const char *sight;
    int materialColumn;
};
// The position in this array is the table index, so the order must agree with the RETICLE_TABLE
// constants used when reticles are applied. The first two rows search for the same sight name and
// differ only in the material column, 3 or 5.
constexpr ReticleTableRow RETICLE_TABLE_ROWS[WEAPON_OPTIONS_RETICLE_TABLES] = {
    {"reflex", 3}, {"reflex", 5}, {"acog", 3}, {"holo", 3}, {"combo_up", 3}, {"combo_down", 3}, {"longbreath", 3},
};
constexpr int RETICLE_MATERIAL2_COLUMN = 4;

WeaponOptions s_weaponOptions;
DvarLookup s_clanNameDebug{"cg_clanNameDebug"};

Material *FindMaterial(const char *name)
{
    if (!name || !name[0])
        return nullptr;
    return DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, name, false, -1).material;
}

void LoadCamos(const StringTable *table)
{
    for (int i = 0; i < WEAPON_OPTIONS_CAMOS; ++i) {
        WeaponOptionsCamo &camo = s_weaponOptions.camos[i];
        // Set before the table is looked at, because cleared memory holds 0 and a negative index
        // is what marks an entry as absent. With no table at all the loop still marks every entry.
        camo.camoIndex = -1;
        if (!table)
            continue;
        char number[8];
        std::snprintf(number, sizeof(number), "%d", i);
        // A row matches when column 1 is "camo" and column 0 is the entry number. Columns 3 and 4
        // then give the kind and the index; if either is blank, the entry stays at -1.
        const int row = StringTable_FindRowForValues(table, 1, "camo", 0, number, 0, nullptr);
        if (row < 0)
            continue;
        const char *isMaterial = StringTable_GetColumnValueForRow(table, row, 3);
        const char *entry = StringTable_GetColumnValueForRow(table, row, 4);
        if (!isMaterial[0] || !entry[0])
            continue;
        camo.camoIndex = std::atoi(entry);
        camo.isMaterial = std::atoi(isMaterial) != 0;
    }
}

// Writes only the rows it finds. The others keep the null materials left by the clear, which
// therefore has to run first.
void LoadReticles(const StringTable *table)
{
    if (!table)
        return;
    for (int t = 0; t < WEAPON_OPTIONS_RETICLE_TABLES; ++t) {
        for (int i = 0; i < WEAPON_OPTIONS_RETICLES; ++i) {
            char number[8];
            std::snprintf(number, sizeof(number), "%d", i);
            // Three columns must match: for t = 2 and i = 5 the row needs "reticle" in column 1,
            // "acog" in column 2 and "5" in column 0.
            const int row =
                StringTable_FindRowForValues(table, 1, "reticle", 2, RETICLE_TABLE_ROWS[t].sight, 0, number);
            if (row < 0)
                continue;
            WeaponOptionsReticle &reticle = s_weaponOptions.reticles[t][i];
            reticle.material =
                FindMaterial(StringTable_GetColumnValueForRow(table, row, RETICLE_TABLE_ROWS[t].materialColumn));
            reticle.material2 = FindMaterial(StringTable_GetColumnValueForRow(table, row, RETICLE_MATERIAL2_COLUMN));
        }
    }
}

// The knife has no camo of its own: it takes the melee camo asset.
void LoadKnifeCamo()
{
    s_weaponOptions.knifeCamo = DB_XAssetExists(ASSET_TYPE_WEAPON_CAMO, "camo_knife")
                                    ? DB_FindXAssetHeader(ASSET_TYPE_WEAPON_CAMO, "camo_knife", false, -1).weaponCamo
                                    : nullptr;
    if (!DB_XAssetExists(ASSET_TYPE_WEAPON, "knife_mp"))
        return;
    WeaponVariantDef *knife = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "knife_mp", false, -1).weapon;
    // A camo already set on the knife's definition wins. The write goes into the loaded weapon
    // asset, so CG_ClearWeaponOptions does not undo it.
    if (knife && knife->weapDef && !knife->weapDef->camo)
        knife->weapDef->camo = s_weaponOptions.knifeCamo;
}

uint32_t CamoNumber(uint32_t word)
{
    return word & RENDER_OPTIONS_CAMO_MASK;
}

uint32_t ReticleNumber(uint32_t word)
{
    return (word >> RENDER_OPTIONS_RETICLE_SHIFT) & RENDER_OPTIONS_RETICLE_MASK;
}

// Owners are stored from 1, with 0 for no owner, so the client number is this value minus one.
uint32_t OwnerOf(uint32_t word)
{
    return (word >> RENDER_OPTIONS_OWNER_SHIFT) & RENDER_OPTIONS_OWNER_MASK;
}

// Whether camo entry k (camoIndex - 1, so -1 for 0) exists in the weapon's camo asset.
bool CamoEntryUsable(const WeaponCamo *camo, const WeaponOptionsCamo &entry)
{
    // The table counts from 1 and the asset arrays from 0: camoIndex 3 gives k = 2. An index of 0
    // wraps to the largest unsigned value and fails either bound below, so it needs no test of its
    // own.
    const uint32_t k = static_cast<uint32_t>(entry.camoIndex - 1);
    if (!entry.isMaterial)
        return k < camo->numCamoSets && camo->camoSets[k].images[0] && camo->camoSets[k].images[1];
    return k < camo->numMaterialSets && camo->materialSets[k].count != 0;
}

// The place of a character in the clan-tag character set; '!' comes last rather than second.
float ClanTagCharValue(unsigned char c)
{
    if (c == ' ')
        return 0.0f;
    if (c == '!')
        return 94.0f;
    // Values follow ASCII order from 1 for the double quote to 93 for '~'; 'A' (0x41) gives 0x41 -
    // 0x21 = 32. Characters outside the set share the 0 of a space.
    if (c >= 0x22 && c <= 0x7e)
        return static_cast<float>(c - 0x21);
    return 0.0f;
}

float LodDistance(int localClientNum, const float *origin)
{
    // Without an origin the result is 0, which lies under any positive LOD limit, so such a weapon
    // keeps its camo and clan tag.
    if (!origin)
        return 0.0f;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return 0.0f;
    return R_ScaleLodDist(Vec3Distance(origin, cgameGlob->refdef.vieworg), 0);
}

const WeaponCamo *EntryCamo(const WeaponDobjModelMask &entry)
{
    // The slot is tested first: a melee piece takes the knife camo whatever its own definition
    // holds. For the others isWeapon tells which type def points to, and a wrong flag would make
    // the cast read the wrong structure.
    if (entry.slot == WEAPON_SLOT_MELEE)
        return s_weaponOptions.knifeCamo;
    if (!entry.def)
        return nullptr;
    return entry.isWeapon ? static_cast<const WeaponDef *>(entry.def)->camo
                          : static_cast<const WeaponAttachmentUnique *>(entry.def)->camo;
}

void ApplyCamoPattern(const WeaponCamo *camo, uint32_t k, uint32_t mask, int *head)
{
    const WeaponCamoSet &pattern = camo->camoSets[k];
    // Each step runs only if the one before succeeded, so the offsets and scale are not added
    // without both pattern images.
    if (R_AddImageOverride(mask, nullptr, camo->baseImages[0], pattern.images[0], head) &&
        R_AddImageOverride(mask, nullptr, camo->baseImages[1], pattern.images[1], head))
        R_AddConstantOverride(mask, nullptr, CONST_WEAPON_PARAM2, pattern.offsetX, pattern.offsetY, pattern.scaleX,
                              1.0f, head);
}

// Every texture of the base material with one semantic replaces every texture of the camo
// material with the other.
void ApplyCamoTextures(const Material *base, const Material *camo, const CamoTextureRow &row, uint32_t mask,
                       int *head)
{
    if (!base->textureTable || !camo->textureTable)
        return;
    for (int b = 0; b < base->textureCount; ++b) {
        if (base->textureTable[b].semantic != row.baseSemantic)
            continue;
        for (int c = 0; c < camo->textureCount; ++c) {
            if (camo->textureTable[c].semantic == row.camoSemantic)
                R_AddImageOverride(mask, camo, camo->textureTable[c].image, base->textureTable[b].image, head);
        }
    }
}

void ApplyCamoMaterialSet(const WeaponCamo *camo, uint32_t k, uint32_t mask, int *head)
{
    const WeaponCamoMaterialSet &set = camo->materialSets[k];
    for (uint32_t item = 0; item < set.count; ++item) {
        const WeaponCamoMaterial &materials = set.materials[item];
        // materials[0] and materials[1] are parallel arrays: base material m is replaced by camo
        // material m. A pair that the renderer refuses gets no constants or textures either.
        for (int m = 0; m < materials.count; ++m) {
            const Material *base = materials.materials[0] ? materials.materials[0][m] : nullptr;
            const Material *camoMaterial = materials.materials[1] ? materials.materials[1][m] : nullptr;
            if (!R_AddMaterialOverride(mask, base, camoMaterial, head))
                continue;
            // The fourth constant carries the normal-map flag along with its own value: 0.5 is
            // passed as 10.5 when the flag is set.
            const float bias = (materials.flags & CAMO_USE_NORMAL_MAP) ? CAMO_NORMAL_MAP_BIAS : 0.0f;
            R_AddConstantOverride(mask, camoMaterial, CONST_WEAPON_PARAM6, materials.constants[0],
                                  materials.constants[1], materials.constants[2], materials.constants[3] + bias,
                                  head);
            for (const CamoTextureRow &row : CAMO_TEXTURE_ROWS) {
                if (materials.flags & row.flag)
                    ApplyCamoTextures(base, camoMaterial, row, mask, head);
            }
        }
    }
}

void ApplyCamoStep(float distance, int slot, uint32_t camoNumber, const WeaponDobjInfo *info, int *head)
{
    if (!camoNumber || !info)
        return;
    const WeaponOptionsCamo &entry = s_weaponOptions.camos[camoNumber];
    // The comparison is strict: a weapon exactly at the limit gets no camo, and a limit of 0 turns
    // camos off even at distance 0.
    if (entry.camoIndex < 0 || !(Dvar_GetFloat(weaponCamoLodDist) > distance))
        return;
    const uint32_t k = static_cast<uint32_t>(entry.camoIndex - 1);
    for (int i = 0; i < CG_WeaponDobjPieceCount(info); ++i) {
        const WeaponDobjModelMask &piece = info->modelMasks[i];
        if (piece.slot != slot)
            continue;
        // Each piece brings its own camo asset, so one entry can apply to the weapon and be
        // skipped on an attachment whose asset has fewer sets.
        const WeaponCamo *camo = EntryCamo(piece);
        if (!camo)
            continue;
        if (!entry.isMaterial && k < camo->numCamoSets)
            ApplyCamoPattern(camo, k, piece.modelMask, head);
        if (entry.isMaterial && k < camo->numMaterialSets)
            ApplyCamoMaterialSet(camo, k, piece.modelMask, head);
    }
}

// The first weapon piece in the slot decides, and attachments are passed over. A call without an
// origin never counts as a shield, so it uses the ordinary clan tag distance.
bool IsShieldModel(const float *origin, int slot, const WeaponDobjInfo *info)
{
    if (!origin)
        return false;
    for (int i = 0; i < CG_WeaponDobjPieceCount(info); ++i) {
        const WeaponDobjModelMask &piece = info->modelMasks[i];
        if (piece.slot == slot && piece.isWeapon)
            return piece.def && static_cast<const WeaponDef *>(piece.def)->weaponType == WEAPTYPE_RIOTSHIELD;
    }
    return false;
}

// The owner's clan tag when the word shows it (owners 1 to 18 only); the debug tag wins.
const char *ClanTagOf(int localClientNum, uint32_t word)
{
    const dvar_t *debugDvar = Dvar_FindCached(&s_clanNameDebug);
    const char *debugTag = debugDvar ? Dvar_GetString(debugDvar) : "";
    if (debugTag[0])
        return debugTag;
    const uint32_t owner = OwnerOf(word);
    if (!owner || owner > CG_MAX_CLIENTS || !(word & RENDER_OPTIONS_CLAN_TAG))
        return nullptr;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Owner 3 reads clientinfo[2]. The pointer leads to the client info's own text, not to a copy
    // made here.
    return cgameGlob ? cgameGlob->clientinfo[owner - 1].clanAbbrev : nullptr;
}

void ApplyClanTag(int localClientNum, float distance, int slot, uint32_t word, const WeaponDobjInfo *info,
                  bool isShield, int *head)
{
    const float limit = Dvar_GetFloat(isShield ? weaponClanTagShieldLodDist : weaponClanTagLodDist);
    if (!(limit > distance))
        return;
    float values[CLAN_TAG_SHADER_CHARS];
    // A null tag still produces values, all zero, so the constant is added for each piece in the
    // slot whether or not there is a tag to show.
    CG_GetClanTagShaderValues(ClanTagOf(localClientNum, word), values);
    for (int i = 0; i < CG_WeaponDobjPieceCount(info); ++i) {
        if (info->modelMasks[i].slot == slot)
            R_AddConstantOverride(info->modelMasks[i].modelMask, nullptr, CONST_WEAPON_PARAM1, values[0], values[1],
                                  values[2], values[3], head);
    }
}

void ApplyReticleTable(int table, uint32_t reticle, uint32_t mask, int *head)
{
    // Entry 0 names the materials to be replaced and the chosen entry names their replacements; a
    // reticle's two materials are swapped by separate overrides.
    const WeaponOptionsReticle &base = s_weaponOptions.reticles[table][0];
    const WeaponOptionsReticle &chosen = s_weaponOptions.reticles[table][reticle];
    R_AddMaterialOverride(mask, base.material, chosen.material, head);
    R_AddMaterialOverride(mask, base.material2, chosen.material2, head);
}

void ApplyReticles(uint32_t word, const WeaponDobjInfo *info, int *head)
{
    const uint32_t reticle = ReticleNumber(word);
    if (!reticle)
        return;
    for (int i = 0; i < CG_WeaponDobjPieceCount(info); ++i) {
        const WeaponDobjModelMask &piece = info->modelMasks[i];
        // Reticles are looked for on hand-slot attachments only. The cast below relies on isWeapon
        // being false here.
        if (piece.slot != WEAPON_SLOT_HAND || piece.isWeapon || !piece.def)
            continue;
        const auto *attachment = static_cast<const WeaponAttachmentUnique *>(piece.def);
        switch (attachment->attachmentType) {
        case SIGHT_ACOG:
            ApplyReticleTable(RETICLE_TABLE_ACOG, reticle, piece.modelMask, head);
            break;
        case SIGHT_HOLO:
            ApplyReticleTable(RETICLE_TABLE_HOLO, reticle, piece.modelMask, head);
            break;
        case SIGHT_LONGBREATH:
            ApplyReticleTable(RETICLE_TABLE_LONGBREATH, reticle, piece.modelMask, head);
            break;
        case SIGHT_REFLEX: {
            const XModel *view = attachment->viewModel;
            // A reflex sight with this text anywhere in its view model's name uses a table of its
            // own, since its reticle materials come from another column.
            const bool rmr = view && view->name && std::strstr(view->name, RMR_VIEW_MODEL);
            ApplyReticleTable(rmr ? RETICLE_TABLE_REFLEX_RMR : RETICLE_TABLE_REFLEX, reticle, piece.modelMask, head);
            break;
        }
        case SIGHT_DUALOPTIC:
            // One attachment holds both sights, so a single reticle number picks an entry in each
            // table.
            ApplyReticleTable(RETICLE_TABLE_COMBO_UP, reticle, piece.modelMask, head);
            ApplyReticleTable(RETICLE_TABLE_COMBO_DOWN, reticle, piece.modelMask, head);
            break;
        default:
            break;
        }
    }
}

} // namespace

void CG_SetWeaponOptionsShaderConstants(const WeaponDobjInfo *, GfxShaderConstantSet *constSet)
{
    if (!constSet)
        return;
    // Both constants start at zero here; clan tag and pattern values travel separately, in the
    // override list.
    for (const char *name : {"weaponParam1", "weaponParam2"})
        R_ShaderConstantSetSetFloat4(constSet, R_ShaderConstantSetAddConstant(constSet, name), 0.0f, 0.0f, 0.0f, 0.0f);
}

void CG_RegisterWeaponOptionsDvars()
{
    Dvar_RegisterString("cg_clanNameDebug", "", 0x80, "debug clan tag");
}

void CG_ClearWeaponOptions()
{
    // This leaves camoIndex at 0, not -1. Such an entry still yields no camo, because its index
    // wraps past every set count.
    std::memset(&s_weaponOptions, 0, sizeof(s_weaponOptions));
}

void CG_LoadWeaponOptionsFromTable(const StringTable *table)
{
    CG_ClearWeaponOptions();
    LoadCamos(table);
    LoadReticles(table);
    LoadKnifeCamo();
}

void CG_LoadWeaponOptions()
{
    const char *name =
        Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES) ? "mp/weaponoptions_zm.csv" : "mp/weaponoptions.csv";
    // A missing file leaves every option unusable rather than ending the start-up.
    const StringTable *table = nullptr;
    // With fast files the table is fetched only if it exists, and otherwise the pointer stays
    // null; without them the fetch is tried directly.
    if (!IsFastFileLoad() || DB_XAssetExists(ASSET_TYPE_STRINGTABLE, name))
        StringTable_GetAsset(name, &table);
    CG_LoadWeaponOptionsFromTable(table);
}

const WeaponOptions *CG_GetWeaponOptions()
{
    return &s_weaponOptions;
}

bool CG_IsWeaponRenderOptionsValid(uint32_t renderOptions, Weapon weapon)
{
    const uint32_t camoNumber = CamoNumber(renderOptions);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The camo is judged only when the weapon has a camo asset; otherwise any number passes. The
    // reticle test below runs in every other case, number 0 included, so a word without a reticle
    // needs reflex entry 0 to have a material.
    if (camoNumber && def && def->camo) {
        const WeaponOptionsCamo &entry = s_weaponOptions.camos[camoNumber];
        if (entry.camoIndex < 0 || !CamoEntryUsable(def->camo, entry))
            return false;
    }
    // Table 0 decides whatever sight the weapon carries.
    return s_weaponOptions.reticles[RETICLE_TABLE_REFLEX][ReticleNumber(renderOptions)].material != nullptr;
}

void CG_PrintWeaponRenderOptions(uint32_t renderOptions, Weapon weapon)
{
    if (!CG_IsWeaponRenderOptionsValid(renderOptions, weapon))
        return;
    char text[128];
    int length = 0;
    const uint32_t camoNumber = CamoNumber(renderOptions);
    if (!camoNumber) {
        length = std::snprintf(text, sizeof(text), "[no camo] ");
    } else {
        const WeaponOptionsCamo &entry = s_weaponOptions.camos[camoNumber];
        // Still reachable after the validity check, which skips the camo for weapons without a
        // camo asset.
        if (entry.camoIndex < 0)
            length = std::snprintf(text, sizeof(text), "[camo: %d none] ", static_cast<int>(camoNumber));
        else
            length = std::snprintf(text, sizeof(text), "[camo: %d %s: %d] ", static_cast<int>(camoNumber),
                                   entry.isMaterial ? "material" : "pattern", entry.camoIndex);
    }
    const uint32_t reticle = ReticleNumber(renderOptions);
    if (reticle)
        std::snprintf(text + length, sizeof(text) - length, "[reticle %d] ", static_cast<int>(reticle));
    else
        std::snprintf(text + length, sizeof(text) - length, "[reticle none] ");
    Con_PrintText(0, CON_CHANNEL_GAMENOTIFY, text, 0, 0, 0);
}

void CG_GetClanTagShaderValues(const char *tag, float values[CLAN_TAG_SHADER_CHARS])
{
    bool ended = false;
    for (int i = 0; i < CLAN_TAG_SHADER_CHARS; ++i) {
        if (!tag) {
            values[i] = 0.0f;
            continue;
        }
        // Once the terminator is seen, ended stays true and the tag is not read again, so short
        // tags are padded with 95: "AB" becomes 32, 33 and then 95s. A null tag gives zeros
        // instead.
        ended = ended || !tag[i];
        values[i] = ended ? 95.0f : ClanTagCharValue(static_cast<unsigned char>(tag[i]));
    }
}

void CG_ApplyWeaponRenderOptions(int localClientNum, const float *origin, int slot, uint32_t renderOptions,
                                 const WeaponDobjInfo *info, GfxShaderConstantSet *constSet, int *head)
{
    // A word of 0 or missing info adds no overrides, but the shader constants are still set to
    // zero below.
    if (renderOptions && info) {
        const float distance = LodDistance(localClientNum, origin);
        const bool isShield = IsShieldModel(origin, slot, info);
        ApplyCamoStep(distance, slot, CamoNumber(renderOptions), info, head);
        ApplyClanTag(localClientNum, distance, slot, renderOptions, info, isShield, head);
        // Reticles are swapped only in calls without an origin; with one, the sights keep the
        // materials they have.
        if (!origin)
            ApplyReticles(renderOptions, info, head);
    }
    CG_SetWeaponOptionsShaderConstants(info, constSet);
}

void CG_ApplyWeaponCamo(int localClientNum, const float *origin, int slot, uint32_t camo, const WeaponDobjInfo *info,
                        int *head)
{
    // The mask drops every other field, so a full options word can be passed as well. Only its
    // camo takes effect; clan tag, reticles and shader constants are left alone.
    ApplyCamoStep(LodDistance(localClientNum, origin), slot, camo & RENDER_OPTIONS_CAMO_MASK, info, head);
}
