/*
 * Keeps, per instance, a list of code ranges sorted by start address and answers which range holds
 * a position. Lookup, insertion and removal share one binary search, StartingAfter, and look at
 * the entry just before its result. That works only while the ranges are sorted and disjoint,
 * which the insertion asserts.
 */
#include "clientscript/scr_vm_code.h"

#include <algorithm>
#include <vector>

#include "universal/assertive.h"

namespace {

struct FunctionCode {
    const char *start;
    const char *end;
};

// Sorted by start; functions never overlap.
std::vector<FunctionCode> s_functions[SCRIPT_INSTANCE_MAX];

// The first function that starts after pos.
std::vector<FunctionCode>::iterator StartingAfter(scriptInstance_t inst, const char *pos)
{
    std::vector<FunctionCode> &list = s_functions[inst];
    return std::upper_bound(list.begin(), list.end(), pos,
                            [](const char *p, const FunctionCode &f) { return p < f.start; });
}

} // namespace

void Scr_AddFunctionCode(scriptInstance_t inst, const char *start, const char *end)
{
    ASSERT(start && start < end);
    const auto next = StartingAfter(inst, start);
    ASSERT(next == s_functions[inst].end() || end <= next->start);
    ASSERT(next == s_functions[inst].begin() || (next - 1)->end <= start);
    s_functions[inst].insert(next, FunctionCode{start, end});
}

void Scr_RemoveFunctionCode(scriptInstance_t inst, const char *start)
{
    std::vector<FunctionCode> &list = s_functions[inst];
    const auto next = StartingAfter(inst, start);
    ASSERT(next != list.begin() && (next - 1)->start == start);
    if (next != list.begin() && (next - 1)->start == start)
        list.erase(next - 1);
    // Swapping with an empty vector gives the capacity back, which erase alone keeps.
    if (list.empty())
        std::vector<FunctionCode>().swap(list);
}

bool Scr_FindFunctionCode(scriptInstance_t inst, const char *pos, const char **start, const char **end)
{
    const auto next = StartingAfter(inst, pos);
    // Only the entry before next can hold pos. With [100, 140) and [200, 260), position 150 finds
    // next at 200 and the entry before it ends at 140, so the answer is false; 140 itself is
    // outside too.
    if (next == s_functions[inst].begin() || pos >= (next - 1)->end)
        return false;
    *start = (next - 1)->start;
    *end = (next - 1)->end;
    return true;
}

bool Scr_IsFunctionStart(scriptInstance_t inst, const char *pos)
{
    const char *start;
    const char *end;
    return Scr_FindFunctionCode(inst, pos, &start, &end) && start == pos;
}
