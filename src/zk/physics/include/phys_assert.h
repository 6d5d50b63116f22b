#pragma once
// The physics library's checks: a failed one is reported through the zk assertion hook, and
// the site then carries on with its stated fallback unless the hook asks to stop.
#include "zk/zk_system.h"

#define PHYS_ASSERT_MSG(cond, condText, msg) ZK_ASSERT_MSG(cond, condText, msg)
#define PHYS_ASSERT(cond, condText) ZK_ASSERT_MSG(cond, condText, "")

#define PHYS_ALIGNOF(T) alignof(T)
