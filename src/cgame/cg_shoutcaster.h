#pragma once
// The shoutcaster: a player on the shoutcaster team, or a film played in shoutcast mode, and the
// set of players whose voices the shoutcaster listens in to.

bool CG_IsShoutcaster(int localClientNum);
bool CG_IsShoutcasterListeningTo(int localClientNum, int talker);
void CG_ShoutcasterAddListenIn(int localClientNum, int client);
void CG_ShoutcasterRemoveListenIn(int localClientNum, int client);
void CG_ShoutcasterResetListenIn(int localClientNum);
void CG_ShoutcasterSetListenIn(int localClientNum);
