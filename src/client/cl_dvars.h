#pragma once
// The client's console variables, registered by the client start-up before the configuration
// files run. Each row's handle is the global named after the dvar.
#include "qcommon/dvar.h"

extern const dvar_t *killOnlyTrailFX;
extern const dvar_t *customGameMode;
extern const dvar_t *cl_maxppf;
extern const dvar_t *ui_custom_name;
extern const dvar_t *cl_splitscreenGamestateHack;
extern const dvar_t *cl_bspmismatchFatal;
extern const dvar_t *m_pitch;
extern const dvar_t *m_yaw;
extern const dvar_t *m_forward;
extern const dvar_t *m_side;
extern const dvar_t *m_filter;
extern const dvar_t *cl_mouseAccel;
extern const dvar_t *cl_freelook;
extern const dvar_t *cl_motdString;
extern const dvar_t *cl_ingame;
extern const dvar_t *password;
extern const dvar_t *mortarStrikesLeft;
extern const dvar_t *player_name;
extern const dvar_t *rate;
extern const dvar_t *systemlink;
extern const dvar_t *cl_debugMessageKey;
extern const dvar_t *cl_profileTextHeight;
extern const dvar_t *cl_profileTextY;
extern const dvar_t *cl_playerRank;
extern const dvar_t *cl_playerPrestige;
extern const dvar_t *cl_voice;
extern const dvar_t *xenon_maxVoicePacketsPerSec;
extern const dvar_t *xenon_maxVoicePacketsPerSecForServer;
extern const dvar_t *cl_timeout;
extern const dvar_t *cl_connectTimeout;
extern const dvar_t *cl_connectionAttempts;
extern const dvar_t *doublescreen;
extern const dvar_t *splitscreen;
extern const dvar_t *splitscreen_playerCount;
// The share of the display width and height that lies inside the safe area.
extern const dvar_t *safeArea_horizontal;
extern const dvar_t *safeArea_vertical;

// Registers (or finds) every row.
void CL_RegisterClientDvars();
