// Effects registered by name from loose files: every fixture from disk, the default effect's
// copies, the effects that name themselves and a full table; and the fast-file path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_load.h"
#include "EffectsCore/fx_test_support.h"
#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "win32/win_critsect.h"

namespace {

class FxRegisterTest : public FxLooseFilesTest {
protected:
    // The base class sets up the file system first; the fixtures are then written to it before a
    // test registers anything.
    void SetUp() override
    {
        FxLooseFilesTest::SetUp();
        EfxFixtures_WriteAll(m_fs);
    }
};

// The block runs from def up to, but not including, def plus totalSize, so a pointer just past the
// end counts as outside.
bool Inside(const FxEffectDef *def, const void *pointer)
{
    const uint8_t *begin = reinterpret_cast<const uint8_t *>(def);
    const uint8_t *at = static_cast<const uint8_t *>(pointer);
    return at >= begin && at < begin + def->totalSize;
}

// A copy of the default effect: its element array and looping and one-shot samples in its own
// block, everything else shared with the default's.
void ExpectDefaultCopy(const FxEffectDef *def, const std::string &name)
{
    const FxEffectDef *source = fx_load.defaultEffect;
    ASSERT_NE(source, nullptr);
    ASSERT_NE(def, source);
    EXPECT_STREQ(def->name, name.c_str());
    // The name lies in the effect's block, so two copies differ in size by the difference of their
    // name lengths alone. Taking the length off both sides leaves equal numbers; the terminators
    // cancel out.
    EXPECT_EQ(def->totalSize - static_cast<int>(name.size()),
              source->totalSize - static_cast<int>(strlen(source->name)));
    ASSERT_EQ(def->elemDefCountLooping, source->elemDefCountLooping);
    ASSERT_EQ(def->elemDefCountOneShot, source->elemDefCountOneShot);
    EXPECT_TRUE(Inside(def, def->elemDefs));
    for (int i = 0; i < def->elemDefCountLooping + def->elemDefCountOneShot; ++i) {
        const FxElemDef &elem = def->elemDefs[i];
        EXPECT_TRUE(Inside(def, elem.velSamples)) << name;
        // An element may have no visibility samples. If it has them, they must be the copy's own.
        EXPECT_TRUE(!elem.visSamples || Inside(def, elem.visSamples)) << name;
        EXPECT_EQ(memcmp(elem.velSamples, source->elemDefs[i].velSamples, sizeof(FxElemVelStateSample)), 0);
        // The visual is compared by pointer: it is shared with the default effect, not duplicated.
        EXPECT_EQ(elem.visuals.instance.anonymous, source->elemDefs[i].visuals.instance.anonymous);
    }
}

int SlotsNamed(const char *name)
{
    int count = 0;
    // Empty slots are null and are passed over. The comparison ignores case, so two slots whose
    // names differ only in case would count as 2.
    for (const FxEffectDef *def : fx_load.effectDefs)
        count += def && !I_stricmp(def->name, name);
    return count;
}

} // namespace

TEST_F(FxRegisterTest, EveryFixtureRegistersOnceFromDisk)
{
    for (const EfxFixture &fixture : EfxFixtures()) {
        // A new capture for each fixture keeps the messages of one from satisfying the checks of
        // the next.
        FilesPrintCapture prints;
        FxEffectDef *def = FX_Register(fixture.name.c_str());
        const std::string text = prints.Stop();
        ASSERT_NE(def, nullptr) << fixture.name;
        EXPECT_STREQ(def->name, fixture.name.c_str());
        // Asking again must find the slot already filled and return the same pointer; the slot
        // count catches a second entry under the name.
        EXPECT_EQ(FX_Register(fixture.name.c_str()), def) << fixture.name;
        EXPECT_EQ(SlotsNamed(fixture.name.c_str()), 1) << fixture.name;
        // A fixture that loads must print neither kind of error. One that fails gives a copy of
        // the default: a parse error names the file and line, while a file that parses but is
        // rejected names the effect and segment.
        if (fixture.loads) {
            EXPECT_EQ(text.find("effect '" + fixture.name + "' segment"), std::string::npos) << text;
            EXPECT_EQ(text.find("File fx/"), std::string::npos) << text;
            continue;
        }
        ExpectDefaultCopy(def, fixture.name);
        EXPECT_NE(text.find(fixture.message), std::string::npos) << fixture.name << ": " << text;
        if (fixture.parseError && !fixture.message.empty()) {
            EXPECT_NE(text.find("File fx/" + fixture.name + ".efx, line "), std::string::npos) << text;
        }
        if (!fixture.parseError) {
            EXPECT_NE(text.find("effect '" + fixture.name + "' segment '"), std::string::npos) << text;
        }
    }
    // The version 1 file's priority is the last one read.
    EXPECT_EQ(FX_Register("versions/v1")->priority, 4);
    // Names compare without case; the hash also takes '\' as '/'.
    EXPECT_EQ(FX_Register("Types/BILLBOARD"), FX_Register("types/billboard"));
    // The backslash form is checked on the hash alone, since the name comparison is only relied on
    // to ignore case.
    EXPECT_EQ(FX_HashName("Types\\Billboard"), FX_HashName("types/billboard"));
}

TEST_F(FxRegisterTest, AMissingFileGivesTheDefaultUnderTheAskedName)
{
    FilesPrintCapture prints;
    // The default effect has not been asked for yet, so this call also has to load it before it
    // can copy it.
    const FxEffectDef *def = FX_Register("nowhere/smoke");
    EXPECT_TRUE(prints.Saw("ERROR: effect 'fx/nowhere/smoke.efx' not found\n")) << prints.Text();
    ExpectDefaultCopy(def, "nowhere/smoke");
    EXPECT_STREQ(fx_load.defaultEffect->name, kEfxDefaultEffect);
    EXPECT_EQ(FX_Register(kEfxDefaultEffect), fx_load.defaultEffect);
    // A path that would have to be cut names no file.
    const std::string longName(58, 'n');
    prints.Clear();
    // With "fx/" in front and ".efx" behind, 58 letters make a path of 65 characters. It must be
    // reported in full as not found, not shortened to a path that might name another file.
    ExpectDefaultCopy(FX_Register(longName.c_str()), longName);
    EXPECT_TRUE(prints.Saw("ERROR: effect 'fx/" + longName + ".efx' not found\n")) << prints.Text();
}

TEST_F(FxRegisterTest, AnEffectThatNamesItselfGetsTheDefaultThere)
{
    // The two files form a ring: ping runs pong and pong runs ping.
    Write("loops/ping", EfxOneSegment(EfxDrawnSegment("ping", "runner", EfxNames({"loops/pong"}))));
    Write("loops/pong", EfxOneSegment(EfxDrawnSegment("pong", "runner", EfxNames({"loops/ping"}))));
    // While this file loads, its runner asks for the same name. The unfinished effect cannot be
    // handed out, so the inner reference becomes a copy of the default under that name, and this
    // copy takes no slot of its own.
    const FxEffectDef *self = FX_Register("loops/self_runner");
    ASSERT_EQ(self->elemDefCountOneShot, 1);
    const FxEffectDef *inner = self->elemDefs[0].visuals.instance.effectDef.handle;
    EXPECT_NE(inner, self);
    ExpectDefaultCopy(inner, "loops/self_runner");
    EXPECT_EQ(SlotsNamed("loops/self_runner"), 1);

    // Registering ping loads pong on the way. Ping is still loading when pong asks for it, so the
    // default copy sits inside pong, while pong itself is a normal entry that a later call finds.
    const FxEffectDef *ping = FX_Register("loops/ping");
    const FxEffectDef *pong = ping->elemDefs[0].visuals.instance.effectDef.handle;
    EXPECT_STREQ(pong->name, "loops/pong");
    EXPECT_EQ(FX_Register("loops/pong"), pong);
    ExpectDefaultCopy(pong->elemDefs[0].visuals.instance.effectDef.handle, "loops/ping");
    EXPECT_EQ(SlotsNamed("loops/ping"), 1);
}

TEST_F(FxRegisterTest, EffectsNestedTooDeeplyGetTheDefault)
{
    // The files are deep/0 to deep/19, and the last names deep/20, which is not written.
    const int depth = 20;
    for (int i = 0; i < depth; ++i) {
        const std::string next = "deep/" + std::to_string(i + 1);
        Write("deep/" + std::to_string(i), EfxOneSegment(EfxDrawnSegment("step", "runner", EfxNames({next}))));
    }
    FilesPrintCapture prints;
    const FxEffectDef *def = FX_Register("deep/0");
    EXPECT_TRUE(prints.Saw("names effects nested too deeply\n")) << prints.Text();
    // Each level holds the next until the sessions run out; the deepest then holds the default.
    int levels = 0;
    // The walk follows runners until an effect is not a lone one-shot runner, which is where the
    // default copy sits. Following the whole chain to the unwritten deep/20 would take 20 steps,
    // so stopping below 20 shows that the nesting limit ended it and not the missing file.
    for (; def->elemDefCountOneShot == 1 && def->elemDefs[0].elemType == FX_ELEM_TYPE_RUNNER; ++levels)
        def = def->elemDefs[0].visuals.instance.effectDef.handle;
    EXPECT_GT(levels, 5);
    EXPECT_LT(levels, depth);
    ExpectDefaultCopy(def, "deep/" + std::to_string(levels));
}

TEST_F(FxRegisterTest, AFullTableGivesTheDefaultWithoutAnotherSlot)
{
    // The default effect takes one of the 512 slots, which is why the loop below starts at 1 and
    // adds 511 names.
    FX_RegisterDefaultEffect();
    {
        // The inner block ends this capture before the next one starts, so the 511 messages about
        // missing files stay out of the text checked later.
        FilesPrintCapture quiet;
        for (int i = 1; i < FX_LOAD_TABLE_SIZE; ++i)
            FX_Register(("gone/" + std::to_string(i)).c_str());
    }
    // A name whose file is missing still fills its slot and counts as loaded, because the slot
    // holds a copy of the default.
    for (uint8_t state : fx_load.loadState)
        ASSERT_EQ(state, FX_LOAD_STATE_LOADED);
    FilesPrintCapture prints;
    ExpectDefaultCopy(FX_Register("gone/one_more"), "gone/one_more");
    EXPECT_TRUE(prints.Saw("all 512 effect slots are taken\n")) << prints.Text();
    EXPECT_EQ(SlotsNamed("gone/one_more"), 0);
    // Names already there are still found.
    EXPECT_STREQ(FX_Register("gone/77")->name, "gone/77");
}

TEST_F(FxRegisterTest, ADefaultEffectThatCannotLoadDropsAndLeavesNoSlotLoading)
{
    // This text replaces the default effect's file. A missing effect then has nothing to fall back
    // on, and the load ends in an error instead of a copy.
    Write(kEfxDefaultEffect, "legacy text");
    FilesPrintCapture prints;
    EXPECT_TRUE(FilesRaises([] { FX_Register("nowhere/smoke"); }));
    EXPECT_NE(std::string(com_errorMessage).find("Couldn't load default effect"), std::string::npos);
    // The error leaves registration midway. Both the asked name and the default must give up their
    // slots, or a later call would find one that stays in the loading state.
    for (uint8_t state : fx_load.loadState)
        EXPECT_EQ(state, FX_LOAD_STATE_EMPTY);
    EXPECT_EQ(fx_load.defaultEffect, nullptr);
}

TEST_F(FxRegisterTest, FastFilesAskTheAssetDatabase)
{
    // The object has static storage, so a database entry that refers to it does not dangle after
    // the test. The assignment below clears it again if the test is repeated in one process.
    static FxEffectDef asset;
    asset = {};
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_FX;
    entry.asset.header.fx = &asset;
    // The name is set before linking because the database finds the entry by it.
    DB_SetXAssetName(&entry.asset, "fx_test_packed");
    // Linking changes the shared asset table, so it is done while holding the lookup lock.
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkXAssetEntry(&entry, 0);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);

    Dvar_SetBool(m_fs.UseFastFile(), true);
    const FxEffectDef *packed = FX_Register("fx_test_packed");
    Dvar_SetBool(m_fs.UseFastFile(), false);
    // Compared with the header the database holds rather than with &asset, so the check does not
    // depend on whether linking keeps the pointer or copies the asset.
    EXPECT_EQ(packed, DB_FindXAssetEntry(ASSET_TYPE_FX, "fx_test_packed")->asset.header.fx);
    EXPECT_STREQ(packed->name, "fx_test_packed");
    // The loose path, chosen again on this call, reads the files.
    EXPECT_STREQ(FX_Register("types/billboard")->name, "types/billboard");
    // An effect from the database must not appear in the loose-file table.
    for (const FxEffectDef *def : fx_load.effectDefs)
        EXPECT_NE(def, packed);
}
