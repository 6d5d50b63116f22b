#pragma once
// The server's records: one connection per client slot (server_client_t), the level record `sv`
// (cleared at every map spawn) and the process-wide record `svs` (cleared at shutdown), with the
// snapshot rings the client arrays hold.
#include <cstddef>
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_user_cmd.h"
#include "game/actor_state.h"
#include "game/g_client_state.h"
#include "game/g_match_state.h"
#include "qcommon/net_chan.h"
#include "server/sv_archived_entity.h"
#include "server/sv_world.h"
#include "universal/q_shared.h"

struct game_entity_t;
struct game_client_t;
struct HunkUser;

enum : int {
    MAX_CLIENTS = 18,
    MAX_CONFIGSTRINGS = 2806,
    // Config strings from this index on are stored lower-case.
    CS_LOWERCASE_FIRST = 1009,
    CS_SERVERINFO = 0,
    CS_SERVERID = 3,
    CS_GAME_END_TIME = 12,
    CS_MAP_CENTER = 13,
    CS_VRNINFO = 23,
    CS_VRNINFO_COUNT = 150,
    CS_CLIENT_XUIDS = 323,
    CS_CLIENT_EMBLEMS = 342,
    PACKET_BACKUP = 16,
    PACKET_BACKUP_ZOMBIES = 8,
    SV_FRAME_MSEC = 50,
    SV_LAG_SAMPLE_COUNT = 200,
    MAX_RELIABLE_COMMANDS = 128,
    RELIABLE_COMMAND_BUFFER_SIZE = 16384,
    MAX_SNAPSHOT_ENTITIES = 200,
    MAX_SNAPSHOT_ACTORS = 32,
    NUM_CACHED_SNAPSHOT_FRAMES = 512,
    NUM_CACHED_SNAPSHOT_ENTITIES = 5400,
    NUM_ARCHIVED_FRAMES = 1200,
    MAX_USERINFO_CHARS = 1024,
    MAX_CLIENT_COMMAND_CHARS = 1024,
    SV_STATS_BUFFER_SIZE = 50176,
    SV_STAT_PACKET_COUNT = 41,
    MAX_CHALLENGES = 1024,
};

// All 41 chunks of a stats upload received.
constexpr uint64_t SV_STAT_PACKETS_COMPLETE = (1ull << SV_STAT_PACKET_COUNT) - 1;

// One address that asked for a challenge.
struct connect_challenge_t {
    netadr_t adr;
    int32_t challenge;
    int32_t firstTime; // never 0: the smallest is the oldest record
    int32_t lastReplyTime;
    int32_t createTime;
    int32_t ping;
    int32_t connected; // a connect used it: no longer reused for its address
    int32_t guid;
};

enum serverState_t : int32_t {
    SS_DEAD = 0,
    SS_LOADING = 1,
    SS_GAME = 2,
};

enum clientState_t : int32_t {
    CS_FREE = 0,
    CS_ZOMBIE = 1,
    CS_RECONNECTING = 2,
    CS_CONNECTED = 3,
    CS_CLIENTLOADING = 4,
    CS_ACTIVE = 5,
};

// The type of a reliable server command: ignorable ones may be dropped under pressure.
enum svscmdType_t : int32_t {
    SV_CMD_CAN_IGNORE = 0,
    SV_CMD_RELIABLE = 1,
};

// One stored snapshot frame of a client: what was sent with outgoing message number m lives in
// frame m & packetBackupMask.
struct client_snapshot_t {
    player_state_t ps;
    int32_t entityCount;
    int32_t clientCount;
    int32_t actorCount;
    int32_t matchStateIndex;
    int32_t firstEntityIndex;
    int32_t firstClientIndex;
    int32_t firstActorIndex;
    int32_t messageSent;  // real time in ms when the message left
    int32_t messageAcked; // -1 until acknowledged
    int32_t messageSize;
    int32_t serverTime;
    int32_t physicsTime;
    int32_t deltaTime;
    int32_t baselineSnap;
};

struct reliableCommandInfo_t {
    char *cmd;
    int32_t time;
    svscmdType_t type;
};

struct clientHeader_t {
    clientState_t state;
};

struct server_client_t {
    clientHeader_t header;
    int32_t activeForSnapshots;
    int32_t deltaMessage;
    int32_t rateDelayed;
    int32_t hasAckedBaselineData;
    netchan_t netchan;
    // What the client's last packet says it predicted, for the player-state delta.
    vec3_t predictedOrigin;
    int32_t predictedOriginServerTime;
    vec3_t predictedVehicleOrigin;
    int32_t predictedVehicleServerTime;
    int32_t restoredState;
    const char *dropReason;
    char userinfo[MAX_USERINFO_CHARS];
    reliableCommandInfo_t reliableCommandInfo[MAX_RELIABLE_COMMANDS];
    int32_t reliableSequence;
    int32_t reliableAcknowledge;
    char reliableCommandBuffer[RELIABLE_COMMAND_BUFFER_SIZE];
    int32_t reliableCommandBufferPos;
    char name[32];
    uint64_t xuid;
    int32_t guid;
    uint32_t scriptId; // persistent script object of the client
    bool bIsTestClient;
    game_entity_t *gentity;
    user_cmd_t lastUsercmd;
    int32_t lastPacketTime;
    int32_t timeoutCount;
    int32_t ping;
    int32_t pingMin;
    int32_t pingMax;
    int32_t pingUnacked;
    client_snapshot_t frames[PACKET_BACKUP];
    // The connection's own fields: prediction extras, acknowledgements, identity, flood budget,
    // channel buffers and the uploaded stats.
    uint8_t hasPredictedState;
    float predictedExtra[9];
    int32_t predictedStateServerTime;
    int32_t reliableSent;
    int32_t messageAcknowledge;
    int32_t gamestateMessageNum; // -1: none
    int32_t challenge;
    int32_t lastClientCommand;
    char lastClientCommandString[MAX_CLIENT_COMMAND_CHARS];
    char clanAbbrev[5];
    int32_t clanAbbrevZuvanValidated;
    uint64_t teamId;
    int32_t xPGroupMask;
    int32_t nextReliableTime;
    int32_t nextReliableCount;
    int8_t reservedSlot; // -1: none; kept when a connection clears the slot
    int32_t lastConnectTime;
    int32_t nextSnapshotTime;
    int32_t rate;
    int32_t pureAuthentic;
    uint8_t netchanOutgoingBuffer[MAX_MSGLEN];
    uint8_t netchanIncomingBuffer[NETCHAN_ACK_BUFFER];
    uint8_t sharedAddress;
    uint8_t secondScreenClient;
    int32_t serverId;
    int32_t natType;
    uint8_t statsBuffer[SV_STATS_BUFFER_SIZE];
    uint8_t unlockedItems[32];
    uint8_t itemAttachments[256];
    uint8_t bonusCards[10];
    uint8_t statModifiedBits[SV_STATS_BUFFER_SIZE / 8];
    int32_t statsModified;
    int32_t statsSentIndex;
    uint64_t statPacketsReceived;
    int32_t statsBufferChecked;
    uint64_t steamId;
    uint8_t steamStatus[2];
    int32_t rateBoostTimes[2];
};

// One server frame: the slice of the snapshot rings that a copy of the world took.
struct snapshotFrame_t {
    int32_t entityCount;
    int32_t clientCount;
    int32_t actorCount;
    int32_t firstEntityIndex;
    int32_t firstClientIndex;
    int32_t firstActorIndex;
    int32_t matchStateIndex;
};

enum : int {
    NUM_SNAPSHOT_FRAMES = 16,
    MAX_SERVER_FRAME_ENTITIES = 1024,
    NUM_NODELTA_ENTITIES = 1024,
    // The first entity index of a baseline snapshot's frame.
    BASELINE_FIRST_ENTITY = -10000000,
};

// A frame of the decoded-archive cache.
struct cachedSnapshot_t {
    int32_t archivedFrame;
    int32_t time;
    int32_t physicsTime;
    int32_t entityCount;
    int32_t clientCount;
    int32_t actorCount;
    int32_t firstEntityIndex;
    int32_t firstClientIndex;
    int32_t firstActorIndex;
    int32_t matchStateIndex;
    int32_t usesDelta;
};

struct cachedClient_t {
    int32_t hasPlayerState;
    int32_t attachedVehEntNum;
    client_state_t cs;
    player_state_t ps;
};

// The client cache's ring holds each record at the start of pages of its own, written with
// Com_CopyPages: the HUD at the record's end is empty in what the archive keeps (and so is the
// whole player state of a client without one), so a record makes only its first page resident.
inline constexpr size_t CACHED_CLIENT_PAGE = 4096;
struct alignas(CACHED_CLIENT_PAGE) cachedClientSlot_t {
    cachedClient_t client;
};
static_assert(offsetof(cachedClient_t, ps) + offsetof(player_state_t, hud) <= CACHED_CLIENT_PAGE);

struct archivedSnapshot_t {
    int32_t start;
    int32_t size;
};

struct serverStatic_t {
    int32_t initialized;
    int32_t time; // of the last game frame run; advanced by the server thread only
    int32_t clientCount;
    int32_t packetBackupCount;
    int32_t packetBackupMask;
    HunkUser *clientArraysHunk;
    server_client_t *clients;
    match_state_t *snapshotMatchStates;
    entity_state_t *snapshotEntities;
    client_state_t *snapshotClients;
    entity_state_t *noDeltaEntities;
    actorState_t *snapshotActors;
    cachedSnapshot_t *cachedSnapshotFrames;
    match_state_t *cachedSnapshotMatchStates;
    archivedEntity_t *cachedSnapshotEntities;
    actorState_t *cachedSnapshotActors;
    cachedClientSlot_t *cachedSnapshotClients;
    archivedSnapshot_t *archivedSnapshotFrames;
    uint8_t *archivedSnapshotBuffer;
    int32_t numSnapshotEntities;
    int32_t nextSnapshotEntities;
    int32_t numSnapshotClients;
    int32_t nextSnapshotClients;
    int32_t numSnapshotActors;
    int32_t nextSnapshotActors;
    int32_t numSnapshotMatchStates;
    int32_t nextSnapshotMatchStates;
    int32_t numCachedSnapshotEntities;
    int32_t nextCachedSnapshotEntities;
    int32_t numCachedSnapshotClients;
    int32_t nextCachedSnapshotClients;
    int32_t numCachedSnapshotActors;
    int32_t nextCachedSnapshotActors;
    int32_t numCachedSnapshotMatchStates;
    int32_t nextCachedSnapshotMatchStates;
    int32_t nextCachedSnapshotFrames;
    int32_t nextArchivedSnapshotFrames;
    int32_t nextArchivedSnapshotBuffer;
    // The xuid under which each slot is registered with the online session (0: none).
    uint64_t sessionXuids[MAX_CLIENTS];
    int32_t snapFlagServerBit;
    snapshotFrame_t snapshotFrames[NUM_SNAPSHOT_FRAMES];
    int32_t snapshotFrameTimes[NUM_SNAPSHOT_FRAMES]; // 0: slot invalid
    int32_t nextSnapshotFrame;
    int32_t numNoDeltaEntities;
    int32_t nextNoDeltaEntity;
    int32_t baselineBuilt; // noDeltaEntities holds this map's baseline
    int32_t lastSnapshotEntityCount;
    int32_t archivedChangedEntityCount;
    int32_t earliestArchivedClientInfoTime;
    int32_t nextHeartbeatTime;
    connect_challenge_t challenges[MAX_CHALLENGES];
    vec3_t mapCenter;
    vec3_t mapBoundsMin;
    vec3_t mapBoundsMax;
    // Performance-counter ticks of the last tick with the packet handling before it, and of the
    // packet handling since the last tick.
    int64_t frameDuration;
    int64_t packetDuration;
};

struct server_t {
    serverState_t state;
    int32_t physicsTime;
    int32_t timeResidual; // real ms not yet turned into a 50 ms step
    int32_t levelTime;    // game time released to the server; advanced by the main thread only
    bool allowPackets;
    int32_t restarting;
    int32_t restartTime;
    int32_t checksumFeed;
    uint16_t emptyConfigString;
    uint16_t configstrings[MAX_CONFIGSTRINGS];
    game_entity_t *gentities;
    int32_t gentitySize;
    int32_t num_entities;
    game_client_t *gclients;
    int32_t gclientSize;
    void *gactors;
    int32_t gactorSize;
    bool killServer;
    const char *killReason;
    uint8_t lagSamples[SV_LAG_SAMPLE_COUNT];
    int32_t lagSampleIndex;
    int32_t bytesSentThisFrame;
    // The game's script load of this level: files loaded, highest variable usage, deepest include.
    int32_t scriptFilesLoaded;
    int32_t scriptHighestVarUsage;
    int32_t scriptDeepestIncludeLevel;
    svEntity_t svEntities[MAX_GENTITIES];
};

extern server_t sv;
extern serverStatic_t svs;

// The address of a client slot's connection.
const netadr_t *SV_GetClientRemoteAddress(const server_client_t *client);
