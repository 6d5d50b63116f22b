/*
 * Hands one error from a task thread to the main thread through a single slot: queuing fills it,
 * and raising or clearing empties it. One mutex guards the flag, code and text.
 */
#include "live/live_comerror.h"

#include <mutex>

#include "universal/q_shared.h"

namespace {
std::mutex s_lock;
bool s_queued;
errorCode_t s_code;
char s_text[1024];
} // namespace

void Live_QueueComError(errorCode_t code, const char *text)
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_queued)
        return;
    s_queued = true;
    s_code = code;
    I_strlcpy(s_text, text ? text : "", sizeof(s_text));
}

void Live_RaiseQueuedComError()
{
    errorCode_t code;
    char text[sizeof(s_text)];
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_queued)
            return;
        s_queued = false;
        code = s_code;
        I_strlcpy(text, s_text, sizeof(text));
    }
    // Runs on local copies after the lock is released, because a call that does not return could
    // leave the mutex held.
    Com_Error(code, "%s", text);
}

void Live_ClearQueuedComError()
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_queued = false;
}
