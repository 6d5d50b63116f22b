#pragma once
// The compressed form in which a client uploads its stats blob: a raw deflate stream (window
// bits -13), as the server's stats reader inflates it.
#include <cstdint>
#include <vector>

std::vector<uint8_t> StatsUpload_Deflate(const std::vector<uint8_t> &blob);
