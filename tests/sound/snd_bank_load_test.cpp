// Banks loading their asset bank files from disk through the stream layer's thread: headers,
// entry tables and loaded assets, lookups across banks, removal and a file that fails.
#include "sound/snd_test_fixture.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "qcommon/com_error.h"
#include "sound/snd_util.h"
#include "support/files_test_support.h"
#include "support/sound_bank_writer.h"
#include "universal/com_stream.h"
#include "win32/win_critsect.h"

namespace {

// The stream thread reads the files; on a loaded machine it can lag far behind the steps, so the
// wait is bounded by time rather than by a count of steps.
constexpr std::chrono::seconds kStepTimeLimit{30};

// Starts counting when it is constructed, so each wait needs its own clock. It uses the steady
// clock, which a change of the system time does not move.
class StepClock {
public:
    bool Running() const { return std::chrono::steady_clock::now() - m_start < kStepTimeLimit; }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Runs sound against real bank files in a temporary tree. AddBank writes and registers them,
// StepUntilDone drives the loading, and LoadedBytes shows what arrived.
class SoundBankLoadTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // The file tree and the setting that leads to it are in place before the stream thread and
        // sound start, because both may go to the files from then on.
        m_fs.Begin();
        EngineEnv_SetBool("fs_usedevdir", true);
        Stream_Init();
        Start();
    }
    void TearDown() override
    {
        // Sound goes down first, while the files and the setting it was started with still exist.
        SoundTest::TearDown();
        EngineEnv_SetBool("fs_usedevdir", false);
        m_fs.Stop();
    }

    // The full path as the engine prints it. WriteFile uses the same folder below the root, and
    // the two must stay in step.
    std::string FilePath(const std::string &name) const { return m_fs.Path() + "/main/sound/bank/q7/" + name; }
    void WriteFile(const std::string &name, const std::string &bytes) const
    {
        m_fs.Write("main/sound/bank/q7/" + name, bytes);
    }

    // A bank named after its zone, with both files on disk.
    SndTestBank *AddBank(const std::string &zone, const std::vector<SndTestAliasList> &lists,
                         const SndTestBankFile &streamed, const SndTestBankFile &loaded)
    {
        // The fixture owns the banks, and they live past TearDown because members are destroyed
        // after it. Holding them by pointer keeps their addresses fixed while the vector grows,
        // since the engine keeps those addresses.
        m_banks.push_back(std::make_unique<SndTestBank>(zone, lists));
        SndTestBank *bank = m_banks.back().get();
        // The zone and "all" make up the names under which the bank looks for its files, so they
        // must match the two names written next.
        bank->SetFiles(zone, "all", true);
        WriteFile(zone + ".all.sabs", SndTestBankFile_Build(streamed));
        WriteFile(zone + ".all.sabl", SndTestBankFile_Build(loaded));
        EXPECT_TRUE(SNDL_AddBank(bank->Asset()));
        return bank;
    }

    // Steps the banks until every one is loaded or failed; false when a step raised an error
    // (its text is then in com_errorMessage) or the time limit passed.
    bool StepUntilDone()
    {
        // While bankAdded is set, SND_BankUpdate does not report that it is done, so the flag is
        // cleared before the loop.
        SND_WaitForZoneBankLoadsForTest();
        for (StepClock clock; clock.Running();) {
            bool done = false;
            // A raised error ends this call but not the loading. The caller can call again, and
            // the remaining banks go on from where they were.
            if (EngineEnv_Raises([&] { done = SND_BankUpdate(); }))
                return false;
            if (done)
                return true;
            // Gives up the processor so the stream thread can get on with its reads.
            Sys_Sleep(0);
        }
        return false;
    }
    static void SND_WaitForZoneBankLoadsForTest() { g_sb.bankAdded = 0; }

    static std::string LoadedBytes(const char *fileName)
    {
        SndAssetBankEntry entry;
        const uint8_t *data = nullptr;
        // An asset that is not loaded gives an empty text, so test assets need at least one byte
        // to be told apart from it.
        if (!SND_AssetBankFindLoaded(SND_HashName(fileName), &entry, &data))
            return "";
        // The data has no terminator, so its length comes from the entry.
        return std::string(reinterpret_cast<const char *>(data), entry.size);
    }

    FilesTestFileSystem m_fs;
    std::vector<std::unique_ptr<SndTestBank>> m_banks;
};

SndTestBankFile Assets(const std::vector<SndTestAsset> &assets)
{
    SndTestBankFile file;
    file.assets = assets;
    return file;
}

TEST_F(SoundBankLoadTest, TwoBanksLoadAndTheOlderShowsAgainOnceTheNewerGoes)
{
    // Both banks hold "shared" with different sounds, so a lookup shows which bank answered.
    // "older_unused.wav" is in the file but in no alias list.
    SndTestBank *older = AddBank(
        "older",
        {{"music", {{"older_music.wav", SND_STORAGE_STREAMED}}}, {"shared", {{"older_shared.wav", SND_STORAGE_LOADED}}}},
        Assets({{"older_music.wav", std::string(3000, 'm')}}),
        Assets({{"older_shared.wav", "older bytes"}, {"older_unused.wav", "never listed"}}));
    // The loaded file holds its two assets in the opposite order to the alias variants, so they
    // must be matched by id and not by position.
    SndTestBank *newer = AddBank("newer",
                                 {{"shared", {{"newer_shared.wav", SND_STORAGE_LOADED}, {"newer_two.wav", SND_STORAGE_LOADED}}},
                                  {"fx", {{"newer_fx.wav", SND_STORAGE_STREAMED}}}},
                                 Assets({{"newer_fx.wav", "fx"}}),
                                 Assets({{"newer_two.wav", "second"}, {"newer_shared.wav", "newer bytes"}}));
    ASSERT_TRUE(StepUntilDone()) << com_errorMessage;
    EXPECT_EQ(SND_BANK_LOADED, older->Asset()->state);
    EXPECT_EQ(SND_BANK_LOADED, newer->Asset()->state);

    EXPECT_EQ(newer->List("shared"), SND_BankAliasLookupCached(SND_HashName("shared")));
    EXPECT_EQ(older->List("music"), SND_BankAliasLookupCached(SND_HashName("music")));
    EXPECT_EQ(newer->List("fx"), SND_BankAliasLookupCached(SND_HashName("fx")));
    EXPECT_EQ("older bytes", LoadedBytes("older_shared.wav"));
    EXPECT_EQ("newer bytes", LoadedBytes("newer_shared.wav"));
    EXPECT_EQ("second", LoadedBytes("newer_two.wav"));
    // Only assets that an alias of the bank names are read into memory; others in the file are
    // passed over.
    EXPECT_EQ("", LoadedBytes("older_unused.wav"));
    SndAssetBankEntry entry;
    int handle = -1;
    ASSERT_TRUE(SND_AssetBankFindStreamedEntry(SND_HashName("older_music.wav"), &entry, &handle));
    EXPECT_EQ(3000u, entry.size);
    EXPECT_GE(handle, 0);
    // 4800 frames * 1000 / 48000 gives 100 ms, and a streamed sound has 500 ms added to that.
    EXPECT_EQ(100 + 500, SND_GetAliasKnownLength("music")); // 4800 frames at 48 kHz, streamed

    SNDL_RemoveBank(newer->Asset());
    // The caches hold pointers into banks, so a removal must empty them or the next cached lookup
    // could return a list of the removed bank.
    for (const SndAliasCacheEntry &cached : g_sb.aliasCache)
        EXPECT_EQ(0u, cached.id);
    // The misses go as well, since the answer for an id can change with the set of banks.
    for (uint32_t missing : g_sb.missingCache)
        EXPECT_EQ(0u, missing);
    EXPECT_EQ(older->List("shared"), SND_BankAliasLookupCached(SND_HashName("shared")));
    EXPECT_EQ(nullptr, SND_BankAliasLookupCached(SND_HashName("fx")));
    EXPECT_EQ("", LoadedBytes("newer_shared.wav"));
}

TEST_F(SoundBankLoadTest, AFileCutInHalfFailsTheBankWithADropAndTheRestGoesOn)
{
    SndTestBank *good = AddBank("good", {{"a", {{"good_a.wav", SND_STORAGE_STREAMED}}}},
                                Assets({{"good_a.wav", "aaaa"}}), Assets({}));
    SndTestBank *cut = AddBank("cut", {{"b", {{"cut_b.wav", SND_STORAGE_STREAMED}}}},
                               Assets({{"cut_b.wav", std::string(4000, 'b')}}), Assets({}));
    const std::string whole = SndTestBankFile_Build(Assets({{"cut_b.wav", std::string(4000, 'b')}}));
    // Written over the good file before the first step, so the bank finds the short file when it
    // opens it. The header is whole and still gives the full size, which is how the cut is
    // noticed.
    WriteFile("cut.all.sabs", whole.substr(0, whole.size() / 2));

    EnginePrintCapture prints;
    // False here comes from the raised error and not from the time limit; the message checked next
    // proves it.
    EXPECT_FALSE(StepUntilDone());
    EXPECT_STREQ("ERROR: sound bank failed to load cut. You have a build problem.\n", com_errorMessage);
    EXPECT_TRUE(prints.Saw("ERROR: Sound asset bank '" + FilePath("cut.all.sabs") + "' was truncated.\n"))
        << prints.Text();
    EXPECT_TRUE(prints.Saw("SOUND ERROR: invalid header " + FilePath("cut.all.sabs")));
    EXPECT_EQ(SND_BANK_FAILED, cut->Asset()->state);
    // A failed bank must not keep its file handle.
    EXPECT_EQ(-1, cut->Asset()->streamAssetBank.handle);

    // The second call finds the failed bank settled, so that bank neither raises again nor holds
    // up the good one.
    ASSERT_TRUE(StepUntilDone()) << com_errorMessage;
    EXPECT_EQ(SND_BANK_LOADED, good->Asset()->state);
    EXPECT_EQ(good->List("a"), SND_BankAliasLookup(SND_HashName("a")));
    SndAssetBankEntry entry;
    int handle;
    // The entry table of a failed bank must not take part in lookups.
    EXPECT_FALSE(SND_AssetBankFindStreamedEntry(SND_HashName("cut_b.wav"), &entry, &handle));
}

TEST_F(SoundBankLoadTest, AnAssetWhoseBytesDoNotArriveStaysUnloaded)
{
    SndTestBank *bank = AddBank("short", {{"x", {{"short_x.wav", SND_STORAGE_LOADED}}}}, Assets({}),
                                Assets({{"short_x.wav", std::string(5000, 'x')}}));
    SND_WaitForZoneBankLoadsForTest();
    // Steps by hand and stops at the state after the header and table checks, which StepUntilDone
    // would run straight past.
    for (StepClock clock; clock.Running() && bank->Asset()->state != SND_BANK_LOADING_ASSETS;) {
        ASSERT_FALSE(EngineEnv_Raises([] { SND_BankUpdate(); })) << com_errorMessage;
        Sys_Sleep(0);
    }
    ASSERT_EQ(SND_BANK_LOADING_ASSETS, bank->Asset()->state);
    // The data goes from the file after its checks, before the read.
    ASSERT_EQ(0, truncate(FilePath("short.all.sabl").c_str(), 2100));
    // A short read at this stage raises no error, unlike a bad header: the bank ends as loaded and
    // only the one asset is missing.
    ASSERT_TRUE(StepUntilDone()) << com_errorMessage;
    EXPECT_EQ(SND_BANK_LOADED, bank->Asset()->state);
    EXPECT_EQ("", LoadedBytes("short_x.wav"));
    EXPECT_EQ(nullptr, SND_BankAliasLookup(SND_HashName("nothing")));
}

} // namespace
