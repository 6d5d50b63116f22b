/*
 * Exercises the script load session, the line reader, the temporary allocator and the generic
 * entity fields, all on the kServer instance. Object files are staged with AddScript, then loaded
 * by name between BeginLoad and EndLoad, or in one step through LoadAll, whose returned error text
 * is empty on success. The checks read that instance's globals directly, so the order of open,
 * load, close and free matters within a test. The field test goes through the builtin call stack
 * instead: BeginBuiltinCall prepares it and TakeReturned collects what the getter pushed.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_load_test_support.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"

namespace {

class ScriptLoadCycle : public ScriptLoadTest {
protected:
    // Takes the name without extension, the way Scr_LoadScript expects it, and adds .gsc for the
    // writer and the asset.
    void AddEmpty(const std::string &name)
    {
        GscObjWriter w(name + ".gsc");
        w.Export("main");
        w.Code().Op(OP_CheckParams);
        w.Code().Op(OP_End);
        AddScript(w, name + ".gsc");
    }
};

TEST_F(ScriptLoadCycle, LoadingAFileTwiceInOneSessionLoadsItOnce)
{
    AddEmpty("maps/mp/once");
    BeginLoad();
    EXPECT_TRUE(Scr_LoadScript(kServer, "maps/mp/once"));
    // Upper case and backslashes still name the same file, so this succeeds without adding an
    // entry.
    EXPECT_TRUE(Scr_LoadScript(kServer, "MAPS\\mp\\once"));
    EXPECT_EQ(gObjFileInfoCount[kServer], 1);
    EndLoad();
    EXPECT_FALSE(gScrCompilePub[kServer].script_loading);
    EXPECT_EQ(gScrCompilePub[kServer].loadedscripts, 0u);
}

// Freeing the scripts of a session that never ended closes the session first; the next one opens.
TEST_F(ScriptLoadCycle, FreeingAfterAnInterruptedLoadClosesTheSession)
{
    AddEmpty("maps/mp/a");
    BeginLoad();
    ASSERT_TRUE(Scr_LoadScript(kServer, "maps/mp/a"));
    // Places the code position at the start of the code buffer, so that the free has something to
    // clear when that buffer goes away.
    gFs[kServer].pos = gScrVarPub[kServer].programBuffer;
    Scr_FreeScripts(kServer, SCR_SYS_GAME, true);
    EXPECT_FALSE(gScrCompilePub[kServer].script_loading);
    EXPECT_FALSE(Scr_IsAnimTreeLoading(kServer));
    EXPECT_EQ(gObjFileInfoCount[kServer], 0);
    EXPECT_EQ(gScrVarPub[kServer].programBuffer, nullptr);
    EXPECT_EQ(gFs[kServer].pos, nullptr) << "no code position into the freed code";
    EXPECT_EQ(LoadAll({"maps/mp/a"}), "");
    EXPECT_EQ(gObjFileInfoCount[kServer], 1);
}

// A text without a final line feed gives its last part, then nothing; a pending second text
// follows the first.
TEST_F(ScriptLoadCycle, ReadLineGivesLinesThenNothing)
{
    scrCompilePub_t &pub = gScrCompilePub[kServer];
    pub.sourcePos = "one\ntwo";
    pub.nextSourceBuf = "three";
    char line[16];
    // The line feed stays part of the returned line. "two" ends with its text, the next call moves
    // on to nextSourceBuf, and once both are used up each call returns 0 characters.
    const char *expected[] = {"one\n", "two", "three", "", ""};
    for (const char *text : expected) {
        const int n = Scr_ReadLine(kServer, line, sizeof(line));
        EXPECT_EQ(std::string(line, n), text);
    }
    // Six characters meet a buffer of 4: all 4 places are filled, which leaves no room for a
    // terminator, so a caller has to go by the returned count.
    pub.sourcePos = "abcdef";
    EXPECT_EQ(Scr_ReadLine(kServer, line, 4), 4);
    EXPECT_EQ(std::string(line, 4), "abcd");
    pub.sourcePos = nullptr;
}

TEST_F(ScriptLoadCycle, TemporaryMemoryAlignsBySizeAndRefusesWhatItCannotHold)
{
    BeginLoad();
    TempMalloc(1);
    // The size decides the alignment: 8 is a multiple of 4 and must land on a 4-byte boundary,
    // while 6 is merely even and needs a 2-byte one.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(TempMallocAlign(8)) % 4, 0u);
    TempMalloc(1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(TempMallocAlign(6)) % 2, 0u);
    // A request for zero bytes returns the current position without moving it, so it can probe the
    // position before and after the failing request.
    char *start = static_cast<char *>(TempMalloc(0));
    EXPECT_NE(RaisedError([] { TempMalloc(SCR_TEMP_HUNK_SIZE); }).find("Out of temporary script memory"),
              std::string::npos);
    EXPECT_EQ(static_cast<char *>(TempMalloc(0)), start);
    EndLoad();
}

struct GenericEntity {
    int32_t i;
    int16_t s;
    uint8_t b;
    float f;
    const char *text;
    uint16_t str;
    float v[3];
    float yaw;
    const void *model;
    uint32_t flags;
    // Points to a record that starts with a pointer to its name, so reading the text takes two
    // steps.
    const char *const *record;
};

TEST_F(ScriptLoadCycle, GenericFieldsReadAndWriteByKind)
{
    static const char *const recordName[] = {"rec_name"};
    GenericEntity e = {-5, -300, 200, 1.5f, "ctext", 0, {1, 2, 3}, 90.0f, nullptr, 0x4, recordName};
    // Runs one read as a builtin call without arguments. A getter that pushes nothing shows up as
    // an empty result.
    const auto get = [&](int type, int offset, unsigned int mask = 0) {
        BeginBuiltinCall(kServer, 0);
        Scr_GetGenericField(kServer, reinterpret_cast<uint8_t *>(&e), type, offset, mask);
        return TakeReturned(kServer);
    };
    EXPECT_EQ(get(F_INT, offsetof(GenericEntity, i))[0].u.intValue, -5);
    // Shorts are read as signed and bytes as unsigned: 200 would come back as -56 from a signed
    // byte.
    EXPECT_EQ(get(F_SHORT, offsetof(GenericEntity, s))[0].u.intValue, -300);
    EXPECT_EQ(get(F_BYTE, offsetof(GenericEntity, b))[0].u.intValue, 200);
    EXPECT_EQ(get(F_FLOAT, offsetof(GenericEntity, f))[0].u.floatValue, 1.5f);
    // The result is 0 or 1, not the masked bits: flags is 0x4, so mask 0x4 gives 1 and mask 0x8
    // gives 0.
    EXPECT_EQ(get(F_FLAG, offsetof(GenericEntity, flags), 0x4)[0].u.intValue, 1);
    EXPECT_EQ(get(F_FLAG, offsetof(GenericEntity, flags), 0x8)[0].u.intValue, 0);
    // A zero string handle pushes nothing at all, whereas the null model pushes undefined.
    EXPECT_TRUE(get(F_STRING, offsetof(GenericEntity, str)).empty());
    EXPECT_EQ(get(F_MODEL, offsetof(GenericEntity, model))[0].type, VAR_UNDEFINED);
    for (const auto &[type, offset, text] : {std::tuple{F_CSTRING, offsetof(GenericEntity, text), "ctext"},
                                             std::tuple{F_NAMED_RECORD, offsetof(GenericEntity, record), "rec_name"}}) {
        VariableValue value = get(type, static_cast<int>(offset))[0];
        EXPECT_EQ(Text(value), text);
        Scr_RemoveRefToValue(kServer, &value);
    }
    // A single float in the struct becomes a whole angles vector in script, with the yaw in the
    // middle.
    VariableValue angles = get(F_YAW, offsetof(GenericEntity, yaw))[0];
    ASSERT_EQ(angles.type, VAR_VECTOR);
    EXPECT_EQ(angles.u.vectorValue[0], 0.0f);
    EXPECT_EQ(angles.u.vectorValue[1], 90.0f);
    EXPECT_EQ(angles.u.vectorValue[2], 0.0f);
    Scr_RemoveRefToValue(kServer, &angles);

    const auto set = [&](int type, int offset, const VariableValue &value, unsigned int mask = 0) {
        BeginBuiltinCall(kServer, 1);
        *gScrVmPub[kServer].top = value;
        Scr_SetGenericField(kServer, reinterpret_cast<uint8_t *>(&e), type, offset, mask);
        TakeReturned(kServer);
    };
    set(F_YAW, offsetof(GenericEntity, yaw), Vec(kServer, 10, 45, 20));
    EXPECT_EQ(e.yaw, 45.0f);
    set(F_SHORT, offsetof(GenericEntity, s), Int(70000));
    // 70000 does not fit into 16 bits; the low half stays, 70000 - 65536 = 4464.
    EXPECT_EQ(e.s, static_cast<int16_t>(70000));
    set(F_FLAG, offsetof(GenericEntity, flags), Int(1), 0x10);
    set(F_FLAG, offsetof(GenericEntity, flags), Int(0), 0x4);
    // Setting 0x10 turns 0x4 into 0x14, and clearing 0x4 then leaves 0x10: bits outside the mask
    // survive.
    EXPECT_EQ(e.flags, 0x10u);
    set(F_STRING, offsetof(GenericEntity, str), Str("named"));
    ASSERT_NE(e.str, 0);
    EXPECT_STREQ(SL_ConvertToString(e.str), "named");
    set(F_CSTRING, offsetof(GenericEntity, text), Int(1));
    // A write to a C string field has no effect, so the pointer is still the initial one.
    EXPECT_STREQ(e.text, "ctext");
    SL_RemoveRefToString(e.str);
}

} // namespace
