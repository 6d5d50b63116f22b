/*
 * Flattens rows of text into one row-major array of hashed cells plus a sorted index, and lends
 * that table to the asset registry. The table holds pointers into the builder's own vectors, so
 * the builder must outlive any use of a linked table.
 */
#include "support/string_table_builder.h"

#include <algorithm>

#include "database/db_registry.h"
#include "support/asset_registry_reset.h"
#include "universal/physicalmemory.h"
#include "win32/win_critsect.h"

StringTableBuilder::StringTableBuilder(const std::string &name, const std::vector<std::vector<std::string>> &rows)
    : m_name(name)
{
    size_t columns = 0;
    for (const auto &row : rows)
        columns = std::max(columns, row.size());
    m_texts.reserve(rows.size() * columns);
    for (const auto &row : rows) {
        for (size_t column = 0; column < columns; ++column)
            m_texts.push_back(column < row.size() ? row[column] : std::string());
    }
    // Cells keep pointers into the strings, so this waits until m_texts is complete; growing it
    // later could move the characters.
    for (const std::string &text : m_texts)
        m_cells.push_back({text.c_str(), StringTable_HashString(text.c_str())});
    // The index starts as 0, 1, 2 and so on, one number per cell, before sorting reorders it.
    for (size_t i = 0; i < m_cells.size(); ++i)
        m_cellIndex.push_back(static_cast<int16_t>(i));
    m_table.name = m_name.c_str();
    m_table.columnCount = static_cast<int32_t>(columns);
    m_table.rowCount = static_cast<int32_t>(rows.size());
    m_table.values = m_cells.data();
    m_table.cellIndex = m_cellIndex.data();
    StringTable_SortCellIndex(&m_table);
}

void StringTableBuilder::Link()
{
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_STRINGTABLE;
    entry.asset.header.stringTable = &m_table;
    entry.zoneIndex = 1;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkXAssetEntry(&entry, 0);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

void StringTableTest_ForgetTables()
{
    // The registry takes its fast-file patch region from physical memory.
    if (!g_physicalMemory.buf)
        PMem_Init();
    AssetRegistryTest_Reset();
    StringTable_ClearCache();
}
