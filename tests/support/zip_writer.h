#pragma once
// Writes zip packs (".xqd") for the file-system tests.
#include <string>
#include <vector>

struct ZipWriterEntry {
    std::string name;
    std::string data;
    bool compress = true;
};

// Writes the entries in order; false when the file cannot be written.
bool ZipWriter_Write(const std::string &path, const std::vector<ZipWriterEntry> &entries);
