// Every row of the builtin tables called with hostile arguments on every kind of self: after each
// call the process is alive, no assertion fired (one ends the process, after naming the call),
// the stack and the arguments' references are sound and the next call runs; the fixture's end
// checks that nothing the calls made leaked. One test per table and self, long tables in parts.
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "bgame/bg_services_game.h"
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

void SweepPartRows(BuiltinSweepWorld &world, const SweepPart &part)
{
    Assert_SetHandler(NameTheCall);
    const std::span<const BuiltinDef> rows = GScr_GetBuiltinTable(part.table);
    for (int i = part.first; i < part.last && i < static_cast<int>(rows.size()); ++i) {
        const BuiltinDef &row = rows[i];
        if (BuiltinSweep_LeftOut(row.name))
            continue;
        const auto call = [&](const SweepArgs &args) {
            scr_entref_t self{};
            world.Self(part.self, &self);
            s_call = CallText(row, args, part.self);
            const SweepOutcome outcome = BuiltinSweep_Call(world, part.table, row, self, args);
            EXPECT_EQ(outcome.fault, "") << s_call;
            return outcome;
        };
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
    Assert_SetHandler(nullptr);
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

std::string PartName(const testing::TestParamInfo<SweepPart> &info)
{
    static const char *const kTables[BUILTIN_TABLE_COUNT] = {"MpFunctions",  "CommonFunctions", "PlayerMethods",
                                                             "MoverMethods", "VehicleMethods",  "HudElemMethods",
                                                             "HeliMethods",  "ActorMethods",    "CommonMethods",
                                                             "MpMethods"};
    std::string name = std::string(kTables[info.param.table]) + "On";
    for (const char *c = BuiltinSweep_SelfName(info.param.self); *c; ++c) {
        if (*c != ' ')
            name += *c;
    }
    return name + "Rows" + std::to_string(info.param.first);
}

class BuiltinSweepTest : public BuiltinSweepGame, public testing::WithParamInterface<SweepPart> {};

TEST_P(BuiltinSweepTest, EveryRowTakesHostileArgumentsSafely)
{
    SweepPartRows(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Multiplayer, BuiltinSweepTest,
                         testing::ValuesIn(Parts({SWEEP_SELF_PLAYER, SWEEP_SELF_BOT, SWEEP_SELF_SCRIPT_MODEL,
                                                  SWEEP_SELF_MOVER, SWEEP_SELF_VEHICLE, SWEEP_SELF_HELICOPTER,
                                                  SWEEP_SELF_HUDELEM, SWEEP_SELF_WORLD})),
                         PartName);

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
