#pragma once
// Writes pack files as the stream reads them: a 16,384-byte directory of {hash, offset in
// 4,096-byte units, size, unused} entries ended by a zero hash, then each entry's bytes at its
// 4,096-byte aligned offset.
#include <string>
#include <vector>

struct StreamPackWriterEntry {
    std::string name; // hashed with Com_HashPackName
    std::string data;
};

std::string StreamPack_Build(const std::vector<StreamPackWriterEntry> &entries);
