#pragma once
// Emblem layers, icons and backgrounds for one controller: what is unlocked by rank, prestige or
// challenge, bought, or still classified; the editor's cached, sorted icon lists; the default
// emblems by rank and the palette grid. Only controller 0 exists.
#include <cstdint>

#include "client/cl_emblem.h"


struct EmblemSet;

enum : int {
    EMBLEM_ICON_LIST_SLOTS = 4,
    EMBLEM_ICON_LIST_SIZE = 1024,
    MAX_DEFAULT_EMBLEMS = 24,
    MAX_EMBLEM_LAYERS = 32,
    EMBLEM_PALETTE_ROWS = 9,
    EMBLEM_PALETTE_COLUMNS = 13,
};

enum : uint16_t {
    EMBLEM_ICONFLAG_LOCKED = 1 << 0,
    EMBLEM_ICONFLAG_PURCHASED = 1 << 1,
    EMBLEM_ICONFLAG_AFFORDABLE = 1 << 2,
};

// The values an icon entry carries after its image and name.
struct EmblemIconValues {
    float value;
    int32_t cost;
    int32_t levelRequirement;
    int32_t prestigeRequirement;
    int32_t classifiedThreshold;
    int32_t sortKey;
    uint16_t iconFlags;
    uint16_t pad;
};

// The values a background entry carries after its material and name.
struct EmblemBackgroundValues {
    int32_t cost;
    int32_t levelRequirement;
    int32_t prestigeRequirement;
    int32_t classifiedThreshold;
    int32_t reserved[2];
};

static_assert(sizeof(EmblemIconValues) == 28);
static_assert(sizeof(EmblemBackgroundValues) == 24);

struct EmblemIconList {
    int controller;
    int statsVersion;
    int lastUse;
    uint16_t includeMask;
    uint16_t excludeMask;
    int count;
    int16_t icons[EMBLEM_ICON_LIST_SIZE];
};

// Binds the emblem set (null unbinds it); the caches and default emblems start anew.
void BG_EmblemsSetEmblemSet(EmblemSet *set);
// Whether a set is bound; nothing below may be asked without one (the palette and the default
// emblems excepted).
bool BG_EmblemsIsEmblemSetBound();
int BG_EmblemsGetIconCount();

// Layers and categories.
int BG_EmblemsGetPurchasedLayerCount(int controller);
int BG_EmblemsGetAvailableLayerCount(int controller);
const uint8_t *BG_EmblemsGetLayer(int layer);
const char *BG_EmblemsGetCategoryName(int category);

// Icons.
bool BG_EmblemsIsIconLocked(int controller, int16_t icon);
bool BG_EmblemsIsIconPurchased(int controller, int16_t icon);
bool BG_EmblemsIsIconClassified(int controller, int16_t icon);
const char *BG_EmblemsGetIconName(int controller, int16_t icon);
const char *BG_EmblemsGetIconLockText(int controller, int16_t icon);
int BG_EmblemsGetIconCost(int16_t icon);
int BG_EmblemsGetIconLevelRequirement(int16_t icon);
int BG_EmblemsGetIconPrestigeRequirement(int16_t icon);
int BG_EmblemsGetIconClassifiedThreshold(int16_t icon);
float BG_EmblemsGetIconValue(int16_t icon);
void BG_EmblemsGetIconTint(int16_t icon, float tint[4]);

// The editor's icon lists.
const EmblemIconList *BG_EmblemsGetIconList(int controller, uint16_t includeMask, uint16_t excludeMask);
int BG_EmblemsGetIconListCount(int controller, uint16_t includeMask, uint16_t excludeMask);
int BG_EmblemsGetIconListEntry(int controller, int position, uint16_t includeMask, uint16_t excludeMask);

// Backgrounds.
bool BG_EmblemsIsBackgroundPurchased(int controller, int16_t background);
int BG_EmblemsGetPurchasedBackgroundCount(int controller);
bool BG_EmblemsIsBackgroundClassified(int controller, int16_t background);
bool BG_EmblemsIsBackgroundLocked(int controller, int16_t background);
const char *BG_EmblemsGetBackgroundName(int controller, int16_t background);
const char *BG_EmblemsGetBackgroundLockText(int controller, int16_t background);
// A background's material name ("" for none) and its cost (-1 for an invalid id).
const char *BG_EmblemsGetBackgroundMaterialName(int16_t background);
int BG_EmblemsGetBackgroundCost(int16_t background);
int BG_EmblemsGetBackgroundIdCount();
int BG_EmblemsGetBackgroundId(int position);
int BG_EmblemsGetBackgroundIdPosition(int16_t background);

// Default emblems and the palette.
void BG_EmblemsAddDefaultEmblem(int minlevel, int maxlevel, const CompositeEmblemLayer *layers, int layerCount);
void BG_EmblemsGetDefaultEmblem(int level, CompositeEmblemLayer *layers, int layerCount);
// Marks every default-emblem slot free.
void BG_EmblemsClearDefaultEmblems();
uint32_t *BG_EmblemsGetPaletteEntry(int row, int column);

// The challenge lock of every icon and background, asked of the unlockables when stats arrive.
void BG_EmblemsRefreshChallengeLocks(int controller);
