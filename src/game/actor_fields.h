#pragma once
// The actor's script fields ("goalradius", "isdog", "combatmode", ...): the table `aifields` of
// typed members of the actor record, with a setter or getter of its own where a plain typed copy
// does not do. The entity-field code dispatches a field id with ACTOR_FIELD_ID_BITS to
// Scr_SetActorField / Scr_GetActorField when the entity has an actor.
#include <cstdint>

#include "game/actor.h"
#include "qcommon/com_print.h"

enum : unsigned int {
    ACTOR_FIELD_COUNT = 113,
    // The id bits of an actor field among the entity's fields (row index | these bits).
    ACTOR_FIELD_ID_BITS = 0x4000,
    ENTFIELD_MASK = 0xe000,
};

// Field types as the tables and the "ai" command's usage name them.
enum actorFieldType_t : int {
    AF_INT = 0,
    AF_SHORT = 1,
    AF_BYTE = 2,
    AF_FLOAT = 3,
    AF_STRING = 5,
    AF_VECTOR = 6,
    AF_ENTITY = 7,
    AF_ENTHANDLE = 8,
    AF_ACTOR = 9,
    AF_SENTIENT = 10,
    AF_SENTIENTHANDLE = 11,
    AF_CLIENT = 12,
    AF_PATHNODE = 13,
    AF_ACTORGROUP = 14,
    AF_MODEL = 17,
};

struct actor_field_t;
struct SpawnVar;

// A value written to a number or vector row, from a script's argument or the console's words.
struct ActorFieldValue {
    float number = 0.0f; // float rows, and "pacifistwait" in seconds
    int integer = 0;     // int, short and byte rows
    vec3_t vector = {};
    bool isVector = true; // false: a script gave a vector row something else
};

// What a checked store says of a value: null text when it stored the value as given; else the
// error, with the value clamped and stored or, for a refusal, nothing stored. A script raises it
// (as an error of argument 0 when param is set), the console prints it.
struct ActorFieldError {
    const char *text = nullptr;
    bool param = false;
};

// base is the record the row's offset refers to (the actor, its sentient or its entity).
using ActorFieldSetter = void (*)(actor_t *actor, const actor_field_t *field);
using ActorFieldGetter = void (*)(actor_t *actor, const actor_field_t *field);
// The rules of a row whose writes are checked or converted; scripts and the console both use it.
using ActorFieldStore = ActorFieldError (*)(actor_t *actor, const actor_field_t *field, const ActorFieldValue &value);

struct actor_field_t {
    const char *name;
    int32_t ofs;
    int32_t size;
    actorFieldType_t type;
    uint32_t mask; // nonzero: an int field that is this bit of the member
    ActorFieldSetter setter;
    ActorFieldGetter getter;
    ActorFieldStore store;
};

// Ended by a row without name.
extern const actor_field_t aifields[ACTOR_FIELD_COUNT + 1];

// Registers every row as a field of the server script instance's entity class (script start).
void Actor_RegisterScriptFields();
// Argument 0 into the row of the actor; a read pushes the value.
void Scr_SetActorField(actor_t *actor, int row);
void Scr_GetActorField(actor_t *actor, int row);

// The setter of read-only rows: the script error naming the field.
void Actor_ReadOnlyField(actor_t *actor, const actor_field_t *field);

// What the "ai" command shares with the script fields.
bool Actor_FieldIsReadOnly(const actor_field_t *field);
const char *Actor_FieldTypeName(int type); // null for a type without a name
// An int-like member read and written by its size (and bit mask).
int Actor_FieldIntValue(const uint8_t *base, const actor_field_t *field);
void Actor_SetFieldIntValue(uint8_t *base, const actor_field_t *field, int value);
// An int row's value as a script reads it ("isdog" and "isbigdog" from the species).
int Actor_FieldIntText(const actor_t *actor, const actor_field_t *field);
// A string row's text as a script reads it; null for none.
const char *Actor_FieldStringText(const actor_t *actor, const actor_field_t *field);
// A write of a number or vector row of aifields with the row's rules, as a script's write makes it.
ActorFieldError Actor_StoreFieldValue(actor_t *actor, const actor_field_t *field, const ActorFieldValue &value);
// The typed store of a row of any of the tables without rules of its own: a float that is not
// finite is refused.
ActorFieldError Actor_StorePlainValue(uint8_t *base, const actor_field_t *field, const ActorFieldValue &value);
// "pacifistwait": seconds in and out, milliseconds stored.
void Actor_SetPacifistWait(actor_t *actor, float seconds);
float Actor_PacifistWaitSeconds(const actor_t *actor);
// The rows whose value is one of a table of names ("type", "combatmode", "alertlevel"): the index
// stored with the row's rules (false, nothing changed, outside the table), and the error text for
// a value that names none of them.
bool Actor_IsNamedIntField(const actor_field_t *field);
bool Actor_SetNamedIntField(actor_t *actor, const actor_field_t *field, int index);
const char *Actor_UnknownNameError(const actor_field_t *field, const char *name);
// A map block's keys written to the actor's own rows (the level editor's update of an "actor_"
// entity): a writable number or vector row takes the value with its rules, a named row ("type",
// "combatmode", "alertlevel") takes a name, a plain string row the text; what a row refuses is
// printed. Keys of no row, and rows a map's text cannot fill (entities, nodes), are left alone.
void Actor_ParseSpawnFields(const SpawnVar *spawnVar, actor_t *actor);
// A row's refusal text as an error line on the channel (none for null).
void Actor_PrintFieldError(conChannel_t channel, const char *text);
// The named ints one by one.
bool Actor_SetSpecies(actor_t *actor, int species);
bool Actor_SetCombatMode(actor_t *actor, int mode);
bool Actor_SetAlertLevel(actor_t *actor, int level);
