// The fast file of the day as the storage fetch hands it in: the operator's digest text (the
// first part; empty means the SHA-256 of the file itself, so the load runs), the file (the
// rest) checked against it and, when taken, loaded from memory as the zone of the day.
#include "fastfile_load.h"

#include <string>

#include "live/live_storage_ffotd.h"
#include "qcommon/dvar.h"

static constexpr const char *kStorage = "fuzz.storage";

void Fuzz_Init()
{
    Fuzz_InitFastFiles();
    LiveStorage_RegisterDvars();
    Dvar_SetString(Dvar_FindByName("live_storageHost"), kStorage);
}

static std::string HexOf(const FuzzBytes &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The zone of the day's blocks go back to its region, also when the load drops.
struct FuzzFFOTDZone {
    XZoneMemory memory = {};
    ~FuzzFFOTDZone()
    {
        DB_FreeXZoneMemory(FFOTD_FAST_FILE_NAME, &memory, DB_ZONE_FFOTD);
        DB_ResetFFOTDMemory();
        LiveStorage_ClearFFOTD();
    }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2)
        return;
    const FuzzBytes &file = parts[1];
    // An empty file has no digest of its own (storage refuses it before any check).
    const std::string text = parts[0].empty() ? (file.empty() ? "" : HexOf(FastFile_Sha256(file)))
                                              : std::string(parts[0].begin(), parts[0].end()).c_str();
    Dvar_SetString(Dvar_FindByName("live_ffotdDigest"), text.c_str());
    uint8_t digest[FFOTD_DIGEST_SIZE];
    if (!LiveStorage_ReadFFOTDDigest(digest) ||
        !LiveStorage_SetFFOTD(file.data(), static_cast<int>(file.size()), kStorage, digest))
        return;
    alignas(16) static uint8_t ring[DB_RING_SIZE];
    FuzzZone zone;
    FuzzFFOTDZone ffotd;
    DB_LoadXFile(FFOTD_FAST_FILE_NAME, -1, &ffotd.memory, nullptr, ring, 0, DB_ZONE_FFOTD, 0);
}

// The fixture's zones as files of the day, with their own digest and with one in hex.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (const FuzzBytes &zone : Fuzz_ZoneStreams()) {
        FastFileWriter writer;
        const FuzzBytes file = writer.Write(zone);
        seeds.push_back(Fuzz_Join({{}, file}));
        seeds.push_back(Fuzz_Join({Fuzz_Bytes(HexOf(FastFile_Sha256(file))), file}));
    }
    return seeds;
}
