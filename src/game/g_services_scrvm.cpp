#include "game/g_services_scrvm.h"

#include "clientscript/scr_stringlist.h"

level_locals_t level;
scr_const_t scr_const;

bool GScr_SetEntityFieldValue(unsigned int, int, unsigned int)
{
    return false;
}

void GScr_GetEntityFieldValue(unsigned int, int, unsigned int)
{
}

namespace {
struct ConstName {
    uint16_t scr_const_t::*field;
    const char *text;
};
const ConstName s_constNames[] = {
    {&scr_const_t::death, "death"},
    {&scr_const_t::disconnect, "disconnect"},
    {&scr_const_t::death_or_disconnect, "death_or_disconnect"},
    {&scr_const_t::free, "free"},
    {&scr_const_t::allies, "allies"},
    {&scr_const_t::axis, "axis"},
    {&scr_const_t::team3, "team3"},
    {&scr_const_t::team4, "team4"},
    {&scr_const_t::team5, "team5"},
    {&scr_const_t::team6, "team6"},
    {&scr_const_t::team7, "team7"},
    {&scr_const_t::team8, "team8"},
    {&scr_const_t::spectator, "spectator"},
    {&scr_const_t::none, "none"},
    {&scr_const_t::neutral, "neutral"},
};
} // namespace

void GScr_LoadConsts()
{
    for (const ConstName &c : s_constNames) {
        if (!(scr_const.*c.field))
            scr_const.*c.field = static_cast<uint16_t>(SL_GetString(c.text, 0));
    }
}

void GScr_FreeConsts()
{
    for (const ConstName &c : s_constNames) {
        if (scr_const.*c.field)
            SL_RemoveRefToString(scr_const.*c.field);
        scr_const.*c.field = 0;
    }
}
