#pragma once
// The precache builtins: names registered in the config-string ranges while the level may still
// precache (before the level and game-type scripts first wait), and the menu and icon registries
// that have no such window, with their lookups for the player methods.

enum : int {
    CS_LOCATION_SELECTORS = 1063,
    MAX_LOCATION_SELECTORS = 15,
    CS_MENUS = 2058,
    MAX_MENUS = 32,
    CS_STATUS_ICONS = 2602,
    MAX_STATUS_ICONS = 8,
    CS_HEAD_ICONS = 2610,
    MAX_HEAD_ICONS = 15,
};

void GScr_PrecacheModel();
void GScr_PrecacheShellShock();
void GScr_PrecacheItem();
void GScr_PrecacheTurret();
void GScr_PrecacheShader();
void GScr_PrecacheString();
void GScr_PrecacheRumble();
void GScr_PrecacheMenu();
void GScr_PrecacheStatusIcon();
void GScr_PrecacheHeadIcon();
void GScr_PrecacheLocationSelector();

// Lookups of precached names: the menu's slot (0 to 31); the icons' and selectors' slot + 1, 0
// for an empty name. A name never precached is a script error.
int G_MenuIndex(const char *name);
int G_StatusIconIndex(const char *name);
int G_HeadIconIndex(const char *name);
int G_LocationSelectorIndex(const char *name);
