#pragma once
// What the "loadzone" command asks of the client: the dedicated server has no local client whose
// weapons a reload could disturb.

// The client game's weapons are not to be reloaded now.
bool CL_ShouldSkipWeaponReload();
