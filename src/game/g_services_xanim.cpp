/*
 * Interns the jump-cut note name and hands out its handle.
 */
#include "game/g_services_xanim.h"

#include <cstdint>

#include "clientscript/scr_stringlist.h"

// A reference of its own, separate from scr_const's field for the same word.
static uint16_t s_jumpcut;

unsigned int GScr_GetJumpcutConst()
{
    return s_jumpcut;
}

void GScr_LoadAnimConsts()
{
    // Loading again takes no second reference.
    if (!s_jumpcut)
        s_jumpcut = static_cast<uint16_t>(SL_GetString("jumpcut", 0));
}

void GScr_FreeAnimConsts()
{
    if (s_jumpcut)
        SL_RemoveRefToString(s_jumpcut);
    s_jumpcut = 0;
}
