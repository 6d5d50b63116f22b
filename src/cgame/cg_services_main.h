#pragma once
// Small services of the client game's main module: cached tag positions of player models, the
// shoutcaster's listen-in set, the queue that turns client trigger touches into script notifies,
// and the view-effect settings the renderer reads.
#include "cgame/cg_local.h"

// The time of the position returned, 0 on failure. Only "j_head", "j_helmet" and "tag_flash" are
// cached; any other tag is a drop error.
int CachedTag_GetTagPos(centity_t *ent, unsigned int tag, vec3_t out, int maxAge, bool force);
int CachedTag_NoCache_GetTagPos(centity_t *ent, unsigned int tag, vec3_t out);
void CG_AllocTagCaches(int localClientNum);
void CG_FreeTagCaches(int localClientNum);

bool CG_IsShoutcaster(int localClientNum);
bool CG_IsShoutcasterListeningTo(int localClientNum, int talker);
void CG_ShoutcasterAddListenIn(int localClientNum, int client);
void CG_ShoutcasterRemoveListenIn(int localClientNum, int client);
void CG_ShoutcasterResetListenIn(int localClientNum);
void CG_ShoutcasterSetListenIn(int localClientNum);

void CG_QueueTriggerNotify(centity_t *trigger, centity_t *other);
void CG_TouchTrigger(centity_t *trigger, centity_t *other);
// True when some notify was held back for the next frame.
bool CG_ProcessTriggerNotifies();
int CG_GetQueuedTriggerNotifyCount();
// Empties the queue and its counters (client-game start-up and shutdown).
void CG_ClearTriggerNotifies();

void CG_UpdateViewEffectSettings(int localClientNum);

// Queues the entity's changed client fields under the field set of its type (players, missiles,
// script movers, turrets, helicopters, planes, vehicles, actors and their corpses, barriers; other
// types have none), comparing the previous state with the next. With reset every field that
// reports is queued as on a first sight; demoJump marks the changes as the film's jump. Nothing
// before the level's client fields are laid out. A queue that would overflow is delivered first.
void CG_ProcessEntityClientFields(const centity_t *cent, int localClientNum, bool reset, bool demoJump);
