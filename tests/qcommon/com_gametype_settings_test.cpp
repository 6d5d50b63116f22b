/*
 * Covers the match rules held in one buffer laid out by a DDL definition: reading and changing
 * them by name, number and console command, rebuilding them from config files, and passing them
 * on. They travel as a compressed block in a network message or as a file with metadata, and what
 * comes in is checked before it replaces the buffer. Several tests therefore compare the raw bytes
 * before and after a refusal. The settings, mode states and file share are global, so the fixture
 * resets them around a test. Uploads and downloads go to small functions that record the request
 * or serve a prepared payload.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ddl/ddl_runtime.h"
#include "live/live_fileshare.h"
#include "qcommon/cmd.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "qcommon/msg.h"
#include "support/child_process.h"
#include "support/ddl_builder.h"
#include "support/files_test_support.h"
#include "support/gametype_settings_ddl.h"

namespace {

// Registers the dvar only when it is missing and then sets it in either case, so the value holds
// even if an earlier test created the dvar.
const dvar_t *SetString(const char *name, const char *value)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    if (!dvar)
        dvar = Dvar_RegisterString(name, value, 0, "test");
    Dvar_SetString(dvar, value);
    return dvar;
}

void Command(const char *text)
{
    Cbuf_ExecuteBufferForClient(0, 0, text);
}

// Gets the buffer as a by-product of asking for class root 0. The pointer leads to the live
// settings: a write through it changes them, and a test that needs the old bytes must copy them
// first.
uint8_t *CurrentBuffer()
{
    ddlState_t root;
    uint8_t *buffer = nullptr;
    Com_GametypeSettings_GetCACRoot(0, &root, &buffer);
    return buffer;
}

// The network form of the current settings.
std::vector<uint8_t> WriteSettings()
{
    std::vector<uint8_t> data(8192);
    msg_t msg;
    memset(&msg, 0, sizeof(msg));
    MSG_Init(&msg, data.data(), static_cast<int>(data.size()));
    Com_GametypeSettings_WriteToMsg(&msg);
    EXPECT_FALSE(msg.overflowed);
    // The vector is cut from its 8192 bytes to what was written, so the reader gets no trailing
    // zeros.
    data.resize(msg.cursize);
    return data;
}

// The block is taken by value, so the message works on a copy and a test can read the same block
// several times.
bool ReadSettings(std::vector<uint8_t> data)
{
    msg_t msg;
    memset(&msg, 0, sizeof(msg));
    MSG_InitReadOnly(&msg, data.data(), static_cast<int>(data.size()));
    return Com_GametypeSettings_ReadFromMsg(&msg);
}

// A block made from a settings buffer: 16-bit size then the raw-deflated bytes.
std::vector<uint8_t> BlockFromBuffer(const uint8_t *buffer, int size)
{
    std::vector<uint8_t> packed(4096);
    // The packed bytes start at offset 2, behind the size, which leaves 4094 of the 4096 bytes for
    // them.
    const int packedSize = Com_ZlibCompress(buffer, size, packed.data() + 2, 4094);
    // The size goes in low byte first: 700 would be stored as 0xBC 0x02.
    packed[0] = static_cast<uint8_t>(packedSize);
    packed[1] = static_cast<uint8_t>(packedSize >> 8);
    packed.resize(2 + packedSize);
    return packed;
}

class GametypeSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GametypeSettingsTest_Install();
        GametypeSettingsTest_Reset();
        m_savedGameMode = sGameModeState;
        m_savedSession = sSessionModeState;
        sGameModeState = 0;
        sSessionModeState = 0;
        // TearDown does not restore this dvar; setting it here is what lets a test start with
        // validation off.
        EngineEnv_SetBool("gts_validation_enabled", false);
    }
    void TearDown() override
    {
        sGameModeState = m_savedGameMode;
        sSessionModeState = m_savedSession;
        // Takes out the share a test may have installed, so the next test starts without one.
        LiveStorage_SetTestFileShare(nullptr);
        GametypeSettingsTest_Reset();
    }
    int32_t m_savedGameMode = 0;
    int32_t m_savedSession = 0;
};

} // namespace

TEST_F(GametypeSettingsTest, SettingsByNameAndNumber)
{
    EXPECT_TRUE(Com_GametypeSettings_SetValueByName("teamCount", 4));
    EXPECT_EQ(4u, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT));
    EXPECT_TRUE(Com_GametypeSettings_SetValueByName("maxAllocation", 10));
    EXPECT_EQ(10u, Com_GametypeSettings_GetValueByName("maxAllocation", false));
    // The member is fixed point, so a fraction such as 2.5 goes in and out through the float
    // calls.
    EXPECT_EQ(DDL_FIXEDPOINT_TYPE, Com_GametypeSettings_GetType("timeLimit"));
    EXPECT_TRUE(Com_GametypeSettings_SetFloatByName("timeLimit", 2.5f));
    EXPECT_FLOAT_EQ(2.5f, Com_GametypeSettings_GetFloatByName("timeLimit", false));
    EXPECT_TRUE(Com_GametypeSettings_SetFloatByName("scoreScale", 0.75f));
    EXPECT_FLOAT_EQ(0.75f, Com_GametypeSettings_GetFloatByName("scoreScale", false));

    {
        // A member the definition gives another kind (a script names it): refused, no assertion.
        FilesPrintCapture prints;
        // A copy of the whole buffer, because a refused call must not change a byte outside the
        // named member either.
        const std::vector<uint8_t> before(CurrentBuffer(), CurrentBuffer() + GAMETYPE_SETTINGS_BUFFER_SIZE);
        EXPECT_FALSE(Com_GametypeSettings_SetValueByName("cacLoadouts", 1));
        EXPECT_FALSE(Com_GametypeSettings_SetFloatByName("teamCount", 1.0f));
        // Both refusals print this message, the one for a member without a single value and the
        // one for a float given to an integer member.
        EXPECT_EQ(2, prints.Count("Could not set gametype setting: "));
        EXPECT_EQ(0, memcmp(before.data(), CurrentBuffer(), before.size()));
    }

    FilesAssertCapture asserts;
    // GAMETYPE_SETTINGS_NUM is one past the last valid number. Unlike the wrong kinds above, a bad
    // number and an unknown name do assert; with the capture in place the calls go on and return 0
    // and false.
    EXPECT_EQ(0u, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_NUM));
    EXPECT_TRUE(asserts.Saw("(setting < GAMETYPE_SETTINGS_NUM)"));
    EXPECT_FALSE(Com_GametypeSettings_SetValueByName("noSuchSetting", 1));
    EXPECT_TRUE(asserts.Saw("(success)"));
}

TEST_F(GametypeSettingsTest, GtsCommandReadsAndSets)
{
    Com_GametypeSettings_SetValueByName("teamCount", 2);
    {
        FilesPrintCapture prints;
        Command("gts teamCount\n");
        EXPECT_TRUE(prints.Saw("GAMETYPESETTING: teamCount 2\n"));
    }
    Command("gts teamCount 3\n");
    EXPECT_EQ(3u, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT));
    // A second name for the same command. The fraction is parsed for the fixed-point member and
    // printed back as 1.5.
    Command("gametype_setting timeLimit 1.5\n");
    {
        FilesPrintCapture prints;
        Command("gts timeLimit\n");
        EXPECT_TRUE(prints.Saw("GAMETYPESETTING: timeLimit 1.5\n"));
    }
    {
        FilesPrintCapture prints;
        const std::vector<uint8_t> before(CurrentBuffer(), CurrentBuffer() + GAMETYPE_SETTINGS_BUFFER_SIZE);
        Command("gts bogus 7\n");
        EXPECT_TRUE(prints.Saw("Invalid setting name: bogus\n"));
        EXPECT_TRUE(prints.Saw("Could not find gametype setting: bogus\n"));
        // The unknown name has printed its two messages without touching a byte of the settings.
        EXPECT_EQ(0, memcmp(before.data(), CurrentBuffer(), before.size()));
        // A member that holds no single value: refused, with no assertion handler installed.
        Command("gts cacLoadouts 7\n");
        EXPECT_TRUE(prints.Saw("Could not set gametype setting: cacLoadouts\n"));
        EXPECT_EQ(0, memcmp(before.data(), CurrentBuffer(), before.size()));
        Command("gts\n");
        EXPECT_TRUE(prints.Saw("USAGE: gts <variable> [<value>]\n"));
        // Neither smg_mp nor silencers can be resolved here, so both commands stop at reporting
        // the reference.
        Command("restrict_item smg_mp\n");
        EXPECT_TRUE(prints.Saw("restrict_item: No item index found for reference smg_mp\n"));
        Command("restrict_attachment silencers\n");
        EXPECT_TRUE(prints.Saw("restrict_attachment: No attachment found for reference silencers\n"));
    }
}

TEST_F(GametypeSettingsTest, RestrictionsAndClassRoots)
{
    ddlState_t root;
    ddlState_t item;
    DDL_GetRootState(&root, GametypeSettingsTest_Def());
    // The path has two parts, the array's name and the element's index written as text.
    ASSERT_TRUE(DDL_MoveToPath(&root, &item, 2, "restrictedItems", "17"));
    // Writes straight into the live buffer, past the calls that set a value by name, so the
    // queries below read what the definition places there.
    DDL_SetUInt(&item, 1, CurrentBuffer());
    EXPECT_TRUE(Com_GametypeSettings_IsItemRestricted(17, false));
    EXPECT_FALSE(Com_GametypeSettings_IsItemRestricted(16, false));
    EXPECT_FALSE(Com_GametypeSettings_IsItemRestricted(17, true)) << "the default copy is untouched";
    EXPECT_FALSE(Com_GametypeSettings_IsAttachmentRestricted(30, false)) << "past the array";

    ddlState_t shared;
    ddlState_t team2;
    uint8_t *buffer = nullptr;
    Com_GametypeSettings_GetCACRoot(0, &shared, &buffer);
    Com_GametypeSettings_GetCACRoot(2, &team2, &buffer);
    // The roots lie one behind the other, and each spans 648 + 5 * 40 * 8 = 2248 units of offset.
    // Root 2 therefore starts 4496 past root 0.
    EXPECT_EQ(2 * (648 + 5 * 40 * 8), team2.absoluteOffset - shared.absoluteOffset);
    EXPECT_EQ(10, Com_GametypeSettings_GetClassSlotBase());

    FilesAssertCapture asserts;
    ddlState_t beyond;
    // An index past the roots is reported by an assertion, and the call falls back to root 0, as
    // the equal offsets show.
    Com_GametypeSettings_GetCACRoot(7, &beyond, &buffer);
    EXPECT_TRUE(asserts.Saw("rootIndex doesn't index ARRAY_COUNT( s_ddlStateCACRoots )"));
    EXPECT_EQ(shared.absoluteOffset, beyond.absoluteOffset);
}

TEST_F(GametypeSettingsTest, NetworkFormRoundTrip)
{
    Com_GametypeSettings_SetValueByName("teamCount", 5);
    const std::vector<uint8_t> block = WriteSettings();
    ASSERT_GT(block.size(), 2u);

    // The reset between writing and reading means that the 5 found afterwards came from the block.
    GametypeSettingsTest_Reset();
    EXPECT_TRUE(ReadSettings(block));
    EXPECT_EQ(5u, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT));
    // A block that differs from the current settings raises this flag, and it stays up until it is
    // cleared. Reading an equal block still succeeds but leaves the flag down.
    EXPECT_TRUE(Com_GametypeSettings_WereChanged());
    Com_GametypeSettings_ClearChanged();
    EXPECT_FALSE(Com_GametypeSettings_WereChanged());

    // The same block again changes nothing, twice over.
    EXPECT_TRUE(ReadSettings(block));
    EXPECT_TRUE(ReadSettings(block));
    EXPECT_FALSE(Com_GametypeSettings_WereChanged());
}

TEST_F(GametypeSettingsTest, PublicMatchWithValidationKeepsItsRules)
{
    Com_GametypeSettings_SetValueByName("teamCount", 6);
    const std::vector<uint8_t> block = WriteSettings();
    GametypeSettingsTest_Reset();
    // The local value 2 differs from the 6 in the block, so the value tells whether the block was
    // taken.
    Com_GametypeSettings_SetValueByName("teamCount", 2);

    Com_GameMode_SetMode(GAMEMODE_PUBLIC_MATCH, true);
    EngineEnv_SetBool("gts_validation_enabled", true);
    // It takes both the public match and the validation dvar to refuse the block. The refusal also
    // leaves the changed flag down.
    EXPECT_FALSE(ReadSettings(block));
    EXPECT_EQ(2u, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT));
    EXPECT_FALSE(Com_GametypeSettings_WereChanged());

    // Without validation, or in a private match, the new rules are taken.
    EngineEnv_SetBool("gts_validation_enabled", false);
    EXPECT_TRUE(ReadSettings(block));
    EXPECT_EQ(6u, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT));
}

TEST_F(GametypeSettingsTest, MalformedBlocksLeaveTheSettingsAlone)
{
    Com_GametypeSettings_SetValueByName("teamCount", 3);
    const std::vector<uint8_t> before(CurrentBuffer(), CurrentBuffer() + GAMETYPE_SETTINGS_BUFFER_SIZE);
    FilesAssertCapture asserts;

    // Not deflate data.
    std::vector<uint8_t> garbage = {8, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The first two bytes give the size 8 and eight bytes follow, so the block is refused for its
    // contents and not for its length.
    EXPECT_FALSE(ReadSettings(garbage));

    // A buffer of another definition version fails validation.
    std::vector<uint8_t> other(before);
    other[3] ^= 0x40;
    other[100] = 0x5A;
    // Size and compression are in order this time, so the refusal has to come from the check of
    // the inflated bytes.
    EXPECT_FALSE(ReadSettings(BlockFromBuffer(other.data(), 700)));

    // A size past the limit, and a size past the end of the message.
    EXPECT_FALSE(ReadSettings({0x01, 0x0C, 0, 0}));
    std::vector<uint8_t> truncated = BlockFromBuffer(before.data(), 700);
    // The size in front was written for the whole block, so after the cut it promises more bytes
    // than the message holds.
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(ReadSettings(truncated));

    // One comparison at the end covers all four refused blocks.
    EXPECT_EQ(0, memcmp(before.data(), CurrentBuffer(), before.size()));
    EXPECT_EQ(0, asserts.Count()) << "outside data is refused without assertions";
    // The empty block of a program without the definition is taken as no change.
    EXPECT_TRUE(ReadSettings({0, 0}));
    EXPECT_EQ(0, memcmp(before.data(), CurrentBuffer(), before.size()));
}

TEST_F(GametypeSettingsTest, SetGametypeRebuildsFromConfigFiles)
{
    FilesTestFileSystem base;
    base.Prepare({.looseFiles = true});
    // The default file sets both rules, the tdm file only one. A rebuild runs the default file
    // first, so teamCount 2 comes from it, while its maxAllocation 7 is replaced by the 10 of the
    // tdm file.
    base.Write("main_shared/mp/gamesettings_default.cfg", "gts teamCount 2\ngts maxAllocation 7\n");
    base.Write("main_shared/mp/gamesettings_tdm.cfg", "gts maxAllocation 10\n");
    base.Start();
    const dvar_t *uiGametype = SetString("ui_gametype", "dm");

    Com_GametypeSettings_SetValueByName("teamCount", 9);
    // Without the reset the call changes the ui_gametype dvar but runs no settings file, so the 9
    // stays.
    Com_GametypeSettings_SetGametype("tdm", false);
    EXPECT_STREQ("tdm", Dvar_GetString(uiGametype));
    EXPECT_EQ(9u, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT)) << "no reset asked";

    Com_GametypeSettings_SetGametype("tdm", true);
    EXPECT_EQ(2u, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT));
    EXPECT_EQ(10u, Com_GametypeSettings_GetValueByName("maxAllocation", false));
    EXPECT_EQ(10u, Com_GametypeSettings_GetValueByName("maxAllocation", true)) << "the default copy follows";

    {
        FilesPrintCapture prints;
        // The name is refused for a file of its own, but the rebuild still runs the default file:
        // maxAllocation goes from 10 back to 7.
        Com_GametypeSettings_SetGametype("tdm;quit", true);
        EXPECT_TRUE(prints.Saw("Invalid gametype name for its settings file: tdm;quit\n"));
        EXPECT_EQ(7u, Com_GametypeSettings_GetValueByName("maxAllocation", false));
    }
}

namespace {
LiveStorageFileShareWriteRequest s_lastWrite;
std::vector<uint8_t> s_lastMetadata;
std::vector<uint8_t> s_downloadPayload;

// Stands in for the upload and keeps the request for the checks. The ID it hands out does not fit
// in 32 bits, so a message that cut it short would not match.
bool RecordWrite(int, const LiveStorageFileShareWriteRequest *request, uint64_t *fileId)
{
    s_lastWrite = *request;
    // The metadata is copied out because the tests decode it after the upload call has returned.
    s_lastMetadata.assign(request->metadata, request->metadata + request->metadataSize);
    *fileId = 987654321012ull;
    return true;
}

// Fails when the payload does not fit the reader's buffer. Otherwise it copies at once, so a
// download is complete when the call that started it returns.
bool ServeDownload(int, const LiveStorageFileShareReadRequest *request)
{
    if (request->bufferSize < static_cast<int>(s_downloadPayload.size()))
        return false;
    memcpy(request->buffer, s_downloadPayload.data(), s_downloadPayload.size());
    return true;
}

// Decodes the recorded metadata with the metadata definition, which is separate from that of the
// settings. A missing member gives a text that no test expects, so the comparison fails.
std::string MetadataString(const char *member)
{
    ddlState_t root;
    ddlState_t state;
    DDL_GetRootState(&root, GametypeSettingsTest_MetadataDef());
    if (!DDL_MoveToName(&root, member, &state))
        return "<missing>";
    return DDL_GetString(&state, s_lastMetadata.data());
}

uint32_t MetadataUInt(const char *member)
{
    ddlState_t root;
    ddlState_t state;
    DDL_GetRootState(&root, GametypeSettingsTest_MetadataDef());
    DDL_MoveToName(&root, member, &state);
    return DDL_GetUInt(&state, s_lastMetadata.data());
}
} // namespace

TEST_F(GametypeSettingsTest, UploadWritesMetadataAndTags)
{
    // Only the address is handed over, and TearDown takes the share out after the test body has
    // ended. An ordinary local would be gone by then.
    static const LiveStorageTestFileShare fileShare = {RecordWrite, ServeDownload};
    LiveStorage_SetTestFileShare(&fileShare);
    FilesAssertCapture asserts; // nobody is signed in on the dedicated server
    // The upload name and description are kept between uploads; clearing them lets the first
    // upload show the unmodified form.
    Command("gamesettings_clearuploadinfo\n");

    {
        FilesPrintCapture prints;
        Com_GametypeSettings_Upload(0, 3);
        EXPECT_TRUE(prints.Saw(
            "Game type settings successfully uploaded for controller 0. New file ID: 987654321012\n"));
    }
    // The slot number, 3, becomes the end of the file name.
    EXPECT_STREQ("CustomGame_3", s_lastWrite.fileName);
    EXPECT_EQ(GAMETYPE_SETTINGS_BUFFER_SIZE, s_lastWrite.dataSize);
    EXPECT_EQ(5, s_lastWrite.category);
    ASSERT_EQ(4, s_lastWrite.tagCount);
    EXPECT_EQ(3, s_lastWrite.tags[0].tagType);
    // The first tag carries the same 5 as the category of the request.
    EXPECT_EQ(5, s_lastWrite.tags[0].value);
    EXPECT_EQ(15, s_lastWrite.tags[3].tagType);
    EXPECT_EQ("", MetadataString("name"));
    EXPECT_EQ(0u, MetadataUInt("isModifiedName"));
    EXPECT_EQ(0u, MetadataUInt("isModifiedDescription"));

    Com_GametypeSettings_SetUploadName("A name longer than twenty-one characters");
    Com_GametypeSettings_SetUploadDescription("Rules");
    Com_GametypeSettings_Upload(0, 1);
    // The name is cut after 21 characters, while the short description stays whole. Both modified
    // marks are now 1 because the texts were set.
    EXPECT_EQ("A name longer than tw", MetadataString("name"));
    EXPECT_EQ("Rules", MetadataString("description"));
    EXPECT_EQ(1u, MetadataUInt("isModifiedName"));
    EXPECT_EQ(1u, MetadataUInt("isModifiedDescription"));
    Command("gamesettings_clearuploadinfo\n");

    // Offline: the transfer fails.
    LiveStorage_SetTestFileShare(nullptr);
    FilesPrintCapture prints;
    // The command passes its slot on to the same upload, which now fails for lack of a share.
    // Without a slot it prints the usage.
    Command("gamesettings_upload 2\n");
    EXPECT_TRUE(prints.Saw("Game type settings upload error for controller 0.\n"));
    Command("gamesettings_upload\n");
    EXPECT_TRUE(prints.Saw("gamesettings_upload usage: gamesettings_upload <slot number>"));
}

TEST_F(GametypeSettingsTest, DownloadKeepsFourCharactersAndValidates)
{
    static const LiveStorageTestFileShare fileShare = {RecordWrite, ServeDownload};
    LiveStorage_SetTestFileShare(&fileShare);
    const dvar_t *uiGametype = SetString("ui_gametype", "dm");

    Com_GametypeSettings_SetValueByName("teamCount", 7);
    // The payload is a real settings buffer with teamCount 7. The reset that follows makes sure
    // the 7 checked below came from the download.
    s_downloadPayload.assign(CurrentBuffer(), CurrentBuffer() + GAMETYPE_SETTINGS_BUFFER_SIZE);
    GametypeSettingsTest_Reset();
    {
        FilesPrintCapture prints;
        // The game type given here is cut to its first four characters, abcd, before it reaches
        // ui_gametype.
        Command("gamesettings_download 42 abcdefgh\n");
        EXPECT_TRUE(prints.Saw("Com_GametypeSetting_DownloadSuccess: 42\n"));
    }
    EXPECT_STREQ("abcd", Dvar_GetString(uiGametype));
    EXPECT_EQ(7u, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT));
    EXPECT_FALSE(Com_GametypeSettings_IsDownloadInProgress());

    // A file that is not a settings buffer of this definition replaces nothing.
    Com_GametypeSettings_SetValueByName("teamCount", 1);
    // The size is right and only the contents are wrong, so the refusal comes from validation.
    // Both the settings and ui_gametype must stay as they were: teamCount 1 and abcd, not sd.
    s_downloadPayload.assign(GAMETYPE_SETTINGS_BUFFER_SIZE, 0x33);
    {
        FilesPrintCapture prints;
        Com_GametypeSettings_Download(43, "sd");
        EXPECT_TRUE(prints.Saw("Com_GametypeSetting_DownloadFailure\n"));
    }
    EXPECT_EQ(1u, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT));
    EXPECT_STREQ("abcd", Dvar_GetString(uiGametype));
}

// The definition comes from a fast file: one that lacks a member the settings resolve is
// reported at start-up and the settings stay absent (once per process: in a child).
TEST(GametypeSettingsInit, ADefinitionWithoutTheResolvedMembersLeavesTheSettingsAbsent)
{
    InChild([] {
        EngineEnv_InitCore();
        DdlBuilder builder;
        // This is the one member the definition has. The report must name teamCount, which is
        // missing, and must not name this one.
        builder.Member(DdlBuilder::ROOT, "disallowaimslowdown", DDL_UINT_TYPE, 1);
        builder.Register("ddl_mp/gametype_settings.ddl");
        FilesPrintCapture prints;
        Com_GametypeSettings_Init();
        EXPECT_TRUE(prints.Saw("Com_GametypeSettings_Init: \"ddl_mp/gametype_settings.ddl\" has no member \"teamCount\"\n"))
            << prints.Text();
        EXPECT_FALSE(prints.Saw("no member \"disallowaimslowdown\""));
        // The failed start registers no gts command, and reading a setting by number gives 0.
        EXPECT_EQ(nullptr, Cmd_FindCommand("gts"));
        EXPECT_EQ(0u, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT));
    });
}
