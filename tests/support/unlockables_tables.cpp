/*
 * Turns typed rows into rows of text cells and links them as string tables under the names the
 * game looks up. Every member ends in Table, which keeps the builder it links; the free functions
 * only shape cells and can be used without linking anything.
 */
#include "support/unlockables_tables.h"

#include <sstream>

#include "qcommon/dvar.h"

// The builders are held by pointer, so they keep their addresses when the vector grows and links
// made earlier stay valid.
void UnlockablesTables::Table(const std::string &name, const std::vector<std::vector<std::string>> &rows)
{
    m_tables.push_back(std::make_unique<StringTableBuilder>(name, rows));
    m_tables.back()->Link();
}

void UnlockablesTables::Stats(const std::vector<StatsItemRow> &items, const std::string &name)
{
    Table(name, UnlockablesTables_StatsRows(items));
}

std::vector<std::vector<std::string>> UnlockablesTables_StatsRows(const std::vector<StatsItemRow> &items)
{
    std::vector<std::vector<std::string>> rows;
    for (const StatsItemRow &item : items) {
        // Each row has 19 cells; columns 7, 15, 16 and 18 are not set here and stay empty.
        std::vector<std::string> cells(19);
        cells[0] = std::to_string(item.number);
        cells[1] = "item";
        cells[2] = item.group;
        cells[3] = item.name;
        cells[4] = item.reference;
        cells[5] = std::to_string(item.count);
        // The name "m4" gives "image_m4"; an item without a name gets no image.
        cells[6] = item.name.empty() ? "" : "image_" + item.name;
        cells[8] = item.attachments;
        cells[9] = std::to_string(item.sortKey);
        cells[10] = std::to_string(item.unlockLevel);
        cells[11] = item.defaultClasses;
        cells[12] = std::to_string(item.allocation);
        cells[13] = item.slot;
        cells[14] = std::to_string(item.unlockPLevel);
        cells[17] = std::to_string(item.cost);
        rows.push_back(cells);
    }
    return rows;
}

void UnlockablesTables::UnlockMapping(const std::vector<std::vector<std::string>> &rows)
{
    Table("mp/unlockmapping.csv", rows);
}

void UnlockablesTables::Attachments(const std::vector<AttachmentTableRow> &rows)
{
    Table("mp/attachmenttable.csv", UnlockablesTables_AttachmentRows(rows));
}

std::vector<std::vector<std::string>> UnlockablesTables_AttachmentRows(const std::vector<AttachmentTableRow> &rows)
{
    std::vector<std::vector<std::string>> cells;
    // Goes through the weapon writer's CSV text, so both give the same cells. Splitting at commas
    // keeps an empty cell in the middle but drops one at the end: "a,,b" gives three cells, "a,b,"
    // two.
    std::istringstream text(WeaponDef_AttachmentTableCsv(rows));
    for (std::string line; std::getline(text, line);) {
        std::vector<std::string> row;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            row.push_back(cell);
        cells.push_back(row);
    }
    return cells;
}

void UnlockablesTables::GunLevels(const std::vector<std::vector<std::string>> &rows)
{
    Table("mp/gunlevels.csv", rows);
}

void UnlockablesTables::ClanTagFeatures(const std::vector<std::vector<std::string>> &rows)
{
    Table("mp/clantagfeatures.csv", rows);
}

std::vector<std::vector<std::string>> UnlockablesTables_CsvRows(const std::string &text, size_t maxRows,
                                                                size_t maxCells)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    // The limit is tested after the read: with maxRows 2 a third line is read and then dropped.
    // Cells work the same way.
    for (std::string line; std::getline(lines, line) && rows.size() < maxRows;) {
        std::vector<std::string> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',') && row.size() < maxCells;)
            row.push_back(cell.c_str());
        rows.push_back(row);
    }
    return rows;
}

void UnlockablesTables_UseFastFiles()
{
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    if (!useFastFile)
        useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "Enables loading data from fast files.");
    // Set in either case, since a dvar that already existed may be off.
    Dvar_SetBool(useFastFile, true);
}
