/*
 * Runs a fixed pool of bullet tracers per local client and draws them each frame. Once the pool is
 * chained, an entity sits either in the circular active list, with both links set, or in the free
 * chain, where prev is null. Allocation moves one from the free chain to the front of the active
 * list, and the per-frame pass walks from oldest to newest, freeing or drawing each.
 */
#include "cgame/cg_localents.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "cgame_mp/cg_draw2d_mp.h"
#include "bgame/bg_trajectory.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "ragdoll/tracer.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

namespace {

localEntity_t cg_localEntities[MAX_LOCAL_CLIENTS][CG_LOCAL_ENTITY_COUNT];
// The sentinel of each active list: its next is the newest, its prev the oldest.
localEntity_t cg_activeLocalEntities[MAX_LOCAL_CLIENTS];
localEntity_t *cg_freeLocalEntities[MAX_LOCAL_CLIENTS];
std::atomic<int> g_localEntThread;

// Guards the pool against nested use; not a lock.
struct LocalEntGuard {
    LocalEntGuard() { ASSERT_MSG((g_localEntThread.fetch_add(1) + 1 == 1), "(Sys_InterlockedIncrement( &g_localEntThread ) == 1)"); }
    ~LocalEntGuard() { ASSERT_MSG((g_localEntThread.fetch_sub(1) - 1 == 0), "(Sys_InterlockedDecrement( &g_localEntThread ) == 0)"); }
    LocalEntGuard(const LocalEntGuard &) = delete;
    LocalEntGuard &operator=(const LocalEntGuard &) = delete;
};

// A null prev marks an entity as free, so it must be cleared here: a second free of the same
// entity then raises the error instead of damaging the lists. The freed entity is the next one
// handed out.
void FreeLocalEntity(int localClientNum, localEntity_t *le)
{
    if (!le->prev)
        Com_Error(ERR_DROP, "\x15" "CG_FreeLocalEntity: not active");
    le->prev->next = le->next;
    le->next->prev = le->prev;
    le->prev = nullptr;
    le->next = cg_freeLocalEntities[localClientNum];
    cg_freeLocalEntities[localClientNum] = le;
}

// A pool that no start-up has chained yet (the dedicated server's tracers) is chained on first use.
void EnsurePool(int localClientNum)
{
    // Static storage starts zeroed and a chained sentinel points at least to itself, so a null
    // next means the pool was never set up.
    if (!cg_activeLocalEntities[localClientNum].next)
        CG_InitLocalEntities(localClientNum);
}

// Draws the tracer's visible part; false when there is nothing to draw.
bool AddMovingTracer(const CgameGlobals *cgameGlob, localEntity_t *le)
{
    ASSERT_MSG((cgameGlob), "(cgameGlob)");
    ASSERT_MSG((le), "(le)");
    ASSERT_MSG((le->leType == LE_MOVING_TRACER), "(le->leType == LE_MOVING_TRACER)");
    // Positions come from the shots the server reports and lengths from tracer files: a tracer
    // whose numbers do not make a beam is not drawn.
    if (!Vec3IsFinite(le->pos.trDelta) || !Vec3IsFinite(le->pos.trBase))
        return false;
    vec3_t head;
    BG_EvaluateTrajectory(&le->pos, cgameGlob->time, head);
    vec3_t dir;
    Vec3Copy(le->pos.trDelta, dir);
    const float speed = Vec3Length(dir);
    // A tracer that does not move has speed 0; dividing by 1 instead keeps the direction zero
    // rather than NaN.
    Vec3Scale(dir, 1.0f / (speed > 0.0f ? speed : 1.0f), dir);
    vec3_t fromBase;
    Vec3Sub(head, le->pos.trBase, fromBase);
    const float lengthFromBase = Vec3Dot(fromBase, dir);
    const float lengthFromClip = le->tracer.flightLength - lengthFromBase;
    // The beam reaches forward from head and shrinks near the cut. With flightLength 1000,
    // beamLength 200 and head 900 units along, 100 units remain, so the beam is 100 long; at 1000
    // nothing is drawn.
    const float lengthOfTracer = std::fmin(le->tracer.beamLength, lengthFromClip);
    if (!(lengthFromBase >= 0.0f) || !(lengthFromClip > 0.0f) || !(lengthOfTracer > 0.0f) ||
        !std::isfinite(lengthOfTracer))
        return false;
    vec3_t tail;
    Vec3Mad(head, lengthOfTracer, dir, tail);
    const float alpha = CG_MovingTracerAlpha(cgameGlob, le);
    Tracer_DrawBeam(head, tail, &le->tracer, 0, alpha, le->tracer.fadeTime > 0.0f);
    return true;
}

} // namespace

void CG_RegisterLocalEntityMemory()
{
    track_static_alloc(cg_localEntities, sizeof(cg_localEntities), "cg_localEntities", TRACK_MISC);
    track_static_alloc(cg_activeLocalEntities, sizeof(cg_activeLocalEntities), "cg_activeLocalEntities", TRACK_MISC);
}

void CG_InitLocalEntities(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    localEntity_t *pool = cg_localEntities[localClientNum];
    std::memset(pool, 0, sizeof(cg_localEntities[localClientNum]));
    for (int i = 0; i < CG_LOCAL_ENTITY_COUNT - 1; ++i)
        pool[i].next = &pool[i + 1];
    cg_freeLocalEntities[localClientNum] = &pool[0];
    localEntity_t &active = cg_activeLocalEntities[localClientNum];
    active = localEntity_t{};
    active.next = &active;
    active.prev = &active;
}

localEntity_t *CG_AllocLocalEntity(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    LocalEntGuard guard;
    EnsurePool(localClientNum);
    localEntity_t &active = cg_activeLocalEntities[localClientNum];
    // An empty free chain means all 128 entities are active, so the oldest, at the sentinel's
    // prev, gives up its place.
    if (!cg_freeLocalEntities[localClientNum]) {
        if (active.prev == &active)
            Com_Error(ERR_DROP, "\x15" "CG_FreeLocalEntity: not active");
        FreeLocalEntity(localClientNum, active.prev);
    }
    localEntity_t *le = cg_freeLocalEntities[localClientNum];
    cg_freeLocalEntities[localClientNum] = le->next;
    *le = localEntity_t{};
    le->next = active.next;
    le->prev = &active;
    active.next->prev = le;
    active.next = le;
    return le;
}

// Each call moves the base, so a second call in the same frame would double the drift: a frametime
// of 50 ms lifts it by 0.1 units. With fadeTime 0.5 and 200 ms elapsed, alpha is 1 - 200 / 500 =
// 0.6.
float CG_MovingTracerAlpha(const CgameGlobals *cgameGlob, localEntity_t *le)
{
    if (!(le->tracer.fadeTime > 0.0f))
        return 1.0f;
    le->pos.trBase[2] += static_cast<float>(cgameGlob->frametime) * 0.001f * 2.0f;
    const float alpha = 1.0f - static_cast<float>(cgameGlob->time - le->pos.trTime) / (le->tracer.fadeTime * 1000.0f);
    return alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
}

void CG_AddLocalEntities(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    LocalEntGuard guard;
    EnsurePool(localClientNum);
    localEntity_t *sentinel = &cg_activeLocalEntities[localClientNum];
    for (localEntity_t *le = sentinel->prev; le != sentinel;) {
        // Read before the free, which clears le->prev and would leave the walk on a null pointer.
        localEntity_t *newer = le->prev;
        ASSERT_MSG(((le->pos.trType == TR_LINEAR)), "((le->pos.trType == TR_LINEAR))\n\t(le->pos.trType) = %i",
                   le->pos.trType);
        // An entity whose start time is still ahead is dropped too, which removes tracers left
        // over when client time jumps back.
        if (cgameGlob->time >= le->endTime || cgameGlob->time < le->pos.trTime)
            FreeLocalEntity(localClientNum, le);
        else
            AddMovingTracer(cgameGlob, le);
        le = newer;
    }
}

int CG_GetActiveLocalEntities(int localClientNum, localEntity_t **out, int max)
{
    EnsurePool(localClientNum);
    const localEntity_t *sentinel = &cg_activeLocalEntities[localClientNum];
    int count = 0;
    // With more than max active, the newest are left out. The pointers lead into the pool itself,
    // so they go stale once an entity is freed or reused.
    for (localEntity_t *le = sentinel->prev; le != sentinel && count < max; le = le->prev)
        out[count++] = le;
    return count;
}

int CG_LocalClientNumFromClientNum(int clientNum)
{
    constexpr int localClientNum = 0;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Without a next snapshot or an active connection there is no view to compare, so the answer
    // is -1.
    if (!cgameGlob || !cgameGlob->nextSnap || CL_GetLocalClientConnectionState(localClientNum) < CA_ACTIVE)
        return -1;
    return CG_IsFollowingClient(cgameGlob->nextSnap, clientNum) ? localClientNum : -1;
}
