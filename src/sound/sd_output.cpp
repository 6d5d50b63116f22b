// The output layer: device list into dvars, the engine, the mastering voice and the mixer's
// source voice, the engine's and the voice's callbacks, and the restart. Start, restart and
// shutdown run on the sound worker; the callbacks on the engine's thread.
#include "sound/sd_output.h"

#include "qcommon/dvar.h"
#include "sound/sd_driver_local.h"
#include "sound/snd_queue.h"
#include "universal/assertive.h"
#include "win32/win_main.h"

#include <algorithm>
#include <cstring>

// Finds the XAudio2 devices that accept a mastering voice, opens an engine on the preferred one
// and builds the voice pair that plays the mixer's six-channel float sound. SD_OutputStart goes
// through SD_XA2Init, which enumerates, creates the engine and picks the device, and then through
// SD_CreateVoices; a failure in SD_XA2Init leaves outputStatus at -1. The device tables are
// indexed by slot, the position among the accepted devices, which can differ from the engine's own
// device index. Engine, voices, event and lock sit in g_sd.output, shared with the callbacks. A
// restart tears down and starts again under restartLock, keeping the event and a non-empty device
// list.
constexpr uint32_t SD_XA2_MAX_MASTER_CHANNELS = 8;
constexpr uint32_t SD_XA2_DEFAULT = 0;
constexpr uint32_t SD_XA2_RATE = SD_SAMPLE_RATE;

static char s_deviceNames[SD_XA2_MAX_DEVICES][SD_XA2_TEXT_BYTES];
static char s_deviceGuids[SD_XA2_MAX_DEVICES][SD_XA2_TEXT_BYTES];
static int s_deviceIndexes[SD_XA2_MAX_DEVICES];
// One entry longer than the device limit, so that a full list of 16 still ends in a null pointer
// for the enum dvars.
static const char *s_deviceNameList[SD_XA2_MAX_DEVICES + 1];
static const char *s_deviceGuidList[SD_XA2_MAX_DEVICES + 1];

static const dvar_t *sd_xa2_num_devices;
static const dvar_t *sd_xa2_device_guid;
static const dvar_t *sd_xa2_device_name;
static const dvar_t *sd_can_switch_device;

namespace {

class sd_xa2_callback final : public IXAudio2VoiceCallback {
public:
    void OnVoiceProcessingPassStart(uint32_t) override {}
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override {}
    void OnBufferStart(void *) override {}
    void OnBufferEnd(void *) override
    {
        // The count drops before the event is set, so a mixer woken by it already sees the buffer
        // as played.
        g_sd.output.flyingBuffers.fetch_sub(1);
        SD_SignalBufferReady();
    }
    void OnLoopEnd(void *) override {}
    void OnVoiceError(void *, HRESULT) override {}
};

class SD_XAudio2Callbacks final : public IXAudio2EngineCallback {
public:
    void OnProcessingPassStart() override {}
    void OnProcessingPassEnd() override {}
    // XAudio2 does not allow an engine to be released from inside its own callback, so the error
    // is passed on as a driver restart instead of calling SD_RestartOutput here.
    void OnCriticalError(HRESULT) override { SND_RestartDriver(); }
};

// XAudio2 keeps plain pointers to the callback objects; static storage lets them outlive every
// engine and voice made here.
sd_xa2_callback s_voiceCallback;
SD_XAudio2Callbacks s_engineCallback;

} // namespace

// The lock is recursive: the thread that holds it can enter again, and each scope releases one
// level.
SD_RestartLockScope::SD_RestartLockScope()
{
    RecursiveSpinLock_Enter(&g_sd.output.restartLock);
}

SD_RestartLockScope::~SD_RestartLockScope()
{
    phys_recursive_lock_release(&g_sd.output.restartLock);
}

void SD_SignalBufferReady()
{
    // Without an event there is nobody to wake, so a call before the first start does nothing.
    if (g_sd.output.bufferReadyEvent)
        Sys_SetEvent(g_sd.output.bufferReadyEvent);
}

// ---------------------------------------------------------------------------------------------
// Devices
// ---------------------------------------------------------------------------------------------

// UTF-8 of a 16-bit text (surrogate pairs joined, a lone surrogate becomes U+FFFD), cut at a whole
// character so that it fits with its terminator.
static void SD_Utf8FromUtf16(const char16_t *text, int units, char *out, int outSize)
{
    int n = 0;
    for (int i = 0; i < units && text[i]; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half of the pair carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            // The low half is already used; without this step it would come round again as a lone
            // surrogate.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        char bytes[4];
        int length;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            length = 1;
        } else if (c < 0x800) {
            // The shift binds tighter than the OR. U+00E9 becomes 0xC0 | 3 = C3, then 0x80 | 0x29
            // = A9.
            bytes[0] = static_cast<char>(0xC0 | c >> 6);
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            length = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | c >> 12);
            bytes[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            length = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | c >> 18);
            bytes[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
            length = 4;
        }
        // Equality stops too, as one byte must remain for the terminator. With outSize 256 and n
        // at 253, a three-byte character is dropped whole, while a two-byte one still fits and the
        // zero goes to out[255].
        if (n + length >= outSize)
            break;
        memcpy(out + n, bytes, static_cast<size_t>(length));
        n += length;
    }
    out[n] = 0;
}

// The GUID text: the rest of the id from the first position that reads as a class id.
static void SD_DeviceGuidText(const char16_t *id, char *out)
{
    for (int i = 0; i < 256 && id[i]; ++i) {
        GUID guid;
        // Each suffix of the id is tried in turn, so any prefix before the GUID is skipped. When
        // none parses, out is not written and the slot keeps the empty text left by
        // SD_OutputForgetDevices.
        if (CLSIDFromString(id + i, &guid) == S_OK) {
            SD_Utf8FromUtf16(id + i, 256 - i, out, SD_XA2_TEXT_BYTES);
            return;
        }
    }
}

// Tests a device by really making a mastering voice on it and destroying it at once. Mono devices
// are refused before that, and a device that fails both attempts never gets a slot.
static bool SD_ProbeDevice(IXAudio2 *engine, const XAUDIO2_DEVICE_DETAILS &details, uint32_t index)
{
    const uint32_t channels = details.OutputFormat.Format.nChannels;
    if (channels < 2)
        return false;
    // Zero lets XAudio2 choose the channel count; only a device with more than eight channels is
    // held to eight.
    const uint32_t inputs = channels > SD_XA2_MAX_MASTER_CHANNELS ? SD_XA2_MAX_MASTER_CHANNELS : SD_XA2_DEFAULT;
    IXAudio2MasteringVoice *voice = nullptr;
    if (engine->CreateMasteringVoice(&voice, inputs, SD_SAMPLE_RATE, 0, index, nullptr) != S_OK) {
        const uint32_t rate = details.OutputFormat.Format.nSamplesPerSec > SD_XA2_RATE ? SD_XA2_RATE : SD_XA2_DEFAULT;
        if (engine->CreateMasteringVoice(&voice, inputs, rate, 0, index, nullptr) != S_OK)
            return false;
    }
    voice->DestroyVoice();
    return true;
}

static void SD_AcceptDevices(IXAudio2 *engine, uint32_t count, int *defaultSlot)
{
    for (uint32_t i = 0; i < count; ++i) {
        XAUDIO2_DEVICE_DETAILS details{};
        if (engine->GetDeviceDetails(i, &details) != S_OK || !SD_ProbeDevice(engine, details, i))
            continue;
        // The dvar doubles as the next free slot, so rejected devices leave no gap. If device 1 of
        // 0, 1 and 2 is refused, slots 0 and 1 hold the indexes 0 and 2.
        const int slot = Dvar_GetInt(sd_xa2_num_devices);
        Dvar_SetInt(sd_xa2_num_devices, slot + 1);
        SD_Utf8FromUtf16(details.DisplayName, 256, s_deviceNames[slot], SD_XA2_TEXT_BYTES);
        SD_DeviceGuidText(details.DeviceID, s_deviceGuids[slot]);
        s_deviceIndexes[slot] = static_cast<int>(i);
        s_deviceNameList[slot] = s_deviceNames[slot];
        s_deviceGuidList[slot] = s_deviceGuids[slot];
        // When no accepted device has this role, the caller's initial slot 0 stays the default.
        if (details.Role == GlobalDefaultDevice)
            *defaultSlot = slot;
    }
}

// Lists the devices once (while none is counted); false when no engine could be made for it.
static bool SD_EnumerateDevices()
{
    if (Dvar_GetInt(sd_xa2_num_devices) != 0)
        return true;
    // Tables are cleared before they are filled, since a device without a readable GUID leaves its
    // text untouched.
    SD_OutputForgetDevices();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    void *object = nullptr;
    if (CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &object) != S_OK || !object)
        return false;
    IXAudio2 *engine = static_cast<IXAudio2 *>(object);
    if (engine->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR) != S_OK) {
        engine->Release();
        return false;
    }
    uint32_t count = 0;
    // The engine worked but gave no count: this is reported as a finished enumeration with zero
    // devices.
    if (engine->GetDeviceCount(&count) != S_OK) {
        engine->Release();
        return true;
    }
    // The cap keeps every slot inside the tables and leaves index 16 free for the list terminator.
    count = std::min<uint32_t>(count, SD_XA2_MAX_DEVICES);
    int defaultSlot = 0;
    SD_AcceptDevices(engine, count, &defaultSlot);
    const int accepted = Dvar_GetInt(sd_xa2_num_devices);
    s_deviceNameList[accepted] = nullptr;
    s_deviceGuidList[accepted] = nullptr;
    sd_xa2_device_guid = Dvar_RegisterEnum("sd_xa2_device_guid", s_deviceGuidList, defaultSlot, 1, "prefered audio device");
    // Both lists share the slot order, so the name dvar takes the GUID dvar's current value as its
    // default and the two name the same device.
    sd_xa2_device_name = Dvar_RegisterEnum("sd_xa2_device_name", s_deviceNameList, Dvar_GetInt(sd_xa2_device_guid), 0,
                                           "Available Sound devices");
    engine->Release();
    return true;
}

void SD_OutputForgetDevices()
{
    memset(s_deviceNames, 0, sizeof(s_deviceNames));
    memset(s_deviceGuids, 0, sizeof(s_deviceGuids));
    memset(s_deviceIndexes, 0, sizeof(s_deviceIndexes));
    memset(s_deviceNameList, 0, sizeof(s_deviceNameList));
    memset(s_deviceGuidList, 0, sizeof(s_deviceGuidList));
    // Looked up by name because this can run before SD_XA2Init has registered the dvar; in that
    // case there is no count to reset.
    if (const dvar_t *count = Dvar_FindByName("sd_xa2_num_devices"))
        Dvar_SetInt(count, 0);
}

int SD_OutputDeviceCount()
{
    const dvar_t *count = Dvar_FindByName("sd_xa2_num_devices");
    return Dvar_GetInt(count);
}

const char *SD_OutputDeviceName(int slot)
{
    return slot >= 0 && slot < SD_OutputDeviceCount() ? s_deviceNames[slot] : "";
}

const char *SD_OutputDeviceGuid(int slot)
{
    return slot >= 0 && slot < SD_OutputDeviceCount() ? s_deviceGuids[slot] : "";
}

int SD_OutputDeviceIndex(int slot)
{
    // Engine indexes start at 0, so -1 cannot be mistaken for a device.
    return slot >= 0 && slot < SD_OutputDeviceCount() ? s_deviceIndexes[slot] : -1;
}

// ---------------------------------------------------------------------------------------------
// The engine
// ---------------------------------------------------------------------------------------------

HRESULT XAudio2Create(IXAudio2 **engine, uint32_t flags, uint32_t processor)
{
    const GUID &clsid = (flags & XAUDIO2_DEBUG_ENGINE) ? CLSID_XAudio2_Debug : CLSID_XAudio2;
    void *object = nullptr;
    const HRESULT created = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &object);
    if (created != S_OK)
        return created;
    IXAudio2 *made = static_cast<IXAudio2 *>(object);
    const HRESULT initialised = made->Initialize(flags, processor);
    // The half-made engine is released here and *engine is written on success only, so a caller
    // that passed a null pointer can test it afterwards, as SD_XA2Init does.
    if (initialised != S_OK) {
        made->Release();
        return initialised;
    }
    *engine = made;
    return S_OK;
}

static void SD_SelectDevice()
{
    if (Dvar_GetInt(sd_xa2_num_devices) == 0)
        return;
    SdOutput &output = g_sd.output;
    ASSERT(output.xa2 != nullptr);
    const int slot = Dvar_GetInt(sd_xa2_device_guid);
    // The preference is a slot and must be translated to the engine's index; a value outside the
    // table falls back to slot 0.
    const int deviceIndex = s_deviceIndexes[slot >= 0 && slot < SD_XA2_MAX_DEVICES ? slot : 0];
    ASSERT_MSG(output.deviceIndex != deviceIndex, "(g_sd.deviceIndex != deviceIndex)");
    output.deviceIndex = deviceIndex;
    output.xa2->GetDeviceDetails(static_cast<uint32_t>(deviceIndex), &output.deviceDetails);
}

static bool SD_XA2Init()
{
    SdOutput &output = g_sd.output;
    if (output.xa2)
        return false;
    // No real index equals -1, so the assertion in SD_SelectDevice holds for whichever device is
    // picked.
    output.deviceIndex = -1;
    // Must come before the enumeration, which reads and counts up this dvar.
    sd_xa2_num_devices = Dvar_RegisterInt("sd_xa2_num_devices", 0, 0, SD_XA2_MAX_DEVICES, 0, "Number of xaudio2 devices");
    SD_EnumerateDevices();
    // Listed by an earlier start: the preference is read as it stands now.
    sd_xa2_device_guid = Dvar_FindByName("sd_xa2_device_guid");
    const int accepted = Dvar_GetInt(sd_xa2_num_devices);
    if (accepted > 0) {
        const HRESULT hr = XAudio2Create(&output.xa2, 0, XAUDIO2_DEFAULT_PROCESSOR);
        ASSERT_MSG(hr == S_OK, "(hr) = %i", hr);
        if (output.xa2)
            SD_SelectDevice();
    }
    sd_can_switch_device = Dvar_RegisterBool("sd_can_switch_device", accepted > 0, 0x40, "Allow Switching sound device");
    // With sys_noSound the engine may already exist; it stays in output.xa2 until SD_DestroyOutput
    // releases it.
    if (!output.xa2 || sys_noSound)
        return false;
    output.xa2->RegisterForCallbacks(&s_engineCallback);
    return accepted != 0;
}

static void SD_CreateVoices()
{
    SdOutput &output = g_sd.output;
    // An unselected device (-1) becomes index 0, as the cast alone would turn it into a huge
    // unsigned number.
    const uint32_t device = output.deviceIndex < 0 ? 0 : static_cast<uint32_t>(output.deviceIndex);
    output.xa2->GetDeviceDetails(device, &output.deviceDetails);
    const bool eight = output.deviceDetails.OutputFormat.Format.nChannels == 8;
    // Only an exact count of 8 gets eight inputs. All other devices, stereo ones too, get six,
    // which matches the source voice channel for channel.
    HRESULT hr = output.xa2->CreateMasteringVoice(&output.masteringVoice, eight ? 8 : 6, SD_SAMPLE_RATE, 0, device, nullptr);
    ASSERT_MSG(hr >= 0, "((((HRESULT)(hr)) >= 0))");
    if (hr < 0)
        return;
    // A frame is six 4-byte floats, 24 bytes, and 1152000 bytes per second are 48000 such frames.
    const WAVEFORMATEX format{WAVE_FORMAT_IEEE_FLOAT, 6, SD_SAMPLE_RATE, 1152000, 24, 32, 0};
    // With pitch and rate conversion switched off the source must run at the mastering voice's
    // rate, so both are created with SD_SAMPLE_RATE.
    hr = output.xa2->CreateSourceVoice(&output.sourceVoice, &format, XAUDIO2_VOICE_NOPITCH | XAUDIO2_VOICE_NOSRC, 1.0f,
                                       &s_voiceCallback, nullptr, nullptr);
    ASSERT_MSG(hr >= 0, "((((HRESULT)(hr)) >= 0))");
    if (hr < 0 || !eight)
        return;
    // Destination-major: the back channels also feed the side channels.
    memset(output.outputMatrix, 0, sizeof(output.outputMatrix));
    for (int s = 0; s < 6; ++s)
        output.outputMatrix[s * 6 + s] = 1.0f;
    // An entry sits at destination * 6 + source: index 40 sends source 4 to output 6, and index 47
    // sends source 5 to output 7, the last of the 48 floats.
    output.outputMatrix[6 * 6 + 4] = 1.0f;
    output.outputMatrix[7 * 6 + 5] = 1.0f;
    hr = output.sourceVoice->SetOutputMatrix(output.masteringVoice, 6, 8, output.outputMatrix);
    ASSERT_MSG(hr >= 0, "((((HRESULT)(hr)) >= 0))");
}

void SD_OutputStart(bool restart)
{
    SdOutput &output = g_sd.output;
    // The pointers are overwritten, not released, so an earlier output must have gone through
    // SD_DestroyOutput first.
    output.xa2 = nullptr;
    output.masteringVoice = nullptr;
    output.sourceVoice = nullptr;
    memset(output.buffer, 0, sizeof(output.buffer));
    if (!restart && !output.bufferReadyEvent)
        Sys_CreateEvent(false, false, &output.bufferReadyEvent);
    g_sd.mixPassCount.store(0);
    output.flyingBuffers.store(0);
    ASSERT(output.bufferReadyEvent != nullptr);
    if (!SD_XA2Init()) {
        output.outputStatus = -1;
        return;
    }
    output.outputStatus = 0;
    if (!restart) {
        // Only a first start resets the lock. During a restart SD_RestartOutput holds it, and
        // clearing the owner would let another thread in.
        output.restartLock.ownerThreadId.store(0);
        output.restartLock.recursionCount = 0;
    } else {
        SD_SignalBufferReady();
    }
    SD_CreateVoices();
}

static void SD_DestroyOutput()
{
    SdOutput &output = g_sd.output;
    // The source voice goes first: XAudio2 will not destroy a mastering voice while another voice
    // still sends to it. The engine follows last.
    if (output.sourceVoice)
        output.sourceVoice->DestroyVoice();
    output.sourceVoice = nullptr;
    if (output.masteringVoice)
        output.masteringVoice->DestroyVoice();
    output.masteringVoice = nullptr;
    if (output.xa2)
        output.xa2->Release();
    output.xa2 = nullptr;
    output.deviceIndex = -1;
    CoUninitialize();
}

void SD_OutputShutdown(bool keepLock)
{
    if (!keepLock) {
        g_sd.output.restartLock.ownerThreadId.store(0);
        g_sd.output.restartLock.recursionCount = 0;
    }
    SD_DestroyOutput();
    // Destroyed after the voices, because OnBufferEnd signals this event for as long as the source
    // voice lives.
    Sys_DestroyEvent(&g_sd.output.bufferReadyEvent);
    g_sd.output.outputStatus = -1;
}

// The worker's handler of a queued restart: closes and opens again on the preferred device.
void SD_RestartOutput()
{
    // Held until the new voices exist, so a thread that takes the same lock does not meet the
    // half-closed output.
    const SD_RestartLockScope lock;
    SD_DestroyOutput();
    SD_OutputStart(true);
}
