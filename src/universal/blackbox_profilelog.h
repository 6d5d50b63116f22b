#pragma once
// Profile-log timing records: chosen stretches of the server and main frames are timed with
// the performance counter and slow ones are written as "profilelog" (ids 1-24) and
// "profilelognet" (ids 25-36) telemetry events. Only the build without the Steam game server
// carries them (Blackbox_ProfileLogEnable); elsewhere every call returns at once.

enum profileLogId_t : int {
    PROFILELOG_UNKNOWN = 0,
    PROFILELOG_SV_FRAME = 1,
    PROFILELOG_SV_RUNGAMEFRAME = 2,
    PROFILELOG_SV_UPDATEINFOCONFIGSTRINGS = 3,
    PROFILELOG_SV_POSTFRAME = 4,
    PROFILELOG_SV_RECEIVEPACKETS = 6,
    PROFILELOG_PLAYERMOVE = 7,
    PROFILELOG_PLAYERMOVE_STEP = 8,
    PROFILELOG_VEHICLE_THINK = 9,
    PROFILELOG_ACTOR_THINK = 10,
    PROFILELOG_ACTOR_MOVETHINK = 11,
    PROFILELOG_NETFIELD_ROW = 15,
    PROFILELOG_CL_UPDATESCREEN = 16,
    PROFILELOG_MAX = 37,
};

enum profileLogThread_t : int {
    PROFILELOG_THREAD_SERVER = 1,
    PROFILELOG_THREAD_MAIN = 2,
    PROFILELOG_THREAD_ANY = 3,
};

// Flags of Blackbox_ProfileLogBegin: bit 1 (2) times the stretch; 0 means 6.
constexpr int PROFILELOG_FLAGS_UNTIMED = 4;

// Selector of Blackbox_ProfileLogFlush: the root ids of kinds 1 and 2 that run on the caller.
constexpr int PROFILELOG_FLUSH_CALLING_THREAD = 4;

// The build that carries the records turns them on before the recorder starts.
void Blackbox_ProfileLogEnable(bool enable);
bool Blackbox_ProfileLogEnabled();
// Recorder start-up, under the recorder's lock: zeroes the timing state and defines both records.
void Blackbox_DefineProfileLogRecords();
void Blackbox_ProfileLogSetFrame(int threadKind, int value);
void Blackbox_ProfileLogBegin(int id, int flags);
void Blackbox_ProfileLogEnd(int id);
void Blackbox_ProfileLogFlush(int selector);

// Times one stretch: begins the id here and ends it when the scope is left, also by an early
// return or an error unwinding through it, so no id stays open into the next stretch.
class ProfileLogScope {
public:
    explicit ProfileLogScope(int id, int flags = 0) : m_id(id) { Blackbox_ProfileLogBegin(id, flags); }
    ~ProfileLogScope() { Blackbox_ProfileLogEnd(m_id); }
    ProfileLogScope(const ProfileLogScope &) = delete;
    ProfileLogScope &operator=(const ProfileLogScope &) = delete;

private:
    int m_id;
};
// The snapshot sender's step: at least 100 ms after the previous step (or before it) flushes the
// ids of any thread and moves their frame value to the server time.
void Blackbox_ProfileLogNetStep(int serverTime);
