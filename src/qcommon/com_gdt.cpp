/*
 * Applies text edits to loaded assets while the program runs. Queued texts wait in a small fixed
 * list, and a run passes them in order to GDT_RunCommand, which splits off the asset type and
 * looks up its handler. Queueing, running and clearing take the same critical section, which
 * guards the list and its count. Most handlers forward an asset name and the remaining text to the
 * module that owns the type. Model distances and material constants are changed here, from three
 * fields separated by backslashes.
 */
#include "qcommon/com_gdt.h"

#include <cstdlib>
#include <cstring>

#include "bgame/bg_weapon_load.h"
#include "database/db_assettypes.h"
#include "game/g_vehicle_defs.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_world.h"
#include "physics/phys_info_files.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "ragdoll/tracer.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_critsect_scope.h"
#include "xanim/xmodel.h"

enum : int {
    GDT_FIELD_COUNT = 3,
    GDT_LOD_LEVELS = 4,
};

static const char GDT_MATERIAL_CONSTANT_PREFIX[] = "LM4_Float_";

struct GdtHandlerEntry {
    const char *assetType;
    bool (*handler)(const char *arguments);
    // False silences only the success message; a failure is printed either way.
    bool printOk;
};

// Only the first s_pendingCount entries hold commands. Both variables are touched under
// CRITSECT_ASSET_EDITOR.
static char s_pendingCommands[GDT_PENDING_MAX][GDT_COMMAND_SIZE]; // section 61
static int s_pendingCount;

// Words

// Copies one blank-separated word (at most GDT_WORD_SIZE - 1 characters) and returns the text
// after the blanks that follow it.
static const char *GDT_SplitWord(const char *text, char *word)
{
    while (*text == ' ')
        ++text;
    int length = 0;
    while (*text && *text != ' ') {
        // An overlong word is cut, but its remaining characters are still consumed, so the
        // returned text starts at the next word and not in the middle of this one.
        if (length < GDT_WORD_SIZE - 1)
            word[length++] = *text;
        ++text;
    }
    word[length] = 0;
    while (*text == ' ')
        ++text;
    return text;
}

// The three '\'-separated fields of a command with every blank removed; false when one is
// missing.
static bool GDT_SplitFields(const char *arguments, char (*fields)[GDT_COMMAND_SIZE])
{
    int field = 0;
    int length = 0;
    for (const char *p = arguments; *p; ++p) {
        if (*p == ' ' || *p == '\t')
            continue;
        if (*p == '\\') {
            fields[field][length] = 0;
            // A third separator would open a fourth field, so the text is refused before anything
            // is written past the array.
            if (++field == GDT_FIELD_COUNT)
                return false;
            length = 0;
            continue;
        }
        if (length < GDT_COMMAND_SIZE - 1)
            fields[field][length++] = *p;
    }
    fields[field][length] = 0;
    // Exactly two separators must have been seen. With fewer, the later fields were never written,
    // so callers must not read them after a false result.
    return field == GDT_FIELD_COUNT - 1;
}

// Handlers of the table-driven types: the asset name is the first word of the arguments.
template <bool (*Update)(const char *, const char *)> static bool GDT_AssetUpdate(const char *arguments)
{
    char assetName[GDT_WORD_SIZE];
    const char *rest = GDT_SplitWord(arguments, assetName);
    return Update(assetName, rest);
}

// For updaters that return nothing: with no result to pass on, the command counts as successful.
template <void (*Update)(const char *, const char *)> static bool GDT_AssetUpdateAlwaysOk(const char *arguments)
{
    char assetName[GDT_WORD_SIZE];
    const char *rest = GDT_SplitWord(arguments, assetName);
    Update(assetName, rest);
    return true;
}

static bool GDT_Succeed(const char *arguments)
{
    return true;
}

static bool GDT_Fail(const char *arguments)
{
    return false;
}

static void GDT_UpdateZBarrier(const char *assetName, const char *text)
{
    Com_LiveUpdateZBarrier(assetName, text);
}

// Searched from the top, ignoring case. The weapon types share one updater, "physpreset" and
// "rumble" are accepted without changing anything, and "flametable" is reported as failed.
static const GdtHandlerEntry s_gdtHandlers[] = {
    {"bulletweapon", GDT_AssetUpdate<BG_UpdateWeaponDefFromString>, true},
    {"grenadeweapon", GDT_AssetUpdate<BG_UpdateWeaponDefFromString>, true},
    {"projectileweapon", GDT_AssetUpdate<BG_UpdateWeaponDefFromString>, true},
    {"gasweapon", GDT_AssetUpdate<BG_UpdateWeaponDefFromString>, true},
    {"turretweapon", GDT_AssetUpdate<BG_UpdateWeaponDefFromString>, true},
    {"meleeweapon", GDT_AssetUpdate<BG_UpdateWeaponDefFromString>, true},
    {"dualwieldweapon", GDT_AssetUpdate<BG_UpdateWeaponDefFromString>, true},
    {"vehicle", GDT_AssetUpdate<VEH_UpdateVehicleInfo>, true},
    {"physpreset", GDT_Succeed, true},
    {"rumble", GDT_Succeed, true},
    {"physconstraints", GDT_AssetUpdateAlwaysOk<PhysConstraints_UpdateFromString>, true},
    {"xmodel", GDT_UpdateModelLod, true},
    {"material", GDT_UpdateMaterialConstant, false},
    {"flametable", GDT_Fail, true},
    {"tracer", GDT_AssetUpdate<Tracer_UpdateFromString>, true},
    {"zbarrier", GDT_AssetUpdateAlwaysOk<GDT_UpdateZBarrier>, true},
    {"attachment", GDT_AssetUpdate<BG_UpdateAttachmentFromString>, true},
    {"attachmentunique", GDT_AssetUpdate<BG_UpdateAttachmentUniqueFromString>, true},
    {"weaponcamo", GDT_AssetUpdate<BG_UpdateWeaponCamoFromString>, true},
};
static_assert(sizeof(s_gdtHandlers) / sizeof(s_gdtHandlers[0]) == 19);

// Commands

void GDT_RunCommand(const char *text)
{
    // For "xmodel crate\highLodDist\500" the type is "xmodel" and the handler receives
    // "crate\highLodDist\500".
    char assetType[GDT_WORD_SIZE];
    const char *arguments = GDT_SplitWord(text, assetType);
    for (const GdtHandlerEntry &entry : s_gdtHandlers) {
        if (I_stricmp(entry.assetType, assetType))
            continue;
        if (!entry.handler(arguments))
            Com_Printf(CON_CHANNEL_OBITUARY, "GDT CMD: %s Failed!\n", arguments);
        else if (entry.printOk)
            Com_Printf(CON_CHANNEL_OBITUARY, "GDT CMD: %s OK!\n", arguments);
        return;
    }
    Com_Printf(CON_CHANNEL_OBITUARY, "Unknown GDT CMD: %s for asset type %s\n", arguments, assetType);
}

bool GDT_QueueCommand(const char *text)
{
    CriticalSectionScope lock(CRITSECT_ASSET_EDITOR);
    // A full list refuses the new command and keeps the older ones; the check also keeps the index
    // below within the array.
    if (s_pendingCount == GDT_PENDING_MAX)
        return false;
    I_strlcpy(s_pendingCommands[s_pendingCount++], text, GDT_COMMAND_SIZE);
    return true;
}

// Empties the list when the run ends, also when a command raises an error.
class GdtPendingScope {
public:
    GdtPendingScope() : m_lock(CRITSECT_ASSET_EDITOR) {}
    // The body runs before m_lock is destroyed, so the count is reset while the section is still
    // held and no command queued in between can be lost.
    ~GdtPendingScope() { s_pendingCount = 0; }
    GdtPendingScope(const GdtPendingScope &) = delete;
    GdtPendingScope &operator=(const GdtPendingScope &) = delete;

private:
    CriticalSectionScope m_lock;
};

bool GDT_RunPendingCommands()
{
    // Held for the whole run, so another thread that queues a command waits until the list is
    // empty again.
    GdtPendingScope pending;
    for (int i = 0; i < s_pendingCount; ++i)
        GDT_RunCommand(s_pendingCommands[i]);
    return true;
}

void GDT_ClearPendingCommands()
{
    CriticalSectionScope lock(CRITSECT_ASSET_EDITOR);
    s_pendingCount = 0;
}

// Model levels of detail

static int GDT_LodLevelForKey(const char *key)
{
    static const char *const s_lodKeys[GDT_LOD_LEVELS] = {"highLodDist", "mediumLodDist", "lowLodDist", "lowestLodDist"};
    // The position of the key in the list is the index into the model's lodInfo, so "highLodDist"
    // is 0 and "lowestLodDist" is 3.
    for (int level = 0; level < GDT_LOD_LEVELS; ++level) {
        if (!I_stricmp(key, s_lodKeys[level]))
            return level;
    }
    return -1;
}

bool GDT_UpdateModelLod(const char *arguments)
{
    char fields[GDT_FIELD_COUNT][GDT_COMMAND_SIZE];
    if (!GDT_SplitFields(arguments, fields))
        return false;
    const int level = GDT_LodLevelForKey(fields[1]);
    if (level < 0)
        return false;
    // A static model of the world takes precedence; the loaded models are searched only when none
    // has that name.
    XModel *model = R_FindWorldStaticModel(fields[0]);
    if (!model)
        model = R_FindLoadedModel(fields[0]);
    // A model with two levels accepts only the first two keys; writing a higher level would touch
    // an entry it does not use.
    if (!model || level >= model->numLods)
        return false;
    const float distance = static_cast<float>(std::atof(fields[2]));
    // Zero, a negative number or text that atof reads as 0 leaves the distance as it was, and the
    // command still succeeds.
    if (distance > 0.0f)
        model->lodInfo[level].dist = distance;
    return true;
}

// Material constants

// The end of one ':' part of a material name starting at part.
static const char *GDT_PartEnd(const char *part)
{
    const char *end = std::strchr(part, ':');
    return end ? end : part + std::strlen(part);
}

// The part as it is compared: a leading '(' or ':' skipped, the text after its first '/'.
static const char *GDT_PartText(const char *part, const char *end)
{
    if (part < end && (*part == '(' || *part == ':'))
        ++part;
    // For "(mc/wood" the parenthesis is skipped and "wood" is returned; a part without a slash is
    // returned whole. The result is not terminated at end, so callers must carry end along.
    for (const char *p = part; p < end; ++p) {
        if (*p == '/')
            return p + 1;
    }
    return part;
}

static bool GDT_PartNamesMaterial(const char *text, const char *end, const char *wanted)
{
    const size_t length = std::strlen(wanted);
    if (static_cast<size_t>(end - text) < length)
        return false;
    // The length test above keeps this read inside the string, since end is at most its
    // terminating null. The check stops "wood" from matching "wood_dark".
    const char after = text[length];
    if (after != 0 && after != ')' && after != ':')
        return false;
    // strstr can run on into later parts of the name, so a match counts only if it finishes by
    // this part's end.
    const char *found = std::strstr(text, wanted);
    return found && found + length <= end;
}

bool GDT_SelectMaterialConstantName(const char *materialName, const char *wantedMaterial, const char *constantName,
                                    char *selected, int selectedSize)
{
    const char *name = materialName;
    if (name[0] == '*') {
        // A name starting with '*' has its parts listed from the first parenthesis on; without one
        // the whole name is searched.
        if (const char *open = std::strchr(name, '('))
            name = open;
    }
    int index = 0;
    // With "*x(mc/brick:mc/wood)", wanted "wood" and constant "Tint", part 0 is "brick" and part 1
    // matches, giving "Tint1". The first matching part wins, and selected stays untouched when
    // none does.
    for (const char *part = name;; ++index) {
        const char *end = GDT_PartEnd(part);
        if (GDT_PartNamesMaterial(GDT_PartText(part, end), end, wantedMaterial)) {
            if (index == 0)
                I_strlcpy(selected, constantName, selectedSize);
            else
                I_snprintf(selected, selectedSize, "%s%d", constantName, index % 10);
            return true;
        }
        if (!*end)
            return false;
        part = end + 1;
    }
}

// Carried through R_EnumMaterials as its untyped data pointer. The strings are borrowed from the
// caller, which must keep them alive during the enumeration.
struct GdtMaterialUpdate {
    const char *wantedMaterial;
    const char *constantName;
    int component;
    float value;
    bool changed;
};

static void GDT_UpdateOneMaterial(XAssetHeader header, void *data)
{
    GdtMaterialUpdate *update = static_cast<GdtMaterialUpdate *>(data);
    Material *material = header.material;
    if (!material || !material->info.name)
        return;
    char selected[GDT_COMMAND_SIZE];
    if (!GDT_SelectMaterialConstantName(material->info.name, update->wantedMaterial, update->constantName, selected,
                                        sizeof(selected)))
        return;
    // Constant tables key their names with the registries' case-blind hash.
    const uint32_t hash = R_HashStringNoCase(selected, 0);
    for (int i = 0; i < material->constantCount; ++i) {
        MtlConstantEntry &constant = material->constantTable[i];
        // The hash covers the whole name, while the text compare stops at
        // MATERIAL_CONSTANT_NAME_SIZE characters and, unlike the hash, respects case. Both must
        // agree before a value is overwritten.
        if (constant.nameHash == hash && !std::strncmp(constant.name, selected, MATERIAL_CONSTANT_NAME_SIZE)) {
            constant.literal[update->component] = update->value;
            update->changed = true;
        }
    }
}

static int GDT_ComponentIndex(char component)
{
    // Lower case only; the result indexes the constant's four-value literal.
    switch (component) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
    default: return -1;
    }
}

bool GDT_UpdateMaterialConstant(const char *arguments)
{
    char fields[GDT_FIELD_COUNT][GDT_COMMAND_SIZE];
    if (!GDT_SplitFields(arguments, fields))
        return false;
    const size_t prefixLength = sizeof(GDT_MATERIAL_CONSTANT_PREFIX) - 1;
    if (std::strncmp(fields[1], GDT_MATERIAL_CONSTANT_PREFIX, prefixLength))
        return false;
    char constantName[GDT_COMMAND_SIZE];
    I_strlcpy(constantName, fields[1] + prefixLength, sizeof(constantName));
    const size_t length = std::strlen(constantName);
    // Room is needed for the component letter and the character before it; otherwise the cut at
    // length - 2 would land before the buffer.
    if (length < 2)
        return false;
    const int component = GDT_ComponentIndex(constantName[length - 1]);
    if (component < 0)
        return false;
    // "LM4_Float_Tint_x" has become "Tint_x" by now; cutting two characters leaves "Tint", with
    // component 0.
    constantName[length - 2] = 0;
    GdtMaterialUpdate update = {fields[0], constantName, component, static_cast<float>(std::atof(fields[2])), false};
    R_EnumMaterials(GDT_UpdateOneMaterial, &update);
    // Every enumerated material that matches is changed, and one changed constant is enough for
    // success. No match at all is a failure.
    return update.changed;
}
