#pragma once
// The multiplayer HUD's text boxes that are not menu items: the chat lines, the vote box, the say
// box, the centre-printed message (owner draw 90) and the intermission view. Main thread.
#include <cstdint>

struct Font;
struct rectDef_s;

enum : int {
    CG_CENTER_PRINT_SIZE = 1024,
};

// The centre-printed message of a local client; the time 0 means none.
struct cg_center_print_t {
    int32_t time;
    char message[CG_CENTER_PRINT_SIZE];
    const char *shown; // the message while it shows; cleared with the time when it has faded
};
static_assert(sizeof(cg_center_print_t) == 1032);

// Registers the centre-print records with memory tracking.
void CG_RegisterDrawStatics();
cg_center_print_t *CG_GetCenterPrint(int localClientNum);
void CG_ClearCenterPrint(int localClientNum);
int CG_DrawCenterString(int localClientNum, const rectDef_s *rect, const Font *font, float scale, const float *colour,
                        int textStyle);
void CG_DrawVote(int localClientNum);
void CG_DrawChatMessages(int localClientNum);
void CG_DrawSay(int localClientNum);
void CG_DrawIntermission(int localClientNum);
bool CG_IsFollowing(int localClientNum);

// The frame's scoreboard, HUD-window and text-box steps of the 2-D pass: the intermission view
// when the snapshot is at intermission, else the HUD windows, the scoreboard's visibility, the
// vote, the chat lines and the say box.
void CG_DrawHudTextBoxes(int localClientNum);
