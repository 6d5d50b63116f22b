/*
 * Interns a fixed set of words as script strings and keeps their handles in scr_const, where game
 * code can compare handles instead of text. Two tables pair a scr_const_t field with its word, and
 * one pair of templates loads or frees either table. The base words and the game words have
 * separate load and free calls, so one set can be released while the other stays.
 */
#include "game/g_services_scrvm.h"

#include "clientscript/scr_stringlist.h"

// Shared by the whole game. A field is 0 while its word is not interned, which is the state the
// load and free passes test for.
scr_const_t scr_const;

namespace {
// Names a field by member pointer, so one loop can fill fields of scr_const whatever their order
// in the struct.
struct ConstName {
    uint16_t scr_const_t::*field;
    const char *text;
};
// The base words, loaded by GScr_LoadConsts. A new word needs a uint16_t field in scr_const_t and
// a row in just one of the two tables.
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

// The words of the game's start and frame; interned with the game.
const ConstName s_gameConstNames[] = {
    {&scr_const_t::noclass, "noclass"},
    {&scr_const_t::tempEntity, "tempEntity"},
    {&scr_const_t::script_model, "script_model"},
    {&scr_const_t::worldspawn, "worldspawn"},
    {&scr_const_t::trigger, "trigger"},
    {&scr_const_t::weapon_change, "weapon_change"},
    {&scr_const_t::weapon_change_complete, "weapon_change_complete"},
    {&scr_const_t::weapon_raising, "weapon_raising"},
    {&scr_const_t::begin_firing, "begin_firing"},
    {&scr_const_t::end_firing, "end_firing"},
    {&scr_const_t::night_vision_on, "night_vision_on"},
    {&scr_const_t::night_vision_off, "night_vision_off"},
    {&scr_const_t::dtp_start, "dtp_start"},
    {&scr_const_t::dtp_end, "dtp_end"},
    {&scr_const_t::sprint_begin, "sprint_begin"},
    {&scr_const_t::sprint_end, "sprint_end"},
    {&scr_const_t::jumpcut, "jumpcut"},
    {&scr_const_t::damage, "damage"},
    {&scr_const_t::trigger_damage, "trigger_damage"},
    {&scr_const_t::trigger_use, "trigger_use"},
    {&scr_const_t::stationary, "stationary"},
    {&scr_const_t::player, "player"},
    {&scr_const_t::script_brushmodel, "script_brushmodel"},
    {&scr_const_t::top, "top"},
    {&scr_const_t::direct, "direct"},
};
} // namespace

// The array is taken by reference so that N comes from the table itself; adding a row needs no
// count to be changed.
template <size_t N> void GScr_LoadConstNames(const ConstName (&names)[N])
{
    for (const ConstName &c : names) {
        // A field already set is skipped. Loading twice therefore takes one reference per word,
        // which matches the single release in GScr_FreeConstNames.
        if (!(scr_const.*c.field))
            scr_const.*c.field = static_cast<uint16_t>(SL_GetString(c.text, 0));
    }
}

template <size_t N> void GScr_FreeConstNames(const ConstName (&names)[N])
{
    for (const ConstName &c : names) {
        // Handle 0 holds no reference, so freeing before a load, or twice in a row, releases
        // nothing.
        if (scr_const.*c.field)
            SL_RemoveRefToString(scr_const.*c.field);
        // Back to 0 so that the next load interns the word again rather than keeping a released
        // handle.
        scr_const.*c.field = 0;
    }
}

void GScr_LoadConsts()
{
    GScr_LoadConstNames(s_constNames);
}

void GScr_FreeConsts()
{
    GScr_FreeConstNames(s_constNames);
}

// Touches the second table alone; the words from GScr_LoadConsts are unaffected.
void GScr_LoadGameConsts()
{
    GScr_LoadConstNames(s_gameConstNames);
}

void GScr_FreeGameConsts()
{
    GScr_FreeConstNames(s_gameConstNames);
}
