#pragma once
// The demo system's spine: the one module record `demo` that recording and playback share, the
// demo state with the questions the rest of the program asks, the per-frame step, stopping, the
// categorised debug print, the spawn-debug buffer, the lag flag and the demo-version queries.
#include <cstdint>

#include "qcommon/msg.h"
#include "vehicle/vehicle_path.h"

struct NetFieldDescriptor;
struct DemoPlayback;

enum demoState_t : int32_t {
    DEMO_STATE_IDLE = 0,
    DEMO_STATE_RECORDING = 1,
    DEMO_STATE_PLAYING = 2,
};

// Bits of demo.playMode, set by the play command.
enum : uint8_t {
    DEMO_PLAY_MODE_RENDER_MOVIE = 1,
    DEMO_PLAY_MODE_CREATE_HIGHLIGHT_REEL = 2,
    DEMO_PLAY_MODE_SHOUTCAST = 4,
};

enum : int32_t {
    DEMO_VERSION = 8,
    DEMO_OLDEST_VERSION = 1,
    DEMO_MSG_BUFFER_SIZE = 65536,
    DEMO_SPAWN_DEBUG_BUFFER_SIZE = 16384,
    DEMO_MAX_CLIENTS = 18,
    DEMO_MAX_TAGGED_PLAYERS = 30,
    DEMO_MAX_CONNECTED_PLAYERS = 50,
    DEMO_MAX_BOOKMARKS = 2500,
    DEMO_MAX_HELI_PATCHES = MAX_HELI_HEIGHT_LOCK_PATCHES,
    DEMO_FOOTER_STRING_SIZE = 256,
    DEMO_AUTHOR_SIZE = 32,
    DEMO_NAME_SIZE = 22,
    DEMO_DESCRIPTION_SIZE = 64,
    DEMO_FILE_NAME_SIZE = 128,
    DEMO_DEBUG_PRINT_SIZE = 2048,
    DEMO_LAG_FLAG_LOW = 100,
    DEMO_LAG_FLAG_MED = 200,
    DEMO_LAG_FLAG_HIGH = 300,
};

// Categories of Demo_DebugPrintf; a message prints when one of its bits is set in demo_debug.
enum : int32_t {
    DEMO_DEBUG_WRITE = 1,
    DEMO_DEBUG_BLOCKS = 2,
    DEMO_DEBUG_SERVER_COMMANDS = 4,
    DEMO_DEBUG_MATCH_STATE = 8,
    DEMO_DEBUG_PLAYER_STATES = 16,
    DEMO_DEBUG_ENTITIES = 32,
    DEMO_DEBUG_CLIENTS = 64,
    DEMO_DEBUG_KEYFRAMES = 128,
    DEMO_DEBUG_FOOTER = 256,
    DEMO_DEBUG_PLAYERSTATE_READ = 512,
    DEMO_DEBUG_CLIPS = 1024,
    DEMO_DEBUG_ACTORS = 2048,
    DEMO_DEBUG_THEATER_LOBBY = 8192,
    DEMO_DEBUG_HUD_AND_CLIP_TIME = 16384,
    DEMO_DEBUG_STREAMING = 32768,
    DEMO_DEBUG_DOLLY_CAMERA = 65536,
    // Outside demo_debug's domain: prints only together with another bit.
    DEMO_DEBUG_PLAYERSTATE_WRITE = 0x40000,
};

// The kinds of the demo profile, in the order it prints them.
enum demoProfileKind_t : int32_t {
    DEMO_PROFILE_GAMESTATE = 0,
    DEMO_PROFILE_SNAPSHOTS = 1,
    DEMO_PROFILE_MATCH_STATES = 2,
    DEMO_PROFILE_PLAYER_STATES = 3,
    DEMO_PROFILE_ENTITIES = 4,
    DEMO_PROFILE_CLIENTS = 5,
    DEMO_PROFILE_ACTORS = 6,
    DEMO_PROFILE_ANIM_CMDS = 7,
    DEMO_PROFILE_KIND_COUNT = 8,
};

struct DemoHeader {
    int32_t version;
    int32_t maxClients;
    int32_t defaultClient; // -1 none
    uint8_t isClip;
    uint8_t hasExtraProfileData;
    uint8_t isZombies;
    uint8_t isOnline;
    uint8_t isPrivateMatch;
    uint8_t isWagerMatch;
    uint8_t isSystemLink;
    uint8_t isConsolePlatform;
    uint8_t isDedicatedServer;
};

// A player of the match as the footer lists it; the last four values come from the client state
// at connect time and are not stored in the file.
struct DemoConnectedPlayer {
    uint8_t playerIndex;
    int32_t clientNum;
    alignas(8) uint64_t xuid;
    int32_t connectTime;
    int32_t disconnectTime;
    int32_t team;
    int32_t secondTeam;
    int32_t clientStateValues[4];
};
static_assert(sizeof(DemoConnectedPlayer) == 48);

// A default bookmark packed as four words: word 0 type (bits 0-6), entity number (7-16), client 1
// (17-21), client 2 (22-26), extra (27-31, not stored in the file); word 1 entity type (0-4),
// round (5-12), flag (13), value (14-20); word 2 the time; word 3 the birth time.
struct DemoBookmark {
    uint32_t words[4];
};
static_assert(sizeof(DemoBookmark) == 16);

// Default bookmark types, in the order of their numbers.
enum demoBookmarkType_t : int32_t {
    DEMO_BOOKMARK_KILL = 0,
    DEMO_BOOKMARK_EVENT = 1,
    DEMO_BOOKMARK_ZM_ROUND_END = 2,
    DEMO_BOOKMARK_ZM_PLAYER_DOWNED = 3,
    DEMO_BOOKMARK_ZM_PLAYER_REVIVED = 4,
    DEMO_BOOKMARK_ZM_PLAYER_BLEDOUT = 5,
    DEMO_BOOKMARK_ZM_PLAYER_USE_MAGICBOX = 6,
    DEMO_BOOKMARK_SCORE_EVENT = 7,
    DEMO_BOOKMARK_MEDAL = 8,
    DEMO_BOOKMARK_ROUND_RESULT = 9,
    DEMO_BOOKMARK_GAME_RESULT = 10,
    DEMO_BOOKMARK_ZM_POWERUP_DROPPED = 11,
    DEMO_BOOKMARK_ZM_PLAYER_POWERUP_GRABBED = 12,
    DEMO_BOOKMARK_ZM_PLAYER_PERK = 13,
    DEMO_BOOKMARK_ZM_POWER = 14,
    DEMO_BOOKMARK_ZM_PLAYER_DOOR = 15,
    DEMO_BOOKMARK_ZM_PLAYER_BUILDABLE_PLACED = 16,
    DEMO_BOOKMARK_ZM_PLAYER_USE_PACKAPUNCH = 17,
    DEMO_BOOKMARK_ZM_PLAYER_RAMPAGE = 18,
    DEMO_BOOKMARK_ZM_PLAYER_GRENADE_SPECIAL = 19,
    DEMO_BOOKMARK_ZM_PLAYER_GRENADE_MULTIATTACK = 20,
    DEMO_BOOKMARK_ZM_PLAYER_MEAT_STINK = 21,
    DEMO_BOOKMARK_ZM_PLAYER_GRABBED_MAGICBOX = 22,
    DEMO_BOOKMARK_ZM_PLAYER_GRABBED_PACKAPUNCH = 23,
    DEMO_BOOKMARK_ZM_PLAYER_GRENADE_SPECIAL_LONG = 24,
    DEMO_BOOKMARK_BADSPAWN = 25,
    DEMO_BOOKMARK_BADSERVERFRAME = 26,
    DEMO_BOOKMARK_BADSERVERBANDWIDTH = 27,
};

struct DemoBookmarkFields {
    int type;
    int entityNum;
    int clientNum1;
    int clientNum2;
    int extra;
    int entityType;
    int roundNumber;
    int flag;
    int value;
    int time;
    int birthTime;
};
DemoBookmark Demo_PackBookmark(const DemoBookmarkFields &fields);
DemoBookmarkFields Demo_UnpackBookmark(const DemoBookmark &bookmark);

// The file information of a film, clip or screenshot: the footer holds it after its times, the
// uploads describe the stored file with it, and a movie render's tag is the digest of its 1288
// bytes, so it keeps the 32-bit Windows layout.
struct DemoFileInfo {
    int32_t taggedPlayerCount;
    int32_t taggedPlayers[DEMO_MAX_TAGGED_PLAYERS];
    char gametype[DEMO_FOOTER_STRING_SIZE];
    char mapname[DEMO_FOOTER_STRING_SIZE];
    char zmGameModeGroup[DEMO_FOOTER_STRING_SIZE];
    char zmStartLocation[DEMO_FOOTER_STRING_SIZE];
    char author[DEMO_AUTHOR_SIZE];
    char name[DEMO_NAME_SIZE];
    uint8_t nameChanged;
    char description[DEMO_DESCRIPTION_SIZE];
    uint8_t descriptionChanged;
    alignas(8) uint64_t originalFileId;
    uint32_t creationTime;
};
static_assert(sizeof(DemoFileInfo) == 1288);

struct DemoFooter {
    int32_t version;
    int32_t startTime;
    int32_t endTime;
    DemoFileInfo info;
    int32_t connectedPlayerCount;
    DemoConnectedPlayer connectedPlayers[DEMO_MAX_CONNECTED_PLAYERS];
    int32_t bookmarkCount;
    DemoBookmark defaultBookmarks[DEMO_MAX_BOOKMARKS];
    int32_t heliPatchCount;
    heli_height_lock_patch_t heliPatches[DEMO_MAX_HELI_PATCHES];
};

// One compressed block as the file holds it: the two sizes, then the raw-deflated bytes.
struct DemoMemBlock {
    int32_t compressedSize;
    int32_t uncompressedSize;
    uint8_t compressedMsgBuf[DEMO_MSG_BUFFER_SIZE];
};

struct DemoProfileEntry {
    int32_t count;
    int32_t bytes;
};

struct demo_t {
    char name[DEMO_FILE_NAME_SIZE];
    int32_t file; // 0 none; 1 the memory file or the upload stream when demo_usefilesystem is off
    int32_t state;
    uint8_t playMode;
    uint8_t renderMovieStarted;
    uint8_t renderMovieLoop;
    uint8_t jumpedToStart;
    msg_t msg;
    uint8_t msgBuffers[2][DEMO_MSG_BUFFER_SIZE];
    int32_t msgBufferIndex;
    uint8_t scratchBuffer[DEMO_MSG_BUFFER_SIZE]; // footers and clip blocks
    DemoHeader header;
    DemoFooter footer;
    DemoMemBlock memBlock;
    // Bytes written to (recording) or read from (playback) the file; changed with atomic adds.
    int32_t fileSize;
    uint8_t spawnDebugBuffer[DEMO_SPAWN_DEBUG_BUFFER_SIZE];
    int32_t spawnDebugSize;
    int32_t lagFlag;
    uint8_t isStopping;
    uint8_t playbackInited;
    DemoPlayback *playback;
    int32_t messageSequence; // -1 after a reset
    int32_t lastSnapshotTime; // -1 after a reset
    // Recording: the gamestate's message sequence and whether one is recorded; per client the
    // last reliable command recorded and the session state the game last reported.
    int32_t gamestateSequence;
    uint8_t gamestateRecorded;
    int32_t clientCommandSequence[DEMO_MAX_CLIENTS];
    int32_t clientSessionState[DEMO_MAX_CLIENTS];
    float intermissionOrigin[3];
    float intermissionAngles[3];
    DemoProfileEntry profile[DEMO_PROFILE_KIND_COUNT];
};

extern demo_t demo;

// State
bool Demo_IsIdle();
bool Demo_IsRecording();
bool Demo_IsPlaying();
int Demo_GetState();
void Demo_SetState(int state);
bool Demo_ShouldRecord();
const char *Demo_GetName();
int Demo_GetFileSize();
void Demo_SetFileSize(int bytes);
void Demo_AddFileSize(int bytes);
bool Demo_IsStopping();
bool Demo_IsPlaybackInited();
bool Demo_IsPaused();
bool Demo_IsClipPlaying();
// The film on hand was recorded by a dedicated server (its header says so).
bool Demo_IsDedicatedServer();
bool Demo_IsRenderMovieMode();
bool Demo_IsCreateHighlightReelMode();
bool Demo_IsShoutcastMode();
float Demo_GetMaxTimeScale();
// Reads and clears the recorded animation time of an actor (22 to 53) or a corpse (54 to 61)
// slot of playback; -1 for any other index, when none is stored or nothing plays.
float Demo_TakeAnimTime(int index);
// The user id the theater views as: demo_playbackClientXUID, else the signed-in controller's.
uint64_t Demo_GetPlaybackXuid(int controller);

// The playback record's flags; false (and no write) while playback is not inited.
void Demo_SetCompleted(bool completed);
float Demo_GetPlaybackTimeScale();
void Demo_SetWorldReset(bool reset);
bool Demo_IsWorldReset();
void Demo_SetPlayerSwitched(bool switched);
bool Demo_IsPlayerSwitched();

// Lifecycle
void Demo_Reset();
void Demo_Frame(int realMsec, int scaledMsec);
// Stops recording or playback; safe in any state. The argument is not used.
void Demo_Stop(int unused);
void Demo_FreePlaybackMemory();
void Demo_AddProfile(demoProfileKind_t kind, int bytes);

// Prints (channel 0) when the category shares a bit with demo_debug.
void Demo_DebugPrintf(int category, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Appends bytes for the next recorded snapshot; false, after the overrun message, when they do
// not fit (the earlier contents stay).
bool Demo_WriteToSpawnDebugBuffer(const void *data, int length);
// The flag only rises until 0 clears it.
void Demo_SetLagFlag(int value);
int Demo_GetLagFlag();

// Demo versions for the message code; the first three raise a drop error while idle.
int Demo_GetVersion();
bool Demo_IsVersionAtLeast(int version);
const NetFieldDescriptor *Demo_GetNetFieldTypeTable(int fieldType);
const NetFieldDescriptor *Demo_GetEntityTypeTable(int eType);
// Whether a net field of that bits code prints as an integer in the demo field prints.
bool Demo_IsIntegerField(int bits);
