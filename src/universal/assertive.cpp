#include "universal/assertive.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "qcommon/dvar.h"

static std::atomic<AssertHandler> s_assertHandler{nullptr};

void Assert_SetHandler(AssertHandler handler)
{
    s_assertHandler.store(handler);
}

bool Assert_ReportFailure(const char *file, int line, int type, const char *expression, const char *format, ...)
{
    char message[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(message, sizeof(message), format ? format : "", ap);
    va_end(ap);

    if (AssertHandler handler = s_assertHandler.load())
        return handler(file, line, type, expression, message);

    const char *kind = type == 0 ? "ASSERTION" : type == 1 ? "SANITY CHECK" : "INTERNAL ERROR";
    std::fprintf(stderr, "\n%s FAILURE\nFile: %s\nLine: %d\nExpression: %s\n%s%s", kind, file, line, expression,
                 message, message[0] ? "\n" : "");
    std::fflush(stderr);
    return false;
}

void Assert_Break()
{
    std::abort();
}

static std::atomic<bool> s_quitOnError{false};

void Assert_UpdateQuitOnError()
{
    if (!Dvar_IsSystemActive())
        return;
    const dvar_t *quitOnError = Dvar_FindByName("quit_on_error");
    const dvar_t *vcCompile = Dvar_FindByName("r_vc_compile");
    s_quitOnError.store((quitOnError && Dvar_GetBool(quitOnError)) || (vcCompile && Dvar_GetInt(vcCompile) == 2));
}

bool Assert_ShouldQuitOnError()
{
    Assert_UpdateQuitOnError();
    return s_quitOnError.load();
}
