/*
 * Runs one script builtin at a time on the server's script VM and reports whether it returned,
 * raised a script error, dropped, or left the VM or its arguments in a bad state. The list
 * builders choose kinds of arguments, and BuiltinSweep_Call turns each kind into a VM value
 * through PushArg, runs the handler and checks the stack, pending errors and reference counts. It
 * then frees what the call spawned and has the world restore its selves, so that calls can follow
 * one another. BeginWorld and EndWorld bracket a run and save and restore the process-wide state
 * it touches.
 */
#include "game/g_builtin_sweep_support.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <climits>
#include <cstring>
#include <limits>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "bgame/bg_state.h"
#include "client/con_channels.h"
#include "game/g_hudelem.h"
#include "game/g_main.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_utils.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "server/server.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// Indexed by kind, so the order must follow the SWEEP_ARG kinds. A name too many fails to compile,
// but one too few only leaves a null entry at the end.
constexpr const char *kArgNames[SWEEP_ARG_COUNT] = {
    "undefined",     "0",          "1",          "-1",           "INT_MIN",    "INT_MAX",   "1000000",
    "0.5",           "-2.5",       "NaN",        "inf",          "1e30",       "1e-30",     "(0,0,0)",
    "(10,20,30)",    "(NaN,0,0)",  "(0,inf,0)",  "(1e30,1e30,1e30)", "(-1e30,-1e30,-1e30)", "\"\"",
    "4 KB string",   "\"%s%n\"",   "\"tag_origin\"", "\"axis\"",  "\"defaultweapon_mp\"", "\"99999999999\"",
    "4 KB istring",  "struct",     "[]",         "mixed array",  "self",       "player",    "world",
    "script model",  "vehicle",    "hud element", "turret",     "missile",
};

constexpr const char *kSelfNames[SWEEP_SELF_COUNT] = {"player",      "bot",   "script model", "mover",
                                                      "vehicle",     "helicopter", "hud element", "world",
                                                      "actor",       "turret", "missile"};

// Built once and kept for the life of the process, so the pointer from c_str() stays valid.
const std::string &LongText()
{
    static const std::string text(4096, 'a');
    return text;
}

// The plain kinds of each family, in the order of the kinds.
constexpr int kInts[] = {0, 1, -1, INT_MIN, INT_MAX, 1000000};
constexpr float kFloats[] = {0.5f, -2.5f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 1e30f, 1e-30f};
constexpr float kVectors[][3] = {{0.0f, 0.0f, 0.0f},
                                 {10.0f, 20.0f, 30.0f},
                                 {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
                                 {0.0f, std::numeric_limits<float>::infinity(), 0.0f},
                                 {1e30f, 1e30f, 1e30f},
                                 {-1e30f, -1e30f, -1e30f}};
// The null entry marks the place of the 4 KB string; PushArg puts LongText() there.
const char *const kStrings[] = {"", nullptr, "%s%s%n%x", "tag_origin", "axis", "defaultweapon_mp", "99999999999"};
// The tables are indexed by kind minus the family's first kind, so each must be exactly as long as
// its family. These checks catch a wrong length, not a wrong order.
static_assert(std::size(kInts) == SWEEP_FLOAT_HALF - SWEEP_INT_ZERO);
static_assert(std::size(kFloats) == SWEEP_VECTOR_ZERO - SWEEP_FLOAT_HALF);
static_assert(std::size(kVectors) == SWEEP_STRING_EMPTY - SWEEP_VECTOR_ZERO);
static_assert(std::size(kStrings) == SWEEP_ISTRING_LONG - SWEEP_STRING_EMPTY);

// The range is half open: end is the first kind of the next family.
bool InFamily(int kind, int first, int end)
{
    return kind >= first && kind < end;
}

// Pushes one value either way. When the world cannot supply the self, undefined takes its place
// and the argument count stays as asked for.
void PushSelf(BuiltinSweepWorld &world, int kind)
{
    scr_entref_t ref;
    if (!world.Self(kind, &ref)) {
        Scr_AddUndefined(kInst);
        return;
    }
    Scr_AddEntityNum(kInst, ref.entnum, ref.classnum, 0);
}

// Leaves one value on top of the VM stack for each kind. The given kinds carry their own number,
// vector or text in the SweepValue, while the others are looked up in the tables above or asked of
// the world. SWEEP_UNDEFINED and kinds outside the known ranges end in the last branch as
// undefined.
void PushArg(BuiltinSweepWorld &world, scr_entref_t self, const SweepValue &value)
{
    const int kind = value.kind;
    if (kind == SWEEP_GIVEN_INT) {
        Scr_AddInt(kInst, value.number);
    } else if (kind == SWEEP_GIVEN_FLOAT) {
        Scr_AddFloat(kInst, value.vector[0]);
    } else if (kind == SWEEP_GIVEN_VECTOR) {
        Scr_AddVector(kInst, value.vector);
    } else if (kind == SWEEP_GIVEN_STRING) {
        Scr_AddString(kInst, value.text.c_str());
    } else if (InFamily(kind, SWEEP_INT_ZERO, SWEEP_FLOAT_HALF)) {
        Scr_AddInt(kInst, kInts[kind - SWEEP_INT_ZERO]);
    } else if (InFamily(kind, SWEEP_FLOAT_HALF, SWEEP_VECTOR_ZERO)) {
        Scr_AddFloat(kInst, kFloats[kind - SWEEP_FLOAT_HALF]);
    } else if (InFamily(kind, SWEEP_VECTOR_ZERO, SWEEP_STRING_EMPTY)) {
        Scr_AddVector(kInst, kVectors[kind - SWEEP_VECTOR_ZERO]);
    } else if (InFamily(kind, SWEEP_STRING_EMPTY, SWEEP_ISTRING_LONG)) {
        const char *text = kStrings[kind - SWEEP_STRING_EMPTY];
        Scr_AddString(kInst, text ? text : LongText().c_str());
    } else if (kind == SWEEP_ISTRING_LONG) {
        Scr_AddIString(kInst, LongText().c_str());
    } else if (kind == SWEEP_STRUCT) {
        Scr_AddStruct(kInst);
    } else if (kind == SWEEP_ARRAY_EMPTY || kind == SWEEP_ARRAY_MIXED) {
        Scr_MakeArray(kInst);
        if (kind == SWEEP_ARRAY_EMPTY)
            return;
        // Each element is pushed like an argument and then added to the array. None of the listed
        // kinds is an array, so the recursion goes one level deep.
        for (int element : {SWEEP_INT_ONE, SWEEP_VECTOR_NAN, SWEEP_STRING_TAG, SWEEP_ENTITY_PLAYER, SWEEP_STRUCT}) {
            PushArg(world, self, SweepValue(static_cast<uint8_t>(element)));
            Scr_AddArray(kInst);
        }
    } else if (kind == SWEEP_ENTITY_SELF) {
        Scr_AddEntityNum(kInst, self.entnum, self.classnum, 0);
    } else {
        // In the order of the argument kinds from SWEEP_ENTITY_PLAYER on; a new entity kind needs
        // its self at the same place here.
        static constexpr int kSelves[] = {SWEEP_SELF_PLAYER,  SWEEP_SELF_WORLD,  SWEEP_SELF_SCRIPT_MODEL,
                                          SWEEP_SELF_VEHICLE, SWEEP_SELF_HUDELEM, SWEEP_SELF_TURRET,
                                          SWEEP_SELF_MISSILE};
        static_assert(std::size(kSelves) == SWEEP_ARG_COUNT - SWEEP_ENTITY_PLAYER);
        if (InFamily(kind, SWEEP_ENTITY_PLAYER, SWEEP_ARG_COUNT))
            PushSelf(world, kSelves[kind - SWEEP_ENTITY_PLAYER]);
        else
            Scr_AddUndefined(kInst);
    }
}

// The references a value's holders have, -1 for a value without them.
int RefsOf(const VariableValue &value)
{
    // Strings store the number of holders itself, vectors and pointers one less: a stored 0 there
    // means one holder, hence the + 1. Constant vectors are not counted and give -1, like plain
    // numbers.
    switch (value.type) {
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        return GetRefString(value.u.stringValue)->refCount;
    case VAR_VECTOR: {
        const VectorBlock *block = Scr_GetVectorBlock(value.u.vectorValue);
        return block->constant ? -1 : block->refCount + 1;
    }
    case VAR_POINTER:
        return static_cast<int>(Scr_GetRefCount(kInst, value.u.pointerValue)) + 1;
    default:
        return -1;
    }
}

// Whether the two values share their holders' count: a string and a localized string of one
// text are one string.
bool SameHolders(const VariableValue &a, const VariableValue &b)
{
    // The payloads are compared as raw bits, so two vectors match when they are the same block,
    // not when their components are equal.
    const auto isString = [](int type) { return type == VAR_STRING || type == VAR_LOCALIZED_STRING; };
    const bool sameKind = a.type == b.type || (isString(a.type) && isString(b.type));
    return sameKind && a.u.intValue == b.u.intValue;
}

// A held argument: its value with the sweep's own reference and its holders with it.
struct HeldArg {
    VariableValue value;
    int refs; // the sweep's references to the value, -1 for a value without them
};

// What was in use just before a call, slot by slot; FreeSpawned frees the slots that are in use
// now but were not then.
struct Spawned {
    bool entities[MAX_GENTITY_COUNT];
    bool hudelems[MAX_GAME_HUDELEMS];
};

void TakeSnapshot(Spawned *before)
{
    for (int i = 0; i < MAX_GENTITY_COUNT; ++i)
        before->entities[i] = g_entities[i].r.inuse != 0;
    for (int i = 0; i < MAX_GAME_HUDELEMS; ++i)
        before->hudelems[i] = g_hudelems[i].elem.type != HE_TYPE_FREE;
}

// What the call spawned goes again: the next call meets the same world.
void FreeSpawned(const Spawned &before)
{
    // Starts past the client slots, so a player who joined during the call is not freed as a plain
    // entity.
    for (int i = MAX_GENTITY_CLIENTS; i < MAX_GENTITY_COUNT; ++i) {
        if (!before.entities[i] && g_entities[i].r.inuse)
            G_FreeEntity(&g_entities[i]);
    }
    for (int i = 0; i < MAX_GAME_HUDELEMS; ++i) {
        if (!before.hudelems[i] && g_hudelems[i].elem.type != HE_TYPE_FREE)
            HudElem_Free(&g_hudelems[i]);
    }
}

} // namespace

// The given kinds are looked up by their distance from SWEEP_GIVEN_INT, so int, float, vector and
// string must stay consecutive. An unknown kind gives "?" rather than reading past a table.
const char *BuiltinSweep_ArgName(int kind)
{
    static constexpr const char *kGiven[] = {"an int", "a float", "a vector", "a string"};
    if (kind >= SWEEP_GIVEN_INT && kind <= SWEEP_GIVEN_STRING)
        return kGiven[kind - SWEEP_GIVEN_INT];
    return kind >= 0 && kind < SWEEP_ARG_COUNT ? kArgNames[kind] : "?";
}

// Call before the first builtin and pair it with EndWorld, which relies on the channel state and
// map values saved here.
void BuiltinSweepWorld::BeginWorld()
{
    // A failed assertion ends the process.
    Assert_SetHandler(nullptr);
    // The commands builtins queue run for the dedicated server's one local client.
    Com_LocalClients_Init();
    Com_LocalClient_SetControllerIndex(0, 0);
    Com_LocalClients_SetPrimary(0, true);
    // Builtins run as game code, on the server's shared-game state.
    bgs = &level_bgs;
    m_hadChannels = Con_IsChannelOpen(0);
    Vec3Copy(svs.mapCenter, m_mapCenter);
    Vec3Copy(svs.mapBoundsMin, m_mapBoundsMin);
    Vec3Copy(svs.mapBoundsMax, m_mapBoundsMax);
}

void BuiltinSweepWorld::EndWorld()
{
    // What the calls queued never runs.
    Cbuf_Init();
    Com_LocalClients_Init();
    // A print channel the calls created in an empty console table took its first slot, which
    // later tests take for the start-up's table.
    if (!m_hadChannels)
        Con_ShutdownChannels();
    // Puts back the map values BeginWorld saved, so that what a call wrote into svs does not reach
    // the next test.
    Vec3Copy(m_mapCenter, svs.mapCenter);
    Vec3Copy(m_mapBoundsMin, svs.mapBoundsMin);
    Vec3Copy(m_mapBoundsMax, svs.mapBoundsMax);
}


// Gives the reason a builtin is not swept, or null when it may be. The name must match exactly,
// case included.
const char *BuiltinSweep_LeftOut(const char *name)
{
    struct LeftOut {
        const char *name;
        const char *reason;
    };
    static const LeftOut kLeftOut[] = {
        {"runscriptonent", "loads a script file by name through the asset registry, which a game started with its "
                           "scripts off does not have (a missing name ends the process there)"},
        // Console variables outlive the game, so those a script registers stay in the process.
        {"setdvar", "registers console variables, which outlive the game; its refusals have their own tests"},
        {"setdvarint", "registers console variables, which outlive the game; its refusals have their own tests"},
        {"makedvarserverinfo", "registers console variables, which outlive the game; its refusals have their own tests"},
    };
    for (const LeftOut &row : kLeftOut) {
        if (!std::strcmp(row.name, name))
            return row.reason;
    }
    return nullptr;
}

const char *BuiltinSweep_SelfName(int self)
{
    return self >= 0 && self < SWEEP_SELF_COUNT ? kSelfNames[self] : "?";
}

// Tries the least count and up to four more, within the builtin's own limit. A negative minimum
// counts as 0, and a negative maximum stops the range at 4: limits 1 and 10 give 1 to 5, limits 2
// and -1 give 2 to 4.
std::vector<int> BuiltinSweep_ArgCounts(const BuiltinDef &row)
{
    const int least = row.minArgs < 0 ? 0 : row.minArgs;
    const int most = row.maxArgs < 0 ? 4 : std::min(row.maxArgs, least + 4);
    std::vector<int> counts;
    for (int argc = least; argc <= most; ++argc)
        counts.push_back(argc);
    return counts;
}

std::vector<SweepArgs> BuiltinSweep_ArgLists(int argc)
{
    std::vector<SweepArgs> lists;
    // Without arguments there is still one call to make, so the result is one empty list, not no
    // lists.
    if (!argc)
        return {{}};
    // First every kind in all places at once.
    for (int kind = 0; kind < SWEEP_ARG_COUNT; ++kind)
        lists.emplace_back(argc, SweepValue(static_cast<uint8_t>(kind)));
    if (argc > 1) {
        // Then mixed kinds, each place seven further on than the one before: shift 0 with three
        // arguments takes kinds 0, 7 and 14, which are undefined, 0.5 and (10,20,30). One argument
        // needs no mixing, as the lists above cover it.
        for (int shift = 0; shift < SWEEP_ARG_COUNT; ++shift) {
            SweepArgs list;
            for (int i = 0; i < argc; ++i)
                list.emplace_back(static_cast<uint8_t>((shift + i * 7) % SWEEP_ARG_COUNT));
            lists.push_back(list);
        }
        // Neighbours of one family: boxes whose mins lie above their maxs, ranges upside down.
        static constexpr int kFamilies[][2] = {{SWEEP_INT_ZERO, SWEEP_FLOAT_HALF},
                                               {SWEEP_INT_ZERO, SWEEP_VECTOR_ZERO},
                                               {SWEEP_VECTOR_ZERO, SWEEP_STRING_EMPTY},
                                               {SWEEP_STRING_EMPTY, SWEEP_STRUCT},
                                               {SWEEP_ENTITY_SELF, SWEEP_ARG_COUNT}};
        for (const auto &family : kFamilies) {
            const int size = family[1] - family[0];
            for (int shift = 0; shift < size; ++shift) {
                // Modulo size, a step of size - 1 is one step back, so each family is walked both
                // ways. For three ints at shift 0, step 1 gives 0, 1, -1 and step 5 gives 0,
                // 1000000, INT_MAX.
                for (int step : {1, size - 1}) {
                    SweepArgs list;
                    for (int i = 0; i < argc; ++i)
                        list.emplace_back(static_cast<uint8_t>(family[0] + (shift + i * step) % size));
                    lists.push_back(list);
                }
            }
        }
    }
    return lists;
}

// Finds arguments the builtin accepts as far as it can by letting its errors guide the search.
// Every place starts as the int 1; when a call blames an argument, that place alone moves to its
// next plausible kind. The result is a best effort and may still be refused.
SweepArgs BuiltinSweep_PlausibleArgs(int argc, const std::function<SweepOutcome(const SweepArgs &)> &call)
{
    // The kinds a builtin most often takes, tried in this order.
    static constexpr uint8_t kPlausible[] = {
        SWEEP_INT_ONE,       SWEEP_FLOAT_HALF,     SWEEP_VECTOR_ROOM,    SWEEP_STRING_TAG,     SWEEP_ENTITY_PLAYER,
        SWEEP_ENTITY_MODEL,  SWEEP_STRING_WEAPON,  SWEEP_STRING_TEAM,    SWEEP_INT_ZERO,       SWEEP_VECTOR_ZERO,
        SWEEP_ENTITY_SELF,   SWEEP_ENTITY_VEHICLE, SWEEP_ENTITY_TURRET,  SWEEP_ENTITY_MISSILE, SWEEP_HUDELEM,
        SWEEP_STRUCT,        SWEEP_ARRAY_EMPTY,    SWEEP_STRING_EMPTY,   SWEEP_UNDEFINED,
    };
    std::vector<int> tried(argc, 0);
    SweepArgs base(argc, SweepValue(kPlausible[0]));
    for (int attempt = 0; argc && attempt < argc * static_cast<int>(std::size(kPlausible)); ++attempt) {
        // errorArg counts from 1 and is 0 when no argument was blamed, so place becomes -1 and the
        // search ends. With two arguments and errorArg 2, place 1 goes from the int 1 to 0.5. A
        // place that has run out of kinds ends the search too.
        const int place = call(base).errorArg - 1;
        if (place < 0 || place >= argc || tried[place] + 1 >= static_cast<int>(std::size(kPlausible)))
            break;
        base[place] = SweepValue(kPlausible[++tried[place]]);
    }
    return base;
}

// Changes one place at a time and keeps the others plausible, so a call can get past the checks on
// its other arguments. That makes argc times SWEEP_ARG_COUNT lists, and none for argc 0.
std::vector<SweepArgs> BuiltinSweep_DeepArgLists(int argc, const std::function<SweepOutcome(const SweepArgs &)> &call)
{
    const SweepArgs base = BuiltinSweep_PlausibleArgs(argc, call);
    std::vector<SweepArgs> lists;
    for (int place = 0; place < argc; ++place) {
        for (int kind = 0; kind < SWEEP_ARG_COUNT; ++kind) {
            SweepArgs list = base;
            list[place] = SweepValue(static_cast<uint8_t>(kind));
            lists.push_back(list);
        }
    }
    return lists;
}

// Makes one call and cleans up after it, whichever way it ended. A script error goes to
// outcome.error and a drop to outcome.dropped; outcome.fault collects broken rules of the VM and
// is empty when none was seen. The self is passed to methods only, but also serves as the
// SWEEP_ENTITY_SELF argument of plain functions.
SweepOutcome BuiltinSweep_Call(BuiltinSweepWorld &world, int table, const BuiltinDef &row, scr_entref_t self,
                               const SweepArgs &args)
{
    scrVmPub_t &vm = gScrVmPub[kInst];
    SweepOutcome outcome;
    VariableValue *const base = vm.top;
    std::vector<HeldArg> held;
    // Pushed last to first, so the first argument ends on top of the stack. held is therefore in
    // reverse order too.
    for (auto kind = args.rbegin(); kind != args.rend(); ++kind) {
        PushArg(world, self, *kind);
        // The extra reference keeps the value alive after the stack lets go of it, so its count
        // can still be read after the call.
        Scr_AddRefToValue(kInst, vm.top);
        held.push_back({*vm.top, 0});
    }
    // The sweep's own references, one per argument: the same string may be several arguments. The
    // call may drop references it held itself (a notify it replaced), never these.
    for (HeldArg &arg : held) {
        // With one string as two arguments, both entries get 2, because both references show up in
        // the same count. Values without a count get -1 and are skipped by the later check.
        arg.refs = 0;
        for (const HeldArg &other : held)
            arg.refs += SameHolders(other.value, arg.value);
        if (RefsOf(arg.value) < 0)
            arg.refs = -1;
    }
    static Spawned before;
    // Taken after the pushes, so anything that pushing an argument brought into the world counts
    // as there before and is not freed.
    TakeSnapshot(&before);
    // The pushed values become the call's parameters, and inparamcount starts at zero to count
    // what the builtin returns.
    vm.outparamcount = vm.inparamcount;
    vm.inparamcount = 0;
    // Called from no script: an earlier call's code position may point into freed code.
    gFs[kInst].pos = nullptr;
    // Both counters are lowered again after the catch blocks, so a return, a script error and a
    // drop all leave them balanced.
    ++vm.function_count;
    ++g_script_error_level[kInst];
    try {
        if (table >= BUILTIN_FIRST_METHOD_TABLE)
            row.handler.method(self);
        else
            row.handler.function();
    } catch (const ScrErrorUnwind &) {
        // The message is copied before it is cleared; a missing one becomes "?", so the outcome
        // still shows an error.
        outcome.error = gScrVarPub[kInst].error_message ? gScrVarPub[kInst].error_message : "?";
        outcome.errorArg = gScrVarPub[kInst].error_index > 0 ? gScrVarPub[kInst].error_index : 0;
        Scr_ClearErrorMessage(kInst);
    } catch (const ComErrorUnwind &) {
        outcome.dropped = Com_GetErrorMessage();
        Scr_ClearErrorMessage(kInst);
        // A drop leaves these flags set, and they would carry over into the next call.
        vm.unrecoverable_error = false;
        com_errorEntered = 0;
    }
    --g_script_error_level[kInst];
    --vm.function_count;
    // Clears the parameters the call left unread; the loop below then pops its results and
    // releases their references. After that the stack must be back at base.
    Scr_ClearOutParams(kInst);
    while (vm.inparamcount) {
        Scr_RemoveRefToValue(kInst, vm.top--);
        --vm.inparamcount;
    }
    // A positive number means values left behind, a negative one too many popped.
    if (vm.top != base)
        outcome.fault += "the stack is " + std::to_string(vm.top - base) + " slots off; ";
    // The world may run server frames here, while what the call spawned still exists. A drop in
    // them is a fault of its own and leaves outcome.dropped alone.
    try {
        world.AfterCall();
    } catch (const ComErrorUnwind &) {
        outcome.fault += std::string("a frame after the call dropped: ") + Com_GetErrorMessage() + "; ";
        Scr_ClearErrorMessage(kInst);
        vm.unrecoverable_error = false;
        com_errorEntered = 0;
    }
    // Checked after the frames, so it finds an error left by the call or by a frame.
    if (gScrVarPub[kInst].error_message) {
        outcome.fault += std::string("an error is left pending: ") + gScrVarPub[kInst].error_message + "; ";
        Scr_ClearErrorMessage(kInst);
    }
    // Once the stack's references are gone the sweep's must still be there.
    for (size_t i = 0; i < held.size(); ++i) {
        // Only a count below the sweep's own is a fault: with 2 references held and 1 left, one
        // was lost. A higher count is fine, since the call may have stored the argument.
        const int refs = RefsOf(held[i].value);
        if (held[i].refs >= 0 && refs < held[i].refs) {
            // Turns the reversed index back into the argument's place, counted from 0: of three
            // arguments, held[0] is argument 2.
            outcome.fault += "argument " + std::to_string(held.size() - 1 - i) + " lost " +
                             std::to_string(held[i].refs - refs) + " references; ";
            // Stops at the first loss, as equal arguments share a count and would report it again.
            break;
        }
    }
    for (HeldArg &arg : held)
        Scr_RemoveRefToValue(kInst, &arg.value);
    // Freed before the selves are restored: a self made anew in a slot that was empty at the
    // snapshot would otherwise be freed as spawned by the call.
    FreeSpawned(before);
    world.RestoreSelves();
    return outcome;
}
