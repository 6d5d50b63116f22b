#pragma once
// Developer text in the top-right column: labelled value lines and the entity-count block of
// the server game's entities in use. Main thread.
struct ScreenPlacement;
struct Font;

// The value right-aligned at x minus labelWidth and, with `cg_drawFPSLabels`, the label
// left-aligned at x in label white; returns the height used (the taller text x 0.8).
float CG_DrawDebugInfoLine(int localClientNum, const ScreenPlacement *placement, float x, float y, float labelWidth,
                           const char *value, const char *label, const float *colour, const Font *font);
// The " Ent Count" line for count entities in use: shown when asked for (`g_listEntityCounts`,
// `cg_drawFPS`) or above 650, white up to 650, yellow to 725, red from 726; raises
// `g_maxEntsInSnapshot` to count as a high-water mark. With `g_listEntityCounts` also that mark
// (" Ent Count High", the same colours), at level 2 the client-only entities by kind, and the
// server's "ents in snapshot". Returns the height used.
float CG_DrawDebugEntityCount(int localClientNum, const ScreenPlacement *placement, float x, float y, int count);
// Server game entities in use: the handed-out slots less the free list.
int CG_CountServerEntitiesInUse();
// The debug-info column: the frame rate (with the free level and faction memory, the camera's
// exposure and focal length, the gathered brushes, the extra camera, the loaded gumps, the lobby's
// host and the entity-brush legend), the snapshot block, the entity count, the view position, the scripts' cull
// distance, the sun shadow's near sample size and the renderer's draw table, each when its dvar
// asks.
void CG_DrawDebugInfo(int localClientNum);
// The session's part of the host line: none unless the server runs or this machine hosts the
// lobby or the party; "" in system-link and offline sessions; none in private ones; else
// " nb(%i)" with the peer stack's start state.
const char *CG_GetSessionDebugText();
// Outside a game, with `cg_drawFPS` on and paths not being connected: the lobby's host name
// (`party_hostname`) labelled with the session's host slot, the online environment and the
// session text, and " host extra hack" while the client follows its party to a new host.
void CG_DrawHostInfo(int localClientNum);
// Unless paths are being connected: the build's changelist labelled " LOBBY" or " PARTY" in red for
// each of the two that is active, under the column drawn before it this frame.
void CG_DrawLobbyInfo(int localClientNum);
// Developer reports over the whole screen: the first effects profile that is on (fx_mark_profile,
// fx_profile, fx_priority_debug, fx_occlusion_query_profile), its lines 9 units apart from y 9;
// else the sound voices snd_drawInfo asks for (playing ones in the snd_drawSort order, then the
// free slots); else the script instances' variable counts
// (all with cg_drawScriptUsage, else those near their limits), the ragdoll statistics, the
// destructible the server damaged last and the glass renderer's debug text.
void CG_DrawFullScreenDebugOverlays(int localClientNum);
// The developer text and bars of the 2-D pass: `cg_drawrumbledebug` the motor values,
// `player_debugHealth` a health bar, `player_debugSprint` a sprint bar coloured by the sprint left or
// the cool-down still to run, `cg_drawBonesEntNum` the bone axes and indices of that entity's model.
void CG_DrawDebugOverlays(int localClientNum);
// The game version in the bottom-right corner, moved in by cg_drawVersionX and cg_drawVersionY,
// over its shadow.
void CG_DrawVersion(int localClientNum);
