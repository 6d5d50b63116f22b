// The output layer on the device-less engine and on engines listing test devices: the device
// list and its dvars, the mastering and source voices, restart and the no-sound switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qcommon/dvar.h"
#include "sound/sd_driver_local.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "win32/win_main.h"

namespace {

class SdOutputTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SD_OutputForgetDevices();
        g_xaudio2DeviceCount = 0;
        m_comInits = g_xaudio2ComInits;
    }
    void TearDown() override
    {
        SD_OutputShutdown(false);
        EXPECT_EQ(0, g_xaudio2Engines);
        EXPECT_EQ(0, g_xaudio2MasteringVoice.alive);
        EXPECT_EQ(0, g_xaudio2SourceVoice.alive);
        g_xaudio2DeviceCount = 0;
        SD_OutputForgetDevices();
        sys_noSound = false;
        EngineTest::TearDown();
    }
    // The dvars live for the process, registered once with the machine's defaults; a test's
    // machine brings its own, so the earlier registration takes them first. Every test keeps the
    // default device in slot 0, as the device list's enum cannot change its domain.
    static void ExpectDefaults(bool canSwitch)
    {
        DvarValue value{};
        value.enabled = canSwitch;
        TakeDefault("sd_can_switch_device", value);
    }
    static void TakeDefault(const char *name, DvarValue value)
    {
        dvar_t *dvar = const_cast<dvar_t *>(Dvar_FindByName(name));
        if (!dvar)
            return;
        dvar->flags |= DVAR_CHANGEABLE_RESET;
        Dvar_ChangeResetValue(dvar, value);
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
    }
    // The machine's audio devices, as the layer's table holds them.
    void SetDevices(const std::vector<XAudio2Device> &devices)
    {
        ASSERT_LE(devices.size(), static_cast<size_t>(XAUDIO2_DEVICE_TABLE_SIZE));
        std::copy(devices.begin(), devices.end(), g_xaudio2Devices);
        g_xaudio2DeviceCount = static_cast<int>(devices.size());
        ExpectDefaults(!devices.empty());
    }
    static int IntDvar(const char *name)
    {
        const dvar_t *dvar = Dvar_FindByName(name);
        EXPECT_NE(nullptr, dvar) << name;
        return dvar ? Dvar_GetInt(dvar) : -1;
    }
    int m_comInits = 0;
};

TEST_F(SdOutputTest, WithoutADeviceTheOutputFailsQuietlyAndARestartFailsAgain)
{
    EngineAssertCapture asserts;
    EnginePrintCapture prints;
    ExpectDefaults(false);
    SD_OutputStart(false);
    EXPECT_EQ(-1, g_sd.output.outputStatus);
    EXPECT_EQ(0, IntDvar("sd_xa2_num_devices"));
    EXPECT_NE(nullptr, Dvar_FindByName("sd_xa2_device_guid"));
    EXPECT_NE(nullptr, Dvar_FindByName("sd_xa2_device_name"));
    EXPECT_FALSE(Dvar_GetBool(Dvar_FindByName("sd_can_switch_device")));
    EXPECT_EQ(nullptr, g_sd.output.xa2);
    EXPECT_NE(nullptr, g_sd.output.bufferReadyEvent);
    SD_RestartOutput();
    EXPECT_EQ(-1, g_sd.output.outputStatus);
    EXPECT_EQ(nullptr, g_sd.output.sourceVoice);
    EXPECT_EQ(0, asserts.Count());
    EXPECT_EQ("", prints.Text());
}

TEST_F(SdOutputTest, TheListTakesTheFirstSixteenIndexesAndNeverAMonoDevice)
{
    std::vector<std::u16string> names;
    std::vector<XAudio2Device> devices;
    names.reserve(20);
    for (int i = 0; i < 20; ++i)
        names.push_back(u"Speakers " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    for (int i = 0; i < 20; ++i)
        devices.push_back({u"{0.0.0.00000000}.{5A508685-A254-4FBA-9B82-9A24B00306AF}", names[i].c_str(), 2, 48000,
                           NotDefaultDevice, false});
    devices[1].channels = 1;     // mono: never listed
    devices[3].refuses48k = true; // listed: its own rate works
    devices[3].sampleRate = 44100;
    devices[0].role = GlobalDefaultDevice;
    devices[5].name = u"Kopfh\u00f6rer \U0001F3A7";
    SetDevices(devices);
    SD_OutputStart(false);
    EXPECT_EQ(0, g_sd.output.outputStatus);
    ASSERT_EQ(15, IntDvar("sd_xa2_num_devices")); // indexes 0 to 15 less the mono one
    EXPECT_EQ(0, SD_OutputDeviceIndex(0));
    EXPECT_EQ(2, SD_OutputDeviceIndex(1));
    EXPECT_EQ(3, SD_OutputDeviceIndex(2));
    EXPECT_EQ(15, SD_OutputDeviceIndex(14));
    EXPECT_EQ(0, IntDvar("sd_xa2_device_guid")); // the global default's slot
    EXPECT_EQ(0, IntDvar("sd_xa2_device_name"));
    EXPECT_STREQ("{5A508685-A254-4FBA-9B82-9A24B00306AF}", SD_OutputDeviceGuid(0));
    EXPECT_STREQ("Kopfh\xC3\xB6rer \xF0\x9F\x8E\xA7", SD_OutputDeviceName(4));
    EXPECT_TRUE(Dvar_GetBool(Dvar_FindByName("sd_can_switch_device")));
    EXPECT_EQ(0, g_sd.output.deviceIndex);
    // A stereo device gets a 6-channel mastering voice and no matrix.
    EXPECT_EQ(6u, g_xaudio2MasteringVoice.inputChannels);
    EXPECT_FALSE(g_xaudio2SourceVoice.matrixSet);
    EXPECT_NE(nullptr, g_sd.output.sourceVoice);
}

TEST_F(SdOutputTest, AnEightChannelDeviceCopiesTheBackChannelsToTheSides)
{
    SetDevices({{u"{DB05EA35-0329-4D4B-A53A-6DEAD03D3852}", u"7.1", 8, 48000, GlobalDefaultDevice, false}});
    SD_OutputStart(false);
    ASSERT_EQ(0, g_sd.output.outputStatus);
    EXPECT_EQ(8u, g_xaudio2MasteringVoice.inputChannels);
    ASSERT_TRUE(g_xaudio2SourceVoice.matrixSet);
    float expected[48] = {};
    for (int s = 0; s < 6; ++s)
        expected[s * 6 + s] = 1.0f;
    expected[6 * 6 + 4] = expected[7 * 6 + 5] = 1.0f;
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(expected[i], g_xaudio2SourceVoice.outputMatrix[i]) << i;
    // A restart opens the preferred device again without listing anew.
    SD_RestartOutput();
    EXPECT_EQ(0, g_sd.output.outputStatus);
    EXPECT_EQ(1, IntDvar("sd_xa2_num_devices"));
}

TEST_F(SdOutputTest, TheNoSoundSwitchListsTheDevicesButNeverOpens)
{
    SetDevices({{u"{DB05EA35-0329-4D4B-A53A-6DEAD03D3852}", u"out", 2, 48000, GlobalDefaultDevice, false}});
    sys_noSound = true;
    SD_OutputStart(false);
    EXPECT_EQ(-1, g_sd.output.outputStatus);
    EXPECT_EQ(1, IntDvar("sd_xa2_num_devices"));
    EXPECT_EQ(nullptr, g_sd.output.sourceVoice);
}

} // namespace
