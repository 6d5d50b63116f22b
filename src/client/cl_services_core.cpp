/*
 * Passes a blank line on to the console's newline print; resetting and restoring buffers do
 * nothing.
 */
#include "client/cl_services_core.h"

#include "client/cl_console.h"

void Con_AddBlankLine()
{
    Con_PrintNewLine();
}

void Con_ResetBuffers()
{
}

void Con_RestoreBuffers()
{
}
