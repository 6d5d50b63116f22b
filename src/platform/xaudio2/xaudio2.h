#pragma once
// The XAudio2 and COM calls the sound output makes. This machine has no audio device: the
// engine can be made, but it lists no playback device and no voice can be created. Tests can
// give the engine a list of devices.
#include <cstdint>

#include "platform/xaudio2/wave_format.h"

enum : HRESULT {
    S_OK = 0,
    E_FAIL = static_cast<HRESULT>(0x80004005u),
    E_INVALIDARG = static_cast<HRESULT>(0x80070057u),
    XAUDIO2_E_INVALID_CALL = static_cast<HRESULT>(0x88960001u),
    CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u),
};

enum : uint32_t {
    COINIT_MULTITHREADED = 0,
    CLSCTX_INPROC_SERVER = 1,
    XAUDIO2_DEBUG_ENGINE = 1,
    XAUDIO2_DEFAULT_PROCESSOR = 0xFFFFFFFFu,
    XAUDIO2_VOICE_NOPITCH = 2,
    XAUDIO2_VOICE_NOSRC = 4,
    WAVE_FORMAT_IEEE_FLOAT = 3,
};

extern const GUID CLSID_XAudio2;
extern const GUID CLSID_XAudio2_Debug;
extern const GUID IID_IXAudio2;

enum XAUDIO2_DEVICE_ROLE : int32_t {
    NotDefaultDevice = 0,
    DefaultConsoleDevice = 1,
    DefaultMultimediaDevice = 2,
    DefaultCommunicationsDevice = 4,
    DefaultGameDevice = 8,
    GlobalDefaultDevice = 15,
};

struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    uint16_t wValidBitsPerSample;
    uint32_t dwChannelMask;
    GUID SubFormat;
};

// Texts are 16-bit units (the platform's wide characters).
struct XAUDIO2_DEVICE_DETAILS {
    char16_t DeviceID[256];
    char16_t DisplayName[256];
    XAUDIO2_DEVICE_ROLE Role;
    WAVEFORMATEXTENSIBLE OutputFormat;
};

struct XAUDIO2_BUFFER {
    uint32_t Flags;
    uint32_t AudioBytes;
    const uint8_t *pAudioData;
    uint32_t PlayBegin;
    uint32_t PlayLength;
    uint32_t LoopBegin;
    uint32_t LoopLength;
    uint32_t LoopCount;
    void *pContext;
};

class IXAudio2VoiceCallback {
public:
    virtual void OnVoiceProcessingPassStart(uint32_t bytesRequired) = 0;
    virtual void OnVoiceProcessingPassEnd() = 0;
    virtual void OnStreamEnd() = 0;
    virtual void OnBufferStart(void *context) = 0;
    virtual void OnBufferEnd(void *context) = 0;
    virtual void OnLoopEnd(void *context) = 0;
    virtual void OnVoiceError(void *context, HRESULT error) = 0;

protected:
    ~IXAudio2VoiceCallback() = default;
};

class IXAudio2EngineCallback {
public:
    virtual void OnProcessingPassStart() = 0;
    virtual void OnProcessingPassEnd() = 0;
    virtual void OnCriticalError(HRESULT error) = 0;

protected:
    ~IXAudio2EngineCallback() = default;
};

class IXAudio2Voice {
public:
    virtual HRESULT SetOutputMatrix(IXAudio2Voice *destination, uint32_t sourceChannels, uint32_t destinationChannels,
                                    const float *levels) = 0;
    virtual void DestroyVoice() = 0;

protected:
    ~IXAudio2Voice() = default;
};

class IXAudio2MasteringVoice : public IXAudio2Voice {
protected:
    ~IXAudio2MasteringVoice() = default;
};

class IXAudio2SourceVoice : public IXAudio2Voice {
public:
    virtual HRESULT Start(uint32_t flags) = 0;
    virtual HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER *buffer) = 0;

protected:
    ~IXAudio2SourceVoice() = default;
};

class IXAudio2 {
public:
    virtual uint32_t Release() = 0;
    virtual HRESULT GetDeviceCount(uint32_t *count) = 0;
    virtual HRESULT GetDeviceDetails(uint32_t index, XAUDIO2_DEVICE_DETAILS *details) = 0;
    virtual HRESULT Initialize(uint32_t flags, uint32_t processor) = 0;
    virtual HRESULT RegisterForCallbacks(IXAudio2EngineCallback *callback) = 0;
    virtual HRESULT CreateSourceVoice(IXAudio2SourceVoice **voice, const WAVEFORMATEX *format, uint32_t flags,
                                      float maxFrequencyRatio, IXAudio2VoiceCallback *callback, const void *sendList,
                                      const void *effectChain) = 0;
    virtual HRESULT CreateMasteringVoice(IXAudio2MasteringVoice **voice, uint32_t inputChannels, uint32_t inputSampleRate,
                                         uint32_t flags, uint32_t deviceIndex, const void *effectChain) = 0;

protected:
    ~IXAudio2() = default;
};

HRESULT CoInitializeEx(void *reserved, uint32_t model);
void CoUninitialize();
HRESULT CoCreateInstance(const GUID &clsid, void *outer, uint32_t context, const GUID &iid, void **object);
// Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (the whole text, nothing after it).
HRESULT CLSIDFromString(const char16_t *text, GUID *clsid);

// The devices the engine lists: the layer's own table, empty on this machine, which has no audio
// device.
struct XAudio2Device {
    const char16_t *id;
    const char16_t *name;
    uint32_t channels;
    uint32_t sampleRate;
    XAUDIO2_DEVICE_ROLE role;
    bool refuses48k; // a mastering voice at 48 000 Hz cannot be made
};
enum : int {
    XAUDIO2_DEVICE_TABLE_SIZE = 32,
};
extern XAudio2Device g_xaudio2Devices[XAUDIO2_DEVICE_TABLE_SIZE];
extern int g_xaudio2DeviceCount;
// What the layer has made: the engines handed out and not released, COM's initialisations not yet
// undone, and its voices. The engine has one mastering and one source voice, each with the count
// of creations not yet destroyed and what it was last set to.
struct XAudio2MasteringVoiceRecord {
    int alive;
    uint32_t inputChannels;
    uint32_t deviceIndex;
};
struct XAudio2SourceVoiceRecord {
    int alive;
    bool matrixSet; // since the voice was made
    float outputMatrix[48];
};
extern int g_xaudio2Engines;
extern int g_xaudio2ComInits;
extern XAudio2MasteringVoiceRecord g_xaudio2MasteringVoice;
extern XAudio2SourceVoiceRecord g_xaudio2SourceVoice;
