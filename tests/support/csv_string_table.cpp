/*
 * Turns CSV text into rows of cells and registers them as a string table asset for the lifetime of
 * an object.
 */
#include "support/csv_string_table.h"

#include "support/loc_test_support.h"

std::vector<std::vector<std::string>> CsvRows(const std::string &csv)
{
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    // A final newline adds no row, but an empty line in between gives a row with one empty cell:
    // "a,\n\nb" becomes {"a", ""}, {""}, {"b"}.
    while (start < csv.size()) {
        size_t end = csv.find('\n', start);
        if (end == std::string::npos)
            end = csv.size();
        const std::string line = csv.substr(start, end - start);
        std::vector<std::string> cells;
        size_t cellStart = 0;
        for (;;) {
            const size_t comma = line.find(',', cellStart);
            cells.push_back(line.substr(cellStart, comma == std::string::npos ? std::string::npos : comma - cellStart));
            if (comma == std::string::npos)
                break;
            cellStart = comma + 1;
        }
        rows.push_back(cells);
        start = end + 1;
    }
    return rows;
}

CsvStringTable::CsvStringTable(const std::string &name, const std::string &csv)
    : m_builder(std::make_unique<StringTableBuilder>(name, CsvRows(csv)))
{
    // Fast files are switched on before the table is linked.
    LocTest_SetFastFiles(true);
    m_builder->Link();
}

CsvStringTable::~CsvStringTable()
{
    // Runs before m_builder is destroyed, so the registered tables are forgotten while their
    // storage still exists.
    StringTableTest_ForgetTables();
}
