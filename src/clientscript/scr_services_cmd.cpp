/*
 * Latches, per script instance, that a queued command text began with map_restart in any letter
 * case, until the flag is cleared.
 */
#include "clientscript/scr_services_cmd.h"

#include "universal/assertive.h"

namespace {

bool s_mapRestart[2];

} // namespace

void Scr_DebuggerCheckMapRestart(const char *text, int inst)
{
    ASSERT(text);
    if (!text || inst < 0 || inst > 1)
        return;
    static const char prefix[] = "map_restart";
    // A shorter text already differs at its terminator, so nothing past its end is read.
    for (int i = 0; i < 11; ++i) {
        const int a = static_cast<unsigned char>(text[i]);
        const int b = static_cast<unsigned char>(prefix[i]);
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != b)
            return;
    }
    // The word must end here: "MAP_RESTART;" sets the flag, "map_restarted" does not.
    const unsigned char next = static_cast<unsigned char>(text[11]);
    if (next < '!' || next == ';')
        s_mapRestart[inst] = true;
}

bool Scr_DebuggerMapRestartRequested(int inst)
{
    return inst >= 0 && inst <= 1 && s_mapRestart[inst];
}

void Scr_DebuggerClearMapRestart(int inst)
{
    if (inst >= 0 && inst <= 1)
        s_mapRestart[inst] = false;
}
