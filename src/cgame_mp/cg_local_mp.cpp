/*
 * Answers questions about a local client's globals and carries its clock and timers across a host
 * migration. The queries fall back to null or false when the globals are absent. Saving and
 * restoring both reach the timers through MigrationTimer, so one table fixes which record slot
 * belongs to which timer.
 */
#include "cgame_mp/cg_local_mp.h"

#include <cstring>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "qcommon/com_localclients.h"

namespace {

constexpr int kMatchUIHardcore = 1 << 9;

} // namespace

CgHudGlobals *CG_GetHudGlobals(int localClientNum)
{
    if (!cgArray || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return nullptr;
    return &cgArray[localClientNum].hudState;
}

void CG_ClearHudGlobals()
{
    if (!cgArray)
        return;
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum)
        cgArray[localClientNum].hudState = CgHudGlobals{};
}

bool CG_IsHardcoreMode(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && (cgameGlob->matchUIVisibilityFlags & kMatchUIHardcore) != 0;
}

bool CG_IsClientInLocalParty(int localClientNum, int clientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || clientNum < 0 || clientNum >= CG_MAX_CLIENTS || !Party_IsInParty(&g_partyData))
        return false;
    // An id of 0 is refused before the search, so a client without an id cannot match a party
    // member.
    const uint64_t xuid = cgameGlob->clientinfo[clientNum].xuid;
    return xuid && Party_FindMemberInPartyByXuid(&g_partyData, xuid) >= 0;
}

bool CG_IsRemoteControlling(int)
{
    return false;
}

namespace {

// What a host migration keeps of the client game in the local client's migration record: the
// clock and the timers of the HUD and the running shell shock, measured on that clock.
struct CgMigrationRecord {
    int32_t time;
    int32_t timers[7];
};
// The record is eight 32-bit values, 32 bytes; another timer must still fit the client's save
// area, or the memcpy would run past it.
static_assert(sizeof(CgMigrationRecord) <= CLIENT_MIGRATION_SAVE_SIZE);

int32_t *MigrationTimer(CgameGlobals *cgameGlob, int index)
{
    // The order here is the record's layout, and index must be 0 to 6. A new timer needs this
    // array, the record's array and both loops changed together.
    int32_t *const timers[7] = {
        &cgameGlob->shellshock.startTime, &cgameGlob->shellshock.duration, &cgameGlob->damageTime,
        &cgameGlob->lastDamageTime,       &cgameGlob->invalidCmdHintTime,  &cgameGlob->lastAttackerTime,
        &cgameGlob->landTime,
    };
    return timers[index];
}

} // namespace

void CG_SaveMigrationState(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    LocalClientState *client = CL_GetLocalClientState(localClientNum);
    if (!cgameGlob || !client)
        return;
    CgMigrationRecord record = {};
    record.time = cgameGlob->time;
    for (int i = 0; i < 7; ++i)
        record.timers[i] = *MigrationTimer(cgameGlob, i);
    std::memcpy(client->migrationSave, &record, sizeof(record));
}

void CG_RestoreMigrationState(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const LocalClientState *client = CL_GetLocalClientState(localClientNum);
    if (!cgameGlob || !client)
        return;
    CgMigrationRecord record;
    // The bytes are taken as they are, so CG_SaveMigrationState must have filled them first.
    std::memcpy(&record, client->migrationSave, sizeof(record));
    // Clock and timers return together, which keeps their distances: damage taken at 59500 on a
    // clock of 60000 is still 500 old.
    cgameGlob->time = record.time;
    for (int i = 0; i < 7; ++i)
        *MigrationTimer(cgameGlob, i) = record.timers[i];
}
