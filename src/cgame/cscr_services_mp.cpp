#include "cgame/cscr_services_mp.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr size_t kKeptCalls = 64;

std::vector<std::string> s_calls;

__attribute__((format(printf, 1, 2))) void Note(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (s_calls.size() >= kKeptCalls)
        s_calls.erase(s_calls.begin());
    s_calls.emplace_back(text);
}

} // namespace

void CG_StartWaterSheetingFx(int localClientNum, int durationMs, float radius)
{
    Note("CG_StartWaterSheetingFx %i %i %g", localClientNum, durationMs, radius);
}

void CG_StopWaterSheetingFx(int localClientNum, int fadeMs)
{
    Note("CG_StopWaterSheetingFx %i %i", localClientNum, fadeMs);
}

int R_GetWorldFogScriptId(const float *, uint32_t mask)
{
    // The world's fog volume records carry no script id yet: no volume is a scripted one.
    Note("R_GetWorldFogScriptId %u", mask);
    return -1;
}

void DynEnt_AttachEffect(const FxEffectDef *, int dynEntId)
{
    Note("DynEnt_AttachEffect %i", dynEntId);
}

const std::vector<std::string> &CScr_MPServiceCallsForTest()
{
    return s_calls;
}

void CScr_ClearMPServiceCallsForTest()
{
    s_calls.clear();
}
