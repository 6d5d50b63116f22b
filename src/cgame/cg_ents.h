#pragma once
// The per-frame entity pass: every entity of the next snapshot is placed and handed once to its
// type handler, children after their parents; the entity that must follow the local player's
// prediction is handed back to the frame.
#include "cgame/cg_local.h"

struct dvar_t;

// The entities held back until their parent is handled, threaded through centity_t::next.
struct DelayListInfo {
    centity_t *head;
    centity_t *latest;
    int32_t size;
};

// Hidden from drawing this frame: eFlags bit 5, or eFlags2 bit 17 in demo playback.
bool CG_IsEntityHidden(const centity_t *cent);
// A time setting in whole milliseconds within 0 .. maxMs whatever the console holds (0 for none).
int CG_DvarMilliseconds(const dvar_t *dvar, float maxMs);

// Returns the entity to handle after prediction (ENTITYNUM_NONE for none).
int CG_AddPacketEntities(int localClientNum);
void CG_AddPacketEntity(int localClientNum, int entnum, int *postPSEntNum, uint8_t parity);
void UpdateDelayedPacketEnts(int localClientNum, DelayListInfo *delayList, int *postPSEntNum, uint8_t parity);
void CG_ProcessEntity(int localClientNum, int entnum);
void CG_AddEntityByType(int localClientNum, centity_t *cent);
void CG_AddFakeEntity(int localClientNum, centity_t *cent);
// In demo playback seen through the recorded player's eyes, that player's own entity: the view
// stands in for it.
bool CG_IsRecordedPlayerSeenFromEyes(int localClientNum, int entnum);
bool CG_IsPostPlayerStateEntity(const centity_t *cent, int localClientNum);
bool CG_ShouldDelayEntity(const centity_t *cent, int localClientNum, uint8_t parity);
void CG_AddToDelayList(DelayListInfo *listInfo, centity_t *cent);
// previous is the entity before cent in the list, null at the head.
void CG_RemoveFromDelayList(DelayListInfo *listInfo, centity_t *cent, centity_t *previous);

// The entity's 16 client flags (the low half of lerp.eFlags2) as the client scripts hear of them.
enum : int {
    NUM_CLIENT_FLAGS = 16,
};
void CG_ClearClientFlags(centity_t *cent);
void CG_SetClientFlag(centity_t *cent, int flagNum);
void CG_ClearClientFlag(centity_t *cent, int flagNum);
bool CG_ClientFlagChanged(const centity_t *cent, int flagNum);
bool CG_ClientFlagValue(const centity_t *cent, int flagNum);
// Records the flags that changed from oldEFlags2 (all that are set with reset) for the entity pass.
void CG_UpdateClientFlags(centity_t *cent, int32_t oldEFlags2, bool reset);
// Runs client_flag_callback for every changed flag.
void CG_ProcessClientFlags(centity_t *cent, int localClientNum);

// The entity pass's observer for tests.
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_local.h"
#include "cgame/cg_players.h"
#include "cgame_mp/cg_submit_frame_mp.h" // CG_SubmitFrame

// Test-only: called once for every entity the entity pass hands to its type handler; null for none.
using CG_EntityHandlerObserver = void (*)(int localClientNum, const centity_t *cent);
void CG_SetEntityHandlerObserverForTest(CG_EntityHandlerObserver observer);
