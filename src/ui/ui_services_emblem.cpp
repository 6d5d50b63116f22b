/*
 * Keeps the league emblem last handed over in one shared record and counts the lobby updates
 * beside it.
 */
#include "ui/ui_services_emblem.h"

#include "ui/ui_emblem_editor.h"

UiLeagueEmblemStandIn g_uiLeagueEmblemStandIn;

void Live_SetLeagueTeamEmblem(const Emblem *emblem, uint64_t teamId)
{
    g_uiLeagueEmblemStandIn.set = true;
    g_uiLeagueEmblemStandIn.teamId = teamId;
    // Only the icon of layer 0 is kept, so the emblem must not be null and need not outlive the
    // call.
    g_uiLeagueEmblemStandIn.firstIcon = emblem->layers[0].icon;
}

void Party_UpdateLeagueTeamEmblem(int, uint64_t)
{
    ++g_uiLeagueEmblemStandIn.lobbyUpdates;
}
