#pragma once
// What the main loop and the error path ask of the task manager before it exists: no task runs.

// The per-frame pass over the tasks of one controller.
void TaskManager2_ProcessTasks(int controller);
// Cancels and frees the tasks after Com_Error.
void TaskManager2_ComErrorCleanup();
// True while a task's success or failure callback runs.
bool TaskManager2_IsInCallback();
