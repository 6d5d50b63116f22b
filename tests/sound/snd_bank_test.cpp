// Bank registration, alias lookups newest bank first with their caches, patches, and the load
// states of a bank that names no files.
#include "sound/snd_test_fixture.h"

#include <memory>
#include <vector>

#include "sound/snd_queue.h"
#include "sound/snd_banks.h"
#include "sound/snd_tables.h"
#include "sound/snd_util.h"
#include "support/sound_bank_writer.h"

namespace {

// Gives each list two variants without a file name, enough for lookups and patches, which never
// need sound data.
std::vector<SndTestAliasList> Lists(const std::vector<std::string> &names, uint32_t storage = SND_STORAGE_LOADED)
{
    std::vector<SndTestAliasList> lists;
    for (const std::string &name : names)
        lists.push_back({name, {{"", storage}, {"", storage}}});
    return lists;
}

class SoundBankTest : public SoundTest {
protected:
    // Adds the bank and then sets its state directly, so a lookup can use it at once with no files
    // and no stepping. Passing SND_BANK_NEW leaves the loading to the test.
    SndTestBank *Register(const std::string &name, const std::vector<SndTestAliasList> &lists,
                          int32_t state = SND_BANK_LOADED)
    {
        m_banks.push_back(std::make_unique<SndTestBank>(name, lists));
        SndTestBank *bank = m_banks.back().get();
        EXPECT_TRUE(SNDL_AddBank(bank->Asset()));
        bank->Asset()->state = state;
        return bank;
    }
    std::vector<std::unique_ptr<SndTestBank>> m_banks;
};

TEST_F(SoundBankTest, NewestBankWinsUnlessStillLoadingANonStreamedAlias)
{
    Start();
    SndTestBank *older = Register("older", Lists({"shot", "older_only"}));
    SndTestBank *newer = Register("newer", Lists({"shot", "step", "ring", "hum"}));
    const uint32_t shot = SND_HashName("shot");
    EXPECT_EQ(newer->List("shot"), SND_BankAliasLookup(shot));
    // A chain of the newer bank that ends without the id goes on in the older one.
    EXPECT_EQ(older->List("older_only"), SND_BankAliasLookup(SND_HashName("older_only")));
    EXPECT_EQ(nullptr, SND_BankAliasLookup(SND_HashName("nowhere")));

    // While its assets are still loading, a bank cannot play a loaded alias, so the lookup falls
    // back to the older bank's list.
    newer->Asset()->state = SND_BANK_LOADING_ASSETS;
    EXPECT_EQ(older->List("shot"), SND_BankAliasLookup(shot));
    // Streamed sounds need no loaded data, so the same unfinished bank wins again. Changing the
    // first variant alone is enough for that.
    newer->List("shot")->head[0].flags0 = SND_STORAGE_STREAMED << SND_ALIAS_STORAGE_SHIFT;
    EXPECT_EQ(newer->List("shot"), SND_BankAliasLookup(shot));
}

TEST_F(SoundBankTest, MissingIdsStayMissingUntilABankIsRemoved)
{
    Start();
    SndTestBank *first = Register("first", Lists({"a"}));
    const uint32_t late = SND_HashName("late");
    // This miss is remembered, which is what the next lookup of the same id runs into.
    EXPECT_EQ(nullptr, SND_BankAliasLookupCached(late));
    SndTestBank *second = Register("second", Lists({"late"}));
    // Adding a bank does not clear the remembered misses, so the id stays missing although a bank
    // now holds it.
    EXPECT_EQ(nullptr, SND_BankAliasLookupCached(late));
    EXPECT_EQ(first->List("a"), SND_BankAliasLookupCached(SND_HashName("a")));
    // The same lookup twice: the first fills the cache and the second is answered from it.
    EXPECT_EQ(first->List("a"), SND_BankAliasLookupCached(SND_HashName("a")));
    EXPECT_GE(g_sb.cacheHits, 1u);

    SndTestBank *third = Register("third", Lists({"b"}));
    // The removed bank has nothing to do with "late"; any removal clears the misses.
    SNDL_RemoveBank(third->Asset());
    EXPECT_EQ(second->List("late"), SND_BankAliasLookupCached(late));
    // Id 0 marks an empty cache slot, so it must not match one and return whatever is there.
    EXPECT_EQ(nullptr, SND_BankAliasLookupCached(0));
}

TEST_F(SoundBankTest, TheThirtyThirdBankAndTheNinthPatchAreRefused)
{
    EnginePrintCapture prints;
    for (int i = 0; i < 32; ++i)
        Register("bank" + std::to_string(i), Lists({"alias" + std::to_string(i)}));
    SndTestBank extra("extra", Lists({"x"}));
    EXPECT_FALSE(SNDL_AddBank(extra.Asset()));
    EXPECT_EQ(32u, g_sb.bankCount);

    std::vector<std::unique_ptr<SndTestPatch>> patches;
    for (int i = 0; i < 9; ++i) {
        patches.push_back(std::make_unique<SndTestPatch>("patch" + std::to_string(i)));
        // The first eight, i = 0 to 7, are accepted and the ninth is refused.
        EXPECT_EQ(i < 8, SNDL_AddPatch(patches.back()->Asset())) << i;
    }
    EXPECT_EQ(8u, g_sb.patchCount);
    SNDL_RemovePatch(patches[3]->Asset());
    EXPECT_EQ(7u, g_sb.patchCount);
    // Removal closes the gap and keeps the order: the patch that stood at index 4 moves down to 3.
    EXPECT_EQ(patches[4]->Asset(), g_sb.patches[3]);
}

TEST_F(SoundBankTest, BanksWithIndicesOutsideThemselvesAreRefused)
{

    SndTestBank outside("outside", Lists({"a", "b"}));
    // The bank has two lists, so 7 points past them. Indices are checked once when the bank is
    // added, and a bad bank is refused as a whole.
    outside.Asset()->aliasIndex[1].value = 7;
    EXPECT_FALSE(SNDL_AddBank(outside.Asset()));

    SndTestBank variants("variants", Lists({"a"}));
    // Claims 65 variants where the list has two.
    variants.Asset()->alias[0].count = 65;
    EXPECT_FALSE(SNDL_AddBank(variants.Asset()));
    EXPECT_EQ(0u, g_sb.bankCount);

    // Chains that never end still find every list; a lookup of another id stops.
    Start();
    SndTestBank loops("loops", Lists({"a", "b", "c"}));
    SndAliasIndexEntry *index = loops.Asset()->aliasIndex;
    // Links the index entries in a ring, 0 to 1 to 2 and back to 0. The walk has to be bounded by
    // something other than the end of the chain, or looking up "d" would never return.
    for (int i = 0; i < 3; ++i)
        index[i].next = static_cast<uint16_t>((i + 1) % 3);
    ASSERT_TRUE(SNDL_AddBank(loops.Asset()));
    loops.Asset()->state = SND_BANK_LOADED;
    EXPECT_EQ(loops.List("c"), SND_BankAliasLookup(SND_HashName("c")));
    EXPECT_EQ(nullptr, SND_BankAliasLookup(SND_HashName("d")));
}

TEST_F(SoundBankTest, PatchesWriteAliasesConstantsAndDuckGroupValues)
{
    Start();
    SndTestGlobals globals;
    SndCurve &curve = globals.AddCurve("fade");
    // The order matters: "voice" becomes duck group 0 and "music" group 1, and these are the
    // positions in a duck's attenuation array.
    globals.AddDuckGroup("voice");
    globals.AddDuckGroup("music");
    SndTestBank *bank = Register("bank", Lists({"shot"}));
    bank->AddDuck("duck_music");

    // Column numbers within a table. The first three belong to aliases and the last to ducks, so
    // the same 0 means a different field in each.
    const uint32_t volMin = 0, storage = 40, looping = 45, duckAtten = 0;
    SndTestPatch patch("mix");
    // A record names a table, a key and its assignments: table 0 is aliases, 2 is curves and 10 is
    // ducks. The duck record carries a second key for the group it changes.
    patch.Record(0, SND_HashName("shot"), {{volMin, 1234}, {storage, 2}, {looping, 1}});
    patch.Record(2, SND_HashName("fade"), {}); // n = 0: the header and key only
    patch.Record(2, SND_HashName("fade"), {{2, 65535}, {3, 100}}); // x0 = 1; y0 is not applied
    patch.Record(10, SND_HashName("duck_music"), {{duckAtten, 65535}}, SND_HashName("music"));
    // No bank holds this alias; the record must be passed over without disturbing the others.
    patch.Record(0, SND_HashName("nothing"), {{volMin, 5}});
    // Patches wait for the constants, which apply every patch held.
    EXPECT_TRUE(SNDL_AddPatch(patch.Asset()));
    SNDL_AddGlobals(globals.Record());

    const SndAliasList *shot = bank->List("shot");
    // A record is keyed by the list, so it changes each variant in it and not just the first.
    for (int v = 0; v < shot->count; ++v) {
        EXPECT_EQ(1234, shot->head[v].volMin) << v;
        EXPECT_EQ(uint32_t(SND_STORAGE_STREAMED), SND_AliasStorage(&shot->head[v]));
        EXPECT_TRUE(SND_AliasIsLooping(&shot->head[v]));
    }
    // Values are stored as 16-bit fractions, so 65535 / 65535 gives 1.
    EXPECT_FLOAT_EQ(1.0f, curve.points[0][0]);
    EXPECT_EQ(0.0f, curve.points[0][1]);
    // "music" is group 1, so only that place changes and group 0 keeps its 0.
    EXPECT_FLOAT_EQ(1.0f, bank->Duck(0)->attenuation[1]);
    EXPECT_EQ(0.0f, bank->Duck(0)->attenuation[0]);

    // A bank added later takes the held patches too.
    SndTestBank *later = Register("later", Lists({"shot"}));
    EXPECT_EQ(1234, later->List("shot")->head[1].volMin);

    // A column past the table's fields takes one word: the next word is the next assignment.
    SndTestPatch wide("wide");
    // The first word holds the table in its high half and the number of assignments, 2, in its low
    // half. The key follows, and then words with the column above and the value below. If the
    // unknown column 99 took two words, the volMin assignment after it would be swallowed.
    wide.Elements() = {0u << 16 | 2, SND_HashName("shot"), 99u << 16 | 7, volMin << 16 | 555, 0};
    SND_ApplyPatch(wide.Asset(), nullptr);
    EXPECT_EQ(555, later->List("shot")->head[0].volMin);

    // A patch cut short in the middle of a record changes nothing past its end.
    SndTestPatch cut("cut");
    cut.Record(0, SND_HashName("shot"), {{volMin, 77}});
    cut.Elements().pop_back();
    cut.Elements().pop_back();
    cut.Elements().push_back(12u << 16);
    SND_ApplyPatch(cut.Asset(), nullptr);
    // Still the 555 of the step before: the 77 of the broken record must not have been written.
    EXPECT_EQ(555, later->List("shot")->head[0].volMin);
}

TEST_F(SoundBankTest, LookupsByNameScriptIdAndLength)
{
    EXPECT_EQ(nullptr, SND_FindAliasListByName("shot")); // sound not running
    Start();
    std::vector<SndTestAliasList> lists = Lists({"shot"});
    // A list with no variants exists in the bank but has nothing to play.
    lists.push_back({"silent", {}});
    SndTestBank *bank = Register("bank", lists);
    // Names are matched without regard to case.
    EXPECT_EQ(bank->List("shot"), SND_FindAliasListByName("SHOT"));
    // By name an empty list counts as not found, although it is still counted and can be reached
    // by index.
    EXPECT_EQ(nullptr, SND_FindAliasListByName("silent"));
    EXPECT_EQ(nullptr, SND_FindAliasListByName(""));
    // 0 says that the alias exists but no length is known, and -1 that there is no such alias.
    EXPECT_EQ(0, SND_GetAliasKnownLength("shot")); // variants without sound data
    EXPECT_EQ(-1, SND_GetAliasKnownLength("nowhere"));
    EXPECT_EQ(-1, SND_GetAliasKnownLength(""));
    EXPECT_EQ(2, SND_GetAliasCount());
    EXPECT_EQ(bank->List("silent"), SND_GetAliasListByIndex(1));
    EXPECT_EQ(nullptr, SND_GetAliasListByIndex(2));

    SndScriptIdLookup ids[] = {{7, SND_HashName("shot")}};
    bank->Asset()->scriptIdLookup = ids;
    bank->Asset()->scriptIdCount = 1;
    EXPECT_EQ(SND_HashName("shot"), SND_GetAliasIdFromScriptId(7));
    // 0 is the answer for an unknown script id, and no alias is ever found under it.
    EXPECT_EQ(0u, SND_GetAliasIdFromScriptId(8));

    bank->AddRadverb("default");
    EXPECT_EQ(nullptr, SND_FindRadverb(SND_HashName("hall")));
    // The fallback is the entry named "default". The plain lookup never falls back, so a caller
    // can tell a missing one from it.
    EXPECT_EQ(&bank->Asset()->radverbs[0], SND_FindRadverbOrDefault(SND_HashName("hall")));
}

TEST_F(SoundBankTest, ABankWithoutFilesStepsFromItsStreamedEntriesToLoaded)
{
    Start();
    SndTestBank *bank = Register("nofiles", Lists({"a"}), SND_BANK_NEW);
    EnginePrintCapture prints;
    EXPECT_FALSE(SND_BankUpdate()); // a bank was added: the wait has not ended
    // Cleared by hand, since otherwise SND_BankUpdate would go on answering false whatever state
    // the bank is in.
    g_sb.bankAdded = 0;
    bool done = false;
    // The bound keeps a bank that gets stuck from hanging the test; without files no step has to
    // wait for a read.
    for (int i = 0; i < 10 && !done; ++i)
        done = SND_BankUpdate();
    EXPECT_TRUE(done);
    EXPECT_EQ(SND_BANK_LOADED, bank->Asset()->state);
    EXPECT_TRUE(prints.Saw("SOUND not loading nofiles.sabs as the linker doesn't want us to\n"));
    EXPECT_TRUE(prints.Saw("SOUND load state for nofiles changed from 0 to 1\n"));
    // With no loaded file either, the bank goes from 2 straight to loaded and skips the states
    // between.
    EXPECT_TRUE(prints.Saw("SOUND load state for nofiles changed from 2 to 7\n"));
    // One bank at a time holds this place. If it stayed set, later banks could not start their
    // reads.
    EXPECT_EQ(nullptr, g_sb.sequentialReadInProgress);
}

} // namespace

namespace {

// The asset database's hand-over is gated by sound running: in a program that never starts
// sound, as the dedicated server, nothing is registered.
TEST_F(SoundBankTest, AssetHandOverRegistersNothingWhileSoundDoesNotRun)
{
    SndTestBank bank("bank", Lists({"a"}));
    SndTestPatch patch("patch");
    SndTestGlobals globals;
    // The SND_ calls check that sound is running and the SNDL_ calls do not, which is how other
    // tests here register banks without Start().
    SND_AddBank(bank.Asset());
    SND_AddPatch(patch.Asset());
    SND_AddGlobals(globals.Record());
    EXPECT_EQ(0u, g_sb.bankCount);
    EXPECT_EQ(0u, g_sb.patchCount);
    EXPECT_EQ(nullptr, g_snd.global_constants);
    // Must return at once: with sound not running, nothing would ever step the banks and end the
    // wait.
    SND_WaitForZoneBankLoads();
    EXPECT_FALSE(SND_AliasExists("a"));
    EXPECT_EQ(-1, SND_GetAliasKnownLength("a"));
}

} // namespace
