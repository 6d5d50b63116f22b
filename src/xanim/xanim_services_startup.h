#pragma once
// What the start-up asks of the animation system before it exists.

// Re-initialises the animation free lists; interns the animation system's script string.
void XAnim_Init();
void XAnim_InitStrings();
