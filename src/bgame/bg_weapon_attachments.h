/*
 * Declares the lookups that turn attachment names, table rows and weapon values into one another.
 * BG_LoadAttachmentTable reads the rows that the entry and option getters report, so it has to
 * come first. Two kinds of number pass through these calls and must not be mixed: an eAttachment
 * type, and a position in the loaded table, whose entry gives its type in attachmentIndex.
 */
#pragma once
// Attachment types, "mp/attachmenttable.csv" with compatibility and the weapon options, the repair
// of attachment combinations, and the choice of a weapon's unique attachments and animations.
#include <cstdint>

#include "bgame/bg_weapon_value.h"

struct WeaponAttachment;
struct WeaponAttachmentUnique;
struct WeaponVariantDef;

// The types run from 0 to 29, so one bit for each fits a 32-bit mask. ATTACHMENT_INVALID has the
// count's value, 30, one past the last type: a name lookup's result has to be tested against it
// before it is stored or used as an index.
enum eAttachment : int {
    ATTACHMENT_NONE = 0,
    ATTACHMENT_ACOG = 1,
    ATTACHMENT_GL = 11,
    ATTACHMENT_GRIP = 12,
    ATTACHMENT_SILENCER = 23,
    ATTACHMENT_STACKFIRE = 24,
    ATTACHMENT_TYPE_COUNT = 30,
    ATTACHMENT_INVALID = ATTACHMENT_TYPE_COUNT,
};

enum eAttachmentPoint : int {
    ATTACHMENT_POINT_NONE = 0,
    ATTACHMENT_POINT_TOP = 1,
    ATTACHMENT_POINT_COUNT = 6,
};

enum eWeaponOptionGroup : int {
    WEAPONOPTION_GROUP_CAMO = 0,
    WEAPONOPTION_GROUP_TAG = 1,
    WEAPONOPTION_GROUP_EMBLEM = 2,
    WEAPONOPTION_GROUP_RETICLE = 3,
    WEAPONOPTION_GROUP_LENS = 4,
    WEAPONOPTION_GROUP_RETICLE_COLOR = 5,
    WEAPONOPTION_GROUP_COUNT = 6,
};

enum : int {
    MAX_WEAPON_OPTIONS = 72,
    NUM_WEAP_ANIMS = 88,
    WEAP_ANIM_FIRST_RAISE = 24,
};

// The values a table row gives an attachment or a weapon option.
struct AttachmentTableValues {
    const char *displayName;
    const char *referenceName;
    const char *pointOrGroup;
    const char *image;
    const char *description;
    uint8_t allocation;
    uint8_t value5;
    uint8_t unlockLevel;
    // A byte of 133 (0x85) holds prestige level 5 with the flag set. The level has to be masked
    // with 127 before it is compared, or a set flag adds 128 to it.
    uint8_t unlockPLevelAndFlag; // bits 0-6 the prestige level, bit 7 the flag
    int32_t referenceHash;
};

struct AttachmentTableEntry {
    int attachmentIndex;
    int attachPoint;
    AttachmentTableValues values;
    uint64_t compatibleMask;
    bool isValid;
};

struct WeaponOptionEntry {
    uint16_t entryNumber;
    uint16_t groupIndex;
    int group;
    AttachmentTableValues values;
    bool isValid;
};

const char *BG_GetAttachmentName(int attachment);
int BG_GetAttachmentIndexFromName(const char *name);
int BG_GetAttachmentPointFromName(const char *name);
int BG_GetAttachmentPoint(int attachment);

// Reads "mp/attachmenttable.csv"; a missing table raises ERR_DROP.
void BG_LoadAttachmentTable();
int BG_GetNumAttachmentEntries();
const AttachmentTableEntry *BG_GetAttachmentEntry(int position);
const char *BG_GetAttachmentDisplayName(int position);
const char *BG_GetAttachmentReferenceName(int position);
const char *BG_GetAttachmentImage(int position);
const char *BG_GetAttachmentDesc(int position);
int BG_GetAttachmentAllocation(int position);
uint64_t BG_GetAttachmentCompatibleAttachmentsBitMask(int position);
bool BG_AttachmentsAreCompatible(int a, int b);

int BG_GetNumWeaponOptions();
const char *BG_GetWeaponOptionName(int option);
const char *BG_GetWeaponOptionReferenceName(int option);
const char *BG_GetWeaponOptionImage(int option);
int BG_GetWeaponOptionGroup(int option);
int BG_GetWeaponOptionGroupIndex(int option);
int BG_GetWeaponOptionUnlockLevel(int option);
int BG_GetWeaponOptionUnlockPLevel(int option);
int BG_GetWeaponOptionFlag(int option);
int BG_GetWeaponOptionForGroupIndex(int group, int index);
int BG_GetWeaponOptionFromName(const char *name);

// Takes a pointer because the repair changes the caller's weapon value; the functions below get a
// copy of it.
void BG_SanitizeWeaponAttachments(Weapon *weapon);
bool BG_WeaponHasAttachment(Weapon weapon, int attachment);
bool BG_HasAttachmentTable(const WeaponVariantDef *variant);
// An array parameter is a plain pointer in C++, so the 3 is not enforced by the compiler: the
// caller has to pass room for three pointers.
void BG_GetWeaponAttachments(Weapon weapon, WeaponAttachment *attachments[3]);
void BG_GetWeaponAttachmentUniques(Weapon weapon, WeaponAttachmentUnique *uniques[3]);
WeaponAttachmentUnique *BG_GetAttachmentUnique(Weapon weapon, int slot);
int BG_GetAttachmentUniqueIndex(Weapon weapon, const WeaponVariantDef *variant, int attachment);
bool BG_IsAttachmentUniqueOverridingAnimation(const WeaponAttachmentUnique *unique, int animation);
const char *BG_GetWeaponAnim(Weapon weapon, const WeaponVariantDef *variant, int animation, int adsAttachment);
