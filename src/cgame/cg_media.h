#pragma once
// The client game's media: every sound, material, model, effect and shell shock it uses is
// resolved by name once at start-up; the grenade-effect list and the HUD menu files.
#include <cstdint>

#include "cgame/cg_local.h"

struct Font;
struct Material;
struct TracerDef;

struct cg_media_t {
    Material *whiteMaterial;
    Material *graphlineMaterial;
    // The developer fonts (the debug overlays draw in the small one) and two fonts of the current
    // resolution; null where the zones lack them.
    Font *smallDevFont;
    Font *bigDevFont;
    Font *extraBigFont;
    Font *smallFont;
    // The letter strip and its glow that the HUD's text effects draw with.
    Material *textFxMaterial;
    Material *textFxGlowMaterial;
    Material *keptHudMaterials[5];
    Material *worldMaterials[16];
    Material *screenMaterials[96];
    TracerDef *defaultTracer;
    uint32_t sounds[64];
    FxEffectDef *effects[32];
};
extern cg_media_t cgMedia;

// A registered screen material of the client-game media by name, and its slot in
// cgMedia.screenMaterials; null and -1 for one it lacks.
Material *CG_MediaScreenMaterial(const char *name);
int CG_MediaScreenMaterialIndex(const char *name);
// The same for a registered world material.
Material *CG_MediaWorldMaterial(const char *name);
void CG_RegisterSounds();
// The media registered before the map is known.
void CG_RegisterFixedMedia();
void CG_RegisterGraphics(int localClientNum, const char *mapName);
// The media one config string names: game model and effect `index` (0 and out-of-range ones are
// none; a name that could leave the media folders is refused with a print), and shell shock
// `index` into its parameter set, false when it is named but no file loads.
void CG_RegisterConfigStringModel(CgameStatic *cgs, int index);
void CG_RegisterConfigStringEffect(CgameStatic *cgs, int index);
bool CG_LoadConfigStringShock(int index);
// The index of the effect in the grenade list, appended when new; -1 when the list is full or
// the effect is null (refused with a warning).
int CG_AddGrenadeFx(int localClientNum, FxEffectDef *effect);

enum : int {
    CG_HUD_MENU_FILES = 8,
    CG_HUD_MENU_NAME_SIZE = 64,
};
// The HUD menu files of the session and game type in load order; a game type the server named
// unsafely has no menu of its own.
int CG_HudMenuFiles(int localClientNum, char (*names)[CG_HUD_MENU_NAME_SIZE], int maxNames);
void CG_LoadHudMenus(int localClientNum);
void CG_LoadIngameMenus(int localClientNum);
// Takes the in-game and HUD menus back out of the display context.
void CG_FreeMenus(int localClientNum);
