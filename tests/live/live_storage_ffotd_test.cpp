// The fast file of the day fetched by the online frame from the storage service over the
// signed-in lobby connection of the stand-in online services: taken and loaded above the zones
// already there (which stay), or refused with a printed reason and the server going on without
// it: another storage host, no or a malformed operator digest, a file that does not match it, a
// file the storage does not hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/db_test_support.h"
#include "live/live_base.h"
#include "live/live_storage_ffotd.h"
#include "nb/nb_net.h"
#include "qcommon/dvar.h"
#include "support/bd_online_services.h"
#include "support/engine_env.h"
#include "support/fastfile_writer.h"
#include "support/live_test_support.h"

namespace {

constexpr const char *SERVER_KEY = "dedicated-key-for-the-ffotd-test";

// Two lower-case digits per byte, so a 32-byte SHA-256 becomes the 64 digits the digest dvar
// takes. The "02" padding matters: byte 0x0a has to give "0a", since a bare "a" would shorten the
// text.
std::string Hex(const std::vector<uint8_t> &bytes)
{
    std::string text;
    char digit[3];
    for (uint8_t byte : bytes) {
        std::snprintf(digit, sizeof(digit), "%02x", byte);
        text += digit;
    }
    return text;
}

// The lookup's result is passed on unchecked, so the dvar has to be registered first; SetUp sees
// to that before a test sets anything.
void SetDvarText(const char *name, const std::string &value)
{
    Dvar_SetString(Dvar_FindByName(name), value.c_str());
}

class FFOTDFetch : public ZoneFolderTest {
protected:
    void SetUp() override
    {
        ZoneFolderTest::SetUp();
        Live_Base_Init();
        LiveStorage_RegisterDvars();
        LiveTest_ResetFFOTDFetch();
        // The old value is kept because the dvar outlives the fixture; TearDown puts it back.
        if (const dvar_t *useFastFile = Dvar_FindByName("useFastFile")) {
            m_fastFilesWere = Dvar_GetBool(useFastFile);
            Dvar_SetBool(useFastFile, true);
        }
        // "shared.txt" is also in a zone the first test loads, so its text shows which zone wins;
        // "ffotd.txt" is in this file alone and shows that it was loaded at all.
        FastFileWriter writer;
        m_file = writer.Write(ZoneStream_Build(
            {}, {}, {ZoneAsset_RawFile("shared.txt", "of the day"), ZoneAsset_RawFile("ffotd.txt", "new")}));
    }
    void TearDown() override
    {
        Live_Base_Shutdown();
        nbNetStop();
        m_services.reset();
        if (const dvar_t *useFastFile = Dvar_FindByName("useFastFile"))
            Dvar_SetBool(useFastFile, m_fastFilesWere);
        SetDvarText("live_storageHost", "");
        SetDvarText("live_ffotdDigest", "");
        ZoneFolderTest::TearDown();
        LiveTest_ResetFFOTDFetch();
    }

    // Stand-ins holding the given publisher files, and the server signed in to them.
    void SignIn(const std::map<std::string, bdTestBytes> &files)
    {
        Live_Base_Shutdown();
        Live_Base_Init();
        bdTestOnlineConfig config = LiveTest_ServicesConfig(SERVER_KEY);
        config.publisherFiles = files;
        m_services = std::make_unique<bdTestOnlineServices>(config);
        // Lives only as long as this function; the tests open their own capture after signing in,
        // so theirs starts with the fetch.
        EnginePrintCapture quiet;
        LiveTest_StartLogin(SERVER_KEY, "ffotdtest", m_services->authAddress(), m_services->lobbyAddress());
        ASSERT_TRUE(LiveTest_PumpUntil(*m_services, [] { return Live_IsOnline(0); }));
    }

    // Online frames until the fetch has ended one way or the other.
    liveFFOTDFetchState_t RunFetch()
    {
        // The condition itself runs the online frame, so each pump is followed by one step of the
        // fetch. The result of the wait is ignored on purpose: a fetch that never starts uses up
        // the bound of 500, and the state returned below is then still LIVE_FFOTD_NOT_STARTED.
        LiveTest_PumpUntil(*m_services, [] {
            LiveStorage_FFOTDFrame();
            const liveFFOTDFetchState_t state = LiveStorage_GetFFOTDFetchState();
            return state != LIVE_FFOTD_NOT_STARTED && state != LIVE_FFOTD_FETCHING;
        }, 500);
        return LiveStorage_GetFFOTDFetchState();
    }

    LiveTestDeploymentGuard m_deployment;
    EngineTestClock m_clock{50000};
    // Null until SignIn, which has to come before RunFetch because that dereferences it.
    std::unique_ptr<bdTestOnlineServices> m_services;
    std::vector<uint8_t> m_file;
    bool m_fastFilesWere = true;
};

} // namespace

TEST_F(FFOTDFetch, TheSignedInStorageFileIsTakenAndLoadedAboveTheZonesThatStay)
{
    WriteZone("ui_z", {ZoneAsset_RawFile("ui.txt", "ui")});
    WriteZone("common_z", {ZoneAsset_RawFile("shared.txt", "base")});
    // Two separate loads, so both zones are in place before the fetched file is put above them.
    for (const XZoneInfo &zone : {XZoneInfo{"ui_z", 0x2000000, 0}, XZoneInfo{"common_z", 0x80, 0}})
        DB_LoadXAssets(&zone, 1, true);
    ASSERT_EQ(RawFileText("shared.txt"), "base");

    SignIn({{LiveStorage_GetFFOTDFileName(), m_file}});
    SetDvarText("live_storageHost", m_services->lobbyAddress());
    SetDvarText("live_ffotdDigest", Hex(FastFile_Sha256(m_file)));
    EnginePrintCapture prints;
    // LIVE_FFOTD_TAKEN tells that the bytes were accepted, not that the zone is usable, so the
    // zone checks wait until after DB_SyncXAssets.
    ASSERT_EQ(LIVE_FFOTD_TAKEN, RunFetch()) << prints.Text();
    DB_SyncXAssets();

    EXPECT_EQ(1, m_services->count("10/7"));
    EXPECT_TRUE(prints.Saw(std::string("Fetched the fast file of the day '") + FFOTD_FAST_FILE_NAME + ".ff' (" +
                           std::to_string(m_file.size()) + " bytes)\n"))
        << prints.Text();
    EXPECT_TRUE(LiveStorage_DoWeHaveFFOTD());
    EXPECT_TRUE(DB_IsZoneLoaded(FFOTD_FAST_FILE_NAME));
    EXPECT_EQ(RawFileText("ffotd.txt"), "new");
    // The same lookup gave "base" before the fetch; the new zone overrides the asset while
    // common_z stays loaded.
    EXPECT_EQ(RawFileText("shared.txt"), "of the day");
    // Nothing was unloaded to make room for it.
    EXPECT_TRUE(DB_IsZoneLoaded("ui_z"));
    EXPECT_TRUE(DB_IsZoneLoaded("common_z"));
    EXPECT_FALSE(prints.Saw("Unloaded fastfile"));

    // Fetched once: later frames ask nothing more.
    LiveTest_PumpUntil(*m_services, [] {
        // Returning false keeps the frames running for the whole bound, giving a second request
        // every chance to show up in the count.
        LiveStorage_FFOTDFrame();
        return false;
    }, 50);
    EXPECT_EQ(1, m_services->count("10/7"));
    EXPECT_FALSE(Com_ErrorIsPending());
}

TEST_F(FFOTDFetch, RefusedOrFailedFetchesArePrintedAndLeaveTheServerWithoutIt)
{
    // One flipped bit in the last byte gives a file of the same length with another digest.
    std::vector<uint8_t> other = m_file;
    other.back() ^= 1;
    const std::string name = LiveStorage_GetFFOTDFileName();
    const std::string good = Hex(FastFile_Sha256(m_file));
    // The asked field separates refusals made before any request from those that need the
    // storage's answer: a bad host or digest must leave the request count at 0.
    struct Case {
        const char *what;
        std::string host; // "lobby" names the signed-in lobby service
        std::string digest;
        bool served;
        liveFFOTDFetchState_t state;
        bool asked;
        std::string print;
    };
    // The two malformed digests break one rule each: 63 good digits plus "g" has the right length
    // but a wrong character, and substr(1) has only hex digits but 63 of them. A digest mismatch
    // can be seen only once the bytes have arrived, so that case is refused yet asked, while an
    // error from the storage itself ends as LIVE_FFOTD_FAILED.
    const Case cases[] = {
        {"no storage host set", "", good, true, LIVE_FFOTD_NOT_STARTED, false, ""},
        {"another host", "storage.elsewhere.test", good, true, LIVE_FFOTD_REFUSED, false,
         "Not fetching the fast file of the day: the storage 'storage.elsewhere.test' is not the online service "
         "this server is signed in to\n"},
        {"no digest", "lobby", "", true, LIVE_FFOTD_REFUSED, false,
         "Not fetching the fast file of the day: \"live_ffotdDigest\" holds no SHA-256 of 64 hex digits\n"},
        {"digest not hex", "lobby", good.substr(0, 63) + "g", true, LIVE_FFOTD_REFUSED, false,
         "holds no SHA-256 of 64 hex digits\n"},
        {"digest one digit short", "lobby", good.substr(1), true, LIVE_FFOTD_REFUSED, false,
         "holds no SHA-256 of 64 hex digits\n"},
        {"file not matching the digest", "lobby", Hex(FastFile_Sha256(other)), true, LIVE_FFOTD_REFUSED, true,
         "Skipping the fast file of the day from '%lobby%': its integrity check failed\n"},
        {"file the storage does not hold", "lobby", good, false, LIVE_FFOTD_FAILED, true,
         "Could not fetch the fast file of the day '" + name + "': error 1000\n"},
    };
    for (const Case &test : cases) {
        // The fetch state outlasts a case; without the reset, RunFetch could return at once with
        // the previous case's result.
        LiveTest_ResetFFOTDFetch();
        std::map<std::string, bdTestBytes> files;
        if (test.served)
            files[name] = m_file;
        SignIn(files);
        const std::string lobby = m_services->lobbyAddress();
        // The lobby's address is known only after SignIn, so the table holds the word "lobby" and,
        // in the expected print, the 7 characters "%lobby%", both swapped for the address here.
        SetDvarText("live_storageHost", test.host == "lobby" ? lobby : test.host);
        SetDvarText("live_ffotdDigest", test.digest);
        std::string print = test.print;
        if (const size_t at = print.find("%lobby%"); at != std::string::npos)
            print.replace(at, 7, lobby);

        EnginePrintCapture prints;
        EXPECT_EQ(test.state, RunFetch()) << test.what << "\n" << prints.Text();
        DB_SyncXAssets();
        EXPECT_EQ(test.asked ? 1 : 0, m_services->count("10/7")) << test.what;
        EXPECT_TRUE(prints.Saw(print)) << test.what << "\n" << prints.Text();
        EXPECT_FALSE(LiveStorage_DoWeHaveFFOTD()) << test.what;
        EXPECT_FALSE(DB_IsZoneLoaded(FFOTD_FAST_FILE_NAME)) << test.what;
        EXPECT_FALSE(prints.Saw("Adding fastfile")) << test.what;
        EXPECT_FALSE(Com_ErrorIsPending()) << test.what;
        // A refused or failed fetch must not cost the server its login.
        EXPECT_TRUE(Live_IsOnline(0)) << test.what;
    }
}

// The operator's digest vouches for the bytes, not for what they hold: a file that matches it but
// is no fast file is refused by the zone loader, and the server goes on without it.
TEST_F(FFOTDFetch, AMatchingFileThatIsNoFastFileIsRefusedByTheZoneLoader)
{
    // Ten bytes of plain text; the digest below is taken from these same bytes, so the integrity
    // check passes and the header check is what stops them.
    const std::vector<uint8_t> notAFastFile = {'n', 'o', 't', ' ', 'a', ' ', 'z', 'o', 'n', 'e'};
    SignIn({{LiveStorage_GetFFOTDFileName(), notAFastFile}});
    SetDvarText("live_storageHost", m_services->lobbyAddress());
    SetDvarText("live_ffotdDigest", Hex(FastFile_Sha256(notAFastFile)));
    EnginePrintCapture prints;
    ASSERT_EQ(LIVE_FFOTD_TAKEN, RunFetch()) << prints.Text();
    DB_SyncXAssets();
    EXPECT_TRUE(prints.Saw("Failed to validate FFOTD fastfile header")) << prints.Text();
    EXPECT_FALSE(DB_IsZoneLoaded(FFOTD_FAST_FILE_NAME));
    EXPECT_FALSE(Com_ErrorIsPending());
    EXPECT_TRUE(Live_IsOnline(0));
}
