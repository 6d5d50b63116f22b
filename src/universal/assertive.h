#pragma once
// Assertion sites. Every failed assertion goes through Assert_ReportFailure; when it
// returns false the site stops the process (a debugger break on the original platform).

// type: 0 assertion, 1 sanity check, other values internal error.
bool Assert_ReportFailure(const char *file, int line, int type, const char *expression, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

// Tests install a handler to observe assertion failures and let the site continue
// (return true). With no handler the report is printed and the site stops the process.
using AssertHandler = bool (*)(const char *file, int line, int type, const char *expression, const char *message);
void Assert_SetHandler(AssertHandler handler);

[[noreturn]] void Assert_Break();

// The quit-on-error decision: recomputed from "quit_on_error" and "r_vc_compile" while the dvar
// system is active, the remembered answer afterwards.
void Assert_UpdateQuitOnError();
bool Assert_ShouldQuitOnError();

#define ASSERT(expr)                                                                           \
    do {                                                                                       \
        if (!(expr) && !Assert_ReportFailure(__FILE__, __LINE__, 0, "(" #expr ")", "%s", ""))  \
            Assert_Break();                                                                    \
    } while (0)

#define ASSERT_MSG(expr, ...)                                                                  \
    do {                                                                                       \
        if (!(expr) && !Assert_ReportFailure(__FILE__, __LINE__, 0, "(" #expr ")", __VA_ARGS__)) \
            Assert_Break();                                                                    \
    } while (0)

// Sanity check: a condition that holds unless data is corrupt.
#define SANITY_CHECK(expr)                                                                     \
    do {                                                                                       \
        if (!(expr) && !Assert_ReportFailure(__FILE__, __LINE__, 1, "(" #expr ")", "%s", ""))  \
            Assert_Break();                                                                    \
    } while (0)
