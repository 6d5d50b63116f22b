#pragma once
// What the client game's UI start asks of the breakable glass.

// Sets up the client glass memory.
void GlassCl_Init();
