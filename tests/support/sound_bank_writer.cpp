/*
 * Builds sound fixtures of two kinds: the bytes of an asset bank file, and in-memory banks,
 * globals and patches. The in-memory records hold raw pointers into strings and vectors owned by
 * the object that built them, so that object must outlive their users. Functions that grow a
 * vector take its data pointer afresh afterwards, or leave that to a final call such as Record or
 * Asset.
 */
#include "support/sound_bank_writer.h"

#include <cstring>

#include "sound/snd_asset_bank.h"
#include "sound/snd_util.h"

namespace {
// Keeps at most 31 characters and fills the rest with zeros, so the name is always terminated.
// Callers hash the full name, so for a longer one the id does not match the shortened text.
void PutName(char (&out)[32], const std::string &name)
{
    memset(out, 0, sizeof(out));
    strncpy(out, name.c_str(), sizeof(out) - 1);
}
} // namespace

// Lays out the header, the entry table and the asset data back to back. The table offset is a
// constant while the header is written with its sizeof, so the two must stay equal for the offsets
// to hold.
std::string SndTestBankFile_Build(const SndTestBankFile &file)
{
    const uint32_t count = static_cast<uint32_t>(file.assets.size());
    const uint64_t tableOffset = SND_ASSET_BANK_HEADER_SIZE;
    uint64_t dataOffset = tableOffset + count * sizeof(SndAssetBankEntry);
    std::vector<SndAssetBankEntry> entries(count);
    std::string data;
    for (uint32_t i = 0; i < count; ++i) {
        const SndTestAsset &asset = file.assets[i];
        SndAssetBankEntry &entry = entries[i];
        entry.id = SND_HashName(asset.fileName.c_str());
        entry.size = static_cast<uint32_t>(asset.data.size());
        // Offsets count from the start of the file and are taken before the asset's bytes are
        // appended, with no padding: assets of 10 and 6 bytes start at dataOffset and dataOffset +
        // 10.
        entry.offset = static_cast<uint32_t>(dataOffset + data.size());
        entry.frameCount = asset.frameCount;
        entry.frameRateIndex = asset.frameRateIndex;
        entry.channelCount = asset.channelCount;
        entry.looping = asset.looping;
        entry.format = asset.format;
        data += asset.data;
    }
    // Overrides come after the true values are in place and change only the fields they give,
    // never the data, which lets a test make the table disagree with the file. An index past the
    // entries throws from at().
    for (const SndTestBankFile::EntryOverride &override : file.entryOverrides) {
        SndAssetBankEntry &entry = entries.at(override.index);
        entry.id = override.id.value_or(entry.id);
        entry.size = override.size.value_or(entry.size);
        entry.offset = override.offset.value_or(entry.offset);
    }
    const uint64_t total = dataOffset + data.size();

    SndAssetBankHeader header{};
    header.magic = file.magic.value_or(SND_ASSET_BANK_MAGIC);
    header.version = file.version.value_or(SND_ASSET_BANK_VERSION);
    header.entrySize = file.entrySize.value_or(sizeof(SndAssetBankEntry));
    header.entryCount = count;
    header.fileSize = file.fileSize.value_or(total);
    header.entryOffset = file.entryOffset.value_or(tableOffset);
    header.checksumOffset = file.checksumOffset.value_or(0);
    memcpy(header.checksum, file.checksum, sizeof(header.checksum));

    std::string bytes(reinterpret_cast<const char *>(&header), sizeof(header));
    bytes.append(reinterpret_cast<const char *>(entries.data()), entries.size() * sizeof(SndAssetBankEntry));
    bytes += data;
    return bytes;
}

// Input shorter than a header is accepted; the fields it does not reach stay zero.
SndAssetBankHeader SndTestBankFile_Header(const std::string &bytes)
{
    SndAssetBankHeader header{};
    memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof(header)));
    return header;
}

// Fills all variants first and only then takes their data pointers, since appending to a variant
// vector could move it. Name pointers are kept while m_strings is still growing, so m_strings must
// be a container that leaves its elements in place.
SndTestBank::SndTestBank(const std::string &name, const std::vector<SndTestAliasList> &lists) : m_name(name)
{
    m_variants.resize(lists.size());
    for (size_t l = 0; l < lists.size(); ++l) {
        const SndTestAliasList &source = lists[l];
        const char *listName = m_strings.emplace_back(source.name).c_str();
        for (const SndTestVariant &variant : source.variants) {
            SndAlias alias{};
            alias.name = listName;
            alias.id = SND_HashName(listName);
            if (!variant.assetFileName.empty()) {
                alias.assetFileName = m_strings.emplace_back(variant.assetFileName).c_str();
                alias.assetId = SND_HashName(alias.assetFileName);
            }
            alias.flags0 = (variant.storage << SND_ALIAS_STORAGE_SHIFT) | (variant.looping ? 1u : 0u);
            m_variants[l].push_back(alias);
        }
    }
    m_lists.resize(lists.size());
    for (size_t l = 0; l < lists.size(); ++l) {
        SndAliasList &list = m_lists[l];
        // A list shares the name pointer of its first alias; one without variants gets its own
        // string, a null head and a count of 0.
        list.name = m_variants[l].empty() ? m_strings.emplace_back(lists[l].name).c_str() : m_variants[l][0].name;
        list.id = SND_HashName(list.name);
        list.head = m_variants[l].empty() ? nullptr : m_variants[l].data();
        list.count = static_cast<int32_t>(m_variants[l].size());
    }
    // Open hashing over the index: each list takes the first free entry from its hash slot on,
    // chained from the slot's entry.
    const uint32_t count = static_cast<uint32_t>(m_lists.size());
    // 0xFFFF marks an empty value and the end of a chain, so list numbers must stay below it.
    m_index.assign(count, {0xFFFF, 0xFFFF});
    std::vector<std::vector<uint32_t>> chains(count);
    for (uint32_t l = 0; l < count; ++l)
        chains[m_lists[l].id % count].push_back(l);
    // Entry slot k holds the chain head of hash k when it has one; other entries are the rest.
    std::vector<uint32_t> spare;
    // Slots that no list hashes to take the overflow of the others. There are exactly enough, as
    // there are as many slots as lists.
    for (uint32_t k = 0; k < count; ++k) {
        if (chains[k].empty())
            spare.push_back(k);
    }
    size_t nextSpare = 0;
    // With three lists whose ids give 0, 0 and 2 modulo 3, slot 1 is spare: entry 0 holds list 0
    // and points to entry 1, which holds list 1, and entry 2 holds list 2. A lookup that hashes to
    // 1 thus meets list 1, so it has to compare ids.
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t at = k;
        for (size_t c = 0; c < chains[k].size(); ++c) {
            m_index[at].value = static_cast<uint16_t>(chains[k][c]);
            if (c + 1 < chains[k].size()) {
                const uint32_t next = spare[nextSpare++];
                m_index[at].next = static_cast<uint16_t>(next);
                at = next;
            }
        }
    }
    // These pointers lead into this object's own members, so a plain copy of it would still point
    // at the first one.
    m_bank.name = m_name.c_str();
    m_bank.aliasCount = count;
    m_bank.alias = m_lists.data();
    m_bank.aliasIndex = m_index.data();
    m_bank.streamAssetBank.handle = -1;
    m_bank.loadAssetBank.handle = -1;
}

// Searches in order, so of two lists with the same name the first is found; null means there is
// none.
SndAliasList *SndTestBank::List(const std::string &name)
{
    for (SndAliasList &list : m_lists) {
        if (name == list.name)
            return &list;
    }
    return nullptr;
}

// Sizes the room for loaded assets and names the zone and language for both files. A second call
// clears the earlier entries and data and may move them, so pointers taken before it no longer
// hold.
void SndTestBank::SetFiles(const std::string &zone, const std::string &language, bool hasLoadedFile,
                           uint32_t loadedEntryCapacity, uint32_t loadedDataCapacity)
{
    m_zone = zone;
    m_language = language;
    const char *zoneText = m_zone.c_str();
    const char *languageText = m_language.c_str();
    for (SndAssetBankFile *file : {&m_bank.streamAssetBank, &m_bank.loadAssetBank}) {
        // Copies the pointer itself, not the characters, so both files share the text in m_zone
        // and m_language.
        memcpy(reinterpret_cast<uint8_t *>(file) + offsetof(SndAssetBankFile, zone), &zoneText, sizeof(zoneText));
        memcpy(reinterpret_cast<uint8_t *>(file) + offsetof(SndAssetBankFile, language), &languageText,
               sizeof(languageText));
    }
    m_bank.hasLoadedFile = hasLoadedFile ? 1 : 0;
    m_loadedEntries.assign(loadedEntryCapacity, SndAssetBankEntry{});
    m_loadedData.assign(loadedDataCapacity, 0);
    m_bank.loadedAssets.entryCount = loadedEntryCapacity;
    m_bank.loadedAssets.entries = m_loadedEntries.data();
    m_bank.loadedAssets.dataSize = loadedDataCapacity;
    m_bank.loadedAssets.data = m_loadedData.data();
}

void SndTestBank::AddDuck(const std::string &name)
{
    SndDuck duck{};
    PutName(duck.name, name);
    duck.id = SND_HashName(name.c_str());
    // Each duck gets two zeroed arrays of its own on the heap, which stay where they are when
    // m_duckValues grows.
    m_duckValues.emplace_back(new float[SND_DUCK_GROUPS]());
    duck.attenuation = m_duckValues.back().get();
    m_duckValues.emplace_back(new float[SND_DUCK_GROUPS]());
    duck.lpf = m_duckValues.back().get();
    m_ducks.push_back(duck);
    // The append may have moved the ducks, so the bank's pointer is set again each time.
    m_bank.ducks = m_ducks.data();
    m_bank.duckCount = static_cast<uint32_t>(m_ducks.size());
}

void SndTestBank::AddRadverb(const std::string &name)
{
    SndRadverb radverb{};
    PutName(radverb.name, name);
    radverb.id = SND_HashName(name.c_str());
    m_radverbs.push_back(radverb);
    m_bank.radverbs = m_radverbs.data();
    m_bank.radverbCount = static_cast<uint32_t>(m_radverbs.size());
}

// The Add functions return references into these vectors. They hold for up to 64 records in a
// table; one more would move that table and leave earlier references dangling.
SndTestGlobals::SndTestGlobals()
{
    m_record.name = "globals";
    // Room enough that records stay put while the tables grow.
    m_groups.reserve(64);
    m_curves.reserve(64);
    m_pans.reserve(64);
    m_duckGroups.reserve(64);
    m_contexts.reserve(64);
    m_masters.reserve(64);
    m_voiceDucks.reserve(64);
    m_futz.reserve(64);
}

template <class T> static void SndTestTable(SndGlobalsTable &table, std::vector<T> &records)
{
    table.count = static_cast<uint32_t>(records.size());
    table.entries = records.empty() ? nullptr : records.data();
}

// Copies the current counts and pointers into the one shared record, so call it again after adding
// more. An empty table gets null entries.
SndDriverGlobals *SndTestGlobals::Record()
{
    SndTestTable(m_record.tables[SND_GLOBALS_GROUPS], m_groups);
    SndTestTable(m_record.tables[SND_GLOBALS_CURVES], m_curves);
    SndTestTable(m_record.tables[SND_GLOBALS_PANS], m_pans);
    SndTestTable(m_record.tables[SND_GLOBALS_DUCK_GROUPS], m_duckGroups);
    SndTestTable(m_record.tables[SND_GLOBALS_CONTEXTS], m_contexts);
    SndTestTable(m_record.tables[SND_GLOBALS_MASTERS], m_masters);
    SndTestTable(m_record.tables[SND_GLOBALS_VOICE_DUCKS], m_voiceDucks);
    SndTestTable(m_record.tables[SND_GLOBALS_FUTZ], m_futz);
    return &m_record;
}

template <class T> static T &SndTestNamed(std::vector<T> &records, const std::string &name)
{
    T record{};
    PutName(record.name, name);
    record.id = SND_HashName(name.c_str());
    records.push_back(record);
    return records.back();
}

SndVolumeGroup &SndTestGlobals::AddGroup(const std::string &name)
{
    SndVolumeGroup &group = SndTestNamed(m_groups, name);
    // The zeroed record would otherwise name index 0, the first group, as its parent.
    group.parentIndex = -1;
    return group;
}

SndCurve &SndTestGlobals::AddCurve(const std::string &name)
{
    return SndTestNamed(m_curves, name);
}

SndPan &SndTestGlobals::AddPan(const std::string &name)
{
    return SndTestNamed(m_pans, name);
}

SndDuckGroup &SndTestGlobals::AddDuckGroup(const std::string &name)
{
    return SndTestNamed(m_duckGroups, name);
}

// Type and values are stored only as hashes. Values beyond SND_CONTEXT_VALUES are dropped, and
// places not filled stay 0.
SndContext &SndTestGlobals::AddContext(const std::string &type, const std::vector<std::string> &values)
{
    SndContext context{};
    context.type = SND_HashName(type.c_str());
    for (size_t i = 0; i < values.size() && i < SND_CONTEXT_VALUES; ++i)
        context.values[i] = SND_HashName(values[i].c_str());
    m_contexts.push_back(context);
    return m_contexts.back();
}

SndMaster &SndTestGlobals::AddMaster(const std::string &name)
{
    return SndTestNamed(m_masters, name);
}

SndSidechainDuck &SndTestGlobals::AddVoiceDuck(const std::string &name)
{
    return SndTestNamed(m_voiceDucks, name);
}

SndFutz &SndTestGlobals::AddFutz(const std::string &name)
{
    return SndTestNamed(m_futz, name);
}

// Appends two words, table and count packed together and then the key, followed by two words for
// each assignment. Table 2 with two assignments starts with 0x00020002 and takes 6 words in all.
// The count must fit in 16 bits or it would run into the table number.
void SndTestPatch::Record(uint32_t table, uint32_t key, const std::vector<std::pair<uint32_t, uint16_t>> &assignments,
                          uint32_t groupId)
{
    m_elements.push_back(table << 16 | static_cast<uint32_t>(assignments.size()));
    m_elements.push_back(key);
    for (const auto &[column, value] : assignments) {
        m_elements.push_back(column << 16 | value);
        m_elements.push_back(groupId);
    }
}

// Call it after the last Record: a later one may move the elements, and the count, which is in
// words and not records, would be out of date.
SndPatch *SndTestPatch::Asset()
{
    m_patch.name = m_name.c_str();
    m_patch.elementCount = static_cast<uint32_t>(m_elements.size());
    m_patch.elements = m_elements.data();
    return &m_patch;
}
