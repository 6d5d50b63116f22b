#pragma once
// What the start-up asks of the task manager before it exists.

// Prepares the task pool; no online task runs yet.
void TaskManager2_Init();
