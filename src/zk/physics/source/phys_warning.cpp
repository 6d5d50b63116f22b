/*
 * Reports bad physics input and limits how often a repeated warning is shown. Each limited warning
 * links itself into one global list when constructed, and that list lets all the per-run counts be
 * reset together. The debug callback is a separate, atomically swapped hook.
 */
#include "zk/physics/include/phys_warning.h"

#include <cmath>
#include <cstdio>

#include "zk/zk_system.h"

static std::atomic<phys_debug_callback> s_phys_debug_callback{nullptr};
// Linked during static initialisation, one thread; walked afterwards.
static phys_limited_warning *s_phys_limited_warnings;

void phys_set_debug_callback(phys_debug_callback callback)
{
    s_phys_debug_callback.store(callback);
}

void phys_invoke_debug_callback(rigid_body *rb)
{
    // One load serves both the test and the call, so clearing the callback on another thread in
    // between cannot lead to a null call.
    if (phys_debug_callback callback = s_phys_debug_callback.load())
        callback(rb);
}

phys_limited_warning::phys_limited_warning(int lifetime_limit, int run_limit, bool print_only)
{
    phys_limited_warning_register(this, lifetime_limit, run_limit, print_only);
}

// Pushes the warning at the head of the list without a lock. It must be registered once and stay
// alive: a second push of the head would link it to itself, and the walk below would never end.
void phys_limited_warning_register(phys_limited_warning *warning, int lifetime_limit, int run_limit, bool print_only)
{
    warning->m_lifetime_count.store(0);
    warning->m_run_count.store(0);
    warning->m_lifetime_limit = lifetime_limit;
    warning->m_run_limit = run_limit;
    warning->m_print_only = print_only;
    warning->m_next = s_phys_limited_warnings;
    s_phys_limited_warnings = warning;
}

void phys_limited_warning_reset_run_counts()
{
    for (phys_limited_warning *warning = s_phys_limited_warnings; warning; warning = warning->m_next)
        warning->reset_run_count();
}

// A lifetime limit of 0 means no limit, while a run limit of 0 silences the warning. With limits 0
// and 2, the third report in a run is silent until the run counts are reset.
void phys_limited_warning_report(phys_limited_warning *warning, const char *file, int line, const char *expression,
                                 const char *message)
{
    // Racing workers may pass the test together and report a few times beyond the limit.
    const bool lifetime_ok = warning->m_lifetime_limit == 0 ||
                             warning->m_lifetime_count.load(std::memory_order_relaxed) < warning->m_lifetime_limit;
    if (lifetime_ok && warning->m_run_count.load(std::memory_order_relaxed) < warning->m_run_limit) {
        if (warning->m_print_only)
            phys_warning_print(file, line, expression, message);
        else if (zkReportAssert(file, line, expression, message))
            zkDebugBreak();
    }
    // Silenced reports count too, so the counters tell how often the condition arose.
    warning->m_lifetime_count.fetch_add(1);
    warning->m_run_count.fetch_add(1);
}

void phys_warning_print(const char *file, int line, const char *expression, const char *message)
{
    char text[512];
    std::snprintf(text, sizeof(text), "%s(%d) - '%s' \"%s\"\n", file, line, expression, message);
    // Passing the text through "%s" keeps percent signs in it from being read as formats.
    zkWarning("%s", text);
}

bool phys_input_check(bool ok, const char *file, int line, const char *expression, const char *message)
{
    if (!ok)
        phys_warning_print(file, line, expression, message);
    return ok;
}

bool phys_input_normalize(phys_vec3 *out, const phys_vec3 &v, const char *file, int line, const char *message)
{
    // A zero, infinite or NaN length fails the check and leaves out untouched, so the caller must
    // look at the result.
    const float na = Vec3Length(v);
    if (!phys_input_check(na > 0.0f && std::isfinite(na), file, line, "na > 0.0f", message))
        return false;
    *out = v * (1.0f / na);
    return true;
}
