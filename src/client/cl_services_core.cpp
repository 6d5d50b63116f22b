#include "client/cl_services_core.h"

void Con_AddBlankLine()
{
}

void Con_ResetBuffers()
{
}

void Con_RestoreBuffers()
{
}
