/*
 * Answers client script calls that animate or show menus, measure animations, place 3-D UI windows
 * and ask about cinematics. Handlers read their arguments from the script stack by index and push
 * at most one result. The only state kept here is the table of window rectangles, which holds what
 * scripts asked for even while the renderer's 3-D UI is not set up.
 */
#include "cgame/cscr_uihooks.h"

#include <cmath>

#include "cgame/cscr_methods.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/com_print.h"
#include "ui/ui_frame.h"
#include "ui/ui_menu_def.h"
#include "ui/ui_menus.h"
#include "xanim/xanim.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
// A mask for the window's dynamic flags, not a bit number.
constexpr uint32_t kWindowVisible = 4;
constexpr int kCinematicChannel = 16;

// All zero until a script sets a window.
CScrUi3dWindow s_ui3dWindows[CSCR_UI3D_WINDOWS];

} // namespace

// The index is not checked here, so the caller must keep it in range. The reference shows later
// changes to that window.
const CScrUi3dWindow &CScr_GetUi3dWindow(int window)
{
    return s_ui3dWindows[window];
}

void CScr_AnimateUI()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const char *menuName = Scr_GetString(kInst, 1);
    const char *itemName = Scr_GetString(kInst, 2);
    const char *stateName = Scr_GetString(kInst, 3);
    const int milliseconds = Scr_GetInt(kInst, 4);
    // The menu runtime's one context holds the in-game and the HUD menus.
    UiContext *dc = UI_GetContext(localClientNum);
    // An unknown menu name is ignored without a script error.
    if (dc && Menus_FindByName(dc, menuName))
        UI_AnimateMenuItems(localClientNum, dc, menuName, itemName, stateName, milliseconds, false);
}

void CScr_ShowUI()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const char *menuName = Scr_GetString(kInst, 1);
    const bool show = Scr_GetInt(kInst, 2) != 0;
    UiContext *dc = UI_GetContext(localClientNum);
    MenuDef *menu = dc ? Menus_FindByName(dc, menuName) : nullptr;
    if (!menu)
        return;
    // Changes the one bit and leaves the window's other flags as they are.
    if (show)
        menu->window.dynamicFlags[0] |= kWindowVisible;
    else
        menu->window.dynamicFlags[0] &= ~kWindowVisible;
}

void CScr_GetAnimLength()
{
    const unsigned int value = Scr_GetAnim(kInst, 0);
    // The value packs two numbers: the tree in the upper 16 bits and the animation in the lower.
    // 0x00020005 is animation 5 of tree 2.
    const XAnim_s *anims = Scr_GetAnimsClient(kInst, value >> 16);
    const unsigned int anim = value & 0xFFFF;
    // The index must be inside the tree before the leaf test and the length lookup use it.
    if (!anims || anim >= anims->size) {
        Scr_ParamError(kInst, 0, "animation is not in a client animation tree");
        return;
    }
    if (!XAnimIsLeaf(anims, anim)) {
        Scr_ParamError(kInst, 0, "non-primitive animation has no concept of length");
        return;
    }
    Scr_AddFloat(kInst, XAnimGetLength(anims, anim));
}

void CScr_UI3DSetWindow()
{
    const int window = Scr_GetInt(kInst, 0);
    const float rect[4] = {Scr_GetFloat(kInst, 1), Scr_GetFloat(kInst, 2), Scr_GetFloat(kInst, 3),
                           Scr_GetFloat(kInst, 4)};
    if (window < 0 || window >= CSCR_UI3D_WINDOWS) {
        Scr_ParamErrorf(kInst, 0, "ui3d window %d is not 0..%d", window, CSCR_UI3D_WINDOWS - 1);
        return;
    }
    // All four numbers are checked before any is stored, so a refused call leaves the old
    // rectangle whole.
    for (const float value : rect) {
        if (!std::isfinite(value)) {
            Scr_Error(kInst, "ui3dsetwindow: the rectangle must be finite numbers", false);
            return;
        }
    }
    s_ui3dWindows[window] = {rect[0], rect[1], rect[2], rect[3]};
    // Before the 3-D UI is initialized the rectangle is only remembered in the table.
    if (g_ui3dStatus.initialized)
        R_UI3D_SetupTextureWindow(window, rect[0], rect[1], rect[2], rect[3]);
}

void CScr_PlayBink()
{
    Com_Printf(kCinematicChannel, "DEBUG: Cinematic disabled\n");
}

// Whole seconds: the milliseconds divided by 1000, rounded down.
void CScr_GetBinkLength()
{
    const int id = Scr_GetInt(kInst, 0);
    // Divided as integers before the cast, so 2999 milliseconds give 2.0.
    Scr_AddFloat(kInst, static_cast<float>(R_Cinematic_GetLength(static_cast<uint32_t>(id)) / 1000));
}

void CScr_IsBinkFinished()
{
    const int id = Scr_GetInt(kInst, 0);
    Scr_AddBool(kInst, !R_Cinematic_IsInProgress(static_cast<uint32_t>(id)));
}
