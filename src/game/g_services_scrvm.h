#pragma once
// What the script virtual machine needs of the server game before it exists: the level record's
// time and initialising flag, the native field accessors of script entities, and the constant
// strings the game interns at start.
#include <cstdint>

struct level_locals_t {
    int time; // milliseconds of game time
    int initializing;
};
extern level_locals_t level;

// Native entity fields: no game entity exists, so no field is handled and none gives a value.
bool GScr_SetEntityFieldValue(unsigned int classnum, int entnum, unsigned int offset);
void GScr_GetEntityFieldValue(unsigned int classnum, int entnum, unsigned int offset);

struct scr_const_t {
    uint16_t death;
    uint16_t disconnect;
    uint16_t death_or_disconnect;
    uint16_t free;
    uint16_t allies;
    uint16_t axis;
    uint16_t team3;
    uint16_t team4;
    uint16_t team5;
    uint16_t team6;
    uint16_t team7;
    uint16_t team8;
    uint16_t spectator;
    uint16_t none;
    uint16_t neutral;
};
extern scr_const_t scr_const;

// Interns the constant strings (game start).
void GScr_LoadConsts();
// Releases them (game end).
void GScr_FreeConsts();
