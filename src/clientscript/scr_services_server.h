#pragma once
// What the server frame asks of the script system before the exception step marker exists: the
// virtual machine compares no marker.

// Stores the value in the instance's marker that a script exception compares.
void Scr_ClearStepMarker(int inst, int value);
