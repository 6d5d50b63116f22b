#pragma once
// The server game's ten builtin tables and the two lookups through which the script linker
// resolves builtin names, with the self checks that method handlers share.
#include <cstdint>
#include <span>

#include "clientscript/scr_builtin_table.h"
#include "clientscript/scr_vm.h"
#include "game/g_local.h"

// The handler of a builtin function by its exact name, or null: the MP functions, then the
// common functions. On success the name pointer becomes the table's own text and the type and
// argument bounds are filled.
BuiltinFunction GScr_GetFunction(const char **pName, int *type, int *minArgs, int *maxArgs);
BuiltinFunction GScr_GetCommonFunction(const char **pName, int *type, int *minArgs, int *maxArgs);

// The handler of a builtin method: the type is set to 0 first, then the player, mover, vehicle,
// HUD-element, helicopter, actor, common and MP method tables are searched in that order. The
// first six report no type, so their rows count as callable anywhere.
// Registers the vehicle method table with memory tracking (a start-up step of the game's statics).
void GScr_RegisterVehicleMethodStorage();
BuiltinMethod Scr_GetMethod(const char **pName, int *type, int *minArgs, int *maxArgs);
BuiltinMethod Player_GetMethod(const char **pName, int *minArgs, int *maxArgs);
BuiltinMethod ScriptMover_GetMethod(const char **pName, int *minArgs, int *maxArgs);
BuiltinMethod Vehicle_GetMethod(const char **pName, int *minArgs, int *maxArgs);
BuiltinMethod HudElem_GetMethod(const char **pName, int *minArgs, int *maxArgs);
BuiltinMethod Helicopter_GetMethod(const char **pName, int *minArgs, int *maxArgs);
BuiltinMethod Actor_GetMethod(const char **pName, int *minArgs, int *maxArgs);
BuiltinMethod GScr_GetCommonMethod(const char **pName, int *type, int *minArgs, int *maxArgs);
BuiltinMethod GScr_GetMPMethod(const char **pName, int *type, int *minArgs, int *maxArgs);

// The ten tables in search order (functions first, then methods).
enum : int { BUILTIN_TABLE_COUNT = 10, BUILTIN_FIRST_METHOD_TABLE = 2 };
std::span<const BuiltinDef> GScr_GetBuiltinTable(int table);

// Self checks of method handlers: the game entity of a reference of class entity (else the self
// error "not an entity"); a player method's self must also have a game client.
game_entity_t *GScr_GetEntityForMethod(scr_entref_t entref);
game_entity_t *GScr_GetPlayerEntityForMethod(scr_entref_t entref);
// A common method valid on players only: the script error names the entity when it has no client.
game_entity_t *GScr_GetPlayerForMethod(scr_entref_t entref);

// The world's box code takes finite boxes whose mins are nowhere above their maxs: a script box
// that is not one is the error of the builtin on argument index.
void GScr_CheckBox(const char *builtin, unsigned int index, const float *mins, const float *maxs);

// The animation builtins' trace for the entity g_dumpAnimsCommands names: the animation, its
// weight, time and rate, the script position of the call and the command text.
struct XAnim_s;
void Scr_PrintAnimDebugInfo(const char *command, const XAnim_s *anims, unsigned int animIndex, float weight, float time,
                            float rate);
