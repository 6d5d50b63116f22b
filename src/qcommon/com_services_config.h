#pragma once
// What quitting and the common restart ask of the model-instance registry before it exists.

// Clears the registry's initialised mark (no instance is ever allocated here).
void Com_ShutdownDObj();
void Com_InitDObj();
