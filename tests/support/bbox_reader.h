#pragma once
// A reader of the telemetry recorder's "BBOX" streams, written from the stream layout: the
// 24-byte header, the predictor-coded data, definitions and events with their typed values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BboxValue {
    uint8_t type = 0;
    int64_t i = 0;    // signed kinds
    uint64_t u = 0;   // unsigned kinds
    double f = 0.0;   // floats
    std::string s;    // strings
    bool sentWhole = false; // a string sent with its text, not as its cache slot
    std::vector<uint8_t> raw; // the value's bytes as coded
};

struct BboxDefinition {
    int id = -1;
    std::string name;
    std::vector<uint8_t> types;
    std::vector<uint32_t> keyHashes;
};

struct BboxEvent {
    int definitionId = -1;
    int controller = 0;
    uint32_t deltaMs = 0;
    std::vector<BboxValue> values;
};

struct BboxStream {
    bool ok = false;
    std::string error;
    // An overflowed stream may end inside its last item: the items before it are read.
    bool truncated = false;
    uint32_t magicWord = 0;
    uint32_t startTime = 0;
    uint32_t endTime = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> decoded; // the data after the header, predictor removed
    std::vector<BboxDefinition> definitions; // in the order they appear
    std::vector<BboxEvent> events;

    const BboxDefinition *Definition(int id) const;
    // The events of the definitions with that name, in order.
    std::vector<const BboxEvent *> EventsNamed(const std::string &name) const;
};

// Undoes the predictor: a flag byte per group of eight, most significant bit first, a set bit
// meaning the byte the table predicts.
std::vector<uint8_t> Bbox_DecodePredictor(const uint8_t *data, size_t size);
BboxStream Bbox_Read(const uint8_t *data, size_t size);
// djb2 over signed chars, as the recorder hashes keys and strings.
uint32_t Bbox_Hash(const std::string &text);
