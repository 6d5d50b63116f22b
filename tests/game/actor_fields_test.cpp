// The actor's script fields on the zombies test map's actor: a table of writes with what they
// read back and the error they raise (clamps, names, units, bits), every read-only row refused by
// name, and every plain row storing what it is given.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/actor_fields.h"
#include "game/actor_test_support.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// Walks the table to the row with a null name. An unknown name fails the test but returns row 0,
// so the caller goes on with a valid row instead of an index outside the table.
int RowOf(const char *name)
{
    for (int row = 0; aifields[row].name; ++row) {
        if (!std::strcmp(aifields[row].name, name))
            return row;
    }
    ADD_FAILURE() << name << " is no actor field";
    return 0;
}

// A pushed value as text: "undefined", an int, a float by %g, a string, "x y z", "ent N".
std::string Describe(const VariableValue &v)
{
    // Three floats by %g take at most 12 characters each, so the longest text fits easily.
    char text[96];
    switch (v.type) {
    case VAR_UNDEFINED:
        return "undefined";
    case VAR_INTEGER:
        std::snprintf(text, sizeof(text), "%d", v.u.intValue);
        return text;
    case VAR_FLOAT:
        std::snprintf(text, sizeof(text), "%g", v.u.floatValue);
        return text;
    case VAR_STRING:
        return SL_ConvertToString(v.u.stringValue);
    case VAR_VECTOR:
        std::snprintf(text, sizeof(text), "%g %g %g", v.u.vectorValue[0], v.u.vectorValue[1], v.u.vectorValue[2]);
        return text;
    case VAR_POINTER:
        // The value holds a script object id, not an entity number, and has to be converted back.
        std::snprintf(text, sizeof(text), "ent %d", Scr_GetEntityNum(kInst, v.u.pointerValue));
        return text;
    default:
        return "type " + std::to_string(v.type);
    }
}

class ActorFieldsTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        // Without an actor in slot 0 every test here would be meaningless, so set-up stops at
        // once.
        ASSERT_TRUE(m_actor->flags & ACTOR_FLAG_INUSE);
    }
    int EntNum() const { return m_actor->ent->s.number; }
    // Runs the setter with the value as its script argument and returns the message it raised, or
    // an empty string if there was none. The row number is combined with the actor bits to form
    // the field id, and the inner check demands that the entity accepts that id.
    std::string Write(const char *name, VariableValue value)
    {
        const unsigned int id = RowOf(name) | ACTOR_FIELD_ID_BITS;
        return AsNative({value}, [&] { EXPECT_TRUE(GScr_SetEntityFieldValue(0, EntNum(), id)); });
    }
    std::string Read(const char *name)
    {
        const unsigned int id = RowOf(name) | ACTOR_FIELD_ID_BITS;
        // A getter with nothing to report pushes no value, so this text stands unless the stack
        // top moves. The value is described inside the callback, while it is still on the stack.
        std::string text = "undefined";
        Pushed([&] {
            const VariableValue *before = gScrVmPub[kInst].top;
            GScr_GetEntityFieldValue(0, EntNum(), id);
            if (gScrVmPub[kInst].top != before)
                text = Describe(*gScrVmPub[kInst].top);
        });
        return text;
    }
    VariableValue EntityArg(game_entity_t *ent)
    {
        VariableValue v = {};
        v.type = VAR_POINTER;
        v.u.pointerValue = GetEntityId(kInst, ent->s.number, 0, 0);
        // The value refers to the entity's script object, so it needs a reference of its own.
        Scr_AddRefToObject(kInst, v.u.pointerValue);
        return v;
    }

    actor_t *m_actor = nullptr;
};

// One write and its outcome. INT and FLOAT take number and STRING takes text, while VECTOR writes
// a fixed 1 2 3 and UNDEFINED uses neither. The expected reading is checked after refused writes
// too, where it is the value from before.
struct WriteCase {
    const char *field;
    enum { INT, FLOAT, STRING, VECTOR, UNDEFINED } kind;
    float number;
    const char *text;
    const char *reads;
    const char *error;
};

TEST_F(ActorFieldsTest, WritesReadBackWithTheirRules)
{
    // An empty path is what makes "pathgoalpos" read undefined near the end of the test.
    m_actor->navigation.Path.wPathLen = 0;
    // The rows run in order on one actor, so a refused write must read back what an earlier row
    // left: "flank" still reads ambush_nodes_only, and a goalradius of -1 still reads 64. Moving a
    // row can break those after it. Times are given in seconds and kept in whole milliseconds:
    // 0.0015 is 1.5 ms, rounds to 2 and reads 0.002, while 1e10 stops at the largest int,
    // 2147483647 ms, which %g prints as 2.14748e+06.
    const WriteCase cases[] = {
        {"fovcosine", WriteCase::FLOAT, 1.5f, nullptr, "1", "actor field fovcosine clamped from 1.5 to 1\n"},
        {"fovcosine", WriteCase::FLOAT, -0.2f, nullptr, "0", "actor field fovcosine clamped from -0.2 to 0\n"},
        {"fovcosine", WriteCase::FLOAT, 0.5f, nullptr, "0.5", ""},
        {"badplaceawareness", WriteCase::FLOAT, 2.0f, nullptr, "1", "actor field badplaceawareness clamped from 2 to 1\n"},
        {"accuracy", WriteCase::FLOAT, -3.0f, nullptr, "0", "actor field accuracy clamped from -3 to 0\n"},
        {"accuracy", WriteCase::FLOAT, 7.0f, nullptr, "7", ""},
        {"pacifistwait", WriteCase::FLOAT, 0.0015f, nullptr, "0.002", ""},
        {"pacifistwait", WriteCase::FLOAT, 1e10f, nullptr, "2.14748e+06", ""},
        {"pacifistwait", WriteCase::FLOAT, 2.5f, nullptr, "2.5", ""},
        {"maxfaceenemydist", WriteCase::FLOAT, 300.0f, nullptr, "300", ""},
        {"combatmode", WriteCase::STRING, 0, "ambush", "ambush", ""},
        {"doingambush", WriteCase::INT, 0, nullptr, "0", ""},
        {"combatmode", WriteCase::STRING, 0, "ambush_nodes_only", "ambush_nodes_only", ""},
        {"combatmode", WriteCase::STRING, 0, "flank", "ambush_nodes_only",
         "unknown combat mode 'flank', should be cover, no_cover, ambush_nodes_only, ambush, exposed_nodes_only or "
         "any_exposed_nodes_only\n"},
        {"alertlevel", WriteCase::STRING, 0, "combat", "combat", ""},
        {"alertlevel", WriteCase::STRING, 0, "panic", "combat", "unknown alert level 'panic'\n"},
        {"alertlevelint", WriteCase::INT, 1, nullptr, "1", ""},
        {"alertlevelint", WriteCase::INT, 9, nullptr, "9", ""},
        {"alertlevel", WriteCase::STRING, 0, "alert", "alert", ""},
        {"type", WriteCase::STRING, 0, "zombie_dog", "zombie_dog", ""},
        {"type", WriteCase::STRING, 0, "human", "zombie_dog",
         "unknown type 'human', should be human, dog, bigdog, zombie, zombie_dog\n"},
        {"pushable", WriteCase::INT, 5, nullptr, "1", ""},
        {"ikpriority", WriteCase::INT, 0, nullptr, "0", ""},
        {"goalradius", WriteCase::FLOAT, 2.0f, nullptr, "4", ""},
        {"goalradius", WriteCase::FLOAT, 64.0f, nullptr, "64", ""},
        {"goalradius", WriteCase::FLOAT, -1.0f, nullptr, "64", "radius must be >= 0"},
        {"goalheight", WriteCase::FLOAT, 10.0f, nullptr, "80", ""},
        {"goalheight", WriteCase::FLOAT, -10.0f, nullptr, "80", "height must be >= 0"},
        {"goalradius", WriteCase::FLOAT, NAN, nullptr, "64", "float nan is not a finite number"},
        {"goalheight", WriteCase::FLOAT, INFINITY, nullptr, "80", "float inf is not a finite number"},
        {"pathenemyfightdist", WriteCase::FLOAT, -2.0f, nullptr, "0",
         "actor field pathenemyfightdist clamped from -2 to 0\n"},
        {"fovcosine", WriteCase::FLOAT, NAN, nullptr, "0.5", "float nan is not a finite number"},
        {"interval", WriteCase::FLOAT, 2.0f, nullptr, "2", ""},
        {"interval", WriteCase::FLOAT, -INFINITY, nullptr, "2", "float -inf is not a finite number"},
        {"fixednode", WriteCase::INT, 7, nullptr, "1", ""},
        {"pathrandompercent", WriteCase::INT, 500, nullptr, "200", ""},
        {"pathrandompercent", WriteCase::INT, -5, nullptr, "0", ""},
        {"lastenemysightpos", WriteCase::VECTOR, 0, nullptr, "1 2 3", ""},
        {"lastenemysightpos", WriteCase::UNDEFINED, 0, nullptr, "undefined", ""},
        {"aiweapon", WriteCase::STRING, 0, "ray_gun", "ray_gun", ""},
        {"ignoreclosefoliage", WriteCase::INT, 1, nullptr, "1", ""},
        {"usechokepoints", WriteCase::INT, -2, nullptr, "-2", ""},
        {"isdog", WriteCase::INT, 0, nullptr, "1", "actor field isdog is read-only"},
        {"damagetaken", WriteCase::INT, 50, nullptr, "0", "actor field damagetaken is read-only"},
    };
    for (const WriteCase &c : cases) {
        // The text is added to the trace because several rows share a field and would look alike
        // in a failure.
        SCOPED_TRACE(std::string(c.field) + (c.text ? std::string(" ") + c.text : ""));
        VariableValue value = {};
        switch (c.kind) {
        case WriteCase::INT:
            // Integers travel through the float member, which holds the small numbers used here
            // exactly.
            value = Int(static_cast<int>(c.number));
            break;
        case WriteCase::FLOAT:
            value = Float(c.number);
            break;
        case WriteCase::STRING:
            value = Str(c.text);
            break;
        case WriteCase::VECTOR:
            value = Vec(kInst, 1.0f, 2.0f, 3.0f);
            break;
        case WriteCase::UNDEFINED:
            value = Undefined();
            break;
        }
        // The message is compared in full and before the read, so a clamp that reports itself, as
        // for fovcosine, differs from a silent one, such as pathrandompercent going from 500 to
        // 200.
        EXPECT_EQ(c.error, Write(c.field, value));
        EXPECT_EQ(c.reads, Read(c.field));
    }
    // The last pacifistwait written was 2.5 seconds, stored as 2500 milliseconds.
    EXPECT_EQ(2500, m_actor->combat.pacifistwait);
    // The distance is stored squared, 300 * 300, although the script reads back 300.
    EXPECT_FLOAT_EQ(90000.0f, m_actor->orientation.maxfaceenemydist);
    // The "type" field lives in the entity's state, and the refused "human" left the earlier value
    // there.
    EXPECT_EQ(AI_SPECIES_ZOMBIE_DOG, m_actor->ent->s.lerp.u.actor.species);
    EXPECT_EQ(INT_MIN, m_actor->combat.lastExposedTime);
    // Pushable is a single flag bit, which is why writing 5 reads back as 1.
    EXPECT_TRUE(m_actor->flags & ACTOR_FLAG_PUSHABLE);
    // The table wrote 0 to this field after "ambush", so the 1 comes from the later
    // "ambush_nodes_only". Writing the combat mode sets doingambush as well, and "cover" clears it
    // again.
    EXPECT_EQ("1", Read("doingambush"));
    EXPECT_EQ("", Write("combatmode", Str("cover")));
    EXPECT_EQ("0", Read("doingambush"));
    EXPECT_EQ("undefined", Read("pathgoalpos"));
    m_actor->combat.alertlevel = 9; // "alertlevelint" takes any number; the name reads nothing then
    EXPECT_EQ("undefined", Read("alertlevel"));
    // Ground type 0 has no name to give, so the field reads as undefined.
    m_actor->Physics.groundtype = 0;
    EXPECT_EQ("undefined", Read("groundtype"));
}

// "goalpos" is where the actor goes: the code goal, which an enemy goal moves off the script's.
TEST_F(ActorFieldsTest, GoalPosReadsTheCodeGoal)
{
    // The two goals get different positions, so the text read can have come from only one of them.
    Vec3Set(m_actor->goal.scriptGoal.pos, 1.0f, 2.0f, 3.0f);
    Vec3Set(m_actor->goal.codeGoal.pos, 4.0f, 5.0f, 6.0f);
    EXPECT_EQ("4 5 6", Read("goalpos"));
    m_actor->goal.codeGoal = m_actor->goal.scriptGoal;
}

TEST_F(ActorFieldsTest, EveryReadOnlyRowIsRefusedAndEveryRowReads)
{
    int readOnly = 0;
    for (int row = 0; aifields[row].name; ++row) {
        const actor_field_t &field = aifields[row];
        SCOPED_TRACE(field.name);
        // The result is dropped on purpose: the call only exercises the getter of each row,
        // writable ones included.
        Read(field.name);
        if (!Actor_FieldIsReadOnly(&field))
            continue;
        ++readOnly;
        // An integer is written whatever the row's type, so the refusal must come before the
        // value's type is looked at.
        EXPECT_EQ(std::string("actor field ") + field.name + " is read-only", Write(field.name, Int(1)));
    }
    // The count is fixed by hand, so a row that becomes read-only or writable has to be matched
    // here.
    EXPECT_EQ(39, readOnly);
    // Together these two checks pin the null-named end row at index ACTOR_FIELD_COUNT, which the
    // loops over the table rely on to stop.
    EXPECT_NE(nullptr, aifields[ACTOR_FIELD_COUNT - 1].name);
    EXPECT_EQ(nullptr, aifields[ACTOR_FIELD_COUNT].name);
}

TEST_F(ActorFieldsTest, EveryPlainRowStoresWhatItIsGiven)
{
    const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
    game_entity_t *player = AddPlayer(0, kOrigin, 2);
    for (int row = 0; aifields[row].name; ++row) {
        const actor_field_t &field = aifields[row];
        // Rows with a setter follow rules of their own. A read-only row needs a setter too, or the
        // plain write below would be expected to succeed on it.
        if (field.setter)
            continue;
        SCOPED_TRACE(field.name);
        switch (field.type) {
        case AF_INT:
        case AF_SHORT:
        case AF_BYTE:
            // The value 1 fits the int, short and byte widths alike, so one case serves all three.
            EXPECT_EQ("", Write(field.name, Int(1)));
            EXPECT_EQ("1", Read(field.name));
            break;
        case AF_FLOAT:
            // A quarter is exact in binary, so it reads back as the same text.
            EXPECT_EQ("", Write(field.name, Float(0.25f)));
            EXPECT_EQ("0.25", Read(field.name));
            break;
        case AF_VECTOR:
            EXPECT_EQ("", Write(field.name, Vec(kInst, 4.0f, 5.0f, 6.0f)));
            EXPECT_EQ("4 5 6", Read(field.name));
            break;
        case AF_STRING:
            EXPECT_EQ("", Write(field.name, Str("knife")));
            EXPECT_EQ("knife", Read(field.name));
            break;
        case AF_SENTIENTHANDLE:
            EXPECT_EQ("", Write(field.name, EntityArg(player)));
            EXPECT_EQ("ent " + std::to_string(player->s.number), Read(field.name));
            // The world entity has no sentient, so it is refused by name. The undefined write
            // after it empties the handle, and no row keeps pointing at the player.
            EXPECT_EQ("not a sentient", Write(field.name, EntityArg(&g_entities[ENTITYNUM_WORLD])));
            EXPECT_EQ("", Write(field.name, Undefined()));
            EXPECT_EQ("undefined", Read(field.name));
            break;
        default:
            // A new field type without a setter fails here until it gets a case of its own.
            ADD_FAILURE() << "no plain write for type " << field.type;
        }
    }
}

// Entities without an actor leave actor field ids to the script's own variables.
TEST_F(ActorFieldsTest, AnEntityWithoutActorDoesNotTakeActorFields)
{
    game_entity_t *ent = G_Spawn();
    // The id is a valid actor field, so only the lack of an actor can make this return false. No
    // argument is pushed, so the call has to give up before it reads one.
    EXPECT_FALSE(GScr_SetEntityFieldValue(0, ent->s.number, RowOf("goalradius") | ACTOR_FIELD_ID_BITS));
    G_FreeEntity(ent);
}

} // namespace
