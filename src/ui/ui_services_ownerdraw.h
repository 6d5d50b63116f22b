#pragma once
// What the main UI's owner-draws ask of the online layer, the lobby and the match record before
// those calls exist: no local user is in a session, no lobby member downloads, the
// lobby has no status text and the match record no heat map. The record below holds the
// answers; its reset gives that state.
#include <cstdint>

enum : int { UI_OWNERDRAW_CLIENTS = 18 };

struct UiOwnerDrawStandIn {
    bool userInSession;                            // the controller's user is in the party or session
    int32_t memberDownload[UI_OWNERDRAW_CLIENTS];  // lobby members' download, percent
    const char *lobbyStatus;
    int32_t lobbyStatusCount;
    bool matchHeatMapGenerated;
    int32_t matchMapId;
};
extern UiOwnerDrawStandIn g_uiOwnerDrawStandIn;
void UI_ResetOwnerDrawStandIn();
