#pragma once
// What the start-up, the main loop and the server ask of the physics integration.

// The physics memory block handed whole to the physics library.
#define PHYS_TOTAL_MEMORY_BUFFER_SIZE 0x380000

extern void *G_PHYSICS_TOTAL_MEMORY_BUFFER;

// Sets the physics world up once: the library's memory, its task manager and the system with
// the game's settings. Every call sets the physics time back to 0.
void Phys_Init();
// Returns the world, the library's memory and its task manager, so that Phys_Init can run again.
void Phys_Shutdown();
// Advances the physics world to the given game time (milliseconds): a step of the time passed,
// clamped to 1..100 ms.
void Phys_RunToTime(int time);
// The time the physics world has been run to.
int Phys_GetTime();
