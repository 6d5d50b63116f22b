#pragma once
// The engine's hooks into the zk library: its prints and warnings go to the "zk" channel, its
// asserts become assertion reports and its memory comes from a user hunk of its own.
#include "zk/zk_system.h"

void ZK_InitSupport(int hunkSize);

// The library's file hooks, which this program never needs: they report and fail.
bool ZK_ReadFile(const char *path, zkFile *file, uint32_t alignment, uint32_t flags);
void ZK_ReleaseFile(zkFile *file);
