#pragma once
// What the start-up asks of the reliable out-of-band messages before they exist.

// Clears the reliable-message records of every destination and registers their dvars.
void ReliableMsg_Init();
