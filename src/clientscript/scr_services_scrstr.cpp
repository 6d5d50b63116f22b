#include "clientscript/scr_services_scrstr.h"

#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"

void Scr_TerminalError(int inst, const char *error)
{
    Scr_DumpScriptThreads(inst);
    Scr_DumpScriptVariablesDefault(inst);
    // No script code runs, so the error is reported as terminal at once.
    Com_Printf(CON_CHANNEL_SCRIPT, "\n******* script runtime error *******\n%s\n", error);
    Com_Printf(CON_CHANNEL_SCRIPT, "************************************\n");
    if (gScrStringDebugGlob)
        gScrStringDebugGlob->ignoreLeaks = true;
    Com_Error(ERR_SCRIPT_COMPILE, "\x15%s script runtime error\n%s%s%s\n%s:%d\n", inst ? "client" : "server", error, "",
              "", "", 0);
}

void Scr_DumpScriptThreads(int)
{
}

void Scr_DumpScriptVariablesDefault(int)
{
}
