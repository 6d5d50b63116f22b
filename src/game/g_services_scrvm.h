#pragma once
// What the script virtual machine needs of the server game: the native field accessors of
// script objects (the entity field table of the spawn code) and the constant strings the game
// interns at start. The level record (its time and initialising flag) is the game's own.
#include <cstdint>

#include "game/g_local.h"

// Script writes and reads of an object's native fields (class 0 entity, 1 HUD element, 2 path
// node, 3 vehicle node); false when the write is not handled.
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
    uint16_t noclass;
    uint16_t tempEntity;
    uint16_t script_model;
    uint16_t worldspawn;
    uint16_t trigger;
    uint16_t weapon_change;
    uint16_t weapon_change_complete;
    uint16_t weapon_raising;
    uint16_t begin_firing;
    uint16_t end_firing;
    uint16_t night_vision_on;
    uint16_t night_vision_off;
    uint16_t dtp_start;
    uint16_t dtp_end;
    uint16_t sprint_begin;
    uint16_t sprint_end;
    uint16_t jumpcut;
    uint16_t damage;
    uint16_t trigger_damage;
    uint16_t trigger_use;
    uint16_t stationary;
    uint16_t player;
    uint16_t script_brushmodel;
    uint16_t top;
    uint16_t direct;
};
extern scr_const_t scr_const;

// Interns the constant strings (game start).
void GScr_LoadConsts();
// Releases them (game end).
void GScr_FreeConsts();
// The words of the game's own start and frame, interned and released with the game.
void GScr_LoadGameConsts();
void GScr_FreeGameConsts();
