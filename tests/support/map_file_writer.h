#pragma once
// Linker .map files as the assertion reports read them, written from their layout: the load
// address, the segments, the public and static symbols and the line-number sections. Addresses
// are relative to the module's image base; segment 1 starts 0x1000 above it.
#include <cstdint>
#include <string>
#include <vector>

struct MapFixtureSymbol {
    std::string name;
    uint32_t rva;
    std::string object;
};

struct MapFixtureLines {
    std::string header; // "obj(path)" as the section header names it
    std::vector<std::pair<int, uint32_t>> lines; // (line, rva), four to a text line
};

struct MapFixture {
    uint32_t preferredBase = 0x00400000;
    uint32_t codeLength = 0x10000000;
    std::vector<std::string> extraSegmentLines; // appended as they are, after segment 1
    std::vector<MapFixtureSymbol> publics;
    std::vector<MapFixtureSymbol> statics; // the section is left out when empty
    std::vector<MapFixtureLines> lineSections;
    bool crlf = true;
};

std::string MapFixture_Text(const MapFixture &fixture);
// Replaces the first occurrence of from (which must be there) in text.
std::string MapFixture_Replace(std::string text, const std::string &from, const std::string &to);
