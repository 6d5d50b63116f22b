#pragma once
// The impact effects table: one effect per impact kind and hit target (32 surface types, then
// four flesh kinds), from the "impactfx" asset with fast files or from comma-separated files
// that may include each other.
#include <cstdint>
#include <string>
#include <vector>

#include "EffectsCore/fx_effectdef.h"

enum ImpactType : int {
    IMPACT_BULLET_SMALL_NORMAL = 0,
    IMPACT_GRENADE_BOUNCE = 11,
    IMPACT_PROJECTILE_DUD = 15,
    IMPACT_BOLT = 19,
    IMPACT_TYPE_COUNT = FX_IMPACT_SURFACE_TYPES,
};

enum : int {
    IMPACT_SURFACE_COLUMNS = FX_IMPACT_NONFLESH,
    IMPACT_FLESH_TYPES = FX_IMPACT_FLESH,
    IMPACT_COLUMNS = IMPACT_SURFACE_COLUMNS + IMPACT_FLESH_TYPES,
    IMPACT_FILE_LIMIT = 4,
    IMPACT_INCLUDE_LIMIT = 4,
    IMPACT_NAME_MAX = 63,
};

using ImpactFx = FxImpactTable;

// The table of a map; null when a file is missing, broken or leaves an entry unset.
ImpactFx *CG_RegisterImpactEffects(const char *fileName);
const char *CG_GetFleshTypeName(int fleshType);

// The loose loader's steps. An entry is unset, empty (no effect) or an effect name.
struct ImpactNameEntry {
    bool set = false;
    std::string name;
};
struct ImpactNameTable {
    ImpactNameEntry entries[IMPACT_TYPE_COUNT][IMPACT_COLUMNS];
};
// The root file then, after each file, its includes in file order; false on any error, with
// fileMissing (when given) set when a file was not found.
bool CG_BuildImpactFileList(const char *rootName, std::vector<std::string> *files, bool *fileMissing = nullptr);
// The files from the last to the first, later ones overwriting: false at the first bad line or
// at a file not found (fileMissing set when given).
bool CG_ParseImpactEffects(const std::vector<std::string> &files, ImpactNameTable *names,
                           bool *fileMissing = nullptr);
// One file's text into the table; false at the first bad line.
bool CG_ParseImpactEffectsText(const char *text, const char *fileName, ImpactNameTable *names);

// The table the media registration loaded for the map (null for none).
void CG_SetImpactEffects(ImpactFx *impactFx);
ImpactFx *CG_GetImpactEffects();
// The effect of a kind on a target; null without a table, for a pair out of range or for none.
const FxEffectDef *CG_GetImpactEffect(int impactType, int column);
