#pragma once
// A string table given as CSV text, registered as a fast-file asset ("useFastFile" on) while the
// object lives. Destroying one forgets every registered table.
#include <memory>
#include <string>
#include <vector>

#include "support/string_table_builder.h"

// Rows of cells: lines split at '\n', cells at ','; no quoting.
std::vector<std::vector<std::string>> CsvRows(const std::string &csv);

class CsvStringTable {
public:
    CsvStringTable(const std::string &name, const std::string &csv);
    ~CsvStringTable();
    CsvStringTable(const CsvStringTable &) = delete;
    CsvStringTable &operator=(const CsvStringTable &) = delete;
    StringTable *Table() { return m_builder->Table(); }

private:
    std::unique_ptr<StringTableBuilder> m_builder;
};
