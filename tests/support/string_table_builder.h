#pragma once
// Builds a string table in memory from rows of cells, hashed and indexed as a loaded table is.
#include <string>
#include <vector>

#include "universal/com_stringtable.h"

class StringTableBuilder {
public:
    // Rows shorter than the widest one are padded with empty cells.
    StringTableBuilder(const std::string &name, const std::vector<std::vector<std::string>> &rows);
    StringTableBuilder(const StringTableBuilder &) = delete;
    StringTableBuilder &operator=(const StringTableBuilder &) = delete;

    StringTable *Table() { return &m_table; }
    // Links the table into the asset registry, where fast-file lookups find it by name.
    void Link();

private:
    std::string m_name;
    std::vector<std::string> m_texts;
    std::vector<StringTableCell> m_cells;
    std::vector<int16_t> m_cellIndex;
    StringTable m_table;
};

// Empties the asset registry and the string tables' caches of names and core tables.
void StringTableTest_ForgetTables();
