#pragma once
// What the client fields ask of the client game before it exists: its effects-editing mode, during
// which client fields are neither registered, read nor written.

// True when the dvar createfx is set and not "0".
bool CG_IsCreateFxEnabled();

struct ClientFieldChange;

// Hands a changed client field to its client script callback; no client script runs here.
void CG_ClientFieldScriptCallback(const ClientFieldChange *change);
