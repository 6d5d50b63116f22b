/*
 * Puts entities, models, clock and view into local client 0's records and undoes it on
 * destruction. The constructor makes the records if there are none and notes the old clock and
 * view. Place and GiveModel note their entity numbers in m_placed and m_models, and the destructor
 * works through those lists. The ownership flags keep it from freeing what a harness had set up
 * first.
 */
#include "support/cg_world_fixture.h"

#include <algorithm>
#include <cstring>

#include "cgame/cg_colltree.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "qcommon/com_dobj.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

constexpr uint32_t kConnectedFlags = LCF_ACTIVE | LCF_CGAME_INITIALIZED;

// Fake entity 33 gives bit 30; the callers pick its word, 1, with fake / 32.
uint32_t InUseBit(int fakeEntNum)
{
    // The first number is the most significant bit of its word.
    return 1u << (31 - fakeEntNum % 32);
}

} // namespace

CgWorldFixture::CgWorldFixture()
{
    // Records that already exist belong to someone else, so they are used as they are and
    // m_ownsRecords stays false.
    if (!CG_GetLocalClientGlobals(0)) {
        CG_AllocLocalClientRecords();
        CG_ClearEntityCollWorld(0);
        m_ownsRecords = true;
    }
    CgameGlobals &glob = Globals();
    if (!glob.snap)
        glob.snap = &glob.activeSnapshots[0];
    m_savedTime = glob.time;
    Vec3Copy(glob.refdef.vieworg, m_savedView[0]);
    Vec3Copy(glob.refdef.viewaxis[0], m_savedView[1]);
}

CgWorldFixture::~CgWorldFixture()
{
    // Remove takes the number out of m_placed, which is what ends this loop.
    while (!m_placed.empty())
        Remove(m_placed.back());
    // Models given to entities that were never placed.
    for (const int entityNum : m_models)
        Com_SafeClientDObjFree(entityNum, 0);
    m_models.clear();
    // The clock and view go back through Globals, so this must come before the records are freed.
    // The skeleton memory outlasts the whole body, since members are destroyed after it.
    SetClock(m_savedTime);
    SetView(m_savedView[0], m_savedView[1]);
    if (m_connected) {
        // Clears only the flags that were off before: if LCF_ACTIVE was already set, just
        // LCF_CGAME_INITIALIZED is cleared.
        CL_LocalClient_ClearFlags(0, kConnectedFlags & ~m_savedClientFlags);
        CL_SetLocalClientConnectionState(0, static_cast<connstate_t>(m_savedConnection));
    }
    if (m_ownsStrings)
        DObj_ShutdownStrings();
    if (m_ownsRecords)
        CG_FreeLocalClientRecords();
}

void CgWorldFixture::ConnectLocalClient()
{
    // The old state is saved on the first call only; a second call would otherwise save the
    // connected state as the one to go back to.
    if (!m_connected) {
        m_savedClientFlags = (CL_LocalClient_IsActive(0) ? LCF_ACTIVE : 0u) |
                             (CL_LocalClient_IsCGameInitialized(0) ? LCF_CGAME_INITIALIZED : 0u);
        m_savedConnection = CL_GetLocalClientConnectionState(0);
        m_connected = true;
    }
    CL_LocalClient_SetFlags(0, kConnectedFlags);
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
}

CgameGlobals &CgWorldFixture::Globals()
{
    // Dereferences without a check, relying on the constructor having made sure that the records
    // exist.
    return *CG_GetLocalClientGlobals(0);
}

centity_t &CgWorldFixture::Place(int entityNum, const vec3_t origin, const vec3_t angles)
{
    centity_t *cent = CG_GetEntity(0, entityNum);
    cent->nextState.number = entityNum;
    Vec3Copy(origin, cent->pose.origin);
    if (angles)
        Vec3Copy(angles, cent->pose.angles);
    else
        Vec3Clear(cent->pose.angles);
    if (entityNum < CG_MAX_SNAPSHOT_ENTITIES) {
        cent->flags |= CENT_FLAG_NEXT_VALID;
    } else {
        const int fake = entityNum - CG_MAX_SNAPSHOT_ENTITIES;
        cg_fakeEntInUse[0][fake / 32] |= InUseBit(fake);
    }
    // Placing an entity again moves it but lists it once.
    if (std::find(m_placed.begin(), m_placed.end(), entityNum) == m_placed.end())
        m_placed.push_back(entityNum);
    return *cent;
}

void CgWorldFixture::GiveModel(int entityNum, XModel *model)
{
    // An unset g_empty is taken to mean that the DObj strings are not up; only then does the
    // fixture start them and later shut them down.
    if (!g_empty) {
        DObj_InitStrings();
        m_ownsStrings = true;
    }
    if (!m_skel)
        m_skel.emplace();
    DObjModel dobjModel = {};
    dobjModel.model = model;
    Com_ClientDObjCreate(&dobjModel, 1, nullptr, entityNum, 0);
    m_models.push_back(entityNum);
}

void CgWorldFixture::Link(int entityNum, const vec3_t absMins, const vec3_t absMaxs)
{
    centity_t *cent = CG_GetEntity(0, entityNum);
    Vec3Copy(absMins, cent->pose.absMin);
    Vec3Copy(absMaxs, cent->pose.absMax);
    CG_LinkEntityColl(0, entityNum, absMins, absMaxs);
}

void CgWorldFixture::Remove(int entityNum)
{
    CG_UnlinkEntityColl(0, entityNum);
    const auto model = std::find(m_models.begin(), m_models.end(), entityNum);
    if (model != m_models.end()) {
        Com_SafeClientDObjFree(entityNum, 0);
        m_models.erase(model);
    }
    centity_t *cent = CG_GetEntity(0, entityNum);
    cent->destructible = nullptr;
    if (entityNum < CG_MAX_SNAPSHOT_ENTITIES) {
        cent->flags &= ~CENT_FLAG_NEXT_VALID;
    } else {
        const int fake = entityNum - CG_MAX_SNAPSHOT_ENTITIES;
        cg_fakeEntInUse[0][fake / 32] &= ~InUseBit(fake);
    }
    m_placed.erase(std::remove(m_placed.begin(), m_placed.end(), entityNum), m_placed.end());
}

void CgWorldFixture::SetPlayerOrigin(const vec3_t origin)
{
    Vec3Copy(origin, Globals().predictedPlayerState.origin);
}

void CgWorldFixture::GiveDestructible(int entityNum, Destructible *record)
{
    // Keeps only the pointer, so the record must outlive its use by the entity; Remove sets it
    // back to null.
    CG_GetEntity(0, entityNum)->destructible = record;
}

void CgWorldFixture::SetClock(int time)
{
    Globals().time = time;
}

void CgWorldFixture::SetView(const vec3_t origin, const vec3_t forward)
{
    Vec3Copy(origin, Globals().refdef.vieworg);
    // Only the forward axis is written; the other two view axes keep their values.
    Vec3Copy(forward, Globals().refdef.viewaxis[0]);
}
