// Every row of the builtin tables called with hostile arguments on every kind of self: after each
// call the process is alive, no assertion fired (one ends the process, after naming the call),
// the stack and the arguments' references are sound and the next call runs; the fixture's end
// checks that nothing the calls made leaked. One test per table and self, long tables in parts.
// Then the method tables again on a player a script put in a vehicle, on a turret, linked to an
// entity or to his rocket, dead, spectating, as a bot or in a level that is ending, and on what he
// is in, on or linked to, each call followed by the next server frames.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bgame/bg_state.h"
#include "bgame/bg_trajectory.h"
#include "game/actor.h"
#include "game/actor_test_support.h"
#include "game/g_builtin_sweep_game.h"
#include "game/g_scr_builtins.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

struct SweepPart {
    int table;
    int self;
    int first; // rows first .. last - 1 of the table
    int last;
};

constexpr int kRowsPerPart = 60;

std::string s_call;

// Names the call and the assertion; the process then ends.
bool NameTheCall(const char *file, int line, int, const char *expression, const char *message)
{
    std::fprintf(stderr, "builtin sweep: %s failed %s at %s:%d %s\n", s_call.c_str(), expression, file, line, message);
    return false;
}

std::string CallText(const BuiltinDef &row, const SweepArgs &args, int self)
{
    std::string text = std::string(row.name) + "(";
    for (size_t i = 0; i < args.size(); ++i)
        text += (i ? ", " : "") + std::string(BuiltinSweep_ArgName(args[i].kind));
    return text + ") on " + BuiltinSweep_SelfName(self);
}

using SweepCall = std::function<SweepOutcome(const SweepArgs &)>;

// Rows first .. last - 1 of the table on the self, each with the argument lists lists runs through
// call; the call's text ends with the context.
void SweepRows(BuiltinSweepWorld &world, int table, int self, int first, int last, const std::string &context,
               void (*lists)(const BuiltinDef &row, const SweepCall &call))
{
    Assert_SetHandler(NameTheCall);
    const std::span<const BuiltinDef> rows = GScr_GetBuiltinTable(table);
    for (int i = first; i < last && i < static_cast<int>(rows.size()); ++i) {
        const BuiltinDef &row = rows[i];
        if (BuiltinSweep_LeftOut(row.name))
            continue;
        lists(row, [&](const SweepArgs &args) {
            scr_entref_t ref{};
            if (!world.Self(self, &ref))
                return SweepOutcome{};
            s_call = CallText(row, args, self) + context;
            const SweepOutcome outcome = BuiltinSweep_Call(world, table, row, ref, args);
            EXPECT_EQ(outcome.fault, "") << s_call;
            return outcome;
        });
    }
    Assert_SetHandler(nullptr);
}

void HostileLists(const BuiltinDef &row, const SweepCall &call)
{
    const std::vector<int> counts = BuiltinSweep_ArgCounts(row);
    for (int argc : counts) {
        for (const SweepArgs &args : BuiltinSweep_ArgLists(argc))
            call(args);
    }
    for (int argc : {counts.front(), counts.back()}) {
        for (const SweepArgs &args : BuiltinSweep_DeepArgLists(argc, call))
            call(args);
    }
}

void SweepPartRows(BuiltinSweepWorld &world, const SweepPart &part)
{
    SweepRows(world, part.table, part.self, part.first, part.last, "", HostileLists);
}

// The method tables on every self the world has; the function tables once, on the world.
std::vector<SweepPart> Parts(std::initializer_list<int> selves)
{
    std::vector<SweepPart> parts;
    for (int table = 0; table < BUILTIN_TABLE_COUNT; ++table) {
        const int rows = static_cast<int>(GScr_GetBuiltinTable(table).size());
        const bool method = table >= BUILTIN_FIRST_METHOD_TABLE;
        for (int self : selves) {
            if (!method && self != SWEEP_SELF_WORLD)
                continue;
            for (int first = 0; first < rows; first += kRowsPerPart)
                parts.push_back({table, self, first, first + kRowsPerPart});
        }
    }
    return parts;
}

constexpr const char *kTableNames[BUILTIN_TABLE_COUNT] = {"MpFunctions",  "CommonFunctions", "PlayerMethods",
                                                          "MoverMethods", "VehicleMethods",  "HudElemMethods",
                                                          "HeliMethods",  "ActorMethods",    "CommonMethods",
                                                          "MpMethods"};
enum : int { kPlayerMethods = 2, kMoverMethods = 3, kVehicleMethods = 4, kCommonMethods = 8, kMpMethods = 9 };

std::string PartName(const testing::TestParamInfo<SweepPart> &info)
{
    std::string name = std::string(kTableNames[info.param.table]) + "On";
    for (const char *c = BuiltinSweep_SelfName(info.param.self); *c; ++c) {
        if (*c != ' ')
            name += *c;
    }
    return name + "Rows" + std::to_string(info.param.first);
}

class BuiltinSweepTest : public BuiltinSweepGame, public testing::WithParamInterface<SweepPart> {};

// The row of the name in any table, the table's number in *table.
const BuiltinDef *FindRow(const char *name, bool method, int *table)
{
    for (int t = method ? BUILTIN_FIRST_METHOD_TABLE : 0; t < (method ? BUILTIN_TABLE_COUNT : BUILTIN_FIRST_METHOD_TABLE);
         ++t) {
        for (const BuiltinDef &row : GScr_GetBuiltinTable(t)) {
            if (!std::strcmp(row.name, name)) {
                *table = t;
                return &row;
            }
        }
    }
    return nullptr;
}

bool AnyOriginIsNaN()
{
    for (const game_entity_t &ent : g_entities) {
        if (ent.r.inuse && (std::isnan(ent.r.currentOrigin[0]) || std::isnan(ent.r.currentOrigin[1]) ||
                            std::isnan(ent.r.currentOrigin[2])))
            return true;
    }
    return false;
}

using BuiltinNumberTest = BuiltinSweepGame;

// Points, directions, angles, velocities, radii and times that are not finite numbers, or too large
// for what they drive, are refused before they reach the world, physics or movement code; no entity
// is left at a NaN origin.
TEST_F(BuiltinNumberTest, NumbersThatAreNotFiniteOrTooLargeAreRefused)
{
    struct Case {
        const char *name;
        bool method;
        int self;
        SweepArgs args;
    };
    constexpr uint8_t N = SWEEP_VECTOR_NAN, H = SWEEP_VECTOR_HUGE, P = SWEEP_VECTOR_ROOM, F = SWEEP_FLOAT_NAN,
                      I = SWEEP_FLOAT_INFINITE, E = SWEEP_ENTITY_PLAYER, T = SWEEP_STRING_TAG, O = SWEEP_INT_ONE;
    const Case cases[] = {
        {"shootup", true, SWEEP_SELF_PLAYER, {F}},
        {"shootup", true, SWEEP_SELF_PLAYER, {I}},
        {"setorigin", true, SWEEP_SELF_PLAYER, {N}},
        {"setorigin", true, SWEEP_SELF_SCRIPT_MODEL, {N}},
        {"istouchingvolume", true, SWEEP_SELF_PLAYER, {P, N, P}},
        {"gettouchingvolume", false, SWEEP_SELF_WORLD, {P, P, N}},
        {"damageconetrace", true, SWEEP_SELF_PLAYER, {N}},
        {"sightconetrace", true, SWEEP_SELF_PLAYER, {P, E, N}},
        {"grenadeexplosioneffect", false, SWEEP_SELF_WORLD, {N}},
        {"radiusdamage", false, SWEEP_SELF_WORLD, {P, F, O, O}},
        {"radiusdamage", false, SWEEP_SELF_WORLD, {N, O, O, O}},
        {"physicstrace", false, SWEEP_SELF_WORLD, {P, P, H, N}},
        {"playerbullettrace", false, SWEEP_SELF_WORLD, {P, N, E}},
        {"playerphysicstrace", false, SWEEP_SELF_WORLD, {N, P}},
        {"getwaterheight", false, SWEEP_SELF_WORLD, {N}},
        {"worldtrace", false, SWEEP_SELF_WORLD, {P, N}},
        {"canplayerplacevehicle", true, SWEEP_SELF_PLAYER, {O, O, O, O, O, F}},
        {"playrumbleonposition", false, SWEEP_SELF_WORLD, {T, N}},
        {"playrumblelooponposition", false, SWEEP_SELF_WORLD, {T, N}},
        {"createstreamerhint", false, SWEEP_SELF_WORLD, {N, O}},
        {"launchragdoll", true, SWEEP_SELF_SCRIPT_MODEL, {N}},
        {"setangularvelocity", true, SWEEP_SELF_VEHICLE, {N}},
        {"setvehvelocity", true, SWEEP_SELF_VEHICLE, {N}},
        {"rotatepoint", false, SWEEP_SELF_WORLD, {P, N}},
        {"physicslaunch", true, SWEEP_SELF_SCRIPT_MODEL, {P, N}},
        {"testspawnpoint", false, SWEEP_SELF_WORLD, {N}},
        {"playsoundatposition", false, SWEEP_SELF_WORLD, {T, N}},
        {"moveto", true, SWEEP_SELF_MOVER, {N, O}},
        {"moveto", true, SWEEP_SELF_MOVER, {H, O, SWEEP_FLOAT_HALF, SWEEP_FLOAT_HALF}},
        {"movegravity", true, SWEEP_SELF_SCRIPT_MODEL, {P, SWEEP_FLOAT_HUGE}},
    };
    for (const Case &c : cases) {
        int table = 0;
        const BuiltinDef *row = FindRow(c.name, c.method, &table);
        ASSERT_NE(nullptr, row) << c.name;
        scr_entref_t self{};
        Self(c.self, &self);
        // A ragdoll is launched, anything else ignored.
        if (!std::strcmp(c.name, "launchragdoll"))
            g_entities[self.entnum].s.lerp.pos.trType = TR_RAGDOLL;
        s_call = CallText(*row, c.args, c.self);
        Assert_SetHandler(NameTheCall);
        const SweepOutcome outcome = BuiltinSweep_Call(*this, table, *row, self, c.args);
        Assert_SetHandler(nullptr);
        EXPECT_NE("", outcome.error) << s_call;
        EXPECT_EQ("", outcome.dropped) << s_call;
        EXPECT_FALSE(AnyOriginIsNaN()) << s_call;
    }
}

TEST_P(BuiltinSweepTest, EveryRowTakesHostileArgumentsSafely)
{
    SweepPartRows(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Multiplayer, BuiltinSweepTest,
                         testing::ValuesIn(Parts({SWEEP_SELF_PLAYER, SWEEP_SELF_BOT, SWEEP_SELF_SCRIPT_MODEL,
                                                  SWEEP_SELF_MOVER, SWEEP_SELF_VEHICLE, SWEEP_SELF_HELICOPTER,
                                                  SWEEP_SELF_HUDELEM, SWEEP_SELF_WORLD})),
                         PartName);

// The methods of a player a script put in a state, and of what he is in, on or linked to, each
// followed by the next server frames. Arguments are the plausible ones that pass each row's checks
// and, for the least and the most arguments a row takes, each entity of the world in each place:
// the hostile ones are the sweep's above.
struct StatePart {
    int state;
    int table;
    int self; // the owner (player or bot) or the entity of his state
    int first;
    int last;
};

constexpr int kStateRowsPerPart = 100;

std::vector<StatePart> StateParts()
{
    struct Selves {
        int state;
        int owned; // SWEEP_SELF_COUNT for none
        std::vector<int> ownedTables;
    };
    const Selves selves[] = {
        {SWEEP_OWNER_DRIVER, SWEEP_SELF_VEHICLE, {kVehicleMethods, kCommonMethods, kMpMethods}},
        {SWEEP_OWNER_GUNNER, SWEEP_SELF_VEHICLE, {kVehicleMethods, kCommonMethods, kMpMethods}},
        {SWEEP_OWNER_ON_TURRET, SWEEP_SELF_TURRET, {kCommonMethods, kMpMethods}},
        {SWEEP_OWNER_LINKED, SWEEP_SELF_SCRIPT_MODEL, {kMoverMethods, kCommonMethods, kMpMethods}},
        {SWEEP_OWNER_MISSILE, SWEEP_SELF_MISSILE, {kCommonMethods, kMpMethods}},
        {SWEEP_OWNER_DEAD, SWEEP_SELF_COUNT, {}},
        {SWEEP_OWNER_SPECTATOR, SWEEP_SELF_COUNT, {}},
        {SWEEP_OWNER_BOT, SWEEP_SELF_COUNT, {}},
        {SWEEP_OWNER_LEVEL_ENDING, SWEEP_SELF_COUNT, {}},
    };
    std::vector<StatePart> parts;
    const auto add = [&](int state, int table, int self) {
        const int rows = static_cast<int>(GScr_GetBuiltinTable(table).size());
        for (int first = 0; first < rows; first += kStateRowsPerPart)
            parts.push_back({state, table, self, first, first + kStateRowsPerPart});
    };
    for (const Selves &row : selves) {
        const int owner = row.state == SWEEP_OWNER_BOT ? SWEEP_SELF_BOT : SWEEP_SELF_PLAYER;
        for (int table : {kPlayerMethods, kCommonMethods, kMpMethods})
            add(row.state, table, owner);
        for (int table : row.ownedTables)
            add(row.state, table, row.owned);
    }
    return parts;
}

// "on turret" as "OnTurret".
std::string CamelCase(const char *text)
{
    std::string name;
    bool upper = true;
    for (const char *c = text; *c; ++c) {
        if (*c == ' ') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}

std::string StatePartName(const testing::TestParamInfo<StatePart> &info)
{
    return CamelCase(BuiltinSweep_OwnerStateName(info.param.state)) + "_" + kTableNames[info.param.table] + "On" +
           CamelCase(BuiltinSweep_SelfName(info.param.self)) + "Rows" + std::to_string(info.param.first);
}

class BuiltinStateSweepTest : public BuiltinSweepGame, public testing::WithParamInterface<StatePart> {};

// The plausible arguments, and each entity of the world in each of their places: what a player is
// in, on or linked to reaches the rows that take it.
void PlausibleLists(const BuiltinDef &row, const SweepCall &call)
{
    const std::vector<int> counts = BuiltinSweep_ArgCounts(row);
    for (int argc : counts) {
        const SweepArgs plausible = BuiltinSweep_PlausibleArgs(argc, call);
        call(plausible);
        if (argc != counts.front() && argc != counts.back())
            continue;
        for (int place = 0; place < argc; ++place) {
            for (int kind = SWEEP_ENTITY_SELF; kind < SWEEP_ARG_COUNT; ++kind) {
                SweepArgs args = plausible;
                args[place] = SweepValue(static_cast<uint8_t>(kind));
                call(args);
            }
        }
    }
}

TEST_P(BuiltinStateSweepTest, EveryMethodOfAnOwnerInTheStateRunsIntoTheNextFrames)
{
    const StatePart &part = GetParam();
    ASSERT_TRUE(SetOwnerState(part.state)) << BuiltinSweep_OwnerStateName(part.state);
    SweepRows(*this, part.table, part.self, part.first, part.last,
              std::string(", the owner ") + BuiltinSweep_OwnerStateName(part.state), PlausibleLists);
}

INSTANTIATE_TEST_SUITE_P(OwnerStates, BuiltinStateSweepTest, testing::ValuesIn(StateParts()), StatePartName);

// The zombies mode's world, on the zombies test map: its actor and the world.
class BuiltinSweepZombieGame : public ZombieGameTest, public BuiltinSweepWorld {
public:
    bool Self(int kind, scr_entref_t *ref) override
    {
        if (kind != SWEEP_SELF_ACTOR && kind != SWEEP_SELF_WORLD)
            return false;
        *ref = {static_cast<uint16_t>(kind == SWEEP_SELF_ACTOR ? m_actor : ENTITYNUM_WORLD), CLASS_NUM_ENTITY, 0};
        return true;
    }
    void RestoreSelves() override
    {
        const game_entity_t *ent = &g_entities[m_actor];
        if (ent->r.inuse && ent->actor)
            return;
        game_entity_t *actor = SpawnActor(m_actorOrigin);
        ASSERT_NE(nullptr, actor);
        m_actor = actor->s.number;
    }

protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        BeginWorld();
        const actor_t *actor = Actor_FirstActor(-1);
        ASSERT_NE(nullptr, actor);
        m_actor = actor->ent->s.number;
        Vec3Copy(actor->ent->r.currentOrigin, m_actorOrigin);
    }
    void TearDown() override
    {
        bgs = nullptr;
        ZombieGameTest::TearDown();
        EndWorld();
    }

private:
    float m_actorOrigin[3] = {};
    int m_actor = 0;
};

class BuiltinSweepZombieTest : public BuiltinSweepZombieGame, public testing::WithParamInterface<SweepPart> {};

TEST_P(BuiltinSweepZombieTest, EveryRowTakesHostileArgumentsSafely)
{
    SweepPartRows(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Zombies, BuiltinSweepZombieTest,
                         testing::ValuesIn(Parts({SWEEP_SELF_ACTOR, SWEEP_SELF_WORLD})), PartName);

} // namespace
