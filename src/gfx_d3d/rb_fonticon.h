#pragma once
// Icons inside text: font-icon assets map an icon name (by its no-case hash) and a size to a
// material and two scales; aliases map one name's hash to another's.
#include <cstdint>

#include "gfx_d3d/r_font.h"

enum : int {
    FONT_ICON_ASSET_LIMIT = 4,
};

// The loaded assets, searched in the order they were added. The database adds the font icons of
// its zones after each load and unload (an asset already listed stays where it is; false when four
// others are held) and empties the list, with the render thread idle, before zones unload.
bool R_AddFontIconAsset(const FontIcon *fontIcon);
void R_ClearFontIconAssets();

const FontIconAlias *R_FontIconFindAlias(const char *name);
// The first entry of the hash whose size is at least `size`, else the hash's first entry.
const FontIconEntry *R_FontIconFindEntry(int32_t hash, int size);
// "$default" with scales 1 and 1 when nothing matches.
void R_GetFontIcon(const char *name, int size, Material **material, float *widthScale, float *heightScale);
// A HUD icon by name: the material and size of the name's first entry, else "$default" with
// width and height 1.
void R_FindHudIcon(const char *name, Material **material, float *width, float *height);
