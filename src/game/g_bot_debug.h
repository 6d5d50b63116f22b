#pragma once
// Developer drawings of the bots: paths, goals, node claims, dangerous nodes and view cones in
// the world, chosen by the bot debug dvars. Nothing here changes what a bot does.

// Once per server frame from the game frame; nothing during a host migration.
void Bot_DrawDebug();
void Bot_DrawPaths();
void Bot_DrawNodeClaims();
void Bot_DrawThreatDebug();
void Bot_DrawDanger();
// The colour of a pulse between two colours at the level time: p = |sin(q * 0.1)|, q = time / 50.
void Bot_PulseColor(const float *first, const float *second, float *out);
// bot_Debug's text overlay of one bot's state at (bot_DebugX, bot_DebugY): drawn by the client
// game's debug drawing.
struct ScreenPlacement;
void Bot_DrawDebugOverlay(int localClientNum, const ScreenPlacement *placement);
// The weapon's sight range: its minimum damage range scaled by its attachments.
float Bot_GetSightRange(const struct bot_t *bot);
