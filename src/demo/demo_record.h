#pragma once
// Demo recording on the server: starting a match's demo, the gamestate the first client receives,
// the per-client bookkeeping, and saving the message buffers as compressed blocks (on a worker
// thread with demo_save_smp).
#include <cstdint>

struct msg_t;

// Opens the match's demo "%s_%s_%d_%d_%d_%d_%d" (game type, map, month, day, year, hour, minute)
// and writes its header; refused with a print unless the demo system is idle.
void Demo_StartRecording();
// Records the gamestate sent to a client as its own block; only the first one is recorded.
void Demo_WriteGamestate(int clientNum, const msg_t *gamestateMsg, int messageSequence);
bool Demo_IsGamestateRecorded();
int Demo_GetDefaultClient();
// A client connecting in the slot: its reliable commands are recorded from the first on.
void Demo_ResetClientCommandSequence(int clientNum);
void Demo_SetClientSessionState(int clientNum, int sessionState);
// Appends a default bookmark for the footer; dropped when 2500 exist, and a score event or medal
// (types 7 and 8) of a value below 1. Client numbers above 18 become client 0, respectively the
// first client.
void Demo_AddDefaultBookmark(int type, int time, int clientNum1, int clientNum2, int value, int entityNum, int eType,
                             int birthTime, int flag, int extra);
// The footer's connected players: a client that appears in the recorded client states gets a new
// entry (at most 50); one that leaves them, or is still there when recording stops, gets its
// disconnect time.
void Demo_AddConnectedPlayer(int clientNum);
void Demo_ClientDisconnected(int clientNum);
void Demo_PlayerDisconnected(int clientNum, int playerIndex);
// The view a spectator's or intermission player's recorded state shows.
void Demo_SetIntermissionPoint(const float *origin, const float *angles);
// Ends the block in demo.msg, saves it and goes on in the other message buffer.
void Demo_FlushBlock(bool printGamestate);

// Saves size bytes of a message buffer as a block, then the footer and trailer when asked.
void Demo_Save(const uint8_t *data, int size, bool writeFooter, bool print);
void Demo_SaveInternal(int size, const uint8_t *data, bool writeFooter, bool print);
// Runs every queued save, helping on this thread, until none is left.
void Demo_WaitForSaves();
