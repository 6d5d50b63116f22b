#pragma once
#include <cstdint>
// The client game's 2-D pass of a frame in its fixed order: overlays, the view-model debug text,
// the intermission, compass markers, weapon screens, the crosshair, names, HUD windows, HUD
// elements and menus, the scoreboard and chat boxes, indicators, blur, graphs, developer text and
// the mini console. Main thread.

void CG_DrawScreen2D(int localClientNum);
// The text `debugOverlay` 1 shows in place of the pass (limited to 2048 characters with the nul).
void CG_GetViewModelDebugText(int localClientNum, char *out, int size);

// Water running down the screen, as the server's drop command set it (the count, and the times the
// drops fade in from and fade out after): queues at most 50 drops as camera-facing sprites in front
// of the view, unless the view is third person or the droplet material is missing.
void CG_AddWaterScreenDrops(int localClientNum);

// The client game's additions to the frame's scene: the HUD's waypoint records for the renderer
// while the HUD is drawable, then the water drops.
void CG_GenerateSceneVerts(int localClientNum);
// The rope meshes of the scene: the renderer's listed ropes tessellated for the client's view
// into code-mesh vertices, one code-mesh draw surface each. The renderer calls it while it
// builds the camera's scene, once its stages are set up; nothing unless it draws a world.
void CG_GenerateSceneCodeMeshes(int localClientNum);

// The tracer beams of the local entities, for the frame's scene.
void CG_AddSceneTracerBeams(int localClientNum);

struct snapshot_t;
// The snapshot's view follows a player (the spectator's or the kill camera's) and that player is
// clientNum.
bool CG_IsFollowingClient(const snapshot_t *snap, int clientNum);

struct ScreenPlacement;
// A real-pixel width on the horizontal axis as the HUD's virtual measure that vertical sizes
// use: x over the real-to-virtual x scale and the placement's scale factor, times the vertical
// real-to-virtual scale.
float CG_VirtualWidthFromReal(const ScreenPlacement *placement, float x);

// The time the voice menu opened (0 while closed); the pass closes it 2500 ms after.
void CG_SetVoiceMenuOpenTime(int localClientNum, int time);
int CG_GetVoiceMenuOpenTime(int localClientNum);

struct user_cmd_t;
// The HUD window groups a change between the two newest user commands shows, one bit per
// notify kind: weapon info (1) for button 31, or buttons 26/27 outside a turret (eFlags bits 8/9);
// the off-hand group (5) for buttons 16/17; stance (4) for buttons 19, 22 or 23 changed or held;
// the compass (3) for any change but of buttons 8, 9 and 12.
uint32_t CG_ButtonNotificationKinds(const user_cmd_t &previous, const user_cmd_t &current, uint32_t eFlags);
// From the HUD windows' update: shows the groups the newest user command asks for.
void CG_UpdateButtonNotifications(int localClientNum);
