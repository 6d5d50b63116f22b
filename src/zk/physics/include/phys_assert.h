#pragma once
// The physics library's checks: a failed one is reported through the zk assertion hook, and
// the site then carries on with its stated fallback unless the hook asks to stop.
#include "zk/zk_system.h"

#define PHYS_ASSERT_MSG(cond, condText, msg) ZK_ASSERT_MSG(cond, condText, msg)
#define PHYS_ASSERT(cond, condText) ZK_ASSERT_MSG(cond, condText, "")

#define PHYS_ALIGNOF(T) alignof(T)

// A group of checks made together: every failed one is reported; true when all passed.
struct phys_check {
    bool ok;
    const char *text;
};

inline bool phys_report_checks(const char *file, int line, const phys_check *checks, int count)
{
    bool passed = true;
    for (int i = 0; i < count; ++i) {
        if (!checks[i].ok && zkReportAssert(file, line, checks[i].text, ""))
            zkDebugBreak();
        passed = passed && checks[i].ok;
    }
    return passed;
}

#define PHYS_CHECKS(checks) phys_report_checks(__FILE__, __LINE__, checks, static_cast<int>(sizeof(checks) / sizeof(checks[0])))
