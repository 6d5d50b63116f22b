/*
 * Turns weapon text files, and the tables around them, into the records the weapon system uses. A
 * weapon is looked up in the fast files or read from "weapons/<folder>/<name>"; when a name has no
 * file of its own, its base and single-attachment files are merged pairwise and the merged text is
 * parsed. BG_LoadWeaponTable registers the item table's weapons with their attachment variants,
 * alternates and dual-wield partners. Merging animations depends on BG_LoadWeaponMergeSupport
 * having filled the grip list. The update functions at the end write edited text into records
 * already in use, keeping the arrays those records own.
 */
#include "bgame/bg_weapon_load.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "bgame/bg_animscript.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_props.h"
#include "game/g_weapon_load_obj.h"
#include "cgame/cg_view_model.h"
#include "database/db_registry.h"
#include "game/g_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "qcommon/files_local.h"
#include "universal/assertive.h"
#include "universal/com_configstrings.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/com_surfacetypes.h"
#include "universal/info_string.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// MERGE_PART_LENGTH counts the terminator, so a name part holds at most 63 characters. The
// SPECIAL_ANIM values index s_specialAnimTypes and must stay in the order of the names listed in
// BG_LoadPlayerAnimTypes.
enum : int {
    MERGE_MAX_PARTS = 8,
    MERGE_PART_LENGTH = 64,
    MERGE_MAX_HIDE_TAGS = 64,
    MERGE_MAX_LAYER_ATTACHMENTS = 6,
    ATTACHMENT_POINT_GUNPERK = 5,
    ATTACHMENT_DUALWIELD = 4,
    SPECIAL_ANIM_REVIVEE = 0,
    SPECIAL_ANIM_SNIPER = 1,
    SPECIAL_ANIM_REARCLIPSNIPER = 2,
    SPECIAL_ANIM_BRIEFCASE = 3,
};

// One registered base name with its array of SURFACE_TYPE_COUNT sound names, indexed by surface
// type. The array lives on the hunk and callers hold the pointer too, so an entry must not be
// rewritten once it has been handed out.
struct SurfaceSoundList {
    const char *baseName;
    const char **names;
};

// These lists hold pointers into hunk memory. Whoever releases that memory must also call
// BG_ResetWeaponLoadLists, or the next lookup by name would read through stale pointers.
SurfaceSoundList s_surfaceSoundLists[MAX_SURFACE_TYPE_SOUND_LISTS];
int s_surfaceSoundListCount;
std::string s_gripAnimSubstrings[MAX_GRIP_ANIM_SUBSTRINGS];
int s_gripAnimSubstringCount;
flameTable *bg_flameTables[MAX_FLAME_TABLES];
int bg_flameTableCount;
// Index of each special type within g_playerAnimTypeNames; -1 means the loaded list has no such
// name.
int s_specialAnimTypes[4] = {-1, -1, -1, -1};

// Names reach file paths: a folder step or a drive can never be part of one.
bool IsSafeFileName(const char *name)
{
    // The tests look for substrings anywhere, so "a..b" is refused as well as "../b". The name
    // must not be null.
    return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strchr(name, ':') && !std::strstr(name, "..");
}

// Reads "weapons/<folder>/<name>" whole; false, printing the missing-file warning, when absent.
bool ReadWeaponFolderFile(const char *folder, const char *name, const char *kind, std::string *contents)
{
    // The names are checked before a path is built from them. A refused name prints the same
    // warning as an absent file, so the console does not tell the two apart.
    if (!FS_Initialized() || !IsSafeFileName(name) || !IsSafeFileName(folder)) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not load %s '%s'\n", kind, name);
        return false;
    }
    char path[MAX_QPATH];
    std::snprintf(path, sizeof(path), "weapons/%s/%s", folder, name);
    void *buffer = nullptr;
    const int length = FS_ReadFile(path, &buffer);
    if (length < 0 || !buffer) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not load %s '%s'\n", kind, name);
        return false;
    }
    // The text is copied by length and the file system's buffer released at once, so callers own
    // the string and have nothing to free. An empty file is a success with empty contents.
    contents->assign(static_cast<const char *>(buffer), length);
    FS_FreeFile(buffer);
    return true;
}

// Asks without printing, unlike ReadWeaponFolderFile: a missing file is normal here, because the
// weapon may still be merged from layers.
bool WeaponFileExists(const char *folder, const char *name)
{
    if (!FS_Initialized() || !IsSafeFileName(name) || !IsSafeFileName(folder))
        return false;
    char path[MAX_QPATH];
    std::snprintf(path, sizeof(path), "weapons/%s/%s", folder, name);
    return FS_FileExists(path);
}

// The variant record, the weapon record and their arrays share this one hunk block, so a pointer
// to any of them stays valid just as long as the block does.
WeaponFullDef *AllocFullDef()
{
    auto *full = static_cast<WeaponFullDef *>(
        Hunk_Alloc(static_cast<int>(sizeof(WeaponFullDef)), "BG_LoadWeaponVariantDefInternal", TRACK_MISC));
    BG_InitWeaponFullDef(full);
    return full;
}

// ---- names of merged weapons ----

std::vector<std::string> SplitAt(const char *text, char separator, int maxParts)
{
    // Empty parts are kept, so "a__b" gives "a", "" and "b", and positions still match between
    // names. Parts past maxParts are dropped, and the terminator closes the last part just as a
    // separator does.
    std::vector<std::string> parts;
    std::string current;
    for (const char *c = text;; ++c) {
        if (*c == separator || !*c) {
            if (static_cast<int>(parts.size()) < maxParts)
                parts.push_back(current.substr(0, MERGE_PART_LENGTH - 1));
            current.clear();
            if (!*c)
                break;
            continue;
        }
        current += *c;
    }
    return parts;
}

std::string Join(const std::vector<std::string> &parts, const char *separator)
{
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            joined += separator;
        joined += parts[i];
    }
    return joined;
}

// Returns -1 both for a name that is no attachment and for ATTACHMENT_NONE, so callers can test
// for >= 0.
int AttachmentOfPart(const std::string &part)
{
    const int type = BG_GetAttachmentIndexFromName(part.c_str());
    return type > ATTACHMENT_NONE && type < ATTACHMENT_TYPE_COUNT ? type : -1;
}

// The first part, the attachments by ascending point, then the rest in descending byte order.
struct MergedName {
    std::string first;
    std::vector<std::string> attachments;
    std::vector<std::string> rest;
};

// Puts a name into its canonical order, so that different spellings of one combination lead to the
// same merged weapon. With attachments b at point 3 and a at point 1, "gun_b_mp_a" gives first
// "gun", attachments a and b, and rest "mp". Only the first 8 parts of the name take part.
MergedName OrderNameParts(const char *name)
{
    const std::vector<std::string> parts = SplitAt(name, '_', MERGE_MAX_PARTS);
    MergedName merged;
    merged.first = parts.empty() ? std::string() : parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
        if (AttachmentOfPart(parts[i]) >= 0)
            merged.attachments.push_back(parts[i]);
        else
            merged.rest.push_back(parts[i]);
    }
    // A stable sort keeps two attachments of the same point in the order they were written; with a
    // plain sort their order, and with it the merge order, would be unspecified.
    std::stable_sort(merged.attachments.begin(), merged.attachments.end(), [](const std::string &a, const std::string &b) {
        return BG_GetAttachmentPoint(AttachmentOfPart(a)) < BG_GetAttachmentPoint(AttachmentOfPart(b));
    });
    std::sort(merged.rest.begin(), merged.rest.end(), [](const std::string &a, const std::string &b) { return a > b; });
    return merged;
}

// Names one source file of a merge. For gun, {a, b} and mp, attachment -1 gives "gun_mp", the
// plain base, and attachment 1 gives "gun_b_mp". The index must be below the attachment count.
std::string LayerName(const MergedName &merged, int attachment)
{
    std::vector<std::string> parts = {merged.first};
    if (attachment >= 0)
        parts.push_back(merged.attachments[attachment]);
    parts.insert(parts.end(), merged.rest.begin(), merged.rest.end());
    return Join(parts, "_");
}

std::string FullName(const MergedName &merged)
{
    std::vector<std::string> parts = {merged.first};
    parts.insert(parts.end(), merged.attachments.begin(), merged.attachments.end());
    parts.insert(parts.end(), merged.rest.begin(), merged.rest.end());
    return Join(parts, "_");
}

// Counts the attachment parts that the loaded attachment table also names. The break makes a part
// count once even if several table rows share its reference name, so the result never exceeds
// merged.attachments.size().
int CountTableAttachments(const MergedName &merged)
{
    int count = 0;
    for (const std::string &part : merged.attachments) {
        for (int position = 0; position < BG_GetNumAttachmentEntries(); ++position) {
            const char *reference = BG_GetAttachmentReferenceName(position);
            if (reference && !I_stricmp(reference, part.c_str())) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// ---- the merge rules for keys both sides changed ----

bool EndsWithNoCase(const char *text, const char *suffix)
{
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && !I_stricmp(text + length - suffixLength, suffix);
}

// A case-insensitive search for the substrings read by BG_LoadWeaponMergeSupport. While that list
// is empty the answer is false for every value, and MergeAnim then refuses each pair it is given.
bool HasGripSubstring(const char *value)
{
    for (int i = 0; i < s_gripAnimSubstringCount; ++i) {
        if (I_stristr(value, s_gripAnimSubstrings[i].c_str()))
            return true;
    }
    return false;
}

// Walks the base name part by part and puts whatever each side has at that position, when it
// differs, in front of the base part. Base "gun_mp", left "gun_ext_mp" and right "gun_fast_mp"
// give "gun_ext_fast_mp": position 1 adds "ext", "fast" and then "mp". Side parts beyond the
// base's length are not looked at.
bool MergeClipName(const char *const *values, char *out, int outSize)
{
    const std::vector<std::string> base = SplitAt(values[0], '_', MERGE_MAX_PARTS);
    const std::vector<std::string> left = SplitAt(values[1], '_', MERGE_MAX_PARTS);
    const std::vector<std::string> right = SplitAt(values[2], '_', MERGE_MAX_PARTS);
    std::vector<std::string> result;
    auto add = [&](const std::string &part) {
        // The merged name keeps at most 8 parts, as each source does.
        if (static_cast<int>(result.size()) < MERGE_MAX_PARTS)
            result.push_back(part);
    };
    for (size_t i = 0; i < base.size(); ++i) {
        if (i < left.size() && I_stricmp(left[i].c_str(), base[i].c_str()))
            add(left[i]);
        if (i < right.size() && I_stricmp(right[i].c_str(), base[i].c_str()))
            add(right[i]);
        add(base[i]);
    }
    I_strlcpy(out, Join(result, "_").c_str(), outSize);
    return true;
}

// A three-way merge of tag sets that records in held[] which of base, left and right name each
// tag. Tags compare without regard to case, and the output follows the order of first appearance.
bool MergeHideTags(const char *const *values, char *out, int outSize)
{
    struct Tag {
        std::string name;
        bool held[3];
    };
    std::vector<Tag> tags;
    for (int source = 0; source < 3; ++source) {
        Com_BeginParseSession("hideTags");
        const char *p = values[source];
        // Com_Parse clears p when the text runs out, so it is tested before the next call. An
        // empty token ends the loop.
        for (const char *token = Com_Parse(&p); *token; token = p ? Com_Parse(&p) : "") {
            auto found = std::find_if(tags.begin(), tags.end(),
                                      [&](const Tag &tag) { return !I_stricmp(tag.name.c_str(), token); });
            if (found != tags.end()) {
                found->held[source] = true;
                continue;
            }
            // At most 64 distinct tags are collected; further ones are dropped.
            if (static_cast<int>(tags.size()) >= MERGE_MAX_HIDE_TAGS)
                continue;
            Tag tag{std::string(token).substr(0, 63), {false, false, false}};
            tag.held[source] = true;
            tags.push_back(tag);
        }
        Com_EndParseSession();
    }
    std::string merged;
    for (const Tag &tag : tags) {
        // A tag that is new on either side is kept; a base tag survives only if both sides still
        // have it, so one side can remove it. Base "a b", left "a c" and right "a b d" give a, c
        // and d: b goes because left dropped it.
        if (!tag.held[0] || (tag.held[1] && tag.held[2]))
            merged += tag.name + "\n";
    }
    I_strlcpy(out, merged.c_str(), outSize);
    return true;
}

// Works only if exactly one side carries a grip animation, since that is what tells the sides
// apart. If both or neither do, it prints an error and returns false without writing out.
bool MergeAnim(const char *fieldName, const char *const *values, char *out, int outSize)
{
    const bool leftGrip = HasGripSubstring(values[1]);
    const bool rightGrip = HasGripSubstring(values[2]);
    if (leftGrip == rightGrip) {
        Com_PrintError(CON_CHANNEL_SYSTEM,
                       leftGrip ? "Can't merge anim field '%s', both '%s' and '%s' are bottom attachment point animations"
                                : "Can't merge anim field '%s', neither '%s' nor '%s' are bottom attachment point animations",
                       fieldName, values[1], values[2]);
        return false;
    }
    // Fields starting with "ads" take the side without the grip animation, the others the side
    // with it. If left is the grip side, "adsFireAnim" comes from right and "fireAnim" from left.
    const bool ads = !I_strnicmp(fieldName, "ads", 3);
    const bool takeLeft = ads ? !leftGrip : leftGrip;
    I_strlcpy(out, takeLeft ? values[1] : values[2], outSize);
    return true;
}

bool StartsWithNoCase(const char *text, const char *prefix)
{
    return !I_strnicmp(text, prefix, static_cast<int>(std::strlen(prefix)));
}

// Picks the rule for one key. values holds the base, left and right texts in that order. True
// means out holds the merged value; false means there is no rule for the key or its rule failed.
// The tests run in order, so a key with a rule of its own must come before the general test for
// names ending in "anim".
bool MergeWeaponField(const char *fieldName, const char *const *values, char *out, int outSize)
{
    if (!I_stricmp(fieldName, "displayName")) {
        std::snprintf(out, outSize, "%s_DUAL_ATTACH", values[0]);
        return true;
    }
    if (!I_stricmp(fieldName, "clipName"))
        return MergeClipName(values, out, outSize);
    if (!I_stricmp(fieldName, "hideTags"))
        return MergeHideTags(values, out, outSize);
    if (!I_stricmp(fieldName, "adsViewKickCenterSpeed") || !I_stricmp(fieldName, "hipViewKickCenterSpeed") ||
        !I_stricmp(fieldName, "hipViewKickYawMax")) {
        // The mean of both sides as text with two decimals: "1200" and "1000" give "1100.00".
        std::snprintf(out, outSize, "%.2f", (std::atof(values[1]) + std::atof(values[2])) * 0.5);
        return true;
    }
    if (EndsWithNoCase(fieldName, "anim"))
        return MergeAnim(fieldName, values, out, outSize);
    if (!I_stricmp(fieldName, "perks0") || !I_stricmp(fieldName, "perks1")) {
        // The perk fields are bit masks written in decimal, so they are joined with OR: "5" and
        // "6" give "7". Adding them would give 11 and set the wrong bits.
        std::snprintf(out, outSize, "%u",
                      static_cast<unsigned>(std::strtoul(values[1], nullptr, 10) | std::strtoul(values[2], nullptr, 10)));
        return true;
    }
    if (!I_stricmp(fieldName, "attachViewModel1") || !I_stricmp(fieldName, "attachWorldModel1")) {
        // Here the left side wins outright. In a chain of merges left is the result so far, so the
        // attachment merged earliest decides the model.
        I_strlcpy(out, values[1], outSize);
        return true;
    }
    // These are tested as prefixes, so a key with anything after the prefix is covered too. The
    // base value is kept and both sides' changes are discarded.
    for (const char *prefix : {"attachViewModelOffset", "attachWorldModelOffset", "attachViewModelRotation",
                               "attachWorldModelRotation"}) {
        if (StartsWithNoCase(fieldName, prefix)) {
            I_strlcpy(out, values[0], outSize);
            return true;
        }
    }
    return false;
}

// ---- weapons from text ----

bool ReadLayer(const char *folder, const std::string &layer, std::string *text)
{
    std::string contents;
    if (!ReadWeaponFolderFile(folder, layer.c_str(), "weapon file", &contents))
        return false;
    // The buffer is static because of its size and is overwritten by the next call, so the result
    // is copied into text before returning. This also means the function must not run on two
    // threads at once.
    static char configString[WEAPON_FILE_BUFFER_SIZE];
    if (!BG_ReadWeaponFileText(layer.c_str(), contents.data(), static_cast<int>(contents.size()), configString,
                               sizeof(configString)))
        return false;
    *text = configString;
    return true;
}

// Builds a weapon that has no file of its own. It reads the base and one file per attachment,
// folds them together as text, and parses the final text into full once. The steps work on a
// scratch record, so full is touched only by that last parse.
bool LoadMergedWeapon(WeaponFullDef *full, const char *folder, const char *name)
{
    const MergedName merged = OrderNameParts(name);
    const std::string fullName = FullName(merged);
    // The reordered name is used from here on, both in messages and as the name given to the
    // parser, so the weapon may end up called something other than what was asked for.
    if (fullName != name)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Weapon %s attachments in the wrong order in name. Changing to %s\n", name,
                         fullName.c_str());
    const int count = CountTableAttachments(merged);
    if (count > MERGE_MAX_LAYER_ATTACHMENTS) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Can not create merged weapon %s.  Too many attachments, max is %i\n",
                       fullName.c_str(), MERGE_MAX_LAYER_ATTACHMENTS);
        return false;
    }
    // With fewer than two attachments there is nothing to merge: such a weapon should have had its
    // own file, hence the different message. Passing this test also guarantees at least three
    // layers, which the code below relies on when it reads layers[1] and starts its loop at 2.
    if (count <= 1) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Can not find weapon %s binary file.  Make sure it has been converted.\n",
                       fullName.c_str());
        return false;
    }
    std::vector<std::string> layers(merged.attachments.size() + 1);
    // Layer 0 is the base, since index -1 names no attachment; layer i holds attachment i - 1. One
    // unreadable layer fails the whole weapon.
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string layerName = LayerName(merged, static_cast<int>(i) - 1);
        if (!ReadLayer(folder, layerName, &layers[i])) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "Can not create merged weapon %s.  Could not load base or attachment file %s\n",
                           fullName.c_str(), layerName.c_str());
            return false;
        }
    }
    // Each step merges the result so far with the next layer over the common base.
    static char mergedText[CS_MERGE_VALUE_SIZE * 4];
    std::string left = layers[1];
    static WeaponFullDef scratch;
    // With attachments a, b and c the first step merges a and b over the base, the second merges
    // that result with c. Every step compares with the plain base, so changes from earlier steps
    // still count as changes. Rules that favour one side make the outcome depend on this order.
    for (size_t i = 2; i < layers.size(); ++i) {
        const char *configStrings[3] = {layers[0].c_str(), left.c_str(), layers[i].c_str()};
        const std::string baseName = LayerName(merged, -1);
        const char *sources[3] = {baseName.c_str(), fullName.c_str(), fullName.c_str()};
        // The scratch record is static and still holds the previous step's or weapon's values, so
        // it is initialised for each step. The step's real output is mergedText.
        BG_InitWeaponFullDef(&scratch);
        mergedText[0] = 0;
        if (!ParseConfigStringToStructMerged(reinterpret_cast<uint8_t *>(&scratch), weaponDefFields,
                                             weaponDefFieldCount, fullName.c_str(), configStrings, sources, mergedText,
                                             WFT_NUM_FIELD_TYPES, BG_ParseWeaponDefSpecificFieldType,
                                             BG_SetConfigStringField, MergeWeaponField))
            return false;
        // The text must be copied out here: the next step clears mergedText while its sources
        // still point at left.
        left = mergedText;
    }
    return BG_ParseWeaponDefFromString(full, fullName.c_str(), left.c_str());
}

bool LoadWeaponFile(WeaponFullDef *full, const char *folder, const char *name)
{
    std::string contents;
    if (!ReadWeaponFolderFile(folder, name, "weapon file", &contents))
        return false;
    return BG_ParseWeaponFileBuffer(full, name, contents.data(), static_cast<int>(contents.size()));
}

// ---- the weapon table ----

int RegisterName(const std::string &name, WeaponRegisterCallback callback)
{
    return BG_GetWeaponIndexForName(name.c_str(), callback);
}

// Registers the alternates of a variant one after another and ties each to the base weapon. The
// walk ends when a weapon names no alternate, when an alternate fails to load, when an
// alternate-mode weapon is reached, or when the chain returns to the base.
void FollowAltChain(int baseIndex, int variantIndex, WeaponRegisterCallback callback)
{
    WeaponVariantDef *current = bg_weaponVariantDefs[variantIndex];
    for (int step = 0; current->altWeapon && *current->altWeapon; ++step) {
        if (step > MAX_WEAPON_TABLE_ALT_STEPS) {
            // Alternates naming each other in a ring would loop for ever.
            Com_PrintError(CON_CHANNEL_SYSTEM, "Possible infinite loop while processing altweapon variants.\n");
            return;
        }
        const int found = RegisterName(current->altWeapon, callback);
        if (!found) {
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not load alt weapon file '%s'\n", current->altWeapon);
            return;
        }
        WeaponVariantDef *alt = bg_weaponVariantDefs[found];
        // A negative count marks a weapon as belonging to the base with that index: -12 means
        // "variant of weapon 12". If the chain comes back to the base, this also overwrites the
        // base's own count, which LoadItemWeapons sets again at its end.
        alt->variantCount = -baseIndex;
        if (alt->weapDef->inventoryType == WEAPINVENTORY_ALTMODE || found == baseIndex) {
            // The last weapon of the chain loses its link onward, unless its alternate is only a
            // different way of aiming.
            if (!BG_WeaponAltIsAdsOnly(BG_MakeWeapon(found)))
                alt->altWeaponIndex = 0;
            return;
        }
        current = alt;
    }
}

// Registers one attachment combination, then its alternates and its dual-wield partner, and ties
// them to the base. For "gun", attachments a and b and the suffix "_mp" the name is "gun_a_b_mp".
// A missing variant only prints a warning, so the rest of the item still loads.
void LoadVariant(const char *reference, const std::vector<int> &combination, const char *suffix, int baseIndex,
                 WeaponRegisterCallback callback)
{
    std::string name = reference;
    for (int type : combination)
        name += std::string("_") + BG_GetAttachmentName(type);
    const std::string fullName = name + suffix;
    // The asset database is asked first, so a combination that was never built is reported as
    // missing and not registered at all.
    const int index = DB_XAssetExists(ASSET_TYPE_WEAPON, fullName.c_str()) ? RegisterName(fullName, callback) : 0;
    if (!index) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not load weapon variant file '%s%s'\n", name.c_str(), suffix);
        return;
    }
    WeaponVariantDef *variant = bg_weaponVariantDefs[index];
    variant->variantCount = -baseIndex;
    FollowAltChain(baseIndex, index, callback);
    const char *dual = variant->weapDef->DualWieldWeapon;
    if (dual && *dual) {
        const int dualIndex = RegisterName(dual, callback);
        if (dualIndex)
            bg_weaponVariantDefs[dualIndex]->variantCount = -baseIndex;
        else
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not load dual wield weapon file '%s'\n", dual);
    }
}

bool Compatible(const std::vector<int> &combination, int type)
{
    for (int other : combination) {
        if (!BG_AttachmentsAreCompatible(other, type))
            return false;
    }
    return true;
}

// Every combination of at most two of the item's attachments: one per point from top to muzzle,
// then the gunperks in table order; never the dual-wield attachment.
std::vector<std::vector<int>> VariantCombinations(int item)
{
    // Starts from the empty combination, which stands for the bare weapon; LoadItemWeapons skips
    // it. With a on the top point, b on the muzzle and gunperk p, all compatible, the result is
    // {}, a, b, ab, p, ap and bp; abp would exceed two.
    std::vector<std::vector<int>> combinations = {{}};
    const int total = BG_UnlockablesGetNumItemAttachments(item);
    for (int point = ATTACHMENT_POINT_TOP; point < ATTACHMENT_POINT_GUNPERK; ++point) {
        // Extensions go into a copy while the loop reads the list as it was before this point.
        // That is what limits a combination to one attachment per point.
        std::vector<std::vector<int>> grown = combinations;
        for (const std::vector<int> &combination : combinations) {
            // Entry 0 of an item's attachments is passed over, here and for the gunperks.
            for (int n = 1; n < total; ++n) {
                const int type = BG_UnlockablesGetItemAttachment(item, n);
                if (BG_GetAttachmentPoint(type) != point || type == ATTACHMENT_DUALWIELD || combination.size() >= 2 ||
                    !Compatible(combination, type))
                    continue;
                std::vector<int> next = combination;
                next.push_back(type);
                grown.push_back(next);
            }
        }
        combinations = grown;
    }
    std::vector<int> perks;
    for (int n = 1; n < total; ++n) {
        const int type = BG_UnlockablesGetItemAttachment(item, n);
        if (BG_GetAttachmentPoint(type) == ATTACHMENT_POINT_GUNPERK && type != ATTACHMENT_DUALWIELD)
            perks.push_back(type);
    }
    std::sort(perks.begin(), perks.end());
    for (int perk : perks) {
        // The count is taken before anything is added, so a perk is never paired with itself.
        // Combinations made with earlier perks are included, so unlike the other points two
        // gunperks can share a weapon if they are compatible.
        const size_t count = combinations.size();
        for (size_t i = 0; i < count; ++i) {
            if (combinations[i].size() < 2 && Compatible(combinations[i], perk)) {
                std::vector<int> next = combinations[i];
                next.push_back(perk);
                combinations.push_back(next);
            }
        }
    }
    return combinations;
}

// Loads one item's base weapon and then its variants. The base has to come first, because the
// variants store its index.
void LoadItemWeapons(int item, const char *suffix, WeaponRegisterCallback callback)
{
    const char *reference = BG_UnlockablesGetItemRef(item);
    if (!reference || !*reference)
        return;
    const int before = bg_lastParsedWeaponIndex;
    const int baseIndex = RegisterName(std::string(reference) + suffix, callback);
    // A missing base weapon is only a warning in zombies and an error that ends the load in the
    // other modes.
    if (!baseIndex) {
        if (Com_SessionMode_IsZombiesGame())
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "Could not load base weapon '%s%s' defined in the weapon table\n",
                             reference, suffix);
        else
            Com_Error(ERR_DROP, "Could not load base weapon '%s%s' defined in the weapon table", reference, suffix);
        return;
    }
    WeaponVariantDef *base = bg_weaponVariantDefs[baseIndex];
    base->weapDef->itemIndex = item;
    // A weapon with its own attachment table gets no separately loaded combinations.
    if (!BG_HasAttachmentTable(base)) {
        for (const std::vector<int> &combination : VariantCombinations(item)) {
            if (!combination.empty())
                LoadVariant(reference, combination, suffix, baseIndex, callback);
        }
    }
    // Everything registered since the start, less the base itself. If the last index was 1 before,
    // the base became 2 and the variants, alternates and partners took 3 to 7, the count is 7 - 1
    // - 1 = 5. It must be set last, after any alternate chain has written to the base.
    base->variantCount = bg_lastParsedWeaponIndex - before - 1;
}

const int s_weaponTableGroups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ITEMGROUP_SPECIALGRENADE};

} // namespace

// True when a mod folder is set, in which case BG_LoadWeaponVariantDef reads weapon files even if
// fast files are on.
bool BG_FsGameIsSet()
{
    return fs_gameDirVar && *Dvar_GetString(fs_gameDirVar);
}

const char *BG_GetWeaponNameSuffix()
{
    return Com_SessionMode_IsZombiesGame() ? "_zm" : "_mp";
}

// Fills the table range once. A later call finds first or last already set and returns true
// without loading again, as does a call made while paths are being connected.
bool BG_LoadWeaponTable(const char *suffix, WeaponRegisterCallback callback)
{
    if (G_IsConnectingPaths() || bg_weaponTableRange.first || bg_weaponTableRange.last)
        return true;
    // One weapon must be registered already and no more, which makes the first table weapon index
    // 2.
    ASSERT_MSG(bg_lastParsedWeaponIndex == 1, "(bg_lastParsedWeaponIndex == 1)");
    bg_weaponTableRange.first = bg_lastParsedWeaponIndex + 1;
    const int nullWeapon = BG_UnlockablesGetNullWeaponItem();
    for (int group : s_weaponTableGroups) {
        // Building a group's list is what the item lookup by position then reads from, so each
        // list is used up before the next is built. Indices are handed out in this order, so
        // reordering the groups renumbers the weapons.
        const int count = BG_UnlockablesBuildItemListForGroupForWeaponTable(group);
        for (int n = 0; n < count; ++n) {
            const int item = BG_UnlockablesGetListItemForWeaponTable(n);
            if (item == -2 || item == nullWeapon)
                continue;
            LoadItemWeapons(item, suffix, callback);
        }
    }
    bg_weaponTableRange.last = bg_lastParsedWeaponIndex;
    // The range is inclusive: its length is the count (an empty table loads 0, not -1).
    Com_DPrintf(CON_CHANNEL_SYSTEM, "BG_LoadWeaponTable: Loaded %d weapons from table\n",
                bg_weaponTableRange.last - bg_weaponTableRange.first + 1);
    return true;
}

// Chooses between the asset database and loose files. On the loose-file path a weapon that cannot
// be loaded is replaced by the default weapon, and if that is missing too the load stops with an
// error. Null is left for an empty name or a file system that is not running.
WeaponVariantDef *BG_LoadWeaponVariantDef(const char *name)
{
    if (!name || !*name)
        return nullptr;
    if (!BG_FsGameIsSet() && Dvar_GetBool(useFastFile))
        return DB_FindXAssetHeader(ASSET_TYPE_WEAPON, name, true, -1).weapon;
    // Weapon files need the file system; before it is up nothing loads, not even the fallback.
    if (!FS_Initialized())
        return nullptr;
    const char *suffix = BG_GetWeaponNameSuffix();
    if (WeaponVariantDef *variant = BG_LoadWeaponVariantDefInternal("mp", name, suffix))
        return variant;
    WeaponVariantDef *fallback = BG_LoadWeaponVariantDefInternal("mp", "defaultweapon_mp", suffix);
    if (!fallback)
        Com_Error(ERR_DROP, "BG_LoadWeaponVariantDef: Could not find default weapon");
    BG_SetConfigStringField(&fallback->szInternalName, name);
    return fallback;
}

WeaponVariantDef *BG_LoadWeaponVariantDefInternal(const char *folder, const char *name, const char *suffix)
{
    (void)suffix;
    if (!IsSafeFileName(name)) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not load weapon file '%s'\n", name);
        return nullptr;
    }
    WeaponFullDef *full = AllocFullDef();
    // A weapon's own file takes precedence; merging is tried only when that file does not exist. A
    // file that exists but fails to parse does not fall through to merging.
    const bool loaded =
        WeaponFileExists(folder, name) ? LoadWeaponFile(full, folder, name) : LoadMergedWeapon(full, folder, name);
    // The accuracy graphs are part of a successful load: without them the weapon counts as not
    // loaded.
    if (!loaded || !G_ParseWeaponAccurayGraphs(&full->weapDef))
        return nullptr;
    return &full->weapVariantDef;
}

// Returns the table already loaded under this name, ignoring case, and reads the file only the
// first time. The folder is not compared, so one name in two folders yields whichever was loaded
// first. Failures are not remembered, so they are tried again on the next call.
flameTable *BG_LoadFlameTable(const char *folder, const char *name)
{
    for (int i = 0; i < bg_flameTableCount; ++i) {
        if (bg_flameTables[i]->name && !I_stricmp(bg_flameTables[i]->name, name))
            return bg_flameTables[i];
    }
    return BG_LoadFlameTableInternal(folder, name);
}

flameTable *BG_LoadFlameTableInternal(const char *folder, const char *name)
{
    if (bg_flameTableCount >= MAX_FLAME_TABLES) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Too many flame tables, %s is not loaded\n", name);
        return nullptr;
    }
    std::string contents;
    if (!ReadWeaponFolderFile(folder, name, "flametable file", &contents))
        return nullptr;
    auto *table = static_cast<flameTable *>(Hunk_Alloc(static_cast<int>(sizeof(flameTable)), "BG_LoadFlameTable", TRACK_MISC));
    if (!BG_ParseFlameTableFileBuffer(table, name, contents.data(), static_cast<int>(contents.size())))
        return nullptr;
    // The table joins the list only after it parsed, so a lookup never meets a half-filled one.
    bg_flameTables[bg_flameTableCount++] = table;
    return table;
}

int BG_GetNumFlameTables()
{
    return bg_flameTableCount;
}

// Prepares what merging needs: the attachment table, by which name parts are recognised, and the
// grip substrings used by MergeAnim. It has to run before the first merged weapon is loaded, and
// may be repeated because the count starts again at 0.
void BG_LoadWeaponMergeSupport()
{
    s_gripAnimSubstringCount = 0;
    // Fast files carry their weapons whole; without a file system no weapon file loads either.
    if (Dvar_GetBool(useFastFile) || !FS_Initialized())
        return;
    BG_LoadAttachmentTable();
    const char *text = Com_LoadRawTextFile("weapon_gripanims.csv");
    if (!text)
        Com_Error(ERR_DROP, "Couldn't load file '%s'", "weapon_gripanims.csv");
    Com_BeginParseSession("BG_LoadWeaponMergeSupport");
    const char *p = text;
    for (const char *token = Com_Parse(&p); *token; token = p ? Com_Parse(&p) : "") {
        if (s_gripAnimSubstringCount >= MAX_GRIP_ANIM_SUBSTRINGS) {
            // The parse session and the text are released before the error is raised, because the
            // clean-up after the loop is not reached from here.
            Com_EndParseSession();
            Com_UnloadRawTextFile(text);
            Com_Error(ERR_DROP, "Weapon grip anim substrings table size exceeded");
        }
        s_gripAnimSubstrings[s_gripAnimSubstringCount++] = token;
    }
    Com_EndParseSession();
    Com_UnloadRawTextFile(text);
}

void BG_ClearPlayerAnimTypes()
{
    g_playerAnimTypeNamesCount = 0;
    std::fill(std::begin(g_playerAnimTypeNames), std::end(g_playerAnimTypeNames), nullptr);
    std::fill(std::begin(s_specialAnimTypes), std::end(s_specialAnimTypes), -1);
    // The anim script's weapon condition names are these same hunk copies.
    BG_ResetPlayerAnimTypeNames();
}

// Reads the animation type names; a type's number is its position in the file, so the third name
// is type 2. Reordering the file renumbers the types.
void BG_LoadPlayerAnimTypes()
{
    BG_ClearPlayerAnimTypes();
    const char *text = Com_LoadRawTextFile("mp/playeranimtypes.txt");
    if (!text)
        Com_Error(ERR_DROP, "Couldn't load file '%s'", "mp/playeranimtypes.txt");
    Com_BeginParseSession("BG_AnimParseAnimScript");
    const char *p = text;
    for (const char *token = Com_Parse(&p); *token; token = p ? Com_Parse(&p) : "") {
        if (g_playerAnimTypeNamesCount >= MAX_PLAYER_ANIM_TYPES) {
            Com_EndParseSession();
            Com_UnloadRawTextFile(text);
            Com_Error(ERR_DROP, "Player anim type array size exceeded");
        }
        const int index = g_playerAnimTypeNamesCount++;
        const char *copy = nullptr;
        // The token belongs to the parser and the text is unloaded below, so the table keeps a
        // copy of its own.
        BG_SetConfigStringField(&copy, token);
        g_playerAnimTypeNames[index] = copy;
        const char *const special[] = {"revivee", "sniper", "rearclipsniper", "briefcase"};
        for (int kind = 0; kind < 4; ++kind) {
            // An exact, case-sensitive match. If the file lists a special name twice, the later
            // position is the one kept.
            if (!std::strcmp(token, special[kind]))
                s_specialAnimTypes[kind] = index;
        }
    }
    Com_EndParseSession();
    Com_UnloadRawTextFile(text);
}

const char *BG_GetPlayerAnimTypeName(int index)
{
    // The index must come from the currently loaded list; the special lookup's -1 is not valid
    // here.
    ASSERT(index >= 0 && index < g_playerAnimTypeNamesCount);
    return g_playerAnimTypeNames[index];
}

int BG_GetSpecialPlayerAnimType(int kind)
{
    return kind >= 0 && kind < 4 ? s_specialAnimTypes[kind] : -1;
}

// Builds one sound name per surface type from a base name: "bounce" and a type called "wood" give
// "bounce_wood". Asking again for the same base name, matched with case, returns the same array,
// so repeated use costs neither hunk memory nor a list slot. An empty or null base name gives
// null.
const char *const *BG_RegisterSurfaceTypeSounds(const char *baseName)
{
    if (!baseName || !*baseName)
        return nullptr;
    for (int i = 0; i < s_surfaceSoundListCount; ++i) {
        if (!std::strcmp(s_surfaceSoundLists[i].baseName, baseName))
            return s_surfaceSoundLists[i].names;
    }
    if (s_surfaceSoundListCount >= MAX_SURFACE_TYPE_SOUND_LISTS)
        Com_Error(ERR_DROP, "Exceeded MAX_SURFACE_TYPE_SOUND_LISTS (%d)", MAX_SURFACE_TYPE_SOUND_LISTS);
    auto **names = static_cast<const char **>(
        Hunk_Alloc(static_cast<int>(sizeof(const char *)) * SURFACE_TYPE_COUNT, "BG_RegisterSurfaceTypeSounds", TRACK_MISC));
    for (int type = 0; type < SURFACE_TYPE_COUNT; ++type) {
        char name[256];
        std::snprintf(name, sizeof(name), "%s_%s", baseName, Com_SurfaceTypeToName(type));
        BG_SetConfigStringField(&names[type], name);
    }
    SurfaceSoundList &list = s_surfaceSoundLists[s_surfaceSoundListCount++];
    BG_SetConfigStringField(&list.baseName, baseName);
    list.names = names;
    return names;
}

// Forgets the lists but frees nothing, as the entries are hunk memory. Afterwards the same names
// are loaded anew.
void BG_ResetWeaponLoadLists()
{
    s_surfaceSoundListCount = 0;
    std::fill(std::begin(s_surfaceSoundLists), std::end(s_surfaceSoundLists), SurfaceSoundList{});
    bg_flameTableCount = 0;
    std::fill(std::begin(bg_flameTables), std::end(bg_flameTables), nullptr);
}

// ---- live updates ----

bool BG_UpdateWeaponDefFromString(const char *name, const char *configString)
{
    const int index = BG_FindWeaponIndexForName(name);
    if (!index)
        return false;
    WeaponVariantDef *variant = bg_weaponVariantDefs[index];
    WeaponDef *def = variant->weapDef;
    // The records and the arrays the weapon owns are parsed in a scratch block, then copied back.
    static WeaponFullDef scratch;
    // The field table's offsets are relative to a whole WeaponFullDef, while a live weapon's
    // variant, definition and arrays may lie apart. Gathering them in one block lets the same
    // parser be used.
    BG_InitWeaponFullDef(&scratch);
    scratch.weapVariantDef = *variant;
    scratch.weapDef = *def;
    scratch.weapVariantDef.weapDef = &scratch.weapDef;
    auto copyIn = [](float *to, const float *from, int count) {
        if (from)
            std::memcpy(to, from, sizeof(float) * count);
    };
    copyIn(scratch.parallelBounce, def->parallelBounce, WEAPON_SURFACE_TYPES);
    copyIn(scratch.perpendicularBounce, def->perpendicularBounce, WEAPON_SURFACE_TYPES);
    copyIn(scratch.locationDamageMultipliers, def->locationDamageMultipliers, WEAPON_HIT_LOCATIONS);
    // The copied definition still points at the live arrays, so it is turned to the scratch ones;
    // otherwise the parser and the checks could change live values before the text is accepted.
    scratch.weapDef.parallelBounce = scratch.parallelBounce;
    scratch.weapDef.perpendicularBounce = scratch.perpendicularBounce;
    scratch.weapDef.locationDamageMultipliers = scratch.locationDamageMultipliers;
    if (!ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(&scratch), weaponDefFields, weaponDefFieldCount,
                                   configString, WFT_NUM_FIELD_TYPES, BG_ParseWeaponDefSpecificFieldType,
                                   BG_SetConfigStringField))
        return false;
    BG_CheckWeaponFullDefValues(&scratch, configString);
    // The live array pointers are saved now, because the definition is about to be overwritten by
    // one that points into the static scratch block.
    float *parallel = def->parallelBounce;
    float *perpendicular = def->perpendicularBounce;
    float *multipliers = def->locationDamageMultipliers;
    // An array the weapon does not own stays absent: the null source makes copyIn skip it, and the
    // values parsed for it are dropped.
    copyIn(parallel, parallel ? scratch.parallelBounce : nullptr, WEAPON_SURFACE_TYPES);
    copyIn(perpendicular, perpendicular ? scratch.perpendicularBounce : nullptr, WEAPON_SURFACE_TYPES);
    copyIn(multipliers, multipliers ? scratch.locationDamageMultipliers : nullptr, WEAPON_HIT_LOCATIONS);
    *def = scratch.weapDef;
    // Without restoring these, the weapon would share the scratch arrays and change whenever
    // another weapon is updated.
    def->parallelBounce = parallel;
    def->perpendicularBounce = perpendicular;
    def->locationDamageMultipliers = multipliers;
    *variant = scratch.weapVariantDef;
    variant->weapDef = def;
    // Runs after the copy, since it works on the finished live record.
    BG_RefreshUpdatedWeaponDef(variant);
    // Slot 0 is passed over. An attachment in slot 3 sets bit 3, which is 8; the remainder keeps
    // the shift below 32, the width of the mask.
    for (int n = 1; variant->attachments && n < WEAPON_VARIANT_ATTACHMENTS; ++n) {
        if (variant->attachments[n])
            variant->defaultAttachmentMask |= 1u << (n % 32);
    }
    CG_RefreshWeaponAfterUpdate();
    return true;
}

// Works only on an attachment the asset database already has; an empty or unknown name returns
// false before the lookup.
bool BG_UpdateAttachmentFromString(const char *name, const char *configString)
{
    if (!name || !*name || !DB_XAssetExists(ASSET_TYPE_ATTACHMENT, name))
        return false;
    WeaponAttachment *attachment = DB_FindXAssetHeader(ASSET_TYPE_ATTACHMENT, name, false, -1).attachment;
    if (!attachment)
        return false;
    // Parsed into a copy: a value the checks refuse never reaches the attachment in use.
    WeaponAttachment scratch = *attachment;
    const bool parsed = BG_ParseAttachmentFromString(&scratch, configString);
    *attachment = scratch;
    if (!parsed)
        return false;
    CG_RefreshWeaponAfterUpdate();
    return true;
}

bool BG_UpdateAttachmentUniqueFromString(const char *name, const char *configString)
{
    if (!name || !*name || !DB_XAssetExists(ASSET_TYPE_ATTACHMENT_UNIQUE, name))
        return false;
    WeaponAttachmentUnique *unique = DB_FindXAssetHeader(ASSET_TYPE_ATTACHMENT_UNIQUE, name, false, -1).attachmentUnique;
    if (!unique)
        return false;
    // Animation names parsed into the scratch block are not kept: the unique keeps its own list.
    static WeaponAttachmentUniqueFull scratch;
    // The static block still holds the last attachment's data. Clearing it keeps old multipliers
    // and tags out of an attachment that has no such arrays.
    std::memset(&scratch, 0, sizeof(scratch));
    scratch.attachment = *unique;
    if (unique->locationDamageMultipliers)
        std::memcpy(scratch.locationDamageMultipliers, unique->locationDamageMultipliers, sizeof(scratch.locationDamageMultipliers));
    // Tags the string does not name keep their slots.
    if (unique->hideTags)
        std::memcpy(scratch.hideTags, unique->hideTags, sizeof(scratch.hideTags));
    if (!BG_ParseAttachmentUniqueFromString(&scratch, configString))
        return false;
    // The same care as for weapons: the arrays belong to the live record, so their pointers are
    // kept across the copy and the parsed values are written into them. Arrays the record lacks
    // stay null.
    float *multipliers = unique->locationDamageMultipliers;
    const char **anims = unique->szXAnims;
    uint16_t *hideTags = unique->hideTags;
    *unique = scratch.attachment;
    unique->szXAnims = anims;
    unique->hideTags = hideTags;
    unique->locationDamageMultipliers = multipliers;
    if (multipliers)
        std::memcpy(multipliers, scratch.locationDamageMultipliers, sizeof(scratch.locationDamageMultipliers));
    if (hideTags)
        std::memcpy(hideTags, scratch.hideTags, sizeof(scratch.hideTags));
    CG_RefreshWeaponAfterUpdate();
    return true;
}

namespace {

// A number of a camouflage key, as an integer read at text (0 when none); any length of digits
// stays within range. end, when given, receives where the number ends.
long BG_CamoKeyNumber(const char *text, const char **end = nullptr)
{
    char *stop = nullptr;
    const long number = std::strtol(text, &stop, 10);
    if (end)
        *end = stop;
    return number;
}

// The material entry (m, n) a camouflage key names from its ninth character on, both from 1.
WeaponCamoMaterial *BG_CamoMaterialForKey(const WeaponCamo *camo, const char *key)
{
    // The set number starts after eight characters, so a shorter key has none, and reading at key
    // + 8 would pass its end.
    if (std::strlen(key) <= 8)
        return nullptr;
    const char *rest = nullptr;
    const long set = BG_CamoKeyNumber(key + 8, &rest);
    // If no digits were read, rest still equals key + 8. After the prefix, "2_3_const_1" reads set
    // 2 and entry 3, which is materialSets[1].materials[2].
    if (*rest != '_' || rest == key + 8)
        return nullptr;
    const long entry = BG_CamoKeyNumber(rest + 1);
    // The test for values below 1 comes first, so the cast to unsigned never turns a negative
    // number into a huge one.
    if (set < 1 || static_cast<unsigned long>(set) > camo->numMaterialSets || !camo->materialSets)
        return nullptr;
    const WeaponCamoMaterialSet &materials = camo->materialSets[set - 1];
    if (entry < 1 || static_cast<unsigned long>(entry) > materials.count || !materials.materials)
        return nullptr;
    return &materials.materials[entry - 1];
}

// Writes one key and value into the live camouflage. It returns false only for a number that is
// not finite. A key that is out of range prints a message and one that is not recognised is
// ignored; both return true, so they do not fail the update.
bool BG_ApplyCamoPair(WeaponCamo *camo, const char *key, const char *value)
{
    struct Member {
        const char *suffix;
        float WeaponCamoSet::*member;
    };
    static const Member kSetMembers[] = {{"_offsetX", &WeaponCamoSet::offsetX},
                                         {"_offsetY", &WeaponCamoSet::offsetY},
                                         {"_scaleX", &WeaponCamoSet::scaleX}};
    for (const Member &m : kSetMembers) {
        if (!std::strstr(key, m.suffix))
            continue;
        // The set number follows the first four characters and counts from 1: a 3 there means
        // camoSets[2]. A key of four characters or fewer gives 0, which the range test refuses.
        const long index = std::strlen(key) > 4 ? BG_CamoKeyNumber(key + 4) : 0;
        if (index < 1 || static_cast<unsigned long>(index) > camo->numCamoSets || !camo->camoSets) {
            Com_Printf(CON_CHANNEL_SYSTEM, "Camo index (%d) out of range for %s\n", static_cast<int>(index),
                       camo->name);
            return true;
        }
        const float number = static_cast<float>(std::atof(value));
        if (!std::isfinite(number))
            return false;
        camo->camoSets[index - 1].*m.member = number;
        return true;
    }
    if (const char *constant = std::strstr(key, "_const_")) {
        WeaponCamoMaterial *material = BG_CamoMaterialForKey(camo, key);
        if (!material) {
            Com_Printf(CON_CHANNEL_SYSTEM, "WARNING: camo '%s' - key '%s' is out of range\n", camo->name, key);
            return true;
        }
        // Skips the seven characters of "_const_" to reach the constant's index, which counts from
        // 0, unlike the set and entry numbers.
        const char *digits = constant + 7;
        const long k = BG_CamoKeyNumber(digits);
        // Index 0 is valid and also what a missing number reads as, so the first character must be
        // a digit. The cast is needed because isdigit is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(*digits)) || k < 0 || k >= WEAPON_CAMO_MATERIAL_CONSTANTS) {
            Com_Printf(CON_CHANNEL_SYSTEM, "WARNING: camo '%s' - key '%s' is out of range (index)\n", camo->name, key);
            return true;
        }
        const float number = static_cast<float>(std::atof(value));
        if (!std::isfinite(number))
            return false;
        material->constants[k] = number;
        return true;
    }
    struct Flag {
        const char *suffix;
        uint16_t bit;
    };
    static const Flag kFlags[] = {{"_useColorMap", 1}, {"_useNormalMap", 2}, {"_useSpecularMap", 4}};
    for (const Flag &flag : kFlags) {
        if (!std::strstr(key, flag.suffix))
            continue;
        WeaponCamoMaterial *material = BG_CamoMaterialForKey(camo, key);
        if (!material) {
            Com_Printf(CON_CHANNEL_SYSTEM, "WARNING: camo '%s' - key '%s' is out of range\n", camo->name, key);
            return true;
        }
        // Any non-zero number sets the flag; zero, or text that is no number, clears it. The other
        // flags stay as they are.
        if (BG_CamoKeyNumber(value))
            material->flags |= flag.bit;
        else
            material->flags &= static_cast<uint16_t>(~flag.bit);
        return true;
    }
    return true;
}

} // namespace

// Applies the pairs straight to the camouflage in use, one at a time. A refused value makes the
// result false, but the pairs before and after it are still applied. An empty string changes
// nothing and returns true.
bool BG_UpdateWeaponCamoFromString(const char *name, const char *configString)
{
    if (!name || !*name || !configString || !DB_XAssetExists(ASSET_TYPE_WEAPON_CAMO, name))
        return false;
    WeaponCamo *camo = DB_FindXAssetHeader(ASSET_TYPE_WEAPON_CAMO, name, false, -1).weaponCamo;
    if (!camo)
        return false;
    // Each pair is read whole, however long: the text comes from the asset editor.
    const size_t length = std::strlen(configString) + 1;
    // No key or value can be longer than the whole string, so buffers of its length plus the
    // terminator hold whichever pair comes.
    std::vector<char> key(length);
    std::vector<char> value(length);
    bool applied = true;
    for (const char *head = configString; *head;) {
        Info_NextKeyValue(&head, key.data(), value.data());
        if (key[0] && !BG_ApplyCamoPair(camo, key.data(), value.data()))
            applied = false;
    }
    return applied;
}
