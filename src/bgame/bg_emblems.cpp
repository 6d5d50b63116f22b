/*
 * Answers which layers, icons and backgrounds of the bound emblem set a player may see, use or has
 * bought. All state sits in the static s_emblems, which binding a set wipes, so default emblems
 * and palette entries must be filled in after the bind. Asset entries keep their numbers as raw
 * bytes that are copied into value structs before use. Lock and purchase tests read the stats,
 * while icon lists and bought counts are cached until g_statsVersion changes. Building an icon
 * list runs the lock and purchase tests on its icons, and the icon classified tests count such a
 * list.
 */
#include "bgame/bg_emblems.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bgame/bg_unlockable_gunlevels.h"
#include "client/cl_emblem.h"
#include "database/db_assettypes.h"
#include "ddl/livestats_storage.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_print.h"
#include "ui/ui_fonts.h"
#include "ui/ui_text.h"
#include "universal/assertive.h"

namespace {

// The values are moved with memcpy using the struct's size, so a struct larger than the entry's
// body would read and write past it.
static_assert(sizeof(EmblemIconValues) == sizeof(EmblemIcon::body));
static_assert(sizeof(EmblemBackgroundValues) == sizeof(EmblemBackground::body));

// One slot of default layers for an inclusive level range. A maxlevel of -1 marks the slot free;
// the other fields then hold leftovers that are not read.
struct DefaultEmblem {
    int minlevel;
    int maxlevel;
    CompositeEmblemLayer layers[MAX_EMBLEM_LAYERS];
    int layerCount;
};

// A cached count of bought backgrounds, valid only while statsVersion equals g_statsVersion.
struct BackgroundCount {
    int statsVersion;
    int count;
};

// The set is borrowed, not owned, so it must stay alive while bound. The useCounter value stamps
// the icon lists to order them by last use; a list whose lastUse is 0 is empty.
struct EmblemsGlob {
    EmblemSet *set;
    EmblemIconList lists[EMBLEM_ICON_LIST_SLOTS];
    int useCounter;
    BackgroundCount backgroundCounts[LIVESTATS_MAX_CONTROLLERS];
    DefaultEmblem defaults[MAX_DEFAULT_EMBLEMS];
    uint32_t palette[EMBLEM_PALETTE_ROWS][EMBLEM_PALETTE_COLUMNS];
};

EmblemsGlob s_emblems;

void ResetEmblems(EmblemSet *set)
{
    // Zeroing also clears the palette and sets lastUse to 0 in the icon lists, which marks them
    // empty. Pointers handed out earlier to lists or palette entries still point into this storage
    // but now see zeros.
    std::memset(&s_emblems, 0, sizeof(s_emblems));
    s_emblems.set = set;
    // A zeroed version would match a g_statsVersion of 0 and serve a count of 0 that was never
    // computed.
    for (BackgroundCount &count : s_emblems.backgroundCounts)
        count.statsVersion = -1;
    // Zero is a valid level, so a zeroed slot would pass for a used one covering level 0.
    for (DefaultEmblem &slot : s_emblems.defaults)
        slot.maxlevel = -1;
}

// Its constructor runs during static initialisation, so the -1 markers are in place before the
// first bind. Default emblems can therefore be added with no set bound, though a later bind drops
// them.
struct EmblemsStart {
    EmblemsStart() { ResetEmblems(nullptr); }
} s_emblemsStart;

const EmblemSet *Set()
{
    ASSERT(s_emblems.set);
    return s_emblems.set;
}

void CheckController(int controller)
{
    ASSERT(controller == 0);
    (void)controller;
}

EmblemIcon *Icon(int16_t icon)
{
    const EmblemSet *set = Set();
    return icon >= 0 && icon < set->iconCount ? &set->icons[icon] : nullptr;
}

EmblemBackground *Background(int16_t background)
{
    const EmblemSet *set = Set();
    return background >= 0 && background < set->backgroundCount ? &set->backgrounds[background] : nullptr;
}

// Copies the values out rather than casting the body, which avoids alignment and aliasing trouble.
// A null entry yields all zeros, and changes to the copy do not reach the asset.
EmblemIconValues ValuesOf(const EmblemIcon *icon)
{
    EmblemIconValues values = {};
    if (icon)
        std::memcpy(&values, icon->body, sizeof(values));
    return values;
}

EmblemBackgroundValues ValuesOf(const EmblemBackground *background)
{
    EmblemBackgroundValues values = {};
    if (background)
        std::memcpy(&values, background->body, sizeof(values));
    return values;
}

// Rewrites the whole body with just the flags changed. Unlike ValuesOf, it needs a non-null icon.
void SetIconFlags(EmblemIcon *icon, uint16_t flags)
{
    EmblemIconValues values = ValuesOf(icon);
    values.iconFlags = flags;
    std::memcpy(icon->body, &values, sizeof(values));
}

int Prestige(int controller)
{
    return LiveStats_GetPrestigeLevel(controller);
}

// The rank and prestige rule icons and backgrounds share.
bool LockedByRankOrPrestige(int controller, int levelRequirement, int prestigeRequirement)
{
    // A positive prestige requirement decides alone and the level is ignored. Otherwise a prestige
    // of 1 or more lifts the level requirement. At prestige 0 with a requirement of 9, a
    // LiveStats_GetXp of 8 is locked and 9 is open.
    const int prestige = Prestige(controller);
    if (prestigeRequirement > 0)
        return prestige < prestigeRequirement;
    return prestige < 1 && LiveStats_GetXp(controller) < levelRequirement;
}

// Looks up emblemStats / list / index / purchased in the stats layout, then reads that field from
// the controller's buffer. A path that cannot be found is reported and counts as not bought; a
// null buffer counts as not bought without a message. The missing text is a format string and must
// take exactly one int.
bool PurchasedFlag(int controller, const char *list, int index, const char *missing)
{
    char number[16];
    std::snprintf(number, sizeof(number), "%d", index);
    ddlState_t root;
    ddlState_t purchased;
    // The 4 is the number of path elements that follow and must change along with them.
    if (!LiveStats_GetStatsDDLState(&root) ||
        !DDL_MoveToPath(&root, &purchased, 4, "emblemStats", list, number, "purchased")) {
        Com_PrintError(CON_CHANNEL_DDL, missing, index);
        return false;
    }
    const uint8_t *stats = LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
    return stats && DDL_GetUInt(&purchased, stats) != 0;
}

// Goes through the shared list cache, so a call may refill one of its slots. Free icons count as
// soon as they are unlocked, because BG_EmblemsIsIconPurchased treats a cost of 0 as bought.
int BoughtIconCount(int controller)
{
    return BG_EmblemsGetIconList(controller, EMBLEM_ICONFLAG_PURCHASED, 0)->count;
}

// The menus' text for a locked icon or background, with count of threshold bought.
const char *LockText(int controller, int count, int threshold, int levelRequirement, int prestigeRequirement,
                     const char *singular, const char *plural)
{
    // The classified threshold is explained first, ahead of prestige and level. With a threshold
    // of 10, 7 bought gives the plural text with 3, and 9 bought gives the singular text. The
    // singular key is returned untranslated, while the plural is translated here because a number
    // goes into it.
    if (count < threshold) {
        if (threshold - count < 2)
            return singular;
        return UI_FormatWithIntArg(UI_TranslateString(plural), threshold - count);
    }
    const int prestige = Prestige(controller);
    if (prestige < prestigeRequirement)
        return UI_FormatWithIntArg(UI_TranslateString("CLASS_PRESTIGE_UNLOCK_DESC"), prestigeRequirement);
    // A met prestige requirement above 0 also ends here, since prestige is then above 0. Challenge
    // locks are not looked at, so something locked only by a challenge gets the empty text.
    if (prestige > 0 || LiveStats_GetXp(controller) >= levelRequirement)
        return "";
    // Levels are stored from 0 and shown from 1, so a requirement of 9 reads as 10.
    return UI_FormatWithIntArg(UI_TranslateString("PERKS_UNLOCKED_AT_LV"), levelRequirement + 1);
}

EmblemIconList *FindCachedList(int controller, uint16_t includeMask, uint16_t excludeMask)
{
    for (EmblemIconList &list : s_emblems.lists) {
        // A lastUse of 0 means never filled; without that test, a zeroed slot could match
        // controller 0 with both masks 0. Lists from an older stats version no longer match and
        // wait to be reused.
        if (list.lastUse && list.controller == controller && list.includeMask == includeMask &&
            list.excludeMask == excludeMask && list.statsVersion == g_statsVersion)
            return &list;
    }
    return nullptr;
}

// Empty slots have a lastUse of 0 and so are taken before used ones. With uses 5, 0, 7, 0 the
// second slot is chosen, as the strict comparison keeps the first of equals.
EmblemIconList *LeastRecentlyUsedList()
{
    EmblemIconList *oldest = &s_emblems.lists[0];
    for (EmblemIconList &list : s_emblems.lists) {
        if (list.lastUse < oldest->lastUse)
            oldest = &list;
    }
    return oldest;
}

// Combines the flags stored in the asset with the controller's current state. Affordable compares
// only currency and cost, so a locked icon can carry it too.
uint16_t ListFlagsOf(int controller, int16_t index, int currency)
{
    EmblemIcon *icon = &s_emblems.set->icons[index];
    const EmblemIconValues values = ValuesOf(icon);
    uint16_t flags = values.iconFlags ? values.iconFlags : 0x8000;
    if (BG_EmblemsIsIconLocked(controller, index)) {
        flags |= EMBLEM_ICONFLAG_LOCKED;
        // The sort in FillIconList sees only the asset's values, not the flags returned here, so
        // the locked bit is also written into the icon itself.
        SetIconFlags(icon, values.iconFlags | EMBLEM_ICONFLAG_LOCKED);
    }
    if (BG_EmblemsIsIconPurchased(controller, index))
        flags |= EMBLEM_ICONFLAG_PURCHASED;
    if (currency >= values.cost)
        flags |= EMBLEM_ICONFLAG_AFFORDABLE;
    return flags;
}

// Expects a zeroed list, because entries are appended at list->count. The size limit applies in
// asset order before sorting, so matches found after the list is full are left out whatever their
// sort key.
void FillIconList(EmblemIconList *list, int controller, uint16_t includeMask, uint16_t excludeMask)
{
    const EmblemSet *set = Set();
    const int currency = LiveStats_GetCurrency(controller);
    for (int i = 0; i < set->iconCount && list->count < EMBLEM_ICON_LIST_SIZE; ++i) {
        if (!set->icons[i].image)
            continue;
        const int16_t index = static_cast<int16_t>(i);
        const uint16_t flags = ListFlagsOf(controller, index, currency);
        // Locked icons with a classified threshold are kept out of the list, even when the
        // caller's masks would accept them.
        const bool hidden = (flags & EMBLEM_ICONFLAG_LOCKED) && ValuesOf(&set->icons[i]).classifiedThreshold > 0;
        // All bits of includeMask must be present and none of excludeMask; a mask of 0 puts no
        // condition.
        if ((flags & includeMask) == includeMask && !(flags & excludeMask) && !hidden)
            list->icons[list->count++] = index;
    }
    // Icons without the stored locked bit come first, then ascending sortKey. The stable sort
    // keeps asset order among equal keys, so the order does not change between rebuilds. It must
    // follow the loop, which updates the locked bits.
    std::stable_sort(list->icons, list->icons + list->count, [set](int16_t a, int16_t b) {
        const EmblemIconValues va = ValuesOf(&set->icons[a]);
        const EmblemIconValues vb = ValuesOf(&set->icons[b]);
        const bool lockedA = va.iconFlags & EMBLEM_ICONFLAG_LOCKED;
        const bool lockedB = vb.iconFlags & EMBLEM_ICONFLAG_LOCKED;
        return lockedA != lockedB ? !lockedA : va.sortKey < vb.sortKey;
    });
}

// -1 for an invalid index.
int IconField(int16_t icon, int32_t EmblemIconValues::*field)
{
    // Taking the field as a member pointer lets the integer getters share one bounds check.
    const EmblemIcon *entry = Icon(icon);
    return entry ? ValuesOf(entry).*field : -1;
}

} // namespace

void BG_EmblemsSetEmblemSet(EmblemSet *set)
{
    ResetEmblems(set);
}

bool BG_EmblemsIsEmblemSetBound()
{
    return s_emblems.set != nullptr;
}

int BG_EmblemsGetIconCount()
{
    return Set()->iconCount;
}

// ---- layers and categories ----

int BG_EmblemsGetPurchasedLayerCount(int controller)
{
    CheckController(controller);
    ddlState_t root;
    ddlState_t layers;
    if (!LiveStats_GetStatsDDLState(&root) || !DDL_MoveToPath(&root, &layers, 2, "emblemStats", "layersPurchased")) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not find layersPurchased\n");
        return 0;
    }
    const uint8_t *stats = LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
    return stats ? static_cast<int>(DDL_GetUInt(&layers, stats)) : 0;
}

// Prestige opens every layer. Otherwise it counts the leading layers whose rank is reached and
// stops at the first that is not, so the set's layers must be in ascending rank order. Ranks 0, 0,
// 5, 10 at rank 5 give 3.
int BG_EmblemsGetAvailableLayerCount(int controller)
{
    CheckController(controller);
    const EmblemSet *set = Set();
    if (Prestige(controller) > 0)
        return set->layerCount;
    const int rank = LiveStats_GetXp(controller);
    int count = 0;
    while (count < set->layerCount) {
        int32_t rankValue;
        // The rank lies 4 bytes into the layer's raw record; memcpy reads it without relying on
        // alignment.
        std::memcpy(&rankValue, set->layers[count] + 4, sizeof(rankValue));
        if (rankValue > rank)
            break;
        ++count;
    }
    return count;
}

const uint8_t *BG_EmblemsGetLayer(int layer)
{
    const EmblemSet *set = Set();
    return layer >= 0 && layer < set->layerCount ? set->layers[layer] : nullptr;
}

const char *BG_EmblemsGetCategoryName(int category)
{
    const EmblemSet *set = Set();
    return category >= 0 && category < set->categoryCount ? set->categories[category].first : nullptr;
}

// ---- icons ----

bool BG_EmblemsIsIconLocked(int controller, int16_t icon)
{
    CheckController(controller);
    const EmblemIcon *entry = Icon(icon);
    if (!entry)
        return true;
    const EmblemIconValues values = ValuesOf(entry);
    return BG_UnlockablesEmblemLockedByChallenge(controller, icon) ||
           LockedByRankOrPrestige(controller, values.levelRequirement, values.prestigeRequirement);
}

bool BG_EmblemsIsIconPurchased(int controller, int16_t icon)
{
    // A locked icon is never bought, whatever its cost or stats say. This also turns away invalid
    // indices before the cost is read.
    if (BG_EmblemsIsIconLocked(controller, icon))
        return false;
    if (ValuesOf(Icon(icon)).cost == 0)
        return true;
    return PurchasedFlag(controller, "icons", icon, "DDL: Error could not find emblem icon %d\n");
}

bool BG_EmblemsIsIconClassified(int controller, int16_t icon)
{
    CheckController(controller);
    const EmblemIconValues values = ValuesOf(Icon(icon));
    return Prestige(controller) < values.prestigeRequirement || BoughtIconCount(controller) < values.classifiedThreshold;
}

const char *BG_EmblemsGetIconName(int controller, int16_t icon)
{
    const EmblemIcon *entry = Icon(icon);
    if (!entry)
        return nullptr;
    // A controller of -1 asks for the plain description and skips the count, which would need a
    // real controller.
    if (controller != -1 && BoughtIconCount(controller) < ValuesOf(entry).classifiedThreshold)
        return "@MENU_CLASSIFIED";
    return entry->description;
}

const char *BG_EmblemsGetIconLockText(int controller, int16_t icon)
{
    CheckController(controller);
    const EmblemIconValues values = ValuesOf(Icon(icon));
    return LockText(controller, BoughtIconCount(controller), values.classifiedThreshold, values.levelRequirement,
                    values.prestigeRequirement, "@MENU_EMBLEM_ICON_CLASSIFIED_TOOLTIP_SING",
                    "MENU_EMBLEM_ICON_CLASSIFIED_TOOLTIP");
}

int BG_EmblemsGetIconCost(int16_t icon)
{
    return IconField(icon, &EmblemIconValues::cost);
}

int BG_EmblemsGetIconLevelRequirement(int16_t icon)
{
    return IconField(icon, &EmblemIconValues::levelRequirement);
}

int BG_EmblemsGetIconPrestigeRequirement(int16_t icon)
{
    return IconField(icon, &EmblemIconValues::prestigeRequirement);
}

int BG_EmblemsGetIconClassifiedThreshold(int16_t icon)
{
    return IconField(icon, &EmblemIconValues::classifiedThreshold);
}

float BG_EmblemsGetIconValue(int16_t icon)
{
    const EmblemIcon *entry = Icon(icon);
    return entry ? ValuesOf(entry).value : 0.0f;
}

void BG_EmblemsGetIconTint(int16_t icon, float tint[4])
{
    const float value = Icon(icon) ? 1.0f : 0.0f;
    for (int i = 0; i < 4; ++i)
        tint[i] = value;
}

// ---- icon lists ----

const EmblemIconList *BG_EmblemsGetIconList(int controller, uint16_t includeMask, uint16_t excludeMask)
{
    CheckController(controller);
    if (EmblemIconList *cached = FindCachedList(controller, includeMask, excludeMask)) {
        cached->lastUse = ++s_emblems.useCounter;
        return cached;
    }
    EmblemIconList *list = LeastRecentlyUsedList();
    // Clearing lastUse also keeps the half-built list from being found as a cache hit; the key is
    // stamped only after filling.
    std::memset(list, 0, sizeof(*list));
    FillIconList(list, controller, includeMask, excludeMask);
    list->statsVersion = g_statsVersion;
    list->lastUse = ++s_emblems.useCounter;
    list->controller = controller;
    list->includeMask = includeMask;
    list->excludeMask = excludeMask;
    return list;
}

int BG_EmblemsGetIconListCount(int controller, uint16_t includeMask, uint16_t excludeMask)
{
    return BG_EmblemsGetIconList(controller, includeMask, excludeMask)->count;
}

int BG_EmblemsGetIconListEntry(int controller, int position, uint16_t includeMask, uint16_t excludeMask)
{
    const EmblemIconList *list = BG_EmblemsGetIconList(controller, includeMask, excludeMask);
    if (!list->count)
        return -1;
    // Positions wrap both ways so a menu can step past either end. With 5 icons, 7 gives 2, and -1
    // leaves a remainder of -1, which becomes 4.
    const int at = position % list->count;
    return list->icons[at < 0 ? at + list->count : at];
}

// ---- backgrounds ----

bool BG_EmblemsIsBackgroundPurchased(int controller, int16_t background)
{
    CheckController(controller);
    if (ValuesOf(Background(background)).cost == 0)
        return true;
    return PurchasedFlag(controller, "backgrounds", background, "DDL: Error could not find emblem background %d\n");
}

int BG_EmblemsGetPurchasedBackgroundCount(int controller)
{
    CheckController(controller);
    BackgroundCount &cache = s_emblems.backgroundCounts[controller];
    if (cache.statsVersion == g_statsVersion)
        return cache.count;
    const EmblemSet *set = Set();
    cache.count = 0;
    // Counts over the lookup table rather than the backgrounds array, so backgrounds not listed
    // there do not add to the total.
    for (int i = 0; i < set->backgroundLookupCount; ++i) {
        if (BG_EmblemsIsBackgroundPurchased(controller, set->backgroundLookup[i]))
            ++cache.count;
    }
    // Stamped after the loop, so the cache is valid only once the count is complete.
    cache.statsVersion = g_statsVersion;
    return cache.count;
}

bool BG_EmblemsIsBackgroundClassified(int controller, int16_t background)
{
    const EmblemBackgroundValues values = ValuesOf(Background(background));
    return Prestige(controller) < values.prestigeRequirement ||
           BG_EmblemsGetPurchasedBackgroundCount(controller) < values.classifiedThreshold;
}

// Unlike the icon test, this includes classification, which is possible because the bought count
// does not depend on locks.
bool BG_EmblemsIsBackgroundLocked(int controller, int16_t background)
{
    if (!Background(background))
        return true;
    const EmblemBackgroundValues values = ValuesOf(Background(background));
    return BG_EmblemsIsBackgroundClassified(controller, background) ||
           BG_UnlockablesEmblemBackingLockedByChallenge(controller, background, false) ||
           LockedByRankOrPrestige(controller, values.levelRequirement, values.prestigeRequirement);
}

// An invalid id gives an empty string here, where the icon counterpart returns null.
const char *BG_EmblemsGetBackgroundName(int controller, int16_t background)
{
    const EmblemBackground *entry = Background(background);
    if (!entry)
        return "";
    if (BG_EmblemsGetPurchasedBackgroundCount(controller) < ValuesOf(entry).classifiedThreshold)
        return "MENU_CLASSIFIED";
    return entry->description;
}

const char *BG_EmblemsGetBackgroundLockText(int controller, int16_t background)
{
    const EmblemBackgroundValues values = ValuesOf(Background(background));
    return LockText(controller, BG_EmblemsGetPurchasedBackgroundCount(controller), values.classifiedThreshold,
                    values.levelRequirement, values.prestigeRequirement,
                    "@MENU_EMBLEM_BACKGROUND_CLASSIFIED_TOOLTIP_SING", "MENU_EMBLEM_BACKGROUND_CLASSIFIED_TOOLTIP");
}

const char *BG_EmblemsGetBackgroundMaterialName(int16_t background)
{
    const EmblemBackground *entry = Background(background);
    return entry && entry->material && entry->material->info.name ? entry->material->info.name : "";
}

int BG_EmblemsGetBackgroundCost(int16_t background)
{
    const EmblemBackground *entry = Background(background);
    return entry ? ValuesOf(entry).cost : -1;
}

int BG_EmblemsGetBackgroundIdCount()
{
    return Set()->backgroundLookupCount;
}

int BG_EmblemsGetBackgroundId(int position)
{
    const EmblemSet *set = Set();
    return position >= 0 && position < set->backgroundLookupCount ? set->backgroundLookup[position] : -1;
}

// The inverse of BG_EmblemsGetBackgroundId: a linear search that returns the first position
// holding the id, or -1.
int BG_EmblemsGetBackgroundIdPosition(int16_t background)
{
    const EmblemSet *set = Set();
    for (int i = 0; i < set->backgroundLookupCount; ++i) {
        if (set->backgroundLookup[i] == background)
            return i;
    }
    return -1;
}

// ---- default emblems and the palette ----

void BG_EmblemsAddDefaultEmblem(int minlevel, int maxlevel, const CompositeEmblemLayer *layers, int layerCount)
{
    // Levels must not be negative, since a maxlevel of -1 would leave the filled slot looking
    // free.
    ASSERT(minlevel >= 0 && maxlevel >= 0 && minlevel <= maxlevel);
    for (DefaultEmblem &slot : s_emblems.defaults) {
        if (slot.maxlevel != -1)
            continue;
        slot.minlevel = minlevel;
        slot.maxlevel = maxlevel;
        // Clamped to the slot's array, so 40 layers are cut to 32 and a negative count copies
        // nothing.
        slot.layerCount = std::clamp(layerCount, 0, static_cast<int>(MAX_EMBLEM_LAYERS));
        std::memcpy(slot.layers, layers, sizeof(CompositeEmblemLayer) * slot.layerCount);
        return;
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "Ran out of default emblem slots\n");
}

void BG_EmblemsGetDefaultEmblem(int level, CompositeEmblemLayer *layers, int layerCount)
{
    // Resetting first gives the caller blank layers when no range covers the level, or after the
    // last layer the slot supplies.
    for (int i = 0; i < layerCount; ++i)
        CL_Compositing_ResetLayer(&layers[i]);
    for (const DefaultEmblem &slot : s_emblems.defaults) {
        // Both ends of the range are inclusive. The search does not stop at a match, so where
        // ranges overlap a later slot is copied over an earlier one.
        if (slot.maxlevel == -1 || level < slot.minlevel || level > slot.maxlevel)
            continue;
        const int count = std::min(slot.layerCount, layerCount);
        std::memcpy(layers, slot.layers, sizeof(CompositeEmblemLayer) * count);
    }
}

void BG_EmblemsClearDefaultEmblems()
{
    for (DefaultEmblem &slot : s_emblems.defaults)
        slot.maxlevel = -1;
}

// Returns a writable pointer into s_emblems, so callers set colours through it. The assertion is
// the only range check, and binding a set zeroes the entries.
uint32_t *BG_EmblemsGetPaletteEntry(int row, int column)
{
    ASSERT(row >= 0 && row < EMBLEM_PALETTE_ROWS && column >= 0 && column < EMBLEM_PALETTE_COLUMNS);
    return &s_emblems.palette[row][column];
}

void BG_EmblemsRefreshChallengeLocks(int controller)
{
    // Stats may arrive before any emblem set is bound.
    if (!s_emblems.set)
        return;
    // The answers are dropped; the calls are made for their effect inside the unlockables. Both
    // loops walk the full asset arrays, not the background lookup table.
    for (int i = 0; i < s_emblems.set->iconCount; ++i)
        BG_UnlockablesEmblemLockedByChallenge(controller, static_cast<int16_t>(i));
    for (int i = 0; i < s_emblems.set->backgroundCount; ++i)
        BG_UnlockablesEmblemBackingLockedByChallenge(controller, static_cast<int16_t>(i), false);
}
