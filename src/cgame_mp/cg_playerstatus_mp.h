#pragma once
// Owner-draw widgets of the local player's own state: the health bar with its damage trail, the
// health pulse panel, the low-health overlay, the sprint meter, the damage direction markers and
// the real-time clock.
struct rectDef_s;
struct Material;
struct Font;
struct player_state_t;
struct CgameGlobals;

float CG_GetHealthFraction(const player_state_t *ps);
void CG_DrawPlayerHealthBar(int localClientNum, const rectDef_s *rect, float *colour, const Material *material);
void CG_DrawHealthPulsePanel(int localClientNum, const rectDef_s *rect, const Material *material, float *colour);
void CG_DrawHealthOverlay(int localClientNum, const rectDef_s *rect, const Material *material, float *colour);
// Puts the low-health overlay back to its idle state (also when theater playback jumps in time).
void CG_ResetHealthOverlay(CgameGlobals *cgameGlob);
void CG_DrawSprintMeter(const Material *material, float *colour, const rectDef_s *rect, int localClientNum);
void CG_DrawSprintMeterBackground(const rectDef_s *rect, int localClientNum, const Material *material, float *colour);
// The stance widget's texts: the prone-blocked warning and, for three seconds after a stance
// change, the keys that reach the other stances.
void CG_DrawStanceText(const Font *font, int localClientNum, const rectDef_s *rect, float *colour, float textScale,
                       int textStyle);
// B of a marker: the angle from the view's yaw to the hit's, wrapped into [-180, 180).
float CG_DamageMarkerAngle(float viewYaw, float hitYaw);
void CG_DrawDamageDirectionMarkers(const float *colour, const rectDef_s *rect, int localClientNum,
                                   const Material *material);
// Clears every damage marker hit after time.
void CG_ClearDamageMarkersAfter(int localClientNum, int time);
void CG_DrawClock(const rectDef_s *secondRect, const rectDef_s *rect, int localClientNum, const float *colour);
// The HUD's health overlay back to none, and the burning state off.
void CG_ClearHealthOverlayState(int localClientNum);
