/*
 * Turns console input into calls on the class, item and stats code.
 * BG_UnlockablesRegisterCommandsAndDvars walks two tables, one binding each command name to its
 * handler and one creating the dvars. A handler typically checks the argument count, parses
 * numbers through ReadNumber or ReadClass, and stops before touching the stats when the input is
 * bad. Handlers that work on a whole class fetch a cacRoot, which pairs a DDL state with a stats
 * buffer, and pass it on. The default class, class set and bonus card commands are thin wrappers
 * that pick the parameters of a shared worker.
 */
#include "bgame/bg_unlockable_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "bgame/bg_unlockable_clantags.h"
#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_unlockable_validation.h"
#include "ddl/livestats_storage.h"
#include "game/g_gamerprofile.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"

namespace {

const int CONTROLLER = 0;
// setAllGunXPToMax writes items 0 to 63.
const int MAX_GUN_XP_ITEMS = 64;
// One above 65535, the largest XP a gun level row can hold once ReadGunLevelRow has cast it to
// uint16_t.
const int MAX_GUN_XP = 65536;

void Usage(const char *text)
{
    // The text is passed as an argument and not as the format, so a percent sign in it would print
    // as it stands.
    Com_PrintError(CON_CHANNEL_SERVER, "%s", text);
}

// Decimal text to a number; false for text that is not a whole number.
bool ReadNumber(int arg, int *out)
{
    // Argument 0 is the command's own name, so a command's first parameter is argument 1, and an
    // argument count of 3 means two parameters.
    const char *text = Cmd_Argv(arg);
    char *end = nullptr;
    // strtol reports overflow through errno and does not reset it on success, so a stale ERANGE
    // would make a good number fail.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // An empty argument fails on *text and trailing characters fail on *end: "12" gives 12, while
    // "12x" stops at the x and is refused. ERANGE catches what overflows a long, and the bounds
    // catch what fits a 64-bit long but not an int. The lower bound is a subtraction because
    // 2147483648L does not fit a 32-bit long.
    if (!*text || *end || errno == ERANGE || value < -2147483647L - 1 || value > 2147483647L)
        return false;
    *out = static_cast<int>(value);
    // *out is written only on this path, so after a failure the caller's variable still holds what
    // it held before.
    return true;
}

// Accepts a decimal index from 0 to TOTAL_CLASS_COUNT - 1. The <customclassname> of the usage
// texts is read this way too, as a number. It prints nothing itself, so each caller decides
// whether a bad index deserves a message.
bool ReadClass(int arg, int *classIndex)
{
    return ReadNumber(arg, classIndex) && *classIndex >= 0 && *classIndex < TOTAL_CLASS_COUNT;
}

// Looks the item up by name and reports an unknown one. On failure *item holds a negative number,
// so callers may use it only after a true result.
bool ItemFromName(const char *name, int *item)
{
    *item = BG_UnlockablesGetItemIndexFromName(name);
    if (*item >= 0)
        return true;
    Com_PrintError(CON_CHANNEL_SERVER, "Item %s not found\n", name);
    return false;
}

// ---- classes ----

void EquipClass_f()
{
    int classIndex;
    int item;
    if (Cmd_Argc() < 3 || !ReadClass(1, &classIndex)) {
        Usage("equipclass usage: equipclass <customclassname> <item>\n");
        return;
    }
    // An unknown name has already been reported by ItemFromName; an item that is known but not
    // purchased is ignored without a message.
    if (ItemFromName(Cmd_Argv(2), &item) && BG_UnlockablesIsItemPurchased(CONTROLLER, item))
        BG_UnlockablesEquipItem(item, CONTROLLER, classIndex);
}

// Selects which class data EquipDefaultClassInto writes to; each wrapper below passes one of
// these.
enum DefaultClassTarget { TARGET_STATS, TARGET_CUSTOM_MATCH, TARGET_LEAGUE, TARGET_PROFILE, TARGET_CLASS_ROOT };

// Shared body of the five default class commands. They differ in the root that receives the class
// and in the usage text; argument checks and the lookup of the default class by name are the same.
void EquipDefaultClassInto(DefaultClassTarget target, const char *usage)
{
    int classIndex;
    if (Cmd_Argc() < 3 || !ReadClass(1, &classIndex)) {
        Usage(usage);
        return;
    }
    const int defaultClass = BG_UnlockablesGetClassFromName(Cmd_Argv(2));
    if (defaultClass < 0) {
        Com_PrintError(CON_CHANNEL_SERVER, "Default class %s not found\n", Cmd_Argv(2));
        return;
    }
    // The root is filled by exactly one case below, so a new DefaultClassTarget needs its own case
    // before the root is used.
    cacRoot root;
    switch (target) {
    case TARGET_STATS: LiveStats_GetCACRoot(&root, CONTROLLER, STATS_LOCATION_NORMAL); break;
    case TARGET_CUSTOM_MATCH: LiveStats_GetCustomMatchCACRoot(&root, CONTROLLER); break;
    case TARGET_LEAGUE: LiveStats_GetLeagueCACRoot(&root, CONTROLLER); break;
    case TARGET_PROFILE: GamerProfile_GetCACRoot(&root, CONTROLLER); break;
    // This is the one case that needs the class index to find its root; the other four fetch a
    // root by controller alone.
    case TARGET_CLASS_ROOT: BG_UnlockablesGetCACRoot(&root, CONTROLLER, classIndex); break;
    }
    // The last argument is false for TARGET_CLASS_ROOT alone, so uiEquipDefaultClass differs from
    // the others in this flag as well as in its root.
    BG_UnlockablesEquipDefaultClass(&root, classIndex, defaultClass, target != TARGET_CLASS_ROOT);
}

void EquipDefaultClass_f()
{
    EquipDefaultClassInto(TARGET_STATS, "equipdefaultclass usage: equipdefaultclass <customclassname> <defaultClass>\n");
}

void EquipDefaultCustomMatchClass_f()
{
    EquipDefaultClassInto(TARGET_CUSTOM_MATCH,
                          "equipdefaultcustommatchclass usage: equipdefaultclass <customclassname> <defaultClass>\n");
}

void EquipDefaultLeagueClass_f()
{
    EquipDefaultClassInto(TARGET_LEAGUE,
                          "equipdefaultleagueclass usage: equipdefaultclass <customclassname> <defaultClass>\n");
}

void EquipDefaultClassToProfile_f()
{
    EquipDefaultClassInto(TARGET_PROFILE, "equipdefaultclass usage: equipdefaultclass <customclassname> <defaultClass>\n");
}

void UiEquipDefaultClass_f()
{
    EquipDefaultClassInto(TARGET_CLASS_ROOT,
                          "equipdefaultclass usage: equipdefaultclass <customclassname> <defaultClass>\n");
}

void EquipDefaultItemToSlot_f()
{
    int classIndex;
    if (Cmd_Argc() < 3 || !ReadClass(1, &classIndex)) {
        Usage("equipdefaultitemtoslot usage: equipdefaultitemtoslot <customclassname> <slotname>\n");
        return;
    }
    const char *slotName = Cmd_Argv(2);
    // The slot is needed in two forms: the number finds the default item, and the name tells the
    // loadout writer where to put it. A name that yields no number stops here, before any class
    // data is fetched.
    const int slot = BG_UnlockablesGetLoadoutSlotFromName(slotName);
    if (slot < 0) {
        Com_PrintError(CON_CHANNEL_SERVER, "Loadout slot %s not found\n", slotName);
        return;
    }
    cacRoot root;
    BG_UnlockablesGetCACRoot(&root, CONTROLLER, classIndex);
    BG_UnlockablesSetLoadoutItemIfChanged(&root, classIndex, BG_UnlockablesGetDefaultSlotItem(slot), slotName);
}

// ---- class sets ----

enum ClassSetAction { SET_ZERO, SET_COPY, SET_NAME };

// Shared body of the nine class set commands: the action picks the operation and the mode picks
// which class sets it works on. The set index is passed on as parsed, without a range check at
// this level.
void ClassSetCommand(ClassSetAction action, int mode)
{
    // The dvar is looked up by name on each call and is not one of those registered in s_dvars.
    // While it is absent or false, the class set commands do nothing and print nothing, not even
    // their usage.
    const dvar_t *useClassSets = Dvar_FindVar("tu8_useClassSets");
    if (!useClassSets || !Dvar_GetBool(useClassSets))
        return;
    int setIndex;
    // Naming a set needs exactly two parameters, so a name containing spaces has to be quoted to
    // arrive as one argument. The other actions ignore extra arguments.
    const bool argsRight = action == SET_NAME ? Cmd_Argc() == 3 : Cmd_Argc() >= 2;
    if (!argsRight || !ReadNumber(1, &setIndex)) {
        Usage(action == SET_ZERO   ? "zeroClassSet usage: zeroClassSet <classSetIndex>\n"
              : action == SET_COPY ? "copyToClassSet usage: copyToClassSet <classSetIndex>\n"
                                   : "setClassSetNameFromLocString usage: setClassSetNameFromLocString <classSetIndex> "
                                     "<stringReference>\n");
        return;
    }
    ddlState_t sets;
    if (!BG_UnlockablesGetClassSetsState(&sets, mode))
        return;
    if (action == SET_ZERO) {
        BG_UnlockablesZeroClassSet(setIndex, &sets, CONTROLLER);
    } else if (action == SET_COPY) {
        cacRoot root;
        // The source of a copy is the normal stats location whatever the mode; the mode affects
        // only the destination held in sets.
        LiveStats_GetCACRoot(&root, CONTROLLER, STATS_LOCATION_NORMAL);
        copyToClassSet(setIndex, &sets, &root, CONTROLLER);
    } else {
        BG_UnlockablesSetClassSetName(setIndex, &sets, Cmd_Argv(2));
    }
}

// The wrappers exist because a command handler takes no parameters, so action and mode must be
// fixed per function. The custom match commands map to GAMEMODE_PRIVATE_MATCH.
void ZeroPublicMatchClassSet_f() { ClassSetCommand(SET_ZERO, GAMEMODE_PUBLIC_MATCH); }
void ZeroCustomMatchClassSet_f() { ClassSetCommand(SET_ZERO, GAMEMODE_PRIVATE_MATCH); }
void ZeroLeagueMatchClassSet_f() { ClassSetCommand(SET_ZERO, GAMEMODE_LEAGUE_MATCH); }
void CopyToPublicMatchClassSet_f() { ClassSetCommand(SET_COPY, GAMEMODE_PUBLIC_MATCH); }
void CopyToCustomMatchClassSet_f() { ClassSetCommand(SET_COPY, GAMEMODE_PRIVATE_MATCH); }
void CopyToLeagueMatchClassSet_f() { ClassSetCommand(SET_COPY, GAMEMODE_LEAGUE_MATCH); }
void SetPublicMatchClassSetName_f() { ClassSetCommand(SET_NAME, GAMEMODE_PUBLIC_MATCH); }
void SetCustomMatchClassSetName_f() { ClassSetCommand(SET_NAME, GAMEMODE_PRIVATE_MATCH); }
void SetLeagueMatchClassSetName_f() { ClassSetCommand(SET_NAME, GAMEMODE_LEAGUE_MATCH); }

// ---- items ----

void ClearItemNew_f()
{
    int item;
    if (Cmd_Argc() < 2) {
        Usage("clearitemnew usage: clearitemnew <itemname>\n");
        return;
    }
    if (ItemFromName(Cmd_Argv(1), &item))
        BG_UnlockablesClearItemNew(CONTROLLER, item);
}

void ClearAllItemsNew_f()
{
    BG_UnlockablesClearAllItemsNew(CONTROLLER);
}

void PurchaseItem_f()
{
    int item;
    // Indices from -1 to UNLOCKABLE_ITEM_COUNT - 1 pass this check. The value -1 is let through
    // here so that it can be dropped quietly below, while -2 prints the usage.
    if (Cmd_Argc() < 2 || !ReadNumber(1, &item) || item < -1 || item >= UNLOCKABLE_ITEM_COUNT) {
        Usage("purchaseitem usage: purchaseitem <itemindex>\n");
        return;
    }
    if (item == -1)
        return;
    // The price is worked out before the purchase, so a dual-wield item is charged at the price
    // that BG_UnlockablesGetPurchaseItemPrice finds through its base weapon.
    BG_UnlockablesPurchaseItem(CONTROLLER, item, BG_UnlockablesGetPurchaseItemPrice(item));
}

void BuildItemListForSlotName_f()
{
    if (Cmd_Argc() < 2) {
        Usage("buildItemListForSlotName usage: buildItemListForSlotName <loadout slot> \n");
        return;
    }
    BG_UnlockablesBuildItemListForSlotName(Cmd_Argv(1), CONTROLLER);
}

void BuildItemListForGroup_f()
{
    int group;
    if (Cmd_Argc() < 2 || !ReadNumber(1, &group)) {
        Usage("buildItemListForGroup usage: buildItemListForGroup <group> \n");
        return;
    }
    // The group is given as a number here and in the weapon table variant, and neither passes a
    // controller; the variants by name pass the text through and do.
    BG_UnlockablesBuildItemListForGroup(group);
}

void BuildItemListForGroupForWeaponTable_f()
{
    int group;
    if (Cmd_Argc() < 2 || !ReadNumber(1, &group)) {
        Usage("buildItemListForGroupForWeaponTable usage: buildItemListForGroupForWeaponTable <group> \n");
        return;
    }
    BG_UnlockablesBuildItemListForGroupForWeaponTable(group);
}

void BuildItemListForGroupName_f()
{
    if (Cmd_Argc() < 2) {
        Usage("buildItemListForGroupName usage: buildItemListForGroupName <group name> \n");
        return;
    }
    BG_UnlockablesBuildItemListForGroupName(Cmd_Argv(1), CONTROLLER);
}

void BuildItemListForSlotNameAndGroup_f()
{
    if (Cmd_Argc() < 3) {
        Usage("buildItemListForSlotNameAndGroup usage: buildItemListForSlotNameAndGroup <slot name> <group name> \n");
        return;
    }
    BG_UnlockablesBuildItemListForSlotNameAndGroup(Cmd_Argv(1), Cmd_Argv(2), CONTROLLER);
}

// ---- copyclass ----

void CopyClassMember(const cacRoot *root, const char *member, int from, int to)
{
    // DDL paths are made of strings, so array indices are passed as decimal text. Sixteen bytes
    // hold any 32-bit int, whose longest form, -2147483648, takes 12 with the terminator.
    char fromIndex[16];
    char toIndex[16];
    std::snprintf(fromIndex, sizeof(fromIndex), "%d", from);
    std::snprintf(toIndex, sizeof(toIndex), "%d", to);
    ddlState_t fromState;
    ddlState_t toState;
    // Both paths must resolve before anything is copied, so a member missing on either side leaves
    // the buffer as it was. Source and destination are in the same buffer and differ only in the
    // index.
    if (DDL_MoveToPath(&root->rootState, &fromState, 2, member, fromIndex) &&
        DDL_MoveToPath(&root->rootState, &toState, 2, member, toIndex))
        DDL_CopyMemberInBuffer(&fromState, &toState, root->buffer);
}

void CopyClass_f()
{
    int from;
    int to;
    if (Cmd_Argc() < 3 || !ReadNumber(1, &from) || !ReadNumber(2, &to)) {
        Usage("copyclass usage: copyclass <classIndexToCopy> <classIndexToReplace>\n");
        return;
    }
    // An index of -1 on either side ends the command without a message; other values outside the
    // class range print the usage below.
    if (from == -1 || to == -1)
        return;
    if (from < 0 || from >= TOTAL_CLASS_COUNT || to < 0 || to >= TOTAL_CLASS_COUNT) {
        Usage("copyclass usage: copyclass <classIndexToCopy> <classIndexToReplace>\n");
        return;
    }
    // One root, fetched for the source class, serves both sides: the destination is reached from
    // the same rootState and written to the same buffer.
    cacRoot root;
    BG_UnlockablesGetCACRoot(&root, CONTROLLER, from);
    if (!root.buffer)
        return;
    // A class is spread over four members that are each indexed by class, so all four have to be
    // copied to keep loadout, name and grenade status together.
    for (const char *member : {"customclass", "customclassName", "primarygrenadeStatus", "specialgrenadeStatus"})
        CopyClassMember(&root, member, from, to);
}

// ---- bonus cards, allocation, validation ----

void IsBonusCardInSet_f()
{
    // ReadNumber's result is not checked, so the initial 0 is what gets queried when the first
    // argument is not a number.
    int set = 0;
    ReadNumber(1, &set);
    const char *ref = Cmd_Argv(2);
    if (BG_UnlockablesIsBonusCardInSet(set, ref))
        Com_Printf(CON_CHANNEL_SYSTEM, "Yes, %s is in card set %d.\n", ref, set);
    else
        Com_Printf(CON_CHANNEL_SYSTEM, "No, %s is not in card set %d.\n", ref, set);
}

// Worker for equipping and unequipping. A bad class index ends it without a message, and the card
// reference is passed on as typed.
void EquipBonusCard(bool equip)
{
    int classIndex;
    if (ReadClass(1, &classIndex))
        BG_UnlockablesEquipBonusCard(CONTROLLER, classIndex, Cmd_Argv(2), equip);
}

void EquipBonusCard_f() { EquipBonusCard(true); }
void UnequipBonusCard_f() { EquipBonusCard(false); }

void GetBonusCardSet_f()
{
    int classIndex;
    if (ReadClass(1, &classIndex))
        Com_Printf(CON_CHANNEL_SYSTEM, "Custom class %d has the card set: %d\n", classIndex,
                   BG_UnlockablesGetBonusCardSet(CONTROLLER, classIndex));
}

void GetUsedAllocation_f()
{
    int classIndex;
    if (!ReadClass(1, &classIndex))
        return;
    cacRoot root;
    BG_UnlockablesGetCACRoot(&root, CONTROLLER, classIndex);
    Com_Printf(CON_CHANNEL_SYSTEM, "Custom class %d is using allocation: %d\n", classIndex,
               BG_UnlockablesGetUsedAllocation(&root, classIndex));
}

void ValidateClass_f()
{
    int classIndex;
    if (Cmd_Argc() < 2 || !ReadClass(1, &classIndex)) {
        Usage("usage: validateClass <customclassname>\n");
        return;
    }
    cacRoot root;
    BG_UnlockablesGetCACRoot(&root, CONTROLLER, classIndex);
    // Initialisation has to come first, since it hands the validator the buffer and state to
    // check. It receives the address of root.rootState, so root has to stay alive until validation
    // is done.
    ClassValidator validator;
    BG_UnlockablesInitClassValidator(&validator, CONTROLLER, root.buffer, &root.rootState, classIndex);
    BG_UnlockablesValidateClass(&validator, CONTROLLER);
}

// ---- gun XP ----

void SetGunXP_f()
{
    int item;
    int xp;
    if (Cmd_Argc() < 3 || !ReadNumber(1, &item) || !ReadNumber(2, &xp)) {
        Usage("usage: setGunXP <itemIndex> <value>\n");
        return;
    }
    // The index and XP go on as parsed. BG_UnlockablesSetGunXp reports an item whose stat path
    // does not resolve and then writes nothing.
    BG_UnlockablesSetGunXp(CONTROLLER, item, xp);
}

void SetAllGunXPToMax_f()
{
    // The count includes the command name, so 1 means no parameters; this command refuses extra
    // arguments, where most others ignore them.
    if (Cmd_Argc() != 1) {
        Usage("usage: setAllGunXPToMax\n");
        return;
    }
    for (int item = 0; item < MAX_GUN_XP_ITEMS; ++item)
        BG_UnlockablesSetGunXp(CONTROLLER, item, MAX_GUN_XP);
}

struct UnlockableCommand {
    const char *name;
    xcommand_t function;
};

// Names as typed at the console, with their handlers. setClanTag is the one entry whose handler is
// defined outside this namespace.
const UnlockableCommand s_commands[] = {
    {"equipClass", EquipClass_f},
    {"equipDefaultClass", EquipDefaultClass_f},
    {"equipDefaultCustomMatchClass", EquipDefaultCustomMatchClass_f},
    {"equipDefaultLeagueClass", EquipDefaultLeagueClass_f},
    {"equipDefaultClassToProfile", EquipDefaultClassToProfile_f},
    {"uiEquipDefaultClass", UiEquipDefaultClass_f},
    {"equipDefaultItemToSlot", EquipDefaultItemToSlot_f},
    {"zeroPublicMatchClassSet", ZeroPublicMatchClassSet_f},
    {"zeroCustomMatchClassSet", ZeroCustomMatchClassSet_f},
    {"zeroLeagueMatchClassSet", ZeroLeagueMatchClassSet_f},
    {"copyToPublicMatchClassSet", CopyToPublicMatchClassSet_f},
    {"copyToCustomMatchClassSet", CopyToCustomMatchClassSet_f},
    {"copyToLeagueMatchClassSet", CopyToLeagueMatchClassSet_f},
    {"setPublicMatchClassSetNameFromLocString", SetPublicMatchClassSetName_f},
    {"setCustomMatchClassSetNameFromLocString", SetCustomMatchClassSetName_f},
    {"setLeagueMatchClassSetNameFromLocString", SetLeagueMatchClassSetName_f},
    {"clearItemNew", ClearItemNew_f},
    {"clearAllItemsNew", ClearAllItemsNew_f},
    {"purchaseItem", PurchaseItem_f},
    {"buildItemListForSlotName", BuildItemListForSlotName_f},
    {"buildItemListForGroup", BuildItemListForGroup_f},
    {"buildItemListForGroupForWeaponTable", BuildItemListForGroupForWeaponTable_f},
    {"buildItemListForGroupName", BuildItemListForGroupName_f},
    {"buildItemListForSlotNameAndGroup", BuildItemListForSlotNameAndGroup_f},
    {"copyclass", CopyClass_f},
    {"setClanTag", BG_UnlockablesSetClanTagCmd},
    {"isBonusCardInSet", IsBonusCardInSet_f},
    {"equipBonusCard", EquipBonusCard_f},
    {"unequipBonusCard", UnequipBonusCard_f},
    {"getBonusCardSet", GetBonusCardSet_f},
    {"getUsedAllocation", GetUsedAllocation_f},
    {"validateClass", ValidateClass_f},
    {"setGunXP", SetGunXP_f},
    {"setAllGunXPToMax", SetAllGunXPToMax_f},
};
constexpr int COMMAND_COUNT = static_cast<int>(sizeof(s_commands) / sizeof(s_commands[0]));
// Adding or removing a command means changing this number too; the build fails until both agree.
static_assert(COMMAND_COUNT == 34);

// One record per entry of s_commands, at the same index. Cmd_AddCommand is given their addresses,
// so they have static storage and outlive the registration call.
cmd_function_t s_commandRecords[COMMAND_COUNT];

struct UnlockableDvar {
    const char *name;
    bool value;
    uint32_t flags;
    const char *description;
};

// The DVAR_CHEAT entries are unlock overrides and validation output; the DVAR_CONFIG entries are
// switches for individual checks. In the tu7 pairs, the entry ending in Result is the answer given
// when the switch is on and there are no stats to check.
const UnlockableDvar s_dvars[] = {
    {"allItemsUnlocked", false, DVAR_CHEAT, "Every item may be bought in the item shop menu"},
    {"allItemsPurchased", false, DVAR_CHEAT, "Every item may be equipped in the class editor"},
    {"printCACValidationSuccesses", false, DVAR_CHEAT, "displays validation successes"},
    {"printCACValidationErrors", true, DVAR_CHEAT, "displays validation errors"},
    {"tu6_perkBonusCardCheck", true, DVAR_CONFIG, "Switch for checking bonus card perks"},
    {"tu6_conflictingAttachmentCheck", true, DVAR_CONFIG, "Switch for checking for conflicting attachments"},
    {"tu6_verifyUnusedAttachmentSlotsCheck", true, DVAR_CONFIG, "Switch for checking unused attachment slots are empty"},
    {"tu7_additionalGrenadeChecks", true, DVAR_CONFIG, "additional grenade checks for valid itemindex and dangerclose bonuscard."},
    {"tu7_itemOptionLockedByChallenge", true, DVAR_CONFIG, "perform stats check for itemOptionLockedByChallenge"},
    {"tu7_itemOptionLockedByChallengeResult", true, DVAR_CONFIG, "result when the above stats check failes"},
    {"tu7_itemOptionLocked", true, DVAR_CONFIG, "perform stats check for unlockablesItemOptionLocked"},
    {"tu7_itemOptionLockedResult", true, DVAR_CONFIG, "result when the above stats check failes"},
};
static_assert(sizeof(s_dvars) / sizeof(s_dvars[0]) == 12);

} // namespace

// For a dual-wield item the base index is looked up first and then asked for its dual-wield cost;
// any other item uses its own cost.
int BG_UnlockablesGetPurchaseItemPrice(int item)
{
    if (BG_UnlockablesItemIsDualWield(item))
        return BG_UnlockablesGetItemDualWieldCost(BG_UnlockablesGetItemDualWieldBaseIndex(item));
    return BG_UnlockablesGetItemCost(item);
}

void BG_UnlockablesRegisterCommandsAndDvars()
{
    // Guards against a second registration, which would hand the same command records to
    // Cmd_AddCommand again. Later calls return without doing anything.
    static bool registered;
    if (registered)
        return;
    registered = true;
    for (int i = 0; i < COMMAND_COUNT; ++i)
        Cmd_AddCommand(s_commands[i].name, s_commands[i].function, &s_commandRecords[i]);
    for (const UnlockableDvar &dvar : s_dvars)
        Dvar_RegisterBool(dvar.name, dvar.value, dvar.flags, dvar.description);
}
