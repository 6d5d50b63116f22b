#pragma once
// Builtins called with hostile arguments on hostile selves, as the builtin sweep and the builtin
// fuzz target call them. A table of argument kinds (undefined, wrong types, numbers that are not
// finite, huge and negative numbers, long and format strings, structs, arrays and entities) and
// one checked call: every row of the ten builtin tables is called as the VM calls it, with the
// number of arguments its row allows, and afterwards the stack is back where it was, no argument
// lost a reference it did not own, what the call spawned (entities, HUD elements) is freed
// again and a self the call freed or disconnected is made again before the next call. A failed
// assertion ends the process: the fixtures install no handler that lets one go on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clientscript/scr_builtin_table.h"
#include "clientscript/scr_entity.h"
#include "universal/q_shared.h"

enum SweepArg : uint8_t {
    SWEEP_UNDEFINED,
    SWEEP_INT_ZERO,
    SWEEP_INT_ONE,
    SWEEP_INT_NEGATIVE,
    SWEEP_INT_MIN,
    SWEEP_INT_MAX,
    SWEEP_INT_BIG,
    SWEEP_FLOAT_HALF,
    SWEEP_FLOAT_NEGATIVE,
    SWEEP_FLOAT_NAN,
    SWEEP_FLOAT_INFINITE,
    SWEEP_FLOAT_HUGE,
    SWEEP_FLOAT_TINY,
    SWEEP_VECTOR_ZERO,
    SWEEP_VECTOR_ROOM,
    SWEEP_VECTOR_NAN,
    SWEEP_VECTOR_INFINITE,
    SWEEP_VECTOR_HUGE,
    SWEEP_VECTOR_NEGATIVE_HUGE,
    SWEEP_STRING_EMPTY,
    SWEEP_STRING_LONG,
    SWEEP_STRING_FORMAT,
    SWEEP_STRING_TAG,
    SWEEP_STRING_TEAM,
    SWEEP_STRING_WEAPON,
    SWEEP_STRING_NUMBER,
    SWEEP_ISTRING_LONG,
    SWEEP_STRUCT,
    SWEEP_ARRAY_EMPTY,
    SWEEP_ARRAY_MIXED,
    SWEEP_ENTITY_SELF,
    SWEEP_ENTITY_PLAYER,
    SWEEP_ENTITY_WORLD,
    SWEEP_ENTITY_MODEL,
    SWEEP_ENTITY_VEHICLE,
    SWEEP_HUDELEM,
    SWEEP_ENTITY_TURRET,
    SWEEP_ENTITY_MISSILE,
    SWEEP_ARG_COUNT,
    // The fuzz target's values of its own: an int, a float, a vector, a string.
    SWEEP_GIVEN_INT = SWEEP_ARG_COUNT,
    SWEEP_GIVEN_FLOAT,
    SWEEP_GIVEN_VECTOR,
    SWEEP_GIVEN_STRING,
};
const char *BuiltinSweep_ArgName(int kind);

// One argument: a kind of the table, or a given value.
struct SweepValue {
    SweepValue(uint8_t argKind = SWEEP_UNDEFINED) : kind(argKind) {}
    uint8_t kind;
    int number = 0;          // SWEEP_GIVEN_INT
    float vector[3] = {};    // SWEEP_GIVEN_FLOAT (the first) and SWEEP_GIVEN_VECTOR
    std::string text;        // SWEEP_GIVEN_STRING
};
using SweepArgs = std::vector<SweepValue>;

// The number of arguments a row is called with: every count from its least to its most, the most
// taken as at most four past the least (rows without bounds take 0 to 4).
std::vector<int> BuiltinSweep_ArgCounts(const BuiltinDef &row);

// The argument lists the sweep gives a row with argc arguments: each kind in every place, then
// every kind at each place with the others shifting through the table.
std::vector<SweepArgs> BuiltinSweep_ArgLists(int argc);

// The rows kept out of the sweep, each with its reason; null for a row the sweep calls.
const char *BuiltinSweep_LeftOut(const char *name);

// The world the calls run in: the selves by kind and the arguments that name them.
enum SweepSelf : uint8_t {
    SWEEP_SELF_PLAYER,
    SWEEP_SELF_BOT,
    SWEEP_SELF_SCRIPT_MODEL,
    SWEEP_SELF_MOVER,
    SWEEP_SELF_VEHICLE,
    SWEEP_SELF_HELICOPTER,
    SWEEP_SELF_HUDELEM,
    SWEEP_SELF_WORLD,
    SWEEP_SELF_ACTOR,
    SWEEP_SELF_TURRET,
    SWEEP_SELF_MISSILE,
    SWEEP_SELF_COUNT
};
const char *BuiltinSweep_SelfName(int self);

class BuiltinSweepWorld {
public:
    virtual ~BuiltinSweepWorld() = default;
    // The self of the kind (SWEEP_SELF_ACTOR only where the world has actors); false when the world
    // has none of that kind.
    virtual bool Self(int kind, scr_entref_t *ref) = 0;
    // Makes again the selves a call freed, disconnected or turned into something else.
    virtual void RestoreSelves() = 0;
    // Runs after each call, before what the call spawned goes: a world may run the next server
    // frames here.
    virtual void AfterCall() {}

protected:
    // Around a world's game: no assertion handler, the shared-game state of the server's game code,
    // and the dedicated server's local client for the commands builtins queue (dropped at the end).
    // The map centre, which setmapcenter moves, is put back at the end, and a console channel
    // table that was empty is emptied again.
    void BeginWorld();
    void EndWorld();

private:
    bool m_hadChannels = false;
    vec3_t m_mapCenter = {};
    vec3_t m_mapBoundsMin = {};
    vec3_t m_mapBoundsMax = {};
};

struct SweepOutcome {
    std::string error;   // the script error, "" when none
    int errorArg = 0;    // the argument it names, from 1; 0 for none
    std::string dropped; // the drop error's text, "" when none
    std::string fault;   // what the checks found wrong after the call, "" when sound
};

// Arguments that pass a row's checks: starting from plausible kinds, each argument the row's errors
// name is changed until the call passes them (or the tries run out). call runs (and checks) each
// call the search makes.
SweepArgs BuiltinSweep_PlausibleArgs(int argc, const std::function<SweepOutcome(const SweepArgs &)> &call);

// Arguments that reach deep: the plausible list, then every kind in each place of that list, the
// others kept.
std::vector<SweepArgs> BuiltinSweep_DeepArgLists(int argc, const std::function<SweepOutcome(const SweepArgs &)> &call);

// One call of the row (a method when table is a method table) on the self with the arguments,
// checked as described above.
SweepOutcome BuiltinSweep_Call(BuiltinSweepWorld &world, int table, const BuiltinDef &row, scr_entref_t self,
                               const SweepArgs &args);
