#pragma once
// The recorded snapshot: at the rate demo_recordingrate, the whole world as the server sees it
// (the reliable commands of every client listed once with the mask of the clients that got
// them, match state, every client's player state, the entities with the mask of clients they
// were sent to, client and actor states, glass and the spawn-debug bytes), each list delta-coded
// against the last recorded one.

// Sets every baseline to "no state" (all bits set) and every count to 0.
void Demo_ResetSnapshotBaselines();
// True when a recorded client's command is left out of the recording.
bool Demo_FilterServerCommand(int clientNum, const char *text);
// A gamestate is recorded, a client is active, and demo_recordingrate has passed since the last.
bool Demo_ShouldWriteSnapshot();
// Flushes a full buffer, stops at demo_filesizeLimit, else writes the snapshot into demo.msg.
void Demo_WriteSnapshot();
