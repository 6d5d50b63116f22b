#pragma once
// The client's console commands, registered by the client start-up (also in the dedicated
// server) and removed at quit.

void CL_InitCommands();
void CL_RemoveCommands();
// Whether the class and in-game menus may open; "togglemenu": in CA_ACTIVE closes the in-game
// menu when it is the active one, or opens it when no key catcher is up and it may open.
bool CL_CanOpenClassMenu(int localClientNum);
void CL_ToggleIngameMenu(int localClientNum);

// Hosts the game lobby for the controller: the lobby is stopped and woken again, then started
// with one private slot and the rest of party_maxplayers public. True when hosting started.
bool CL_Live_StartPartyHost(int controllerIndex, int flags);
// Stops the game lobby (keeping its members together when asked) and wakes the party.
void CL_Live_StopParty(bool keepTogether);
