#pragma once
// What the start-up asks of the telemetry recorder before it exists.

// Registers the telemetry dvars before the recorder starts.
void Blackbox_RegisterCommands();
