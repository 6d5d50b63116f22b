#pragma once
// Writes zip packs (".xqd") for the file-system tests, and damages them the ways a hostile or
// broken pack would be.
#include <cstdint>
#include <string>
#include <vector>

struct ZipWriterEntry {
    std::string name;
    std::string data;
    bool compress = true;
};

// Writes the entries in order; false when the file cannot be written.
bool ZipWriter_Write(const std::string &path, const std::vector<ZipWriterEntry> &entries);

// Each of these rewrites a pack written above; false when it does not look like one.
// The end record claims count entries (both of its 16-bit counts).
bool ZipWriter_SetEntryCount(const std::string &path, uint16_t count);
// A 64-bit end record and its locator go in front of the end record, claiming count entries.
bool ZipWriter_SetZip64EntryCount(const std::string &path, uint64_t count);
// The last header of the central directory is cut out; the counts stay.
bool ZipWriter_DropLastDirectoryEntry(const std::string &path);
// The stored bytes of entry index (in order of writing) are overwritten with 0xFF.
bool ZipWriter_DamageEntryData(const std::string &path, int index);
