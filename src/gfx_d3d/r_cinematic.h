#pragma once
// Cinematics: one current movie and a queue of up to six more, each resolved to a file (on the
// stream thread) or to a raw file of a fast file, opened through a playback back end, kept in
// step with its sound and advanced once a frame.
#include <cstdint>

enum : uint32_t {
    CINEMATIC_ID_INVALID = 0,
    CINEMATIC_ID_MIN_VALID = 1,
    CINEMATIC_ID_MAX_VALID = 32,
    CINEMATIC_ID_RESERVED_BIT = 0x1000,
    MAX_QUEUED_CINEMATICS = 6,
    CINEMATIC_NAME_SIZE = 512,
    CINEMATIC_PARSED_NAME_MAX = 256, // a ';'-separated name this long ends the parsing
    CINEMATIC_ALIAS_SIZE = 64,
    CINEMATIC_DATA_SIZE = 12,
    CINEMATIC_MAX_DUCK_RANGES = 32,
    CINEMATIC_MAX_CALLBACKS = 16,
    CINEMATIC_IDLE_SHUTDOWN_FRAMES = 5,
};

// Playback flags from the caller.
enum : uint32_t {
    CINEMATIC_PLAYBACK_SYNC = 0x01, // with CINEMATIC_PLAYBACK_LOW_MEMORY: every update synchronous
    CINEMATIC_PLAYBACK_LOOP = 0x02,
    CINEMATIC_PLAYBACK_FASTFILE = 0x04,
    CINEMATIC_PLAYBACK_SEAMLESS = 0x08,
    CINEMATIC_PLAYBACK_LOW_MEMORY = 0x10,
    CINEMATIC_PLAYBACK_START_PAUSED = 0x20,
    CINEMATIC_PLAYBACK_SOUND_CLOCK = 0x40,
    CINEMATIC_PLAYBACK_KEEP_EARLY = 0x80, // a stop in the first tenth of a second is ignored
};

// CinematicInfo::commonflags.
enum : uint16_t {
    CINEMATIC_READY = 0x001,
    CINEMATIC_OPEN_PENDING = 0x004,
    CINEMATIC_OPENED = 0x008,
    CINEMATIC_PRELOADING = 0x010,
    CINEMATIC_UNDERRUN = 0x020,
    CINEMATIC_ACTIVE = 0x040,
    CINEMATIC_FINISHED = 0x080,
    CINEMATIC_PATH_RESOLVED = 0x100,
};

// currentPaused / targetPaused.
enum : uint8_t {
    CINEMATIC_PAUSED_BY_START = 0x01, // under-run or not started yet
    CINEMATIC_PAUSED_BY_CALLER = 0x02,
};

typedef void *CinematicHandle;

// A playback back end: the slots the front end calls, in their fixed order.
struct CinematicBackend {
    void (*initMemory)(void *base, int size, uint32_t playbackFlags);
    void (*update)(bool sync);
    void (*endFrame)();
    void (*shutdownMemory)();
    CinematicHandle (*openFile)(const char *path, uint32_t playbackFlags);
    CinematicHandle (*openFastFile)(const char *name, uint32_t playbackFlags);
    void (*start)(CinematicHandle movie, uint32_t playbackFlags);
    void (*close)(CinematicHandle movie);
    void (*setPaused)(CinematicHandle movie, bool paused, bool underrun);
    float (*secondsLeft)(CinematicHandle movie);
    float (*currentTime)(CinematicHandle movie);
    void (*setClock)(CinematicHandle movie, float seconds);
    void (*setParameter)(CinematicHandle movie, float value);
    bool (*isUnderrun)(CinematicHandle movie);
    bool (*isReadyToStart)(CinematicHandle movie);
    int (*constant)();
    int (*memoryNeeded)(uint32_t playbackFlags);
    const char *(*lastError)();
    // The whole movie's play time in seconds; below 0 when it loops.
    float (*length)(CinematicHandle movie);
};

struct CinematicInfo {
    uint32_t id;
    CinematicHandle movieHandle;
    char name[CINEMATIC_NAME_SIZE];
    float value;
    uint8_t data[CINEMATIC_DATA_SIZE];
    uint32_t playbackFlags;
    uint16_t commonflags;
    uint8_t currentPaused;
    uint8_t targetPaused;
    int32_t soundHandle;
    char soundAlias[CINEMATIC_ALIAS_SIZE];
    const CinematicBackend *backend;
    int32_t streamRequestId;
};

struct CinematicAsyncOpen {
    uint32_t flags;
    char name[CINEMATIC_NAME_SIZE];
    bool forQueueHead;
    CinematicHandle outMovieHandle;
};

struct CinematicDuckRange {
    int32_t startMs;
    int32_t endMs;
};

typedef void (*CinematicCallback)(uint32_t id, void *userData);

struct CinematicCallbackEntry {
    uint32_t id;
    CinematicCallback function;
    void *userData;
};

struct CinematicGlob {
    CinematicInfo current;
    CinematicInfo queue[MAX_QUEUED_CINEMATICS];
    int32_t numQueued;
    int32_t openRequestId;     // the current movie's open, -1 when none
    int32_t nextOpenRequestId; // the queue head's open, -1 when none
    uint32_t nextId;
    CinematicAsyncOpen asyncOpenData;
    CinematicAsyncOpen nextAsyncOpenData;
    const CinematicBackend *memoryBackend; // the back end holding memory
    uint8_t *memoryBase;
    int32_t memorySize;
    uint32_t memoryFlags;
    int32_t idleFrames;
    int32_t clockStepTime;
    int32_t soundTime;
    int32_t currentTime;
    int32_t lastSoundCheck;
    bool updateEnabled;
    bool updateDisabled;
    CinematicDuckRange duckRanges[CINEMATIC_MAX_DUCK_RANGES];
    int32_t duckRangeCount;
    CinematicCallbackEntry callbacks[CINEMATIC_MAX_CALLBACKS];
};

extern CinematicGlob cinematicGlob;

// Start-up and shutdown: ids from 1, per-frame update enabled; shutdown stops everything and
// gives the back end's memory back.
void R_Cinematic_Init();
void R_Cinematic_Shutdown();

uint32_t R_Cinematic_StartPlayback(const char *names, uint32_t playbackFlags, float value, const void *data,
                                   uint32_t id);
bool R_Cinematic_StopPlayback(uint32_t id, bool cancelAll);
// Stops every movie, playing or queued, and runs one update so that the stop takes effect (a
// held update stays held).
void R_Cinematic_StopAll();
void R_Cinematic_UpdateFrame(bool force);
bool R_Cinematic_IsAnyPlaying();
bool R_Cinematic_IsInProgress(uint32_t id);
bool R_Cinematic_IsPending(uint32_t id);
uint32_t R_Cinematic_GetCurrentId();
bool R_Cinematic_GetPlaybackInfo(uint32_t id, char *outName, int size, int *outTimeInMsec);
// The length in ms of the open current movie of that id; 0 for any other id, a looping movie or
// one not open yet.
int R_Cinematic_GetLength(uint32_t id);
void R_Cinematic_GetMemoryInfo(const char **outName, int *outSize);
void R_Cinematic_RunCallbacks(uint32_t id);
void R_Cinematic_EndFrame();
// Fills the mature-content duck ranges of the movie starting to play (the back end calls it).
void R_Cinematic_LoadDuckRanges();
// Resolves each ';'-separated name to the first video file found; false when one finds none.
bool R_Cinematic_GetPathFromFilename(const char *names, const char *extension, uint32_t playbackFlags, char *out,
                                     int outSize);

// The mature-content duck table (movie name, start ms, end ms a row); null: none.
struct StringTable;
void R_Cinematic_SetMatureDuckTable(const StringTable *table);
