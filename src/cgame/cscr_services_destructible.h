#pragma once
// What the client destructibles ask of the client scripts.

// Notifies "broken" on the client entity with the stage's text as its one argument when the
// client scripts run; a dedicated server loads no client scripts.
void CScr_DestructibleBrokenNotify(int localClientNum, int entityNum, const char *breakNotify);
