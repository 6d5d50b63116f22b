#pragma once
// The client's records: one LocalClientState per local client and the one ClientStatic (both for
// the whole process), and the per-local-client connection and active records, which exist only
// once the client allocates its local-client memory (never in the dedicated server). Also the
// connection states, the flag bits and the local-client, active-client and controller queries
// every other part of the client uses.
#include <cstdint>

#include "Nimbrel/bdCore/bdSecurityID.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_user_cmd.h"
#include "client/cl_debug.h"
#include "game/actor_state.h"
#include "game/g_client_state.h"
#include "game/g_match_state.h"
#include "qcommon/com_localclients.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob.h"
#include "qcommon/net_profile.h"
#include "qcommon/netadr.h"

struct Material;
struct Font;
struct SessionData;

enum clientStance_t : int32_t {
    CL_STANCE_STAND = 0,
    CL_STANCE_CROUCH = 1,
    CL_STANCE_PRONE = 2,
    CL_STANCE_DIVE_TO_PRONE = 3,
};

// Code compares connection states by their order: CA_CONNECTING and above means a connection
// exists or is being made, CA_CONNECTED and above means a net channel exists.
enum connstate_t : int32_t {
    CA_DISCONNECTED = 0,
    CA_CINEMATIC = 1,
    CA_UICINEMATIC = 2,
    CA_LOGO = 3,
    CA_CONNECTING = 4,
    CA_CHALLENGING = 5,
    CA_CONNECTED = 6,
    CA_SENDINGSTATS = 7,
    CA_LOADING = 8,
    CA_PRIMED = 9,
    CA_ACTIVE = 10,
    CA_COUNT = 11,
};

// The state names, indexed by the state.
extern const char *const connstateNames[CA_COUNT];

// LocalClientState::flags
enum : uint32_t {
    LCF_ACTIVE = 0x1,
    LCF_RUNNING = 0x2,
    LCF_INVITED = 0x4,
    LCF_UI_ACTIVE = 0x8,
    LCF_CGAME_INIT_CALLED = 0x10,
    LCF_CGAME_INITIALIZED = 0x20,
    LCF_HUD_WITH_UI = 0x40,
};

enum : int {
    CLIENT_RELIABLE_COMMANDS = 128,
    CLIENT_RELIABLE_TEXT_SIZE = 0x4000,
    CLIENT_SERVER_COMMANDS = 128,
    CLIENT_SERVER_COMMAND_SIZE = 1024,
    CLIENT_SERVER_MESSAGE_SIZE = 256,
    CLIENT_NETCHAN_UNSENT_SIZE = 2048,
    CLIENT_NETCHAN_FRAGMENT_SIZE = 65536,
    CLIENT_STATS_PACKETS = 41,
    CLIENT_CMD_BACKUP = 128,
    CLIENT_ARCHIVE_SIZE = 256,
    CLIENT_MAX_ENTITIES = 1024,
    CLIENT_MAX_CLIENTS = 18,
    CLIENT_SKEL_MEMORY_SIZE = 262144,
    CLIENT_LOCAL_SERVERS = 128,
    CLIENT_GAMESTATE_STRINGS = 2806,
    CLIENT_GAMESTATE_DATA_SIZE = 65536,
    CLIENT_SERVER_NAME_SIZE = 256,
    CLIENT_MIGRATION_SAVE_SIZE = 1088,
    // The snapshot ring and the rings its items live in. The server codes a snapshot against one
    // at most 15 packets old, so 32 snapshots and the items of most of them stay readable.
    CLIENT_PACKET_BACKUP = 32,
    CLIENT_PARSE_MATCH_STATES = 2 * CLIENT_PACKET_BACKUP,
    CLIENT_PARSE_ENTITIES = 8192,
    CLIENT_PARSE_CLIENTS = 18 * CLIENT_PACKET_BACKUP,
    CLIENT_PARSE_ACTORS = 32 * CLIENT_PACKET_BACKUP,
};

struct LocalClientState {
    uint32_t flags;
    // Bits of the key handling; the client itself tests 8 (menus) and keeps only bit 0 when a
    // connection starts.
    uint32_t keyCatchers;
    int32_t connectionState; // connstate_t
    int32_t heldComboMask;
    int32_t migrationState;
    uint8_t migrationSave[CLIENT_MIGRATION_SAVE_SIZE];
    int32_t voicePacketsSent;
};
static_assert(sizeof(LocalClientState) == 1112);

struct ClientConnection {
    int32_t qport;
    int32_t clientNum;
    int32_t lastPacketSentTime;
    int32_t lastPacketTime;
    netadr_t serverAddress;
    int32_t connectTime;
    int32_t connectPacketCount;
    char serverMessage[CLIENT_SERVER_MESSAGE_SIZE];
    int32_t challenge;
    int32_t checksumFeed;
    int32_t reliableSequence;
    int32_t reliableAcknowledge;
    char *reliableCommands[CLIENT_RELIABLE_COMMANDS];
    char reliableCommandText[CLIENT_RELIABLE_TEXT_SIZE];
    int32_t reliableCommandTextPos;
    int32_t serverMessageSequence;
    int32_t serverCommandSequence;
    int32_t lastExecutedServerCommand;
    char serverCommands[CLIENT_SERVER_COMMANDS][CLIENT_SERVER_COMMAND_SIZE];
    uint8_t fastRestartPending;
    // The map's textures finished loading: the first snapshot may start the game.
    uint8_t areTexturesLoaded;
    netchan_t netchan;
    uint8_t netchanUnsentBuffer[CLIENT_NETCHAN_UNSENT_SIZE];
    uint8_t netchanFragmentBuffer[CLIENT_NETCHAN_FRAGMENT_SIZE];
    netProfileInfo_t oobProfile; // out-of-band traffic sent and received
    // Statistics packets still to send: 41 bits, the low word and 9 bits of the high word.
    uint32_t statPacketsToSend[2];
    int32_t statPacketSendTime[CLIENT_STATS_PACKETS];
};

// One entry of the snapshot ring.
struct clSnapshot_t {
    int32_t valid;
    int32_t snapFlags;
    int32_t serverTime;
    int32_t serverTimeWord;
    int32_t messageNum;
    int32_t deltaNum;
    int32_t ping;
    int32_t pingWord;
    player_state_t ps;
    int32_t numEntities;
    int32_t numClients;
    int32_t numActors;
    int32_t parseMatchStateNum;
    int32_t parseEntitiesNum;
    int32_t parseClientsNum;
    int32_t parseActorsNum;
    int32_t serverCommandNum;
};

// What a net channel packet carried: for the ping.
struct outPacket_t {
    int32_t p_cmdNumber;
    int32_t p_serverTime;
    int32_t p_realtime;
};

// A prediction made for one server time.
struct clientArchiveData_t {
    int32_t serverTime;
    float origin[3];
    float velocity[3];
    int32_t bobCycle;
    int32_t movementDir;
    uint32_t vehicle[17];
};

// The storage the rings of ClientActive point at.
struct ClientSnapshotRings {
    match_state_t matchStates[CLIENT_PARSE_MATCH_STATES];
    entity_state_t entities[CLIENT_PARSE_ENTITIES];
    client_state_t clients[CLIENT_PARSE_CLIENTS];
    actorState_t actors[CLIENT_PARSE_ACTORS];
    clSnapshot_t snapshots[CLIENT_PACKET_BACKUP];
    outPacket_t outPackets[CLIENT_PACKET_BACKUP];
};

struct ClientActive {
    match_state_t *matchStates;
    int32_t matchStateCount;
    entity_state_t *parseEntities;
    int32_t parseEntityCount;
    client_state_t *parseClients;
    int32_t parseClientCount;
    actorState_t *parseActors;
    int32_t parseActorCount;
    // An old frame serves as a delta base while its items are this close to the counter.
    int32_t parseEntityDeltaLimit;
    int32_t parseClientDeltaLimit;
    int32_t parseMatchStatesNum;
    int32_t parseEntitiesNum;
    int32_t parseClientsNum;
    int32_t parseActorsNum;
    outPacket_t *outPackets;
    clSnapshot_t *snapshots;
    int32_t snapshotCount;
    int32_t snapshotMask;
    clSnapshot_t snap;
    // The server time the client game shows this frame and the one shown last frame.
    int32_t serverTime;
    int32_t oldServerTime;
    // The newest snapshot's time seen last frame; serverTime - cls.realtime.
    int32_t oldFrameServerTime;
    int32_t serverTimeDelta;
    int32_t extrapolatedSnapshot;
    int32_t newSnapshots;
    int32_t firstSnapServerTime;
    // The server time of the snapshot before the newest.
    int32_t prevSnapServerTime;
    int32_t timeResetRequested;
    // The zombies mode's render delay.
    int32_t snapshotDelay;
    int32_t serverId;
    // The performance block of the last snapshot: server frame time and kilobytes per second,
    // and the kilobyte sums of snapshots 50 and 100 ms apart.
    int32_t serverFrameMsec;
    int32_t serverKilobytes;
    int32_t kilobytesSum50;
    int32_t kilobytesCount50;
    int32_t kilobytesSum100;
    int32_t kilobytesCount100;
    user_cmd_t cmds[CLIENT_CMD_BACKUP];
    int32_t cmdNumber;
    // The input state the user commands are made from (cl_input, cl_usercmd). The view angles
    // in degrees are turned by keys, mouse and gamepad; the offsets, weapons, speed limits and
    // extra buttons are set by the client game each frame.
    float viewangles[3];
    float userCmdAngleOffset[3];
    Weapon cmdWeapon;
    Weapon cmdOffHandWeapon;
    Weapon cmdAltPrimaryWeapon;
    float sensitivityScale;
    float pitchSpeedLimit;
    float yawSpeedLimit;
    uint32_t extraButtons[2];
    // The client game's damage kick in 16-bit angle units.
    int16_t damageKickAngles[2];
    int32_t stance; // clientStance_t
    uint8_t stanceChangePending;
    int32_t stanceBeforeHold;
    int32_t stanceHoldStartTime;
    uint8_t adsToggled;
    uint8_t weapnextInventoryPending;
    int32_t weapnextInventoryTime;
    uint8_t inventoryWeaponPending;
    int32_t lastAttackPressTime;
    uint8_t dblTapPressed;
    int32_t dblTapLastPressTime;
    int32_t dblTapCount;
    // Set while the player is forced to crouch; its end releases the crouch hold.
    uint8_t forcedCrouchLatch;
    // The map-location selection: cursor, direction and the confirmed picks.
    float locationCursor[2];
    float locationDirection[2];
    float locationDirectionYaw;
    int32_t locationConfirmTime;
    float locationPicks[3][3]; // time, x, y; x -1 marks a free record
    // The client game's prediction, sent with each packet and archived per server time.
    float cgameOrigin[3];
    float cgameVelocity[3];
    int32_t cgameBobCycle;
    int32_t cgameMovementDir;
    int32_t cgameOriginServerTime;
    PlayerVehicleState cgamePredictedVehicle;
    uint8_t cgamePredictedVehicleFull;
    clientArchiveData_t clientArchive[CLIENT_ARCHIVE_SIZE];
    int32_t clientArchiveIndex;
    entity_state_t entityBaselines[CLIENT_MAX_ENTITIES];
    alignas(16) uint8_t skelMemory[CLIENT_SKEL_MEMORY_SIZE];
    uint8_t *skelMemoryStart;
    int32_t skelMemPos;
    int32_t skelTimeStamp;
    ClientSnapshotRings rings;
};

// Points the rings of a cleared record at its own storage.
void CL_InitSnapshotRings(ClientActive *cl);

// An entry of the local server list.
struct clientLocalServer_t {
    netadr_t adr;
    bdSecurityID sessionId;
    bdSecurityKey sessionKey;
};

struct clientGameStateStrings_t {
    int32_t stringOffsets[CLIENT_GAMESTATE_STRINGS];
    int32_t stringChanged[CLIENT_GAMESTATE_STRINGS];
    char stringData[CLIENT_GAMESTATE_DATA_SIZE];
    int32_t dataCount;
    // What the game state carries for the client game: the game-information word, the six
    // header words (script checks, map checksum, client-field count, version).
    int32_t gameInformation;
    int32_t headerWords[6];
    // The word that ends the game state's world blocks.
    int32_t gameStateValue;
};
// The header word that carries the server's client-field hash.
enum : int { CL_GAMESTATE_CLIENT_FIELD_HASH = 4 };

// The client's copy of the display the renderer opened (zero while none, as on the dedicated
// server).
struct ClientVidConfig {
    int32_t displayWidth;
    int32_t displayHeight;
    float displayAspect;
    // Width over height of one display pixel.
    float pixelAspect;
};

struct ClientStatic {
    int32_t hunkUsersStarted;
    char servername[CLIENT_SERVER_NAME_SIZE];
    SessionInfo joinedSession;
    int32_t rendererStarted;
    int32_t soundStarted;
    int32_t uiStarted;
    int32_t devguiStarted;
    int32_t realtime;
    int32_t logoStartTime;
    int32_t logoFadeIn;
    int32_t logoDuration;
    int32_t logoFadeOut;
    Material *logo[2];
    int32_t localServerScanTime;
    int32_t numLocalServers;
    clientLocalServer_t localServers[CLIENT_LOCAL_SERVERS];
    bdSecurityID sessionId;
    bdSecurityKey sessionKey;
    clientGameStateStrings_t gameState;
    int32_t nextNoDeltaEntity;
    entity_state_t noDeltaEntities[CLIENT_MAX_ENTITIES];
    clSnapshot_t noDeltaSnapshot;
    // The server's sv_pure of the last game state.
    int32_t pureServer;
    // Kicked with a ban: the game session it came from.
    bool kickBanned;
    XNKID kickBanSessionId;
    ClientVidConfig vidConfig;
    // The platform address of each client the server lists, as the client game read it from the
    // player information; all zero for none.
    XNADDR xnaddrs[CLIENT_MAX_CLIENTS];
    clientDebug_t debug;
    // Registered while the renderer runs (CL_StartRenderer), null otherwise.
    Material *whiteMaterial;
    Material *consoleMaterial;
    Material *spinnerMaterial;
    Material *loaderMaterial;
    Font *consoleFont;
    // Width of the console command line: the display width less a margin once a renderer ran.
    int32_t consoleFieldWidth = 620;
};

extern ClientStatic cls;
// The per-local-client arrays of the allocated local-client memory; null until allocated.
extern ClientActive *clients;
extern ClientConnection *clientConnections;
// Local clients allocated (0 until the local-client memory exists).
extern int cl_maxLocalClients;
// Per local client: a map change was handled; and whether a map load waits.
extern uint8_t cl_mapChangeHandled[MAX_LOCAL_CLIENTS];
extern uint8_t cl_waitingForMapLoad;

LocalClientState *CL_GetLocalClientState(int localClientNum);
// Whether the local client's UI-active flag (LCF_UI_ACTIVE) is set.
bool CL_IsUIActive(int localClientNum);
// The connection and active records of a local client; null while not allocated for it.
ClientConnection *CL_GetLocalClientConnection(int localClientNum);
ClientActive *CL_GetLocalClientGlobals(int localClientNum);
// The connection array (null in the dedicated server).
ClientConnection *CL_GetLocalClientConnections();

// Start-up registration of the client's records with memory tracking.
void CL_RegisterStaticBuffers();
// Connection state
connstate_t CL_GetLocalClientConnectionState(int localClientNum);
void CL_SetLocalClientConnectionState(int localClientNum, connstate_t state);
bool CL_IsLocalClientInGame(int localClientNum);
bool CL_IsLocalPlayerClientNum(int clientNum);

// Flags
void CL_LocalClient_SetFlags(int localClientNum, uint32_t bits);
void CL_LocalClient_ClearFlags(int localClientNum, uint32_t bits);
bool CL_LocalClient_IsActive(int localClientNum);
bool CL_LocalClient_IsRunning(int localClientNum);
// Whether any local client has LCF_RUNNING.
bool CL_AnyLocalClientRunning();
bool CL_LocalClient_IsInvited(int localClientNum);
bool CL_LocalClient_IsCGameInitialized(int localClientNum);
bool CL_LocalClient_DrawsHudWithUI(int localClientNum);

// Active local clients and controllers
bool CL_IsPrimaryLocalClient(int localClientNum);
bool CL_AnyLocalClientActive();
bool CL_IsSplitscreenActive();
bool CL_AllActiveLocalClientsInGame();
bool CL_AnyActiveLocalClientInGame();
bool CL_AnyLocalClientChallenging();
bool CL_AllLocalClientsDisconnected();
int CL_GetFirstActiveLocalClient();
bool CL_IsFirstActiveLocalClient(int localClientNum);
bool CL_IsLastActiveLocalClient(int localClientNum);
int CL_ControllerIndexFromActiveClient(int activeIndex);
int CL_LocalActiveIndexFromClientNum(int localClientNum);
void CL_SetLocalClientActive(int localClientNum, bool active);
void CL_SyncLocalClientActive();
void CL_RefreshLocalClientsActive();
const char *CL_GetPlayerName(int controllerIndex);
const char *CL_GetPlayerXuidString(int controllerIndex);

// Mute queries of the voice code
bool CL_IsSessionClientMuted(const SessionData *session, int localClientNum, int sessionClientIndex);
int CL_GetXuidMuteState(int localClientNum, uint64_t xuid);

// Host-migration state of a local client.
int CL_GetLocalClientMigrationState(int localClientNum);
void CL_SetLocalClientMigrationState(int localClientNum, int state);

// Small accessors
int CL_GetRealTime();
bool CL_IsServerRunning(int localClientNum);
bool CL_IsWaitingForMapLoad();
uint8_t CL_GetMapChangeHandled(int localClientNum);
void CL_SetMapChangeHandled(int localClientNum, uint8_t value);

// Ends a local client's connection. Does nothing unless the client side of that local client
// runs (never in the dedicated server).
void CL_Disconnect(int localClientNum, bool deactivate);
// The client-active record back to zero, its snapshot rings in place.
void CL_ResetClientActive(int localClientNum);
