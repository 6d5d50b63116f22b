// Spawning from the map: the spawn-variable parser and its refusals, the world block, the spawn
// dispatch, the fields a block sets, plain map entities, the entity lookups of scripts and the
// small text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "game/g_spawn.h"
#include "game/g_test_support.h"
#include "game/g_main.h"
#include "game/g_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/com_velmoor.h"
#include "server/sv_init.h"
#include "support/engine_test_env.h"
#include "support/entity_text.h"
#include "universal/assertive.h"
#include "universal/q_parse.h"

namespace {

// The text is copied out of the local buffer into the returned string, so results of several calls
// can be held and compared side by side.
std::string Configstring(int index)
{
    char text[1024];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

// The parser on a text of its own, inside a parse session as the spawn runs it.
class SpawnVarsTest : public testing::Test {
protected:
    void SetUp() override
    {
        CmdTest_Init();
        Com_BeginParseSession("SpawnVarsTest");
    }
    void TearDown() override { Com_EndParseSession(); }

    // The drop error of parsing the text's blocks to its end; "" when it parses.
    std::string ParseAll(const std::string &text)
    {
        // The parser is handed a pointer into this text, not a string of its own, so the text is
        // copied to a member that outlives the call. KeysAreFoundWithoutCase relies on that when
        // it starts over on m_text.
        m_text = text;
        m_blocks = 0;
        G_SetEntityParsePoint(m_text.c_str());
        std::string error;
        // A block counts once G_ParseSpawnVars has returned true for it, so a block that raises is
        // not in m_blocks. The error text is read just when something was raised, since
        // com_errorMessage may still hold the message of an earlier refusal.
        if (EngineEnv_Raises([this] {
                while (G_ParseSpawnVars(&m_vars))
                    ++m_blocks;
            }))
            error = com_errorMessage;
        return error;
    }

    // One block of that many distinct keys with the same short value. Pairs(2) gives an opening
    // brace, "k0" "v", "k1" "v" and a closing brace, so the number of pairs can reach its limit
    // while the text stays small.
    static std::string Pairs(int count)
    {
        std::string text = "{\n";
        for (int i = 0; i < count; ++i)
            text += "\"k" + std::to_string(i) + "\" \"v\"\n";
        return text + "}\n";
    }

    std::string m_text;
    SpawnVar m_vars = {};
    int m_blocks = 0;
};

TEST_F(SpawnVarsTest, BlocksParseUpToTheirLimitsAndMalformedTextIsADropError)
{
    // 64 pairs are the most a block may hold; the first refusal below adds one more to the same
    // text.
    EXPECT_EQ("", ParseAll(Pairs(64)));
    EXPECT_EQ(1, m_blocks);
    EXPECT_FALSE(m_vars.spawnVarsValid) << "invalid after the last block";

    // The last row has three pairs, far below 64, so it is refused for the amount of text: the
    // first two pairs alone bring 1 + 1020 + 2 + 1020 = 2043 characters, and the third no longer
    // fits. Its message names the same limit but comes from the function that stores the tokens.
    const struct {
        std::string text;
        const char *error;
    } refusals[] = {
        {Pairs(65), "\x15G_ParseSpawnVars: MAX_SPAWN_VARS"},
        {"{ \"classname\" }", "\x15G_ParseSpawnVars: closing brace without data"},
        {"\"classname\" \"x\"", "\x15G_ParseSpawnVars: found classname when expecting {"},
        {"{ \"classname\" \"x\"", "\x15G_ParseSpawnVars: EOF without closing brace"},
        {"{ \"classname\"", "\x15G_ParseSpawnVars: EOF without closing brace"},
        {"{ \"k\" \"" + std::string(1020, 'v') + "\" \"k2\" \"" + std::string(1020, 'w') + "\" \"k3\" \"x\" }",
         "\x15G_AddSpawnVarToken: MAX_SPAWN_VARS"},
    };
    for (const auto &refusal : refusals)
        EXPECT_EQ(refusal.error, ParseAll(refusal.text)) << refusal.text.substr(0, 40);

    EXPECT_EQ("", ParseAll("{ } { \"a\" \"b\" }"));
    EXPECT_EQ(2, m_blocks) << "a first key \"}\" ends the block";
}

TEST_F(SpawnVarsTest, KeysAreFoundWithoutCase)
{
    ASSERT_EQ("", ParseAll("{ \"ClassName\" \"info_notnull\" }"));
    // ParseAll ran to the end of the text, which leaves m_vars invalid. The parse point is set
    // back to the start and one block is read, so that m_vars holds that block for the lookups.
    G_SetEntityParsePoint(m_text.c_str());
    ASSERT_TRUE(G_ParseSpawnVars(&m_vars));
    const char *value;
    EXPECT_TRUE(SpawnVar_GetString(&m_vars, "classname", "none", &value));
    EXPECT_STREQ("info_notnull", value);
    // A missing key still sets the value, to the default passed in; the return tells a key of the
    // block from a default.
    EXPECT_FALSE(SpawnVar_GetString(&m_vars, "origin", "0 0 0", &value));
    EXPECT_STREQ("0 0 0", value);
}

// Works on the level the base fixture brings up, in which the sample map has already spawned: the
// first test below finds the map's crate and light without calling Spawn. Entities made by Spawn
// come on top of those, and m_first and m_spawned tell them apart.
class SpawnTest : public GameTest {
protected:
    // Spawns a whole entity text (its first block the world) as the map's would be.
    std::string Spawn(const EntityText &text)
    {
        // Kept in a member because the parser reads it through a pointer while the entities spawn.
        m_text = text.Text();
        G_SetEntityParsePoint(m_text.c_str());
        // New entities are looked for from this index up. The world sits at its own number,
        // ENTITYNUM_WORLD, and is not among them, so a text with a world block alone leaves
        // m_spawned at 0.
        const int before = level.num_entities;
        m_first = before;
        std::string error;
        if (EngineEnv_Raises([] { G_SpawnEntitiesFromString(); }))
            error = com_errorMessage;
        // An entity that was made and then freed leaves a slot below num_entities that is not in
        // use. Summing inuse therefore counts the survivors, which can be fewer than the slots
        // taken.
        m_spawned = 0;
        for (int i = before; i < level.num_entities; ++i)
            m_spawned += g_entities[i].r.inuse;
        return error;
    }
    static EntityText World() { return EntityText().Entity("worldspawn"); }
    // One field of the level's script declarations as a script load leaves them: the name, its
    // field id in two bytes and its type.
    static std::string FieldDeclaration(const char *name, unsigned int id, int type)
    {
        std::string declaration = name;
        // Appending a C string leaves out its terminator, so the zero that ends the name is added
        // by hand. The id follows low byte first: 900 is 0x384 and becomes 0x84, 0x03.
        declaration += '\0';
        declaration += static_cast<char>(id & 0xFF);
        declaration += static_cast<char>(id >> 8);
        declaration += static_cast<char>(type);
        return declaration;
    }

    // The entity a script's getent(value, key) returns, or null.
    game_entity_t *GetEnt(const char *value, const char *key)
    {
        // The first parameter of a builtin stands at the top of the stack and the second one below
        // it, so the value goes to top and the key to top[-1], the reverse of the order in which
        // they would be pushed.
        BeginBuiltinCall(kServer, 2);
        *gScrVmPub[kServer].top = Str(value);
        gScrVmPub[kServer].top[-1] = Str(key);
        GScr_GetEnt();
        // The returned values are now the test's to release, which the loop does whatever their
        // type. The entity pointer stays good after the release because it points into g_entities,
        // not at the script object.
        std::vector<VariableValue> returned = TakeReturned(kServer);
        game_entity_t *ent = nullptr;
        for (VariableValue &value : returned) {
            if (value.type == VAR_POINTER)
                ent = &g_entities[Scr_GetEntityNum(kServer, value.u.pointerValue)];
            Scr_RemoveRefToValue(kServer, &value);
        }
        return ent;
    }

    std::string m_text;
    int m_first = 0;
    int m_spawned = 0;
};

TEST_F(SpawnTest, TheSampleMapSpawnsItsWorldLightAndNamedCrate)
{
    EXPECT_EQ("vrn", Configstring(CS_WORLD_GAME_NAME));
    EXPECT_EQ("0", Configstring(CS_NORTH_YAW));
    // A north yaw of 0 points the compass vector along the first axis; the test below turns it by
    // 90 degrees and finds the 1 in the second component.
    EXPECT_EQ(1.0f, level.compassNorth[0]);
    EXPECT_TRUE(g_entities[ENTITYNUM_WORLD].r.inuse);
    game_entity_t *crate = GetEnt("crate", "targetname");
    ASSERT_TRUE(crate);
    EXPECT_EQ(ET_SCRIPTMOVER, crate->s.eType);
    EXPECT_TRUE(crate->r.isBrushModel);
    // The number of the crate's brush model, as "*1" names it in the entity text.
    EXPECT_EQ(1, crate->s.index);
    EXPECT_TRUE(crate->r.linked);
    int lights = 0;
    for (int i = 0; i < level.num_entities; ++i) {
        const game_entity_t *ent = &g_entities[i];
        if (!ent->r.inuse || ent->s.eType != ET_PRIMARY_LIGHT)
            continue;
        ++lights;
        EXPECT_EQ(1, ent->s.index);
        EXPECT_EQ(ENT_HANDLER_PRIMARY_LIGHT, ent->handler);
        // The light's bounds reach its radius to either side of its origin, so a radius of 256
        // gives a minimum of -256.
        EXPECT_EQ(-256.0f, ent->r.mins[0]) << "the light's radius";
    }
    EXPECT_EQ(1, lights);
    // Nothing may read the last block's keys once the map has spawned, so the level's spawn
    // variables end up invalid.
    EXPECT_FALSE(level.spawnVar.spawnVarsValid);
}

TEST_F(SpawnTest, TheWorldComesFirstAndSetsItsConfigStrings)
{
    EXPECT_EQ("\x15SP_worldspawn: The first entity isn't 'worldspawn'",
              Spawn(EntityText().Entity("info_notnull").Entity("worldspawn")));
    // A text without any block fails before there is a class name to check, hence a different
    // error from the one above.
    EXPECT_EQ("\x15SpawnEntities: no entities", Spawn(EntityText()));
    // The class name is written in mixed case on purpose: the check for the world block ignores
    // case.
    EXPECT_EQ("", Spawn(EntityText()
                            .Entity("WorldSpawn")
                            .Key("message", "Welcome")
                            .Key("ambienttrack", "mus_room")
                            .Key("northyaw", "90")
                            .Key("spawnflags", "3")));
    EXPECT_EQ(0, m_spawned) << "only the world";
    EXPECT_EQ("Welcome", Configstring(CS_MESSAGE));
    EXPECT_EQ("n\\mus_room", Configstring(CS_AMBIENT_TRACK));
    EXPECT_EQ("90", Configstring(CS_NORTH_YAW));
    // Compared with a tolerance because 90 degrees has no exact value in radians, so the result
    // may miss 1 by a rounding step.
    EXPECT_NEAR(1.0f, level.compassNorth[1], 1e-6f);
    EXPECT_EQ(3, g_entities[ENTITYNUM_WORLD].spawnflags);
}

TEST_F(SpawnTest, FieldsAndUnknownClassesSpawnEntitiesScriptsFind)
{
    // The model numbers cover two ways to be invalid. *3 fits its field but the map has no such
    // model; *70000 does not fit 16 bits and, if merely cut down, would pass as 70000 - 65536 =
    // 4464.
    ASSERT_EQ("", Spawn(World()
                            .Entity("misc_unknown_thing")
                            .Key("targetname", "mystery")
                            .Key("origin", "10 20")
                            .Key("angles", "0 90 0")
                            .Key("count", "7")
                            .Key("lerp_to_darker", "0.5")
                            .Entity("script_brushmodel")
                            .Key("model", "*3")
                            .Entity("info_volume")
                            .Key("model", "*70000")
                            .Entity("script_struct")
                            .Key("targetname", "structure")));
    game_entity_t *mystery = GetEnt("mystery", "targetname");
    ASSERT_TRUE(mystery);
    EXPECT_EQ(10.0f, mystery->r.currentOrigin[0]);
    EXPECT_EQ(20.0f, mystery->r.currentOrigin[1]);
    EXPECT_EQ(0.0f, mystery->r.currentOrigin[2]) << "a missing component is 0";
    EXPECT_EQ(20.0f, mystery->s.lerp.pos.trBase[1]) << "the origin is set through the trajectory too";
    EXPECT_EQ(90.0f, mystery->r.currentAngles[1]);
    EXPECT_EQ(7, mystery->kind.count);
    EXPECT_EQ(0.5f, mystery->kind.lerp_to_darker);
    // The sample map has the world and the crate only: brush model 3 and one past 16 bits are
    // invalid; the invalid brush models do not survive, nor does a script struct.
    EXPECT_EQ(1, m_spawned);
    EXPECT_FALSE(GetEnt("structure", "targetname"));
    // The same value under another key finds nothing, which shows that the lookup compares the
    // field the key names and not just the text.
    EXPECT_FALSE(GetEnt("mystery", "classname")) << "no entity has that class name";
    EXPECT_FALSE(GetEnt("mystery", "origin")) << "not a string field";
}

TEST_F(SpawnTest, KeysOutsideTheTableBecomeScriptFieldsOfTheirDeclaredTypes)
{
    // The ids run on from 900: label is 901, offset 902 and laps 903. Each field is read back by
    // its id further down.
    enum : unsigned int { kSpeed = 900, kLabel, kOffset, kLaps };
    std::string declarations = FieldDeclaration("speed", kSpeed, VAR_FLOAT) +
                               FieldDeclaration("label", kLabel, VAR_STRING) +
                               FieldDeclaration("offset", kOffset, VAR_VECTOR) +
                               FieldDeclaration("laps", kLaps, VAR_INTEGER);
    // Points into the local string, so declarations must live and stay unchanged until the spawn
    // is over.
    gScrVarPub[kServer].fieldBuffer = declarations.data();
    // "SPEED" has to find the declaration "speed", as keys match without case. "undeclared" has no
    // declaration and must be passed over without an error.
    const std::string error = Spawn(World()
                                        .Entity("info_notnull")
                                        .Key("targetname", "probe")
                                        .Key("SPEED", "2.5")
                                        .Key("label", "fast")
                                        .Key("offset", "1 2")
                                        .Key("laps", "3")
                                        .Key("undeclared", "x"));
    // Reset before the first assertion that can leave the test. A return with the pointer still
    // set would leave the level reading a destroyed string.
    gScrVarPub[kServer].fieldBuffer = nullptr;
    ASSERT_EQ("", error);
    game_entity_t *probe = GetEnt("probe", "targetname");
    ASSERT_TRUE(probe);
    const unsigned int object = GetEntityId(kServer, probe->s.number, 0, 0);
    VariableValue value = Scr_GetObjectFieldValue(kServer, object, kSpeed);
    EXPECT_EQ(VAR_FLOAT, value.type);
    EXPECT_EQ(2.5f, value.u.floatValue);
    value = Scr_GetObjectFieldValue(kServer, object, kLaps);
    EXPECT_EQ(VAR_INTEGER, value.type);
    EXPECT_EQ(3, value.u.intValue);
    value = Scr_GetObjectFieldValue(kServer, object, kLabel);
    EXPECT_EQ("fast", Text(value));
    // Strings and vectors come back with a reference that has to be given up; the float and
    // integer above carry their value inside and need no release.
    Scr_RemoveRefToValue(kServer, &value);
    value = Scr_GetObjectFieldValue(kServer, object, kOffset);
    ASSERT_EQ(VAR_VECTOR, value.type);
    EXPECT_EQ(1.0f, value.u.vectorValue[0]);
    EXPECT_EQ(2.0f, value.u.vectorValue[1]);
    EXPECT_EQ(0.0f, value.u.vectorValue[2]) << "a missing component is 0";
    Scr_RemoveRefToValue(kServer, &value);
}

TEST_F(SpawnTest, CopyingAnEntityTakesItsFieldsAndItsScriptVariables)
{
    game_entity_t *from = G_Spawn();
    game_entity_t *to = G_Spawn();
    from->kind.count = 4;
    const unsigned int source = SL_GetString("source", 0);
    Scr_SetString(&from->targetname, source);
    // The entity holds a reference of its own to the name by now, so the one from SL_GetString can
    // go.
    SL_RemoveRefToString(source);
    const unsigned int fromId = GetEntityId(kServer, from->s.number, 0, 0);
    const unsigned int name = SL_GetString("mood", 0);
    VariableValue mood = Str("calm");
    SetVariableValue(kServer, GetNewVariable(kServer, fromId, name), &mood);

    // Two calls are needed: the first copies the members of the entity itself, such as count and
    // targetname, and the second copies variables like "mood" that live on its script object.
    G_CopyEntityFields(to, from);
    G_CopyScriptVariables(to, from);
    EXPECT_EQ(4, to->kind.count);
    EXPECT_EQ(from->targetname, to->targetname);
    VariableValue copied = Scr_GetObjectFieldValue(kServer, GetEntityId(kServer, to->s.number, 0, 0), name);
    EXPECT_EQ("calm", Text(copied));
    Scr_RemoveRefToValue(kServer, &copied);
    // Held until here because the string's number is the name under which the variable is looked
    // up on the copy.
    SL_RemoveRefToString(name);
    G_FreeEntity(from);
    G_FreeEntity(to);
}

TEST_F(SpawnTest, BrushModelNumbersAreReadWithoutRegisteringAModel)
{
    ASSERT_EQ("", Spawn(World().Entity("misc_unknown_thing").Key("model", "*3")));
    // The map has no brush model 3, yet the number is kept: a class without a spawn function just
    // gets its fields set, and the number is not checked against the map there.
    EXPECT_EQ(3, g_entities[m_first].s.index);
    EXPECT_EQ(0, g_entities[m_first].model);
    EXPECT_EQ("", Configstring(1078 + 1));
    // 65536 is the first number that needs a 17th bit. m_first now names the entity of this second
    // spawn, not the one above.
    ASSERT_EQ("", Spawn(World().Entity("misc_unknown_thing").Key("model", "*65536")));
    EXPECT_EQ(0, g_entities[m_first].s.index) << "beyond 16 bits names no brush model";
}

TEST_F(SpawnTest, OnlyScriptableLightsOfTheMapBecomeEntities)
{
    // One light passes and three fail, each for a different reason: the first lacks the spawn flag
    // 16 (0x10), the third names a light past the map's last, and the fourth has a negative
    // number.
    ASSERT_EQ("", Spawn(World()
                            .Entity("light")
                            .Key("pl#", "1")
                            .Entity("light")
                            .Key("pl#", "1")
                            .Key("spawnflags", "16")
                            .Entity("light")
                            .Key("pl#", "2")
                            .Key("spawnflags", "16")
                            .Entity("light")
                            .Key("pl#", "-1")
                            .Key("spawnflags", "16")));
    EXPECT_EQ(1, m_spawned) << "only pl# 1 with spawn flag 0x10; the map has lights 0 and 1";
    // The refused first light leaves its slot empty, so the one that is kept is found in the next
    // slot.
    EXPECT_EQ(ET_PRIMARY_LIGHT, g_entities[m_first + 1].s.eType);
}

TEST_F(SpawnTest, ClientSideEntitiesAndIgnoredClassesMakeNoEntity)
{
    // Spawn flag 2 is given to two classes, with different results: info_notnull makes no entity
    // while script_origin does. The block without a class name is passed over and does not end the
    // map.
    ASSERT_EQ("", Spawn(World()
                            .Entity("script_model")
                            .Key("clientside", "1")
                            .Entity("info_notnull")
                            .Key("spawnflags", "2")
                            .Entity("script_origin")
                            .Key("spawnflags", "2")
                            .Entity("rope")
                            .Entity("dyn_crate")
                            .Entity()
                            .Key("origin", "0 0 0")));
    EXPECT_EQ(1, m_spawned) << "only the client-side script origin is kept";
    // The script origin stands in the first new slot although two blocks come before it, so those
    // blocks left no slot behind.
    EXPECT_TRUE(g_entities[m_first].r.inuse);
}

TEST_F(SpawnTest, ScriptsSpawnOnlyTheDynamicClasses)
{
    const struct {
        const char *classname;
        bool spawns;
    } cases[] = {{"script_origin", true}, {"info_notnull", true}, {"mp_tdm_spawn", true}, {"light", false},
                 {"misc_unknown_thing", false}};
    for (const auto &c : cases) {
        game_entity_t *ent = G_Spawn();
        // Setting 0 first gives up whatever name the entity already holds before the new one is
        // written in.
        Scr_SetString(&ent->classname, 0);
        SL_SetStringKeepPrefix(&ent->classname, c.classname);
        // Made anew in each pass, so a refusal printed for one class cannot count for the next.
        CmdPrintCapture prints;
        EXPECT_EQ(c.spawns, G_CallSpawnEntity(ent)) << c.classname;
        EXPECT_EQ(!c.spawns, prints.Saw(std::string(c.classname) + " cannot be spawned dynamically\n"));
        // A script mover tells the clients it is new with the spawn sentinel as its last event.
        const entity_state_t &es = ent->s;
        // The events form a ring of four and eventSequence is the count written so far, so the
        // last one is at the count minus one, modulo 4. Adding 3 does the same without going
        // negative: a count of 1 gives index 0, and a count of 0 gives index 3.
        const bool sentinel = es.events[(es.eventSequence + 3) & 3] == EV_ENT_SPAWNED_SENTINEL;
        EXPECT_EQ(c.spawns && es.eType == ET_SCRIPTMOVER, sentinel) << c.classname;
        G_FreeEntity(ent);
    }
}

TEST_F(SpawnTest, DestructibleNamesTakeSlotsWhileTheyLast)
{
    game_entity_t *ent = G_Spawn();
    G_SetDestructibleIndex(ent, "barrel");
    EXPECT_EQ(0, ent->s.un1);
    // This flag says that un1 holds a slot. It is needed because slot 0 is a real slot and looks
    // the same as a field that was never set; the late entity below has un1 at 0 and is told apart
    // by the missing flag.
    EXPECT_TRUE(ent->s.lerp.eFlags & 0x20000);
    G_SetDestructibleIndex(ent, "crate");
    EXPECT_EQ(1, ent->s.un1);
    G_SetDestructibleIndex(ent, "BARREL");
    EXPECT_EQ(0, ent->s.un1) << "names match without case";
    // "barrel" and "crate" hold slots 0 and 1, so filling from 2 up leaves none free.
    for (int i = 2; i < MAX_DESTRUCTIBLES; ++i)
        SV_SetConfigstring(CS_DESTRUCTIBLES + i, "taken");
    // A fresh entity, since the first one already carries the flag from its earlier names and
    // could not show that it stays clear.
    game_entity_t *late = G_Spawn();
    G_SetDestructibleIndex(late, "one_too_many");
    EXPECT_EQ(0, late->s.un1);
    EXPECT_FALSE(late->s.lerp.eFlags & 0x20000) << "the 65th distinct name gets no slot";
    EXPECT_EQ("taken", Configstring(CS_DESTRUCTIBLES + MAX_DESTRUCTIBLES - 1));
    EXPECT_EQ("", Configstring(CS_DESTRUCTIBLES + MAX_DESTRUCTIBLES)) << "nothing written past the range";
}

TEST_F(SpawnTest, EditorIdsRegisterTheSpawnedEntity)
{
    ASSERT_EQ("", Spawn(World().Entity("info_notnull").Key("guid", "1F")));
    // The id is read as hexadecimal: "1F" is 31.
    EXPECT_EQ(&g_entities[m_first], Velmoor_FindEntity(0x1F));
    // The registration refers to this test's entity, so it is dropped here and not left for a
    // later test to find.
    Velmoor_ClearRegisteredObjects();
}

TEST_F(SpawnTest, NewStringsTurnEscapesAndRefuseLongText)
{
    // The text has three backslashes. The one before n becomes a line break together with its
    // letter; the one before q stays a backslash and swallows the q; the last has nothing after it
    // and stays as it is.
    const unsigned int text = G_NewString("a\\nb\\qc\\");
    EXPECT_STREQ("a\nb\\c\\", SL_ConvertToString(text));
    SL_RemoveRefToString(text);
    // The terminator counts towards the length, so 16384 characters need 16385 and are one too
    // many.
    const std::string huge(G_NEWSTRING_MAX, 'x');
    EXPECT_TRUE(EngineEnv_Raises([&] { G_NewString(huge.c_str()); }));
    EXPECT_STREQ("\x15G_NewString: len = 16385 > 16384\n", com_errorMessage);

    // Components are cut towards zero, not rounded: 1.9 gives 1 and -2.5 gives -2.
    const vec3_t v = {1.9f, -2.5f, 30000.0f};
    EXPECT_STREQ("(1 -2 30000)", G_FormatIntVector(v));
    // The longest text an int can give, at 11 characters each: with brackets and spaces it would
    // be 1 + 33 + 2 + 1 = 37 characters. The value is the lowest int and exact as a float, so the
    // conversion stays in range.
    const vec3_t big = {-2147483648.0f, -2147483648.0f, -2147483648.0f};
    const char *cut = G_FormatIntVector(big);
    EXPECT_EQ(31u, std::strlen(cut)) << "cut at its 32-byte buffer";
    EXPECT_EQ(0, std::strncmp(cut, "(-2147483648 -2147483648 -", 26));
}

// Map values that the spawn's users cannot take, with failed assertions ending the process as they
// do in the server.
class SpawnRefusalTest : public SpawnTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that no assertion handler it installs is still in place
        // when the test runs.
        SpawnTest::SetUp();
        Assert_SetHandler(nullptr);
    }
};

// A map's script model without a model of its own (none, or a brush model's number) stays a
// script model, solid for what hits script models, for its level script to give a model later.
TEST_F(SpawnRefusalTest, AMapScriptModelWithoutAModelOfItsOwnStaysForItsScripts)
{
    // An empty entry stands for a block without a model key. "*" has no number, "*1" names a brush
    // model the map has, and "*70000" is past 16 bits.
    for (const char *model : {"", "*", "*1", "*70000"}) {
        EntityText text = World().Entity("script_model").Key("origin", "8 0 0");
        if (*model)
            text.Key("model", model);
        CmdPrintCapture prints;
        EXPECT_EQ("", Spawn(text)) << model;
        ASSERT_EQ(1, m_spawned) << model;
        const game_entity_t *ent = &g_entities[m_first];
        EXPECT_EQ(0x2080, ent->r.contents) << model;
        EXPECT_EQ(0x4u, ent->r.svFlags & 0x4u) << model;
        EXPECT_TRUE(ent->r.linked) << model;
        EXPECT_EQ(ENT_HANDLER_SCRIPT_MODEL, ent->handler) << model;
        EXPECT_FALSE(prints.Saw("Killing script_model")) << model;
    }
    // The models stay through the frames that follow.
    G_RunFrame(level.time + 50);
    G_RunFrame(level.time + 50);
}

TEST_F(SpawnRefusalTest, NonFiniteVectorsAndFloatsEndTheMapNamingTheEntity)
{
    enum : unsigned int { kSpeed = 900 };
    std::string declarations = FieldDeclaration("speed", kSpeed, VAR_FLOAT);
    gScrVarPub[kServer].fieldBuffer = declarations.data();
    // 1e39 and 1e40 look finite as text but pass the largest float, about 3.4e38, and turn into
    // infinity. The rows reach the check by different ways: entity fields, a declared script
    // field, the world's north yaw and vehicle nodes. Where the block has a targetname, the error
    // quotes it after the class.
    const struct {
        EntityText text;
        const char *error;
    } cases[] = {
        {World().Entity("script_origin").Key("targetname", "door").Key("origin", "nan 0 0"),
         "origin \"nan 0 0\" of script_origin \"door\" is not finite"},
        {World().Entity("info_notnull").Key("origin", "1e39 0 0"), "origin \"1e39 0 0\" of info_notnull is not finite"},
        {World().Entity("script_model").Key("angles", "nan inf -inf"),
         "angles \"nan inf -inf\" of script_model is not finite"},
        {World().Entity("misc_unknown_thing").Key("lerp_to_darker", "inf"),
         "lerp_to_darker \"inf\" of misc_unknown_thing is not finite"},
        {World().Entity("info_notnull").Key("speed", "-nan"), "speed \"-nan\" of info_notnull is not finite"},
        {World().Key("northyaw", "1e40"), "northyaw \"1e40\" of worldspawn is not finite"},
        {World().Entity("info_vehicle_node").Key("targetname", "start").Key("origin", "0 inf 0"),
         "origin \"0 inf 0\" of info_vehicle_node \"start\" is not finite"},
        {World().Entity("info_vehicle_node").Key("targetname", "start").Key("speed", "nan"),
         "speed \"nan\" of info_vehicle_node \"start\" is not finite"},
        {World().Entity("heli_height_lock").Key("model", "*1").Key("origin", "0 0 -inf"),
         "origin \"0 0 -inf\" of heli_height_lock is not finite"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(std::string("\x15") + c.error, Spawn(c.text));
    gScrVarPub[kServer].fieldBuffer = nullptr;
    const std::string longText(500, 'x');
    // The value is cut to 64 characters, "nan " and 60 more, and the class name to its own first
    // 64.
    EXPECT_EQ("\x15origin \"nan " + longText.substr(0, 60) + "\" of " + longText.substr(0, 64) + " is not finite",
              Spawn(World().Entity(longText).Key("origin", "nan " + longText)))
        << "the error names a long value and class by their first 64 characters";
    EXPECT_EQ("", Spawn(World().Entity("node_pathnode").Key("origin", "nan 0 0")))
        << "a path node at no number becomes a bad node when the nodes drop to the floor";
    // Large but finite numbers stay allowed: 1e38 still fits a float, and so does a negative zero.
    EXPECT_EQ("", Spawn(World().Entity("info_notnull").Key("origin", "1e38 -1e38 0").Key("angles", "720 0 -0")));
}

TEST_F(SpawnRefusalTest, AScriptErrorOfAMapSpawnIsADropErrorAndNeverLeftPending)
{
    // The level counts as past its start from here, when a model that was not precached is a
    // script error.
    level.initializing = 0;
    EXPECT_EQ("\x15model 'crate_model' not precached",
              Spawn(World().Entity("script_model").Key("clientside", "1").Key("model", "crate_model")));
    // The script error was turned into the drop error and taken off the VM. Left there, it would
    // surface in whatever script code ran next.
    EXPECT_EQ(nullptr, gScrVarPub[kServer].error_message);
    EXPECT_EQ("", Spawn(World().Entity("script_model").Key("clientside", "1").Key("model", "*1")))
        << "a brush model's number names no model to register";
    EXPECT_EQ("", Configstring(1078 + 1));
}

} // namespace

namespace {

// A script write of one native entity field, the value standing where the VM holds it.
void WriteEntityField(game_entity_t *ent, const char *name, const VariableValue &value)
{
    const ent_field_t *table = G_GetEntityFieldTable();
    unsigned int row = 0;
    // The search has no end of its own, so the name must be one of the table's, in its exact
    // spelling. The row it stops at serves as the field's number.
    while (std::strcmp(table[row].name, name))
        ++row;
    // One place above the top, which is not moved: the value stands where a popped value would,
    // outside the live stack.
    VariableValue *slot = gScrVmPub[SCRIPTINSTANCE_SERVER].top + 1;
    *slot = value;
    EXPECT_TRUE(Scr_SetEntityField(SCRIPTINSTANCE_SERVER, ent->s.number, 0, 0, row, slot)) << name;
}

} // namespace

TEST_F(SpawnTest, HealthWritesSetTheMaximumOfNonPlayersAndAnglesFollowTheirMotion)
{
    game_entity_t *ent = G_Spawn();
    VariableValue health{};
    health.type = VAR_INTEGER;
    health.u.intValue = 50;
    WriteEntityField(ent, "health", health);
    EXPECT_EQ(ent->health, 50);
    EXPECT_EQ(ent->maxhealth, 50);

    // The write takes the vector's reference.
    const vec3_t turned = {0.0f, 90.0f, 0.0f};
    // Makes a new vector for each write, since the one before was given away with its reference.
    const auto angles = [&turned] {
        VariableValue value{};
        value.type = VAR_VECTOR;
        value.u.vectorValue = Scr_AllocVectorFromVec3(SCRIPTINSTANCE_SERVER, turned);
        return value;
    };
    // With this trajectory type a write leaves the current angles alone; with type 0 below, the
    // same write reaches them at once.
    ent->s.lerp.apos.trType = 10;
    WriteEntityField(ent, "angles", angles());
    EXPECT_EQ(ent->r.currentAngles[1], 0.0f);
    ent->s.lerp.apos.trType = 0;
    WriteEntityField(ent, "angles", angles());
    EXPECT_EQ(ent->r.currentAngles[1], 90.0f);
    G_FreeEntity(ent);
}

TEST_F(SpawnTest, ReadOnlyFieldsRefuseScriptWrites)
{
    game_entity_t *ent = G_Spawn();
    // Kept to show at the end that the refused write of 7 changed nothing.
    const int spawnflags = ent->spawnflags;
    // An integer does for the string fields too, because the refusal comes before the value's type
    // matters.
    for (const char *name : {"classname", "model", "spawnflags", "birthtime"}) {
        VariableValue value{};
        value.type = VAR_INTEGER;
        value.u.intValue = 7;
        // Outside running code the error waits for the interpreter.
        WriteEntityField(ent, name, value);
        const char *error = gScrVarPub[SCRIPTINSTANCE_SERVER].error_message;
        EXPECT_STREQ(error ? error : "", "Tried to set a read only entity field") << name;
        // Cleared in each pass; otherwise the message of one field would still be there and pass
        // for the refusal of the next.
        Scr_ClearErrorMessage(SCRIPTINSTANCE_SERVER);
    }
    EXPECT_EQ(ent->spawnflags, spawnflags);
    G_FreeEntity(ent);
}
