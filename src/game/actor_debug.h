#pragma once
// The actor's entity-info display: what it perceives and where it wants to go, drawn as debug
// lines (target, bounds, look and lean directions, head look-at, goals and goal volumes) while
// "g_entinfo" is on. Nothing here changes the actor.
#include "game/g_local.h"

struct actor_t;

enum : int {
    ENTINFO_OFF = 0,
    ENTINFO_ALL_LINES = 1,
    ENTINFO_SELECTED_LINES = 2,
    ENTINFO_SELECTED_INFO = 3,
    ENTINFO_ALL_GOALS = 4,
    ENTINFO_SELECTED_GOALS = 5,
    ENTINFO_SCRIPT_MODELS = 6,
    ENTINFO_SELECTED_ANIMTREE = 7,
};

enum : int {
    ENTINFO_TEXT_MAX_LINES = 32,
    ENTINFO_TEXT_LINE_SIZE = 128,
};

// The AI text of the display, one line per row.
struct ActorEntInfoText {
    int count;
    char lines[ENTINFO_TEXT_MAX_LINES][ENTINFO_TEXT_LINE_SIZE];
};

// The entity-info callback of actor entities, with the viewer's position.
void Actor_EntInfo(game_entity_t *self, const float *viewerOrigin);

// The text lines of the mode (1 to 6) with the text set of "g_entinfo_AItext" (0 "all" to 4 "state").
void Actor_BuildEntInfoText(actor_t *self, int mode, int textSet, ActorEntInfoText *out);

// The head of the debugged entity's animation text (mode 7): its number, orientation and animation
// modes, a blank line and, when its definition has the state it plays, that state.
void Actor_BuildAnimTreeHeader(const actor_t *self, char *header, int size);

// Marks, with the path-node display, the combat nodes of the code goal's area that lie inside its
// volume (which it must have).
void Actor_DrawGoalVolumeNodes(const actor_t *self);

// The goal colour's grey level at the time: ramps over each second, the direction alternating.
float Actor_DebugBlinkValue(int time);
