/*
 * Imitates the COM start-up and XAudio2 objects without producing sound. CoCreateInstance hands
 * out the one static engine, which lists the devices in g_xaudio2Devices and hands out one static
 * mastering voice and one static source voice. What callers do is written to the g_xaudio2
 * globals: counts of engines, COM initializations and live voices, and the last settings given.
 * Since the objects are shared, two source voices are the same pointer and write to the same
 * record. Destroying or releasing an object lowers a count and frees nothing.
 */
#include "platform/xaudio2/xaudio2.h"

#include <cstring>

const GUID CLSID_XAudio2 = {0x5A508685, 0xA254, 0x4FBA, {0x9B, 0x82, 0x9A, 0x24, 0xB0, 0x03, 0x06, 0xAF}};
const GUID CLSID_XAudio2_Debug = {0xDB05EA35, 0x0329, 0x4D4B, {0xA5, 0x3A, 0x6D, 0xEA, 0xD0, 0x3D, 0x38, 0x52}};
const GUID IID_IXAudio2 = {0x8BCF1F58, 0x9FE7, 0x4583, {0x8A, 0xC6, 0xE2, 0xAD, 0xC4, 0x65, 0xC8, 0xBB}};

XAudio2Device g_xaudio2Devices[XAUDIO2_DEVICE_TABLE_SIZE];
int g_xaudio2DeviceCount;
int g_xaudio2Engines;
int g_xaudio2ComInits;
XAudio2MasteringVoiceRecord g_xaudio2MasteringVoice;
XAudio2SourceVoiceRecord g_xaudio2SourceVoice;

static bool SameGuid(const GUID &a, const GUID &b)
{
    // The members add up to 16 bytes (4 + 2 + 2 + 8) with no padding between them, so a byte
    // comparison is exact.
    return memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Copies at most size - 1 characters and always ends with a zero, so size must be at least 1. With
// size 256, a longer text is cut to 255 characters. Null text gives an empty string.
static void CopyText(char16_t *out, int size, const char16_t *text)
{
    int i = 0;
    for (; text && text[i] && i + 1 < size; ++i)
        out[i] = text[i];
    out[i] = 0;
}

namespace {

class NullMasteringVoice final : public IXAudio2MasteringVoice {
public:
    HRESULT SetOutputMatrix(IXAudio2Voice *, uint32_t, uint32_t, const float *) override { return E_FAIL; }
    void DestroyVoice() override { --g_xaudio2MasteringVoice.alive; }
};

class NullSourceVoice final : public IXAudio2SourceVoice {
public:
    HRESULT SetOutputMatrix(IXAudio2Voice *, uint32_t sourceChannels, uint32_t destinationChannels,
                            const float *levels) override
    {
        // Bounds the copy below to 48 levels, one for each pair of source and destination
        // channels: 2 sources into 8 destinations copy 16 floats.
        if (sourceChannels * destinationChannels > 48)
            return E_INVALIDARG;
        memcpy(g_xaudio2SourceVoice.outputMatrix, levels, sourceChannels * destinationChannels * sizeof(float));
        g_xaudio2SourceVoice.matrixSet = true;
        return S_OK;
    }
    void DestroyVoice() override { --g_xaudio2SourceVoice.alive; }
    HRESULT Start(uint32_t) override { return S_OK; }
    // Nothing plays, so no buffer ever ends.
    HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER *) override { return S_OK; }
};

NullMasteringVoice s_masteringVoice;
NullSourceVoice s_sourceVoice;

class NullXAudio2 final : public IXAudio2 {
public:
    // Returns the engine references still held, as COM's Release does.
    uint32_t Release() override { return static_cast<uint32_t>(--g_xaudio2Engines); }
    HRESULT GetDeviceCount(uint32_t *count) override
    {
        *count = static_cast<uint32_t>(g_xaudio2DeviceCount);
        return S_OK;
    }
    HRESULT GetDeviceDetails(uint32_t index, XAUDIO2_DEVICE_DETAILS *details) override
    {
        if (index >= static_cast<uint32_t>(g_xaudio2DeviceCount))
            return E_INVALIDARG;
        const XAudio2Device &device = g_xaudio2Devices[index];
        // Fields not filled in below then read as 0 instead of what the caller's memory held.
        memset(details, 0, sizeof(*details));
        CopyText(details->DeviceID, 256, device.id);
        CopyText(details->DisplayName, 256, device.name);
        details->Role = device.role;
        details->OutputFormat.Format.nChannels = static_cast<uint16_t>(device.channels);
        details->OutputFormat.Format.nSamplesPerSec = device.sampleRate;
        return S_OK;
    }
    HRESULT Initialize(uint32_t, uint32_t) override { return S_OK; }
    HRESULT RegisterForCallbacks(IXAudio2EngineCallback *) override { return S_OK; }
    HRESULT CreateSourceVoice(IXAudio2SourceVoice **voice, const WAVEFORMATEX *format, uint32_t, float,
                              IXAudio2VoiceCallback *, const void *, const void *) override
    {
        *voice = nullptr;
        // Checked before any record changes, so a refused call leaves the voice count and matrix
        // state alone.
        if (!g_xaudio2DeviceCount || !format || format->nChannels == 0)
            return XAUDIO2_E_INVALID_CALL;
        ++g_xaudio2SourceVoice.alive;
        // Keeps a matrix set on an earlier voice from passing as this one's. The old levels stay
        // in outputMatrix, so they mean something only while matrixSet is true.
        g_xaudio2SourceVoice.matrixSet = false;
        *voice = &s_sourceVoice;
        return S_OK;
    }
    HRESULT CreateMasteringVoice(IXAudio2MasteringVoice **voice, uint32_t inputChannels, uint32_t inputSampleRate,
                                 uint32_t, uint32_t deviceIndex, const void *) override
    {
        *voice = nullptr;
        // With no devices the count is 0 and even index 0 is refused.
        if (deviceIndex >= static_cast<uint32_t>(g_xaudio2DeviceCount))
            return XAUDIO2_E_INVALID_CALL;
        // Such a device refuses only this exact rate; a second try at 44100 succeeds.
        if (inputSampleRate == 48000 && g_xaudio2Devices[deviceIndex].refuses48k)
            return E_FAIL;
        ++g_xaudio2MasteringVoice.alive;
        g_xaudio2MasteringVoice.inputChannels = inputChannels;
        g_xaudio2MasteringVoice.deviceIndex = deviceIndex;
        *voice = &s_masteringVoice;
        return S_OK;
    }
};

NullXAudio2 s_engine;

} // namespace

HRESULT CoInitializeEx(void *, uint32_t)
{
    ++g_xaudio2ComInits;
    return S_OK;
}

void CoUninitialize()
{
    --g_xaudio2ComInits;
}

HRESULT CoCreateInstance(const GUID &clsid, void *, uint32_t, const GUID &iid, void **object)
{
    *object = nullptr;
    // The normal and debug class ids both lead to the same engine. Any other class, or another
    // interface id, fails with *object left null.
    if ((!SameGuid(clsid, CLSID_XAudio2) && !SameGuid(clsid, CLSID_XAudio2_Debug)) || !SameGuid(iid, IID_IXAudio2))
        return E_FAIL;
    ++g_xaudio2Engines;
    *object = static_cast<IXAudio2 *>(&s_engine);
    return S_OK;
}

static int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Parses the braced text form of a GUID. *clsid is written only after the whole text has passed,
// so a failure leaves it unchanged.
HRESULT CLSIDFromString(const char16_t *text, GUID *clsid)
{
    // Each X stands for a hex digit in either case; the braces and dashes must match exactly.
    static const char kShape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    uint8_t bytes[16] = {};
    int nibble = 0;
    for (int i = 0; kShape[i]; ++i) {
        // Stops at the terminator of a short string, so nothing past its end is read.
        if (!text || !text[i])
            return CO_E_CLASSSTRING;
        if (kShape[i] != 'X') {
            if (text[i] != static_cast<char16_t>(kShape[i]))
                return CO_E_CLASSSTRING;
            continue;
        }
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return CO_E_CLASSSTRING;
        // Two digits make a byte, the high one first: for "5A" the byte is 5 after the first
        // digit, then 5 << 4 | 10 = 0x5A.
        bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] << 4 | digit);
        ++nibble;
    }
    // The shape has 38 characters, so this looks at index 38, just after the closing brace.
    // Trailing text is refused.
    if (text[sizeof(kShape) - 1])
        return CO_E_CLASSSTRING;
    // The first three fields are numbers, built by shifts so the result does not depend on the
    // machine's byte order. The last eight bytes are kept in text order.
    clsid->Data1 = static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    clsid->Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    clsid->Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    memcpy(clsid->Data4, bytes + 8, 8);
    return S_OK;
}
