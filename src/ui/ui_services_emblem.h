#pragma once
// What the menus ask of the online layer before those calls exist: the league team emblem the
// online layer and the lobby take from the editor.
#include <cstdint>

#include "bgame/bg_emblems.h"
#include "ui/ui_emblem_editor.h"

// The league team emblem last handed over, with its team id.
struct UiLeagueEmblemStandIn {
    bool set;
    uint64_t teamId;
    int16_t firstIcon;
    int lobbyUpdates;
};
extern UiLeagueEmblemStandIn g_uiLeagueEmblemStandIn;
void Live_SetLeagueTeamEmblem(const Emblem *emblem, uint64_t teamId);
void Party_UpdateLeagueTeamEmblem(int controller, uint64_t teamId);
