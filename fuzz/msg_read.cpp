// Every MSG_Read* over a received message: the input's first part picks the readers and their
// widths in turn, the second part is the message, an optional third part its split tail.
#include "fuzz_harness.h"

#include "qcommon/msg.h"
#include "support/engine_env.h"

// Runs a small script of read calls over a message. Fuzz_One takes the first input part as pairs
// of bytes, a reader and its parameter, and Fuzz_ReadOne turns each pair into one call on the same
// msg_t, so every read starts where the last one stopped. The seeds pair written values with the
// script that reads them back in order.
void Fuzz_Init()
{
    EngineEnv_InitMessages();
}

// One reader with the width or key a caller passes; p is a byte of the op list.
static void Fuzz_ReadOne(msg_t *msg, int op, int p)
{
    // The largest parameter, 255, asks for 1 + 255 * 4 = 1021 characters, which still fits.
    char text[1024];
    // The parameter is one byte, so a data read asks for at most 255 bytes.
    uint8_t data[256];
    const int n = p % 32;
    // Gives widths of 1 to 31, never zero: p = 33 gives 1 + 33 % 31 = 3, while n becomes 1.
    const int bits = 1 + p % 31;
    switch (op) {
    case 0: MSG_ReadBit(msg); break;
    // Widths run from 0 to 32, so the empty read is included.
    case 1: MSG_ReadBits(msg, p % 33); break;
    case 2: MSG_ReadBits64(msg, 1 + p % 64); break;
    case 3: MSG_ReadByte(msg); break;
    case 4: MSG_ReadShort(msg); break;
    case 5: MSG_ReadLong(msg); break;
    case 6: MSG_ReadInt64(msg); break;
    case 7: MSG_ReadFloat(msg); break;
    case 8: MSG_ReadData(msg, data, p); break;
    case 9: MSG_ReadString(msg, text, 1 + p * 4); break;
    case 10: MSG_ReadStringLine(msg, text, 1 + p * 4); break;
    case 11: MSG_ReadBigString(msg); break;
    case 12: MSG_ReadAngleBits(msg, bits); break;
    case 13: MSG_ReadAngle16(msg); break;
    case 14: MSG_ReadQuantizedFloat(msg, -1000.0f, 1000.0f, bits); break;
    case 15: MSG_ReadGamma(msg); break;
    case 16: MSG_ReadSignedGamma(msg); break;
    case 17: MSG_ReadNonZeroGamma(msg); break;
    case 18: MSG_ReadSignedGammaBits(msg, n); break;
    case 19: MSG_ReadNonZeroGammaBits(msg, n); break;
    case 20: MSG_ReadRice(msg, n); break;
    case 21: MSG_ReadKeyedDeltaBits(msg, p * 0x01010101, p, p % 33); break;
    case 22: MSG_ReadKeyedBits(msg, p * 0x01010101, p % 33); break;
    case 23: MSG_ReadKeyedDeltaByte(msg, p, p); break;
    case 24: MSG_ReadKeyedDeltaShort(msg, p * 0x0101, p); break;
    case 25: MSG_ReadDeltaTime(msg, p * 1000); break;
    case 26: MSG_ReadEvent(msg); break;
    case 27: MSG_ReadEventParm(msg); break;
    // Reached by op 28 alone, as the caller reduces the op modulo 29.
    default: MSG_ReadAlign(msg); break;
    }
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2 || parts[1].empty())
        return;
    const FuzzBytes &ops = parts[0];
    msg_t msg;
    // An empty third part counts as absent, and the message is then opened whole.
    if (parts.size() > 2 && !parts[2].empty())
        MSG_InitReadOnlySplit(&msg, parts[1].data(), static_cast<int>(parts[1].size()), parts[2].data(),
                              static_cast<int>(parts[2].size()));
    else
        MSG_InitReadOnly(&msg, parts[1].data(), static_cast<int>(parts[1].size()));
    MSG_BeginReading(&msg);
    // An odd byte at the end has no parameter and is ignored. The pair 32, 5 gives op 32 % 29 = 3,
    // MSG_ReadByte.
    for (size_t i = 0; i + 1 < ops.size() && !msg.overflowed; i += 2)
        Fuzz_ReadOne(&msg, ops[i] % 29, ops[i + 1]);
}

// Messages written with the writers, read back with the matching readers.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    uint8_t buffer[512];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteByte(&msg, 7);
    MSG_WriteShort(&msg, -2);
    MSG_WriteLong(&msg, 123456);
    MSG_WriteString(&msg, "connect \"\\name\\fuzz\"");
    MSG_WriteBits(&msg, 5, 3);
    MSG_WriteGamma(&msg, 300);
    MSG_WriteSignedGamma(&msg, -17);
    MSG_WriteRice(&msg, 40, 3);
    MSG_WriteAngle16(&msg, 90.0f);
    MSG_WriteInt64(&msg, 0x123456789ABCll);
    // The pairs follow the order of the writes above and must change with them: 9, 255 reads the
    // string, 1, 3 the three-bit value and 20, 3 the Rice value with its parameter 3.
    const FuzzBytes ops = {3, 0, 4, 0, 5, 0, 9, 255, 1, 3, 15, 0, 16, 0, 20, 3, 13, 0, 6, 0};
    seeds.push_back(Fuzz_Join({ops, FuzzBytes(buffer, buffer + msg.cursize)}));
    // The same message cut after its sixth byte, which sends it through MSG_InitReadOnlySplit.
    seeds.push_back(Fuzz_Join({ops, FuzzBytes(buffer, buffer + 6), FuzzBytes(buffer + 6, buffer + msg.cursize)}));
    return seeds;
}
