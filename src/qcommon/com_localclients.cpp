/*
 * Keeps one record per local client slot and answers lookups in both directions: from a slot to
 * its controller, UI context and network id, and from a controller or network id back to the
 * slot's data. Lookups by slot first check that the record carries its own index, while the
 * reverse lookups scan the array and take the first match. A failed lookup gives a sentinel, not
 * an error code: -1, or MAX_NETWORK_ID for network ids. The primary client is a separate slot
 * index, so whatever moves records must move it too. Com_LocalClients_Swap does this, and
 * Com_LocalClients_Compact moves records only through it.
 */
#include "qcommon/com_localclients.h"

#include <cstring>

#include "client/cl_connection.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "universal/assertive.h"
#include "universal/com_largelocal.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"

// Rule for the array: the record at index i has localClientNum equal to i. Code that moves records
// has to restore this, or the slot lookups reject them.
clientGameState_t clientGameStates[MAX_LOCAL_CLIENTS];
int32_t primaryLocalClient = INVALID_LOCAL_CLIENT;
// Zero means that no device change is pending; any other value is the time from which a change is
// accepted. Starting at 1, a time already past, lets the first change through without the delay.
int32_t inputDeviceSwitchTime = 1;

static constexpr int INPUT_DEVICE_SWITCH_DELAY_MSEC = 200;

void Com_LocalClients_RegisterStaticBuffers()
{
    track_static_alloc(clientGameStates, sizeof(clientGameStates), "clientGameStates", TRACK_CLIENT);
}

// The index checks every slot lookup makes: the number is a slot and the slot knows its number.
static bool Com_LocalClient_IsValidSlot(int localClientNum)
{
    // The cast to unsigned covers both ends of the range in one comparison: -1 becomes 4294967295
    // and fails like any index that is too large. The same test follows as plain code, so the
    // caller gets false whatever the assert does.
    ASSERT_MSG((unsigned)(localClientNum) < (unsigned)(MAX_LOCAL_CLIENTS),
               "localClientNum doesn't index MAX_LOCAL_CLIENTS\n\t%i not in [0, %i)", localClientNum, MAX_LOCAL_CLIENTS);
    if ((unsigned)localClientNum >= (unsigned)MAX_LOCAL_CLIENTS)
        return false;
    ASSERT(clientGameStates[localClientNum].localClientNum == localClientNum);
    return clientGameStates[localClientNum].localClientNum == localClientNum;
}

static bool Com_ControllerIndex_IsValid(int controllerIndex)
{
    ASSERT_MSG((unsigned)(controllerIndex) < (unsigned)(MAX_GPAD_COUNT),
               "controllerIndex doesn't index MAX_GPAD_COUNT\n\t%i not in [0, %i)", controllerIndex, MAX_GPAD_COUNT);
    return (unsigned)controllerIndex < (unsigned)MAX_GPAD_COUNT;
}

int Com_LocalClient_GetUIContextIndex(int localClientNum)
{
    if (!Com_LocalClient_IsValidSlot(localClientNum))
        return -1;
    return clientGameStates[localClientNum].uiContextIndex;
}

int Com_LocalClient_GetControllerIndex(int localClientNum)
{
    if (!Com_LocalClient_IsValidSlot(localClientNum))
        return -1;
    return clientGameStates[localClientNum].controllerIndex;
}

// The failure value is NS_SERVER + 1, one past the last valid network id, so callers must compare
// with MAX_NETWORK_ID before using the result as an index.
netsrc_t Com_LocalClient_GetNetworkID(int localClientNum)
{
    if (!Com_LocalClient_IsValidSlot(localClientNum))
        return static_cast<netsrc_t>(MAX_NETWORK_ID);
    return static_cast<netsrc_t>(clientGameStates[localClientNum].networkID);
}

// Checks the range only, not the record's own number, and stores the controller index as given. If
// two slots held the same controller, the reverse lookups would find the lower slot.
void Com_LocalClient_SetControllerIndex(int localClientNum, int controllerIndex)
{
    ASSERT_MSG((unsigned)(localClientNum) < (unsigned)(MAX_LOCAL_CLIENTS),
               "localClientNum doesn't index MAX_LOCAL_CLIENTS\n\t%i not in [0, %i)", localClientNum, MAX_LOCAL_CLIENTS);
    if ((unsigned)localClientNum >= (unsigned)MAX_LOCAL_CLIENTS)
        return;
    clientGameStates[localClientNum].controllerIndex = controllerIndex;
}

bool Com_LocalClient_IsBeingUsed(int localClientNum)
{
    // INVALID_LOCAL_CLIENT is filtered out first because the slot check would assert on it, while
    // here it simply means that no client is used.
    if (localClientNum == INVALID_LOCAL_CLIENT || !Com_LocalClient_IsValidSlot(localClientNum))
        return false;
    return (clientGameStates[localClientNum].flags & CLIENT_GAME_STATE_IN_USE) != 0;
}

void Com_LocalClient_SetBeingUsed(int localClientNum, bool used)
{
    if (localClientNum == INVALID_LOCAL_CLIENT || !Com_LocalClient_IsValidSlot(localClientNum))
        return;
    if (used)
        clientGameStates[localClientNum].flags |= CLIENT_GAME_STATE_IN_USE;
    else
        clientGameStates[localClientNum].flags &= ~CLIENT_GAME_STATE_IN_USE;
}

bool Com_LocalClients_NoneBeingUsed()
{
    return Com_LocalClients_GetUsedCount() == 0;
}

int Com_LocalClients_GetUsedCount()
{
    int count = 0;
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        if (Com_LocalClient_IsBeingUsed(localClientNum))
            ++count;
    }
    return count;
}

// Setting replaces whichever client was primary, and the slot need not be marked as used. Clearing
// works only for the current primary, so a call for another slot cannot take the role away from
// it.
void Com_LocalClients_SetPrimary(int localClientNum, bool isPrimary)
{
    if (!Com_LocalClient_IsValidSlot(localClientNum))
        return;
    if (isPrimary)
        primaryLocalClient = localClientNum;
    else if (primaryLocalClient == localClientNum)
        primaryLocalClient = INVALID_LOCAL_CLIENT;
}

int Com_LocalClients_GetPrimary()
{
    ASSERT_MSG(primaryLocalClient != INVALID_LOCAL_CLIENT, "Someone asked for the primary client and it was not set\n");
    return primaryLocalClient;
}

// Falls back to slot 0 when no primary is set, without checking that the slot is in use. Use this
// where running without a primary is normal, since Com_LocalClients_GetPrimary asserts in that
// case.
int Com_LocalClients_GetPrimaryOrFirst()
{
    return primaryLocalClient != INVALID_LOCAL_CLIENT ? primaryLocalClient : 0;
}

bool Com_LocalClient_IsPrimary(int localClientNum)
{
    return localClientNum != INVALID_LOCAL_CLIENT && primaryLocalClient == localClientNum;
}

bool Com_LocalClients_IsPrimarySet()
{
    return primaryLocalClient != INVALID_LOCAL_CLIENT;
}

int Com_LocalClients_GetPrimaryControllerIndex()
{
    if (primaryLocalClient == INVALID_LOCAL_CLIENT)
        return -1;
    return Com_LocalClient_GetControllerIndex(primaryLocalClient);
}

// The scan ignores the in-use mark, so a free slot whose record holds this controller is found as
// well. Callers that need an active client must check Com_LocalClient_IsBeingUsed themselves.
int Com_ControllerIndex_GetLocalClientNum(int controllerIndex)
{
    if (!Com_ControllerIndex_IsValid(controllerIndex))
        return INVALID_LOCAL_CLIENT;
    for (const clientGameState_t &state : clientGameStates) {
        if (state.controllerIndex == controllerIndex)
            return state.localClientNum;
    }
    return INVALID_LOCAL_CLIENT;
}

netsrc_t Com_ControllerIndex_GetNetworkID(int controllerIndex)
{
    if (Com_ControllerIndex_IsValid(controllerIndex)) {
        for (const clientGameState_t &state : clientGameStates) {
            if (state.controllerIndex == controllerIndex)
                return static_cast<netsrc_t>(state.networkID);
        }
    }
    return static_cast<netsrc_t>(MAX_NETWORK_ID);
}

int Com_ControllerIndex_GetUIContextIndex(int controllerIndex)
{
    if (!Com_ControllerIndex_IsValid(controllerIndex))
        return -1;
    for (const clientGameState_t &state : clientGameStates) {
        if (state.controllerIndex == controllerIndex)
            return state.uiContextIndex;
    }
    return -1;
}

int Com_NetworkID_GetControllerIndex(int netID)
{
    ASSERT_MSG((unsigned)(netID) < (unsigned)((NS_SERVER + 1)), "netID doesn't index MAX_NETWORK_ID\n\t%i not in [0, %i)",
               netID, MAX_NETWORK_ID);
    if ((unsigned)netID >= (unsigned)MAX_NETWORK_ID)
        return -1;
    // The server has no controller of its own, so its network id maps to the primary client's
    // controller.
    if (netID == NS_SERVER) {
        const int primary = Com_LocalClients_GetPrimary();
        if (primary == INVALID_LOCAL_CLIENT)
            return -1;
        return Com_LocalClient_GetControllerIndex(primary);
    }
    for (const clientGameState_t &state : clientGameStates) {
        if (state.networkID == netID)
            return state.controllerIndex;
    }
    return -1;
}

// Example with the keyboard stored and no change pending: a gamepad report at 5000 ms sets the
// switch time to 5200, one at 5100 is ignored, and one at 5200 is accepted. A keyboard report in
// between resets the time to 0, and the wait starts over. The pending time doesn't record which
// device started it, and it is shared by all slots.
void Com_LocalClient_SetLastInputDevice(int localClientNum, int device)
{
    if (!Com_LocalClient_IsValidSlot(localClientNum))
        return;
    clientGameState_t *state = &clientGameStates[localClientNum];
    if (device == state->lastInputDevice) {
        inputDeviceSwitchTime = 0;
        return;
    }
    // A new device is taken only once it has been reported for a while, so that a stray
    // mouse twitch does not flip the bindings away from the gamepad.
    const int now = Sys_Milliseconds();
    if (inputDeviceSwitchTime == 0) {
        inputDeviceSwitchTime = now + INPUT_DEVICE_SWITCH_DELAY_MSEC;
        return;
    }
    if (inputDeviceSwitchTime > now)
        return;
    inputDeviceSwitchTime = 0;
    const int oldDevice = state->lastInputDevice;
    state->lastInputDevice = device;
    // Bindings are rebuilt only when the gamepad is the old or the new device; a change between
    // mouse and keyboard leaves them alone.
    if (oldDevice == INPUT_DEVICE_GAMEPAD || device == INPUT_DEVICE_GAMEPAD)
        CL_RebuildKeyBindings(localClientNum);
}

int Com_LocalClient_GetLastInputDevice(int localClientNum)
{
    if (!Com_LocalClient_IsValidSlot(localClientNum))
        return INPUT_DEVICE_GAMEPAD;
    return clientGameStates[localClientNum].lastInputDevice;
}

int Com_LocalClient_GetPlatformIndex(int localClientNum)
{
    return Com_LocalClient_GetLastInputDevice(localClientNum);
}

// The slot number must be set before the last call, which checks it. Storing the gamepad first
// makes the keyboard count as a change, so on the first run, with the switch time still at 1, the
// key bindings are rebuilt too. The slot starts unused, and the primary client is not touched.
void Com_LocalClients_Init()
{
    clientGameState_t *state = &clientGameStates[0];
    state->flags = 0;
    state->localClientNum = 0;
    state->controllerIndex = 0;
    state->uiContextIndex = 0;
    state->networkID = NS_CLIENT1;
    state->lastInputDevice = INPUT_DEVICE_GAMEPAD;
    Com_LocalClient_SetLastInputDevice(0, INPUT_DEVICE_KEYBOARD);
}

// Com_LocalClients_Swap carries the UI context along with the record; this puts each slot back on
// the context of its own number.
void Com_LocalClients_ResetUIContexts()
{
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum)
        clientGameStates[localClientNum].uiContextIndex = localClientNum;
}

void Com_LocalClients_Swap(int a, int b)
{
    ASSERT_MSG((unsigned)(a) < (unsigned)(MAX_LOCAL_CLIENTS), "a doesn't index MAX_LOCAL_CLIENTS\n\t%i not in [0, %i)", a,
               MAX_LOCAL_CLIENTS);
    ASSERT_MSG((unsigned)(b) < (unsigned)(MAX_LOCAL_CLIENTS), "b doesn't index MAX_LOCAL_CLIENTS\n\t%i not in [0, %i)", b,
               MAX_LOCAL_CLIENTS);
    if ((unsigned)a >= (unsigned)MAX_LOCAL_CLIENTS || (unsigned)b >= (unsigned)MAX_LOCAL_CLIENTS)
        return;

    // One buffer serves both the client states and the connections, so ClientConnection must not
    // be smaller than LocalClientState.
    LargeLocal scratch(sizeof(ClientConnection));
    void *buffer = scratch.GetBuf();

    LocalClientState *stateA = CL_GetLocalClientState(a);
    LocalClientState *stateB = CL_GetLocalClientState(b);
    std::memcpy(buffer, stateA, sizeof(LocalClientState));
    std::memcpy(stateA, stateB, sizeof(LocalClientState));
    std::memcpy(stateB, buffer, sizeof(LocalClientState));

    const clientGameState_t gameState = clientGameStates[a];
    clientGameStates[a] = clientGameStates[b];
    clientGameStates[b] = gameState;
    // The whole records were exchanged, including their numbers, so each number is set back to its
    // slot.
    clientGameStates[a].localClientNum = a;
    clientGameStates[b].localClientNum = b;

    // The primary role follows the client to its new slot. The else matters: a second independent
    // test would move the role straight back.
    if (primaryLocalClient == a)
        primaryLocalClient = b;
    else if (primaryLocalClient == b)
        primaryLocalClient = a;

    // There may be no connection array, in which case only the states and records are exchanged.
    if (ClientConnection *connections = CL_GetLocalClientConnections()) {
        std::memcpy(buffer, &connections[a], sizeof(ClientConnection));
        std::memcpy(&connections[a], &connections[b], sizeof(ClientConnection));
        std::memcpy(&connections[b], buffer, sizeof(ClientConnection));
    }
}

void Com_LocalClients_Compact()
{
    // Closes the gaps by pulling the next used slot forward. For four slots marked free, used,
    // free, used, slot 0 swaps with 1 and slot 1 then swaps with 3, giving used, used, free, free.
    // With a single slot the inner loop never runs.
    for (int slot = 0; slot < MAX_LOCAL_CLIENTS; ++slot) {
        if (Com_LocalClient_IsBeingUsed(slot))
            continue;
        for (int later = slot + 1; later < MAX_LOCAL_CLIENTS; ++later) {
            if (Com_LocalClient_IsBeingUsed(later)) {
                Com_LocalClients_Swap(slot, later);
                break;
            }
        }
    }

    // Order the used slots by controller.
    const int usedCount = Com_LocalClients_GetUsedCount();
    // Relies on the pass above having placed the used slots at 0 to usedCount - 1, so free slots
    // take no part in the ordering.
    for (int cgsIndex = 0; cgsIndex < usedCount; ++cgsIndex) {
        ASSERT(Com_LocalClient_IsBeingUsed(cgsIndex));
        int lowest = -1;
        for (int other = cgsIndex + 1; other < usedCount; ++other) {
            if (clientGameStates[other].controllerIndex < clientGameStates[cgsIndex].controllerIndex)
                lowest = other;
        }
        if (lowest != -1)
            Com_LocalClients_Swap(cgsIndex, lowest);
    }
}
