/*
 * Keeps a ring of the client's own predictions, each stamped with a server time, and looks them up
 * again by that time. The vehicle write fills the slot at clientArchiveIndex without advancing;
 * the player write then fills the same slot, stamps it and moves the index on, so for one server
 * time the vehicle must come first. Both readers find their entry through
 * CL_FindClientArchiveIndex and accept an older one when the exact time is absent.
 */
#include "client/cl_archive.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_player_state.h"
#include "client/client.h"
#include "qcommon/com_print.h"

enum : int {
    // The vehicle words an entry keeps: the motion part and the height delta.
    ARCHIVE_VEHICLE_WORDS = 17,
};
// A vehicle is copied as the leading 17 words (68 bytes) of PlayerVehicleState, so the entry's
// array must have exactly that size and the struct at least that.
static_assert(sizeof(clientArchiveData_t::vehicle) == ARCHIVE_VEHICLE_WORDS * 4);
static_assert(sizeof(PlayerVehicleState) >= ARCHIVE_VEHICLE_WORDS * 4);

static int CL_LastArchiveSlot(const ClientActive *cl)
{
    // clientArchiveIndex is the next slot to write, so the newest entry lies one behind it. Adding
    // the size first makes index 0 wrap to the last slot; the mask needs a power-of-two size.
    return (cl->clientArchiveIndex + CLIENT_ARCHIVE_SIZE - 1) & (CLIENT_ARCHIVE_SIZE - 1);
}

static int CL_CurrentArchiveSlot(const ClientActive *cl)
{
    return cl->clientArchiveIndex & (CLIENT_ARCHIVE_SIZE - 1);
}

bool CL_FindClientArchiveIndex(int localClientNum, int serverTime, int *index)
{
    *index = 0;
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl)
        return false;
    const int last = CL_LastArchiveSlot(cl);
    // Runs from newest to oldest, so the first hit is the latest entry not after serverTime: with
    // entries at 100, 150 and 200, asking for 170 gives 150.
    for (int back = 0; back < CLIENT_ARCHIVE_SIZE; ++back) {
        const int slot = (last - back + CLIENT_ARCHIVE_SIZE) & (CLIENT_ARCHIVE_SIZE - 1);
        if (cl->clientArchive[slot].serverTime <= serverTime) {
            *index = slot;
            return true;
        }
    }
    return false;
}

bool CL_GetPredictedPlayerInformationForServerTime(int localClientNum, int serverTime, player_state_t *ps)
{
    int index;
    if (!CL_FindClientArchiveIndex(localClientNum, serverTime, &index)) {
        Com_PrintError(CON_CHANNEL_CLIENT,
                       "CL_GetPredictedPlayerInformationForServerTime() Unable to find predicted origin for server "
                       "time %i.\n",
                       serverTime);
        return false;
    }
    const clientArchiveData_t &entry = CL_GetLocalClientGlobals(localClientNum)->clientArchive[index];
    if (entry.serverTime != serverTime)
        Com_Printf(CON_CHANNEL_CLIENT, "Couldn't find exact match for servertime %i, using servertime %i\n",
                   serverTime, entry.serverTime);
    // A prediction that went wrong is no base for the delta.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(entry.origin[i]) || !std::isfinite(entry.velocity[i]))
            return false;
    }
    // Reached only with finite vectors, so a false return leaves ps untouched.
    std::memcpy(ps->origin, entry.origin, sizeof(ps->origin));
    std::memcpy(ps->velocity, entry.velocity, sizeof(ps->velocity));
    ps->bobCycle = entry.bobCycle;
    ps->movementDir = entry.movementDir;
    return true;
}

bool CL_GetPredictedVehicleForServerTime(int localClientNum, int serverTime, PlayerVehicleState *vehicle)
{
    int index;
    if (!CL_FindClientArchiveIndex(localClientNum, serverTime, &index))
        return false;
    const clientArchiveData_t &entry = CL_GetLocalClientGlobals(localClientNum)->clientArchive[index];
    if (entry.serverTime != serverTime)
        Com_Printf(CON_CHANNEL_CLIENT,
                   "CL_GetPredictedVehicleForServerTime() Couldn't find exact match for servertime %i, using "
                   "servertime %i\n",
                   serverTime, entry.serverTime);
    // Overwrites just the leading 68 bytes; the rest of vehicle keeps the caller's values.
    std::memcpy(vehicle, entry.vehicle, sizeof(entry.vehicle));
    return true;
}

void CL_ArchiveVehiclePrediction(int localClientNum, int serverTime, const PlayerVehicleState *vehicle)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // The last slot has this time once its player entry is written; a vehicle stored after that
    // would land in the slot of the next entry.
    if (!cl || cl->clientArchive[CL_LastArchiveSlot(cl)].serverTime == serverTime)
        return;
    std::memcpy(cl->clientArchive[CL_CurrentArchiveSlot(cl)].vehicle, vehicle,
                sizeof(clientArchiveData_t::vehicle));
}

void CL_ArchivePlayerPrediction(int localClientNum, int serverTime, const player_state_t *predicted)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl || !predicted || cl->clientArchive[CL_LastArchiveSlot(cl)].serverTime == serverTime)
        return;
    clientArchiveData_t &entry = cl->clientArchive[CL_CurrentArchiveSlot(cl)];
    entry.serverTime = serverTime;
    std::memcpy(entry.origin, predicted->origin, sizeof(entry.origin));
    std::memcpy(entry.velocity, predicted->velocity, sizeof(entry.velocity));
    entry.bobCycle = predicted->bobCycle;
    entry.movementDir = predicted->movementDir;
    cl->clientArchiveIndex = (cl->clientArchiveIndex + 1) & (CLIENT_ARCHIVE_SIZE - 1);
}
