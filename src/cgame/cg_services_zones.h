#pragma once
// What the "loadzone" command asks of the client game: the dedicated server has no client game,
// so no weapon is loaded to reload.

void CG_ReloadWeapons();
