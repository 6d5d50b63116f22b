/*
 * Draws the multiplayer HUD text that is not a menu item and keeps one centre-print record per
 * local client. CG_DrawHudTextBoxes is the frame's entry point and picks either the intermission
 * path or the normal run of vote, chat and say box. Centre-printed text has its own owner-draw
 * call, which reads the record through CG_GetCenterPrint. Chat lines and centre prints expire
 * while they are being drawn, so skipping a draw step also stops its expiry.
 */
#include "cgame_mp/cg_chat_mp.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_hud_fades.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "client/cl_scrplace.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "ui/ui_values.h"
#include "ui/ui_active.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "ui/ui_text.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

namespace {

constexpr int kTrackHud = 11;
constexpr int kCenterFadeMsec = 100;
// Tied to the factor 0.005 in CG_DrawChatMessages, which is 1 / 200: change both together or the
// fade jumps.
constexpr int kChatFadeMsec = 200;
constexpr int kPmIntermission = 6;
constexpr int kObjectiveInfoNotify = 6;
// Three bits, 0x02, 0x08 and 0x10; one of them set is enough to count as following.
constexpr uint32_t kOtherFlagsFollowing = 0x1a;
constexpr int kKeyNameSize = 256;

cg_center_print_t s_centerPrint[MAX_LOCAL_CLIENTS];

struct TextSize {
    float lineHeight;
    int style;
    float scale;
};

// Picks line height, font style and scale by the height of the view: 480 gets 12-unit lines, 720
// gets 16-unit lines.
TextSize TextSizeFor(const CgameStatic *cgs)
{
    if (cgs->viewHeight <= 600)
        return {12.0f, 1, 0.225f};
    return {16.0f, 0, 0.275f};
}

void Position(const dvar_t *dvar, float *xy)
{
    xy[0] = xy[1] = 0.0f;
    if (dvar)
        Dvar_GetVec2(dvar, xy);
}

// The names of the keys bound to a command, or the command itself when no key is bound.
const char *KeyBindingName(int localClientNum, const char *command, char *buffer, int size)
{
    if (UI_GetKeyBindingName(localClientNum, command, buffer, size) <= 0)
        I_strlcpy(buffer, command, size);
    return buffer;
}

void DrawLine(int localClientNum, const char *text, const Font *font, float x, float y, const TextSize &size,
              const float *colour)
{
    UI_DrawTextRounded(ScrPlace_GetView(localClientNum), text, 0x7FFFFFFF, font, x, y, 0, 0, size.scale, colour, size.style);
}

} // namespace

void CG_RegisterDrawStatics()
{
    track_static_alloc(s_centerPrint, sizeof(s_centerPrint), "s_centerPrint", kTrackHud);
    CG_RegisterScreenBlurStatic();
}

// Null for an index outside the local clients, so callers test the result and need no range check
// of their own.
cg_center_print_t *CG_GetCenterPrint(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS ? &s_centerPrint[localClientNum] : nullptr;
}

void CG_ClearCenterPrint(int localClientNum)
{
    if (cg_center_print_t *print = CG_GetCenterPrint(localClientNum))
        print->time = 0;
}

int CG_DrawCenterString(int localClientNum, const rectDef_s *rect, const Font *font, float scale, const float *colour,
                        int textStyle)
{
    cg_center_print_t *print = CG_GetCenterPrint(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!print || !cgameGlob || !rect || !font || !colour)
        return 0;
    const int now = cgameGlob->time;
    // A message from before a time reset (a map restart) is dropped.
    if (print->time > now) {
        print->time = 0;
        return 0;
    }
    if (!print->time)
        return 0;
    const dvar_t *centerTime = CG_FindDvar("cg_centertime");
    const float seconds = centerTime ? Dvar_GetFloat(centerTime) : 0.0f;
    const float *fade = CG_FadeOutColor(now, print->time, static_cast<int>(seconds * 1000.0f), kCenterFadeMsec);
    // No colour back means the message has run its time. The record is cleared so that later
    // frames stop at the time test above.
    if (!fade) {
        print->time = 0;
        print->shown = nullptr;
        return 0;
    }
    print->shown = print->message;
    const float drawColour[4] = {colour[0] * fade[0], colour[1] * fade[1], colour[2] * fade[2], colour[3] * fade[3]};
    // rect->x is the centre line, not the left edge: text 101 wide starts 51 to the left of it.
    const float width = static_cast<float>(UI_TextWidth(localClientNum, print->message, 0, font, scale));
    UI_DrawTextRounded(ScrPlace_GetView(localClientNum), print->message, 0x7FFFFFFF, font, rect->x - std::round(width * 0.5f),
                rect->y, rect->horzAlign, rect->vertAlign, scale, drawColour, textStyle);
    return 1;
}

void CG_DrawVote(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgameGlob || !cgs || !cgs->vote.time || !cgameGlob->nextSnap)
        return;
    const TextSize size = TextSizeFor(cgs);
    const Font *font = UI_GetFontHandle(ScrPlace_GetView(localClientNum), size.style, size.scale);
    if (!font)
        return;
    float pos[2];
    Position(cg_hudVotePosition, pos);
    pos[1] += size.lineHeight;
    char yesKey[kKeyNameSize];
    char noKey[kKeyNameSize];
    KeyBindingName(localClientNum, "vote yes", yesKey, sizeof(yesKey));
    KeyBindingName(localClientNum, "vote no", noKey, sizeof(noKey));
    // vote.time is when the vote ends: 12999 ms left shows as 12, and a vote past its end shows 0,
    // not a negative count.
    const int left = cgs->vote.time - cgameGlob->time;
    const int seconds = left > 0 ? left / 1000 : 0;
    static const float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    DrawLine(localClientNum, va("%s(%i):%s", UI_TranslateString("CGAME_VOTE"), seconds, cgs->vote.text), font, pos[0],
             pos[1], size, kYellow);
    const char *yes = UI_TranslateString("CGAME_YES");
    const char *no = UI_TranslateString("CGAME_NO");
    // Once EF_VOTED is set the key hints are dropped and only the counts remain.
    const char *counts =
        (static_cast<uint32_t>(cgameGlob->nextSnap->ps.eFlags) & EF_VOTED)
            ? va("%s:%i, %s:%i", yes, cgs->vote.yes, no, cgs->vote.no)
            : va("%s(%s):%i, %s(%s):%i", yes, yesKey, cgs->vote.yes, no, noKey, cgs->vote.no);
    DrawLine(localClientNum, counts, font, pos[0], pos[1] + size.lineHeight, size, kYellow);
}

void CG_DrawChatMessages(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const int height = Dvar_GetIntOr(cg_chatHeight, 0);
    // The ring's size is the line count; a count outside it draws and expires nothing.
    if (!cgameGlob || !cgs || height <= 0 || height > CG_CHAT_LINES)
        return;
    float pos[2];
    Position(CG_IsPopupMenuActive(localClientNum) ? cg_hudChatIntermissionPosition : cg_hudChatPosition, pos);
    // Equal positions mean nothing is left to show; a negative one would give a negative slot
    // below.
    if (cgs->teamChatPos == cgs->teamLastChatPos || cgs->teamLastChatPos < 0)
        return;
    const int now = cgameGlob->time;
    const int chatTime = Dvar_GetIntOr(cg_chatTime, 0);
    // Retires at most one line per call, the oldest; the weight test hides other overdue lines
    // until their turn. Being ahead of the font lookup, it ages lines even when no font is found.
    if (now - cgs->teamChatMsgTimes[cgs->teamLastChatPos % height] > chatTime)
        ++cgs->teamLastChatPos;
    const TextSize size = TextSizeFor(cgs);
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const Font *font = UI_GetFontHandle(placement, size.style, size.scale);
    if (!font)
        return;
    for (int i = cgs->teamChatPos - 1; i >= cgs->teamLastChatPos; --i) {
        const int line = i % height;
        const int remaining = chatTime - (now - cgs->teamChatMsgTimes[line]);
        // Full weight until 200 ms remain, then linear: 100 ms left gives 0.5. An expired line
        // reaches zero or less and is skipped.
        const float weight = remaining > kChatFadeMsec ? 1.0f : static_cast<float>(remaining) * 0.005f;
        if (weight <= 0.0f)
            continue;
        // The newest line lies just above the dvar's position and older ones stack upward.
        const float y = pos[1] - static_cast<float>(cgs->teamChatPos - i) * size.lineHeight;
        const char *text = cgs->teamChatMsgs[line];
        const float width = static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, size.scale));
        const float back[4] = {0.25f, 0.25f, 0.25f, weight * 0.4f};
        UI_FillRect(placement, pos[0], y, width + 16.0f, size.lineHeight, 0, 0, back);
        const float fore[4] = {0.8f, 0.8f, 0.8f, weight * 0.8f};
        DrawLine(localClientNum, text, font, pos[0] + 8.0f, y + size.lineHeight - 1.0f, size, fore);
    }
}

void CG_DrawSay(int localClientNum)
{
    float pos[2];
    Position(cg_hudSayPosition, pos);
    CL_DrawChatLine(localClientNum, static_cast<int>(pos[0]), static_cast<int>(pos[1] + 24.0f));
}

void CG_DrawIntermission(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    // Stamped with the current time on each call, so this notice's age stays at zero during
    // intermission.
    cgameGlob->menuNotifyTime[kObjectiveInfoNotify] = cgameGlob->time;
    // An active popup is left alone. Otherwise the menus are closed before the scoreboard is
    // opened, as closing them afterwards would take it down too.
    if (Com_SessionMode_IsZombiesGame() && !CG_IsPopupMenuActive(localClientNum)) {
        UI_CloseAllMenus(localClientNum);
        cgameGlob->selectedGamerIndex = 0;
        UI_SetActiveMenu(localClientNum, SCOREBOARD_MENU);
    }
    CG_UpdateScoreboard(localClientNum);
    CG_DrawChatMessages(localClientNum);
    CG_DrawSay(localClientNum);
}

// Kill cams and zombies games do not count, even when the flag bits are set.
bool CG_IsFollowing(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && cgameGlob->nextSnap &&
           (static_cast<uint32_t>(cgameGlob->nextSnap->ps.otherFlags) & kOtherFlagsFollowing) &&
           !cgameGlob->inKillCam && !Com_SessionMode_IsZombiesGame();
}

void CG_DrawHudTextBoxes(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    if (cgameGlob->nextSnap->ps.pm_type == kPmIntermission) {
        CG_DrawIntermission(localClientNum);
        // CG_DrawIntermission has already run the scoreboard, chat and say steps; falling through
        // would run them twice and add the vote.
        return;
    }
    CG_UpdateHudWindows(localClientNum);
    CG_UpdateScoreboard(localClientNum);
    CG_DrawVote(localClientNum);
    CG_DrawChatMessages(localClientNum);
    CG_DrawSay(localClientNum);
}

void TRACK_cgame()
{
    track_set_source_label("cg_draw");
    CG_RegisterDrawStatics();
    CG_RegisterMemoryTracking();
}
