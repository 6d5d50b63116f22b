/*
 * Draws the zombies score column from the bottom up and registers the colours it uses.
 * CG_DrawZombieScoreboard enters through CG_ZmScoreboardDrawRows, which lists the clients, keeps
 * those on the local player's team and hands the y returned by one CG_ZmScoreboardDrawRow call on
 * to the next. A row draws its bar, then the score as text shrunk to fit. The number drawn comes
 * from cg_zmDisplayedScores, which moves a step towards the real score whenever a row is drawn, so
 * drawing a row also changes state.
 */
#include "cgame_mp/cg_scoreboard_zm.h"

#include <algorithm>
#include <cmath>

#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "universal/q_shared.h"

// Indexed by client number, not by local client, and zero at start, so a first score counts up
// from 0.
int32_t cg_zmDisplayedScores[CG_MAX_CLIENTS];

namespace {

constexpr int kImageTrackUi = 7;
constexpr float kBaseTextScale = 0.35f;
// Serves both as the step and as the floor of the shrinking loop in CG_ZmScoreboardDrawText.
constexpr float kScaleStep = 0.025f;
constexpr float kNoStyleBelow = 0.2f;
constexpr int kTextStyle = 3;

// Clients 0 to 2 have a bar of their own; any other number, negative ones included, shares the
// fourth.
const char *BarMaterialName(int clientNum)
{
    static const char *const names[] = {"scorebar_zom_1", "scorebar_zom_2", "scorebar_zom_3"};
    return clientNum >= 0 && clientNum < 3 ? names[clientNum] : "scorebar_zom_4";
}

// The dvar counts only in split-screen; a full-screen view, or a null dvar, gives 1.
float SplitScale(const dvar_t *dvar)
{
    return CL_IsSplitscreenActive() && dvar ? Dvar_GetFloat(dvar) : 1.0f;
}

// Writes four floats; a dvar that is not found gives opaque white, so the colour is always set.
void DvarColor(const char *name, float *colour)
{
    const dvar_t *dvar = CG_FindDvar(name);
    if (dvar) {
        Dvar_GetColor(dvar, colour);
        return;
    }
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
}

// The clients whose bars may show: every valid one below the client limit, in ascending order;
// an offline split-screen game shows only the local player.
int BuildRowList(const CgameGlobals *cgameGlob, int *rows)
{
    // This single entry is written without looking at infoValid, which is why
    // CG_ZmScoreboardDrawRows tests it again.
    if (CL_IsSplitscreenActive() && !Com_SessionMode_IsOnlineGame() && !Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK)) {
        rows[0] = cgameGlob->clientNum;
        return 1;
    }
    const dvar_t *maxClients = CG_FindDvar("com_maxclients");
    const int limit = maxClients ? Dvar_GetInt(maxClients) : CG_MAX_CLIENTS;
    int count = 0;
    // Both bounds are needed: rows and clientinfo are limited by CG_MAX_CLIENTS, while the dvar
    // may hold a larger number.
    for (int clientNum = 0; clientNum < CG_MAX_CLIENTS && clientNum < limit; ++clientNum) {
        if (cgameGlob->clientinfo[clientNum].infoValid)
            rows[count++] = clientNum;
    }
    return count;
}

} // namespace

// Moves the shown score one step towards score and returns it. A gap of 15 or less closes by 1 per
// call, a wider one by a fifth plus 1, cut to a whole number: from 0 to 100 the first step is 21,
// from 100 to 0 it is -19. An out-of-range client has no counter and gets score back unchanged.
int CG_ZmScoreboardGetDisplayedScore(int clientNum, int score)
{
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return score;
    int32_t &shown = cg_zmDisplayedScores[clientNum];
    // In 64 bits: a score from the server may lie anywhere in the int range.
    const int64_t d = static_cast<int64_t>(score) - shown;
    if (d == 0)
        return score;
    int64_t step;
    if (d >= 1 && d <= 15)
        step = 1;
    else if (d >= -15 && d <= -1)
        step = -1;
    else
        step = static_cast<int64_t>(static_cast<double>(d) * 0.2 + 1.0);
    // A step that would pass the target lands on it, so the cast back to 32 bits cannot overflow.
    const int64_t next = shown + step;
    shown = static_cast<int32_t>((d > 0 && next > score) || (d < 0 && next < score) ? score : next);
    return shown;
}

void CG_ZmScoreboardGetGamertagColor(const char *baseName, int clientNum, float *colour)
{
    char name[32];
    // The double modulo keeps the suffix in 0 to 3 for negative numbers too: 5 gives 1, and -1
    // gives 3.
    I_snprintf(name, sizeof(name), "%s_%i", baseName, ((clientNum % 4) + 4) % 4);
    DvarColor(name, colour);
}

void CG_ZmScoreboardDrawText(const Font *font, const char *text, int localClientNum, float x, float y, float w,
                             int horzAlign, int vertAlign, int align, float scale, int style, const float *colour,
                             float rowHeight)
{
    if (!text || !font)
        return;
    // w limits the text by lowering its scale, not by clipping it.
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    // A width from the menu file may be anything: the scale never shrinks to nothing.
    while (scale > kScaleStep && static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, scale)) > w)
        scale -= kScaleStep;
    // Small text loses its style: starting at 0.39, eight steps of 0.025 lead to 0.19, which is
    // below the 0.2 limit.
    if (scale < kNoStyleBelow)
        style = 0;
    // Measured again at the final scale, since alignment depends on the width really drawn. With w
    // 100 and a width of 40, align 1 shifts by 30 and align 2 by 56; other values stay at the left
    // edge.
    const float width = static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, scale));
    float offset = 0.0f;
    if (align == 1)
        offset = (w - width) * 0.5f;
    else if (align == 2)
        offset = w - width - 4.0f;
    // The dvar is a fraction of text height plus row height; 0 leaves the text at y.
    const float textOffset = cg_scoreboardTextOffset ? Dvar_GetFloat(cg_scoreboardTextOffset) : 0.0f;
    const float textY = y + textOffset * (static_cast<float>(R_TextHeight(font)) * scale + rowHeight);
    UI_DrawTextRounded(placement, text, 0x7FFFFFFF, font, x + offset, textY, horzAlign, vertAlign, scale, colour, style);
}

// Returns the y from which the caller places the next row up; a client that cannot be drawn
// returns y unchanged.
float CG_ZmScoreboardDrawRow(int localClientNum, int clientNum, const float *colour, const int32_t score, float x,
                             float y, float w, int horzAlign, int vertAlign, bool isLocalPlayer)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || clientNum < 0 || clientNum >= CG_MAX_CLIENTS || !cgameGlob->clientinfo[clientNum].infoValid)
        return y;
    const float k = SplitScale(cg_hudSplitscreenScoreboardScale);
    const float item = static_cast<float>(cg_scoreboardItemHeight ? Dvar_GetInt(cg_scoreboardItemHeight) : 0);
    // The local player's row is 3 units taller: an item height of 20 at scale 1 gives 29 against
    // 26.
    const float rowHeight = item * k + (isLocalPlayer ? 9.0f : 6.0f);
    // The local player's bar is slightly redder and more opaque: a transparency of 0.8 and a
    // colour alpha of 1 give 1.6, against 0.64 for the others.
    const float bar[4] = {colour[0] + (isLocalPlayer ? 0.05f : 0.0f), colour[1], colour[2],
                          CG_DvarFloat("cg_ScoresColor_TransparencyZombie", 0.8f) * (isLocalPlayer ? 2.0f : 0.8f) *
                              colour[3]};
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    UI_DrawHandlePic(placement, x, y, isLocalPlayer ? w : w - 20.0f, rowHeight, horzAlign, vertAlign, bar,
                     Material_Register(BarMaterialName(clientNum), kImageTrackUi, true, -1));
    const int fontStyle = cg_scoreboardFont ? Dvar_GetInt(cg_scoreboardFont) : 0;
    const Font *font = UI_GetFontHandle(placement, fontStyle, k * kBaseTextScale);
    float text[4];
    CG_ZmScoreboardGetGamertagColor("cg_ScoresColor_Gamertag", clientNum, text);
    // The row's alpha replaces the one from the gamertag dvar, so text and bar fade together.
    text[3] = colour[3];
    const float scale = isLocalPlayer ? k * kBaseTextScale + 0.04f : k * kBaseTextScale - 0.05f;
    // The counter advances here, so call this once per row drawn; the score of a player without a
    // row stands still.
    CG_ZmScoreboardDrawText(font, va("%i", CG_ZmScoreboardGetDisplayedScore(clientNum, score)), localClientNum,
                            x + 5.0f, y, w, horzAlign, vertAlign, 0, scale, kTextStyle, text, rowHeight);
    // The extra 3 cancels the taller local row, so both kinds return y minus the scaled item
    // height plus 3.
    return y - rowHeight + 9.0f + (isLocalPlayer ? 3.0f : 0.0f);
}

void CG_ZmScoreboardDrawRows(const rectDef_s *rect, int localClientNum, const float *colour)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!rect || !cgameGlob || !cgameGlob->nextSnap)
        return;
    const int localClient = cgameGlob->clientNum;
    if (localClient < 0 || localClient >= CG_MAX_CLIENTS)
        return;
    const int team = cgameGlob->clientinfo[localClient].team;
    int rows[CG_MAX_CLIENTS];
    // The list may be longer than the snapshot's client count; the entries with the highest client
    // numbers are then left out.
    const int listed = BuildRowList(cgameGlob, rows);
    // Only the entries written by this draw are walked, however many clients the snapshot counts.
    const int n = std::min(cgameGlob->nextSnap->numClients, listed);
    float y = rect->y;
    // Walked backwards while y decreases, so the lowest client number ends up at the top.
    for (int i = n - 1; i >= 0; --i) {
        const int clientNum = rows[i];
        const cg_client_info_t &ci = cgameGlob->clientinfo[clientNum];
        if (!ci.infoValid || ci.team != team)
            continue;
        float bar[4];
        DvarColor("cg_ScoresColor_Zombie", bar);
        bar[3] = colour[3];
        const bool isLocal = clientNum == localClient;
        // The 12 and 9 match the two row heights, which leaves 3 units between neighbours. With an
        // item height of 20, a row at 100 hands on 80; the next starts at 71 and is 26 tall, or at
        // 68 and 29 tall, ending at 97 either way.
        const float rowY = isLocal ? y - 12.0f : y - 9.0f;
        y = CG_ZmScoreboardDrawRow(localClientNum, clientNum, bar, ci.score, rect->x, rowY, rect->w,
                                   rect->horzAlign, rect->vertAlign, isLocal) -
            3.0f;
    }
}

int CG_DrawZombieScoreboard(int localClientNum, const rectDef_s *rect)
{
    // While paused no row is drawn, so the shown scores do not move either.
    if (CG_DvarInt("cl_paused", 0))
        return 0;
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CG_ZmScoreboardDrawRows(rect, localClientNum, kWhite);
    return 1;
}

void CG_ScoreboardRegisterDvars()
{
    CG_ScoreboardRegisterDvarsMP();
    Dvar_RegisterColor("cg_ScoresColor_Player", 0.76f, 0.78f, 0.1f, 1.0f, 0, "player color on scoreboard");
    Dvar_RegisterColor("cg_ScoresColor_Player_0", 0.49f, 0.49f, 0.1f, 1.0f, 0, "player color on scoreboard");
    Dvar_RegisterColor("cg_ScoresColor_Player_1", 0.44f, 0.2f, 0.22f, 1.0f, 0, "player color on scoreboard");
    Dvar_RegisterColor("cg_ScoresColor_Player_2", 0.16f, 0.72f, 0.28f, 1.0f, 0, "player color on scoreboard");
    Dvar_RegisterColor("cg_ScoresColor_Player_3", 0.16f, 0.25f, 0.18f, 1.0f, 0, "player color on scoreboard");
    Dvar_RegisterFloat("cg_ScoresColor_Transparency", 0.8f, 0.0f, 1.0f, 0, "Transparency of scoreboard");
    // Only red, green and blue matter to the rows, because CG_ZmScoreboardDrawRows overwrites the
    // alpha.
    Dvar_RegisterColor("cg_ScoresColor_Zombie", 0.21f, 0.0f, 0.0f, 1.0f, 0, "player color on scoreboard");
    Dvar_RegisterFloat("cg_ScoresColor_TransparencyZombie", 0.8f, 0.0f, 1.0f, 0, "Transparency of scoreboard");
    // The suffixes 0 to 3 must match the names CG_ZmScoreboardGetGamertagColor builds; a name that
    // is not found turns the text white.
    Dvar_RegisterColor("cg_ScoresColor_Gamertag_0", 1.0f, 1.0f, 1.0f, 1.0f, 0, "player gamertag color on scoreboard");
    Dvar_RegisterColor("cg_ScoresColor_Gamertag_1", 0.486f, 0.812f, 0.933f, 1.0f, 0,
                       "player gamertag color on scoreboard");
    Dvar_RegisterColor("cg_ScoresColor_Gamertag_2", 0.965f, 0.792f, 0.314f, 1.0f, 0,
                       "player gamertag color on scoreboard");
    Dvar_RegisterColor("cg_ScoresColor_Gamertag_3", 0.514f, 0.925f, 0.533f, 1.0f, 0,
                       "player gamertag color on scoreboard");
}
