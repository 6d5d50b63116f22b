#pragma once
// The zombies HUD's score column: a bar for each player of the local player's side with the
// player's points counting towards their current value, drawn by owner draw 288; and the
// scoreboard colour dvars of a zombies session. Main thread.
#include <cstdint>

#include "cgame/cg_local.h"

struct rectDef_s;
struct Font;

// The score each client's bar shows now; kept for the whole run.
extern int32_t cg_zmDisplayedScores[CG_MAX_CLIENTS];

int CG_DrawZombieScoreboard(int localClientNum, const rectDef_s *rect);
void CG_ZmScoreboardDrawRows(const rectDef_s *rect, int localClientNum, const float *colour);
float CG_ZmScoreboardDrawRow(int localClientNum, int clientNum, const float *colour, const int32_t score, float x,
                             float y, float w, int horzAlign, int vertAlign, bool isLocalPlayer);
void CG_ZmScoreboardDrawText(const Font *font, const char *text, int localClientNum, float x, float y, float w,
                             int horzAlign, int vertAlign, int align, float scale, int style, const float *colour,
                             float rowHeight);
int CG_ZmScoreboardGetDisplayedScore(int clientNum, int score);
void CG_ZmScoreboardGetGamertagColor(const char *baseName, int clientNum, float *colour);
void CG_ScoreboardRegisterDvars();
