#pragma once
// Writers of the string tables the unlockables and factions read, linked into the asset registry
// as fast files give them: the stats table's item rows, the unlock mapping, the faction and maps
// tables, the attachment table's rows, the gun levels and the clan tag features.
#include <memory>
#include <string>
#include <vector>

#include "support/string_table_builder.h"
#include "support/weapon_def_writer.h"

// One item of "mp/statstable.csv"; cells left empty read as 0.
struct StatsItemRow {
    int number;
    std::string name;
    std::string reference;
    std::string group;
    std::string slot;
    std::string attachments;
    std::string defaultClasses;
    int cost = 0;
    int unlockLevel = 0;
    int unlockPLevel = 0;
    int allocation = 1;
    int count = 0;
    int sortKey = 0;
};

class UnlockablesTables {
public:
    // Links every table given; the registry keeps pointers into this object until it is forgotten.
    void Stats(const std::vector<StatsItemRow> &items, const std::string &name = "mp/statstable.csv");
    // Rows of "mp/unlockmapping.csv": pool number, group names, pool name, string key.
    void UnlockMapping(const std::vector<std::vector<std::string>> &rows);
    void Attachments(const std::vector<AttachmentTableRow> &rows);
    // Rows of "mp/gunlevels.csv": level, XP, item reference, attachment, second value.
    void GunLevels(const std::vector<std::vector<std::string>> &rows);
    // Rows of "mp/clantagfeatures.csv": feature number, name, rank, prestige level, cost.
    void ClanTagFeatures(const std::vector<std::vector<std::string>> &rows);
    void Table(const std::string &name, const std::vector<std::vector<std::string>> &rows);

private:
    std::vector<std::unique_ptr<StringTableBuilder>> m_tables;
};

// The cells of the stats table's item rows and of the attachment table's rows, as Stats and
// Attachments link them.
std::vector<std::vector<std::string>> UnlockablesTables_StatsRows(const std::vector<StatsItemRow> &items);
std::vector<std::vector<std::string>> UnlockablesTables_AttachmentRows(const std::vector<AttachmentTableRow> &rows);

// Comma-separated rows of text: at most maxRows rows of maxCells cells (a NUL ends a cell).
std::vector<std::vector<std::string>> UnlockablesTables_CsvRows(const std::string &text, size_t maxRows,
                                                                size_t maxCells);
// Registers "useFastFile" when needed and turns it on: the unlockables read tables only then.
void UnlockablesTables_UseFastFiles();
