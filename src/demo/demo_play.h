#pragma once
// Theater playback: the film read back into what the viewed player's client received. Each
// server message of the film goes to the client's records (local client 0): the gamestate to the
// client's own parser, config strings into its store, reliable commands meant for the viewed
// client into its command ring, and snapshots, merged from the film's delta-coded lists, into
// its snapshot ring. The viewed client is demo_client; time scale and pause act on the client's
// clock. Nothing plays without the client's records (the dedicated server has none).
#include <cstdint>

struct entity_state_t;
struct msg_t;
struct player_state_t;

struct DemoPlayback;

// The playback record while playing with it inited (and not stopping), else null.
DemoPlayback *Demo_GetPlayback();
// The record zeroed and bound to demo.playback (only while playing).
// The film's client count from its header, within [1, DEMO_MAX_CLIENTS].
int Demo_GetMaxClients();
void Demo_AllocPlaybackMemory();
// Binds the record's start values and sets the inited flag.
void Demo_InitPlayback(int localClientNum);
// Header, footer and the first message; false (and nothing kept) when the film cannot start.
bool Demo_StartPlaybackForController(int controllerIndex);
// The theater's switch of the followed player by direction, or to a client number.
void Demo_SwitchPlayer(int direction, int clientNum);
void Demo_RestorePreDemoSettings();

// Reads and dispatches the next message; false when nothing more is read this frame.
bool Demo_ReadNextMessage(int localClientNum);
void Demo_ParseServerMessage(int localClientNum, msg_t *msg, int msgType, int msgSeq);
// Every delta base back to "no state".
void Demo_ResetDeltaTables();

// The viewed client.
void Demo_ChooseViewedClient(int localClientNum, int preferredClient);
bool Demo_SwitchViewedClient(int target, int localClientNum, int direction, bool requireIngame);
// demo_client within the film's clients.
int Demo_GetViewedClient();
// Whether the entity's client mask lacks the viewed client.
bool Demo_IsEntityHiddenFromViewer(int entityNum);
// Whether the film took actor corpse corpseIndex (0 .. 7) over, a recorded animation index standing
// for its own, and the client's corpse record no longer holds the body of the actor it came from:
// that corpse is the film's and is hidden. False outside playback and for any other index.
bool Demo_IsActorCorpseHidden(int localClientNum, int corpseIndex);
// True while playback has taken actor corpse corpseIndex (0..7) over.
bool Demo_IsActorCorpseOwned(int corpseIndex);
// The player state put into the client's current snapshot and the client game's prediction.
void Demo_ApplyViewedPlayerState(int localClientNum, const player_state_t &ps);
// The entity as the film last gave it and its two client-mask words; null when it has none.
const entity_state_t *Demo_GetRecordedEntity(int entityNum, uint32_t masks[2]);
// The last player state the film gave the client (null outside 0..maxClients-1).
const player_state_t *Demo_GetLastPlayerState(int clientNum);
player_state_t *Demo_GetLastPlayerStateSlot(int clientNum);

// Time.
void Demo_SetTimeScale(float scale);
void Demo_TogglePause();
bool Demo_IsTimePaused();
bool Demo_IsCompleted();
bool Demo_IsWaitingForDownloadData();
// The controls or a clip command hid the game HUD.
bool Demo_IsGameHudHidden();
void Demo_ClearRenderMovieMode();
// Whether the film's animation index for corpse corpseIndex (0 .. 7) is animIndex.
bool Demo_IsCorpseAnimIndex(int corpseIndex, int animIndex);

// A full snapshot of the client's newest one as a server message of its own: every player's
// state or only the viewed one's, the entities with their client masks, clients, actors, glass
// and the config-string table.
void Demo_GenerateUncompressedSnapshot(int localClientNum, msg_t *msg, bool allPlayers);
// svc_configstring and the client's table in the game state's coding.
void Demo_WriteConfigStrings(msg_t *msg);
// What the client game rebuilds from a new table.
void Demo_ApplyConfigStrings(int localClientNum);
// The client's pull: messages until the newest snapshot reaches serverTime, the film completes or
// nothing more is read this frame.
void Demo_ReadMessagesUntil(int localClientNum, int serverTime);
// A jump puts the reader where it wants it; no skip to the next block stays pending.
void Demo_ClearBlockSkip();

// Frees the playback's module state (tests, shutdown).
void Demo_ShutdownPlayback();
// The record's buffers given back (the engine frees level memory); the record no longer names
// them.
void Demo_FreePlaybackBuffers();
