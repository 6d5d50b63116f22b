#pragma once
// Reporting without stopping the simulation: the debug callback the game installs for bodies
// whose values went bad, and rate-limited warning records, one per reporting site.
#include <atomic>

#include "zk/physics/include/phys_math.h"

struct rigid_body;

typedef void (*phys_debug_callback)(rigid_body *rb);

void phys_set_debug_callback(phys_debug_callback callback);
// Safe from the physics workers; nothing happens before a callback is installed.
void phys_invoke_debug_callback(rigid_body *rb);

// One static record per warning site. Defined at namespace scope, a record links itself into the
// process-wide list at program start.
struct phys_limited_warning {
    std::atomic<int> m_lifetime_count{0};
    std::atomic<int> m_run_count{0};
    int m_lifetime_limit = 0; // 0: no lifetime limit
    int m_run_limit = 0; // reports allowed in one physics run
    bool m_print_only = true; // print the warning, or raise the assertion
    phys_limited_warning *m_next = nullptr;

    phys_limited_warning(int lifetime_limit, int run_limit, bool print_only);
    phys_limited_warning(const phys_limited_warning &) = delete;
    phys_limited_warning &operator=(const phys_limited_warning &) = delete;

    void reset_run_count() { m_run_count.store(0); }
};

void phys_limited_warning_register(phys_limited_warning *warning, int lifetime_limit, int run_limit, bool print_only);
// Called at the start of every physics run.
void phys_limited_warning_reset_run_counts();
// A failed check at a site: printed (or asserted) while the site is under its limits; counted
// in every case.
void phys_limited_warning_report(phys_limited_warning *warning, const char *file, int line, const char *expression,
                                 const char *message);

// "%s(%d) - '%s' \"%s\"\n", cut to 512 bytes, through the zk warning hook.
void phys_warning_print(const char *file, int line, const char *expression, const char *message);

// A check on a value that came from outside the library's own code (game data, console text):
// a failure is printed as a warning instead of raising the assertion, so the caller can refuse
// the value. True when the check passed.
bool phys_input_check(bool ok, const char *file, int line, const char *expression, const char *message);
#define PHYS_INPUT_CHECK(cond, condText, msg) phys_input_check((cond), __FILE__, __LINE__, condText, msg)
// v / |v| for a vector from outside: a zero or non-finite one is refused ("na > 0.0f").
bool phys_input_normalize(phys_vec3 *out, const phys_vec3 &v, const char *file, int line, const char *message);
#define PHYS_INPUT_NORMALIZE(out, v, msg) phys_input_normalize(out, v, __FILE__, __LINE__, msg)

#define PHYS_LIMITED_WARNING(warning, file, cond, condText, msg)                          \
    do {                                                                                  \
        if (!(cond))                                                                      \
            phys_limited_warning_report(&(warning), file, __LINE__, condText, msg);       \
    } while (0)
