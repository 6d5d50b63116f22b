/*
 * Checks how script entities are tied to native ones: class maps and their native fields, entity
 * objects found by number and client, removal while scripts still hold a reference, and the typed
 * key lists read from text files. Server and client instances keep separate maps and lists. A
 * class map must be set before entities of that class are requested, and values read back are
 * released by the test, since a leftover reference would keep objects or strings alive.
 */
#include <gtest/gtest.h>

#include <string>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_main.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_var_test_support.h"
#include "support/files_test_support.h"

namespace {

using ScrEntity = ScriptVarTest;

TEST_F(ScrEntity, ClassMapAndNativeFields)
{
    EXPECT_EQ(Scr_GetClassnumForCharId(kServer, 'h'), CLASS_NUM_HUDELEM);
    EXPECT_EQ(Scr_GetClassnumForCharId(kServer, 'm'), CLASS_NUM_MENUELEM);
    EXPECT_EQ(Scr_GetClassnumForCharId(kServer, 'z'), -1);
    EXPECT_STREQ(gScrClassMap[kClient][CLASS_NUM_DYNENTITY].name, "dynentity");

    Scr_SetClassMap(kServer, CLASS_NUM_HUDELEM);
    // Kept in a local because removing the class map zeroes the stored id, and the last check
    // needs it to see that the object was freed.
    const unsigned int classId = gScrClassMap[kServer][CLASS_NUM_HUDELEM].id;
    ASSERT_NE(classId, 0u);
    EXPECT_EQ(GetObjectType(kServer, classId), VAR_ARRAY);
    EXPECT_EQ(GetObjectType(kServer, gScrClassMap[kServer][CLASS_NUM_HUDELEM].entArrayId), VAR_ARRAY);
    Scr_AddClassField(kServer, CLASS_NUM_HUDELEM, "alpha", 4);
    Scr_AddClassField(kServer, CLASS_NUM_HUDELEM, "fontscale", 9);
    EXPECT_EQ(Scr_FindClassField(kServer, CLASS_NUM_HUDELEM, "fontscale"), 9);
    EXPECT_EQ(Scr_FindClassField(kServer, CLASS_NUM_HUDELEM, "alpha"), 4);
    EXPECT_EQ(Scr_FindClassField(kServer, CLASS_NUM_HUDELEM, "unknownfield"), -1);
    // A name from a script (its text goes with its string) is looked up, never kept in the table.
    const unsigned int canonCount = Scr_GetCanonicalStringCount();
    // Goes through a std::string so that the text does not outlive the test, as with a name built
    // by a script. Had the lookup added it to the canonical table, the count would have grown.
    std::string scriptKey = "neverafield";
    EXPECT_EQ(Scr_FindClassField(kServer, CLASS_NUM_HUDELEM, scriptKey.c_str()), -1);
    EXPECT_EQ(Scr_GetCanonicalStringCount(), canonCount);
    EXPECT_EQ(Scr_FindCanonicalString("neverafield"), 0u);
    // The class object is keyed by canonical ids.
    EXPECT_NE(FindArrayVariable(kServer, classId, static_cast<int>(Scr_GetCanonicalStringIndex("alpha", true))), 0u);

    Scr_RemoveClassMap(kServer, CLASS_NUM_HUDELEM);
    EXPECT_EQ(gScrClassMap[kServer][CLASS_NUM_HUDELEM].id, 0);
    EXPECT_EQ(gScrClassMap[kServer][CLASS_NUM_HUDELEM].entArrayId, 0);
    EXPECT_TRUE(IsObjectFree(kServer, classId));
}

TEST_F(ScrEntity, EntityObjectsByClassNumberAndClient)
{
    Scr_SetClassMap(kServer, CLASS_NUM_ENTITY);
    Scr_SetClassMap(kClient, CLASS_NUM_ENTITY);
    // Finding never creates: it returns 0 until GetEntityId has made the object, and from then on
    // both return the same id.
    EXPECT_EQ(FindEntityId(kServer, 12, CLASS_NUM_ENTITY, 0), 0u);
    const unsigned int ent = GetEntityId(kServer, 12, CLASS_NUM_ENTITY, 0);
    EXPECT_EQ(GetObjectType(kServer, ent), VAR_ENTITY);
    EXPECT_EQ(GetEntityId(kServer, 12, CLASS_NUM_ENTITY, 0), ent);
    EXPECT_EQ(FindEntityId(kServer, 12, CLASS_NUM_ENTITY, 0), ent);
    EXPECT_EQ(Scr_GetEntityNum(kServer, ent), 12);
    EXPECT_EQ(Scr_GetEntityClassId(kServer, ent), 'e');

    const unsigned int cent = GetEntityId(kClient, 5, CLASS_NUM_ENTITY, 1);
    const scr_entref_t ref = Scr_GetEntityIdRef(kClient, cent);
    EXPECT_EQ(ref.entnum, 5);
    EXPECT_EQ(ref.classnum, CLASS_NUM_ENTITY);
    EXPECT_EQ(ref.client, 1);
    // The client instance keys its entities by local client and number.
    EXPECT_NE(FindArrayVariable(kClient, gScrClassMap[kClient][CLASS_NUM_ENTITY].entArrayId, 1792 + 5), 0u);
    // Entity 5 was created for client 1, under key 1792 + 5 = 1797. The same number for client 0
    // is a different key and finds nothing.
    EXPECT_EQ(FindEntityId(kClient, 5, CLASS_NUM_ENTITY, 0), 0u);
    // Freeing takes the combined key, 1797, and not the number and client separately.
    Scr_FreeEntityNum(kClient, 1792 + 5, CLASS_NUM_ENTITY);
    // The removed entity waits on the free list until this call. No script variable holds this
    // one, so it is released completely.
    Scr_FreeEntityList(kClient);
    EXPECT_TRUE(IsObjectFree(kClient, cent));
}

TEST_F(ScrEntity, FreedEntityStaysARemovedEntityWhileScriptsHoldIt)
{
    Scr_SetClassMap(kServer, CLASS_NUM_ENTITY);
    const unsigned int ent = GetEntityId(kServer, 7, CLASS_NUM_ENTITY, 0);
    const unsigned int holder = AllocValue(kServer);
    // The holder's pointer needs a reference of its own, because freeing the holder later gives
    // one back.
    Scr_AddRefToObject(kServer, ent);
    VariableValue toEnt = Pointer(ent);
    SetVariableValue(kServer, holder, &toEnt);
    VariableValue text = Str("field");
    SetVariableValue(kServer, GetNewVariable(kServer, ent, 30), &text);

    // Freeing by number turns the object into a removed entity, drops it from the number lookup
    // and puts it on the free list; its id and existing fields stay usable for now.
    Scr_FreeEntityNum(kServer, 7, CLASS_NUM_ENTITY);
    EXPECT_EQ(GetObjectType(kServer, ent), VAR_DEAD_ENTITY);
    EXPECT_STREQ(var_typename[GetObjectType(kServer, ent)], "removed entity");
    EXPECT_EQ(FindEntityId(kServer, 7, CLASS_NUM_ENTITY, 0), 0u);
    EXPECT_EQ(gScrVarPub[kServer].freeEntList, ent);
    // Field 31 was never set, and a removed entity cannot gain new fields. Field 30 existed before
    // the removal and can still be read.
    EXPECT_EQ(ScriptError(kServer, [&] { GetObjectField(kServer, ent, 31); }),
              "cannot set field of removed entity");
    VariableValue field = Scr_GetObjectFieldValue(kServer, ent, 30);
    EXPECT_EQ(Text(field), "field");
    // Reading handed out a counted reference to the string, which has to be returned.
    Scr_RemoveRefToValue(kServer, &field);

    // The list lets go of it and of its fields; the script's reference keeps it.
    Scr_FreeEntityList(kServer);
    EXPECT_EQ(gScrVarPub[kServer].freeEntList, 0u);
    EXPECT_EQ(GetObjectType(kServer, ent), VAR_DEAD_ENTITY);
    EXPECT_EQ(Scr_GetFirstChildId(kServer, ent), 0u);
    // The holder had the last reference, so the object goes with it.
    FreeValue(kServer, holder);
    EXPECT_TRUE(IsObjectFree(kServer, ent));
}

TEST_F(ScrEntity, DeclinedNativeWriteMakesAScriptFieldThatReadsWin)
{
    Scr_SetClassMap(kServer, CLASS_NUM_ENTITY);
    Scr_AddClassField(kServer, CLASS_NUM_ENTITY, "health", 3);
    const unsigned int health = Scr_GetCanonicalStringIndex("health", true);
    const unsigned int ent = GetEntityId(kServer, 2, CLASS_NUM_ENTITY, 0);

    // No script field yet: the write is left pending for the native path.
    EXPECT_EQ(GetObjectField(kServer, ent, health), 0u);
    // The VM hands the value over in its stack slot.
    SetVariableFieldValue(kServer, 0, PushSlot(kServer, Int(55)));
    PopSlot(kServer);
    const unsigned int field = FindVariable(kServer, ent, health);
    ASSERT_NE(field, 0u);
    const VariableValue read = Scr_GetObjectFieldValue(kServer, ent, health);
    EXPECT_EQ(read.type, VAR_INTEGER);
    EXPECT_EQ(read.u.intValue, 55);
    // With a real variable id the value is read straight from the variable, with no need for the
    // pending pair.
    EXPECT_EQ(Scr_EvalVariableField(kServer, field).u.intValue, 55);

    // A field unknown to the class reads undefined through the native path.
    gScrVarPub[kServer].entId = ent;
    gScrVarPub[kServer].entFieldName = Scr_GetCanonicalStringIndex("nosuchfield", true);
    EXPECT_EQ(Scr_EvalVariableField(kServer, 0).type, VAR_UNDEFINED);

    Scr_ClearObjectField(kServer, ent, health, PushSlot(kServer, Undefined()));
    PopSlot(kServer);
    // Clearing removes the variable itself and does not leave one holding undefined.
    EXPECT_EQ(FindVariable(kServer, ent, health), 0u);
}

TEST_F(ScrEntity, CopyEntityNumCopiesScriptFields)
{
    Scr_SetClassMap(kServer, CLASS_NUM_ENTITY);
    const unsigned int from = GetEntityId(kServer, 1, CLASS_NUM_ENTITY, 0);
    VariableValue a = Str("a");
    // Raw numbers serve as field names here; the copy works on whatever names the variables carry.
    SetVariableValue(kServer, GetNewVariable(kServer, from, 40), &a);
    VariableValue b = Vec(kServer, 1, 2, 3);
    SetVariableValue(kServer, GetNewVariable(kServer, from, 41), &b);
    // Entity 2 does not exist yet, so the copy has to create it.
    Scr_CopyEntityNum(kServer, 1, 2, CLASS_NUM_ENTITY);
    const unsigned int to = FindEntityId(kServer, 2, CLASS_NUM_ENTITY, 0);
    ASSERT_NE(to, 0u);
    VariableValue copy = Scr_GetObjectFieldValue(kServer, to, 40);
    EXPECT_EQ(Text(copy), "a");
    Scr_RemoveRefToValue(kServer, &copy);
    copy = Scr_GetObjectFieldValue(kServer, to, 41);
    // Compares pointers, not components: both entities share one vector, which is counted and not
    // duplicated.
    EXPECT_EQ(copy.u.vectorValue, b.u.vectorValue);
    Scr_RemoveRefToValue(kServer, &copy);
    // Walking first to last and adding at the front reverses the order.
    EXPECT_EQ(GetVariableName(kServer, Scr_GetFirstChildId(kServer, to)), 40u);
}

// Editor keys files read from a loose-file folder.
class ScrEntityKeys : public ScriptVarTest {
protected:
    // The file system and its dvars are set up outside the fresh string pool, so their strings
    // outlive it.
    void SetUp() override
    {
        m_base.Begin({.looseFiles = true});
        ScriptVarTest::SetUp();
        // The lists live in the loading thread's temporary memory, as during a load session.
        m_hunk = Hunk_UserCreateInBuffer(s_tempMemory, sizeof(s_tempMemory), HU_SCHEME_DEFAULT, HU_FLAG_NO_GROW,
                                         nullptr, "ScrEntityKeys", TRACK_SCRIPT);
        TempMemorySetHunk(m_hunk);
        // A zero-sized request gives the current top of temporary memory, which serves as the mark
        // to roll back to.
        m_tempPos = static_cast<char *>(TempMalloc(0));
    }
    void TearDown() override
    {
        // The rollback needs the hunk still attached, so it comes first; the hunk is destroyed
        // only once nothing refers to it as the thread's temporary memory.
        TempMemorySetPos(m_tempPos);
        TempMemorySetHunk(nullptr);
        Hunk_UserDestroy(m_hunk);
        // The key lists lay in that hunk. Clearing the pointers keeps later tests from reading
        // lists whose memory was given up.
        gScrVarPub[kServer].fieldBuffer = nullptr;
        gScrVarPub[kClient].fieldBuffer = nullptr;
        ScriptVarTest::TearDown();
        m_base.Stop();
    }
    void Write(const std::string &name, const std::string &text) { m_base.Write("main_shared/" + name, text); }
    // Turns "not found" into -1, so one comparison covers both a key's presence and its type.
    int FieldType(scriptInstance_t inst, const char *name)
    {
        int type = -1;
        return Scr_FindField(inst, name, &type) ? type : -1;
    }

    FilesTestFileSystem m_base;
    // Shared by the tests of this fixture and fixed in size, since the hunk is created with the
    // no-grow flag.
    alignas(32) static inline char s_tempMemory[8192];
    HunkUser *m_hunk = nullptr;
    char *m_tempPos = nullptr;
};

TEST_F(ScrEntityKeys, ServerAndClientListsFromTheFolder)
{
    // The file name chooses the instance: the server reads keys.txt and the client clientkeys.txt.
    // The "client" entry in keys.txt is skipped by the server, and the capital in Origin does not
    // matter to lookups.
    Write("velmoor/keys.txt", "float speed\nclient string cname\nvector Origin\n");
    Write("velmoor/clientkeys.txt", "int clientonly\n");
    Scr_AddFieldsFromFolder(kServer, "velmoor", "txt");
    Scr_AddFieldsFromFolder(kClient, "velmoor", "txt");

    EXPECT_EQ(FieldType(kServer, "speed"), VAR_FLOAT);
    EXPECT_EQ(FieldType(kServer, "origin"), VAR_VECTOR);
    EXPECT_EQ(FieldType(kServer, "ORIGIN"), VAR_VECTOR);
    EXPECT_EQ(FieldType(kServer, "cname"), -1);
    EXPECT_EQ(FieldType(kServer, "clientonly"), -1);
    EXPECT_EQ(FieldType(kClient, "clientonly"), VAR_INTEGER);
    EXPECT_EQ(FieldType(kClient, "speed"), -1);

    int type = 0;
    // The return value is the canonical string id of the lower-case name; the type comes back
    // through the pointer.
    EXPECT_EQ(Scr_FindField(kServer, "origin", &type), Scr_GetCanonicalStringIndex("origin", true));
}

TEST_F(ScrEntityKeys, ClientEntryReachesOnlyTheClientInstance)
{
    Write("velmoor/clientfx.txt", "client string fxname\nstring shared\n");
    Scr_AddFieldsFromFolder(kClient, "velmoor", "txt");
    EXPECT_EQ(FieldType(kClient, "fxname"), VAR_STRING);
    EXPECT_EQ(FieldType(kClient, "shared"), VAR_STRING);
    // Scr_AddFields is called directly here, without the folder function, so the test supplies the
    // list it adds to: a single zero byte, an empty list.
    gScrVarPub[kServer].fieldBuffer = static_cast<char *>(TempMalloc(1));
    gScrVarPub[kServer].fieldBuffer[0] = 0;
    // Named directly, the client's file is read for the server too. Filtering then happens per
    // entry: the "client" one is left out and the plain one is kept.
    Scr_AddFields(kServer, "velmoor/clientfx.txt");
    EXPECT_EQ(FieldType(kServer, "fxname"), -1);
    EXPECT_EQ(FieldType(kServer, "shared"), VAR_STRING);
}

TEST_F(ScrEntityKeys, MalformedFilesStopTheLoad)
{
    struct Case {
        const char *text;
        const char *error;
    };
    // The prefix byte is a separate literal because a hex escape takes in every hex digit that
    // follows: "\x15duplicate" would read the d as part of the number. The last case also shows
    // that Count and count are the same key.
    const Case cases[] = {
        {"bool flag\n", "\x15" "unknown type 'bool' in 'velmoor/keys.txt'"},
        {"int\n", "\x15" "missing field name in 'velmoor/keys.txt'"},
        {"int count\nfloat Count\n", "\x15" "duplicate key 'count' in 'velmoor/keys.txt'"},
    };
    for (const Case &c : cases) {
        Write("velmoor/keys.txt", c.text);
        EXPECT_EQ(RaisedError([&] { Scr_AddFieldsFromFolder(kServer, "velmoor", "txt"); }), c.error) << c.text;
        // An error leaves the load half done, with its allocations still in place. Rolling back
        // lets each case start from the same empty memory.
        TempMemorySetPos(m_tempPos);
    }
    // A file asked for by name must exist; its absence stops the load like a malformed entry.
    EXPECT_EQ(RaisedError([&] { Scr_AddFields(kServer, "velmoor/missing.txt"); }),
              "\x15" "cannot find 'velmoor/missing.txt'");
}

} // namespace
