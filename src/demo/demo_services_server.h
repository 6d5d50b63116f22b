#pragma once

struct msg_t;
// What the game's start asks of demo recording: a server demo starts only where recording is
// built; none is in this server.

void Demo_StartRecording();

// No demo is recorded on this server.
bool Demo_IsRecording();
void Demo_RecordGameState(const msg_t *msg, int sequence);
void Demo_ResetClient(int clientNum);
