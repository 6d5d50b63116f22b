/*
 * Turns the rows of mp/attachmenttable.csv into two static tables, attachments and weapon options,
 * and answers queries about them and about the attachments packed in a Weapon value.
 * BG_LoadAttachmentTable has to run before the table queries: it reads attachment rows, makes
 * their compatibility masks mutual, then reads the options and indexes them by group. Until then
 * the counts are zero and those queries give their not-found results. The later functions match a
 * weapon's three attachment fields with its variant's arrays. An attachment number indexes names,
 * masks and variant arrays, while a position indexes loaded entries, and the two can differ.
 */
#include "bgame/bg_weapon_attachments.h"

#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "client/cl_challenges.h"
#include "game/g_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/com_stringtable.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

// The place in this list is the attachment number, which is also the bit in compatibility masks
// and the value expected in the table's number column. Inserting a name shifts the numbers after
// it, so the table has to change with it. "none" is 0 and "vzoom" is 29, which leaves 30 as the
// first number without a name.
static const char *const s_attachmentNames[ATTACHMENT_TYPE_COUNT] = {
    "none",      "acog",       "dualclip",   "dualoptic", "dw",          "extbarrel", "extclip",   "extramags",
    "fastads",   "fastreload", "fmj",        "gl",        "grip",        "holo",      "ir",        "is",
    "longbreath", "mk",        "mms",        "rangefinder", "reflex",    "rf",        "sf",        "silencer",
    "stackfire", "stalker",    "steadyaim",  "swayreduc", "tacknife",    "vzoom",
};

static const char *const s_attachmentPointNames[ATTACHMENT_POINT_COUNT] = {
    "none", "top", "bottom", "trigger", "muzzle", "gunperk",
};

static const char *const s_weaponOptionGroupNames[WEAPONOPTION_GROUP_COUNT] = {
    "camo", "tag", "emblem", "reticle", "lens", "reticle_color",
};

static const char *const ATTACHMENT_TABLE_NAME = "mp/attachmenttable.csv";

// Attachment rows and weapon option rows share these columns. The point column holds an attach
// point name in the former and an option group name in the latter.
enum : int {
    ATTACHMENTTABLE_NUMBER = 0,
    ATTACHMENTTABLE_POINT = 1,
    ATTACHMENTTABLE_KIND = 2,
    ATTACHMENTTABLE_DISPLAYNAME = 3,
    ATTACHMENTTABLE_REFERENCE = 4,
    ATTACHMENTTABLE_VALUE5 = 5,
    ATTACHMENTTABLE_IMAGE = 6,
    ATTACHMENTTABLE_DESCRIPTION = 7,
    ATTACHMENTTABLE_COMPATIBLE = 11,
    ATTACHMENTTABLE_ALLOCATION = 12,
    ATTACHMENTTABLE_UNLOCK_LEVEL = 13,
    ATTACHMENTTABLE_UNLOCK_PLEVEL = 14,
    ATTACHMENTTABLE_FLAG = 18,
};

static int32_t s_attachmentNameHashes[ATTACHMENT_TYPE_COUNT];
static bool s_attachmentNameHashesBuilt;
// Filled without gaps from the front. A rejected row takes no place, so if the row for number 3 is
// refused, number 4 lands at position 3; search by attachmentIndex when starting from a number.
static AttachmentTableEntry s_attachmentEntries[ATTACHMENT_TYPE_COUNT];
static int s_attachmentEntryCount;
static WeaponOptionEntry s_weaponTableWeaponOptions[MAX_WEAPON_OPTIONS];
static int s_weaponOptionCount;
// Maps a group and an index within it to an option number, the reverse of an entry's group and
// groupIndex. Slots at or past the group's count are stale or unset.
static uint16_t s_weaponOptionGroupEntries[WEAPONOPTION_GROUP_COUNT][MAX_WEAPON_OPTIONS];
static int s_weaponOptionGroupCounts[WEAPONOPTION_GROUP_COUNT];

// Ignores case, so names that differ in case alone share a hash. Stored hashes and looked-up
// hashes must both come from here to be comparable.
static int32_t BG_HashName(const char *name)
{
    return static_cast<int32_t>(Com_HashStringNoCase(name, 0));
}

// Runs its loop once and then returns early, since the name list is constant. It also checks what
// lookups depend on: two names with one hash would make the later one unreachable.
static void BG_BuildAttachmentNameHashes()
{
    if (s_attachmentNameHashesBuilt)
        return;
    for (int i = 0; i < ATTACHMENT_TYPE_COUNT; ++i) {
        s_attachmentNameHashes[i] = BG_HashName(s_attachmentNames[i]);
        for (int j = 0; j < i; ++j)
            ASSERT_MSG(s_attachmentNameHashes[j] != s_attachmentNameHashes[i],
                       "attachment hashes not unique for attachment %s", s_attachmentNames[i]);
        // Starts at the pair 1 and 2 because "none" holds place 0 outside the alphabetical order.
        if (i > 1)
            ASSERT_MSG(I_strcmp(s_attachmentNames[i - 1], s_attachmentNames[i]) < 0,
                       "attachments not in alphabetical order for attachment %s", s_attachmentNames[i]);
    }
    s_attachmentNameHashesBuilt = true;
}

// Builds the hashes on first use, so it works before the table is loaded. It compares hashes
// alone; a caller that needs certainty about the name has to compare the text too, as
// BG_GetAttachmentIndexFromName does.
static int BG_GetAttachmentIndexFromHash(int32_t hash)
{
    BG_BuildAttachmentNameHashes();
    for (int i = 0; i < ATTACHMENT_TYPE_COUNT; ++i) {
        if (s_attachmentNameHashes[i] == hash)
            return i;
    }
    return ATTACHMENT_INVALID;
}

const char *BG_GetAttachmentName(int attachment)
{
    // The range includes ATTACHMENT_TYPE_COUNT itself, so the invalid number may be passed and
    // yields null instead of a name.
    ASSERT_MSG(attachment >= 0 && attachment < ATTACHMENT_TYPE_COUNT + 1,
               "index doesn't index ATTACHMENT_TYPE_COUNT + 1\n\t%i not in [0, %i)", attachment,
               ATTACHMENT_TYPE_COUNT + 1);
    return attachment < ATTACHMENT_TYPE_COUNT ? s_attachmentNames[attachment] : nullptr;
}

int BG_GetAttachmentIndexFromName(const char *name)
{
    if (!name || !*name)
        return ATTACHMENT_INVALID;
    // A hash match stands only when the name itself matches: another name with the same hash is no attachment.
    const int attachment = BG_GetAttachmentIndexFromHash(BG_HashName(name));
    if (attachment != ATTACHMENT_INVALID && I_stricmp(name, s_attachmentNames[attachment]))
        return ATTACHMENT_INVALID;
    return attachment;
}

// Compares with case, unlike the attachment and option group lookups: "Top" is not found while
// "top" gives 1. A null, empty or unknown name gives ATTACHMENT_POINT_COUNT.
int BG_GetAttachmentPointFromName(const char *name)
{
    if (!name || !*name)
        return ATTACHMENT_POINT_COUNT;
    for (int i = 0; i < ATTACHMENT_POINT_COUNT; ++i) {
        if (!std::strcmp(name, s_attachmentPointNames[i]))
            return i;
    }
    return ATTACHMENT_POINT_COUNT;
}

// Searches by attachment number, not position. If two loaded rows carry the same number, the first
// one answers.
static const AttachmentTableEntry *BG_FindAttachmentEntry(int attachment)
{
    for (int i = 0; i < s_attachmentEntryCount; ++i) {
        if (s_attachmentEntries[i].isValid && s_attachmentEntries[i].attachmentIndex == attachment)
            return &s_attachmentEntries[i];
    }
    return nullptr;
}

// ATTACHMENT_POINT_COUNT can mean either that the attachment has no loaded entry or that its row
// named an unrecognized point, as such a row is still kept.
int BG_GetAttachmentPoint(int attachment)
{
    const AttachmentTableEntry *entry = BG_FindAttachmentEntry(attachment);
    return entry ? entry->attachPoint : ATTACHMENT_POINT_COUNT;
}

// ---- the table --------------------------------------------------------------------------------

static int BG_CellInt(const StringTable *table, int row, int column)
{
    // An empty or non-numeric cell reads as 0 through atoi.
    return atoi(StringTable_GetColumnValueForRow(table, row, column));
}

// Fills the values common to both kinds of row. The text members are pointers, not copies, so the
// strings they point to must stay loaded as long as the entries are used.
static void BG_ReadTableValues(const StringTable *table, int row, AttachmentTableValues *values)
{
    values->displayName = StringTable_GetColumnValueForRow(table, row, ATTACHMENTTABLE_DISPLAYNAME);
    values->referenceName = StringTable_GetColumnValueForRow(table, row, ATTACHMENTTABLE_REFERENCE);
    values->pointOrGroup = StringTable_GetColumnValueForRow(table, row, ATTACHMENTTABLE_POINT);
    values->image = StringTable_GetColumnValueForRow(table, row, ATTACHMENTTABLE_IMAGE);
    values->description = StringTable_GetColumnValueForRow(table, row, ATTACHMENTTABLE_DESCRIPTION);
    // The numeric members hold 8 bits, so these cells need to stay within 0 to 255; 300 would be
    // stored as 44.
    values->allocation = static_cast<uint8_t>(BG_CellInt(table, row, ATTACHMENTTABLE_ALLOCATION));
    values->value5 = static_cast<uint8_t>(BG_CellInt(table, row, ATTACHMENTTABLE_VALUE5));
    values->unlockLevel = static_cast<uint8_t>(BG_CellInt(table, row, ATTACHMENTTABLE_UNLOCK_LEVEL));
    // Packs two cells into one byte: the low 7 bits hold the level in two's complement, from -64
    // to 63, and the top bit holds the flag. A level of -1 with flag 1 becomes 0x7F | 0x80 = 0xFF,
    // which BG_GetWeaponOptionUnlockPLevel and BG_GetWeaponOptionFlag take apart again.
    values->unlockPLevelAndFlag = static_cast<uint8_t>((BG_CellInt(table, row, ATTACHMENTTABLE_UNLOCK_PLEVEL) & 0x7F) |
                                                       ((BG_CellInt(table, row, ATTACHMENTTABLE_FLAG) & 1) << 7));
    values->referenceHash = BG_HashName(values->referenceName);
}

// Builds a mask with bit n set for each listed attachment number n, so a cell naming "acog" and
// "reflex" gives bits 1 and 20. An empty cell gives 0, which is compatible with no other
// attachment.
static uint64_t BG_ParseCompatibleAttachments(const char *text)
{
    uint64_t mask = 0;
    Com_BeginParseSession("compatibleAttachments");
    const char *cursor = text;
    for (;;) {
        const char *token = Com_ParseOnLine(&cursor);
        if (!token || !*token)
            break;
        int attachment = BG_GetAttachmentIndexFromHash(BG_HashName(token));
        if (attachment == ATTACHMENT_INVALID)
            Com_PrintError(CON_CHANNEL_SYSTEM, "Invalid attachment name '%s' in table '%s'", token,
                           ATTACHMENT_TABLE_NAME);
        // The shift is done in 64 bits to match the mask type. An unknown name has been reported
        // by now and sets the bit of ATTACHMENT_INVALID, a number BG_AttachmentsAreCompatible
        // refuses before it looks at masks.
        mask |= 1ull << attachment;
    }
    Com_EndParseSession();
    return mask;
}

// Reads one "attachment" row into the next entry; a faulty row is reported and left out.
static void BG_ReadAttachmentRow(const StringTable *table, int row)
{
    // Works directly in the next free slot. The count moves on at the very end, so after an early
    // return the next row overwrites whatever was written here. The caller makes sure a slot is
    // left.
    AttachmentTableEntry *entry = &s_attachmentEntries[s_attachmentEntryCount];
    BG_ReadTableValues(table, row, &entry->values);
    if (!*entry->values.referenceName) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "missing reference in attachmenttable.csv displayname %s\n",
                       entry->values.displayName);
        return;
    }
    entry->attachmentIndex = BG_GetAttachmentIndexFromHash(entry->values.referenceHash);
    // The number cell must agree with the place of the name in s_attachmentNames, because masks
    // and packed weapon fields use that number. For "reflex" the cell has to say 20.
    if (entry->attachmentIndex != BG_CellInt(table, row, ATTACHMENTTABLE_NUMBER)) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "attachment ordering in attachmenttable.csv is incorrect - attachment %s\n",
                       entry->values.referenceName);
        entry->isValid = false;
        return;
    }
    // An unknown name gets the "invalid" number, which a row numbered 30 matches: no name has it.
    if (entry->attachmentIndex == ATTACHMENT_INVALID) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Unknown attachment '%s' in %s row %i.\n", entry->values.referenceName,
                       ATTACHMENT_TABLE_NAME, row);
        entry->isValid = false;
        return;
    }
    const char *pointName = entry->values.pointOrGroup;
    entry->attachPoint = BG_GetAttachmentPointFromName(pointName);
    // An unknown point name is a warning, not a rejection: the entry stays valid with attachPoint
    // at ATTACHMENT_POINT_COUNT and keeps the table's own text.
    if (entry->attachPoint == ATTACHMENT_POINT_COUNT)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Unrecognized attachpoint name '%s' in %s row %i.\n", pointName,
                         ATTACHMENT_TABLE_NAME, row);
    else
        entry->values.pointOrGroup = s_attachmentPointNames[entry->attachPoint];
    // From here the name is the constant from the list, so it has the list's spelling and no
    // longer points at the table's text.
    entry->values.referenceName = s_attachmentNames[entry->attachmentIndex];
    entry->compatibleMask =
        BG_ParseCompatibleAttachments(StringTable_GetColumnValueForRow(table, row, ATTACHMENTTABLE_COMPATIBLE));
    entry->isValid = true;
    ++s_attachmentEntryCount;
}

// A pair listed by one side only is reported and counts as incompatible.
static void BG_CheckCompatibilitySymmetry()
{
    // Needs all attachment entries loaded, since each mask is compared with the others. Both
    // orders of a pair are visited, so testing one direction per step is enough. If "acog" lists
    // "reflex" but not the reverse, bit 20 is cleared from acog's mask and reflex's stays as it
    // was.
    for (int a = 0; a < s_attachmentEntryCount; ++a) {
        for (int b = 0; b < s_attachmentEntryCount; ++b) {
            AttachmentTableEntry &first = s_attachmentEntries[a];
            AttachmentTableEntry &second = s_attachmentEntries[b];
            const uint64_t firstBit = 1ull << first.attachmentIndex;
            const uint64_t secondBit = 1ull << second.attachmentIndex;
            if ((first.compatibleMask & secondBit) && !(second.compatibleMask & firstBit)) {
                Com_PrintError(CON_CHANNEL_SYSTEM, "compatable attachments don't match for attachments %s %s\n",
                               first.values.referenceName, second.values.referenceName);
                first.compatibleMask &= ~secondBit;
            }
        }
    }
}

static int BG_FindWeaponOptionGroup(const char *name)
{
    for (int i = 0; i < WEAPONOPTION_GROUP_COUNT; ++i) {
        if (!I_stricmp(name, s_weaponOptionGroupNames[i]))
            return i;
    }
    return WEAPONOPTION_GROUP_COUNT;
}

static bool BG_WeaponOptionNameTaken(const char *referenceName)
{
    for (int i = 0; i < s_weaponOptionCount; ++i) {
        if (!I_stricmp(s_weaponTableWeaponOptions[i].values.referenceName, referenceName))
            return true;
    }
    return false;
}

// Options are numbered by their place in the table, so the number cell must equal the count so
// far. A row refused for its number or a duplicate name does not advance the count: if row 5 is a
// duplicate, row 6 arrives while 5 is still expected and is refused as well.
static void BG_ReadWeaponOptionRow(const StringTable *table, int row)
{
    WeaponOptionEntry *entry = &s_weaponTableWeaponOptions[s_weaponOptionCount];
    // The slot may hold a refused row or data from an earlier load, so it is cleared before use.
    std::memset(entry, 0, sizeof(*entry));
    BG_ReadTableValues(table, row, &entry->values);
    if (BG_CellInt(table, row, ATTACHMENTTABLE_NUMBER) != s_weaponOptionCount) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Weapon option ordering in attachmenttable.csv is incorrect for option %s\n",
                       entry->values.referenceName);
        return;
    }
    // Looks at entries below the count, so the new row, already written at the count, is not
    // compared with itself.
    if (BG_WeaponOptionNameTaken(entry->values.referenceName)) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Duplicate Weapon option in attachmenttable.csv for option %s\n",
                       entry->values.referenceName);
        return;
    }
    entry->entryNumber = static_cast<uint16_t>(s_weaponOptionCount);
    entry->group = BG_FindWeaponOptionGroup(entry->values.pointOrGroup);
    if (entry->group == WEAPONOPTION_GROUP_COUNT)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Unrecognized weaponoption name '%s' in %s row %i.\n",
                         entry->values.referenceName, ATTACHMENT_TABLE_NAME, row);
    // An option with an unknown group keeps its number and advances the count, so the rows after
    // it still match; it is marked invalid and stays out of the group lists.
    entry->isValid = entry->group != WEAPONOPTION_GROUP_COUNT;
    ++s_weaponOptionCount;
}

// Numbers the valid options within each group in table order. If options 0, 1 and 4 belong to one
// group, they get group indices 0, 1 and 2, and that group's list reads 0, 1, 4.
static void BG_BuildWeaponOptionGroups()
{
    for (int group = 0; group < WEAPONOPTION_GROUP_COUNT; ++group) {
        s_weaponOptionGroupCounts[group] = 0;
        for (int i = 0; i < s_weaponOptionCount; ++i) {
            WeaponOptionEntry &entry = s_weaponTableWeaponOptions[i];
            if (!entry.isValid || entry.group != group)
                continue;
            entry.groupIndex = static_cast<uint16_t>(s_weaponOptionGroupCounts[group]);
            s_weaponOptionGroupEntries[group][s_weaponOptionGroupCounts[group]++] = entry.entryNumber;
        }
    }
}

// Safe to call again for a reload, because the counts are reset before anything else. When
// G_IsConnectingPaths is true it stops after that reset, leaving both tables empty.
void BG_LoadAttachmentTable()
{
    s_attachmentEntryCount = 0;
    s_weaponOptionCount = 0;
    std::memset(s_weaponOptionGroupCounts, 0, sizeof(s_weaponOptionGroupCounts));
    if (G_IsConnectingPaths())
        return;
    BG_BuildAttachmentNameHashes();
    const StringTable *table = nullptr;
    StringTable_GetAsset(ATTACHMENT_TABLE_NAME, &table);
    // The loops below use the table pointer unchecked, so they rely on Com_Error with ERR_DROP not
    // returning here.
    if (!table || !table->columnCount || !table->rowCount)
        Com_Error(ERR_DROP, "Couldn't load file or file is invalid '%s'", ATTACHMENT_TABLE_NAME);
    for (int row = 0; row < table->rowCount; ++row) {
        const char *kind = StringTable_GetColumnValueForRow(table, row, ATTACHMENTTABLE_KIND);
        if (!I_stricmp(kind, "attachment")) {
            // Stops before a row could be written past the end of s_attachmentEntries; further
            // attachment rows are ignored.
            if (s_attachmentEntryCount == ATTACHMENT_TYPE_COUNT)
                break;
            BG_ReadAttachmentRow(table, row);
        }
    }
    // Has to follow the whole attachment pass, because a row can name attachments whose own rows
    // come later.
    BG_CheckCompatibilitySymmetry();
    for (int row = 0; row < table->rowCount; ++row) {
        const char *kind = StringTable_GetColumnValueForRow(table, row, ATTACHMENTTABLE_KIND);
        if (!I_stricmp(kind, "weaponoption")) {
            if (s_weaponOptionCount == MAX_WEAPON_OPTIONS)
                break;
            BG_ReadWeaponOptionRow(table, row);
        }
    }
    // Comes last because the group lists are built from the finished option entries, and the
    // option getters count on the group totals set here.
    BG_BuildWeaponOptionGroups();
}

int BG_GetNumAttachmentEntries()
{
    return s_attachmentEntryCount;
}

const AttachmentTableEntry *BG_GetAttachmentEntry(int position)
{
    // Checks against the size of the array, not the number of loaded entries. Callers have to stay
    // below BG_GetNumAttachmentEntries or test isValid, as BG_ValidAttachmentEntry does.
    ASSERT_MSG(position >= 0 && position < ATTACHMENT_TYPE_COUNT,
               "index doesn't index ATTACHMENT_TYPE_COUNT\n\t%i not in [0, %i)", position, ATTACHMENT_TYPE_COUNT);
    return &s_attachmentEntries[position];
}

// Common gate for the getters below, which take a position rather than an attachment number. Null
// here becomes their default: null for texts, 0 for the allocation and the mask.
static const AttachmentTableEntry *BG_ValidAttachmentEntry(int position)
{
    if (position < 0 || position >= s_attachmentEntryCount || position >= ATTACHMENT_TYPE_COUNT)
        return nullptr;
    return s_attachmentEntries[position].isValid ? &s_attachmentEntries[position] : nullptr;
}

const char *BG_GetAttachmentDisplayName(int position)
{
    const AttachmentTableEntry *entry = BG_ValidAttachmentEntry(position);
    return entry ? entry->values.displayName : nullptr;
}

const char *BG_GetAttachmentReferenceName(int position)
{
    const AttachmentTableEntry *entry = BG_ValidAttachmentEntry(position);
    return entry ? entry->values.referenceName : nullptr;
}

const char *BG_GetAttachmentImage(int position)
{
    const AttachmentTableEntry *entry = BG_ValidAttachmentEntry(position);
    return entry ? entry->values.image : nullptr;
}

const char *BG_GetAttachmentDesc(int position)
{
    const AttachmentTableEntry *entry = BG_ValidAttachmentEntry(position);
    return entry ? entry->values.description : nullptr;
}

int BG_GetAttachmentAllocation(int position)
{
    const AttachmentTableEntry *entry = BG_ValidAttachmentEntry(position);
    return entry ? entry->values.allocation : 0;
}

uint64_t BG_GetAttachmentCompatibleAttachmentsBitMask(int position)
{
    const AttachmentTableEntry *entry = BG_ValidAttachmentEntry(position);
    return entry ? entry->compatibleMask : 0;
}

// The order of the tests matters: invalid paired with none is false, while none paired with a real
// number is true even if that number has no entry. Two real attachments both need an entry and
// must list each other, so an attachment paired with itself passes only if its own row lists it.
bool BG_AttachmentsAreCompatible(int a, int b)
{
    if (a == ATTACHMENT_INVALID || b == ATTACHMENT_INVALID)
        return false;
    if (a == ATTACHMENT_NONE || b == ATTACHMENT_NONE)
        return true;
    const AttachmentTableEntry *first = BG_FindAttachmentEntry(a);
    const AttachmentTableEntry *second = BG_FindAttachmentEntry(b);
    if (!first || !second)
        return false;
    return (first->compatibleMask & (1ull << b)) && (second->compatibleMask & (1ull << a));
}

// ---- weapon options ---------------------------------------------------------------------------

static int BG_WeaponOptionTotal()
{
    int total = 0;
    for (int count : s_weaponOptionGroupCounts)
        total += count;
    return total;
}

static const WeaponOptionEntry *BG_ValidWeaponOption(int option)
{
    if (option < 0 || option >= BG_WeaponOptionTotal() || option >= s_weaponOptionCount)
        return nullptr;
    return s_weaponTableWeaponOptions[option].isValid ? &s_weaponTableWeaponOptions[option] : nullptr;
}

int BG_GetNumWeaponOptions()
{
    return s_weaponOptionCount;
}

const char *BG_GetWeaponOptionName(int option)
{
    const WeaponOptionEntry *entry = BG_ValidWeaponOption(option);
    return entry ? entry->values.displayName : nullptr;
}

const char *BG_GetWeaponOptionReferenceName(int option)
{
    const WeaponOptionEntry *entry = BG_ValidWeaponOption(option);
    return entry ? entry->values.referenceName : nullptr;
}

const char *BG_GetWeaponOptionImage(int option)
{
    const WeaponOptionEntry *entry = BG_ValidWeaponOption(option);
    return entry ? entry->values.image : nullptr;
}

int BG_GetWeaponOptionGroup(int option)
{
    const WeaponOptionEntry *entry = BG_ValidWeaponOption(option);
    return entry ? entry->group : WEAPONOPTION_GROUP_COUNT;
}

int BG_GetWeaponOptionGroupIndex(int option)
{
    const WeaponOptionEntry *entry = BG_ValidWeaponOption(option);
    return entry ? entry->groupIndex : -1;
}

// 0 has three sources: the table's own value, an option that is not valid, or the setting that
// unlocks all items.
int BG_GetWeaponOptionUnlockLevel(int option)
{
    const WeaponOptionEntry *entry = BG_ValidWeaponOption(option);
    return entry && !BG_UnlockablesAllItemsUnlocked() ? entry->values.unlockLevel : 0;
}

int BG_GetWeaponOptionUnlockPLevel(int option)
{
    const WeaponOptionEntry *entry = BG_ValidWeaponOption(option);
    if (!entry || BG_UnlockablesAllItemsUnlocked())
        return 0;
    const int level = entry->values.unlockPLevelAndFlag & 0x7F;
    // Restores the sign of the 7-bit level: bit 0x40 marks a negative one. 0x7F gives 127 - 128 =
    // -1, while 0x05 stays 5.
    return level & 0x40 ? level - 0x80 : level;
}

int BG_GetWeaponOptionFlag(int option)
{
    const WeaponOptionEntry *entry = BG_ValidWeaponOption(option);
    return entry ? entry->values.unlockPLevelAndFlag >> 7 : 0;
}

int BG_GetWeaponOptionForGroupIndex(int group, int index)
{
    int count = 0;
    if (group > WEAPONOPTION_GROUP_COUNT - 1 || group < 0)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Unrecognized weapongroup %d\n", group);
    else
        count = s_weaponOptionGroupCounts[group];
    // For an unrecognized group the count is still 0, so any index returns here and the arrays are
    // not read with a bad group.
    if (index < 0 || index >= count)
        return -1;
    return s_weaponOptionGroupEntries[group][index];
}

int BG_GetWeaponOptionFromName(const char *name)
{
    const int32_t hash = BG_HashName(name);
    for (int i = 0; i < s_weaponOptionCount; ++i) {
        const WeaponOptionEntry &entry = s_weaponTableWeaponOptions[i];
        // The hash is a cheap filter ahead of the text comparison, which settles a collision. Both
        // ignore case.
        if (entry.isValid && entry.values.referenceHash == hash && !I_stricmp(entry.values.referenceName, name))
            return i;
    }
    return -1;
}

// ---- a weapon's attachments -------------------------------------------------------------------

// The type of the variant's attachment record for number n; a missing record is the number itself.
static int BG_AttachmentRecordType(const WeaponVariantDef *variant, int attachment)
{
    const WeaponAttachment *record = variant->attachments ? variant->attachments[attachment] : nullptr;
    return record ? record->attachmentType : attachment;
}

// Rewrites the three fields so that no attachment repeats and incompatible ones are dropped, with
// field 1 always kept. It does nothing when the dvar is off or field 1 is empty.
void BG_SanitizeWeaponAttachments(Weapon *weapon)
{
    if (!Dvar_GetBool(tu5_check_unique_attachments_enabled) || !BG_GetWeaponAttachmentField(*weapon, 1))
        return;
    int a1 = BG_GetWeaponAttachmentField(*weapon, 1);
    int a2 = BG_GetWeaponAttachmentField(*weapon, 2);
    int a3 = BG_GetWeaponAttachmentField(*weapon, 3);
    // Repeats are removed from the back. With 5, 5, 7 the third value moves up to give 5, 7, 0;
    // with 5, 7, 5 the third is cleared, also giving 5, 7, 0.
    if (a2 == a3)
        a3 = 0;
    if (a1 == a3)
        a3 = 0;
    if (a1 == a2) {
        a2 = a3;
        a3 = 0;
    }
    if (a1 && a2) {
        const WeaponVariantDef *variant = BG_GetWeaponVariantDef(*weapon);
        // Compatibility is judged by the type in the variant's record, which may differ from the
        // number in the weapon field.
        const int t1 = BG_AttachmentRecordType(variant, a1);
        const int t2 = BG_AttachmentRecordType(variant, a2);
        // The third is tested before the second can be dropped and has to suit both others. If the
        // first two clash, a third that suits both moves into field 2; a third that clashes with
        // the second goes too, leaving the first alone.
        if (a3) {
            const int t3 = BG_AttachmentRecordType(variant, a3);
            if (!BG_AttachmentsAreCompatible(t3, t2) || !BG_AttachmentsAreCompatible(t3, t1))
                a3 = 0;
        }
        if (!BG_AttachmentsAreCompatible(t1, t2)) {
            a2 = a3;
            a3 = 0;
        }
    }
    *weapon = BG_SetWeaponAttachmentField(*weapon, 1, a1);
    *weapon = BG_SetWeaponAttachmentField(*weapon, 2, a2);
    *weapon = BG_SetWeaponAttachmentField(*weapon, 3, a3);
}

bool BG_WeaponHasAttachment(Weapon weapon, int attachment)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    // The default mask counts just for variants without an attachment table; with one, the
    // weapon's fields alone decide. Asking for 0 is true when one of the fields is empty.
    if (BG_HasAttachmentTable(variant) || !(variant->defaultAttachmentMask & (1u << (attachment % 32)))) {
        for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n) {
            if (BG_GetWeaponAttachmentField(weapon, n) == attachment)
                return true;
        }
        return false;
    }
    return true;
}

bool BG_HasAttachmentTable(const WeaponVariantDef *variant)
{
    // Slot 0, the place of "none", serves as the sign that the variant has a table.
    return variant->attachments && variant->attachments[0];
}

// Numbers 31 to 63 fit the packed field but are no attachment: they read as the invalid one.
static int BG_ClampAttachmentNumber(int attachment)
{
    // 45 becomes 30, so the variant's attachment arrays are indexed up to and including 30 and
    // need that extra slot.
    return attachment > ATTACHMENT_TYPE_COUNT ? ATTACHMENT_TYPE_COUNT : attachment;
}

void BG_GetWeaponAttachments(Weapon weapon, WeaponAttachment *attachments[3])
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n) {
        const int attachment = BG_ClampAttachmentNumber(BG_GetWeaponAttachmentField(weapon, n));
        attachments[n - 1] = attachment && variant->attachments ? variant->attachments[attachment] : nullptr;
    }
}

// Does not check the slot against the array's length. Slot 0 is the base record, the attachment
// numbers follow, and BG_GetAttachmentUniqueIndex can return combination slots from 64 to 94.
static WeaponAttachmentUnique *BG_UniqueAt(const WeaponVariantDef *variant, int slot)
{
    return variant->attachmentUniques ? variant->attachmentUniques[slot] : nullptr;
}

void BG_GetWeaponAttachmentUniques(Weapon weapon, WeaponAttachmentUnique *uniques[3])
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    uniques[0] = uniques[1] = uniques[2] = nullptr;
    const int a1 = BG_ClampAttachmentNumber(BG_GetWeaponAttachmentField(weapon, 1));
    const int a2 = BG_ClampAttachmentNumber(BG_GetWeaponAttachmentField(weapon, 2));
    const int a3 = BG_ClampAttachmentNumber(BG_GetWeaponAttachmentField(weapon, 3));
    WeaponAttachmentUnique *base = BG_UniqueAt(variant, 0);
    // A third attachment first presets the other two places to the base record, and the steps
    // below replace them where those fields are filled. Fields 0, 0, 7 give base, base and record
    // 7, while 5, 0, 0 give record 5 and two nulls. Unlike the others, the third place has no
    // fallback to the base.
    if (a3) {
        uniques[2] = BG_UniqueAt(variant, a3);
        uniques[0] = uniques[1] = base;
    }
    if (a2) {
        WeaponAttachmentUnique *unique = BG_UniqueAt(variant, a2);
        uniques[1] = unique ? unique : base;
    }
    if (a1) {
        WeaponAttachmentUnique *unique = BG_UniqueAt(variant, a1);
        uniques[0] = unique ? unique : base;
    }
}

WeaponAttachmentUnique *BG_GetAttachmentUnique(Weapon weapon, int slot)
{
    return BG_UniqueAt(BG_GetWeaponVariantDef(weapon), slot);
}

// Slots 64 to 94 are 31 in number, so the step limit lets a chain without repeats visit each one.
enum : int {
    COMBO_UNIQUE_FIRST = 64,
    COMBO_UNIQUE_LAST = 94,
    COMBO_CHAIN_MAX_STEPS = 31,
};

// Picks the record that stands for an attachment given what else is fitted. With 5 and 20 fitted,
// a query for 5 follows the chain from record 5: if slot 64 does not list 20 but its link leads to
// slot 70, which does, the result is 70. Without a match the attachment's own number is returned,
// and 0 for no attachment.
int BG_GetAttachmentUniqueIndex(Weapon weapon, const WeaponVariantDef *variant, int attachment)
{
    if (!attachment)
        return 0;
    attachment = BG_ClampAttachmentNumber(attachment);
    const WeaponAttachmentUnique *unique = BG_UniqueAt(variant, attachment);
    if (!unique || !unique->firstComboUniqueIndex)
        return attachment;
    uint32_t others = 0;
    for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n)
        others |= 1u << (BG_GetWeaponAttachmentField(weapon, n) % 32);
    // Removes the attachment itself and bit 0, which empty fields set; otherwise either could
    // match a combination without a second attachment being there.
    others &= ~(1u << (attachment % 32)) & ~1u;
    // Links come from the asset: the chain stays inside the combination slots and cannot loop forever.
    int slot = unique->firstComboUniqueIndex;
    for (int step = 0; step < COMBO_CHAIN_MAX_STEPS; ++step) {
        if (slot < COMBO_UNIQUE_FIRST || slot > COMBO_UNIQUE_LAST)
            break;
        const WeaponAttachmentUnique *combo = BG_UniqueAt(variant, slot);
        if (!combo)
            break;
        // One shared bit is enough, so the order of the chain decides when several combinations
        // would fit.
        if (combo->comboAttachmentMask & others)
            return slot;
        slot = combo->nextComboUniqueIndex;
    }
    return attachment;
}

bool BG_IsAttachmentUniqueOverridingAnimation(const WeaponAttachmentUnique *unique, int animation)
{
    ASSERT(unique);
    ASSERT(animation >= 0 && animation < NUM_WEAP_ANIMS);
    // The flags are spread over 32-bit words: animation 85 is bit 21 of word 2.
    return (unique->animOverrideBits[animation / 32] >> (animation % 32)) & 1;
}

// Chooses among the fitted attachments that override the first raise animation. The first field's
// candidate is taken whatever its priority, and a later one must have a strictly higher priority:
// 3, 3, 5 picks the third, and 3, 3, 2 the first. The variant's own szXAnims is not consulted
// here.
static const char *BG_FirstRaiseAnim(Weapon weapon, const WeaponVariantDef *variant)
{
    const char *result = "";
    int priority = 0;
    for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n) {
        const int attachment = BG_ClampAttachmentNumber(BG_GetWeaponAttachmentField(weapon, n));
        const WeaponAttachmentUnique *unique =
            BG_UniqueAt(variant, BG_GetAttachmentUniqueIndex(weapon, variant, attachment));
        if (!unique || !BG_IsAttachmentUniqueOverridingAnimation(unique, WEAP_ANIM_FIRST_RAISE))
            continue;
        const WeaponAttachment *record = variant->attachments ? variant->attachments[attachment] : nullptr;
        // The records come with the weapon's asset: one missing for the first attachment is skipped.
        if (n == 1 ? !record : !record || record->firstRaisePriority <= priority)
            continue;
        result = unique->szXAnims[WEAP_ANIM_FIRST_RAISE];
        priority = record ? record->firstRaisePriority : priority;
    }
    return result;
}

// Numbers 85 to 87 are also in BG_IsAdsAnim. BG_GetWeaponAnim asks this one first, so for an
// ads-only alternate weapon they come from the variant and no attachment can replace them.
static bool BG_IsAltModeSightAnim(int animation)
{
    return animation == 26 || animation == 27 || (animation >= 85 && animation <= 87);
}

static bool BG_IsAdsAnim(int animation)
{
    return (animation >= 61 && animation <= 64) || (animation >= 85 && animation <= 87);
}

// The first source that applies wins: the first raise rule, the variant's sights for an ads-only
// alternate weapon, the given ads attachment, the fitted attachments in field order, the base
// record, then the variant. The variant must be the weapon's own.
const char *BG_GetWeaponAnim(Weapon weapon, const WeaponVariantDef *variant, int animation, int adsAttachment)
{
    ASSERT(BG_GetWeaponVariantDef(weapon) == variant);
    if (animation == WEAP_ANIM_FIRST_RAISE)
        return BG_FirstRaiseAnim(weapon, variant);
    if (BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_ALTMODE && BG_WeaponAltIsAdsOnly(weapon) &&
        BG_IsAltModeSightAnim(animation))
        return variant->szXAnims[animation];
    // If this attachment does not override the animation, the search goes on with the fitted ones
    // below.
    if (BG_IsAdsAnim(animation) && adsAttachment) {
        const WeaponAttachmentUnique *unique =
            BG_UniqueAt(variant, BG_GetAttachmentUniqueIndex(weapon, variant, adsAttachment));
        if (unique && BG_IsAttachmentUniqueOverridingAnimation(unique, animation))
            return unique->szXAnims[animation];
    }
    for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n) {
        const int slot = BG_GetAttachmentUniqueIndex(weapon, variant, BG_GetWeaponAttachmentField(weapon, n));
        // The first empty field ends the search, so a filled field behind a gap has no say; fields
        // are expected to be filled from the first.
        if (!slot)
            break;
        const WeaponAttachmentUnique *unique = BG_UniqueAt(variant, slot);
        if (unique && BG_IsAttachmentUniqueOverridingAnimation(unique, animation))
            return unique->szXAnims[animation];
    }
    // When a base record exists its entry is used without testing its override bits, and the
    // variant's own list serves just for variants that have none.
    const WeaponAttachmentUnique *base = BG_UniqueAt(variant, 0);
    return base ? base->szXAnims[animation] : variant->szXAnims[animation];
}
