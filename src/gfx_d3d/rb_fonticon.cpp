/*
 * Resolves an icon name in text to a material and two scales by searching a short list of loaded
 * assets. The name becomes a case-insensitive hash, an alias may replace that hash, and the result
 * is looked up in each asset's entries, where size picks among equal hashes. Both tables are
 * binary-searched, so they must be sorted ascending by signed hash. Lookups take the asset count
 * with acquire, pairing with the release store made when an asset is added.
 */
#include "gfx_d3d/rb_fonticon.h"

#include <atomic>

#include "client/cl_challenges.h"
#include "gfx_d3d/r_material.h"

namespace {

// A slot is written before the count that shows it, so text drawn on the render thread while the
// database adds a zone's assets sees only filled slots.
const FontIcon *s_fontIcons[FONT_ICON_ASSET_LIMIT];
std::atomic<int> s_fontIconCount;

// A null name gives hash 0, which is then searched for like any other value.
int32_t NameHash(const char *name)
{
    return name ? static_cast<int32_t>(Com_HashStringNoCase(name, 0)) : 0;
}

// The lowest index whose hash is the one asked for, or -1.
int FirstEntryOf(const FontIcon *icon, int32_t hash)
{
    int lo = 0;
    int hi = icon->numEntries - 1;
    int found = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int32_t at = icon->entries[mid].hash;
        // A match does not end the search, because equal hashes may lie to its left. For 7 in {5,
        // 7, 7, 7}, mid 1 matches, hi drops to 0, the 5 there moves lo to 1, and 1 is returned.
        if (at == hash) {
            found = mid;
            hi = mid - 1;
        } else if (at < hash) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

} // namespace

bool R_AddFontIconAsset(const FontIcon *fontIcon)
{
    if (!fontIcon)
        return false;
    const int count = s_fontIconCount.load(std::memory_order_relaxed);
    // The duplicate test comes before the limit test, so a listed asset still reports true when
    // the list is full.
    for (int i = 0; i < count; ++i) {
        if (s_fontIcons[i] == fontIcon)
            return true;
    }
    if (count >= FONT_ICON_ASSET_LIMIT)
        return false;
    s_fontIcons[count] = fontIcon;
    s_fontIconCount.store(count + 1, std::memory_order_release);
    return true;
}

void R_ClearFontIconAssets()
{
    s_fontIconCount = 0;
    for (const FontIcon *&icon : s_fontIcons)
        icon = nullptr;
}

const FontIconAlias *R_FontIconFindAlias(const char *name)
{
    const int32_t hash = NameHash(name);
    const int count = s_fontIconCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const FontIcon *icon = s_fontIcons[i];
        if (!icon || !icon->aliases || icon->numAliasEntries <= 0)
            continue;
        int lo = 0;
        int hi = icon->numAliasEntries - 1;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            const int32_t at = icon->aliases[mid].aliasHash;
            if (at == hash)
                return &icon->aliases[mid];
            if (at < hash)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
    }
    return nullptr;
}

const FontIconEntry *R_FontIconFindEntry(int32_t hash, int size)
{
    const int count = s_fontIconCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const FontIcon *icon = s_fontIcons[i];
        if (!icon || !icon->entries || icon->numEntries <= 0)
            continue;
        const int first = FirstEntryOf(icon, hash);
        if (first < 0)
            continue;
        for (int e = first; e < icon->numEntries && icon->entries[e].hash == hash; ++e) {
            // With entries of size 16 and 32, asking for 24 gives the 32 and asking for 64 falls
            // back to the 16. Later assets are not consulted once one has the hash.
            if (icon->entries[e].size >= size)
                return &icon->entries[e];
        }
        return &icon->entries[first];
    }
    return nullptr;
}

void R_GetFontIcon(const char *name, int size, Material **material, float *widthScale, float *heightScale)
{
    const FontIconAlias *alias = R_FontIconFindAlias(name);
    // Aliases are followed one step: the target hash is looked up among entries, not among aliases
    // again.
    const FontIconEntry *entry = R_FontIconFindEntry(alias ? alias->targetHash : NameHash(name), size);
    if (entry) {
        *material = entry->material;
        *widthScale = entry->widthScale;
        *heightScale = entry->heightScale;
        return;
    }
    *material = Material_Register("$default", 0, true, -1);
    *widthScale = 1.0f;
    *heightScale = 1.0f;
}

void R_FindHudIcon(const char *name, Material **material, float *width, float *height)
{
    R_GetFontIcon(name, 0, material, width, height);
}
