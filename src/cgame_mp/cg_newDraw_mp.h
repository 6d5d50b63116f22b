#pragma once
// The client game's end of the menus' owner-draw items: the entries, the table from owner-draw
// id to widget with its visibility gates, the common fade rule and the server material names.
#include "client/cl_scrplace.h"

struct Material;
struct Font;
struct itemDef_s;

// The item rectangle the menus pass.
struct rectDef_s {
    float x;
    float y;
    float w;
    float h;
    int horzAlign;
    int vertAlign;
};

enum : int {
    CG_UI_MENU_INGAME = 3,
    CG_HUD_FADE_MSEC = 700,
};

void CG_OwnerDraw(int localClientNum, const rectDef_s *secondRect, float x, float y, float w, float h, int horzAlign,
                  int vertAlign, int ownerDraw, int itemValue, float *colour, const Material *material);
void CG_OwnerDrawText(int localClientNum, const rectDef_s *secondRect, float x, float y, float w, float h,
                      int horzAlign, int vertAlign, float textAlignX, float textAlignY, int ownerDraw, int itemValue1,
                      int itemValue2, const Font *font, float textScale, float *colour, const Material *material,
                      int textStyle, int textAlign, const itemDef_s *item, const char *text);
// The in-game menu (UI menu 3 with the menus' key catcher) is up and hides this widget.
bool CG_OwnerDrawHiddenByMenu(int localClientNum, int ownerDraw);
bool CG_IsHudDrawable(int localClientNum);
float CG_GetHudFadeAlpha(int localClientNum, float fadeSeconds, int startTime, int fadeMsec);
const char *CG_GetInGameMenuName(int localClientNum);
bool CG_GetServerMaterialName(int ignored, int index, char *buffer, int size);
struct objective_t;
// The icon of an objective of the snapshot's player state (or a client-side one): its cached
// icon of that variant, else its server material, else the default objective icon. Kind 0 only.
Material *CG_GetObjectiveMaterial(int localClientNum, const objective_t *objective, int kind, int variant,
                                  bool clientSide);
