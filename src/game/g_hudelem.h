#pragma once
// The part of a HUD element that is copied into the player states that may see it and
// delta-coded to the clients.
#include <cstdint>

enum : int {
    HE_TYPE_FREE = 0,
    HE_TYPE_TEXT = 1,
    HE_TYPE_VALUE = 2,
    HE_TYPE_PLAYERNAME = 3,
    HE_TYPE_MAPNAME = 4,
    HE_TYPE_GAMETYPE = 5,
    HE_TYPE_SCORE = 7,
    HE_TYPE_MATERIAL = 8,
    HE_TYPE_TIMER_DOWN = 9,
    HE_TYPE_TIMER_UP = 10,
    HE_TYPE_TENTHS_TIMER_DOWN = 11,
    HE_TYPE_TENTHS_TIMER_UP = 12,
    HE_TYPE_CLOCK_DOWN = 13,
    HE_TYPE_CLOCK_UP = 14,
    HE_TYPE_WAYPOINT = 15,
    HE_TYPE_PERKS = 16,
    HE_TYPE_COUNT = 17,
};

enum : int {
    // Elements per array of a player state (current and archival).
    MAX_HUDELEMS = 31,
};

union hudelem_color_t {
    struct {
        uint8_t r;
        uint8_t g;
        uint8_t b;
        uint8_t a;
    };
    uint32_t rgba;
};
static_assert(sizeof(hudelem_color_t) == 4);

struct hudelem_t {
    float x;
    float y;
    float z;
    float fontScale;
    float fromFontScale;
    int32_t fontScaleStartTime;
    hudelem_color_t color;
    hudelem_color_t fromColor;
    int32_t fadeStartTime;
    int32_t scaleStartTime;
    float fromX;
    float fromY;
    int32_t moveStartTime;
    int32_t time;
    int32_t duration;
    float value;
    float sort;
    hudelem_color_t glowColor;
    int32_t fxBirthTime;
    uint32_t flags;
    uint16_t targetEntNum;
    uint16_t fontScaleTime;
    uint16_t fadeTime;
    uint16_t label;
    int16_t width;
    int16_t height;
    int16_t fromWidth;
    int16_t fromHeight;
    uint16_t scaleTime;
    uint16_t moveTime;
    uint16_t text;
    uint16_t fxLetterTime;
    uint16_t fxDecayStartTime;
    uint16_t fxDecayDuration;
    uint16_t fxRedactDecayStartTime;
    uint16_t fxRedactDecayDuration;
    uint8_t type;
    uint8_t font;
    // Bits 0-1 vertical, bits 2-3 horizontal alignment of the element's origin.
    uint8_t alignOrg;
    uint8_t alignScreen;
    uint8_t materialIndex;
    uint8_t offscreenMaterialIdx;
    uint8_t fromAlignOrg;
    uint8_t fromAlignScreen;
    uint8_t soundID;
    uint8_t ui3dWindow;
};
static_assert(sizeof(hudelem_t) == 124);

enum : uint32_t {
    HUDELEM_FLAG_SHADOWED = 0x8,
    HUDELEM_FLAG_SHADOWED_MORE = 0x10,
    HUDELEM_FLAG_REDACT = 0x80,
    HUDELEM_FLAG_DECODE = 0x800,
    HUDELEM_FLAG_WAYPOINT = 0x1000,
    HUDELEM_FLAG_TYPEWRITER = 0x4000,
    HUDELEM_FLAG_SPECTATOR_SEES_TEAM = 0x20000,
    HUDELEM_FLAG_DEBUG = 0x40000,
};

enum : int {
    MAX_GAME_HUDELEMS = 1308,
    HUDELEM_FIELD_COUNT = 30,
};

// The server's element: what clients get, and who may see it.
struct game_hudelem_t {
    hudelem_t elem;
    int32_t clientNum; // the only player who sees it, 1023 for all
    int32_t team;      // the only team that sees it, 0 for all
    int32_t archived;  // nonzero: the archival array of the player state, else the current one
};

struct game_client_t;
struct game_entity_t;
struct scr_entref_t;

extern game_hudelem_t g_hudelems[MAX_GAME_HUDELEMS];
// The element's number, its script object's entity number.
int HudElem_Number(const game_hudelem_t *hud);

void HudElem_Init();
game_hudelem_t *HudElem_Alloc(int clientNum, int team);
void HudElem_Free(game_hudelem_t *hud);
void HudElem_SetDefaults(game_hudelem_t *hud);
void HudElem_ClientDisconnect(game_entity_t *ent);
void HudElem_DestroyAll();
// which: bit 0 the archival array, bit 1 the current one.
void HudElem_UpdateClient(game_client_t *client, int clientNum, int which);
void HudElem_ClearClientArrays(game_client_t *client, int which);
void G_UpdateHudElemsToClients();

// Script side: the fields of the HUD-element class, its methods and the creating functions.
void GScr_AddFieldsForHudElems();
void Scr_GetHudElemField(int hudElemNum, int field);
void Scr_SetHudElemField(int hudElemNum, int field);
// The element methods, by the rows of the HUD-element method table.
void HudSetText(scr_entref_t ref);
void HudClearAllTextAfterHudElem(scr_entref_t ref);
void HudSetShader(scr_entref_t ref);
void HudSetTargetEnt(scr_entref_t ref);
void HudClearTargetEnt(scr_entref_t ref);
void HudSetTimer(scr_entref_t ref);
void HudSetTimerUp(scr_entref_t ref);
void HudSetTenthsTimer(scr_entref_t ref);
void HudSetTenthsTimerUp(scr_entref_t ref);
void HudSetClock(scr_entref_t ref);
void HudSetClockUp(scr_entref_t ref);
void HudSetValue(scr_entref_t ref);
void HudSetWaypoint(scr_entref_t ref);
void HudFadeOverTime(scr_entref_t ref);
void HudScaleOverTime(scr_entref_t ref);
void HudMoveOverTime(scr_entref_t ref);
void HudReset(scr_entref_t ref);
void HudDestroy(scr_entref_t ref);
void HudSetPulseFx(scr_entref_t ref);
void HudSetDecodeFx(scr_entref_t ref);
void HudSetRedactFx(scr_entref_t ref);
void HudSetTypewriterFx(scr_entref_t ref);
void HudGetTextWidth(scr_entref_t ref);
void HudSetPerks(scr_entref_t ref);
void HudSetPlayerNameString(scr_entref_t ref);
void HudSetMapNameString(scr_entref_t ref);
void HudSetGameTypeString(scr_entref_t ref);
void HudChangeFontScaleOverTime(scr_entref_t ref);
void GScr_NewHudElem();
void GScr_NewTeamHudElem();
void GScr_NewClientHudElem();
void GScr_NewDamageIndicatorHudElem();
void GScr_NewScoreHudElem();
void GScr_NewDebugHudElem();
