/*
 * Answers the task manager's calls with empty bodies and a constant false.
 */
#include "universal/taskmanager2_services_core.h"

void TaskManager2_ProcessTasks(int controller)
{
}

void TaskManager2_ComErrorCleanup()
{
}

bool TaskManager2_IsInCallback()
{
    return false;
}
