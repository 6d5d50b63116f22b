// Actors and actor corpses: the corpse records of entities 54 .. 61, the actor record an actor
// names (32 or more refused with one print), and the spawn callback index of each type.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "cgame/cg_actors.h"
#include "cgame/cg_main.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"

namespace {

// Checks three lookups that start from an entity: the record index of an actor corpse, the actor
// record an actor names, and the callback index packed into the type-specific words of the next
// state. The fixture starts the core before it allocates the client records and frees them after
// each test. Entity fills in just the number and type of an entity of local client 0, so a test
// writes any further state itself before the lookup.
class CgActorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
    }
    void TearDown() override { CG_FreeLocalClientRecords(); }
    static centity_t *Entity(int number, int eType)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = static_cast<int16_t>(eType);
        return cent;
    }
};

TEST_F(CgActorsTest, CorpsesFiftyFourToSixtyOneUseRecordsZeroToSeven)
{
    // The pairs lie on both sides of each edge: 53 and 62 give -1, while 57 gives 57 - 54 = 3.
    const std::pair<int, int> cases[] = {{53, -1}, {54, 0}, {57, 3}, {61, 7}, {62, -1}, {1023, -1}};
    for (const auto &[entnum, index] : cases)
        EXPECT_EQ(CG_ActorCorpseIndex(entnum), index) << entnum;
    EnginePrintCapture prints;
    centity_t *stray = Entity(70, ET_ACTOR_CORPSE);
    CG_ActorCorpse(0, stray);
    // The repeated call must stay silent: the single print counted below covers both calls.
    CG_ActorCorpse(0, stray);
    EXPECT_EQ(prints.Count("Actor corpse entity 70 is outside 54 .. 61; not drawn\n"), 1);
}

TEST_F(CgActorsTest, AnActorNumberFromThirtyTwoIsRefusedOnce)
{
    centity_t *actor = Entity(80, ET_ACTOR);
    actor->nextState.lerp.u.actor.index.actorNum = 31;
    EXPECT_EQ(CG_GetActorInfo(0, 80), &CG_GetLocalClientGlobals(0)->actorinfo[31]);
    EnginePrintCapture prints;
    for (int actorNum : {32, -1}) {
        // Resetting the flags before each number gives -1 its own print although the same entity
        // was already refused with 32; the second lookup of a number adds none.
        actor->renderFlags = 0;
        actor->nextState.lerp.u.actor.index.actorNum = actorNum;
        EXPECT_EQ(CG_GetActorInfo(0, 80), nullptr) << actorNum;
        EXPECT_EQ(CG_GetActorInfo(0, 80), nullptr) << actorNum;
    }
    EXPECT_EQ(prints.Count("Actor entity 80 names actor 32, not in [0, 32); not drawn\n"), 1);
    EXPECT_EQ(prints.Count("names actor -1"), 1);
    Entity(81, ET_GENERAL);
    EXPECT_EQ(CG_GetActorInfo(0, 81), nullptr);
}

TEST_F(CgActorsTest, TheCallbackIndexIsByteTwoOfTheTypesWord)
{
    // Each entry holds the type, the index of the 32-bit word that carries its callback, and the
    // expected result. The corpse's 200 is above 127, so the byte has to be read as unsigned.
    const std::tuple<int, int, int> cases[] = {
        {ET_SCRIPTMOVER, 7, 9}, {ET_ACTOR, 5, 4}, {ET_ACTOR_CORPSE, 5, 200}, {ET_GENERAL, 5, 0}};
    for (const auto &[eType, word, index] : cases) {
        centity_t *cent = Entity(90, eType);
        // Entity 90 serves every round, so the union is emptied to keep a word written for the
        // previous type from remaining.
        cent->nextState.lerp.u = LerpEntityStateTypeUnion{};
        // Bytes 3 and 0..1 around the index do not count; a general entity has none.
        const uint32_t byte2 = eType == ET_GENERAL ? 5u : static_cast<uint32_t>(index);
        // For the actor the word is 0x4D041234, and bits 16 to 23 give 4. The general entity
        // carries 5 there and must still return 0.
        cent->nextState.lerp.u.anonymous.data[word] = static_cast<int32_t>((77u << 24) | (byte2 << 16) | 0x1234u);
        EXPECT_EQ(CG_GetActorCallbackIndex(cent), index) << eType;
    }
}

} // namespace
