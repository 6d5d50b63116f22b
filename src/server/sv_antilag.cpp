/*
 * Answers where the players were at a past game time, and what one player's state was then.
 * SV_ArchiveClientPositions fills one slot of the ring s_positions per call;
 * SV_GetClientPositionsAtTime asks that ring first and the cached snapshots when the ring
 * declines. Both sources are unpacked into EntrySide arrays, so BlendPositions can interpolate
 * either. SV_GetArchivedClientInfo is a path of its own, which copies one client out of a cached
 * snapshot or the running game. The queries work in static buffers and so must not run
 * concurrently.
 */
#include "server/sv_antilag.h"

#include <cstring>

#include "bgame/bg_state.h"
#include "bgame/bg_trajectory.h"
#include "game/g_client_endframe.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_snapshot_archive.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    SVF_NOT_SENT = 0x80,
    CLIENT_LINK_ARCHIVED = 1 << 24,
    OTHER_FLAG_IN_PLAY = 1 << 2,
    MSEC_PER_FRAME = SV_FRAME_MSEC,
};

// s_nextPosition is the slot written next, so the newest entry is the one before it. Once the ring
// is full that slot holds the oldest entry; until then it is zeroed, with no valid client.
clientPositionArchive_t s_positions[CLIENT_POSITION_ARCHIVE_FRAMES];
int s_nextPosition;

// Trajectory types whose base is the position itself.
bool IsStationaryTrajectory(int trType)
{
    return trType == 0 || trType == 1 || trType == 10 || trType == 14;
}

// The shortest turn from a to b, a fraction f of the way.
float LerpAngle(float a, float b, float f)
{
    // The difference is wrapped before it is scaled, and the sum again after. From 170 to -170 the
    // raw difference of -340 becomes 20, so f 0.25 gives 175; unwrapped it would turn back to 85.
    return AngleNormalize180(a + AngleNormalize180(b - a) * f);
}

// Per client: both known → interpolated, one known → that one, none → not found.
void BlendPositions(const bool *validA, const vec3_t *originA, const vec3_t *anglesA, const bool *validB,
                    const vec3_t *originB, const vec3_t *anglesB, float f, vec3_t *origins, vec3_t *angles,
                    bool *found)
{
    for (int i = 0; i < MAX_CLIENTS; ++i) {
        found[i] = validA[i] || validB[i];
        if (validA[i] && validB[i]) {
            for (int k = 0; k < 3; ++k) {
                origins[i][k] = originA[i][k] + (originB[i][k] - originA[i][k]) * f;
                angles[i][k] = LerpAngle(anglesA[i][k], anglesB[i][k], f);
            }
        } else if (validA[i] || validB[i]) {
            Vec3Copy(validA[i] ? originA[i] : originB[i], origins[i]);
            Vec3Copy(validA[i] ? anglesA[i] : anglesB[i], angles[i]);
        }
        // Only yaw survives the blend. A client known on neither side keeps the caller's old
        // origin and yaw, so found[i] has to be read before either is used.
        angles[i][0] = 0.0f;
        angles[i][2] = 0.0f;
    }
}

// The reason a client's position is not stored this frame, 0 when it is.
int PositionMissingReason(const server_client_t *cl, const game_entity_t *ent)
{
    if (cl->header.state < CS_CONNECTED)
        return CLIENT_POS_NOT_CONNECTED;
    if (!ent)
        return CLIENT_POS_NO_ENTITY;
    if (!ent->r.linked)
        return CLIENT_POS_NOT_LINKED;
    // The two svFlags tests count only for an entity with no clientMask and without the archived
    // link bit; either of those gets the position stored whatever svFlags holds.
    if (!ent->r.clientMask && !(static_cast<uint32_t>(ent->s.clientLinkInfo) & CLIENT_LINK_ARCHIVED)) {
        if (ent->r.svFlags & SVF_NOCLIENT)
            return CLIENT_POS_NOCLIENT;
        if (ent->r.svFlags & SVF_NOT_SENT)
            return CLIENT_POS_NOT_SENT;
    }
    return 0;
}

// Positions of one archive entry (or a pair) in the form BlendPositions takes.
struct EntrySide {
    bool valid[MAX_CLIENTS];
    vec3_t origin[MAX_CLIENTS];
    vec3_t angles[MAX_CLIENTS];
};

void TakeEntry(const clientPositionArchive_t *entry, EntrySide *side)
{
    for (int i = 0; i < MAX_CLIENTS; ++i)
        side->valid[i] = entry->valid[i] != 0;
    std::memcpy(side->origin, entry->origin, sizeof(side->origin));
    std::memcpy(side->angles, entry->angles, sizeof(side->angles));
}

// The players of a cached frame: its entities numbered below 18.
void TakeCachedFrame(const cachedSnapshot_t *frame, EntrySide *side)
{
    std::memset(side, 0, sizeof(*side));
    if (!frame)
        return;
    for (int i = 0; i < frame->entityCount; ++i) {
        const entity_state_t *s = &SV_GetCachedSnapshotEntity(frame, i)->s;
        // Ending at the first higher number relies on the frame listing its entities in ascending
        // order; a player listed after it would be missed.
        if (s->number >= MAX_CLIENTS)
            break;
        side->valid[s->number] = true;
        if (IsStationaryTrajectory(s->lerp.pos.trType))
            Vec3Copy(s->lerp.pos.trBase, side->origin[s->number]);
        else
            BG_EvaluateTrajectory(&s->lerp.pos, frame->time, side->origin[s->number]);
        Vec3Set(side->angles[s->number], 0.0f, s->lerp.apos.trBase[1], 0.0f);
    }
}

const cachedSnapshot_t *CachedFrameAt(int offset)
{
    // The lookup writes back the offset it obtained, so it gets a copy and the caller goes on
    // stepping in whole frames.
    int obtained = offset;
    return SV_GetCachedSnapshot(&obtained);
}

// Moves the time to the present in a copied archived player state.
void ShiftTime(int32_t *time, int shift)
{
    // Zero marks a time that is not set; adding the shift would make it look like a real one.
    if (*time)
        *time += shift;
}

void ShiftArchivedPlayerState(player_state_t *ps, int shift)
{
    ShiftTime(&ps->commandTime, shift);
    ShiftTime(&ps->pm_time, shift);
    ShiftTime(&ps->foliageSoundTime, shift);
    ShiftTime(&ps->jumpTime, shift);
    ShiftTime(&ps->viewHeightLerpTime, shift);
    ShiftTime(&ps->shellshockTime, shift);
    // The first free element ends the loop, so used elements have to be packed at the front of the
    // array.
    for (int i = 0; i < MAX_HUDELEMS && ps->hud.archival[i].type != HE_TYPE_FREE; ++i) {
        hudelem_t *elem = &ps->hud.archival[i];
        ShiftTime(&elem->time, shift);
        ShiftTime(&elem->fadeStartTime, shift);
        ASSERT(elem->fadeStartTime <= svs.time);
        ShiftTime(&elem->scaleStartTime, shift);
        ShiftTime(&elem->moveStartTime, shift);
        ShiftTime(&elem->fontScaleStartTime, shift);
    }
    ps->deltaTime += shift;
}

const cachedClient_t *FindCachedClient(const cachedSnapshot_t *frame, int clientNum)
{
    for (int i = 0; i < frame->clientCount; ++i) {
        const cachedClient_t *client = SV_GetCachedSnapshotClient(frame, i);
        if (client->cs.clientIndex == clientNum)
            return client;
    }
    return nullptr;
}

bool GetLiveClientInfo(int clientNum, bool allowLastFrame, player_state_t *ps, client_state_t *clientState,
                       float *origin, int *health, int *otherFlags)
{
    if (svs.clients[clientNum].header.state != CS_ACTIVE)
        return false;
    static player_state_t live;
    if (!G_GetClientArchivedPlayerState(clientNum, &live, allowLastFrame))
        return false;
    if (ps)
        *ps = live;
    if (clientState)
        *clientState = *G_GetClientState(clientNum);
    if (origin)
        Vec3Copy(live.origin, origin);
    *health = live.stats[PS_STAT_HEALTH];
    *otherFlags = live.otherFlags;
    return true;
}

} // namespace

void SV_ArchiveClientPositions()
{
    clientPositionArchive_t *entry = &s_positions[s_nextPosition];
    entry->time = svs.time;
    // Origins and angles are not cleared: a client skipped below keeps those of an earlier lap,
    // which only the zero in valid marks as stale.
    std::memset(entry->valid, 0, sizeof(entry->valid));
    std::memset(entry->state, 0, sizeof(entry->state));
    const int maxclients = SV_MaxClients() < svs.clientCount ? SV_MaxClients() : svs.clientCount;
    for (int i = 0; i < maxclients; ++i) {
        const server_client_t *cl = &svs.clients[i];
        const game_entity_t *ent = cl->gentity;
        entry->state[i] = static_cast<uint8_t>(cl->header.state);
        if (const int reason = PositionMissingReason(cl, ent)) {
            // State and reason share the byte: the reasons are multiples of 0x10, so a state below
            // 16 stays readable. State 2 with CLIENT_POS_NOT_LINKED gives 0x32.
            entry->state[i] |= static_cast<uint8_t>(reason);
            continue;
        }
        Vec3Copy(ent->s.lerp.pos.trBase, entry->origin[i]);
        Vec3Copy(ent->s.lerp.apos.trBase, entry->angles[i]);
        entry->valid[i] = 1;
    }
    s_nextPosition = (s_nextPosition + 1) % CLIENT_POSITION_ARCHIVE_FRAMES;
}

void SV_ClearClientPositionArchive()
{
    std::memset(s_positions, 0, sizeof(s_positions));
    s_nextPosition = 0;
}

bool SV_GetClientPositionsFromArchive(int t, vec3_t *origins, vec3_t *angles, bool *found)
{
    const PixNamedEventScope profile("SV_GetClientPositionsAtTime(pos archive)");
    if (!Dvar_GetBool(sv_archiveClientsPositions))
        return false;
    // The ring size is added first so that the remainder is never taken of a negative number:
    // s_nextPosition 0 gives 99 % 100 = 99.
    const int newestIndex = (s_nextPosition + CLIENT_POSITION_ARCHIVE_FRAMES - 1) % CLIENT_POSITION_ARCHIVE_FRAMES;
    const clientPositionArchive_t *newest = &s_positions[newestIndex];
    const clientPositionArchive_t *oldest = &s_positions[s_nextPosition];
    static EntrySide older;
    static EntrySide newer;
    // A time beyond either end gets the positions of that end. Passing the same side twice with f
    // at 0 makes the blend a copy that still sets found and clears pitch and roll.
    if (newest->time < t || t < oldest->time) {
        TakeEntry(newest->time < t ? newest : oldest, &older);
        BlendPositions(older.valid, older.origin, older.angles, older.valid, older.origin, older.angles, 0.0f, origins,
                       angles, found);
        return true;
    }
    for (int step = 0; step < CLIENT_POSITION_ARCHIVE_FRAMES - 1; ++step) {
        const clientPositionArchive_t *b =
            &s_positions[(newestIndex + CLIENT_POSITION_ARCHIVE_FRAMES - step) % CLIENT_POSITION_ARCHIVE_FRAMES];
        const clientPositionArchive_t *a =
            &s_positions[(newestIndex + CLIENT_POSITION_ARCHIVE_FRAMES - step - 1) % CLIENT_POSITION_ARCHIVE_FRAMES];
        // Open at the older end and closed at the newer, so b is later than a and the divisor is
        // never zero. For entries at 1000 and 1050 a t of 1025 gives f 0.5.
        if (!(a->time < t && t <= b->time))
            continue;
        const float f = static_cast<float>(t - a->time) / static_cast<float>(b->time - a->time);
        TakeEntry(a, &older);
        TakeEntry(b, &newer);
        BlendPositions(older.valid, older.origin, older.angles, newer.valid, newer.origin, newer.angles, f, origins,
                       angles, found);
        return true;
    }
    return false;
}

bool SV_GetClientPositionsFromSnapshots(int t, vec3_t *origins, vec3_t *angles, bool *found)
{
    const PixNamedEventScope profile("SV_GetClientPositionsAtTime(snapshot)");
    // A first guess, corrected by the loops below. With 50 ms frames, now at 10000 and t at 9880,
    // the offsets are 150 and 200; frames of 9850 and 9800 then move one step to 9900 and 9850,
    // which enclose t and give f 0.6.
    int endOffset = ((svs.time - t) / MSEC_PER_FRAME + 1) * MSEC_PER_FRAME;
    int startOffset = endOffset + MSEC_PER_FRAME;
    const cachedSnapshot_t *end = CachedFrameAt(endOffset);
    const cachedSnapshot_t *start = CachedFrameAt(startOffset);
    if (!end && !start) {
        Com_Printf(CON_CHANNEL_NETWORK, "Failed to get a cached snapshot for antilag - offset is %i\n", svs.time - t);
        return false;
    }
    int moves = 0;
    // The old end becomes the new start, so the pair stays adjacent. The offset stops at one frame
    // and never reaches 0.
    while (end && end->time < t && endOffset > MSEC_PER_FRAME) {
        start = end;
        startOffset = endOffset;
        endOffset -= MSEC_PER_FRAME;
        end = CachedFrameAt(endOffset);
        ++moves;
    }
    if (moves)
        Com_Printf(CON_CHANNEL_NETWORK, "Adjusted frameEnd by %i snaps\n", moves);
    moves = 0;
    while (start && start->time > t && moves < NUM_ARCHIVED_FRAMES) {
        startOffset += MSEC_PER_FRAME;
        start = CachedFrameAt(startOffset);
        ++moves;
    }
    if (moves)
        Com_Printf(CON_CHANNEL_NETWORK, "Adjusted frameStart by %i snaps\n", moves);
    float f = 0.0f;
    // f stays 0 without two frames of different times, which avoids a zero divisor; if one frame
    // is missing, BlendPositions ignores f anyway.
    if (start && end && startOffset != endOffset && end->time != start->time)
        f = static_cast<float>(t - start->time) / static_cast<float>(end->time - start->time);
    static EntrySide older;
    static EntrySide newer;
    TakeCachedFrame(start, &older);
    TakeCachedFrame(end, &newer);
    BlendPositions(older.valid, older.origin, older.angles, newer.valid, newer.origin, newer.angles, f, origins,
                   angles, found);
    return true;
}

bool SV_GetClientPositionsAtTime(int time, vec3_t *origins, vec3_t *angles, bool *found)
{
    if (SV_GetClientPositionsFromArchive(time, origins, angles, found))
        return true;
    return SV_GetClientPositionsFromSnapshots(time, origins, angles, found);
}

bool SV_GetArchivedClientInfo(int clientNum, bool allowLastFrame, int *archiveTime, player_state_t *ps,
                              client_state_t *clientState, float *origin, int *health, int *otherFlags)
{
    ASSERT(health && otherFlags);
    const cachedSnapshot_t *frame = SV_GetCachedSnapshot(archiveTime);
    if (!frame) {
        // A missing frame is a failure only for a positive offset, read after the lookup may have
        // changed it. Zero or less means the present, which the running game can answer.
        if (*archiveTime > 0)
            return false;
        return GetLiveClientInfo(clientNum, allowLastFrame, ps, clientState, origin, health, otherFlags);
    }
    // The amount that moves an archived time to now: a frame of 9000 seen at 10000 gives 1000, so
    // a jumpTime of 8800 becomes 9800.
    const int shift = svs.time - frame->time;
    const cachedClient_t *client = FindCachedClient(frame, clientNum);
    if (!client || !client->hasPlayerState)
        return false;
    if (origin)
        Vec3Copy(client->ps.origin, origin);
    if (clientState)
        *clientState = client->cs;
    *health = client->ps.stats[PS_STAT_HEALTH];
    *otherFlags = client->ps.otherFlags;
    ASSERT(*otherFlags & OTHER_FLAG_IN_PLAY);
    if (ps) {
        *ps = client->ps;
        // The caller's copy is shifted, never the cached frame, which later queries read with its
        // own times.
        ShiftArchivedPlayerState(ps, shift);
    }
    return true;
}
