#pragma once
// Sound asset bank files ("sabs", "sabl") as the build tools lay them out, with the corruptions
// the reader must refuse, and in-memory banks, global constants and patches as the asset
// database hands them over.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/snd_bank.h"

struct SndTestAsset {
    std::string fileName; // the id is its sound-name hash
    std::string data;
    uint32_t frameCount = 4800;
    uint8_t frameRateIndex = 6;
    uint8_t channelCount = 1;
    uint8_t looping = 0;
    uint8_t format = 0;
};

struct SndTestBankFile {
    std::vector<SndTestAsset> assets;
    // Corruptions; unset fields take the values a good file has.
    std::optional<uint32_t> magic;
    std::optional<uint32_t> version;
    std::optional<uint32_t> entrySize;
    std::optional<uint64_t> fileSize;
    std::optional<uint64_t> entryOffset;
    std::optional<uint64_t> checksumOffset;
    // Entry fields written over the computed ones, by entry index.
    struct EntryOverride {
        size_t index;
        std::optional<uint32_t> id;
        std::optional<uint32_t> size;
        std::optional<uint32_t> offset;
    };
    std::vector<EntryOverride> entryOverrides;
    uint8_t checksum[16] = {};
};

// The whole file: 2048-byte header, the entry table, then each asset's bytes.
std::string SndTestBankFile_Build(const SndTestBankFile &file);
// The header fields of a file as the reader sees them.
struct SndAssetBankHeader;
SndAssetBankHeader SndTestBankFile_Header(const std::string &bytes);

struct SndTestVariant {
    std::string assetFileName; // empty: no sound data
    uint32_t storage = 1;      // SndStorage
    bool looping = false;
};

struct SndTestAliasList {
    std::string name;
    std::vector<SndTestVariant> variants;
};

// A bank record and everything it points to, alive as long as the object.
class SndTestBank {
public:
    SndTestBank(const std::string &name, const std::vector<SndTestAliasList> &lists);
    SndTestBank(const SndTestBank &) = delete;
    SndTestBank &operator=(const SndTestBank &) = delete;

    SndBankAsset *Asset() { return &m_bank; }
    SndAliasList *List(const std::string &name);
    // Names the streamed and loaded files "<zone>.<language>.sabs/sabl" and reserves the
    // loaded-asset block (entry and byte capacity).
    void SetFiles(const std::string &zone, const std::string &language, bool hasLoadedFile,
                  uint32_t loadedEntryCapacity = 16, uint32_t loadedDataCapacity = 65536);
    void AddDuck(const std::string &name);
    void AddRadverb(const std::string &name);
    SndDuck *Duck(size_t index) { return &m_ducks[index]; }

private:
    SndBankAsset m_bank{};
    std::string m_name;
    std::string m_zone;
    std::string m_language;
    std::deque<std::string> m_strings;
    std::vector<SndAliasList> m_lists;
    std::vector<std::vector<SndAlias>> m_variants;
    std::vector<SndAliasIndexEntry> m_index;
    std::vector<SndDuck> m_ducks;
    std::vector<std::unique_ptr<float[]>> m_duckValues;
    std::vector<SndRadverb> m_radverbs;
    std::vector<SndAssetBankEntry> m_loadedEntries;
    std::vector<uint8_t> m_loadedData;
};

// The global constants record with its tables.
class SndTestGlobals {
public:
    SndTestGlobals();
    SndDriverGlobals *Record();
    SndVolumeGroup &AddGroup(const std::string &name);
    SndCurve &AddCurve(const std::string &name);
    SndPan &AddPan(const std::string &name);
    SndDuckGroup &AddDuckGroup(const std::string &name);
    SndContext &AddContext(const std::string &type, const std::vector<std::string> &values);
    SndMaster &AddMaster(const std::string &name);
    SndSidechainDuck &AddVoiceDuck(const std::string &name);
    SndFutz &AddFutz(const std::string &name);

private:
    SndDriverGlobals m_record{};
    std::vector<SndVolumeGroup> m_groups;
    std::vector<SndCurve> m_curves;
    std::vector<SndPan> m_pans;
    std::vector<SndDuckGroup> m_duckGroups;
    std::vector<SndContext> m_contexts;
    std::vector<SndMaster> m_masters;
    std::vector<SndSidechainDuck> m_voiceDucks;
    std::vector<SndFutz> m_futz;
};

// A patch's elements: records of a header word (table << 16 | n), the key and n assignments
// {column << 16 | value, group id}.
class SndTestPatch {
public:
    explicit SndTestPatch(const std::string &name) : m_name(name) {}
    void Record(uint32_t table, uint32_t key, const std::vector<std::pair<uint32_t, uint16_t>> &assignments,
                uint32_t groupId = 0);
    std::vector<uint32_t> &Elements() { return m_elements; }
    SndPatch *Asset();

private:
    std::string m_name;
    std::vector<uint32_t> m_elements;
    SndPatch m_patch{};
};
