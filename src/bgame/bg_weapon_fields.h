#pragma once
// Weapon, flame-table, attachment and unique-attachment definitions from text: the field tables,
// the kinds only weapons have, and the checks and derived values that follow a parse.
#include <cstdint>

#include "bgame/bg_weapons_def.h"
#include "universal/com_configstrings.h"

// Weapon kinds beyond the common ones.
enum weapFieldType_t : int {
    WFT_WEAPONTYPE = 18,
    WFT_WEAPONCLASS = 19,
    WFT_OVERLAYRETICLE = 20,
    WFT_PENETRATE_TYPE = 21,
    WFT_IMPACT_TYPE = 22,
    WFT_STANCE = 23,
    WFT_PROJ_EXPLOSION = 24,
    WFT_OFFHAND_CLASS = 25,
    WFT_OFFHAND_SLOT = 26,
    WFT_ANIMTYPE = 27,
    WFT_ACTIVE_RETICLE_TYPE = 28,
    WFT_GUIDED_MISSILE_TYPE = 29,
    WFT_BOUNCE_SOUND = 30,
    WFT_STICKINESS = 31,
    WFT_ROTATETYPE = 32,
    WFT_OVERLAYINTERFACE = 33,
    WFT_INVENTORYTYPE = 34,
    WFT_FIRETYPE = 35,
    WFT_CLIPTYPE = 36,
    WFT_AMMOCOUNTER_CLIPTYPE = 37,
    WFT_ICONRATIO_HUD = 38,
    WFT_ICONRATIO_AMMOCOUNTER = 39,
    WFT_ICONRATIO_KILL = 40,
    WFT_ICONRATIO_DPAD = 41,
    WFT_ICONRATIO_INDICATOR = 42,
    WFT_BARRELTYPE = 43,
    WFT_HIDETAGS = 44,
    WFT_EXPLOSION_TAG = 45,
    WFT_NOTETRACKSOUNDMAP = 46,
    WFT_CAMO = 47,
    // An integer of which the one-byte flag field keeps the low byte.
    WFT_BYTE_FLAG = 48,
    WFT_NUM_FIELD_TYPES = 49,
};

enum attachFieldType_t : int {
    AFT_ATTACHMENTTYPE = 18,
    AFT_PENETRATE_TYPE = 23,
    AFT_FIRETYPE = 24,
    AFT_NUM_FIELD_TYPES = 25,
};

enum attachUniqueFieldType_t : int {
    AUFT_ATTACHMENTTYPE = 18,
    AUFT_HIDETAGS = 19,
    AUFT_OVERLAYRETICLE = 20,
    AUFT_CAMO = 21,
    AUFT_NUM_FIELD_TYPES = 22,
};

enum : int {
    WEAPINVENTORY_COUNT = 6,
    WEAPON_FILE_BUFFER_SIZE = 20480,
    FLAMETABLE_FILE_BUFFER_SIZE = 10240,
    MAX_PLAYER_ANIM_TYPES = 32,
    NOTETRACK_KEY_MAX = 63,
    // Counts up to this keep their products (maxAmmo x clipSize, dropAmmoMax x clipSize) in 32 bits.
    WEAPON_MAX_COUNT = 32767,
    // An hour: times a few of which are summed stay far inside 32 bits.
    WEAPON_MAX_TIME_MS = 3600000,
};

extern const cspField_t weaponDefFields[];
extern const int weaponDefFieldCount;
extern const cspField_t flameTableFields[];
extern const int flameTableFieldCount;
extern const cspField_t attachmentFields[];
extern const int attachmentFieldCount;
extern const cspField_t attachmentUniqueFields[];
extern const int attachmentUniqueFieldCount;

// The player animation types the weapon loader reads; kind 27 matches against them.
extern const char *g_playerAnimTypeNames[MAX_PLAYER_ANIM_TYPES];
extern int g_playerAnimTypeNamesCount;
// The index of a player anim type name (case-insensitive), -1 when the list has none.
int BG_FindPlayerAnimType(const char *name);

const char *BG_GetWeaponTypeName(int type);
const char *BG_GetWeaponClassName(int weapClass);
const char *BG_GetWeaponInventoryTypeName(int type);
// The position of value in the overlay-reticle, penetrate-type and fire-type lists, -1 when none.
int BG_FindWeaponFireType(const char *value);

// Kind 0 of the definition tables: a copy in permanent hunk memory, "" for an empty text.
void BG_SetConfigStringField(const char **field, const char *value);
bool BG_ParseWeaponDefSpecificFieldType(uint8_t *record, const char *value, int fieldType, int offset);
bool BG_ParseAttachmentSpecificFieldType(uint8_t *record, const char *value, int fieldType, int offset);
bool BG_ParseAttachmentUniqueSpecificFieldType(uint8_t *record, const char *value, int fieldType, int offset);

// Points every array of the block at its storage and every text field at "".
void BG_InitWeaponFullDef(WeaponFullDef *full);
// Parses a configuration string into a block made by BG_InitWeaponFullDef and runs the checks
// and derived values; false when a field failed. Data faults raise ERR_DROP.
bool BG_ParseWeaponDefFromString(WeaponFullDef *full, const char *name, const char *configString);
// A weapon file read into memory: "WEAPONFILE" and a configuration string. Refusals print the
// loader's warnings and give false.
bool BG_ParseWeaponFileBuffer(WeaponFullDef *full, const char *fileName, const char *buffer, int length);
// The configuration string of a weapon file read into memory (textSize bytes with its zero).
bool BG_ReadWeaponFileText(const char *fileName, const char *buffer, int length, char *text, int textSize);
// A flame-table file read into memory: "FLAMETABLEFILE" and a configuration string.
bool BG_ParseFlameTableFileBuffer(flameTable *table, const char *fileName, const char *buffer, int length);
bool BG_ParseAttachmentFromString(WeaponAttachment *attachment, const char *configString);
bool BG_ParseAttachmentUniqueFromString(WeaponAttachmentUniqueFull *full, const char *configString);
// The times and counts configString gave a parsed weapon, against what the weapon code takes:
// ERR_DROP naming the field for one out of range. The parses run it (the attachment parses their
// own, with the attachment scales); a live update runs it on its copy.
void BG_CheckWeaponFullDefValues(const WeaponFullDef *full, const char *configString);
// The scales of a registering weapon's attachment records, which the accessors multiply the
// weapon's values by: ERR_DROP naming the field for one at 0 or below (the move speed scale below
// 0), whatever the records came from.
void BG_CheckWeaponAttachmentScales(const WeaponVariantDef *variant);
// After a live update of a parsed definition: the aim transition rates again and the damage-range
// checks.
void BG_RefreshUpdatedWeaponDef(WeaponVariantDef *variant);
// Registers the static weapon tables with memory tracking.
void BG_TrackWeaponFieldTables();
