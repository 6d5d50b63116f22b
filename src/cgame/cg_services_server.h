#pragma once
// What the server's map spawn asks of the client game: the aim-assist dvars, which belong to
// the aim assist of the client game and are not registered before it exists.

void AimAssist_RegisterDvars();
