#pragma once
// What the shared game asks of the gamer profile: its class root. A dedicated server signs no
// profile in, so the root has no buffer and reads of it give -1.
struct cacRoot;

void GamerProfile_GetCACRoot(cacRoot *root, int controller);
