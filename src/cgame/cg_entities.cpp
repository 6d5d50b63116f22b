/*
 * Reads and writes the parts of a client entity record that others place or retype: its pose, its
 * next-state trajectories and the tagged union in the pose. The pose's eTypeUnion says which block
 * of the union is live, so a type change first clears the old block by that tag and then writes
 * the new tag. Client-only entities share the entity array with the snapshot ones, above them, and
 * a bit array per local client tells which are taken.
 */
#include "cgame/cg_entities.h"

#include "bgame/bg_trajectory.h"
#include "cgame/cg_main.h"
#include "cgame/cg_vehicle.h"
#include "EffectsCore/fx_lifecycle.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// Time, duration and delta are zeroed along with the type, so nothing of an earlier motion stays
// beside the new base value.
void SetStationary(trajectory_t *trajectory, const vec3_t value)
{
    trajectory->trType = TR_STATIONARY;
    trajectory->trTime = 0;
    trajectory->trDuration = 0;
    Vec3Copy(value, trajectory->trBase);
    Vec3Clear(trajectory->trDelta);
}

} // namespace

// Number 37 lies in word 1 (37 / 32) and is shifted down by 26 (31 - 37 % 32).
bool CG_FakeEntInUse(int localClientNum, int fakeEntNum)
{
    // The unsigned casts make a negative number fail the same single comparison.
    ASSERT((unsigned)localClientNum < (unsigned)MAX_LOCAL_CLIENTS);
    ASSERT((unsigned)fakeEntNum < (unsigned)CG_MAX_FAKE_ENTITIES);
    // The first number is the most significant bit of its word.
    return (cg_fakeEntInUse[localClientNum][fakeEntNum / 32] >> (31 - fakeEntNum % 32)) & 1;
}

int CG_GetFakeEntsInUse(int localClientNum, int *fakeEntNums)
{
    int count = 0;
    for (int word = 0; word < CG_FAKE_INUSE_WORDS; ++word) {
        // A word with no entity in use skips its 32 at once.
        if (!cg_fakeEntInUse[localClientNum][word])
            continue;
        for (int bit = 0; bit < 32; ++bit) {
            // Counts in the bit order of CG_FakeEntInUse, so the list comes out ascending: word 1,
            // bit 5 is number 37.
            const int fake = word * 32 + bit;
            if (CG_FakeEntInUse(localClientNum, fake))
                fakeEntNums[count++] = fake;
        }
    }
    return count;
}

centity_t *CG_GetFakeEntity(int localClientNum, int fakeEntNum)
{
    ASSERT((CG_FakeEntInUse(localClientNum, fakeEntNum)));
    return CG_GetEntity(localClientNum, CG_MAX_SNAPSHOT_ENTITIES + fakeEntNum);
}

// The pointer leads into the live pose: a write through it moves the pose but leaves the
// trajectory behind.
float *CG_GetEntityOrigin(int localClientNum, int entnum)
{
    return CG_GetEntity(localClientNum, entnum)->pose.origin;
}

// Sets both the trajectory and the pose, so the two agree at once; CG_SetEntityPose changes the
// pose alone.
void CG_SetEntityOrigin(centity_t *cent, const vec3_t origin)
{
    SetStationary(&cent->nextState.lerp.pos, origin);
    Vec3Copy(origin, cent->pose.origin);
}

void CG_SetEntityAngles(centity_t *cent, const vec3_t angles)
{
    SetStationary(&cent->nextState.lerp.apos, angles);
    Vec3Copy(angles, cent->pose.angles);
}

void CG_ResetEntityTypeUnion(int localClientNum, centity_t *cent)
{
    ClientEntityPose &pose = cent->pose;
    // A vehicle keeps its client record through a reset; an entity that is no vehicle now drops it.
    if (cent->nextState.eType < ET_HELICOPTER || cent->nextState.eType > ET_VEHICLE_CORPSE)
        CG_FreeClientVehicle(cent);
    // The switch goes by the tag of the block now held, not by nextState.eType, which may already
    // name the new type.
    switch (pose.eTypeUnion) {
    case ET_FX:
    case ET_LOOP_FX:
        // The effect must be handed over before the block is cleared, as clearing loses the
        // handle.
        if (pose.u.fx.effect)
            FX_ThroughWithEffectHandle(localClientNum, pose.u.fx.effect, false);
        pose.u.fx = ClientEntityPoseFx{};
        break;
    case ET_GENERAL:
        pose.u.general = ClientEntityPoseGeneral{};
        break;
    case ET_PLAYER:
    case ET_TURRET:
    case ET_HELICOPTER:
    case ET_VEHICLE:
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        pose.u = ClientEntityPoseTypeUnion{};
        break;
    default:
        break;
    }
    pose.eTypeUnion = 0;
}

void CG_SetEntityTypeUnion(int localClientNum, centity_t *cent)
{
    (void)localClientNum;
    // Writes only the tag; the block keeps what the reset left in it. A type without a case here
    // gets tag 0.
    switch (cent->nextState.eType) {
    case ET_PLAYER:
    case ET_FX:
    case ET_LOOP_FX:
    case ET_TURRET:
    case ET_HELICOPTER:
    case ET_VEHICLE:
    case ET_ACTOR:
        cent->pose.eTypeUnion = static_cast<uint8_t>(cent->nextState.eType);
        break;
    default:
        cent->pose.eTypeUnion = 0;
        break;
    }
}

void CG_ChangeEntityType(int localClientNum, centity_t *cent)
{
    // The reset has to come first: it needs the old tag, which the second call overwrites.
    CG_ResetEntityTypeUnion(localClientNum, cent);
    CG_SetEntityTypeUnion(localClientNum, cent);
}

void CG_SetEntityOriginAndAngles(int localClientNum, int entityNum, const vec3_t origin, const vec3_t angles)
{
    // Works for local client 0 only; another client, an entity number out of range or missing
    // globals leave everything as it was.
    if (localClientNum != 0 || entityNum < 0 || entityNum >= CG_MAX_ENTITIES ||
        !CG_GetLocalClientGlobals(localClientNum))
        return;
    centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    CG_SetEntityOrigin(cent, origin);
    CG_SetEntityAngles(cent, angles);
}

void CG_ClearEntityDynEntAttachment(int, int)
{
    // The entity record keeps no tie to a dynamic entity: nothing to clear.
}

// Hands out the globals' own array, not a copy, so its contents change when the movers are
// gathered again.
int CG_GetMovers(int localClientNum, const int **outList)
{
    const CgameGlobals *cgameGlob = cgArray ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!cgameGlob) {
        *outList = nullptr;
        return 0;
    }
    *outList = cgameGlob->movers;
    return cgameGlob->moversCount;
}

void CG_GetEntityPose(const centity_t *cent, vec3_t outOrigin, vec3_t outAngles)
{
    Vec3Copy(cent->pose.origin, outOrigin);
    Vec3Copy(cent->pose.angles, outAngles);
}

void CG_SetEntityPose(centity_t *cent, const vec3_t origin, const vec3_t angles)
{
    Vec3Copy(origin, cent->pose.origin);
    Vec3Copy(angles, cent->pose.angles);
}
