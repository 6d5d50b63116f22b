#pragma once
// The tracker of the online services, which the command layer reports to: it holds no queue in
// this build.
#include <cstdint>

// Queues an update of a tracker column for an entity id; 0 when nothing was queued.
int LiveTracker_Update(char column, uint64_t entityId, int value);
