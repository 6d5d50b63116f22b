// Built-in functions of the create-a-class, armory and unlock menus: unlockable items, their
// attachments and weapon options, unlocks, loadouts, clan tag features and the emblem counts.
#include <cstdlib>
#include <cstring>

#include "bgame/bg_emblems.h"
#include "bgame/bg_unlockable_clantags.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "ddl/livestats_storage.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "ui/ui_expressions_lookups.h"
#include "ui/ui_emblem_editor.h"
#include "ddl/livestats_unlocks.h"
#include "ui/ui_text.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"

// ATTACHMENT_LAST is inclusive, so 29 is still a valid attachment, while BULLET_WEAPON_COUNT is an
// exclusive limit, so the last item index it admits is 63. FORMATTED_ATTACHMENTS_MAX counts
// characters without the terminator, which is why its users add 1.
enum : int {
    LOADOUT_SLOT_PRIMARY = 0,
    LOADOUT_SLOT_SECONDARY = 10,
    ITEM_GROUP_FEATURE = 17,
    ATTACHMENT_LAST = 29,
    FORMATTED_ATTACHMENTS_MAX = 63,
    BULLET_WEAPON_COUNT = 64,
};

// Turns a null lookup result into empty text, so that callers can read the first character,
// compare the text or print it without a test.
static const char *Expression_OrEmpty(const char *text)
{
    return text ? text : "";
}

// A dvar that does not exist counts as off. Expr_GetClassBonus uses this to decide whether the
// table asset may be asked for.
static bool Expression_UseFastFile()
{
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    return useFastFile && Dvar_GetBool(useFastFile);
}

// Items

EXPRESSION_HANDLER(Expr_IsItemLocked)
{
    // The argument is popped before the result is pushed, since both use the same stack. Lock
    // state belongs to a player's stats, so the local client number is first turned into a
    // controller index.
    const int itemIndex = Expression_PopInt(stack);
    const bool locked = BG_UnlockablesIsItemLocked(Expression_Controller(localClientNum), itemIndex);
    Expression_PushTracedInt(stack, "IsItemLocked() = %i\n", locked ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsItemLockedForAll)
{
    // Only local client 0 is examined.
    const int itemIndex = Expression_PopInt(stack);
    // The test is kept in its positive form and inverted when pushed: when local client 0 is not
    // in use, unlocked is false and the item is reported as locked.
    const bool unlocked = Com_LocalClient_IsBeingUsed(0) &&
                          !BG_UnlockablesIsItemLocked(Com_LocalClient_GetControllerIndex(0), itemIndex);
    Expression_PushTracedInt(stack, "IsItemLockedForAll() = %i\n", unlocked ? 0 : 1);
}

EXPRESSION_HANDLER(Expr_IsItemDualWieldLocked)
{
    const int itemIndex = Expression_PopInt(stack);
    // An item that has no dual wield form counts as locked, so a menu needs no separate check, and
    // the player's stats are then not consulted.
    const bool locked = !BG_UnlockablesItemHasDualWield(itemIndex) ||
                        BG_UnlockablesIsItemDualWieldLocked(Expression_Controller(localClientNum), itemIndex);
    Expression_PushTracedInt(stack, "IsItemDualWieldLocked() = %i\n", locked ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsItemDualWieldPurchased)
{
    const int itemIndex = Expression_PopInt(stack);
    const bool bought = BG_UnlockablesIsItemDualWieldPurchased(Expression_Controller(localClientNum), itemIndex);
    Expression_PushTracedInt(stack, "IsItemDualWieldPurchased() = %i\n", bought ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsItemNew)
{
    const int itemIndex = Expression_PopInt(stack);
    const bool isNew = BG_UnlockablesIsItemNew(Expression_Controller(localClientNum), itemIndex);
    Expression_PushTracedInt(stack, "IsItemNew() = %i\n", isNew ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsItemGroupNew)
{
    const char *group = Expression_PopText(stack);
    // An empty group name answers 0 without a lookup.
    const bool isNew = group[0] && BG_UnlockablesIsItemGroupNew(Expression_Controller(localClientNum), group, nullptr);
    Expression_PushTracedInt(stack, "IsItemGroupNew() = %i\n", isNew ? 1 : 0);
}

// One of the two filters for Expression_WalkUnlocks. Only the primary and secondary slots, 0 and
// 10, count as weapons; items of the slots between them do not.
static bool Expression_IsWeaponSlotItem(int itemIndex)
{
    const int slot = BG_UnlockablesGetItemLoadoutSlot(itemIndex);
    return slot == LOADOUT_SLOT_PRIMARY || slot == LOADOUT_SLOT_SECONDARY;
}

// The other filter for Expression_WalkUnlocks. It goes by the item's group, not by its loadout
// slot as the weapon filter does.
static bool Expression_IsFeatureItem(int itemIndex)
{
    return BG_UnlockablesGetItemGroup(itemIndex) == ITEM_GROUP_FEATURE;
}

// Walks the controller's unlock list: the count of matching entries, and the item of the n-th
// (0 when there is none; a negative n matches nothing).
static int Expression_WalkUnlocks(int controller, bool (*matches)(int itemIndex), int wanted, int *found)
{
    *found = 0;
    // count is the number of matches seen so far, which is also the position of the next one. Take
    // unlocks 5, 9, 12 where 5 and 12 match. With wanted 1, item 5 raises count to 1, 9 is
    // skipped, and 12 is found because count equals 1. With wanted -1 no position is ever equal,
    // so the whole list is walked and 2 is returned.
    int count = 0;
    const int entries = LiveStats_GetUnlockedItemCount(controller);
    for (int i = 0; i < entries; ++i) {
        const int itemIndex = LiveStats_GetUnlockedItemAt(controller, i);
        if (!matches(itemIndex))
            continue;
        // The comparison comes before the increment, which makes positions start at 0. The walk
        // stops here, so after a hit the returned value equals wanted and is not the total;
        // callers that want the total must pass -1.
        if (count == wanted) {
            *found = itemIndex;
            break;
        }
        ++count;
    }
    return count;
}

EXPRESSION_HANDLER(Expr_GetNumWeaponUnlocks)
{
    // The walk writes to found in any case, so a variable must be supplied although this handler
    // needs just the count.
    int found;
    Expression_PushInt(stack, Expression_WalkUnlocks(Expression_Controller(localClientNum), Expression_IsWeaponSlotItem, -1, &found));
}

EXPRESSION_HANDLER(Expr_GetNumFeatureUnlocks)
{
    int found;
    Expression_PushInt(stack, Expression_WalkUnlocks(Expression_Controller(localClientNum), Expression_IsFeatureItem, -1, &found));
}

EXPRESSION_HANDLER(Expr_GetUnlockedWeaponItemIndex)
{
    const int wanted = Expression_PopInt(stack);
    // Must start at 0, because a negative position skips the walk that would otherwise set it. The
    // menu thus gets 0 both for a negative position and for one past the last match.
    int found = 0;
    if (wanted >= 0)
        Expression_WalkUnlocks(Expression_Controller(localClientNum), Expression_IsWeaponSlotItem, wanted, &found);
    Expression_PushInt(stack, found);
}

EXPRESSION_HANDLER(Expr_GetUnlockedFeatureItemIndex)
{
    const int wanted = Expression_PopInt(stack);
    int found = 0;
    // The position counts feature items alone, so position 0 is the first feature in the unlock
    // list even if weapons come before it. Expr_GetNumFeatureUnlocks gives the exclusive upper
    // limit for it.
    if (wanted >= 0)
        Expression_WalkUnlocks(Expression_Controller(localClientNum), Expression_IsFeatureItem, wanted, &found);
    Expression_PushInt(stack, found);
}

// Attachments and weapon options

static const char *Expression_AttachmentText(int attachment, const char *(*text)(int position))
{
    // The range test guards the call through the pointer, so the lookups for name, image and
    // description are reached with 0 to 29 and nothing else. Out-of-range numbers and null results
    // both give empty text.
    return attachment >= 0 && attachment <= ATTACHMENT_LAST ? Expression_OrEmpty(text(attachment)) : "";
}

EXPRESSION_HANDLER(Expr_GetAttachmentName)
{
    const char *name = Expression_AttachmentText(Expression_PopInt(stack), BG_GetAttachmentDisplayName);
    Expression_PushTracedString(stack, "GetAttachmentName() = %s\n", name);
}

EXPRESSION_HANDLER(Expr_GetAttachmentImage)
{
    const char *image = Expression_AttachmentText(Expression_PopInt(stack), BG_GetAttachmentImage);
    Expression_PushTracedString(stack, "GetAttachmentImage() = %s\n", image);
}

EXPRESSION_HANDLER(Expr_GetAttachmentDesc)
{
    const char *desc = Expression_AttachmentText(Expression_PopInt(stack), BG_GetAttachmentDesc);
    Expression_PushTracedString(stack, "GetAttachmentName() = %s\n", desc);
}

EXPRESSION_HANDLER(Expr_GetAttachmentsFormatted)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    // The number of operands is free here, unlike in the handlers that use
    // Expression_PopExactList, so the one requirement, a non-empty list, is checked by hand.
    if (list.operandCount < 1) {
        Expression_Error("Expected at least one GetWeaponOptionGroupIndex()\n");
        Expression_PushInt(stack, 0);
        return;
    }
    char *text = Expression_GetTempString();
    // The buffer must start as an empty string, because the loop appends to whatever it already
    // holds.
    text[0] = 0;
    for (int i = 0; i < list.operandCount; ++i) {
        const char *name = Expression_AttachmentText(Expression_OperandToInt(&list.operands[i]), BG_GetAttachmentDisplayName);
        // Compares the untranslated name, since the marker for no attachment is a string key. The
        // test therefore has to come before UI_TranslateString. Skipped entries add no separator
        // either.
        if (!name[0] || !std::strcmp(name, "MPUI_NO_ATTACHMENT"))
            continue;
        // The separator goes in front of each name, the first included, so two attachments A and B
        // give " / A / B" and can follow a weapon name directly. The size is that of the whole
        // text, not the space left: 63 characters and the terminator, and longer text is cut.
        I_strncat(text, FORMATTED_ATTACHMENTS_MAX + 1, " / ");
        I_strncat(text, FORMATTED_ATTACHMENTS_MAX + 1, UI_TranslateString(name));
    }
    Expression_PushTracedString(stack, "GetWeaponFullName() = %s\n", text);
}

EXPRESSION_HANDLER(Expr_IsAttachmentAllowedOnItemIndex)
{
    OperandList list;
    // On a false result the handler returns without pushing anything itself, so the result for a
    // wrong number of parameters is left to Expression_PopExactList. The other handlers with a
    // fixed parameter list follow the same pattern.
    if (!Expression_PopExactList(stack, &list, 2, "Expected 2 parameters to IsAttachmentAllowedOnItemIndex()\n", 0))
        return;
    const int itemIndex = Expression_OperandToInt(&list.operands[0]);
    const char *name = Expression_OperandAsTempString(&list.operands[1]);
    int allowed = 0;
    const int count = BG_UnlockablesGetNumItemAttachments(itemIndex);
    // The condition ends the loop at the first match. Names are compared without regard to case,
    // and an item without attachments answers 0 because the loop does not run.
    for (int n = 0; n < count && !allowed; ++n)
        allowed = !I_stricmp(Expression_OrEmpty(BG_UnlockablesGetItemAttachmentName(itemIndex, n)), name) ? 1 : 0;
    Expression_PushTracedInt(stack, "IsAttachmentAllowedOnItemIndex() = %d\n", allowed);
}

EXPRESSION_HANDLER(Expr_GetWeaponOptionName)
{
    const char *name = Expression_OrEmpty(BG_GetWeaponOptionName(Expression_PopInt(stack)));
    Expression_PushTracedString(stack, "GetWeaponOptionName() = %s\n", name);
}

EXPRESSION_HANDLER(Expr_GetWeaponOptionImage)
{
    const char *image = Expression_OrEmpty(BG_GetWeaponOptionImage(Expression_PopInt(stack)));
    Expression_PushTracedString(stack, "GetWeaponOptionImage() = %s\n", image);
}

EXPRESSION_HANDLER(Expr_GetWeaponOptionGroupIndex)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 2, "Expected 2 parameters to GetWeaponOptionGroupIndex()\n", 0))
        return;
    const int index = Expression_OperandToInt(&list.operands[0]);
    const int group = Expression_OperandToInt(&list.operands[1]);
    // The menu passes the index first and the group second, while the lookup takes the group
    // first. Keep this swap when changing either side.
    Expression_PushTracedInt(stack, "GetWeaponOptionGroupIndex() = %i\n", BG_GetWeaponOptionForGroupIndex(group, index));
}

// Clan tag features

EXPRESSION_HANDLER(Expr_GetClanTagFeatureName)
{
    const char *name = BG_UnlockablesGetClanTagFeatureColumn(Expression_PopInt(stack), 1);
    Expression_PushTracedString(stack, "GetClanTagFeatureName() = %s\n", name);
}

EXPRESSION_HANDLER(Expr_GetClanTagFeatureCost)
{
    // The cost is stored as text in the table column, so it is parsed here; a cell that does not
    // start with a number yields 0.
    const int cost = std::atoi(BG_UnlockablesGetClanTagFeatureColumn(Expression_PopInt(stack), 4));
    Expression_PushTracedInt(stack, "GetClanTagFeatureCost() = %i\n", cost);
}

EXPRESSION_HANDLER(Expr_GetClanTagFeaturePlevel)
{
    Expression_PushTracedInt(stack, "GetClanTagFeaturePlevel() = %i\n", BG_UnlockablesGetClanTagFeaturePLevel(Expression_PopInt(stack)));
}

EXPRESSION_HANDLER(Expr_IsClanTagFeatureLocked)
{
    const int feature = Expression_PopInt(stack);
    const bool locked = BG_UnlockablesIsClanTagFeatureLocked(Expression_Controller(localClientNum), feature);
    Expression_PushTracedInt(stack, "IsClanTagFeatureLocked() = %i\n", locked ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsClanTagFeaturePurchased)
{
    const int feature = Expression_PopInt(stack);
    const bool bought = BG_UnlockablesIsClanTagFeaturePurchased(Expression_Controller(localClientNum), feature);
    Expression_PushTracedInt(stack, "IsClanTagFeaturePurchased() = %i\n", bought ? 1 : 0);
}

// Emblem counts

EXPRESSION_HANDLER(Expr_EmblemSelectedLayer)
{
    Expression_PushInt(stack, UI_EmblemGetSelectedLayer());
}

EXPRESSION_HANDLER(Expr_EmblemSelectedBackground)
{
    const bool ready = BG_EmblemsIsEmblemSetBound();
    // Without a bound emblem set the answer is -1, because 0 would be a real position in the
    // background list. The count in Expr_EmblemBackgroundCount uses 0 for the same state.
    Expression_PushInt(stack, ready ? BG_EmblemsGetBackgroundIdPosition(UI_EmblemGetBackgroundId()) : -1);
}

EXPRESSION_HANDLER(Expr_EmblemBackgroundCount)
{
    Expression_PushInt(stack, BG_EmblemsIsEmblemSetBound() ? BG_EmblemsGetBackgroundIdCount() : 0);
}

EXPRESSION_HANDLER(Expr_EmblemPurchasedLayerCount)
{
    Expression_PushInt(stack, BG_EmblemsGetPurchasedLayerCount(Expression_Controller(localClientNum)));
}

EXPRESSION_HANDLER(Expr_EmblemIsModified)
{
    Expression_PushInt(stack, 0);
}

// Items, unlocks and loadouts: one item index in, one value out

static void Expression_PushItemInt(OperandStack *stack, int (*value)(int itemIndex), const char *trace)
{
    // Pops one item index, passes it to the given function and pushes what that returns. No
    // availability check is made, so the function itself has to cope with any index that a menu
    // supplies. The trace text must contain one int conversion.
    Expression_PushTracedInt(stack, trace, value(Expression_PopInt(stack)));
}

// Unlike the int variant, this one asks whether the item is available first and does not call the
// text function otherwise. An unavailable item and a null text both show as empty text.
static void Expression_PushItemText(OperandStack *stack, const char *(*text)(int itemIndex), const char *trace)
{
    const int itemIndex = Expression_PopInt(stack);
    const char *result = BG_UnlockablesIsItemAvailable(itemIndex) ? Expression_OrEmpty(text(itemIndex)) : "";
    Expression_PushTracedString(stack, trace, result);
}

static int Expression_WeaponOptionUnlockLevel(int option)
{
    // Valid options run from 0 to the count minus one. The check lives here because
    // Expression_PushItemInt passes the menu's number on as it is; anything outside gives level 0.
    return option >= 0 && option < BG_GetNumWeaponOptions() ? BG_GetWeaponOptionUnlockLevel(option) : 0;
}

static int Expression_WeaponOptionUnlockPLevel(int option)
{
    // Keeps the same range rule as the unlock level above, so both answer 0 for the same set of
    // options.
    return option >= 0 && option < BG_GetNumWeaponOptions() ? BG_GetWeaponOptionUnlockPLevel(option) : 0;
}

EXPRESSION_HANDLER(Expr_GetWeaponOptionUnlockLvl)
{
    Expression_PushItemInt(stack, Expression_WeaponOptionUnlockLevel, "GetWeaponOptionUnlockLvl() = %i\n");
}

EXPRESSION_HANDLER(Expr_GetWeaponOptionUnlockPLevel)
{
    Expression_PushItemInt(stack, Expression_WeaponOptionUnlockPLevel, "GetWeaponOptionUnlockPLevel() = %i\n");
}

EXPRESSION_HANDLER(Expr_GetItemRef)
{
    Expression_PushItemText(stack, BG_UnlockablesGetItemRef, "GetItemRef() = %s\n");
}

EXPRESSION_HANDLER(Expr_GetItemName)
{
    Expression_PushItemText(stack, BG_UnlockablesGetItemName, "GetItemName() = %s\n");
}

EXPRESSION_HANDLER(Expr_GetItemImage)
{
    const int itemIndex = Expression_PopInt(stack);
    // Item 0 keeps its image even when it is not available, which is why this handler does not go
    // through Expression_PushItemText: that would give empty text for it.
    const bool shown = itemIndex == 0 || BG_UnlockablesIsItemAvailable(itemIndex);
    const char *image = shown ? Expression_OrEmpty(BG_UnlockablesGetItemImage(itemIndex)) : "";
    Expression_PushTracedString(stack, "GetItemImage() = %s\n", image);
}

EXPRESSION_HANDLER(Expr_GetItemDesc)
{
    Expression_PushItemText(stack, BG_UnlockablesGetItemDesc, "GetItemDesc() = %s\n");
}

EXPRESSION_HANDLER(Expr_GetItemUnlockLevel)
{
    Expression_PushItemInt(stack, BG_UnlockablesGetItemUnlockLevel, "GetItemUnlockLevel() = %i\n");
}

EXPRESSION_HANDLER(Expr_GetItemUnlockPLevel)
{
    Expression_PushItemInt(stack, BG_UnlockablesGetItemUnlockPLevel, "GetItemUnlockLevel() = %i\n");
}

EXPRESSION_HANDLER(Expr_GetItemMomentumCost)
{
    Expression_PushItemInt(stack, BG_UnlockablesGetItemMomentumCost, "GetItemMomentumCost() = %i\n");
}

EXPRESSION_HANDLER(Expr_GetItemAllocationCost)
{
    Expression_PushItemInt(stack, BG_UnlockablesGetItemAllocationCost, "GetItemAllocationCost() = %i\n");
}

EXPRESSION_HANDLER(Expr_GetItemCost)
{
    Expression_PushItemInt(stack, BG_UnlockablesGetItemCost, "GetItemCost() = %i\n");
}

EXPRESSION_HANDLER(Expr_GetItemDualWieldCost)
{
    Expression_PushItemInt(stack, BG_UnlockablesGetItemDualWieldCost, "GetItemDualWieldCost() = %i\n");
}

EXPRESSION_HANDLER(Expr_GetItemCount)
{
    Expression_PushItemInt(stack, BG_UnlockablesGetItemCount, "GetItemCount() = %i\n");
}

EXPRESSION_HANDLER(Expr_GetItemDualWieldIndex)
{
    Expression_PushItemInt(stack, BG_UnlockablesGetItemDualWieldIndex, "GetItemDualWieldIndex() = %i\n");
}

EXPRESSION_HANDLER(Expr_GetItemDualWieldBaseIndex)
{
    Expression_PushItemInt(stack, BG_UnlockablesGetItemDualWieldBaseIndex, "GetItemDualWieldBaseIndex() = %i\n");
}

EXPRESSION_HANDLER(Expr_ItemHasDualWield)
{
    const bool has = BG_UnlockablesItemHasDualWield(Expression_PopInt(stack));
    Expression_PushTracedInt(stack, "ItemHasDualWield() = %i\n", has ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_ItemIsDualWield)
{
    // Differs from Expr_ItemHasDualWield: that one asks whether an item has a dual wield form,
    // this one whether the item is that form itself.
    const bool is = BG_UnlockablesItemIsDualWield(Expression_PopInt(stack));
    Expression_PushTracedInt(stack, "ItemIsDualWield() = %i\n", is ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetItemGroup)
{
    // Takes an item index and names the group that the item belongs to. Expr_GetItemGroupByIndex
    // takes the group number itself, so the two are not interchangeable.
    const char *group = Expression_OrEmpty(BG_UnlockablesGetItemGroupNameForItem(Expression_PopInt(stack)));
    Expression_PushTracedString(stack, "GetItemGroup() = %s\n", group);
}

EXPRESSION_HANDLER(Expr_GetItemIndex)
{
    Expression_PushTracedInt(stack, "GetItemIndex() = %i\n", BG_UnlockablesGetItemIndexFromName(Expression_PopText(stack)));
}

EXPRESSION_HANDLER(Expr_GetItemGroupByIndex)
{
    const char *group = Expression_OrEmpty(BG_UnlockablesGetItemGroupName(Expression_PopInt(stack)));
    Expression_PushTracedString(stack, "GetItemGroupByIndex() = %s\n", group);
}

EXPRESSION_HANDLER(Expr_GetUnlockIndexFromGroupName)
{
    // Works in two steps, from the name to the group number and from there to the unlock index.
    // Expr_GetUnlockLocString starts at the second step, as it receives the group number.
    const int group = BG_UnlockablesGetItemGroupFromName(Expression_PopText(stack));
    Expression_PushTracedInt(stack, "GetUnlockIndexFromGroupName() = %d\n", BG_UnlockablesGetUnlockIndexForGroup(group));
}

EXPRESSION_HANDLER(Expr_GetUnlockLocString)
{
    const int group = Expression_PopInt(stack);
    const int unlockIndex = BG_UnlockablesGetUnlockIndexForGroup(group);
    // A negative unlock index means that the group has none. The text lookup is then skipped and
    // the menu gets empty text.
    const char *text = unlockIndex >= 0 ? Expression_OrEmpty(BG_UnlockablesGetUnlockLocString(unlockIndex)) : "";
    Expression_PushTracedString(stack, "GetUnlockLocString() = %s\n", text);
}

EXPRESSION_HANDLER(Expr_IsItemPurchased)
{
    const int itemIndex = Expression_PopInt(stack);
    const bool bought = BG_UnlockablesIsItemPurchased(Expression_Controller(localClientNum), itemIndex);
    Expression_PushTracedInt(stack, "IsItemPurchased() = %i\n", bought ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_HasRecentItemAttachmentsUnlocked)
{
    const int itemIndex = Expression_PopInt(stack);
    // Items from 64 up are not bullet weapons and answer 0 without a look at the stats: 63 is
    // still asked about, 64 is not.
    const bool recent = itemIndex < BULLET_WEAPON_COUNT &&
                        LiveStats_HasRecentAttachmentUnlocks(Expression_Controller(localClientNum), itemIndex);
    Expression_PushTracedInt(stack, "HasRecentItemAttachmentsUnlocked() = %d\n", recent ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetCacFactionNameWithButtons)
{
    char faction[OPERAND_STRING_SIZE];
    // The translated faction is copied into a local buffer, so the argument list below points at
    // storage that this handler owns while the second translation runs. Text longer than the
    // operand string size does not fit.
    Expression_CopyString(faction, UI_TranslateString(Expression_PopText(stack)), sizeof(faction));
    // The order is that of the arguments in the localized string: left button, faction, right
    // button. The count of 3 in the call below must match this array.
    const char *args[] = {"^BBUTTON_LB_LEFT^", faction, "^BBUTTON_LB_RIGHT^"};
    Expression_PushString(stack, Expression_TranslateWithArgs("MPUI_CAC_FACTION_NAME_WITH_BUTTONS", 3, args));
}

EXPRESSION_HANDLER(Expr_GetRecentUnlocks)
{
    Operand ignored;
    // The argument has no influence on the answer but must still be popped, or it would remain on
    // the stack below the result.
    Expression_PopOperand(stack, &ignored, nullptr);
    Expression_PushTracedInt(stack, "GetRecentUnlocks() = %d\n", LiveStats_GetRecentUnlockCount(Expression_Controller(localClientNum)));
}

EXPRESSION_HANDLER(Expr_GetNumItemGroups)
{
    Expression_PushTracedInt(stack, "GetNumItemGroups() = %d\n", ITEMGROUP_COUNT);
}

EXPRESSION_HANDLER(Expr_GetNumBulletWeapons)
{
    // The same limit bounds the items that Expr_HasRecentItemAttachmentsUnlocked looks up, so a
    // menu can loop from 0 to this count minus one.
    Expression_PushTracedInt(stack, "GetNumBulletWeapons() = %d\n", BULLET_WEAPON_COUNT);
}

EXPRESSION_HANDLER(Expr_GetNumSortedItemsEquipped)
{
    Expression_PushTracedInt(stack, "GetNumSortedItemsEquipped() = %i\n", 0);
}

EXPRESSION_HANDLER(Expr_GetItemAttachment)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 2, "Expected 2 parameters to GetItemAttachment()\n", 0))
        return;
    // The first operand is the item and the second the position among its attachments. The result
    // is an attachment number, which Expr_GetAttachmentName and its relatives can turn into text.
    const int attachment = BG_UnlockablesGetItemAttachment(Expression_OperandToInt(&list.operands[0]),
                                                           Expression_OperandToInt(&list.operands[1]));
    Expression_PushTracedInt(stack, "GetItemAttachment() = %d\n", attachment);
}

EXPRESSION_HANDLER(Expr_IsItemAttachmentRecentlyUnlocked)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 2, "Expected 2 parameters to IsItemAttachmentRecentlyUnlocked()\n", 0))
        return;
    const bool recent = LiveStats_IsAttachmentRecentlyUnlocked(Expression_Controller(localClientNum),
                                                                Expression_OperandToInt(&list.operands[0]),
                                                                Expression_OperandToInt(&list.operands[1]));
    Expression_PushTracedInt(stack, "IsItemAttachmentRecentlyUnlocked() = %d\n", recent ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetNumItemAttachmentsWithAttachPoint)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 2, "Expected 2 parameters to GetNumItemAttachmentsWithAttachPoint()\n", 0))
        return;
    const int count = BG_UnlockablesGetNumItemAttachmentsWithAttachPoint(Expression_OperandToInt(&list.operands[0]),
                                                                         Expression_OperandToInt(&list.operands[1]));
    Expression_PushTracedInt(stack, "GetNumItemAttachmentsWithAttachPoint() = %i\n", count);
}

EXPRESSION_HANDLER(Expr_GetDefaultClassSlot)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 2, "Expected 2 parameters to GetDefaultClassSlot()\n", 0))
        return;
    char className[OPERAND_STRING_SIZE];
    // The class name is copied out before the second operand is converted, so that a later
    // temporary string cannot change it while both are needed in the same call.
    Expression_CopyString(className, Expression_OperandAsTempString(&list.operands[0]), sizeof(className));
    const int itemIndex = BG_UnlockablesGetDefaultClassSlot(className, Expression_OperandAsTempString(&list.operands[1]));
    Expression_PushTracedInt(stack, "GetDefaultClassSlot() = %i\n", itemIndex);
}

EXPRESSION_HANDLER(Expr_IsItemEquipped)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 2, "UI Expression Error: Expected 2 parameters to IsItemEquipped()\n", 0))
        return;
    // Both values are taken as stored: the item and the class must be ints.
    const Operand &itemValue = list.operands[0];
    // The menu gives the item first and the class second, but BG_UnlockablesIsItemEquipped takes
    // the class before the item.
    const Operand &classValue = list.operands[1];
    // The types are tested before the stored values are read. A float or string operand is not
    // converted, so an item given as 5.0 answers 0.
    const bool equipped = itemValue.dataType == VAL_INT && classValue.dataType == VAL_INT &&
                          BG_UnlockablesIsItemEquipped(Expression_Controller(localClientNum), classValue.internals.intVal,
                                                       itemValue.internals.intVal);
    Expression_PushTracedInt(stack, "IsItemEquipped() = %i\n", equipped ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetCACItemIndex)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 2, "Expected 2 parameters to getCACItemIndex()\n", 0))
        return;
    const Operand &classValue = list.operands[0];
    const Operand &slotValue = list.operands[1];
    int itemIndex = 0;
    // As in Expr_IsItemEquipped the operands are used without conversion, here an int for the
    // class and a string for the slot name. Any other combination leaves the item at 0.
    if (classValue.dataType == VAL_INT && slotValue.dataType == VAL_STRING) {
        itemIndex = BG_UnlockablesGetClassItemForSlotName(Expression_Controller(localClientNum), classValue.internals.intVal,
                                                          slotValue.internals.stringVal);
        // A negative answer from the lookup is turned into 0, so a menu never sees a negative item
        // index.
        itemIndex = itemIndex < 0 ? 0 : itemIndex;
    }
    // Converts the operands again instead of reading their stored values, because this line also
    // runs when their types were wrong.
    Expression_Trace("GetCACItemIndex( %d, %s ) == %d\n", Expression_OperandToInt(&classValue),
                     Expression_OperandAsTempString(&slotValue), itemIndex);
    Expression_PushInt(stack, itemIndex);
}

EXPRESSION_HANDLER(Expr_GetClassBonus)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 1, "UI Expression Error: Expected 1 params to function GetClassBonus, found %i\n", 0))
        return;
    // With the dvar off or missing the answer is 0 and the table is not requested. The operands
    // have been popped by then, so the stack stays balanced.
    if (!Expression_UseFastFile()) {
        Expression_PushInt(stack, 0);
        return;
    }
    const char *className = Expression_OperandAsTempString(&list.operands[0]);
    // Starts as null and is tested after the request, so a table that was not delivered gives a
    // bonus of 0 instead of a read through an unset pointer.
    const StringTable *table = nullptr;
    StringTable_GetAsset("mp/classbonustable.csv", &table);
    const int bonus = table ? Expression_GetClassBonus(table, localClientNum, className) : 0;
    Expression_Trace("getclassbonus( %s ) == %d\n", className, bonus);
    Expression_PushInt(stack, bonus);
}
