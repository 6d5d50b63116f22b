#pragma once
#include "demo/demo.h"

struct msg_t;
// What the game's start asks of demo recording: a server demo starts only where recording is
// built; none is in this server.

void Demo_StartRecording();

// Records a client's session state for the demo.
void Demo_SetClientSessionState(int clientNum, int sessionState);
// Writes the round's streaming statistics while a demo records; none does here.
void Demo_PostStreamStatsForRound(int round);
// The view the recorded demo shows at intermission, kept only while a demo records.
void Demo_SetIntermissionView(const float *origin, const float *angles);
void Demo_RecordGameState(const msg_t *msg, int sequence);
void Demo_ResetClient(int clientNum);

// What the snapshot writing and sending ask of the demo recorder; with no demo recorded no
// snapshot is ever due and nothing is counted.
void Demo_AddServerCommandBytes(int clientNum, int bytes);
bool Demo_IsSnapshotDue();
void Demo_WriteSnapshot();
void Demo_SetServerUpload(int bytesSent, int budget);
void Demo_AddDefaultBookmark(int type, int time, int clientNum, int otherClientNum, int entityType, int value0,
                             int value1);
