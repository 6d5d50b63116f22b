#pragma once
// The owner-draw items of the main UI and its multiplayer part: each dispatcher first lets the
// client game draw its own numbers while the local client is in a game, then draws the numbers
// of the main UI (pictures: frame-timing graph, voice icon, controller icon, blur, the heat maps
// and the party download bars; texts: key-binding prompt, talkers, lobby texts, the player's
// name, the two scrolling messages, game type on map and the wager tier).
#include "cgame_mp/cg_newDraw_mp.h"

struct Font;
struct ItemDef;
struct Material;
struct UiContext;

// One owner-draw: the item and where and how it draws.
struct UiOwnerDrawCall {
    int localClientNum;
    ItemDef *item;
    rectDef_s parentRect;
    float x, y, w, h;
    int horzAlign, vertAlign;
    float textAlignX, textAlignY;
    int ownerDraw;
    int ownerDrawFlags;
    int align;
    float special;
    const Font *font;
    float scale;
    float *colour;
    const Material *material;
    int textStyle;
    int textAlignMode;
    const char *text;
};

enum : int {
    UI_OWNERDRAW_BLUR = 133,
    UI_OWNERDRAW_FRAME_TIMING = 264,
    UI_OWNERDRAW_VOICE_ICON = 266,
    UI_OWNERDRAW_CONTROLLER_ICON = 301,
    UI_OWNERDRAW_MATCH_HEATMAP = 334,
    UI_OWNERDRAW_PARTY_DOWNLOADS = 359,
    UI_OWNERDRAW_POPULATION_HEATMAP = 388,
    UI_OWNERDRAW_KEYBINDSTATUS = 250,
    UI_OWNERDRAW_TALKER1 = 267,
    UI_OWNERDRAW_TALKER4 = 270,
    UI_OWNERDRAW_LOBBY_STATUS = 271,
    UI_OWNERDRAW_EMPTY = 272,
    UI_OWNERDRAW_PRIVATE_CLIENTS = 273,
    UI_OWNERDRAW_PLAYER_NAME = 276,
    UI_OWNERDRAW_GAMETYPE_MAP = 283,
    UI_OWNERDRAW_WAGER_TIER = 314,
    UI_OWNERDRAW_SCROLLING_LONG_MESSAGE = 394,
    UI_OWNERDRAW_SCROLLING_MOTD = 395,
};

void UI_OwnerDraw(const UiOwnerDrawCall &call);
void UI_OwnerDrawText(const UiOwnerDrawCall &call);
// The width of the text owner-draws whose width the text rectangle leaves room for, else 0.
float UI_OwnerDrawWidth(int localClientNum, int ownerDraw, const Font *font, float scale);
// Forgets the scrolling messages' alphas (the next draw takes them from the item again).
void UI_ResetOwnerDrawState();
