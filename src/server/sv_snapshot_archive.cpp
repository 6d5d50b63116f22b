/*
 * Keeps the recent past of the game as delta-coded messages in one circular byte buffer and turns
 * a wanted moment back into full records. Writing runs from SV_WriteArchivedSnapshot, which fills
 * a message from the live game, to SV_StoreArchivedSnapshot, which numbers it and copies it into
 * the buffer. Reading runs from SV_GetCachedSnapshot through the frame's base into the cache rings
 * in svs. A key frame stands alone and a delta frame names a key frame as its base. Ring positions
 * are growing counters reduced modulo the ring size at access, so a record's age is judged by
 * comparing counters. The write and read sides must handle the same sections in the same order.
 */
#include "server/sv_snapshot_archive.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "game/g_local.h"
#include "game/g_main.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/msg_netfields.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_snapshot.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/com_zero_pages.h"

namespace {

enum : int {
    // One below the largest int32_t, so the increment in NextCounter cannot overflow.
    COUNTER_WRAP_LIMIT = 0x7FFFFFFE,
    // A delta frame refers to a key frame at most this many frames back.
    DELTA_BASE_MAX_AGE = 20,
    // Room per recursion level that decoding the frames below may still take in each ring.
    DEPTH_MARGIN_ENTITIES = 600,
    // The most records one frame's decode can take from this ring, because ReadArchivedClients and
    // ReadArchivedActors reject a frame that goes on past these counts.
    DEPTH_MARGIN_CLIENTS = MAX_CLIENTS,
    DEPTH_MARGIN_ACTORS = MAX_SNAPSHOT_ACTORS,
    EFFICIENT_CACHE_ENTITIES = 300,
    MAX_CACHE_ENTITIES = 600,
    CLIENT_INDEX_BITS = 5,
    OTHER_FLAG_IN_PLAY = 1 << 2,
    // Two separate bits, 0x80 and 0x01; IsEntityArchived treats either one as keeping an entity
    // out, unless its client mask or link bit lets it in.
    SVF_NOT_ARCHIVED = 0x81,
    // Set in the archived svFlags in place of a nonzero clientMask, whose value is not kept.
    ARCHIVED_SVF_CLIENT_MASK = 0x8,
    CLIENT_LINK_ARCHIVED = 1 << 24,
    ARCHIVED_ENTITY_FILL = 0x55,
    MSEC_PER_FRAME = 1000 / ARCHIVE_FRAMES_PER_SECOND,
};

// Hands out the current value and then advances the counter. The value stays unreduced, because
// the range checks subtract ring sizes from it; the accessors below do the modulo.
int NextCounter(int32_t *counter, const char *name)
{
    if (*counter >= COUNTER_WRAP_LIMIT)
        Com_Error(ERR_FATAL, "\x15%s wrapped", name);
    return (*counter)++;
}

cachedSnapshot_t *CachedFrame(int index)
{
    return &svs.cachedSnapshotFrames[index % NUM_CACHED_SNAPSHOT_FRAMES];
}

archivedEntity_t *CachedEntity(int index)
{
    return &svs.cachedSnapshotEntities[index % svs.numCachedSnapshotEntities];
}

cachedClient_t *CachedClient(int index)
{
    return &svs.cachedSnapshotClients[index % svs.numCachedSnapshotClients].client;
}

actorState_t *CachedActor(int index)
{
    return &svs.cachedSnapshotActors[index % svs.numCachedSnapshotActors];
}

match_state_t *CachedMatchState(int index)
{
    return &svs.cachedSnapshotMatchStates[index % svs.numCachedSnapshotMatchStates];
}

archivedSnapshot_t *ArchivedFrame(int n)
{
    return &svs.archivedSnapshotFrames[n % NUM_ARCHIVED_FRAMES];
}

// Frame numbers grow while the slots repeat every NUM_ARCHIVED_FRAMES, so a number older than that
// would reach the slot of a newer frame. Check this before trusting what ArchivedFrame returns.
bool IsArchivedFrameInRange(int n)
{
    return n >= 0 && n < svs.nextArchivedSnapshotFrames && n >= svs.nextArchivedSnapshotFrames - NUM_ARCHIVED_FRAMES;
}

// Whether a cached frame's records are all still in their rings, with room for depth more levels.
bool IsCachedFrameIntact(const cachedSnapshot_t *frame, int callDepth)
{
    // A record is overwritten once its counter lags the ring head by the ring size. With 1000
    // entity slots and the head at 1500, a frame starting at 501 passes at depth 0, but depth 1
    // asks for more than 1100, which leaves 600 slots for the frame that will be decoded on top of
    // it.
    return frame->matchStateIndex > svs.nextCachedSnapshotMatchStates - svs.numCachedSnapshotMatchStates + callDepth &&
           frame->firstEntityIndex >
               svs.nextCachedSnapshotEntities - svs.numCachedSnapshotEntities + DEPTH_MARGIN_ENTITIES * callDepth &&
           frame->firstClientIndex >
               svs.nextCachedSnapshotClients - svs.numCachedSnapshotClients + DEPTH_MARGIN_CLIENTS * callDepth &&
           frame->firstActorIndex >
               svs.nextCachedSnapshotActors - svs.numCachedSnapshotActors + DEPTH_MARGIN_ACTORS * callDepth;
}

// The newest cached frame that decodes archived frame n, or null.
cachedSnapshot_t *FindCachedFrame(int n)
{
    // Older cache entries have had their slot reused, and after a reset the head is 0, so stale
    // slots are not visited.
    const int oldest = svs.nextCachedSnapshotFrames - NUM_CACHED_SNAPSHOT_FRAMES;
    for (int i = svs.nextCachedSnapshotFrames - 1; i >= 0 && i >= oldest; --i) {
        cachedSnapshot_t *frame = CachedFrame(i);
        if (frame->archivedFrame == n)
            return frame;
    }
    return nullptr;
}

// Looks at the newest match alone. When its records are partly overwritten the result is null, and
// the caller decodes the frame again into a new entry.
cachedSnapshot_t *FindUsableCachedFrame(int n, int callDepth)
{
    cachedSnapshot_t *frame = FindCachedFrame(n);
    return frame && IsCachedFrameIntact(frame, callDepth) ? frame : nullptr;
}

// Walks a base frame's ascending records alongside the numbers being written or read.
template <typename Record, typename Number>
const Record *MergeBase(const cachedSnapshot_t *base, int count, int first, Record *(*at)(int), Number number,
                        int wanted, int *cursor)
{
    if (!base)
        return nullptr;
    // The cursor lives in the caller and moves forward only, so the wanted numbers must ascend and
    // a whole section costs one pass over the base. With base numbers 2, 5, 9: wanting 5 skips 2
    // and returns 5; wanting 7 stops at 9 without consuming it; wanting 9 then still finds it. A
    // number asked for twice gets null the second time.
    while (*cursor < count) {
        const Record *record = at(first + *cursor);
        const int have = number(record);
        if (have > wanted)
            return nullptr;
        ++*cursor;
        if (have == wanted)
            return record;
    }
    return nullptr;
}

// Without a base the count is 0 and the result is null, which makes the record be coded from
// nothing.
const cachedClient_t *BaseClient(const cachedSnapshot_t *base, int number, int *cursor)
{
    return MergeBase<cachedClient_t>(base, base ? base->clientCount : 0, base ? base->firstClientIndex : 0,
                                     CachedClient, [](const cachedClient_t *c) { return c->cs.clientIndex; }, number,
                                     cursor);
}

const actorState_t *BaseActor(const cachedSnapshot_t *base, int number, int *cursor)
{
    return MergeBase<actorState_t>(base, base ? base->actorCount : 0, base ? base->firstActorIndex : 0, CachedActor,
                                   [](const actorState_t *a) { return a->actorIndex; }, number, cursor);
}

const archivedEntity_t *BaseEntity(const cachedSnapshot_t *base, int number, int *cursor)
{
    return MergeBase<archivedEntity_t>(base, base ? base->entityCount : 0, base ? base->firstEntityIndex : 0,
                                       CachedEntity, [](const archivedEntity_t *e) { return e->s.number; }, number,
                                       cursor);
}

// Claims the next cache entry and notes the ring heads as the frame's first indices. The records
// appended afterwards must therefore belong to this frame alone: decoding another frame in between
// would put foreign records into its span.
cachedSnapshot_t *NewCachedFrame(int archivedFrame, bool usesDelta, const char *counterName)
{
    cachedSnapshot_t *frame = CachedFrame(NextCounter(&svs.nextCachedSnapshotFrames, counterName));
    std::memset(frame, 0, sizeof(*frame));
    frame->archivedFrame = archivedFrame;
    frame->firstEntityIndex = svs.nextCachedSnapshotEntities;
    frame->firstClientIndex = svs.nextCachedSnapshotClients;
    frame->firstActorIndex = svs.nextCachedSnapshotActors;
    frame->matchStateIndex = svs.nextCachedSnapshotMatchStates;
    frame->usesDelta = usesDelta ? 1 : 0;
    return frame;
}

// Writing

// Among the newest cached frames: the key frame at most 20 archived frames old whose records are
// all still in their rings.
const cachedSnapshot_t *FindWriteBase()
{
    const int oldest = svs.nextCachedSnapshotFrames - NUM_CACHED_SNAPSHOT_FRAMES;
    for (int i = svs.nextCachedSnapshotFrames - 1; i >= 0 && i >= oldest; --i) {
        const cachedSnapshot_t *frame = CachedFrame(i);
        // The frame being written will get the number nextArchivedSnapshotFrames. When that is 50,
        // a key frame 30 still serves and 29 does not. Skipping delta frames keeps the chain one
        // step long, which GetDeltaBase asserts on reading.
        if (frame->archivedFrame < svs.nextArchivedSnapshotFrames - DELTA_BASE_MAX_AGE || frame->usesDelta)
            continue;
        // The match state is checked too: a decode may have reused its slot since.
        const bool intact = frame->firstEntityIndex >= svs.nextCachedSnapshotEntities - svs.numCachedSnapshotEntities &&
                            frame->firstClientIndex >= svs.nextCachedSnapshotClients - svs.numCachedSnapshotClients &&
                            frame->firstActorIndex >= svs.nextCachedSnapshotActors - svs.numCachedSnapshotActors &&
                            frame->matchStateIndex >=
                                svs.nextCachedSnapshotMatchStates - svs.numCachedSnapshotMatchStates;
        // The search ends at the newest key frame that is young enough. If its records are gone,
        // null makes the caller write a new key frame.
        return intact ? frame : nullptr;
    }
    return nullptr;
}

// State of one frame being written. Exactly one of base and key is set: a delta frame has a base
// and leaves the cache alone, while a key frame also copies what it writes into the rings, so
// later deltas can use it without decoding it first.
struct ArchiveWrite {
    SnapshotWriteInfo info;
    msg_t *msg;
    int time;
    const cachedSnapshot_t *base; // delta frame
    cachedSnapshot_t *key;        // key frame: the cache entry it fills
};

void WriteArchivedMatchState(ArchiveWrite *w)
{
    MSG_ClearLastReferencedEntity(w->msg);
    const match_state_t *live = G_GetMatchState();
    // The base's match state comes from the cache ring, not from the live game, because the reader
    // will delta against the same decoded record.
    const match_state_t *from = w->base ? CachedMatchState(w->base->matchStateIndex) : nullptr;
    MSG_WriteDeltaMatchState(&w->info, w->msg, w->time, from, live);
    if (w->key) {
        w->key->matchStateIndex =
            NextCounter(&svs.nextCachedSnapshotMatchStates, "svsHeader.nextCachedSnapshotMatchStates");
        *CachedMatchState(w->key->matchStateIndex) = *live;
    }
}

void WriteArchivedClients(ArchiveWrite *w)
{
    MSG_ClearLastReferencedEntity(w->msg);
    // Static, so it is shared by successive calls and has to be cleared for each client; otherwise
    // fields of the previous client would be carried over.
    static cachedClient_t client;
    int cursor = 0;
    for (int i = 0; i < svsHeader.maxclients && i < svs.clientCount; ++i) {
        if (svs.clients[i].header.state < CS_CONNECTED)
            continue;
        std::memset(&client, 0, sizeof(client));
        client.cs = *G_GetClientState(i);
        // Set from the loop index because BaseClient matches records by this field and relies on
        // it ascending.
        client.cs.clientIndex = i;
        client.hasPlayerState = SV_GetArchivedPlayerState(i, &client.ps) ? 1 : 0;
        const cachedClient_t *from = BaseClient(w->base, i, &cursor);
        MSG_WriteDeltaClient(&w->info, w->msg, w->time, from ? &from->cs : nullptr, &client.cs, true);
        if (client.hasPlayerState) {
            MSG_WriteBit1(w->msg);
            // A base client without a player state counts as no base at all. ReadArchivedClients
            // makes the same choice, and the two must agree or the delta decodes against different
            // data.
            MSG_WriteDeltaPlayerstate(&w->info, w->msg, w->time, from && from->hasPlayerState ? &from->ps : nullptr,
                                      &client.ps);
        } else {
            MSG_WriteBit0(w->msg);
        }
        if (w->key) {
            Com_CopyPages(CachedClient(NextCounter(&svs.nextCachedSnapshotClients, "svsHeader.nextCachedSnapshotClients")),
                          &client, sizeof(client));
            ++w->key->clientCount;
        }
    }
    // The reader goes on for as long as it reads a 1 bit, so this 0 ends the client section.
    MSG_WriteBit0(w->msg);
}

// The in-use actors, ascending, each against the base's actor of its number.
void WriteArchivedActors(ArchiveWrite *w)
{
    MSG_ClearLastReferencedEntity(w->msg);
    int cursor = 0;
    for (int i = 0; i < MAX_ACTORS; ++i) {
        if (!SV_GameActorInUse(i))
            continue;
        const actorState_t *state = G_GetActorState(i);
        const actorState_t *from = BaseActor(w->base, i, &cursor);
        // The base actor is looked up by number, so an actor that is new since the key frame is
        // written against null.
        MSG_WriteDeltaActorState(&w->info, w->msg, w->time, from, state, true);
        if (w->key) {
            *CachedActor(NextCounter(&svs.nextCachedSnapshotActors, "svsHeader.nextCachedSnapshotActors")) = *state;
            ++w->key->actorCount;
        }
    }
    MSG_WriteBit0(w->msg);
}

// An unlinked entity is left out whatever its flags. A linked one is kept if it has a client mask,
// has the archive link bit, or has neither bit of SVF_NOT_ARCHIVED: svFlags 0x80 alone keeps it
// out, while 0x80 with a nonzero clientMask lets it in.
bool IsEntityArchived(const game_entity_t *ent)
{
    if (!ent->r.linked)
        return false;
    return ent->r.clientMask || (static_cast<uint32_t>(ent->s.clientLinkInfo) & CLIENT_LINK_ARCHIVED) ||
           !(ent->r.svFlags & SVF_NOT_ARCHIVED);
}

void BuildArchivedEntity(const game_entity_t *ent, archivedEntity_t *out)
{
    // Bytes that are not copied below get a fixed value, which matters because
    // WriteArchivedEntities compares whole records with memcmp.
    std::memset(out, 0, sizeof(*out));
    out->s = ent->s;
    out->r.svFlags = ent->r.svFlags | (ent->r.clientMask ? ARCHIVED_SVF_CLIENT_MASK : 0);
    Vec3Copy(ent->r.absmin, out->r.absmin);
    Vec3Copy(ent->r.absmax, out->r.absmax);
}

void WriteArchivedEntities(ArchiveWrite *w)
{
    MSG_ClearLastReferencedEntity(w->msg);
    archivedEntity_t to;
    archivedEntity_t zero;
    int cursor = 0;
    // The entities lie sv.gentitySize apart: a pointer steps over them, one call fewer each.
    const uint8_t *entity = svsHeader.num_entities > 0 ? reinterpret_cast<const uint8_t *>(SV_GentityNum(0)) : nullptr;
    for (int n = 0; n < svsHeader.num_entities; ++n, entity += sv.gentitySize) {
        const game_entity_t *ent = reinterpret_cast<const game_entity_t *>(entity);
        if (!IsEntityArchived(ent))
            continue;
        // The base lookup and the reader both go by the number, so it has to equal the entity's
        // place in the array.
        ASSERT(ent->s.number == n);
        BuildArchivedEntity(ent, &to);
        const archivedEntity_t *from = BaseEntity(w->base, n, &cursor);
        // An entity missing from the base is coded against an all-zero record carrying just its
        // number. ReadArchivedEntities builds the same record, so both ends start from equal data.
        // The fromBaseline mark covers this one write and is cleared right after it.
        if (!from) {
            std::memset(&zero, 0, sizeof(zero));
            zero.s.number = n;
            from = &zero;
            w->info.fromBaseline = true;
        }
        // Counts entities that differ from what they are coded against, so one that is new since
        // the base counts too.
        if (std::memcmp(from, &to, sizeof(to)) != 0)
            ++svs.archivedChangedEntityCount;
        // Written even when unchanged: a delta frame has no removals, so what is absent is gone.
        MSG_WriteDeltaArchivedEntity(&w->info, w->msg, w->time, from, &to, false);
        w->info.fromBaseline = false;
        if (w->key) {
            *CachedEntity(NextCounter(&svs.nextCachedSnapshotEntities, "svsHeader.nextCachedSnapshotEntities")) = to;
            ++w->key->entityCount;
        }
    }
    // Entities have no leading bit as clients and actors do; this reserved number ends their list.
    MSG_WriteEntityIndex(w->msg, ENTITYNUM_NONE, GENTITYNUM_INDEX_BITS);
}

// Reading

struct ArchiveRead {
    msg_t msg;
    int archivedFrame;
    int callDepth;
    bool verbose;
    const cachedSnapshot_t *base;
    cachedSnapshot_t *frame;
};

// The single exit for bad archive data. The readers also set overflowed themselves when a count,
// number or flag is impossible, so such input ends here like a message that is too short. The code
// after a call relies on Com_Error not returning for ERR_DROP.
void CheckReadable(const msg_t *msg)
{
    if (msg->overflowed)
        Com_Error(ERR_DROP, "\x15SV_GetCachedSnapshot: end of message");
}

void ReadArchivedMatchState(ArchiveRead *r)
{
    MSG_ClearLastReferencedEntity(&r->msg);
    const int index = NextCounter(&svs.nextCachedSnapshotMatchStates, "svs.nextCachedSnapshotMatchStates");
    // The index is recorded before decoding; the new slot must differ from the base's, which the
    // room demanded by IsCachedFrameIntact provides for.
    r->frame->matchStateIndex = index;
    const match_state_t *from = r->base ? CachedMatchState(r->base->matchStateIndex) : nullptr;
    MSG_ReadDeltaMatchState(&r->msg, r->frame->time, from, CachedMatchState(index));
    CheckReadable(&r->msg);
}

void ReadArchivedClients(ArchiveRead *r)
{
    MSG_ClearLastReferencedEntity(&r->msg);
    // Decoded here, then copied into the ring so that its empty pages stay untouched.
    static cachedClient_t client;
    int cursor = 0;
    for (int count = 0; MSG_ReadBit(&r->msg) == 1; ++count) {
        const int number = MSG_ReadEntityIndex(&r->msg, CLIENT_INDEX_BITS);
        // Tested before a slot is taken, so broken data cannot claim more than MAX_CLIENTS slots
        // for one frame.
        if (count == MAX_CLIENTS || number >= MAX_CLIENTS)
            r->msg.overflowed = 1;
        CheckReadable(&r->msg);
        const cachedClient_t *from = BaseClient(r->base, number, &cursor);
        cachedClient_t *slot =
            CachedClient(NextCounter(&svs.nextCachedSnapshotClients, "svs.nextCachedSnapshotClients"));
        // GetDeltaBase asks for the base at one level deeper, so a cached base is accepted only
        // with enough free slots left for this frame. Overwriting the base while reading from it
        // would corrupt the clients that follow.
        ASSERT(slot != from);
        cachedClient_t *to = &client;
        std::memset(to, 0, sizeof(*to));
        if (MSG_ReadDeltaClient(&r->msg, r->frame->time, from ? &from->cs : nullptr, &to->cs, number) == 1)
            r->msg.overflowed = 1;
        to->hasPlayerState = MSG_ReadBit(&r->msg);
        if (to->hasPlayerState) {
            MSG_ReadDeltaPlayerstate(0, &r->msg, r->frame->time,
                                     from && from->hasPlayerState ? &from->ps : nullptr, &to->ps, false);
            // SV_GetArchivedPlayerState yields a player state only when this flag is set, so a
            // decoded one without it means the data is broken.
            if (!(to->ps.otherFlags & OTHER_FLAG_IN_PLAY))
                r->msg.overflowed = 1;
        }
        CheckReadable(&r->msg);
        Com_CopyPages(slot, to, sizeof(*to));
        ++r->frame->clientCount;
    }
    CheckReadable(&r->msg);
}

void ReadArchivedActors(ArchiveRead *r)
{
    MSG_ClearLastReferencedEntity(&r->msg);
    int cursor = 0;
    for (int count = 0; MSG_ReadBit(&r->msg) == 1; ++count) {
        const int number = MSG_ReadEntityIndex(&r->msg, CLIENT_INDEX_BITS);
        // Reaching the limit with another record announced is an error, while exactly
        // MAX_SNAPSHOT_ACTORS records followed by a 0 bit pass.
        if (count == MAX_SNAPSHOT_ACTORS)
            r->msg.overflowed = 1;
        CheckReadable(&r->msg);
        const actorState_t *from = BaseActor(r->base, number, &cursor);
        actorState_t *to = CachedActor(NextCounter(&svs.nextCachedSnapshotActors, "svs.nextCachedSnapshotActors"));
        ASSERT(to != from);
        if (MSG_ReadDeltaActorState(&r->msg, r->frame->time, from, to, number) == 1)
            r->msg.overflowed = 1;
        CheckReadable(&r->msg);
        ++r->frame->actorCount;
    }
    CheckReadable(&r->msg);
}

void ReadArchivedEntities(ArchiveRead *r)
{
    MSG_ClearLastReferencedEntity(&r->msg);
    archivedEntity_t zero;
    int cursor = 0;
    for (int count = 0;; ++count) {
        const int number = MSG_ReadEntityIndex(&r->msg, GENTITYNUM_INDEX_BITS);
        CheckReadable(&r->msg);
        if (number == ENTITYNUM_NONE)
            return;
        // Tested after the end marker, so a frame with exactly MAX_GENTITIES entities is accepted
        // and one more is an error.
        if (count == MAX_GENTITIES) {
            r->msg.overflowed = 1;
            CheckReadable(&r->msg);
        }
        const archivedEntity_t *from = BaseEntity(r->base, number, &cursor);
        if (!from) {
            std::memset(&zero, 0, sizeof(zero));
            zero.s.number = number;
            from = &zero;
        }
        archivedEntity_t *to =
            CachedEntity(NextCounter(&svs.nextCachedSnapshotEntities, "svs.nextCachedSnapshotEntities"));
        // The slot may still hold an entity of an older frame; the fill replaces it, so nothing of
        // that entity can show through as decoded data.
        std::memset(to, ARCHIVED_ENTITY_FILL, sizeof(*to));
        if (MSG_ReadDeltaArchivedEntity(&r->msg, r->frame->time, from, to, number) == 1)
            r->msg.overflowed = 1;
        CheckReadable(&r->msg);
        ++r->frame->entityCount;
    }
}

// Runs after a frame is decoded. Up to 300 entities pass silently, 301 to 600 print an error and
// go on, and 601 drops. The upper limit equals DEPTH_MARGIN_ENTITIES, the room kept free per level
// while a base is in use. Zombies games skip both limits.
void CheckCachedEntityCount(int count)
{
    if (Com_SessionMode_IsZombiesGame())
        return;
    if (count > MAX_CACHE_ENTITIES)
        Com_Error(ERR_DROP, "** Too many entities %d > %d to cache snapshot data. ***\n", count, MAX_CACHE_ENTITIES);
    if (count > EFFICIENT_CACHE_ENTITIES)
        Com_PrintError(CON_CHANNEL_ERROR, "** Too many entities %d > %d to efficiently cache snapshot data. ***\n",
                       count, EFFICIENT_CACHE_ENTITIES);
}

// A read view of frame n's bytes, in two pieces when they wrap the buffer's end.
void OpenArchivedFrame(const archivedSnapshot_t *frame, msg_t *msg)
{
    const int size = sv_archivedSnapshotBufferSize;
    // With a buffer of 1000 bytes, a frame of 100 bytes starting at 2950 has offset 950: 50 bytes
    // are read there and the other 50 from the buffer's beginning.
    const int offset = frame->start % size;
    const int first = frame->size < size - offset ? frame->size : size - offset;
    if (first == frame->size)
        MSG_InitReadOnly(msg, svs.archivedSnapshotBuffer + offset, frame->size);
    else
        MSG_InitReadOnlySplit(msg, svs.archivedSnapshotBuffer + offset, first, svs.archivedSnapshotBuffer,
                              frame->size - first);
    MSG_BeginReading(msg);
}

void PrintIf(bool verbose, const char *format, int a, int b, int c, int d)
{
    if (verbose)
        Com_Printf(CON_CHANNEL_NETWORK, format, a, b, c, d);
}

// The base of a delta frame, decoded; null (printed when verbose) when it cannot be had.
const cachedSnapshot_t *GetDeltaBase(int n, int base, int callDepth, bool verbose)
{
    const int next = svs.nextArchivedSnapshotFrames;
    // Demanding a base older than the frame makes the recursion descend strictly, so bad data
    // naming the frame itself cannot loop. The base must also still be in range, so a delta frame
    // near the old end can be in range itself and yet undecodable.
    if (base < next - NUM_ARCHIVED_FRAMES || base < 0 || base >= n) {
        PrintIf(verbose,
                "getting archive snapshot failed for time %i - oldArchiveFrame(%i) < "
                "svs.nextArchivedSnapshotFrames(%i) - NUM_ARCHIVED_FRAMES(%i)\n",
                n, base, next, NUM_ARCHIVED_FRAMES);
        return nullptr;
    }
    const archivedSnapshot_t *frame = ArchivedFrame(base);
    if (!SV_IsArchivedDataValid(frame->start)) {
        PrintIf(verbose,
                "getting archive snapshot failed for time %i - frame->start(%i) < svs.nextArchivedSnapshotBuffer(%i) "
                "- ARCHIVED_SNAPSHOT_BUFFER_SIZE(%i)\n",
                n, frame->start, svs.nextArchivedSnapshotBuffer, sv_archivedSnapshotBufferSize);
        return nullptr;
    }
    // One level deeper, so that a cached base counts as usable only if this frame's records still
    // fit without overwriting it.
    const cachedSnapshot_t *decoded = SV_GetCachedSnapshotInternal(base, callDepth + 1, verbose);
    if (!decoded) {
        if (verbose)
            Com_Printf(CON_CHANNEL_NETWORK,
                       "failed to get snapshot for time %i - it was delta'd off time %i, and we couldn't get that "
                       "snapshot\n",
                       n, base);
        return nullptr;
    }
    ASSERT(!decoded->usesDelta);
    return decoded;
}

// Frame n's data still lies in the buffer; printed when verbose.
bool IsArchivedFrameReadable(int n, bool verbose)
{
    if (!IsArchivedFrameInRange(n))
        return false;
    // A stored size of 0 means there is nothing to decode. Being in range is not enough either:
    // large frames can fill the buffer before NUM_ARCHIVED_FRAMES of them are stored, and then the
    // older data is overwritten.
    const archivedSnapshot_t *frame = ArchivedFrame(n);
    if (!frame->size)
        return false;
    if (SV_IsArchivedDataValid(frame->start))
        return true;
    PrintIf(verbose, "Failed to get archived snapshot for archived frame %i - frame->start is too old - %i < %i - %i\n",
            n, frame->start, svs.nextArchivedSnapshotBuffer, sv_archivedSnapshotBufferSize);
    return false;
}

// The buffer position before which the data of frames out of range has been given back.
int32_t s_archiveReleasedTo;

// Gives back the whole pages of length buffer bytes from offset on, across the buffer's end.
void ReleaseArchiveBytes(int offset, int length)
{
    // The offset must lie inside the buffer and the length must not exceed its size, since just
    // one crossing of the end is handled.
    const int size = sv_archivedSnapshotBufferSize;
    const int first = length < size - offset ? length : size - offset;
    Com_ReleasePages(svs.archivedSnapshotBuffer + offset, static_cast<size_t>(first));
    if (length > first)
        Com_ReleasePages(svs.archivedSnapshotBuffer, static_cast<size_t>(length - first));
}

// No frame out of range is read again, so the buffer's bytes older than the oldest frame in range
// are given back a page at a time as the frames leave: resident stays what the frames in range
// hold, not the whole buffer the writing passes over.
void ReleaseDataOutOfRange()
{
    const int next = svs.nextArchivedSnapshotFrames;
    const int size = sv_archivedSnapshotBufferSize;
    const int wrap = sv_archivedSnapshotWrapSize;
    // Until more than NUM_ARCHIVED_FRAMES frames are stored, none has left the range. The wrap
    // size must be a multiple of the buffer size, or a position's offset would jump when the
    // position wraps to 0.
    if (next <= NUM_ARCHIVED_FRAMES || size <= 0 || wrap <= 0 || wrap % size != 0)
        return;
    const int position = svs.nextArchivedSnapshotBuffer;
    // Distance in bytes from a start up to the write position, correct across the wrap: with wrap
    // 10000, position 300 and start 9800 it is 500.
    const auto behind = [position, wrap](int start) { return ((position - start) % wrap + wrap) % wrap; };
    const int oldest = ArchivedFrame(next - NUM_ARCHIVED_FRAMES)->start;
    const int live = behind(oldest);
    const int from = std::min(behind(s_archiveReleasedTo), size);
    // Nothing to do when the oldest frame's data has itself been overwritten, or when no bytes lie
    // between the released mark and that frame.
    if (live >= size || from <= live)
        return;
    // Example with size 1000, wrap 10000, position 2500, oldest start 1800 and released mark 1500:
    // live is 700 and from is 1000, so 300 bytes from offset 500 are given back, ending just
    // before offset 800, where the oldest frame begins.
    ReleaseArchiveBytes((position - from + wrap) % size, from - live);
    // The page that holds the oldest frame's start is given back with the next range.
    const int offset = oldest % size;
    const uintptr_t pageMask = Com_PageSize() - 1;
    const int inPage = static_cast<int>(reinterpret_cast<uintptr_t>(svs.archivedSnapshotBuffer + offset) & pageMask);
    // Moves the mark back to the start of the page holding the oldest frame, but not past the
    // buffer's beginning. In the example, with pages of 256 bytes and an aligned buffer, offset
    // 800 lies 32 bytes into its page and the mark becomes 1768.
    s_archiveReleasedTo = (oldest - std::min(inPage, offset) + wrap) % wrap;
}

} // namespace

// Tests whether the byte at a start position has not been overwritten yet. Positions run from 0 to
// the wrap size, so the valid window can straddle the wrap: with size 1000, wrap 10000 and the
// next write at 300, low is -700 and valid starts are 0 to 299 and 9300 to 9999.
bool SV_IsArchivedDataValid(int start)
{
    const int low = svs.nextArchivedSnapshotBuffer - sv_archivedSnapshotBufferSize;
    if (low >= 0)
        return low <= start && start < svs.nextArchivedSnapshotBuffer;
    return start < svs.nextArchivedSnapshotBuffer || start >= low + sv_archivedSnapshotWrapSize;
}

// Fills ps with a copy fit for the archive. A client not in play gives false and a zeroed ps, so
// the caller has defined contents either way.
bool SV_GetArchivedPlayerState(int clientNum, player_state_t *ps)
{
    const player_state_t *live = G_GetPlayerState(clientNum);
    if (!(live->otherFlags & OTHER_FLAG_IN_PLAY)) {
        std::memset(ps, 0, sizeof(*ps));
        return false;
    }
    *ps = *live;
    // Clears the current HUD elements in the copy, not in the live state, and stops at the first
    // free one, so it counts on the used elements lying together at the front.
    for (int i = 0; i < MAX_HUDELEMS && ps->hud.current[i].type != HE_TYPE_FREE; ++i)
        std::memset(&ps->hud.current[i], 0, sizeof(ps->hud.current[i]));
    return true;
}

// Writes one frame in the order SV_GetCachedSnapshotInternal reads it: key bit, base number for a
// delta, both times, match state, clients, actors, entities. Needs svsHeader to be set up. The
// message gets its number later, in SV_StoreArchivedSnapshot.
void SV_WriteArchivedSnapshot(msg_t *msg)
{
    ASSERT(svsHeaderValid);
    svs.archivedChangedEntityCount = 0;
    ArchiveWrite w = {};
    w.info.clientNum = -1;
    w.info.archived = true;
    w.msg = msg;
    w.time = svs.time;
    w.base = FindWriteBase();
    const PixNamedEventScope keyFrameProfile(w.base ? nullptr : "write delta");
    if (w.base) {
        MSG_WriteBit0(msg);
        MSG_WriteLong(msg, w.base->archivedFrame);
    } else {
        MSG_WriteBit1(msg);
        // The entry is filed under the number that SV_StoreArchivedSnapshot will take next, so
        // this message has to be stored before another one is written.
        w.key = NewCachedFrame(svs.nextArchivedSnapshotFrames, false, "svsHeader.nextCachedSnapshotFrames");
        w.key->time = svs.time;
        w.key->physicsTime = sv.physicsTime;
    }
    MSG_WriteLong(msg, svs.time);
    MSG_WriteLong(msg, sv.physicsTime);
    WriteArchivedMatchState(&w);
    WriteArchivedClients(&w);
    WriteArchivedActors(&w);
    WriteArchivedEntities(&w);
}

// Resetting the counters is enough to forget everything: the searches and range checks start from
// them, so old contents of the rings and buffer are no longer reached.
void SV_ResetSnapshotArchive()
{
    svs.nextCachedSnapshotEntities = 0;
    svs.nextCachedSnapshotClients = 0;
    svs.nextCachedSnapshotActors = 0;
    svs.nextCachedSnapshotMatchStates = 0;
    svs.nextCachedSnapshotFrames = 0;
    svs.nextArchivedSnapshotFrames = 0;
    svs.nextArchivedSnapshotBuffer = 0;
    s_archiveReleasedTo = 0;
}

void SV_StoreArchivedSnapshot(msg_t *msg)
{
    // Without the engine's archive sizes (a server run without the engine start) nothing is kept.
    if (sv.state != SS_GAME || sv_archivedSnapshotBufferSize <= 0)
        return;
    if (msg->overflowed) {
        Com_DPrintf(CON_CHANNEL_NETWORK, "SV_ArchiveSnapshot: ignoring snapshot because it overflowed.\n");
        return;
    }
    // The number is taken after the checks above, so a message that is turned away leaves no gap
    // in the numbering.
    const int n = NextCounter(&svs.nextArchivedSnapshotFrames, "svs.nextArchivedSnapshotFrames");
    archivedSnapshot_t *frame = ArchivedFrame(n);
    frame->start = svs.nextArchivedSnapshotBuffer;
    frame->size = msg->cursize;
    const int size = sv_archivedSnapshotBufferSize;
    const int offset = frame->start % size;
    // A message crossing the buffer's end is copied in two parts; otherwise the second copy has
    // length 0. The two parts cover one crossing, so a message must not be larger than the buffer.
    const int first = msg->cursize < size - offset ? msg->cursize : size - offset;
    std::memcpy(svs.archivedSnapshotBuffer + offset, msg->data, first);
    std::memcpy(svs.archivedSnapshotBuffer, msg->data + first, msg->cursize - first);
    // Positions wrap at the larger wrap size instead of the buffer size, which lets
    // SV_IsArchivedDataValid tell data from an earlier pass over the buffer from current data at
    // the same offset.
    svs.nextArchivedSnapshotBuffer = (frame->start + frame->size) % sv_archivedSnapshotWrapSize;
    ReleaseDataOutOfRange();
}

// Returns the decoded frame from the cache or decodes it now; null means it or its base is out of
// reach, while broken data ends in Com_Error. The result points into a ring and holds only until
// later decodes or key frames reuse its slots, so use it at once.
const cachedSnapshot_t *SV_GetCachedSnapshotInternal(int archivedFrame, int callDepth, bool verbose)
{
    if (!IsArchivedFrameReadable(archivedFrame, verbose))
        return nullptr;
    if (const cachedSnapshot_t *cached = FindUsableCachedFrame(archivedFrame, callDepth))
        return cached;
    ArchiveRead r = {};
    r.archivedFrame = archivedFrame;
    r.callDepth = callDepth;
    r.verbose = verbose;
    OpenArchivedFrame(ArchivedFrame(archivedFrame), &r.msg);
    const bool key = MSG_ReadBit(&r.msg) == 1;
    if (!key) {
        const int base = MSG_ReadLong(&r.msg);
        CheckReadable(&r.msg);
        // Must come before NewCachedFrame: decoding the base appends its own records to the rings,
        // which would otherwise land inside this frame's span. It also means that a missing base
        // leaves no half-filled entry for this frame.
        r.base = GetDeltaBase(archivedFrame, base, callDepth, verbose);
        if (!r.base)
            return nullptr;
    }
    r.frame = NewCachedFrame(archivedFrame, !key, "svs.nextCachedSnapshotFrames");
    r.frame->time = MSG_ReadLong(&r.msg);
    r.frame->physicsTime = MSG_ReadLong(&r.msg);
    CheckReadable(&r.msg);
    ReadArchivedMatchState(&r);
    ReadArchivedClients(&r);
    ReadArchivedActors(&r);
    ReadArchivedEntities(&r);
    CheckCachedEntityCount(r.frame->entityCount);
    return r.frame;
}

// Tells whether the frame could be had, not whether it is cached already. A key frame is answered
// from its first bit without decoding. For a delta frame the base is really decoded, so a call can
// add to the cache and move the ring heads.
bool SV_HasCachedSnapshotInternal(int archivedFrame, int callDepth)
{
    if (!IsArchivedFrameReadable(archivedFrame, false))
        return false;
    if (FindUsableCachedFrame(archivedFrame, callDepth))
        return true;
    msg_t msg;
    OpenArchivedFrame(ArchivedFrame(archivedFrame), &msg);
    if (MSG_ReadBit(&msg) == 1)
        return true;
    const int base = MSG_ReadLong(&msg);
    CheckReadable(&msg);
    return GetDeltaBase(archivedFrame, base, callDepth, false) != nullptr;
}

// Finds the frame about *offsetMs in the past, or the next newer one that can be decoded, and
// changes *offsetMs when it had to settle for another age. Null with *offsetMs at 0 means none was
// found; an offset that is not positive is returned unchanged with null.
const cachedSnapshot_t *SV_GetCachedSnapshot(int *offsetMs)
{
    const PixNamedEventScope profile(PIXEventName("SV_GetCachedSnapshot %d", *offsetMs));
    if (*offsetMs <= 0)
        return nullptr;
    const int next = svs.nextArchivedSnapshotFrames;
    // At 20 frames per second with 100 frames stored, 3000 ms is 60 frames and gives n = 40. The
    // division rounds down, so 40 ms gives n = 100, one past the newest frame, and the loop below
    // finds nothing.
    int n = next - *offsetMs * ARCHIVE_FRAMES_PER_SECOND / 1000;
    if (n < next - NUM_ARCHIVED_FRAMES) {
        n = next - NUM_ARCHIVED_FRAMES;
        *offsetMs = static_cast<int>(NUM_ARCHIVED_FRAMES) * MSEC_PER_FRAME;
    }
    // Fewer frames exist than were asked for: start at the first one and report the age of the
    // whole recording.
    if (n < 0) {
        n = 0;
        *offsetMs = next * 1000 / ARCHIVE_FRAMES_PER_SECOND;
    }
    // The oldest frames can fail because their base has left the range, hence the walk towards
    // newer ones. If frame 40 of 100 fails at 20 per second, the offset becomes 59 * 50 = 2950 ms,
    // the age of frame 41, which is tried next.
    for (; n < next; ++n) {
        if (const cachedSnapshot_t *frame = SV_GetCachedSnapshotInternal(n, 0, true))
            return frame;
        *offsetMs = (next - n - 1) * MSEC_PER_FRAME;
    }
    *offsetMs = 0;
    return nullptr;
}

// The result is an age in milliseconds, not a point on the server clock, and 0 when no frame can
// be had. With 100 frames stored at 20 per second and frame 40 the first obtainable one, it is
// 3000. The search may decode bases on the way.
int SV_GetEarliestArchivedClientInfoTime()
{
    const PixNamedEventScope profile("SV_GetEarliestArchivedClientInfoTime");
    const int next = svs.nextArchivedSnapshotFrames;
    int earliest = 0;
    for (int i = next - NUM_ARCHIVED_FRAMES > 0 ? next - NUM_ARCHIVED_FRAMES : 0; i < next; ++i) {
        if (SV_HasCachedSnapshotInternal(i, 0)) {
            earliest = (next - i) * MSEC_PER_FRAME;
            break;
        }
    }
    svs.earliestArchivedClientInfoTime = earliest;
    return earliest;
}

// The index counts within the frame. It is added before the modulo, so a frame may span the ring's
// end: with 1000 slots, first index 995 and index 7, the slot is 2. The pointer holds until that
// slot is reused.
const archivedEntity_t *SV_GetCachedSnapshotEntity(const cachedSnapshot_t *frame, int index)
{
    ASSERT(index >= 0 && index < frame->entityCount);
    return CachedEntity(frame->firstEntityIndex + index);
}

const cachedClient_t *SV_GetCachedSnapshotClient(const cachedSnapshot_t *frame, int index)
{
    ASSERT(index >= 0 && index < frame->clientCount);
    return CachedClient(frame->firstClientIndex + index);
}

const actorState_t *SV_GetCachedSnapshotActor(const cachedSnapshot_t *frame, int index)
{
    ASSERT(index >= 0 && index < frame->actorCount);
    return CachedActor(frame->firstActorIndex + index);
}

const match_state_t *SV_GetCachedSnapshotMatchState(const cachedSnapshot_t *frame)
{
    return CachedMatchState(frame->matchStateIndex);
}

// Zero until SV_SetSnapshotArchiveSizes is called, and SV_StoreArchivedSnapshot keeps nothing
// while the buffer size is zero.
int32_t sv_archivedSnapshotBufferSize;
int32_t sv_archivedSnapshotWrapSize;

// Call this before the first frame is stored: stored start positions are interpreted with these
// sizes, so changing them later would make existing frames point at the wrong bytes. The wrap size
// should be a multiple of the buffer size, or ReleaseDataOutOfRange gives nothing back.
void SV_SetSnapshotArchiveSizes(int archivedSnapshotBufferSize, int archivedSnapshotWrapSize)
{
    sv_archivedSnapshotBufferSize = archivedSnapshotBufferSize;
    sv_archivedSnapshotWrapSize = archivedSnapshotWrapSize;
}
