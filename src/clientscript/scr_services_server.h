#pragma once
// What the server frame asks of the script system before the debugger and the exception step
// marker exist: no debugger is attached and the virtual machine compares no marker.

// Stores the value in the instance's marker that a script exception compares.
void Scr_ClearStepMarker(int inst, int value);
// The remote debugger's per-frame service of an instance.
void Scr_DebuggerFrame(int inst);
