#pragma once
// What the start-up asks of the demo system.

void Demo_ResetRecorder();
void Demo_ResetState();
