/*
 * Answers the script thread and variable dumps by printing nothing.
 */
#include "clientscript/scr_services_scrstr.h"

#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"


void Scr_DumpScriptThreads(int)
{
}

void Scr_DumpScriptVariablesDefault(int)
{
}
