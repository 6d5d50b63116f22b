// The game-type settings block as a client, a lobby member or a demo reads it from a message: a
// 16-bit compressed size and the raw-deflated settings buffer, over the test definition of the
// settings. Each input starts from empty settings.
#include "fuzz_harness.h"

#include <cstring>

#include "qcommon/com_gametype_settings.h"
#include "qcommon/msg.h"
#include "support/gametype_settings_ddl.h"

void Fuzz_Init()
{
    GametypeSettingsTest_Install();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    GametypeSettingsTest_Reset();
    msg_t msg;
    std::memset(&msg, 0, sizeof(msg));
    MSG_InitReadOnly(&msg, const_cast<uint8_t *>(input), static_cast<int>(size));
    Com_GametypeSettings_ReadFromMsg(&msg);
}

static FuzzBytes Fuzz_WrittenSettings()
{
    FuzzBytes data(8192);
    msg_t msg;
    std::memset(&msg, 0, sizeof(msg));
    MSG_Init(&msg, data.data(), static_cast<int>(data.size()));
    Com_GametypeSettings_WriteToMsg(&msg);
    data.resize(msg.cursize);
    return data;
}

// Empty settings, and settings with integer, fixed-point and float values.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    GametypeSettingsTest_Reset();
    std::vector<FuzzBytes> seeds = {Fuzz_WrittenSettings()};
    Com_GametypeSettings_SetValueByName("teamCount", 4);
    Com_GametypeSettings_SetValueByName("maxAllocation", 10);
    Com_GametypeSettings_SetFloatByName("timeLimit", 2.5f);
    Com_GametypeSettings_SetFloatByName("scoreScale", 1.5f);
    seeds.push_back(Fuzz_WrittenSettings());
    GametypeSettingsTest_Reset();
    return seeds;
}
