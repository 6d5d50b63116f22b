#include "universal/taskmanager2_services_startup.h"

#include "qcommon/com_print.h"

// Start-up only prints one line to the task channel.
void TaskManager2_Init()
{
    Com_Printf(CON_CHANNEL_TASK, "Task manager initialized.\n");
}
