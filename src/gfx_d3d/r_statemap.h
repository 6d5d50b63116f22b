#pragma once
// State maps: rule files "statemaps/<name>.sm" that turn the render state a material asks for
// (two source words) into the two state words of a pass, one rule set per state group.
#include <cstdint>

struct Material;

enum : int {
    STATEMAP_STATE_COUNT = 10,
    STATEMAP_MAX_RULES = 256,
    STATEMAP_HASH_SIZE = 64,
};

// Word 0 and word 1 fields the material code reads.
enum : uint32_t {
    GFXS0_SRCBLEND_RGB_MASK = 0xF,
    GFXS0_DSTBLEND_RGB_SHIFT = 4,
    GFXS0_DSTBLEND_RGB_MASK = 0xF0,
    GFXS0_BLENDOP_RGB_SHIFT = 8,
    GFXS0_BLENDOP_RGB_MASK = 0x700,
    GFXS0_ATEST_SHIFT = 11,
    GFXS0_ATEST_MASK = 0x1800,
    GFXS0_ATEST_GE128 = 0x1000,
    GFXS0_ATEST_DISABLE = 0x800, // "Always"
    GFXS0_CULL_SHIFT = 14,
    GFXS0_CULL_MASK = 0xC000,
    GFXS0_CULL_BACK = 0x8000,
    GFXS0_CULL_FRONT = 0xC000,
    GFXS1_DEPTHWRITE = 0x1,
    GFXS1_DEPTHTEST_MASK = 0xE,
    GFXS1_DEPTHTEST_DISABLE = 0x2,
    GFXS1_POLYGON_OFFSET_SHIFT = 4,
    GFXS1_POLYGON_OFFSET_MASK = 0x30,
    GFXS1_STENCIL_MASK = 0xC0,
    GFXS_BLEND_ZERO = 1,
    GFXS_BLEND_ONE = 2,
    GFXS_BLENDOP_ADD = 1,
};

struct GfxStateBitsRule {
    uint32_t stateBitsMask[2];
    uint32_t stateBitsValue[2];
    uint32_t stateBitsSet[2];
    uint32_t stateBitsKeep[2]; // the complement of the fields the rule clears
};
static_assert(sizeof(GfxStateBitsRule) == 32);

struct GfxStateMapRuleSet {
    uint32_t ruleCount;
    GfxStateBitsRule rules[1];
};

struct MaterialStateMap {
    const char *name;
    GfxStateMapRuleSet *ruleSet[STATEMAP_STATE_COUNT];
};

// The cached map, else loaded and cached; null when it cannot be loaded.
MaterialStateMap *StateMap_Find(const char *name);
MaterialStateMap *StateMap_Load(const char *name);
// Parses a state map's text (as read from path) into a hunk record; null on a parse error.
MaterialStateMap *StateMap_LoadFromText(const char *name, const char *path, const char *text);
// Rules test the source words; the chosen rule of each set rewrites the output. A set without
// a matching rule drops the load.
void StateMap_Apply(const Material *material, uint16_t stateFlags, const MaterialStateMap *stateMap,
                    const uint32_t source[2], uint32_t out[2]);
void StateMap_ResetCache();
