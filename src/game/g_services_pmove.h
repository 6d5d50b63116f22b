#pragma once
// What player movement asks of the server game before the client think exists: the server's row
// of the movement callbacks (its trace is the game's capsule trace through the world and the
// linked entities). No vehicle, turret or mover exists.

// Fills row 1 of pmoveHandlers with the server's callbacks (at game start).
void G_InitPmoveHandlers();
