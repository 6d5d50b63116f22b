#pragma once
// The client's console commands, registered by the client start-up (also in the dedicated
// server) and removed at quit.

void CL_InitCommands();
void CL_RemoveCommands();

// Hosts the game lobby for the controller: the lobby is stopped and woken again, then started
// with one private slot and the rest of party_maxplayers public. True when hosting started.
bool CL_Live_StartPartyHost(int controllerIndex, int flags);
// Stops the game lobby (keeping its members together when asked) and wakes the party.
void CL_Live_StopParty(bool keepTogether);
