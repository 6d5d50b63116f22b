#pragma once
// Writer of saved anim trees, the stream a tree's playing state is restored from: one record per
// playing info (anim index, notify fields, an optional notify name, the 32-byte state), parents
// before their children, ended by the anim index 0xFFFF. End() is left to the caller so that a
// test can cut the stream short or append bytes of its own.
#include <cstdint>
#include <optional>
#include <string>

#include "support/xmodel_writer.h"

struct XAnimSavedRecord {
    uint16_t animIndex = 0;
    int16_t notifyIndex = -1;
    uint16_t notifyChild = 0;
    uint16_t notifyType = 0;
    std::optional<std::string> notifyName = std::nullopt;
    bool nameTerminated = true;
    float currentAnimTime = 0.0f;
    float oldTime = 0.0f;
    int16_t cycleCount = 0;
    int16_t oldCycleCount = 0;
    float goalTime = 0.0f;
    float goalWeight = 1.0f;
    float weight = 1.0f;
    float rate = 1.0f;
    uint8_t instantWeightChange = 0;
};

class XAnimTreeWriter {
public:
    XAnimTreeWriter &Record(const XAnimSavedRecord &record);
    XAnimTreeWriter &End();
    XAnimTreeWriter &Raw(const std::string &bytes);
    const std::string &Bytes() const { return m_out.Bytes(); }

private:
    XModelBytes m_out;
};
