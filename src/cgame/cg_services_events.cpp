#include "cgame/cg_services_events.h"

#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct StandInCall {
    int count = 0;
    std::string lastArgs;
};

std::map<std::string, StandInCall> &Calls()
{
    // Built on first use, so a call made during another file's static initialization still finds a
    // live map.
    static std::map<std::string, StandInCall> calls;
    return calls;
}

__attribute__((format(printf, 2, 3))) void Note(const char *name, const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Indexing adds a missing name with count 0, so its first call leaves the count at 1.
    StandInCall &call = Calls()[name];
    ++call.count;
    call.lastArgs = text;
}

} // namespace

int CG_EventStandInCalls(const char *name)
{
    const auto it = Calls().find(name);
    return it == Calls().end() ? 0 : it->second.count;
}

const char *CG_EventStandInLastArgs(const char *name)
{
    const auto it = Calls().find(name);
    return it == Calls().end() ? "" : it->second.lastArgs.c_str();
}

void CG_ResetEventStandIns()
{
    Calls().clear();
}

void CL_SetInputWord(int localClientNum, int value)
{
    Note("CL_SetInputWord", "%i %i", localClientNum, value);
}

void Ragdoll_Launch(int ragdollHandle, const float *impulse, int eventParm)
{
    (void)impulse;
    // The impulse is left out of the text, so only the handle and the event parameter can be read
    // back.
    Note("Ragdoll_Launch", "%i %i", ragdollHandle, eventParm);
}

bool CG_FindFootstepNoteBone(unsigned int noteId, int *bone)
{
    (void)noteId;
    (void)bone;
    return false;
}
