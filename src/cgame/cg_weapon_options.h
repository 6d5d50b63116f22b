#pragma once
// Weapon options: the camo and reticle table of "mp/weaponoptions.csv", the render-options words
// of weapon models (camo, reticle, clan tag, emblem, owner) checked, printed and turned into
// material, image and shader-constant overrides when a weapon model is added to the scene.
#include <cstdint>

#include "bgame/bg_weapons.h"

struct GfxShaderConstantSet;
struct Material;
struct StringTable;
struct WeaponCamo;

enum : int {
    WEAPON_OPTIONS_CAMOS = 128,
    WEAPON_OPTIONS_RETICLE_TABLES = 7,
    WEAPON_OPTIONS_RETICLES = 64,
    WEAPON_DOBJ_MODEL_MASKS = 8,
    CLAN_TAG_SHADER_CHARS = 4,
};

// Bits of a render-options word.
enum : uint32_t {
    RENDER_OPTIONS_CAMO_MASK = 0x7f,
    RENDER_OPTIONS_RETICLE_SHIFT = 7,
    RENDER_OPTIONS_RETICLE_MASK = 0x3f,
    RENDER_OPTIONS_CLAN_TAG = 0x2000,
    RENDER_OPTIONS_EMBLEM = 0x4000,
    RENDER_OPTIONS_OWNER_SHIFT = 15,
    RENDER_OPTIONS_OWNER_MASK = 0x1f,
};

// The reticle tables, by sight.
enum : int {
    RETICLE_TABLE_REFLEX = 0,
    RETICLE_TABLE_REFLEX_RMR = 1,
    RETICLE_TABLE_ACOG = 2,
    RETICLE_TABLE_HOLO = 3,
    RETICLE_TABLE_COMBO_UP = 4,
    RETICLE_TABLE_COMBO_DOWN = 5,
    RETICLE_TABLE_LONGBREATH = 6,
};

struct WeaponOptionsCamo {
    int32_t camoIndex; // -1: no usable row; else the 1-based entry of the weapon's camo asset
    bool isMaterial;
};

struct WeaponOptionsReticle {
    Material *material;
    Material *material2;
};

struct WeaponOptions {
    WeaponOptionsCamo camos[WEAPON_OPTIONS_CAMOS];
    WeaponCamo *knifeCamo;
    WeaponOptionsReticle reticles[WEAPON_OPTIONS_RETICLE_TABLES][WEAPON_OPTIONS_RETICLES];
};

// Which weapon a model piece belongs to.
enum : int32_t {
    WEAPON_SLOT_HAND = 0,
    WEAPON_SLOT_STOWED = 1,
    WEAPON_SLOT_MELEE = 2,
};

// One weapon or attachment piece of a model: the models of the DObj it owns.
struct WeaponDobjModelMask {
    int32_t slot;
    bool isWeapon;    // def is a WeaponDef, else a WeaponAttachmentUnique
    const void *def;
    uint32_t modelMask;
};

struct WeaponDobjInfo {
    uint8_t numModelMasks;
    WeaponDobjModelMask modelMasks[WEAPON_DOBJ_MODEL_MASKS];
};

// The pieces in use, never more than the record holds.
inline int CG_WeaponDobjPieceCount(const WeaponDobjInfo *info)
{
    const int count = info->numModelMasks;
    return count < WEAPON_DOBJ_MODEL_MASKS ? count : static_cast<int>(WEAPON_DOBJ_MODEL_MASKS);
}

void CG_RegisterWeaponOptionsDvars();
// Fills the table from the weapon-options file of the session mode.
void CG_LoadWeaponOptions();
// The same from a table already at hand (null: no file).
void CG_LoadWeaponOptionsFromTable(const StringTable *table);
// Empties the table, as before the first load.
void CG_ClearWeaponOptions();
const WeaponOptions *CG_GetWeaponOptions();

bool CG_IsWeaponRenderOptionsValid(uint32_t renderOptions, Weapon weapon);
// Prints "[camo ...] [reticle ...] " on "gamenotify"; nothing for an invalid word.
void CG_PrintWeaponRenderOptions(uint32_t renderOptions, Weapon weapon);

// The clan-tag shader values of a tag (null: none): each character's place in the tag character
// set, 95 from the end of the tag on.
void CG_GetClanTagShaderValues(const char *tag, float values[CLAN_TAG_SHADER_CHARS]);

// Camo, clan tag and reticles of one weapon model; origin null for the view model. The chain head
// is the renderer's override chain, replaced by each override added.
void CG_ApplyWeaponRenderOptions(int localClientNum, const float *origin, int slot, uint32_t renderOptions,
                                 const WeaponDobjInfo *info, GfxShaderConstantSet *constSet, int *head);
// The weapon options' part of a model's own constant set: the clan-tag and camo-pattern
// constants (weaponParam1, weaponParam2), which the overrides carry, start at zero whatever the
// options are.
void CG_SetWeaponOptionsShaderConstants(const WeaponDobjInfo *info, GfxShaderConstantSet *constSet);
// Camo only (the melee weapon).
void CG_ApplyWeaponCamo(int localClientNum, const float *origin, int slot, uint32_t camo,
                        const WeaponDobjInfo *info, int *head);
