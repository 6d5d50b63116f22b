#pragma once
// Shared by the delta-coding tests: a message pair over one buffer, bit-pattern reads and
// ad-hoc fields.
#include <cstdint>
#include <cstring>
#include <string>

#include "qcommon/msg.h"
#include "qcommon/msg_netfields.h"
#include "qcommon/netproto_test_support.h"

// A writer and, after StartReading, a reader of what it wrote.
class NetFieldsMessage {
public:
    NetFieldsMessage()
    {
        NetProtoTest_Init();
        memset(buffer, 0, sizeof(buffer));
        MSG_Init(&out, buffer, sizeof(buffer));
    }
    void Restart()
    {
        memset(buffer, 0, sizeof(buffer));
        MSG_Init(&out, buffer, sizeof(buffer));
    }
    msg_t *StartReading()
    {
        MSG_InitReadOnly(&in, buffer, out.cursize);
        MSG_BeginReading(&in);
        in.lastEntityRef = out.lastEntityRef;
        return &in;
    }
    int Bits() const { return MSG_GetUsedBitCount(&out); }
    // The next n bits of the read view as '0'/'1' characters.
    std::string ReadPattern(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += MSG_ReadBit(&in) == 1 ? '1' : '0';
        return s;
    }

    uint8_t buffer[65536];
    msg_t out;
    msg_t in;
};

inline NetField NetFieldsTestField(const char *name, int offset, int size, int bits, int hints = 0)
{
    return NetField{name, offset, size, bits, hints, "", ""};
}

// Runs a value through its field's coder against a zero base until it comes back unchanged, so
// that a random value is one the wire carries exactly. False when there is no fixed point.
inline bool NetFieldsTest_Canonicalise(const NetField *field, uint8_t *value, int time)
{
    static NetFieldsMessage scratch;
    static const uint8_t zero[8] = {};
    // A value in the zero base's quantum warns.
    NetPrintCapture quiet;
    NetField at = *field;
    at.offset = 0;
    for (int pass = 0; pass < 4; ++pass) {
        scratch.Restart();
        SnapshotWriteInfo info = {};
        MSG_WriteDeltaField(&info, &scratch.out, time, &at, zero, value);
        uint8_t copy[8] = {};
        scratch.StartReading();
        MSG_ReadDeltaField(&scratch.in, time, zero, copy, &at, false, false);
        const bool same = memcmp(copy, value, field->size) == 0;
        memcpy(value, copy, field->size);
        if (same)
            return true;
    }
    return false;
}
