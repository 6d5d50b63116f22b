/*
 * Moves clients, actors and vehicles back to where they stood at an earlier game time, and later
 * puts them back. Clients take their past positions from the server, while actors and vehicles
 * take theirs from two rings of recent frames that the cache functions fill. Each rewind saves the
 * current positions in the caller's store and flags the slots it moved; the matching restore reads
 * that same store. Restore before rewinding the same entities again or caching them, or rewound
 * positions would be saved as the real ones.
 */
#include "game/g_antilag.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_movers.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_antilag.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr int MAX_CLIENT_REWIND_MSEC = 400;
// Equals CACHE_FRAMES times CACHE_FRAME_MSEC (20 * 50), the span of the ring, so the three must
// change together.
constexpr int MAX_CACHED_REWIND_MSEC = 1000;
// An offset of exactly 50 ms still counts as too small to rewind.
constexpr int MIN_REWIND_MSEC = 50;
constexpr int CACHE_FRAMES = 20;
// Frames are looked up by count and not by their stored time, so the age arithmetic holds only if
// a cache is written once per 50 ms of game time.
constexpr int CACHE_FRAME_MSEC = 50;

bool IsPlaying(const game_entity_t *ent)
{
    return ent->r.inuse && ent->client && ent->client->sess.connected == CON_CONNECTED &&
           ent->client->sess.sessionState == SESS_STATE_PLAYING;
}

bool IsNumberVector(const vec3_t v)
{
    return !std::isnan(v[0]) && !std::isnan(v[1]) && !std::isnan(v[2]);
}

// One frame of a cache: where each slot's entity stood after a game frame.
template <int N> struct CacheFrame {
    int time;
    vec3_t origin[N];
    vec3_t angles[N];
    // Masked use count of the slot's entity, compared on rewind so that a frame recorded under
    // another count is not applied.
    int16_t useCount[N];
    bool inuse[N];
};

template <int N> struct PositionCache {
    CacheFrame<N> frames[CACHE_FRAMES];
    // Keeps growing and is reduced modulo CACHE_FRAMES only on access: with 23 written, the next
    // goes to index 3. Zero means an empty cache.
    int count; // frames written since the map started
};

// A kind of entity the caches follow: its slots, how a use count compares and the message
// a missing frame prints.
struct CachedKind {
    int firstEntity;
    // Actors compare the low 8 bits, so 0x101 and 0x201 match; vehicles compare all 16.
    int16_t useCountMask;
    const char *missingFrameMessage;
    bool (*slotInUse)(const game_entity_t *ent);
};

bool ActorSlotInUse(const game_entity_t *ent)
{
    return ent->r.inuse && ent->actor;
}

bool VehicleSlotInUse(const game_entity_t *ent)
{
    return ent->r.inuse && ent->vehicle;
}

const CachedKind kActors = {ACTOR_ENTITY_FIRST, 0xff,
                            "Failed to get a cached frame for actor antilag - offset is %i\n", ActorSlotInUse};
const CachedKind kVehicles = {VEHICLE_ENTITY_FIRST, static_cast<int16_t>(0xffff),
                              "Failed to get a cached frame for vehicle antilag - offset is %i\n", VehicleSlotInUse};

PositionCache<ACTOR_ENTITY_COUNT> s_actorCache;
PositionCache<VEHICLE_ENTITY_COUNT> s_vehicleCache;

template <int N> void WriteCache(PositionCache<N> &cache, const CachedKind &kind)
{
    CacheFrame<N> &frame = cache.frames[cache.count % CACHE_FRAMES];
    frame.time = level.time;
    for (int i = 0; i < N; ++i) {
        const game_entity_t *ent = &g_entities[kind.firstEntity + i];
        frame.inuse[i] = kind.slotInUse(ent);
        // The slot's old origin and angles stay in the reused frame, so readers must check inuse
        // first.
        if (!frame.inuse[i])
            continue;
        Vec3Copy(ent->r.currentOrigin, frame.origin[i]);
        Vec3Copy(ent->r.currentAngles, frame.angles[i]);
        frame.useCount[i] = static_cast<int16_t>(ent->s.lerp.useCount & kind.useCountMask);
    }
    ++cache.count;
}

// The frame written d ms before the latest one, clamped to what the ring still holds; d is
// brought to the age of the frame taken. Null when there is none.
template <int N> const CacheFrame<N> *FrameBack(const PositionCache<N> &cache, int *d)
{
    if (*d <= 0)
        return nullptr;
    // The latest frame is count - 1. With 30 written and d = 100 this gives frame 27, at index 7.
    int frame = cache.count - *d / CACHE_FRAME_MSEC - 1;
    // With 30 written the ring holds frames 10 to 29; d = 1050 gives 8, which becomes 10, and d
    // becomes 1000.
    if (frame < cache.count - CACHE_FRAMES) {
        frame = cache.count - CACHE_FRAMES;
        *d = MAX_CACHED_REWIND_MSEC;
    }
    // Early in a map the ring is not yet full: with 5 written, d = 300 gives -2, which becomes
    // frame 0, and d becomes 250.
    if (frame < 0) {
        frame = 0;
        *d = cache.count * CACHE_FRAME_MSEC;
    }
    // Reached with frame 0 when nothing has been written yet.
    if (frame >= cache.count)
        return nullptr;
    return &cache.frames[frame % CACHE_FRAMES];
}

// The slot must be occupied both then and now, under the same use count. An entity with
// EF2_POSITION_HISTORY set is left out altogether.
template <int N> bool PresentIn(const CacheFrame<N> *frame, const CachedKind &kind, int slot)
{
    const game_entity_t *ent = &g_entities[kind.firstEntity + slot];
    return frame && frame->inuse[slot] && kind.slotInUse(ent) &&
           frame->useCount[slot] == static_cast<int16_t>(ent->s.lerp.useCount & kind.useCountMask) &&
           !(ent->s.lerp.eFlags2 & EF2_POSITION_HISTORY);
}

template <int N>
void Rewind(const PositionCache<N> &cache, const CachedKind &kind, int gameTime, vec3_t *savedOrigins,
            vec3_t *savedAngles, bool *moved)
{
    if (gameTime < 0)
        return;
    // Limits how far back to go: at level.time 5000, a gameTime of 3000 becomes 4000.
    const int target = std::max(gameTime, level.time - MAX_CACHED_REWIND_MSEC);
    const int offset = level.time - target;
    if (offset <= MIN_REWIND_MSEC)
        return;
    // Brackets the offset between two frame ages: 120 ms falls between 100 and 150. FrameBack may
    // change both values.
    int earlier = offset / CACHE_FRAME_MSEC * CACHE_FRAME_MSEC;
    int later = earlier + CACHE_FRAME_MSEC;
    const CacheFrame<N> *near = FrameBack(cache, &earlier);
    const CacheFrame<N> *far = FrameBack(cache, &later);
    if (!near && !far) {
        Com_Printf(CON_CHANNEL_SERVER, kind.missingFrameMessage, offset);
        return;
    }
    // Weight of the nearer frame: for 120 ms, (150 - 120) / 50 = 0.6. Clamping can bring both
    // lookups to the same frame, which is then used as it is, with no division by a zero span.
    const float fraction = near && far && near != far && later != earlier
                               ? static_cast<float>(later - offset) / static_cast<float>(later - earlier)
                               : 1.0f;
    for (int i = 0; i < N; ++i) {
        const bool inNear = PresentIn(near, kind, i);
        const bool inFar = PresentIn(far, kind, i);
        if (!inNear && !inFar)
            continue;
        vec3_t origin, angles;
        if (inNear && inFar && near != far) {
            for (int k = 0; k < 3; ++k) {
                origin[k] = far->origin[i][k] + (near->origin[i][k] - far->origin[i][k]) * fraction;
                angles[k] = far->angles[i][k] + (near->angles[i][k] - far->angles[i][k]) * fraction;
            }
        } else {
            // An entity present in just one of the two frames takes that position unblended.
            const CacheFrame<N> *only = inNear ? near : far;
            Vec3Copy(only->origin[i], origin);
            Vec3Copy(only->angles[i], angles);
        }
        ASSERT(IsNumberVector(origin) && IsNumberVector(angles));
        game_entity_t *ent = &g_entities[kind.firstEntity + i];
        // Save before overwriting, since the store is the sole record of the real position.
        Vec3Copy(ent->r.currentOrigin, savedOrigins[i]);
        Vec3Copy(ent->r.currentAngles, savedAngles[i]);
        Vec3Copy(origin, ent->r.currentOrigin);
        Vec3Copy(angles, ent->r.currentAngles);
        // The position was written directly, so the entity must be linked again for the server's
        // world queries to find it there.
        SV_LinkEntity(ent);
        moved[i] = true;
    }
}

// Touches flagged slots only, so a store from a rewind that returned early restores nothing.
void Restore(int firstEntity, int count, const vec3_t *savedOrigins, const vec3_t *savedAngles, const bool *moved)
{
    for (int i = 0; i < count; ++i) {
        if (!moved[i])
            continue;
        game_entity_t *ent = &g_entities[firstEntity + i];
        Vec3Copy(savedOrigins[i], ent->r.currentOrigin);
        Vec3Copy(savedAngles[i], ent->r.currentAngles);
        SV_LinkEntity(ent);
    }
}

} // namespace

void G_AntiLagRewindClientPos(int gameTime, antilagClientStore *store)
{
    // Cleared ahead of every early return, so the caller can always pass the store to the restore.
    std::memset(store, 0, sizeof(*store));
    if (!g_antilag || !Dvar_GetBool(g_antilag))
        return;
    // The time comes from the client's command: a time at or before the start rewinds nothing.
    if (gameTime <= 0)
        return;
    // Clients go back at most 400 ms: at level.time 10000, a gameTime of 9000 becomes 9600.
    const int target = std::max(gameTime, level.time - MAX_CLIENT_REWIND_MSEC);
    if (level.time - target <= MIN_REWIND_MSEC)
        return;
    vec3_t origins[MAX_CLIENTS];
    vec3_t angles[MAX_CLIENTS];
    bool found[MAX_CLIENTS] = {};
    if (!SV_GetClientPositionsAtTime(target, origins, angles, found))
        return;
    for (int i = 0; i < level.maxclients && i < MAX_GENTITY_CLIENTS; ++i) {
        game_entity_t *ent = &g_entities[i];
        // Players who are not in play, or have no position for that time, stay where they are and
        // unflagged.
        if (!found[i] || !IsPlaying(ent))
            continue;
        ASSERT(IsNumberVector(origins[i]) && IsNumberVector(angles[i]));
        Vec3Copy(ent->r.currentOrigin, store->realClientPositions[i]);
        Vec3Copy(ent->r.currentAngles, store->realClientAngles[i]);
        Vec3Copy(origins[i], ent->r.currentOrigin);
        Vec3Copy(angles[i], ent->r.currentAngles);
        SV_LinkEntity(ent);
        store->clientMoved[i] = true;
    }
}

void G_AntiLagRewindClientPosForClient(int clientNum, antilagClientStore *store)
{
    ASSERT(clientNum >= 0 && clientNum < MAX_GENTITY_CLIENTS);
    // Uses the client's last server time as the moment to rewind to.
    G_AntiLagRewindClientPos(g_clients[clientNum].lastServerTime, store);
}

void G_AntiLagRestoreClientPos(const antilagClientStore *store)
{
    Restore(0, MAX_GENTITY_CLIENTS, store->realClientPositions, store->realClientAngles, store->clientMoved);
}

void G_AntiLagRewindActors(int gameTime, antilagActorStore *store)
{
    std::memset(store, 0, sizeof(*store));
    // The g_antilag setting is not consulted here; it governs the client rewind alone.
    Rewind(s_actorCache, kActors, gameTime, store->position, store->angles, store->moved);
}

void G_AntiLagRestoreActors(const antilagActorStore *store)
{
    Restore(ACTOR_ENTITY_FIRST, ACTOR_ENTITY_COUNT, store->position, store->angles, store->moved);
}

void G_AntiLagRewindVehicles(int gameTime, antilagVehicleStore *store)
{
    std::memset(store, 0, sizeof(*store));
    Rewind(s_vehicleCache, kVehicles, gameTime, store->position, store->angles, store->moved);
}

void G_AntiLagRestoreVehicles(const antilagVehicleStore *store)
{
    Restore(VEHICLE_ENTITY_FIRST, VEHICLE_ENTITY_COUNT, store->position, store->angles, store->moved);
}

void G_AntiLagCacheActors()
{
    WriteCache(s_actorCache, kActors);
}

void G_AntiLagCacheVehicles()
{
    WriteCache(s_vehicleCache, kVehicles);
}

void G_AntiLagClearCaches()
{
    // Zeroing also resets count, so lookups find no frame until the next write.
    std::memset(&s_actorCache, 0, sizeof(s_actorCache));
    std::memset(&s_vehicleCache, 0, sizeof(s_vehicleCache));
}
