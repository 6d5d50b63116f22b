#pragma once
// Theater lobby synchronisation: in a theater lobby every member plays its own copy of the film
// and the host drives. The host sends each member the "demoh" heartbeat (pause, time, speed,
// viewed client, keyframe history); a member brings its playback into step by jumping, running
// faster or slower, or nudging its clock. Also the lobby's questions about the shared session.
#include <cstdint>

#include "qcommon/netadr.h"

struct msg_t;
struct PartyData;

enum : int32_t {
    DEMO_SERVER_TIME_BIAS = 5000,
    DEMO_SERVER_TIME_CLOSE_BIAS = 300,
};

void Demo_WritePartyDemoState(int localClientNum, const PartyData *lobby, msg_t *msg);
// Applies a heartbeat read after its "demoh" word; one that does not come from the lobby's host,
// or names a client outside the film, changes nothing.
void Demo_ReadPartyDemoState(int localClientNum, const PartyData *lobby, msg_t *msg, netadr_t from);

// The lobby host's heartbeat: while a film plays in a theater lobby this machine hosts, each
// joined member on another machine gets a "demoh" message at most every 100 ms.
void Demo_SendPartyHeartbeats(int localClientNum, PartyData *lobby);
// The lobby's "demoh" handler: true when the word is the lobby's "demoh"; the heartbeat is applied
// only in a theater lobby this machine is in.
bool Demo_HandlePartyMessage(const PartyData *lobby, const char *word, int controllerIndex, netadr_t from,
                             msg_t *msg);

bool Demo_AllMembersDownloaded(const PartyData *lobby);
bool Demo_AllMembersHaveDemoData(const PartyData *lobby);
bool Demo_AllMembersFinishedLoading();
bool Demo_AreHostControlsEnabled();
// The joined members of the game lobby.
int Demo_CountLobbyMembers();
bool Demo_AreClipControlsAllowed();
bool Demo_IsSharedTheaterSession();
bool Demo_CanRenderClip();
bool Demo_IsDualPlayEnabled();
// Theater game mode.
bool Demo_IsTheaterLobby();
// The playback's start in a theater lobby of more than one member that this machine hosts: the
// live tracker of the local user learns that it hosts a shared theater, with the member count.
enum : char {
    DEMO_TRACKER_COLUMN_THEATER_HOST = 'T',
};
void Demo_ReportTheaterHost();
