#pragma once
// Shared by the memory tests: observes assertion failures and lets the site continue, and
// captures what is printed (the engine test environment's captures).
#include <string>
#include <utility>

#include "support/engine_env.h"

using MemoryAssertCapture = EngineAssertCapture;
using MemoryPrintCapture = EnginePrintCapture;

// Runs fn; true when it raised Com_Error. Clears the error state so the next error is not
// taken for a recursive one.
template <class Fn> bool MemoryRaisesComError(Fn &&fn)
{
    return EngineEnv_Raises(std::forward<Fn>(fn));
}
