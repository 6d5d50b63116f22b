#pragma once
// What the start-up, the main loop and the server ask of the physics integration.

// The physics memory block handed whole to the physics library.
#define PHYS_TOTAL_MEMORY_BUFFER_SIZE 0x380000

extern void *G_PHYSICS_TOTAL_MEMORY_BUFFER;

// Sets the physics world up once: the library's memory and its task manager. Later calls do
// nothing.
void Phys_Init();
// Advances the physics worlds to the given server time.
void Phys_RunToTime(int time);
// The time the physics worlds have been run to.
int Phys_GetTime();
