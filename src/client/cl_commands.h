#pragma once
// The client's console commands, registered by the client start-up (also in the dedicated
// server) and removed at quit.
#include <cstdint>

void CL_InitCommands();
void CL_RemoveCommands();
// Whether the class and in-game menus may open; "togglemenu": in CA_ACTIVE closes the in-game
// menu when it is the active one, or opens it when no key catcher is up and it may open.
bool CL_CanOpenClassMenu(int localClientNum);
void CL_ToggleIngameMenu(int localClientNum);
// The index of the script menu of that name among the server's script menu config strings
// (case-insensitive, empty ones skipped); -1 when none.
int CL_FindScriptMenuIndex(const char *menuName);
// Sends "cmd mr <server id> <script menu index> <response>" through the local client's command
// buffer. The response travels inside one console command, so one that would end that command or
// start another is refused.
void CL_SendScriptMenuResponse(int localClientNum, const char *menuName, const char *response);
// "cl_paused" 1 or 0.
void CL_SetPaused(bool paused);

// Hosts the game lobby for the controller: the lobby is stopped and woken again, then started
// with one private slot and the rest of party_maxplayers public. True when hosting started.
bool CL_Live_StartPartyHost(int controllerIndex, int flags);
// Stops the game lobby (keeping its members together when asked) and wakes the party.
void CL_Live_StopParty(bool keepTogether);
// Puts the controller's player into the party: its host takes it into a member slot, a member
// asks its host. False when the party or the player cannot take it.
struct PartyData;
bool CL_Live_AddLocalPlayerToParty(PartyData *party, int controllerIndex);
// The controller's player leaves the party; its primary controller leaving stops both.
void CL_Live_LeaveParty(PartyData *party, int controllerIndex);
void CL_Live_LeaveAllParties(int controllerIndex);
// "parseBadPacket": a saved packet (two words of header, then a server message) parsed for
// local client 0.
void CL_ParseBadPacket(const uint8_t *data, int size);
