// A sound bank's two asset bank files ("sabs", "sabl") read from disk through the stream layer
// and checked, the bank stepped through its load states to the end, and a patch applied over
// its aliases and the global constants; then the lookups that use what was loaded.
#include "fuzz_harness.h"

#include <cstring>

#include "qcommon/com_error.h"
#include "sound/snd_asset_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_core.h"
#include "sound/snd_tables.h"
#include "sound/snd_util.h"
#include "support/engine_env.h"
#include "support/sound_bank_writer.h"
#include "universal/com_stream.h"
#include "win32/win_critsect.h"

namespace {
const std::vector<SndTestAliasList> kLists = {
    {"music", {{"fuzz_music.wav", SND_STORAGE_STREAMED}}},
    {"shot", {{"fuzz_shot.wav", SND_STORAGE_LOADED}, {"fuzz_shot2.wav", SND_STORAGE_LOADED}}},
    {"quiet", {{"", SND_STORAGE_LOADED}}},
};

// Removes the bank and the globals however the input ends.
struct FuzzSoundBank {
    // Members are destroyed after the destructor's body has run, so the bank and the globals still
    // exist while they are being removed.
    SndTestBank bank{"fuzz", kLists};
    SndTestGlobals globals;
    ~FuzzSoundBank()
    {
        SNDL_RemoveBank(bank.Asset());
        SNDL_RemoveGlobals(globals.Record());
        // Forgets the input's patch, so that the next input starts with none.
        g_sb.patchCount = 0;
        SND_InitBankGlobals();
    }
};

// Ends when the update reports that it is done, or after 2000 steps, so a bank that never settles
// cannot hang the run. The sleep of zero gives up the rest of the time slice to other threads,
// which may be doing the reads.
void StepBanks()
{
    g_sb.bankAdded = 0;
    for (int i = 0; i < 2000; ++i) {
        if (SND_BankUpdate())
            return;
        Sys_Sleep(0);
    }
}
} // namespace

void Fuzz_Init()
{
    Fuzz_StartFileSystem();
    SND_InitGlobals();
    EngineEnv_SetBool("fs_usedevdir", true);
    Stream_Init();
    // Set by hand because SND_Init is not called here; this target needs the banks and not the
    // driver.
    g_snd.init = 1;
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    // Up to three parts: the streamed file, the loaded file and the patch. A part that is absent
    // counts as empty, and both files are written every time, so no input reads the files of the
    // one before.
    const std::vector<FuzzBytes> parts = Fuzz_Split(data, size);
    const FuzzBytes none;
    const FuzzBytes &streamed = parts.size() > 0 ? parts[0] : none;
    const FuzzBytes &loaded = parts.size() > 1 ? parts[1] : none;
    const FuzzBytes &patchBytes = parts.size() > 2 ? parts[2] : none;
    Fuzz_WriteFile("main/sound/bank/q7/fuzz.all.sabs", streamed.data(), streamed.size());
    Fuzz_WriteFile("main/sound/bank/q7/fuzz.all.sabl", loaded.data(), loaded.size());

    // Stands ahead of the calls that add the globals, the bank and the patch, so its destructor
    // covers a drop raised by any of them.
    FuzzSoundBank fuzz;
    fuzz.bank.SetFiles("fuzz", "all", true, 4, 8192);
    fuzz.bank.AddDuck("duck");
    fuzz.globals.AddDuckGroup("music");
    fuzz.globals.AddCurve("curve");
    fuzz.globals.AddMaster("default");
    SNDL_AddGlobals(fuzz.globals.Record());
    SNDL_AddBank(fuzz.bank.Asset());

    SndTestPatch patch("fuzz");
    // Only whole 4-byte elements are taken: 10 bytes give 2 elements and the last 2 bytes are
    // dropped. The copy goes by bytes because the input need not be aligned.
    patch.Elements().assign(patchBytes.size() / 4, 0);
    if (!patch.Elements().empty())
        memcpy(patch.Elements().data(), patchBytes.data(), patch.Elements().size() * 4);
    SNDL_AddPatch(patch.Asset());

    // A bank that fails raises its drop; the guard removes it.
    StepBanks();
    for (const char *name : {"music", "shot", "quiet"}) {
        SND_GetAliasKnownLength(name);
        SND_BankAliasLookupCached(SND_HashName(name));
    }
    SndAssetBankEntry entry;
    const uint8_t *bytes;
    // The entry and the pointer are used only when the lookup succeeds, as neither has a value
    // before it.
    if (SND_AssetBankFindLoaded(SND_HashName("fuzz_shot.wav"), &entry, &bytes)) {
        // Volatile keeps the compiler from dropping the loop, so every byte the entry claims is
        // really read.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < entry.size; ++i)
            sum = sum + bytes[i];
    }
    // Fuzz_One adds only the master "default", so this lookup asks for a name it did not add.
    SND_FindMaster(SND_HashName("nothing"));
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    SndTestBankFile streamed;
    streamed.assets = {{"fuzz_music.wav", std::string(600, 'm')}};
    SndTestBankFile loaded;
    loaded.assets = {{"fuzz_shot.wav", "shot bytes"}, {"fuzz_shot2.wav", std::string(300, 's')}};
    SndTestPatch patch("seed");
    // The records name things Fuzz_One sets up (the alias "shot", the duck with its group "music",
    // and the curve), so they have something to apply to.
    patch.Record(0, SND_HashName("shot"), {{0, 100}, {40, 2}});
    patch.Record(10, SND_HashName("duck"), {{0, 65535}}, SND_HashName("music"));
    patch.Record(2, SND_HashName("curve"), {{2, 30000}});
    const std::string patchBytes(reinterpret_cast<const char *>(patch.Elements().data()),
                                 patch.Elements().size() * 4);
    const FuzzBytes good = Fuzz_Join({Fuzz_Bytes(SndTestBankFile_Build(streamed)),
                                      Fuzz_Bytes(SndTestBankFile_Build(loaded)), Fuzz_Bytes(patchBytes)});
    // Differs from the good streamed file only in its magic, and comes with an empty loaded file
    // and no patch.
    SndTestBankFile incomplete = streamed;
    incomplete.magic = SND_ASSET_BANK_INCOMPLETE;
    const FuzzBytes bad = Fuzz_Join({Fuzz_Bytes(SndTestBankFile_Build(incomplete)), FuzzBytes(), FuzzBytes()});
    return {good, bad};
}
