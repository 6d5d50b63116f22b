#pragma once
// What the common restart asks of the breakable glass before it exists.

// Releases the client glass memory; none is held while no client game runs.
void GlassCl_Shutdown();
