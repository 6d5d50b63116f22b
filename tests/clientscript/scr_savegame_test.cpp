#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_load_test_support.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_savegame.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "clientscript/scr_var_test_support.h"
#include "support/scr_savegame_writer.h"
#include "universal/memfile.h"

namespace {

// Entity tables of 1024 game entities and 31 HUD elements; the other classes as wide as an entity
// object's number.
const unsigned int kTableSizes[CLASS_NUM_COUNT] = {1024, 31, ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1,
                                                   ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1};

// Saved states written and restored over a fixture of the store (Base): the head, the tail the
// game's shutdown needs and the restore with its prints.
template <class Base> class SavedStateFixture : public Base {
protected:
    static constexpr scriptInstance_t kServer = SCRIPTINSTANCE_SERVER;

    void SetUp() override
    {
        Base::SetUp();
        // A restore rebuilds the class map itself.
        for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum)
            Scr_RemoveClassMap(kServer, classnum);
    }
    void TearDown() override
    {
        for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
            if (!gScrClassMap[kServer][classnum].id)
                Scr_SetClassMap(kServer, classnum);
        }
        Base::TearDown();
    }

    static unsigned int Canon(const char *name) { return Scr_GetCanonicalStringIndex(name, false); }
    // The value of a child without the reference reading takes.
    static VariableValue Value(unsigned int child)
    {
        VariableValue value = Scr_EvalVariable(kServer, child);
        Scr_RemoveRefToValue(kServer, &value);
        return value;
    }
    static VariableValue Field(unsigned int object, const char *name)
    {
        return Value(FindVariable(kServer, object, Canon(name)));
    }

    // The head: time and object count, the test's objects and the tail's own.
    ScrSaveWriter Head(uint16_t count)
    {
        m_objects = count;
        ScrSaveWriter w;
        w.U32(100).U16(static_cast<uint16_t>(count + kTailObjects));
        return w;
    }
    // The objects the shutdown walks and what the tail refers to: kOwn for the tail's own object
    // (a struct for the level, the animation object and the time array, an array for the pause
    // array and the game variable's object), kNone for none (an undefined game variable), else
    // that saved id.
    static constexpr int kOwn = -1;
    static constexpr int kNone = 0;
    static constexpr uint16_t kTailObjects = 5;
    struct Roots {
        int level = kOwn;
        int anim = kOwn;
        int timeArray = kOwn;
        int pauseArray = kOwn;
        int game = kOwn;
        uint16_t freeEntList = 0;
        uint16_t entArray = 0; // the entity class's
    };
    // The tail: the tail's own objects, the game variable, the roots and the class map.
    void Tail(ScrSaveWriter &w, const Roots &roots) const
    {
        w.Struct().U16(0).Struct().U16(0).Struct().U16(0).Array().U16(0).Array().U16(0);
        auto ref = [&](int root, int own) {
            const int id = root == kOwn ? m_objects + own : root;
            if (id)
                w.Ref(static_cast<uint16_t>(id));
            else
                w.NoRef();
        };
        if (roots.game == kNone)
            w.Undefined();
        else
            ref(roots.game, 5);
        ref(roots.level, 1);
        ref(roots.anim, 2);
        ref(roots.timeArray, 3);
        ref(roots.pauseArray, 4);
        ref(roots.freeEntList, 0);
        for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
            w.NoRef();
            ref(classnum == CLASS_NUM_ENTITY ? roots.entArray : 0, 0);
        }
    }
    void Tail(ScrSaveWriter &w, uint16_t levelRef) const { Tail(w, {.level = levelRef ? levelRef : kOwn}); }
    bool Restore(ScrSaveWriter &w)
    {
        // A memory file starts with its length word.
        const uint32_t length = static_cast<uint32_t>(w.Bytes().size());
        w.Bytes().insert(w.Bytes().begin(), {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), 0});
        m_file = std::make_unique<MemoryFile>();
        MemFile_InitForReading(m_file.get(), static_cast<int>(w.Bytes().size()), w.Bytes().data(), false);
        m_file->errorOnOverflow = false;
        CmdPrintCapture prints;
        const bool ok = Scr_LoadGameState(kServer, SCR_SYS_GAME, m_file.get(), kTableSizes);
        m_prints = prints.Text();
        return ok;
    }
    // Ends the restore and drops what the roots hold.
    static void Finish()
    {
        scrVarPub_t &pub = gScrVarPub[kServer];
        Scr_ReleaseRestoredObjects(kServer);
        for (uint32_t *root : {&pub.levelId, &pub.animId, &pub.timeArrayId, &pub.pauseArrayId}) {
            if (!*root)
                continue;
            if (scrVarDebugPub_t *debug = gScrVarDebugPub[kServer])
                --debug->rootRefCount[*root];
            Scr_RemoveRefToObject(kServer, *root);
            *root = 0;
        }
        if (pub.gameId) {
            FreeValue(kServer, pub.gameId);
            pub.gameId = 0;
        }
    }

    // The game's shutdown after a restore, as a migrated level ends: the restore ends, the game
    // frees the entities of its class array and the script system and the game variable go.
    static void ShutDownGame()
    {
        Scr_ReleaseRestoredObjects(kServer);
        const unsigned int entities = gScrClassMap[kServer][CLASS_NUM_ENTITY].entArrayId;
        while (const unsigned int child = entities ? Scr_GetFirstChildId(kServer, entities) : 0)
            Scr_FreeEntityNum(kServer, Scr_GetEntityNum(kServer, FindObject(kServer, child)), CLASS_NUM_ENTITY);
        Scr_ShutdownSystem(kServer, SCR_SYS_GAME, false);
        Scr_FreeGameVariable(kServer, true);
        for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum)
            Scr_RemoveClassMap(kServer, classnum);
    }

    std::unique_ptr<MemoryFile> m_file;
    std::string m_prints;
    uint16_t m_objects = 0;
};

class ScriptSaveGameTest : public SavedStateFixture<ScriptVarTest> {};

TEST_F(ScriptSaveGameTest, ArrayKeysFieldsAndCodePositionsComeBack)
{
    ScrSaveWriter w = Head(3);
    // 1: the level, with fields x and f and a field arr pointing at 2
    w.Struct().U16(4);
    w.Int(7).FieldName(Canon("x"));
    w.Float(-2.5f).FieldName(Canon("f"));
    w.Ref(2).FieldName(Canon("arr"));
    w.CodePos("maps/mp/x.gsc", "main", -1).FieldName(Canon("pos"));
    // 2: an array with integer keys of every width and a string key
    w.Array().U16(4);
    w.Int(1).IntKey(5);
    w.Int(2).IntKey(300);
    w.Int(3).IntKey(70000);
    w.String("s").StringKey("k");
    // 3: held only by the restore
    w.Struct().U16(0);
    Tail(w, 1);

    ASSERT_TRUE(Restore(w)) << m_prints;
    const unsigned int level = gScrVarPub[kServer].levelId;
    ASSERT_NE(level, 0u);
    EXPECT_EQ(gScrVarPub[kServer].time, 100);
    VariableValue x = Field(level, "x");
    EXPECT_EQ(x.type, VAR_INTEGER);
    EXPECT_EQ(x.u.intValue, 7);
    VariableValue f = Field(level, "f");
    EXPECT_EQ(f.type, VAR_FLOAT);
    EXPECT_EQ(f.u.floatValue, -2.5f);
    VariableValue pos = Field(level, "pos");
    EXPECT_EQ(pos.type, VAR_CODEPOS);
    EXPECT_EQ(pos.u.codePosValue, nullptr);

    const VariableValue arr = Field(level, "arr");
    ASSERT_EQ(arr.type, VAR_POINTER);
    ASSERT_EQ(GetObjectType(kServer, arr.u.pointerValue), VAR_ARRAY);
    EXPECT_EQ(GetArraySize(kServer, arr.u.pointerValue), 4u);
    const int keys[] = {5, 300, 70000};
    for (int i = 0; i < 3; ++i) {
        const unsigned int child = FindArrayVariable(kServer, arr.u.pointerValue, keys[i]);
        ASSERT_NE(child, 0u) << keys[i];
        VariableValue v = Value(child);
        EXPECT_EQ(v.u.intValue, i + 1);
    }
    const unsigned int k = SL_FindString("k");
    ASSERT_NE(k, 0u);
    VariableValue s = Value(FindVariable(kServer, arr.u.pointerValue, k));
    ASSERT_EQ(s.type, VAR_STRING);
    EXPECT_STREQ(SL_ConvertToString(s.u.stringValue), "s");
    Finish();
}

TEST_F(ScriptSaveGameTest, RingReferencesResolveToTheSameObject)
{
    ScrSaveWriter w = Head(2);
    w.Struct().U16(2);
    w.Ref(2).FieldName(Canon("a"));
    // ring tag 2 << 3: one back from the position, no added one: the id just written
    w.U8(2 << 3 | 1).FieldName(Canon("b"));
    w.Struct().U16(0);
    Tail(w, 1);
    ASSERT_TRUE(Restore(w)) << m_prints;
    const unsigned int level = gScrVarPub[kServer].levelId;
    const VariableValue a = Field(level, "a");
    const VariableValue b = Field(level, "b");
    ASSERT_EQ(a.type, VAR_POINTER);
    EXPECT_EQ(a.u.pointerValue, b.u.pointerValue);
    // two references from the fields and the restore's own (counted as holders less one)
    EXPECT_EQ(Scr_GetRefCount(kServer, a.u.pointerValue), 2u);
    Finish();
}

TEST_F(ScriptSaveGameTest, BadStatesAreRefusedBeforeAnythingIsRestored)
{
    struct Case {
        const char *what;
        void (*body)(ScrSaveWriter &);
        uint16_t count;
    } cases[] = {
        {"truncated", [](ScrSaveWriter &w) { w.Struct().U16(1); }, 1},
        {"unknown type", [](ScrSaveWriter &w) { w.Struct().U16(1).U8(30 << 3).FieldName(Canon("x")); }, 1},
        {"bad object kind", [](ScrSaveWriter &w) { w.U8(6); }, 1},
        {"unknown object id", [](ScrSaveWriter &w) { w.Struct().U16(1).Ref(9).FieldName(Canon("x")); }, 1},
        {"not a number",
         [](ScrSaveWriter &w) {
             w.Struct().U16(1).Vector(std::numeric_limits<float>::quiet_NaN(), 0, 0).FieldName(Canon("x"));
         },
         1},
        {"a float that is not a number",
         [](ScrSaveWriter &w) {
             w.Struct().U16(1).Float(std::numeric_limits<float>::quiet_NaN()).FieldName(Canon("x"));
         },
         1},
        {"field name out of the table", [](ScrSaveWriter &w) { w.Struct().U16(1).Int(1).FieldName(16000); }, 1},
        {"array index out of range", [](ScrSaveWriter &w) { w.Array().U16(1).Int(1).IntKey(0x7FFFFFF0); }, 1},
        {"offset below -1", [](ScrSaveWriter &w) { w.Struct().U16(1).CodePos("a", "b", -2).FieldName(Canon("x")); }, 1},
        {"a stack with no resume position",
         [](ScrSaveWriter &w) {
             w.Struct().U16(1).U8(VAR_STACK << SCR_SAVE_TAG_SHIFT).U16(0).CodePos("a", "b", -1).Ref(1).U32(0);
             w.FieldName(Canon("x"));
         },
         1},
        // kind 4: a child thread, its self and then its parent, here a struct
        {"a child thread whose parent is no thread",
         [](ScrSaveWriter &w) { w.U8(4).U16(2).Ref(2).U16(0).Struct().U16(0); }, 2},
        {"an animation of no loaded tree",
         [](ScrSaveWriter &w) { w.Struct().U16(1).U8(VAR_ANIMATION << SCR_SAVE_TAG_SHIFT).U32(1u << 16).FieldName(Canon("x")); },
         1},
        {"a thread time past 24 bits", [](ScrSaveWriter &w) { w.Struct().U16(0).U8(3).U16(1).U32(0x1000000).U16(0); }, 2},
        {"a child thread that is its own parent", [](ScrSaveWriter &w) { w.U8(4).U16(1).Ref(1).U16(0); }, 1},
        {"two child threads each the other's parent",
         [](ScrSaveWriter &w) { w.U8(4).U16(1).Ref(2).U16(0).U8(4).U16(1).Ref(1).U16(0); }, 2},
        {"more children than the child pool holds",
         [](ScrSaveWriter &w) {
             for (int object = 0; object < 2; ++object) {
                 w.Array().U16(40000);
                 for (int i = 0; i < 40000; ++i)
                     w.Undefined().IntKey(0);
             }
         },
         2},
    };
    const int objectsBefore = gScrVarPub[kServer].numScriptObjects;
    for (const Case &c : cases) {
        ScrSaveWriter w = Head(c.count);
        c.body(w);
        if (std::string(c.what) != "truncated")
            Tail(w, 0);
        EXPECT_FALSE(Restore(w)) << c.what << ": " << m_prints;
        EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, objectsBefore) << c.what;
        EXPECT_EQ(gScrVarPub[kServer].levelId, 0u) << c.what;
        EXPECT_EQ(gScrVarPub[kServer].varUsagePos, nullptr) << c.what;
    }
    ScrSaveWriter tooMany = Head(30000);
    EXPECT_FALSE(Restore(tooMany));
}

// A thread that neither waits nor belongs to a waiting chain would never run: ending the restore
// ends each one, and what it held (its self, its locals) goes with it; a child thread never held
// its parent.
TEST_F(ScriptSaveGameTest, RestoredThreadsEndWithTheRestoreAndHoldNothingBack)
{
    struct Case {
        const char *what;
        void (*body)(ScrSaveWriter &);
        uint16_t count;
    } cases[] = {
        {"no thread", [](ScrSaveWriter &w) { w.Struct().U16(0); }, 1},
        {"a thread of object 1", [](ScrSaveWriter &w) { w.Struct().U16(0).U8(1).U16(1).U16(0); }, 2},
        {"a thread with a local",
         [](ScrSaveWriter &w) { w.Struct().U16(0).U8(1).U16(1).U16(1).String("v").FieldName(Canon("x")); }, 2},
        {"a notify thread", [](ScrSaveWriter &w) { w.Struct().U16(0).U8(2).U16(1).U8(0).U16(0); }, 2},
        {"a time thread", [](ScrSaveWriter &w) { w.Struct().U16(0).U8(3).U16(1).U32(5).U16(0); }, 2},
        {"a time thread of the largest time", [](ScrSaveWriter &w) { w.Struct().U16(0).U8(3).U16(1).U32(0xFFFFFF).U16(0); },
         2},
        {"a child thread and its parent",
         [](ScrSaveWriter &w) { w.Struct().U16(0).U8(1).U16(1).U16(0).U8(4).U16(1).Ref(2).U16(0); }, 3},
    };
    const int objectsBefore = gScrVarPub[kServer].numScriptObjects;
    const int valuesBefore = gScrVarPub[kServer].numScriptValues;
    for (const Case &c : cases) {
        ScrSaveWriter w = Head(c.count);
        c.body(w);
        Tail(w, 0);
        ASSERT_TRUE(Restore(w)) << c.what << ": " << m_prints;
        Finish();
        EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, objectsBefore) << c.what;
        EXPECT_EQ(gScrVarPub[kServer].numScriptValues, valuesBefore) << c.what;
    }
}

// What the game's shutdown walks must be there and of the VM's own shapes: threads are never
// values, selves or roots, the pause array's entries are lists under objects and the time array's
// entries lists of the threads that wait.
TEST_F(ScriptSaveGameTest, StatesTheShutdownCannotWalkAreRefused)
{
    // kind 1: a thread; its self (a saved id) and no children
    static constexpr auto thread = [](ScrSaveWriter &w, uint16_t self) { w.U8(1).U16(self).U16(0); };
    struct Case {
        const char *what;
        uint16_t count;
        void (*objects)(ScrSaveWriter &);
        Roots roots;
        const char *refusal; // null: restored
    } cases[] = {
        {"the shapes of a running level", 0, [](ScrSaveWriter &) {}, {}, nullptr},
        {"a time array entry leading to an empty list", 2,
         [](ScrSaveWriter &w) { w.Struct().U16(1).Ref(2).FieldName(Canon("x")).Array().U16(0); }, {.timeArray = 1},
         nullptr},
        {"a game variable that is no object", 0, [](ScrSaveWriter &) {}, {.game = kNone},
         "the game variable is no object"},
        {"a game variable that is a thread", 1, [](ScrSaveWriter &w) { thread(w, 1 + 1); }, {.game = 1},
         "a value or a thread's self is a thread"},
        {"a field holding a thread", 2,
         [](ScrSaveWriter &w) {
             w.Struct().U16(1).Ref(2).FieldName(Canon("x"));
             thread(w, 1);
         },
         {.level = 1}, "a value or a thread's self is a thread"},
        {"an array entry holding a thread", 2,
         [](ScrSaveWriter &w) {
             w.Array().U16(1).Ref(2).IntKey(0);
             thread(w, 1 + 2);
         },
         {.game = 1}, "a value or a thread's self is a thread"},
        {"a thread without a self", 1, [](ScrSaveWriter &w) { thread(w, 0); }, {}, "thread without a self"},
        {"a thread whose self is a thread", 2,
         [](ScrSaveWriter &w) {
             thread(w, 2);
             thread(w, 1 + 2);
         },
         {}, "a value or a thread's self is a thread"},
        {"a missing animation object", 0, [](ScrSaveWriter &) {}, {.anim = kNone}, "a root object is missing"},
        {"a missing pause array", 0, [](ScrSaveWriter &) {}, {.pauseArray = kNone}, "a root object is missing"},
        {"a level that is a thread", 1, [](ScrSaveWriter &w) { thread(w, 1 + 1); }, {.level = 1},
         "a root object is of another kind"},
        {"a pause array that is a struct", 1, [](ScrSaveWriter &w) { w.Struct().U16(0); }, {.pauseArray = 1},
         "a root object is of another kind"},
        {"a pause array entry under no object", 1, [](ScrSaveWriter &w) { w.Array().U16(1).Int(1).IntKey(0); },
         {.pauseArray = 1}, "a pause array entry is no object's"},
        {"a time array entry that is no object", 1,
         [](ScrSaveWriter &w) { w.Struct().U16(1).Int(5).FieldName(Canon("x")); }, {.timeArray = 1},
         "a time array entry is no object"},
        {"a time array entry leading to a struct", 2,
         [](ScrSaveWriter &w) { w.Struct().U16(1).Ref(2).FieldName(Canon("x")).Struct().U16(0); }, {.timeArray = 1},
         "a wait list is no array"},
        {"a time array entry leading to a list with an entry of no thread", 2,
         [](ScrSaveWriter &w) { w.Struct().U16(1).Ref(2).FieldName(Canon("x")).Array().U16(1).Int(1).IntKey(0); },
         {.timeArray = 1}, "a time list entry is no thread's"},
    };
    const int objectsBefore = gScrVarPub[kServer].numScriptObjects;
    for (const Case &c : cases) {
        ScrSaveWriter w = Head(c.count);
        c.objects(w);
        Tail(w, c.roots);
        EXPECT_EQ(Restore(w), !c.refusal) << c.what << ": " << m_prints;
        if (c.refusal) {
            EXPECT_NE(m_prints.find(c.refusal), std::string::npos) << c.what << ": " << m_prints;
        } else {
            Finish();
        }
        EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, objectsBefore) << c.what;
        EXPECT_EQ(gScrVarPub[kServer].levelId, 0u) << c.what;
    }
}

// A state of a test's objects with saved object 1 the level: the entity class's array and the
// removed-entity list at the given saved ids (0 for none), and whether the state restores.
struct LevelStateCase {
    const char *what;
    void (*objects)(ScrSaveWriter &);
    uint16_t count;
    uint16_t entArray;
    uint16_t freeEntList;
    bool restored;
};

// The case's objects follow the level from 2.
TEST_F(ScriptSaveGameTest, EntityObjectsFitTheirTablesTheirArraysAndTheRemovedList)
{
    const LevelStateCase cases[] = {
        {"an entity under its own number", [](ScrSaveWriter &w) { w.Array().U16(1).Ref(3).IntKey(7).Entity(7, 0).U16(0); },
         3, 2, 0, true},
        {"two removed entities", [](ScrSaveWriter &w) { w.DeadEntity(3).U16(0).DeadEntity(0).U16(0); }, 3, 0, 2, true},
        {"a game entity past its table",
         [](ScrSaveWriter &w) { w.Array().U16(1).Ref(3).IntKey(1024).Entity(1024, 0).U16(0); }, 3, 2, 0, false},
        {"a HUD element past its table", [](ScrSaveWriter &w) { w.Entity(31, 1).U16(0); }, 2, 0, 0, false},
        {"an entity number with client bits", [](ScrSaveWriter &w) { w.Entity(0x4000, 2).U16(0); }, 2, 0, 0, false},
        {"an entry of another class",
         [](ScrSaveWriter &w) { w.Array().U16(1).Ref(3).IntKey(7).Entity(7, 1).U16(0); }, 3, 2, 0, false},
        {"an entry under another number",
         [](ScrSaveWriter &w) { w.Array().U16(1).Ref(3).IntKey(8).Entity(7, 0).U16(0); }, 3, 2, 0, false},
        {"an entry under a string key",
         [](ScrSaveWriter &w) { w.Array().U16(1).Ref(3).StringKey("7").Entity(7, 0).U16(0); }, 3, 2, 0, false},
        {"an entry that is no entity", [](ScrSaveWriter &w) { w.Array().U16(1).Ref(3).IntKey(7).Struct().U16(0); }, 3,
         2, 0, false},
        {"an entry that is no object", [](ScrSaveWriter &w) { w.Array().U16(1).Int(7).IntKey(7); }, 2, 2, 0, false},
        {"an entity array that is a struct", [](ScrSaveWriter &w) { w.Struct().U16(0); }, 2, 2, 0, false},
        {"a removed list through a struct", [](ScrSaveWriter &w) { w.DeadEntity(1).U16(0); }, 2, 0, 2, false},
        {"a removed list in a loop", [](ScrSaveWriter &w) { w.DeadEntity(3).U16(0).DeadEntity(2).U16(0); }, 3, 0, 2,
         false},
    };
    const int objectsBefore = gScrVarPub[kServer].numScriptObjects;
    for (const LevelStateCase &c : cases) {
        ScrSaveWriter w = Head(c.count);
        w.Struct().U16(0);
        c.objects(w);
        Tail(w, {.level = 1, .freeEntList = c.freeEntList, .entArray = c.entArray});
        EXPECT_EQ(Restore(w), c.restored) << c.what << ": " << m_prints;
        if (c.restored) {
            Finish();
            Scr_RemoveClassMap(kServer, CLASS_NUM_ENTITY);
            Scr_FreeEntityList(kServer);
        }
        EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, objectsBefore) << c.what;
        EXPECT_EQ(gScrVarPub[kServer].freeEntList, 0u) << c.what;
        EXPECT_EQ(gScrClassMap[kServer][CLASS_NUM_ENTITY].entArrayId, 0) << c.what;
    }
}

// Objects that hold each other go at the game's shutdown when one of them is cleared there (a
// struct, an entity of its class's array); a state whose objects hold each other with none of
// them cleared would keep them all for good, and is refused. Saved object 1 is the level.
TEST_F(ScriptSaveGameTest, ReferenceCyclesRestoreOnlyWhereTheShutdownFreesThem)
{
    const LevelStateCase cases[] = {
        {"a level holding itself", [](ScrSaveWriter &w) { w.Struct().U16(1).Ref(1).FieldName(Canon("x")); }, 1, 0, 0,
         true},
        {"an array and a struct holding each other",
         [](ScrSaveWriter &w) {
             w.Struct().U16(1).Ref(2).FieldName(Canon("x"));
             w.Array().U16(1).Ref(3).IntKey(0).Struct().U16(1).Ref(2).FieldName(Canon("x"));
         },
         3, 0, 0, true},
        {"an array holding another twice",
         [](ScrSaveWriter &w) {
             w.Struct().U16(2).Ref(2).FieldName(Canon("x")).Ref(3).FieldName(Canon("y"));
             w.Array().U16(2).Ref(3).IntKey(0).Ref(3).IntKey(1).Array().U16(0);
         },
         3, 0, 0, true},
        {"an entity of its class's array holding itself",
         [](ScrSaveWriter &w) {
             w.Struct().U16(0).Array().U16(1).Ref(3).IntKey(7);
             w.Entity(7, CLASS_NUM_ENTITY).U16(1).Ref(3).FieldName(Canon("x"));
         },
         3, 2, 0, true},
        {"an array holding itself",
         [](ScrSaveWriter &w) { w.Struct().U16(1).Ref(2).FieldName(Canon("x")).Array().U16(1).Ref(2).IntKey(0); }, 2, 0,
         0, false},
        {"two arrays holding each other",
         [](ScrSaveWriter &w) {
             w.Struct().U16(1).Ref(2).FieldName(Canon("x"));
             w.Array().U16(1).Ref(3).IntKey(0).Array().U16(1).Ref(2).IntKey(0);
         },
         3, 0, 0, false},
        {"a dead thread holding itself",
         [](ScrSaveWriter &w) {
             w.Struct().U16(1).Ref(2).FieldName(Canon("x"));
             w.U8(VAR_DEAD_THREAD << SCR_SAVE_TAG_SHIFT).U16(1).Ref(2).FieldName(Canon("x"));
         },
         2, 0, 0, false},
        {"an entity outside its class's array holding itself",
         [](ScrSaveWriter &w) {
             w.Struct().U16(1).Ref(2).FieldName(Canon("x"));
             w.Entity(7, CLASS_NUM_ENTITY).U16(1).Ref(2).FieldName(Canon("x"));
         },
         2, 0, 0, false},
        // The array keeps the first entry under a number: the second entity is in no array.
        {"an entity under a number its array holds already",
         [](ScrSaveWriter &w) {
             w.Struct().U16(0).Array().U16(2).Ref(3).IntKey(7).Ref(4).IntKey(7);
             w.Entity(7, CLASS_NUM_ENTITY).U16(0);
             w.Entity(7, CLASS_NUM_ENTITY).U16(1).Ref(4).FieldName(Canon("x"));
         },
         4, 2, 0, false},
    };
    const int objectsBefore = gScrVarPub[kServer].numScriptObjects;
    const int valuesBefore = gScrVarPub[kServer].numScriptValues;
    for (const LevelStateCase &c : cases) {
        ScrSaveWriter w = Head(c.count);
        c.objects(w);
        Tail(w, {.level = 1, .freeEntList = c.freeEntList, .entArray = c.entArray});
        const bool restored = Restore(w);
        EXPECT_EQ(restored, c.restored) << c.what << ": " << m_prints;
        if (restored)
            ShutDownGame();
        else
            EXPECT_NE(m_prints.find("a reference cycle the shutdown cannot free"), std::string::npos) << c.what;
        EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, objectsBefore) << c.what;
        EXPECT_EQ(gScrVarPub[kServer].numScriptValues, valuesBefore) << c.what;
        EXPECT_EQ(gScrVarPub[kServer].levelId, 0u) << c.what;
    }
}

} // namespace

// Code positions through the restore over a loaded file: main's instructions of every operand
// width, then a second function. The interpreter runs a restored position as an instruction.
class ScriptSaveGameCodeTest : public SavedStateFixture<ScriptLoadTest> {};

TEST_F(ScriptSaveGameCodeTest, CodePositionsBeginAnInstructionOfALoadedFunction)
{
    GscObjWriter obj("maps/mp/pos.gsc");
    ScrAssembler &code = obj.Code();
    const auto main = obj.Export("main");
    code.Op(OP_CheckParams);
    const auto pushByte = code.NewLabel();
    code.Bind(pushByte);
    code.Op(OP_PushByte);
    code.U8(5);
    const auto pushInt = code.NewLabel();
    code.Bind(pushInt);
    code.Op(OP_PushInt);
    code.U32(70000);
    const auto pop = code.NewLabel();
    code.Bind(pop);
    code.Op(OP_Pop);
    code.Op(OP_Pop);
    const auto end = code.NewLabel();
    code.Bind(end);
    code.Op(OP_End);
    const auto other = obj.Export("other");
    code.Op(OP_CheckParams);
    code.Op(OP_End);
    AddScript(obj, "maps/mp/pos.gsc");
    ASSERT_EQ(LoadAll({"maps/mp/pos"}), "");
    // A migrated level restores its state into a script system shut down after the load.
    Scr_ShutdownSystem(kServer, SCR_SYS_GAME, false);
    const char *mainPos = Scr_GetFunctionHandle(kServer, "maps/mp/pos", "main", nullptr, true);
    const auto at = [&](ScrAssembler::Label label) {
        return static_cast<int32_t>(obj.FileOffset(label) - obj.FileOffset(main));
    };
    ASSERT_EQ(mainPos[at(pushInt)], OP_PushInt);

    constexpr uint8_t kCodePos = VAR_CODEPOS << SCR_SAVE_TAG_SHIFT;
    constexpr uint8_t kFunction = VAR_FUNCTION << SCR_SAVE_TAG_SHIFT;
    constexpr uint8_t kStack = VAR_STACK << SCR_SAVE_TAG_SHIFT;
    struct Case {
        const char *what;
        uint8_t tag;
        const char *function;
        int32_t offset;
        const char *refusal; // null: restored at the named function's start + offset
    } cases[] = {
        {"the first instruction", kCodePos, "main", 0, nullptr},
        {"an instruction after a byte operand", kCodePos, "main", at(pushInt), nullptr},
        {"the function's end instruction", kCodePos, "main", at(end), nullptr},
        {"the next function's start, named from main", kCodePos, "main", at(other), nullptr},
        {"a function the file lacks: the default stub", kCodePos, "gone", 0, nullptr},
        {"a position past the default stub's first instruction", kCodePos, "gone", 1, "code offset outside its file"},
        {"a byte operand", kCodePos, "main", at(pushByte) + 1, "code offset inside an instruction"},
        {"the last byte of a 4-byte operand", kCodePos, "main", at(pop) - 1, "code offset inside an instruction"},
        {"the next function's profile slot", kCodePos, "main", at(other) - 4, "code offset in no function"},
        {"past the file's code", kCodePos, "main", 0x100000, "code offset outside its file"},
        {"a function value at its start", kFunction, "other", 0, nullptr},
        {"a function value at a later instruction", kFunction, "main", at(pushInt),
         "function value is no function's start"},
        {"a resume position inside an instruction", kStack, "main", at(pushInt) + 1, "code offset inside an instruction"},
        // A stack that resumes at an instruction passes the position; this one's thread is a struct.
        {"a resume position at an instruction", kStack, "main", at(pop),
         "a stack's local object or a thread's parent is no thread"},
    };
    for (const Case &c : cases) {
        ScrSaveWriter w = Head(1);
        w.Struct().U16(1).U8(c.tag);
        if (c.tag == kStack)
            w.U16(0);
        w.Text("maps/mp/pos.gsc").Text(c.function).U32(0).U32(static_cast<uint32_t>(c.offset));
        if (c.tag == kStack)
            w.Ref(1).U32(0);
        w.FieldName(Canon("pos"));
        Tail(w, 1);
        const bool restored = Restore(w);
        if (c.refusal) {
            EXPECT_FALSE(restored) << c.what;
            EXPECT_NE(m_prints.find(c.refusal), std::string::npos) << c.what << ": " << m_prints;
            EXPECT_EQ(gScrVarPub[kServer].levelId, 0u) << c.what;
            continue;
        }
        ASSERT_TRUE(restored) << c.what << ": " << m_prints;
        const VariableValue pos = Field(gScrVarPub[kServer].levelId, "pos");
        EXPECT_EQ(pos.type, c.tag >> SCR_SAVE_TAG_SHIFT) << c.what;
        CmdPrintCapture quiet;
        EXPECT_EQ(pos.u.codePosValue, Scr_GetFunctionHandle(kServer, "maps/mp/pos", c.function, nullptr, true) + c.offset)
            << c.what;
        Finish();
    }
}

// Waiting threads a saved state brings back, over a loaded file: main calls waiter, which waits and
// sets level.y; main then sets level.x. notified waits for "go" on level and puts what came with
// it in level.z; matched waits for "go" with the value 1 and then sets level.w.
class ScriptSaveGameWaitTest : public SavedStateFixture<ScriptLoadTest> {
protected:
    static constexpr const char *kFile = "maps/mp/waits.gsc";
    static constexpr uint32_t kTime = 100; // the time the head writes

    void SetUp() override
    {
        SavedStateFixture::SetUp();
        GscObjWriter obj(kFile);
        ScrAssembler &code = obj.Code();
        const auto label = [&code] {
            const auto l = code.NewLabel();
            code.Bind(l);
            return l;
        };
        const auto main = obj.Export("main");
        code.Op(OP_CheckParams);
        code.Op(OP_PushCallMarker);
        obj.Import(GSC_IMPORT_FUNCTION_CALL, "waiter", "", 0);
        const auto afterCall = label();
        code.Op(OP_Pop);
        SetLevelField(obj, "x", 1);
        code.Op(OP_End);
        const auto waiter = obj.Export("waiter");
        code.Op(OP_CheckParams);
        code.PushFloat(0.05f);
        code.Op(OP_Wait);
        const auto afterWait = label();
        SetLevelField(obj, "y", 2);
        code.Op(OP_End);
        const auto notified = obj.Export("notified");
        code.Op(OP_CheckParams);
        obj.PushString("go");
        code.Op(OP_PushLevel);
        code.Op(OP_WaitTill);
        const auto afterWaittill = label();
        code.Op(OP_SelectLevel);
        obj.StringOperand(OP_FieldRef, "z", GSC_STRING_CANONICAL);
        code.Op(OP_Assign);
        code.Op(OP_ClearParams);
        code.Op(OP_End);
        const auto matched = obj.Export("matched");
        code.Op(OP_CheckParams);
        code.PushInt(1);
        obj.PushString("go");
        code.Op(OP_PushLevel);
        code.Op(OP_WaitTillMatch);
        const auto matchCount = label();
        code.U8(1);
        code.Op(OP_ClearParams);
        SetLevelField(obj, "w", 4);
        code.Op(OP_End);
        AddScript(obj, kFile);
        ASSERT_EQ(LoadAll({"maps/mp/waits"}), "");
        // A migrated level restores its state into a script system shut down after the load.
        Scr_ShutdownSystem(kServer, SCR_SYS_GAME, false);
        const auto offset = [&](ScrAssembler::Label function, ScrAssembler::Label at) {
            return static_cast<int32_t>(obj.FileOffset(at) - obj.FileOffset(function));
        };
        m_afterCall = offset(main, afterCall);
        m_afterWait = offset(waiter, afterWait);
        m_afterWaittill = offset(notified, afterWaittill);
        m_matchCount = offset(matched, matchCount);
        m_objectsBefore = gScrVarPub[kServer].numScriptObjects;
        m_valuesBefore = gScrVarPub[kServer].numScriptValues;
        m_threadsBefore = Scr_GetNumScriptThreads(kServer);
    }

    // Restores the state and ends the restore, as the game's load does before the level runs.
    bool RestoreAndRelease(ScrSaveWriter &w)
    {
        const bool restored = Restore(w);
        if (restored)
            Scr_ReleaseRestoredObjects(kServer);
        return restored;
    }
    // The game's shutdown frees everything the state brought back.
    void ExpectShutDownClean(const char *what)
    {
        ShutDownGame();
        EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, m_objectsBefore) << what;
        EXPECT_EQ(gScrVarPub[kServer].numScriptValues, m_valuesBefore) << what;
        EXPECT_EQ(Scr_GetNumScriptThreads(kServer), m_threadsBefore) << what;
    }
    static bool LevelFieldSet(const char *name)
    {
        return FindVariable(kServer, gScrVarPub[kServer].levelId, Canon(name)) != 0;
    }
    static unsigned int NotifyList() { return OBJECT_NOTIFY_LIST(kServer); }

    // Saved objects 1 (the level) to 5: main's thread (3) waits until kTime in its time list (2)
    // with waiter called from it (4), which the time array (5) holds. Ids from 6 are the case's.
    void WaitingChain(ScrSaveWriter &w, uint32_t threadTime = kTime, uint16_t parent = 3) const
    {
        w.Struct().U16(0);
        w.Array().U16(1).Stack(1, kFile, "waiter", m_afterWait, 4).CodePos(kFile, "main", m_afterCall).ObjectKey(3);
        w.TimeThread(1, threadTime).U16(0);
        w.ChildThread(1, parent).U16(0);
        w.Struct().U16(1).Ref(2).FieldName(kTime);
    }
    static Roots ChainRoots() { return {.level = 1, .timeArray = 5}; }

    // Saved objects 1 (the level) to 6: a thread (4) waits on level for "go" in the level's notify
    // list (2, then the list of the name, 3) with its stack (size values on it, resuming in
    // function at offset), and the pause array (6) names the level for it in its self's list (5).
    void WaitingOnNotify(ScrSaveWriter &w, const char *function, int32_t offset, uint16_t size = 0,
                         const char *threadName = "go", uint16_t pauseKey = 1, uint16_t pausedOn = 1) const
    {
        w.Struct().U16(1).Ref(2).FieldName(NotifyList());
        w.Array().U16(1).Ref(3).StringKey("go");
        w.Array().U16(1).Stack(size, kFile, function, offset, 4);
        for (uint16_t i = 0; i < size; ++i)
            w.Int(1);
        w.ObjectKey(4);
        w.NotifyThread(1, threadName).U16(0);
        w.Array().U16(1).Ref(pausedOn).ObjectKey(4);
        w.Array().U16(1).Ref(5).ObjectKey(pauseKey);
    }
    static Roots NotifyRoots() { return {.level = 1, .pauseArray = 6}; }

    int32_t m_afterCall = 0;
    int32_t m_afterWait = 0;
    int32_t m_afterWaittill = 0;
    int32_t m_matchCount = 0;
    int m_objectsBefore = 0;
    int m_valuesBefore = 0;
    int m_threadsBefore = 0;
};

// A thread called from another waits in the time list: at its time it resumes, ends and returns
// into its caller, which runs on to its end. Before its time nothing runs, and a shutdown while it
// waits frees it all.
TEST_F(ScriptSaveGameWaitTest, ATimedWaitResumesAtItsTimeAndReturnsToItsCaller)
{
    for (const bool run : {true, false}) {
        ScrSaveWriter w = Head(5);
        WaitingChain(w);
        Tail(w, ChainRoots());
        ASSERT_TRUE(RestoreAndRelease(w)) << m_prints;
        EXPECT_EQ(Scr_GetNumScriptThreads(kServer), m_threadsBefore + 1);
        EXPECT_FALSE(LevelFieldSet("y"));
        if (run) {
            Frame();
            EXPECT_EQ(FieldInt("y"), 2);
            EXPECT_EQ(FieldInt("x"), 1);
            EXPECT_EQ(Scr_GetNumScriptThreads(kServer), m_threadsBefore);
        }
        ExpectShutDownClean(run ? "run" : "shut down waiting");
    }
}

// A thread waiting on a notify wakes when it arrives, with what came with it; a waittillmatch wakes
// only for the values it waits for, stepping over its count.
TEST_F(ScriptSaveGameWaitTest, ANotifyWakesTheThreadsThatWaitForIt)
{
    {
        ScrSaveWriter w = Head(6);
        WaitingOnNotify(w, "notified", m_afterWaittill);
        Tail(w, NotifyRoots());
        ASSERT_TRUE(RestoreAndRelease(w)) << m_prints;
        Scr_AddInt(kServer, 7);
        Scr_NotifyLevel(Intern("go"));
        Frame();
        EXPECT_EQ(FieldInt("z"), 7);
        ExpectShutDownClean("waittill");
    }
    {
        ScrSaveWriter w = Head(6);
        WaitingOnNotify(w, "matched", m_matchCount, 1);
        Tail(w, NotifyRoots());
        ASSERT_TRUE(RestoreAndRelease(w)) << m_prints;
        for (const int value : {2, 1}) {
            Scr_AddInt(kServer, value);
            Scr_NotifyLevel(Intern("go"));
            Frame();
            EXPECT_EQ(LevelFieldSet("w"), value == 1) << value;
        }
        EXPECT_EQ(FieldInt("w"), 4);
        ExpectShutDownClean("waittillmatch");
    }
    // Shut down while it waits: the pause array's walk frees the wait.
    ScrSaveWriter w = Head(6);
    WaitingOnNotify(w, "notified", m_afterWaittill);
    Tail(w, NotifyRoots());
    ASSERT_TRUE(RestoreAndRelease(w)) << m_prints;
    ExpectShutDownClean("shut down waiting");
}

// An end-on comes back with the thread it ends: its notify ends a waiting thread, and ends a
// parked chain's frame, whose caller then resumes.
TEST_F(ScriptSaveGameWaitTest, AnEndOnEndsTheThreadItBelongsTo)
{
    {
        // main's chain waits (1 to 5); an end-on (8) of waiter's thread waits on level for "stop".
        ScrSaveWriter w = Head(10);
        w.Struct().U16(1).Ref(6).FieldName(NotifyList());
        w.Array().U16(1).Stack(1, kFile, "waiter", m_afterWait, 4).CodePos(kFile, "main", m_afterCall).ObjectKey(3);
        w.TimeThread(1, kTime).U16(0);
        w.ChildThread(1, 3).U16(0);
        w.Struct().U16(1).Ref(2).FieldName(kTime);
        w.Array().U16(1).Ref(7).StringKey("stop");
        w.Array().U16(1).Undefined().ObjectKey(8);
        w.NotifyThread(4, "stop").U16(0);
        w.Array().U16(1).Ref(1).ObjectKey(8);
        w.Array().U16(1).Ref(9).ObjectKey(4);
        Tail(w, {.level = 1, .timeArray = 5, .pauseArray = 10});
        ASSERT_TRUE(RestoreAndRelease(w)) << m_prints;
        Scr_NotifyLevel(Intern("stop"));
        Frame();
        // waiter ended before its wait was over; main went on from the call.
        EXPECT_FALSE(LevelFieldSet("y"));
        EXPECT_EQ(FieldInt("x"), 1);
        ExpectShutDownClean("waiting chain");
    }
    for (const bool notify : {true, false}) {
        // main's thread (6) is parked with the stack of its chain, which ends at waiter's thread
        // (7); its end-on (4) waits on level for "stop".
        ScrSaveWriter w = Head(8);
        w.Struct().U16(1).Ref(2).FieldName(NotifyList());
        w.Array().U16(1).Ref(3).StringKey("stop");
        w.Array().U16(1).Undefined().ObjectKey(4);
        w.NotifyThread(7, "stop").U16(0);
        w.Array().U16(1).Ref(1).ObjectKey(4);
        w.NotifyThread(1, nullptr).U16(1).Stack(1, kFile, "gone", 0, 7).CodePos(kFile, "main", m_afterCall);
        w.FieldName(OBJECT_STACK(kServer));
        w.ChildThread(1, 6).U16(0);
        w.Array().U16(1).Ref(5).ObjectKey(7);
        Tail(w, {.level = 1, .pauseArray = 8});
        ASSERT_TRUE(RestoreAndRelease(w)) << m_prints;
        if (notify) {
            Scr_NotifyLevel(Intern("stop"));
            Frame();
            EXPECT_EQ(FieldInt("x"), 1);
        }
        ExpectShutDownClean(notify ? "parked chain, notified" : "parked chain, shut down");
    }
}

// Waits the VM could not walk are refused before anything is restored.
TEST_F(ScriptSaveGameWaitTest, WaitsOutOfTheVmsShapesAreRefused)
{
    struct Case {
        const char *what;
        uint16_t count;
        std::function<void(ScrSaveWriter &)> objects;
        Roots roots;
        const char *refusal;
    };
    const auto chain = [this](uint32_t time, uint16_t parent) {
        return [=, this](ScrSaveWriter &w) { WaitingChain(w, time, parent); };
    };
    const Case cases[] = {
        {"a thread of another time than its list's", 5, chain(kTime + 1, 3), ChainRoots(),
         "a thread waits for another time than its list's"},
        {"a frame whose thread calls from another thread", 6,
         [&](ScrSaveWriter &w) {
             WaitingChain(w, kTime, 6);
             w.Thread(1).U16(0);
         },
         ChainRoots(), "a saved stack's frames lead to no waiting thread"},
        {"a frame with no thread of its own", 5,
         [&](ScrSaveWriter &w) {
             w.Struct().U16(0);
             w.Array().U16(1).Stack(1, kFile, "waiter", m_afterWait, 3).CodePos(kFile, "main", m_afterCall);
             w.ObjectKey(3);
             w.TimeThread(1, kTime).U16(0);
             w.Struct().U16(0);
             w.Struct().U16(1).Ref(2).FieldName(kTime);
         },
         ChainRoots(), "a saved stack's frames lead to no waiting thread"},
        {"a timed wait at a waittillmatch's count", 5,
         [&](ScrSaveWriter &w) {
             w.Struct().U16(0);
             w.Array().U16(1).Stack(1, kFile, "matched", m_matchCount, 3).Int(1).ObjectKey(3);
             w.TimeThread(1, kTime).U16(0);
             w.Struct().U16(0);
             w.Struct().U16(1).Ref(2).FieldName(kTime);
         },
         ChainRoots(), "a saved stack resumes inside an instruction"},
        {"a time list a level field holds as well", 5,
         [&](ScrSaveWriter &w) {
             w.Struct().U16(1).Ref(2).FieldName(Canon("x"));
             w.Array().U16(1).Stack(1, kFile, "waiter", m_afterWait, 4).CodePos(kFile, "main", m_afterCall);
             w.ObjectKey(3).TimeThread(1, kTime).U16(0).ChildThread(1, 3).U16(0);
             w.Struct().U16(1).Ref(2).FieldName(kTime);
         },
         ChainRoots(), "a wait list is held elsewhere"},
        {"a wait on a notify after a plain wait", 6, [&](ScrSaveWriter &w) { WaitingOnNotify(w, "waiter", m_afterWait); },
         NotifyRoots(), "a wait on a notify resumes at no waittill"},
        {"a waittillmatch with fewer values than its count", 6,
         [&](ScrSaveWriter &w) { WaitingOnNotify(w, "matched", m_matchCount, 0); }, NotifyRoots(),
         "a wait on a notify resumes at no waittill"},
        {"a thread under another notify name", 6,
         [&](ScrSaveWriter &w) { WaitingOnNotify(w, "notified", m_afterWaittill, 0, "other"); }, NotifyRoots(),
         "a thread waits for another notify than its list's"},
        {"a wait on a notify without its pause entry", 6,
         [&](ScrSaveWriter &w) { WaitingOnNotify(w, "notified", m_afterWaittill); }, {.level = 1},
         "a wait on a notify has no pause entry"},
        {"a pause entry under another self", 7,
         [&](ScrSaveWriter &w) {
             WaitingOnNotify(w, "notified", m_afterWaittill, 0, "go", 7);
             w.Struct().U16(0);
         },
         NotifyRoots(), "a pause entry names no wait on a notify"},
        {"a pause entry naming another object", 7,
         [&](ScrSaveWriter &w) {
             WaitingOnNotify(w, "notified", m_afterWaittill, 0, "go", 1, 7);
             w.Struct().U16(0);
         },
         NotifyRoots(), "a pause entry names no wait on a notify"},
        {"an empty list of a notify name", 3,
         [&](ScrSaveWriter &w) {
             w.Struct().U16(1).Ref(2).FieldName(NotifyList());
             w.Array().U16(1).Ref(3).StringKey("go");
             w.Array().U16(0);
         },
         {.level = 1}, "an empty wait list"},
        {"a notify list on a thread", 2,
         [&](ScrSaveWriter &w) { w.Struct().U16(0).Thread(1).U16(1).Int(1).FieldName(NotifyList()); }, {.level = 1},
         "a notify list on an object that takes no notify"},
        {"an end-on of a thread that waits nowhere", 7,
         [&](ScrSaveWriter &w) {
             w.Struct().U16(1).Ref(2).FieldName(NotifyList());
             w.Array().U16(1).Ref(3).StringKey("stop");
             w.Array().U16(1).Undefined().ObjectKey(4);
             w.NotifyThread(6, "stop").U16(0);
             w.Array().U16(1).Ref(1).ObjectKey(4);
             w.Thread(1).U16(0);
             w.Array().U16(1).Ref(5).ObjectKey(6);
         },
         {.level = 1, .pauseArray = 7}, "an end-on belongs to no waiting thread"},
        {"a parked thread without an end-on", 3,
         [&](ScrSaveWriter &w) {
             w.Struct().U16(0);
             w.NotifyThread(1, nullptr).U16(1).Stack(1, kFile, "gone", 0, 3).CodePos(kFile, "main", m_afterCall);
             w.FieldName(OBJECT_STACK(kServer));
             w.ChildThread(1, 2).U16(0);
         },
         {.level = 1}, "a parked thread has no end-on"},
        {"a parked stack in a named notify thread", 3,
         [&](ScrSaveWriter &w) {
             w.Struct().U16(0);
             w.NotifyThread(1, "go").U16(1).Stack(1, kFile, "gone", 0, 3).CodePos(kFile, "main", m_afterCall);
             w.FieldName(OBJECT_STACK(kServer));
             w.ChildThread(1, 2).U16(0);
         },
         {.level = 1}, "a parked stack outside a parked thread"},
        {"a saved stack in a level field", 2,
         [&](ScrSaveWriter &w) {
             w.Struct().U16(1).Stack(0, kFile, "waiter", m_afterWait, 2).FieldName(Canon("x"));
             w.TimeThread(1, kTime).U16(0);
         },
         {.level = 1}, "saved stack outside a wait list"},
        {"a thread as a script array's key", 3,
         [&](ScrSaveWriter &w) {
             w.Struct().U16(1).Ref(2).FieldName(Canon("x"));
             w.Array().U16(1).Int(1).ObjectKey(3);
             w.Thread(1).U16(0);
         },
         {.level = 1}, "a thread as an array key"},
        {"a frame marker of no position", 5,
         [&](ScrSaveWriter &w) {
             w.Struct().U16(0);
             w.Array().U16(1).Stack(1, kFile, "waiter", m_afterWait, 4).CodePos(kFile, "main", -1).ObjectKey(3);
             w.TimeThread(1, kTime).U16(0);
             w.ChildThread(1, 3).U16(0);
             w.Struct().U16(1).Ref(2).FieldName(kTime);
         },
         ChainRoots(), "saved stack frame without a position"},
    };
    for (const Case &c : cases) {
        ScrSaveWriter w = Head(c.count);
        c.objects(w);
        Tail(w, c.roots);
        EXPECT_FALSE(Restore(w)) << c.what;
        EXPECT_NE(m_prints.find(c.refusal), std::string::npos) << c.what << ": " << m_prints;
        EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, m_objectsBefore) << c.what;
        EXPECT_EQ(gScrVarPub[kServer].levelId, 0u) << c.what;
        EXPECT_EQ(Scr_GetNumScriptThreads(kServer), m_threadsBefore) << c.what;
    }
}
