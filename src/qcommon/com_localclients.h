#pragma once
// The local-client map: which controller drives which local client, its network id and UI
// context, which client is primary, and the input device each used last.
#include <cstdint>

#include "qcommon/netadr.h"

#define MAX_LOCAL_CLIENTS 1
#define INVALID_LOCAL_CLIENT (-1)
#define MAX_GPAD_COUNT 1
#define MAX_NETWORK_ID (NS_SERVER + 1)

enum : int32_t {
    INPUT_DEVICE_GAMEPAD = 0,
    INPUT_DEVICE_MOUSE = 1,
    INPUT_DEVICE_KEYBOARD = 3,
};

enum : uint32_t {
    CLIENT_GAME_STATE_IN_USE = 0x1,
};

struct clientGameState_t {
    uint32_t flags;
    int32_t localClientNum;
    int32_t controllerIndex;
    int32_t uiContextIndex;
    int32_t networkID; // netsrc_t
    int32_t lastInputDevice;
};
static_assert(sizeof(clientGameState_t) == 24);

extern clientGameState_t clientGameStates[MAX_LOCAL_CLIENTS];
extern int32_t primaryLocalClient;
extern int32_t inputDeviceSwitchTime;

// Slot lookups
// Start-up registration of the slot array with memory tracking.
void Com_LocalClients_RegisterStaticBuffers();

int Com_LocalClient_GetUIContextIndex(int localClientNum);
int Com_LocalClient_GetControllerIndex(int localClientNum);
netsrc_t Com_LocalClient_GetNetworkID(int localClientNum);
void Com_LocalClient_SetControllerIndex(int localClientNum, int controllerIndex);

// In-use marks (-1 is accepted)
bool Com_LocalClient_IsBeingUsed(int localClientNum);
void Com_LocalClient_SetBeingUsed(int localClientNum, bool used);
bool Com_LocalClients_NoneBeingUsed();
int Com_LocalClients_GetUsedCount();

// Primary client
void Com_LocalClients_SetPrimary(int localClientNum, bool isPrimary);
int Com_LocalClients_GetPrimary();
int Com_LocalClients_GetPrimaryOrFirst();
bool Com_LocalClient_IsPrimary(int localClientNum);
bool Com_LocalClients_IsPrimarySet();
int Com_LocalClients_GetPrimaryControllerIndex();

// Reverse lookups
int Com_ControllerIndex_GetLocalClientNum(int controllerIndex);
netsrc_t Com_ControllerIndex_GetNetworkID(int controllerIndex);
int Com_ControllerIndex_GetUIContextIndex(int controllerIndex);
int Com_NetworkID_GetControllerIndex(int netID);

// Input device
void Com_LocalClient_SetLastInputDevice(int localClientNum, int device);
int Com_LocalClient_GetLastInputDevice(int localClientNum);
// The value each user command carries for its local client: the device it was played with last
// (0 the gamepad), which the server's game reads to tell gamepad from keyboard and mouse.
int Com_LocalClient_GetPlatformIndex(int localClientNum);

// Whole-map operations
void Com_LocalClients_Init();
void Com_LocalClients_ResetUIContexts();
void Com_LocalClients_Swap(int a, int b);
void Com_LocalClients_Compact();
