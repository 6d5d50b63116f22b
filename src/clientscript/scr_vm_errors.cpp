/*
 * Keeps one pending message per instance and decides how it is raised. The entry points store the
 * message and what the error is about, set unrecoverable_error and end in Scr_ErrorInternal, which
 * throws ScrErrorUnwind to the interpreter, reports a terminal error, or returns with the message
 * still pending. Code after a raise can therefore run and has to cope.
 */
#include "clientscript/scr_vm_errors.h"

#include <cstdarg>
#include <cstdio>

#include "clientscript/scr_main.h"
#include "clientscript/scr_vardebug.h"
#include "clientscript/scr_source.h"
#include "clientscript/scr_vm.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_debugsocket.h"

// One message buffer per instance: the two instances run on different threads and may raise at
// the same time.
static char g_errorMessageBuf[SCRIPT_INSTANCE_MAX][SCR_ERROR_MESSAGE_SIZE];

void Scr_SetErrorMessage(scriptInstance_t inst, const char *error)
{
    // The pointer doubles as the pending flag, so the first error wins and later ones do not hide
    // its cause. It also lets a caller pass the pending text back in without copying the buffer
    // onto itself.
    if (gScrVarPub[inst].error_message)
        return;
    I_strlcpy(g_errorMessageBuf[inst], error, sizeof(g_errorMessageBuf[inst]));
    gScrVarPub[inst].error_message = g_errorMessageBuf[inst];
}

void Scr_ErrorInternal(scriptInstance_t inst)
{
    scrVarPub_t &pub = gScrVarPub[inst];
    scrVmPub_t &vm = gScrVmPub[inst];
    ASSERT(pub.error_message);
    // A notify being delivered, the debugger's evaluation and a script load take their errors
    // back themselves: only a terminal one is reported here.
    if (pub.evaluate || gScrCompilePub[inst].script_loading) {
        if (vm.unrecoverable_error)
            RuntimeError(inst, gFs[inst].pos, 0, pub.error_message, "Terminal script error");
        return;
    }
    if (!Sys_IsRemoteDebuggerConnected() && pub.developer && gScrVmGlob[inst].loading)
        vm.unrecoverable_error = true;
    // A throw needs an interpreter to catch it: with no function running and debugCode clear, even
    // a recoverable error goes to the terminal report below.
    if (!vm.unrecoverable_error && (vm.function_count || vm.debugCode)) {
        Com_Printf(CON_CHANNEL_LOGFILEONLY, "throwing script exception: %s\n", pub.error_message);
        ASSERT(g_script_error_level[inst] >= 0 && g_script_error_level[inst] < SCR_ERROR_LEVEL_COUNT);
        throw ScrErrorUnwind{inst};
    }
    RuntimeError(inst, gFs[inst].pos, 0, pub.error_message, "Terminal script error");
}

void Scr_Error(scriptInstance_t inst, const char *error, bool force_terminal)
{
    Scr_SetErrorMessage(inst, error);
    gScrVmPub[inst].unrecoverable_error = force_terminal;
    Scr_ErrorInternal(inst);
}

void Scr_ParamError(scriptInstance_t inst, unsigned int paramIndex, const char *error)
{
    ASSERT(paramIndex < gScrVmPub[inst].outparamcount);
    // Stored from 1 up, so argument 0 becomes 1; 0 is left for no argument and -1 marks the
    // object.
    gScrVarPub[inst].error_index = static_cast<int>(paramIndex) + 1;
    Scr_Error(inst, error, false);
}

void Scr_ObjectError(scriptInstance_t inst, const char *error)
{
    gScrVarPub[inst].error_index = -1;
    Scr_Error(inst, error, false);
}

void Scr_TerminalError(scriptInstance_t inst, const char *error)
{
    Scr_SetErrorMessage(inst, error);
    // The dumps come after the message is stored, so an error raised while dumping cannot replace
    // it, and before the raise, which may not return.
    Scr_DumpScriptThreads(inst);
    Scr_DumpScriptVariablesDefault(inst);
    gScrVmPub[inst].unrecoverable_error = true;
    Scr_ErrorInternal(inst);
}

static ScrErrorText FormatErrorText(const char *format, va_list ap)
{
    ScrErrorText out;
    std::vsnprintf(out.text, sizeof(out.text), format, ap);
    return out;
}

ScrErrorText Scr_FormatErrorText(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const ScrErrorText error = FormatErrorText(format, ap);
    va_end(ap);
    return error;
}

void Scr_Errorf(scriptInstance_t inst, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const ScrErrorText error = FormatErrorText(format, ap);
    // The list is closed before the raise, which may leave by exception. The text is copied to the
    // instance's buffer, so it outlives this frame.
    va_end(ap);
    Scr_Error(inst, error.text, false);
}

void Scr_ParamErrorf(scriptInstance_t inst, unsigned int paramIndex, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const ScrErrorText error = FormatErrorText(format, ap);
    va_end(ap);
    Scr_ParamError(inst, paramIndex, error.text);
}

void Scr_ObjectErrorf(scriptInstance_t inst, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const ScrErrorText error = FormatErrorText(format, ap);
    va_end(ap);
    Scr_ObjectError(inst, error.text);
}
