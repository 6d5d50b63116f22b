/*
 * Turns the text of weapon, attachment and flame table definitions into records, with range checks
 * and derived values where a kind has them. A file buffer is checked and copied to terminated
 * text, then ParseConfigStringToStruct fills the record from a field table and calls back here for
 * the types with rules of their own, such as named lists and tags. Checks and derived rates follow
 * the parse because they need its numbers. Pointers inside a record must be set before parsing, as
 * a handler may write through them. A malformed file gives a warning and false; a bad value raises
 * ERR_DROP.
 */
#include "bgame/bg_weapon_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_load.h"
#include "bgame/bg_weapon_props.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/com_hunk.h"
#include "universal/info_string.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// Ties a field type to the names it accepts. The error is a format with two %s, filled with the
// rejected text first and the record's name second, so a new message must keep that order.
struct EnumField {
    int fieldType;
    const char *const *names;
    int count;
    const char *error;
};

} // namespace

// The position of a name is the number stored in the record, here and in the lists below: "bullet"
// stores 0 and "gas" stores 4. Inserting a name shifts the numbers of those after it, so the order
// has to stay that of the matching enum.
static const char *szWeapTypeNames[] = {
    "bullet", "grenade", "projectile", "binoculars", "gas", "bomb", "mine", "melee", "riotshield",
};
// Compares lengths alone: a forgotten name stops the build, but two swapped names still compile.
static_assert(std::size(szWeapTypeNames) == WEAPTYPE_COUNT);
static const char *szWeapClassNames[] = {
    "rifle", "mg", "smg", "spread", "pistol", "grenade", "rocketlauncher", "turret", "non-player", "gas", "item",
    "melee", "Killstreak Alt Stored Weapon", "pistol spread",
};
static_assert(std::size(szWeapClassNames) == WEAPCLASS_COUNT);
static const char *szWeapOverlayReticleNames[] = {"none", "crosshair"};
static const char *penetrateTypeNames[] = {"none", "small", "medium", "large"};
static const char *impactTypeNames[] = {
    "none", "bullet_small", "bullet_large", "bullet_ap", "bullet_xtreme", "shotgun", "grenade_bounce",
    "grenade_explode", "rifle_grenade", "rocket_explode", "rocket_explode_xtreme", "projectile_dud", "mortar_shell",
    "tank_shell", "bolt", "blade",
};
static const char *szWeapStanceNames[] = {"stand", "duck", "prone"};
static const char *szProjectileExplosionNames[] = {
    "grenade", "rocket", "flashbang", "none", "dud", "smoke", "heavy explosive", "fire", "napalmblob", "bolt",
    "shrapnel span",
};
static const char *offhandClassNames[] = {
    "None", "Frag Grenade", "Smoke Grenade", "Flash Grenade", "Gear", "Supply Drop Marker",
};
static const char *offhandSlotNames[] = {"None", "Lethal grenade", "Tactical grenade", "Equipment", "Specific use"};
static const char *activeReticleNames[] = {"None", "Pip-On-A-Stick", "Bouncing Diamond", "Missile Lock"};
static const char *guidedMissileNames[] = {
    "None", "Sidewinder", "Hellfire", "Javelin", "Ballistic", "WireGuided", "TVGuided", "Drone", "HeatSeeking",
};
// The whole text has to match, commas included: "Stick to all" gives 1 and is not taken for the
// longer name at 2.
static const char *stickinessNames[] = {
    "Don't stick", "Stick to all", "Stick to all, except ai and clients", "Stick to ground",
    "Stick to ground, maintain yaw", "Stick to flesh",
};
static const char *rotateTypeNames[] = {
    "Rotate both axis, grenade style", "Rotate one axis, blade style", "Rotate like a cylinder",
};
static const char *overlayInterfaceNames[] = {"None", "Javelin", "Turret Scope"};
static const char *szWeapInventoryTypeNames[] = {"primary", "offhand", "item", "altmode", "melee", "dwlefthand"};
static const char *szWeapFireTypeNames[] = {
    "Full Auto", "Single Shot", "2-Round Burst", "3-Round Burst", "4-Round Burst", "5-Round Burst", "Stacked Fire",
    "Minigun", "Charge Shot", "Jetgun",
};
static const char *szWeapClipTypeNames[] = {"bottom", "top", "left", "dp28", "ptrs", "lmg"};
static const char *ammoCounterClipNames[] = {
    "None", "Magazine", "ShortMagazine", "Shotgun", "Rocket", "Beltfed", "AltWeapon",
};
// Five rows of s_weaponEnumFields use this list, so a ratio added here becomes valid for all five
// icon fields.
static const char *weapIconRatioNames[] = {"1:1", "2:1", "4:1"};
static const char *barrelTypeNames[] = {
    "Single", "Dual Barrel", "Dual Barrel Alternate", "Quad Barrel", "Quad Barrel Alternate",
    "Quad Barrel Double Alternate",
};

// The count comes from sizeof, which works for a true array; given a pointer, it would yield a
// wrong count.
#define ENUM_ROW(kind, list, error) {kind, list, static_cast<int>(sizeof(list) / sizeof(list[0])), error}

static const EnumField s_weaponEnumFields[] = {
    ENUM_ROW(WFT_WEAPONTYPE, szWeapTypeNames, "Unknown weapon type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_WEAPONCLASS, szWeapClassNames, "Unknown weapon class \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_OVERLAYRETICLE, szWeapOverlayReticleNames, "Unknown weapon overlay reticle \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_PENETRATE_TYPE, penetrateTypeNames, "Unknown penetration type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_IMPACT_TYPE, impactTypeNames, "Unknown impact type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_STANCE, szWeapStanceNames, "Unknown weapon stance \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_PROJ_EXPLOSION, szProjectileExplosionNames, "Unknown projectile explosion \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_OFFHAND_CLASS, offhandClassNames, "Unknown offhand class \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_OFFHAND_SLOT, offhandSlotNames, "Unknown offhand slot \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_ACTIVE_RETICLE_TYPE, activeReticleNames, "Unknown activeReticleType \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_GUIDED_MISSILE_TYPE, guidedMissileNames, "Unknown guided missile type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_STICKINESS, stickinessNames, "Unknown weapon stickiness \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_ROTATETYPE, rotateTypeNames, "Unknown weapon rotate type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_OVERLAYINTERFACE, overlayInterfaceNames, "Unknown weapon ads overlay interface \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_INVENTORYTYPE, szWeapInventoryTypeNames, "Unknown weapon inventory type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_FIRETYPE, szWeapFireTypeNames, "Unknown weapon fire type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_CLIPTYPE, szWeapClipTypeNames, "Unknown weapon clip type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_AMMOCOUNTER_CLIPTYPE, ammoCounterClipNames, "Unknown ammoCounter clip type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_ICONRATIO_HUD, weapIconRatioNames, "Unknown icon ratio type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_ICONRATIO_AMMOCOUNTER, weapIconRatioNames, "Unknown icon ratio type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_ICONRATIO_KILL, weapIconRatioNames, "Unknown icon ratio type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_ICONRATIO_DPAD, weapIconRatioNames, "Unknown icon ratio type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_ICONRATIO_INDICATOR, weapIconRatioNames, "Unknown icon ratio type \"%s\" in \"%s\"\n"),
    ENUM_ROW(WFT_BARRELTYPE, barrelTypeNames, "Unknown weapon barrel type \"%s\" in \"%s\"\n"),
};

// The attachment records share three of the weapon lists.
static const EnumField s_attachmentEnumFields[] = {
    ENUM_ROW(AFT_PENETRATE_TYPE, penetrateTypeNames, "Unknown penetration type \"%s\" in \"%s\"\n"),
    ENUM_ROW(AFT_FIRETYPE, szWeapFireTypeNames, "Unknown weapon fire type \"%s\" in \"%s\"\n"),
};
// BG_ParseAttachmentUniqueSpecificFieldType takes row 0 directly instead of searching by field
// type, so the overlay reticle has to stay first.
static const EnumField s_uniqueEnumFields[] = {
    ENUM_ROW(AUFT_OVERLAYRETICLE, szWeapOverlayReticleNames, "Unknown weapon overlay reticle \"%s\" in \"%s\"\n"),
};

#undef ENUM_ROW

// Unlike the lists above, this one is filled at run time. The first g_playerAnimTypeNamesCount
// entries are searched, so names and count must be in place before a weapon is parsed; with a
// count of 0, any animation type in a weapon drops the load.
const char *g_playerAnimTypeNames[MAX_PLAYER_ANIM_TYPES];
int g_playerAnimTypeNamesCount;

// Ignores case and returns the first match, so of two equal names the later one can't be reached.
// The -1 for no match is for the caller to handle: it must not end up in a record.
static int BG_FindEnumName(const char *const *names, int count, const char *value)
{
    for (int i = 0; i < count; ++i) {
        if (!I_stricmp(value, names[i]))
            return i;
    }
    return -1;
}

int BG_FindPlayerAnimType(const char *name)
{
    return BG_FindEnumName(g_playerAnimTypeNames, g_playerAnimTypeNamesCount, name);
}

// A null result means that the type is not a named list, which the callers report as a bad field
// type, not as a bad value.
static const EnumField *BG_FindEnumField(const EnumField *fields, int count, int fieldType)
{
    for (int i = 0; i < count; ++i) {
        if (fields[i].fieldType == fieldType)
            return &fields[i];
    }
    return nullptr;
}

// Stores the position of value in the field's list; no match drops the map load.
static void BG_ParseEnumField(uint8_t *record, int offset, const EnumField &field, const char *value,
                              const char *internalName)
{
    const int index = BG_FindEnumName(field.names, field.count, value);
    if (index < 0)
        Com_Error(ERR_DROP, field.error, value, internalName);
    // Writes a full int at the offset, so a field with a row in these tables has to be int-sized.
    // The code counts on Com_Error not returning; otherwise -1 would be stored here.
    std::memcpy(record + offset, &index, sizeof(index));
}

// The reverse of parsing: a stored position gives back its name. The caller must pass a number in
// range, as there is no substitute name for others.
const char *BG_GetWeaponTypeName(int type)
{
    ASSERT_MSG(type >= 0 && type < WEAPTYPE_COUNT, "type doesn't index ARRAY_COUNT( szWeapTypeNames )\n\t%i not in [0, %i)",
               type, WEAPTYPE_COUNT);
    return szWeapTypeNames[type];
}

const char *BG_GetWeaponClassName(int weapClass)
{
    ASSERT_MSG(weapClass >= 0 && weapClass < WEAPCLASS_COUNT,
               "weapClass doesn't index ARRAY_COUNT( szWeapClassNames )\n\t%i not in [0, %i)", weapClass,
               WEAPCLASS_COUNT);
    return szWeapClassNames[weapClass];
}

const char *BG_GetWeaponInventoryTypeName(int type)
{
    ASSERT_MSG(type >= 0 && type < WEAPINVENTORY_COUNT,
               "type doesn't index ARRAY_COUNT( szWeapInventoryTypeNames )\n\t%i not in [0, %i)", type,
               WEAPINVENTORY_COUNT);
    return szWeapInventoryTypeNames[type];
}

// Uses the same list as the WFT_FIRETYPE field, so the result can be compared with a parsed
// weapon: "3-round burst" gives 3 in any case. Unknown text gives -1 and raises no error.
int BG_FindWeaponFireType(const char *value)
{
    return BG_FindEnumName(szWeapFireTypeNames, static_cast<int>(sizeof(szWeapFireTypeNames) / sizeof(szWeapFireTypeNames[0])),
                           value);
}

// The string setter handed to ParseConfigStringToStruct. It gives the record a copy of its own,
// because the parsers below reuse their static text buffers for the next file.
void BG_SetConfigStringField(const char **field, const char *value)
{
    // Null and empty input share one literal, which costs no hunk memory and leaves the field
    // non-null. That literal must not be written to, which is why BG_LowercaseInPlace skips empty
    // text.
    if (!value || !*value) {
        *field = "";
        return;
    }
    // The size counts the terminator, so "abc" takes 4 bytes and the copy below ends properly.
    const int size = static_cast<int>(std::strlen(value)) + 1;
    char *copy = static_cast<char *>(Hunk_Alloc(size, "SetConfigString", TRACK_MISC));
    std::memcpy(copy, value, size);
    *field = copy;
}

// Gives the id of the lower-case form, so "Tag_Clip" and "tag_clip" end up as the same tag. The
// result is cut to 16 bits to match the uint16_t slots of the records.
static uint16_t BG_LowercaseScriptString(const char *token)
{
    const unsigned int string = SL_GetStringOfSize(token, 0, static_cast<int>(std::strlen(token)) + 1, 15);
    return static_cast<uint16_t>(SL_ConvertToLowercase(string, 0, 15));
}

// Up to 32 white-space separated tags into slots; a 33rd drops the map load.
static void BG_ParseHideTags(uint16_t *slots, const char *value)
{
    const char *cursor = value;
    int count = 0;
    for (;;) {
        // Com_Parse moves the cursor past the token it returns; an empty token marks the end of
        // the text.
        const char *token = Com_Parse(&cursor);
        if (!token || !*token)
            break;
        // Tested before the write, so the slot after the last is not touched. A list of exactly 32
        // tags passes, since the next token is empty and ends the loop first. Slots beyond the
        // last tag keep what they held.
        if (count == WEAPON_HIDE_TAGS)
            Com_Error(ERR_DROP, "maximum hide tags (%s) exceeded: %i > %i", token, count + 1, WEAPON_HIDE_TAGS);
        slots[count++] = BG_LowercaseScriptString(token);
    }
}

// Reads pairs of notetrack key and sound name. A pair sits at the same index in the two arrays, so
// both are written together, and only once both halves are known.
static void BG_ParseNotetrackSoundMap(WeaponFullDef *full, const char *value)
{
    const char *cursor = value;
    for (int count = 0;; ++count) {
        const char *key = Com_Parse(&cursor);
        if (!key || !*key)
            return;
        const int length = static_cast<int>(std::strlen(key));
        // The limit leaves one byte for the terminator, so the copy below can't shorten a key and
        // make two long keys look alike.
        if (length > NOTETRACK_KEY_MAX - 1)
            Com_Error(ERR_DROP, "Notetrack-to-sound: keyname \"%s\" is too long (length %i/%i).\n", key, length,
                      NOTETRACK_KEY_MAX);
        // Reached only when another key follows, so a map that fills the arrays exactly is
        // accepted.
        if (count == WEAPON_DEF_SCRIPT_STRINGS)
            Com_Error(ERR_DROP, "Max notetrack-to-sound mappings (%i) exceeded with entry \"%s\".\n",
                      WEAPON_DEF_SCRIPT_STRINGS, key);
        // Com_Parse hands out its own token buffer, which the next call overwrites. The key has to
        // be copied before the sound is read, or both names would be the sound's.
        char keyName[NOTETRACK_KEY_MAX];
        I_strlcpy(keyName, key, sizeof(keyName));
        const char *sound = Com_Parse(&cursor);
        // A key without a sound can only be the last entry. It is dropped with a warning, the
        // pairs before it stay, and the weapon still loads.
        if (!sound || !*sound) {
            Com_PrintWarning(CON_CHANNEL_SYSTEM,
                             "Notetrack-to-Sound: Weapon '%s' has bad entry; notetrack '%s' doesn't have a corresponding sound.\n",
                             full->weapVariantDef.szInternalName, keyName);
            return;
        }
        full->notetrackSoundMapKeys[count] = BG_LowercaseScriptString(keyName);
        full->notetrackSoundMapValues[count] = BG_LowercaseScriptString(sound);
    }
}

// Handles the field types that can't be filled by a plain copy of a number or string. full and
// record are the same address: typed for the members used by name, raw for those reached by
// offset. Types outside the switch are looked up among the named lists, and one found in neither
// place is an error in the field table itself.
static bool BG_ParseWeaponSpecialField(WeaponFullDef *full, uint8_t *record, const char *value, int fieldType,
                                       int offset)
{
    const char *internalName = full->weapVariantDef.szInternalName;
    switch (fieldType) {
    case WFT_ANIMTYPE: {
        // Searched apart from s_weaponEnumFields because this list's count is not known when the
        // program is built.
        const int index = BG_FindEnumName(g_playerAnimTypeNames, g_playerAnimTypeNamesCount, value);
        if (index < 0)
            Com_Error(ERR_DROP, "Unknown playerAnimType \"%s\" in \"%s\"\n", value, internalName);
        std::memcpy(record + offset, &index, sizeof(index));
        return true;
    }
    case WFT_BOUNCE_SOUND: {
        // One list of 32 surface names per base name, shared by every weapon that names it.
        const char *const *list = BG_RegisterSurfaceTypeSounds(value);
        // The record takes the pointer, not a copy of the 32 entries, so a write through it would
        // change the sounds of other weapons as well.
        const char **names = const_cast<const char **>(list);
        std::memcpy(record + offset, &names, sizeof(names));
        return true;
    }
    case WFT_HIDETAGS:
        // The offset leads to the tag array inside WeaponFullDef, not to the hideTags pointer of
        // the variant, so the slots are written in place.
        BG_ParseHideTags(reinterpret_cast<uint16_t *>(record + offset), value);
        return true;
    case WFT_EXPLOSION_TAG: {
        // Only the first token counts; further words in the value are ignored.
        const char *cursor = value;
        const char *token = Com_Parse(&cursor);
        const uint16_t tag = BG_LowercaseScriptString(token ? token : "");
        std::memcpy(record + offset, &tag, sizeof(tag));
        return true;
    }
    case WFT_NOTETRACKSOUNDMAP:
        BG_ParseNotetrackSoundMap(full, value);
        return true;
    case WFT_CAMO:
        // Keeps the name as text, cut to the size of the buffer. The camo pointer of the
        // definition is a separate member, which BG_FinishWeaponDef sets to null.
        I_strlcpy(full->weaponCamo, value, sizeof(full->weaponCamo));
        return true;
    case WFT_BYTE_FLAG:
        // The neighbouring fields are not the integer's to write.
        record[offset] = static_cast<uint8_t>(atoi(value));
        return true;
    default:
        break;
    }
    const int enumCount = static_cast<int>(sizeof(s_weaponEnumFields) / sizeof(s_weaponEnumFields[0]));
    if (const EnumField *field = BG_FindEnumField(s_weaponEnumFields, enumCount, fieldType)) {
        BG_ParseEnumField(record, offset, *field, value, internalName);
        return true;
    }
    Com_Error(ERR_DROP, "Bad field type %i in %s\n", fieldType, internalName);
    return false;
}

// The callback given to ParseConfigStringToStruct. The offsets in weaponDefFields count from the
// start of a WeaponFullDef, so record must be such a record and not a lone WeaponDef.
bool BG_ParseWeaponDefSpecificFieldType(uint8_t *record, const char *value, int fieldType, int offset)
{
    return BG_ParseWeaponSpecialField(reinterpret_cast<WeaponFullDef *>(record), record, value, fieldType, offset);
}

// Shared by attachments and their uniques. The lookup reports an unknown name as
// ATTACHMENT_INVALID and not as -1, so that value is tested before the type is stored.
static void BG_ParseAttachmentTypeField(uint8_t *record, int offset, const char *value, const char *internalName)
{
    const int type = BG_GetAttachmentIndexFromName(value);
    if (type == ATTACHMENT_INVALID)
        Com_Error(ERR_DROP, "Unknown attachment type \"%s\" in \"%s\"\n", value, internalName);
    std::memcpy(record + offset, &type, sizeof(type));
}

bool BG_ParseAttachmentSpecificFieldType(uint8_t *record, const char *value, int fieldType, int offset)
{
    // Read for the error texts, so the record's name has to be set before parsing for a message to
    // tell which attachment failed.
    const char *internalName = reinterpret_cast<WeaponAttachment *>(record)->szInternalName;
    if (fieldType == AFT_ATTACHMENTTYPE) {
        BG_ParseAttachmentTypeField(record, offset, value, internalName);
        return true;
    }
    const int enumCount = static_cast<int>(sizeof(s_attachmentEnumFields) / sizeof(s_attachmentEnumFields[0]));
    if (const EnumField *field = BG_FindEnumField(s_attachmentEnumFields, enumCount, fieldType)) {
        BG_ParseEnumField(record, offset, *field, value, internalName);
        return true;
    }
    Com_Error(ERR_DROP, "Bad field type %i in %s\n", fieldType, internalName);
    return false;
}

bool BG_ParseAttachmentUniqueSpecificFieldType(uint8_t *record, const char *value, int fieldType, int offset)
{
    // record points at a WeaponAttachmentUniqueFull; the cast relies on its attachment member
    // lying at the very start.
    WeaponAttachmentUnique *unique = reinterpret_cast<WeaponAttachmentUnique *>(record);
    switch (fieldType) {
    case AUFT_ATTACHMENTTYPE:
        BG_ParseAttachmentTypeField(record, offset, value, unique->szInternalName);
        return true;
    case AUFT_HIDETAGS:
        // Goes through the pointer and ignores the offset. BG_ParseAttachmentUniqueFromString
        // points hideTags at the full record's slots before it starts the parse.
        BG_ParseHideTags(unique->hideTags, value);
        return true;
    case AUFT_CAMO:
        unique->camo = nullptr;
        return true;
    case AUFT_OVERLAYRETICLE:
        BG_ParseEnumField(record, offset, s_uniqueEnumFields[0], value, unique->szInternalName);
        return true;
    default:
        Com_Error(ERR_DROP, "Bad field type %i in %s\n", fieldType, unique->szInternalName);
        return false;
    }
}

// ---- values the users take ----

// Counts of rounds and shots, and radii: nothing below 0 means anything to the ammo, fire and
// explosion code.
static const char *const s_countFields[] = {
    "clipSize",        "startAmmo",       "maxAmmo",    "shotCount",          "sharedAmmoCap",
    "reloadAmmoAdd",   "reloadStartAdd",  "dropAmmoMin", "dropAmmoMax",       "dropClipAmmoMin",
    "dropClipAmmoMax", "shotsBeforeRechamber", "stackFire", "explosionRadius", "explosionRadiusMin",
    "indicatorRadius",
};
// Attachment scales the weapon's values are multiplied by; the products must stay above 0.
static const char *const s_positiveScaleFields[] = {
    "clipSizeScale",        "damageRangeScale",          "adsTransInTimeScale", "adsTransOutTimeScale",
    "adsViewKickCenterSpeedScale", "adsIdleAmountScale", "hipSpreadMinScale",   "hipSpreadMaxScale",
    "adsMoveSpeedScale",
};
// Attachment scales of times: a negative one would run a weapon's clock backwards.
static const char *const s_timeScaleFields[] = {
    "fireTimeScale",        "reloadTimeScale",           "reloadEmptyTimeScale", "reloadAddTimeScale",
    "reloadQuickTimeScale", "reloadQuickEmptyTimeScale", "reloadQuickAddTimeScale",
};

// The array size N is deduced, so a list can grow without a count to update. Case matters here,
// unlike in the value lists: a name spelled differently from the field table matches nothing, and
// its field goes unchecked.
template <size_t N> static bool BG_FieldNamed(const char *const (&names)[N], const char *key)
{
    for (const char *name : names) {
        if (!std::strcmp(name, key))
            return true;
    }
    return false;
}

static void BG_RefuseFieldValue(const char *key, const char *owner, const char *value, const char *rule)
{
    Com_Error(ERR_DROP, "%s of %s is %s; it must be %s", key, owner, value, rule);
}

// Both ends are allowed: 0 and max pass, -1 and max + 1 drop the load.
static void BG_CheckIntField(const char *key, const char *owner, int32_t value, int32_t max)
{
    if (value >= 0 && value <= max)
        return;
    // Large enough for the longest int, "-2147483648", which needs 12 bytes with its terminator.
    char text[16];
    char rule[48];
    std::snprintf(text, sizeof(text), "%i", value);
    std::snprintf(rule, sizeof(rule), "from 0 to %i", max);
    BG_RefuseFieldValue(key, owner, text, rule);
}

// zeroTaken separates the two kinds of scale: 0 is valid for a time, which then becomes 0, but not
// for a value whose product must stay positive.
static void BG_CheckScaleField(const char *key, const char *owner, float value, bool zeroTaken)
{
    // Written as a test for what is accepted, so a NaN, which fails both comparisons, is refused
    // too.
    if (value > 0.0f || (zeroTaken && value == 0.0f))
        return;
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    BG_RefuseFieldValue(key, owner, text, zeroTaken ? "0 or more" : "above 0");
}

// The times, counts and scales configString gave the record, against what the weapon code takes;
// a value out of range drops the load, as the other checks after a parse do.
static void BG_CheckFieldValues(const uint8_t *record, const cspField_t *fields, int fieldCount,
                                const char *configString, const char *owner, bool attachmentScales)
{
    for (int i = 0; i < fieldCount; ++i) {
        const cspField_t &field = fields[i];
        // Times are recognised by their field type and need no list, so a new millisecond field is
        // covered at once. Counts and scales are plain ints and floats, and are checked only if
        // their names are listed above.
        const bool time = field.iFieldType == CSPFT_MILLISECONDS;
        const bool count = field.iFieldType == CSPFT_INT && BG_FieldNamed(s_countFields, field.szName);
        const bool scales = attachmentScales && field.iFieldType == CSPFT_FLOAT;
        const bool positive = scales && BG_FieldNamed(s_positiveScaleFields, field.szName);
        const bool timeScale = scales && !positive && BG_FieldNamed(s_timeScaleFields, field.szName);
        // A key that the text leaves out, or gives no value, is skipped. Without this, an
        // attachment that doesn't mention clipSizeScale and still holds 0 there would be refused,
        // since that scale must be above 0.
        if ((!time && !count && !positive && !timeScale) || !*Info_ValueForKey(configString, field.szName))
            continue;
        const uint8_t *at = record + field.iOffset;
        if (time || count) {
            int32_t value;
            std::memcpy(&value, at, sizeof(value));
            // The two kinds have different upper limits. A field that is a time takes the time
            // limit.
            BG_CheckIntField(field.szName, owner, value, time ? WEAPON_MAX_TIME_MS : WEAPON_MAX_COUNT);
        } else {
            float value;
            std::memcpy(&value, at, sizeof(value));
            // Only positive and timeScale fields get here, so timeScale alone settles whether 0
            // passes: fireTimeScale 0 is accepted, clipSizeScale 0 is not.
            BG_CheckScaleField(field.szName, owner, value, timeScale);
        }
    }
}

// Takes the text along with the record, because only the keys given in it are checked. The false
// leaves the float scales out, as those belong to attachments.
void BG_CheckWeaponFullDefValues(const WeaponFullDef *full, const char *configString)
{
    BG_CheckFieldValues(reinterpret_cast<const uint8_t *>(full), weaponDefFields, weaponDefFieldCount, configString,
                        full->weapVariantDef.szInternalName, false);
}

static void BG_CheckAttachmentValues(const WeaponAttachment *attachment, const char *configString)
{
    BG_CheckFieldValues(reinterpret_cast<const uint8_t *>(attachment), attachmentFields, attachmentFieldCount,
                        configString, attachment->szInternalName, true);
}

static void BG_CheckAttachmentUniqueValues(const WeaponAttachmentUniqueFull *full, const char *configString)
{
    BG_CheckFieldValues(reinterpret_cast<const uint8_t *>(full), attachmentUniqueFields, attachmentUniqueFieldCount,
                        configString, full->attachment.szInternalName, false);
}

// Checks the attachments a variant points to, without any configuration text. Each listed positive
// scale therefore has to hold a usable value, even one that no text ever set: a clipSizeScale left
// at 0 drops the load here, though the check after parsing would skip it. Time scales are not
// looked at.
void BG_CheckWeaponAttachmentScales(const WeaponVariantDef *variant)
{
    // Entry 0 only marks a run-time attachment table; no weapon value names it.
    for (int n = 1; variant->attachments && n < WEAPON_VARIANT_ATTACHMENTS; ++n) {
        const WeaponAttachment *attachment = variant->attachments[n];
        if (!attachment)
            continue;
        // Keeps a null name out of the %s in the error text.
        const char *owner = attachment->szInternalName ? attachment->szInternalName : "";
        for (int i = 0; i < attachmentFieldCount; ++i) {
            const cspField_t &field = attachmentFields[i];
            if (field.iFieldType != CSPFT_FLOAT || !BG_FieldNamed(s_positiveScaleFields, field.szName))
                continue;
            float value;
            std::memcpy(&value, reinterpret_cast<const uint8_t *>(attachment) + field.iOffset, sizeof(value));
            // The move speed scale counts only where it differs from the default attachment's 0.
            BG_CheckScaleField(field.szName, owner, value, !std::strcmp(field.szName, "adsMoveSpeedScale"));
        }
    }
}

// Has to run before a parse, as it clears the whole record. The variant and definition then point
// at arrays inside the same WeaponFullDef, so a byte copy of the record would still point into the
// old one, and the old one has to outlive its users.
void BG_InitWeaponFullDef(WeaponFullDef *full)
{
    std::memset(full, 0, sizeof(*full));
    WeaponVariantDef &variant = full->weapVariantDef;
    WeaponDef &def = full->weapDef;
    variant.weapDef = &def;
    variant.attachments = full->attachments;
    variant.attachmentUniques = full->attachmentUniques;
    variant.szXAnims = full->szXAnims;
    variant.hideTags = full->hideTags;
    variant.attachViewModel = full->attachViewModel;
    variant.attachWorldModel = full->attachWorldModel;
    variant.attachViewModelTag = full->attachViewModelTag;
    variant.attachWorldModelTag = full->attachWorldModelTag;
    def.gunModel = full->gunXModel;
    def.notetrackSoundMapKeys = full->notetrackSoundMapKeys;
    def.notetrackSoundMapValues = full->notetrackSoundMapValues;
    def.worldModel = full->worldModel;
    def.parallelBounce = full->parallelBounce;
    def.perpendicularBounce = full->perpendicularBounce;
    def.locationDamageMultipliers = full->locationDamageMultipliers;
    // The clearing left null in the string fields. They get "" instead, so later code can search
    // or print a string that the weapon text didn't give.
    for (int i = 0; i < weaponDefFieldCount; ++i) {
        if (weaponDefFields[i].iFieldType == CSPFT_STRING)
            *reinterpret_cast<const char **>(reinterpret_cast<uint8_t *>(full) + weaponDefFields[i].iOffset) = "";
    }
}

// Turns a duration into progress per millisecond: 200 ms gives 0.005. A time of 0 or less takes
// the fallback, which also avoids a division by zero.
static float BG_TransitionRate(int timeMs, float fallback)
{
    return timeMs > 0 ? 1.0f / static_cast<float>(timeMs) : fallback;
}

// Ranges from maxDamageRange out must not shrink; ranges of 0.001 or less are unused.
static void BG_CheckDamageRanges(WeaponDef *def, const char *name)
{
    if (def->maxDamageRange <= 0.0f)
        def->maxDamageRange = 999999.0f;
    if (def->minDamageRange <= 0.0f)
        def->minDamageRange = 999999.1f;
    float *ranges[] = {&def->damageRange2, &def->damageRange3, &def->damageRange4, &def->damageRange5};
    float last = def->maxDamageRange;
    for (float *range : ranges) {
        if (*range < 0.0f)
            *range = 0.0f;
        // Unused ranges are skipped and don't reset the comparison. With a maxDamageRange of 1000,
        // the ranges 1500, 0, 2000, 0 pass, because 2000 is compared with 1500; the ranges 1500,
        // 1200 drop the load. Equal neighbours pass.
        if (*range > 0.001f) {
            if (*range < last)
                Com_Error(ERR_DROP, "Damage range distances went backwards for weapon %s ", name);
            last = *range;
        }
    }
}

static void BG_CheckProjectile(const WeaponDef *def, const char *displayName)
{
    // Other weapon types leave here, so a speed of 0 is no error for them.
    if (def->weaponType != WEAPTYPE_PROJECTILE)
        return;
    if (def->projectileSpeed <= 0)
        Com_Error(ERR_DROP, "Projectile speed for WeapType %s must be greater than 0.0", displayName);
    if (def->destabilizationCurvatureMax < 0.0f || def->destabilizationCurvatureMax >= 1000000000.0f)
        Com_Error(ERR_DROP, "Destabilization angle for for WeapType %s must be between 0 and 45 degrees", displayName);
    if (def->destabilizationRateTime < 0.0f)
        Com_Error(ERR_DROP, "Destabilization rate time for for WeapType %s must be non-negative", displayName);
}

// Casts const away and writes to the string itself, so the text must be writable, like the hunk
// copies made by BG_SetConfigStringField.
static void BG_LowercaseInPlace(const char *text)
{
    if (text && *text)
        I_strlwr(const_cast<char *>(text));
}

// The attachments a variant's own name carries ("base_acog_grip").
static uint32_t BG_DefaultAttachmentMask(const char *name)
{
    // For "base_acog_grip" the parts are "acog" and "grip". With the types 1 and 12 they set bits
    // 1 and 12, a mask of 4098 (0x1002). What stands before the first underscore is not looked up,
    // and a repeated part sets the same bit again.
    uint32_t mask = 0;
    const char *part = std::strchr(name, '_');
    while (part) {
        char component[64];
        const char *next = std::strchr(part + 1, '_');
        // Counts the characters between two underscores, or up to the end for the last part. The
        // copy below gets length + 1 to make room for the terminator, with the buffer size as the
        // limit.
        const int length = next ? static_cast<int>(next - part - 1) : static_cast<int>(std::strlen(part + 1));
        I_strlcpy(component, part + 1, length + 1 < static_cast<int>(sizeof(component)) ? length + 1 : sizeof(component));
        // Parts that are no attachment, such as a plain word in the weapon's name, are passed over
        // without an error. The types left are 1 to 29, so each has a bit of its own.
        const int attachment = BG_GetAttachmentIndexFromName(component);
        if (attachment != 0 && attachment != ATTACHMENT_INVALID)
            mask |= 1u << (attachment % 32);
        part = next;
    }
    return mask;
}

// A named flame table of the weapon folder; none for an empty name.
static flameTable *BG_ResolveFlameTable(const char *name)
{
    return name && *name ? BG_LoadFlameTable("mp", name) : nullptr;
}

// Runs once the parse has succeeded, and completes what the text can't give directly: flame
// tables, rates, default effects and the attachment mask.
static void BG_FinishWeaponDef(WeaponFullDef *full, const char *configString)
{
    WeaponVariantDef *variant = &full->weapVariantDef;
    WeaponDef *def = &full->weapDef;
    def->flameTableFirstPersonDef = BG_ResolveFlameTable(def->flameTableFirstPerson);
    def->flameTableThirdPersonDef = BG_ResolveFlameTable(def->flameTableThirdPerson);
    // The parsed values are checked before the lines below derive or replace any of them, so a
    // message shows the number that the text gave.
    BG_CheckWeaponFullDefValues(full, configString);
    // I_stricmp is nonzero for a different name, so this covers the weapons other than
    // "defaultweapon_mp". They use the normal eject effect for the last shot when they name none
    // of their own.
    if (I_stricmp(variant->szInternalName, "defaultweapon_mp")) {
        if (!def->viewLastShotEjectEffect)
            def->viewLastShotEjectEffect = def->viewShellEjectEffect;
        if (!def->worldLastShotEjectEffect)
            def->worldLastShotEjectEffect = def->worldShellEjectEffect;
    }
    // The fallbacks correspond to 300 ms in and 500 ms out.
    variant->adsTransInRate = BG_TransitionRate(variant->adsTransInTime, 0.0033333334f);
    variant->adsTransOutRate = BG_TransitionRate(variant->adsTransOutTime, 0.002f);
    BG_CheckDamageRanges(def, variant->szInternalName);
    variant->defaultAttachmentMask = BG_DefaultAttachmentMask(variant->szInternalName);
    // 15000 itself is still accepted.
    if (def->enemyCrosshairRange > 15000.0f)
        Com_Error(ERR_DROP, "Enemy crosshair ranges should be less than %f ", 15000.0f);
    BG_CheckProjectile(def, variant->szDisplayName);
    // Weapons that spell a shared ammo or clip name in different case end up with equal strings.
    BG_LowercaseInPlace(variant->ammoName);
    BG_LowercaseInPlace(variant->clipName);
    for (int i = 0; i < WEAPON_VARIANT_MODELS; ++i) {
        BG_LowercaseInPlace(variant->attachViewModelTag[i]);
        BG_LowercaseInPlace(variant->attachWorldModelTag[i]);
    }
    def->camo = nullptr;
}

// The rates are copies of what the times say and don't follow a later change, so they have to be
// recomputed after the times or damage ranges of a loaded weapon are edited. The fallbacks must
// match those in BG_FinishWeaponDef. The other checks and steps of that function are not repeated.
void BG_RefreshUpdatedWeaponDef(WeaponVariantDef *variant)
{
    variant->adsTransInRate = BG_TransitionRate(variant->adsTransInTime, 0.0033333334f);
    variant->adsTransOutRate = BG_TransitionRate(variant->adsTransOutTime, 0.002f);
    BG_CheckDamageRanges(variant->weapDef, variant->szInternalName);
}

// Expects a record prepared by BG_InitWeaponFullDef, because BG_FinishWeaponDef reads the tag
// arrays through the variant's pointers. On false, the fields may be partly filled and no derived
// value is set.
bool BG_ParseWeaponDefFromString(WeaponFullDef *full, const char *name, const char *configString)
{
    // Set ahead of the parse, since the field handlers name the weapon from here in their errors.
    BG_SetConfigStringField(&full->weapVariantDef.szInternalName, name);
    if (!ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(full), weaponDefFields, weaponDefFieldCount,
                                   configString, WFT_NUM_FIELD_TYPES, BG_ParseWeaponDefSpecificFieldType,
                                   BG_SetConfigStringField))
        return false;
    BG_FinishWeaponDef(full, configString);
    return true;
}

// The checks of a definition file read into memory: identifier, size and characters; the
// configuration string after the identifier, or null with the loader's warning.
static const char *BG_CheckDefinitionFile(const char *fileName, const char *buffer, int length, const char *identifier,
                                          int bufferSize, const char *kind)
{
    const int identifierLength = static_cast<int>(std::strlen(identifier));
    // The length is compared before strncmp reads the buffer, so a file shorter than the
    // identifier is turned away without reading past its end.
    if (!buffer || length < identifierLength || std::strncmp(buffer, identifier, identifierLength)) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: \"%s\" does not appear to be a %s\n", fileName, kind);
        return nullptr;
    }
    // Equality is refused to keep a byte for the terminator: a buffer of 100 takes a body of 99
    // characters, not 100.
    if (length - identifierLength >= bufferSize) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM,
                         "WARNING: \"%s\" Is too long of a %s to parse (fileLength = %d identifierLength = %d)\n",
                         fileName, kind, length, identifierLength);
        return nullptr;
    }
    // A zero byte inside the body would end the string early and silently hide the fields after
    // it, so the file is refused.
    if (std::memchr(buffer + identifierLength, 0, length - identifierLength)) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: \"%s\" is not a valid %s\n", fileName, kind);
        return nullptr;
    }
    // Points into the caller's buffer, so the result lives no longer than the buffer does and is
    // not terminated.
    return buffer + identifierLength;
}

// Copies the configuration string out of a file buffer that need not be terminated.
static bool BG_ReadDefinitionText(const char *fileName, const char *buffer, int length, const char *identifier,
                                  char *text, int textSize, const char *kind)
{
    const char *body = BG_CheckDefinitionFile(fileName, buffer, length, identifier, textSize, kind);
    if (!body)
        return false;
    // A 110-byte weapon file loses the 10 characters of "WEAPONFILE" and leaves a body of 100.
    const int bodyLength = length - static_cast<int>(body - buffer);
    std::memcpy(text, body, bodyLength);
    text[bodyLength] = 0;
    // Needs terminated text, so it comes after the copy. When it fails, text has already been
    // overwritten, and the caller must go by the return value.
    if (!Info_Validate(text)) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: \"%s\" is not a valid %s\n", fileName, kind);
        return false;
    }
    return true;
}

// For callers that want the text itself: it lands in their own buffer, whose textSize includes the
// terminator.
bool BG_ReadWeaponFileText(const char *fileName, const char *buffer, int length, char *text, int textSize)
{
    return BG_ReadDefinitionText(fileName, buffer, length, "WEAPONFILE", text, textSize, "weapon file");
}

bool BG_ParseWeaponFileBuffer(WeaponFullDef *full, const char *fileName, const char *buffer, int length)
{
    // Static, so one buffer serves all calls: the function must not be entered again, from another
    // thread or a nested load, while a parse is using the text.
    static char text[WEAPON_FILE_BUFFER_SIZE];
    if (!BG_ReadDefinitionText(fileName, buffer, length, "WEAPONFILE", text, sizeof(text), "weapon file"))
        return false;
    // Follows the read, so an unreadable file leaves the caller's record as it was.
    BG_InitWeaponFullDef(full);
    return BG_ParseWeaponDefFromString(full, fileName, text);
}

bool BG_ParseFlameTableFileBuffer(flameTable *table, const char *fileName, const char *buffer, int length)
{
    // Separate from the weapon's buffer for a reason: BG_FinishWeaponDef resolves flame tables
    // first and goes through the weapon text again afterwards, so that text has to survive a flame
    // table being read in between.
    static char text[FLAMETABLE_FILE_BUFFER_SIZE];
    if (!BG_ReadDefinitionText(fileName, buffer, length, "FLAMETABLEFILE", text, sizeof(text), "flametable file"))
        return false;
    std::memset(table, 0, sizeof(*table));
    // There is no handler for special types, hence the limit to the base field types: a flame
    // table field of another type would have nothing to parse it.
    return ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(table), flameTableFields, flameTableFieldCount, text,
                                     CSPFT_NUM_BASE_FIELD_TYPES, nullptr, BG_SetConfigStringField);
}

// Neither clears the record nor sets its name; the caller prepares both. A false result can still
// come with fields filled in.
bool BG_ParseAttachmentFromString(WeaponAttachment *attachment, const char *configString)
{
    const bool parsed =
        ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(attachment), attachmentFields, attachmentFieldCount,
                                  configString, AFT_NUM_FIELD_TYPES, BG_ParseAttachmentSpecificFieldType,
                                  BG_SetConfigStringField);
    // The fields that did parse are kept even when another failed: they are checked either way.
    BG_CheckAttachmentValues(attachment, configString);
    return parsed;
}

// The caller prepares the rest of the record, as nothing is cleared here. Unlike for an
// attachment, the values are checked only if the whole parse succeeded.
bool BG_ParseAttachmentUniqueFromString(WeaponAttachmentUniqueFull *full, const char *configString)
{
    WeaponAttachmentUnique &unique = full->attachment;
    // These point into the same full record and must be set before the parse, because the hide tag
    // handler writes through the pointer. The full record has to stay where it is for as long as
    // the unique is used.
    unique.szXAnims = full->szXAnims;
    unique.hideTags = full->hideTags;
    unique.locationDamageMultipliers = full->locationDamageMultipliers;
    if (!ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(full), attachmentUniqueFields,
                                   attachmentUniqueFieldCount, configString, AUFT_NUM_FIELD_TYPES,
                                   BG_ParseAttachmentUniqueSpecificFieldType, BG_SetConfigStringField))
        return false;
    BG_CheckAttachmentUniqueValues(full, configString);
    return true;
}

// Reports the size of some of the static tables to the memory tracking. For the name lists sizeof
// covers the array of pointers, not the characters they point to. Parsing doesn't depend on this
// call.
void BG_TrackWeaponFieldTables()
{
    track_static_alloc(szWeapOverlayReticleNames, sizeof(szWeapOverlayReticleNames), "szWeapOverlayReticleNames",
                       TRACK_MISC);
    track_static_alloc(szWeapStanceNames, sizeof(szWeapStanceNames), "szWeapStanceNames", TRACK_MISC);
    // The size is worked out from the field count, and the cast is needed because the table is
    // const.
    track_static_alloc(const_cast<cspField_t *>(weaponDefFields), weaponDefFieldCount * sizeof(cspField_t),
                       "weaponDefFields", TRACK_MISC);
    track_static_alloc(penetrateTypeNames, sizeof(penetrateTypeNames), "penetrateTypeNames", TRACK_MISC);
    track_static_alloc(szWeapTypeNames, sizeof(szWeapTypeNames), "szWeapTypeNames", TRACK_MISC);
    track_static_alloc(szWeapClassNames, sizeof(szWeapClassNames), "szWeapClassNames", TRACK_MISC);
    track_static_alloc(g_playerAnimTypeNames, sizeof(g_playerAnimTypeNames), "g_playerAnimTypeNames", TRACK_MISC);
    track_static_alloc(szWeapInventoryTypeNames, sizeof(szWeapInventoryTypeNames), "szWeapInventoryTypeNames",
                       TRACK_MISC);
}
