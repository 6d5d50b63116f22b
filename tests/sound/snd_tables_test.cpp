// The sound dvars and the lookups of the global constants with their "default" fall-back.
#include "sound/snd_test_fixture.h"

#include "game/g_gamerprofile.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "sound/snd_tables.h"
#include "sound/snd_util.h"
#include "support/files_test_support.h"
#include "support/sound_bank_writer.h"

namespace {

// Fills SndTestGlobals records with named entries, adds them with SNDL_AddGlobals and checks what
// the lookups by hash or by index return, after a first test of the dvars' default values. The
// base fixture's SetUp leaves sound not running, so a test that needs it running calls Start()
// itself. Many checks compare addresses with the record's own table, which shows exactly which
// entry was picked. The record must stay alive as long as it is registered.
class SoundTablesTest : public SoundTest {
protected:
    void TearDown() override
    {
        // The dvars outlive a test, because SetUp registers them only while snd_master_override is
        // null. An override left at "loud" would pick the current master in a later test.
        FilesTest_SetDvarText("snd_master_override", "");
        SoundTest::TearDown();
    }
};

TEST_F(SoundTablesTest, DvarsAreRegisteredWithTheirDefaults)
{
    // Fatal on failure, because the lines below read through these pointers.
    ASSERT_TRUE(snd_speakerConfiguration && snd_max_ram_voice && snd_draw3D);
    EXPECT_STREQ("Stereo", Dvar_GetString(snd_speakerConfiguration));
    EXPECT_EQ(58, Dvar_GetInt(snd_max_ram_voice));
    EXPECT_EQ(10, Dvar_GetInt(snd_max_stream_voice));
    EXPECT_EQ(-20.0f, Dvar_GetFloat(snd_ps3_vol_occlusion_attenuation_dry));
    EXPECT_STREQ("Off", Dvar_GetString(snd_draw3D));
    EXPECT_TRUE(Dvar_GetBool(snd_autosim_window));
    // The engine's own sound dvars are there too.
    EXPECT_NE(nullptr, Dvar_FindVar("snd_levelFadeTime"));
    EXPECT_NE(nullptr, Dvar_FindVar("snd_voice_duck_override"));
}

TEST_F(SoundTablesTest, UnknownIdsFallBackToDefaultAndStopWithoutIt)
{
    SndTestGlobals globals;
    globals.AddMaster("loud");
    SNDL_AddGlobals(globals.Record());
    EXPECT_EQ(nullptr, SND_FindMaster(SND_HashName("nothing"))); // no "default": null, no loop
    // Asking for the fall-back id itself must end in null too, as there is nothing further to fall
    // back to.
    EXPECT_EQ(nullptr, SND_FindMaster(g_snd.defaultId));
    // Taken out before the second record goes in, so the lookups below can only be answered from
    // withDefault.
    SNDL_RemoveGlobals(globals.Record());

    SndTestGlobals withDefault;
    withDefault.AddMaster("loud");
    withDefault.AddMaster("default");
    withDefault.AddVoiceDuck("default");
    withDefault.AddFutz("radio");
    SndDriverGlobals *record = withDefault.Record();
    SNDL_AddGlobals(record);
    // The entries keep the order of the AddMaster calls: masters[0] is "loud" and masters[1] is
    // "default".
    const SndMaster *masters = static_cast<const SndMaster *>(record->tables[SND_GLOBALS_MASTERS].entries);
    EXPECT_EQ(&masters[0], SND_FindMaster(SND_HashName("loud")));
    EXPECT_EQ(&masters[1], SND_FindMaster(SND_HashName("nothing")));
    // The fall-back is per table: voice ducks have a "default" here, while the futz table holds
    // only "radio" and gives null.
    EXPECT_NE(nullptr, SND_FindVoiceDuck(SND_HashName("nothing")));
    EXPECT_EQ(nullptr, SND_FindFutz(SND_HashName("nothing")));

    // An override that names no preset selects "default", not the player's preset.
    FilesTest_SetDvarText("snd_master_override", "no_such_master");
    EXPECT_EQ(&masters[1], SND_GetCurrentMaster());
    FilesTest_SetDvarText("snd_master_override", "loud");
    EXPECT_EQ(&masters[0], SND_GetCurrentMaster());
}

TEST_F(SoundTablesTest, WithoutAReadProfileTheCurrentMasterIsDefaultNotTheFirstPreset)
{
    SndTestGlobals globals;
    // The named preset goes in first, so that taking the first entry and taking "default" give
    // different answers.
    globals.AddMaster("kestrine_mix");
    globals.AddMaster("default");
    SndDriverGlobals *record = globals.Record();
    SNDL_AddGlobals(record);
    const SndMaster *masters = static_cast<const SndMaster *>(record->tables[SND_GLOBALS_MASTERS].entries);
    const bool used = Com_LocalClient_IsBeingUsed(0);
    Com_LocalClient_SetBeingUsed(0, true);
    // The test only means something while the primary controller's profile has not been read.
    ASSERT_FALSE(GamerProfile_IsProfileInitialized(Com_LocalClients_GetPrimaryControllerIndex()));
    EXPECT_EQ(&masters[1], SND_GetCurrentMaster());
    Com_LocalClient_SetBeingUsed(0, used);
    // The answer is the same with client 0 forced into use and with its earlier state put back.
    EXPECT_EQ(&masters[1], SND_GetCurrentMaster());
}

TEST_F(SoundTablesTest, IndexLookupsStayInsideTheirTables)
{
    EXPECT_EQ(nullptr, SND_GetGroup(0));
    EXPECT_EQ(-1, SND_FindDuckGroupIndex(SND_HashName("music")));
    SndTestGlobals globals;
    // 65535, the largest 16-bit value, reads back as an attenuation of 1.0.
    globals.AddGroup("sfx").attenuationMp = 65535;
    globals.AddCurve("linear");
    globals.AddDuckGroup("voice");
    globals.AddDuckGroup("music");
    SNDL_AddGlobals(globals.Record());
    EXPECT_FLOAT_EQ(1.0f, SND_GetGroupAttenuation(0));
    EXPECT_EQ(nullptr, SND_GetGroup(1));
    EXPECT_EQ(0.0f, SND_GetGroupAttenuation(-1));
    EXPECT_NE(nullptr, SND_GetCurve(0));
    EXPECT_EQ(nullptr, SND_GetCurve(-1));
    // No pan was added, so index 0 is already past the end of that table.
    EXPECT_EQ(nullptr, SND_GetPan(0));
    EXPECT_EQ(1, SND_FindDuckGroupIndex(SND_HashName("music")));
    EXPECT_EQ(nullptr, SND_GetDuckGroup(2));
}

TEST_F(SoundTablesTest, ContextsListedTwiceAreBothSearched)
{
    SndTestGlobals globals;
    globals.AddContext("location", {"inside", "outside"});
    globals.AddContext("weather", {"rain"});
    // The second "location" comes after another type, so a search that ended at the first match
    // would miss "underwater".
    globals.AddContext("location", {"underwater"});
    SNDL_AddGlobals(globals.Record());
    const uint32_t location = SND_HashName("location");
    EXPECT_TRUE(SND_ContextHasValue(location, SND_HashName("underwater")));
    EXPECT_TRUE(SND_ContextHasValue(location, SND_HashName("outside")));
    EXPECT_FALSE(SND_ContextHasValue(location, SND_HashName("rain")));
    // The type lookup answers only while sound runs.
    EXPECT_EQ(0, SND_FindContextTypeIndex(SND_HashName("weather")));
    Start();
    // "weather" is the second entry, hence 1. An unknown type gives -1, which differs from the 0
    // returned while sound is off.
    EXPECT_EQ(1, SND_FindContextTypeIndex(SND_HashName("weather")));
    EXPECT_EQ(-1, SND_FindContextTypeIndex(SND_HashName("time")));
}

} // namespace
