#pragma once
// The DirectSound calls the voice playback and capture make. This machine has no sound device:
// creating either device fails with DSERR_NODRIVER. With the layer's playback device present, its
// buffers keep their bytes, cursor, frequency and volume, and do not play by themselves.
#include <cstdint>

#include "platform/xaudio2/wave_format.h"

enum : HRESULT {
    DS_OK = 0,
    DSERR_GENERIC = static_cast<HRESULT>(0x80004005u),
    DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu),
    DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u),
    DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u),
    DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u),
    DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u),
    DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u),
    DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u),
    DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AAu),
};

enum : uint32_t {
    DSSCL_PRIORITY = 2,
    DSBPLAY_LOOPING = 1,
    DSBCAPS_CTRLFREQUENCY = 0x20,
    DSBCAPS_CTRLPAN = 0x40,
    DSBCAPS_CTRLVOLUME = 0x80,
    DSBCAPS_LOCSOFTWARE = 0x8,
    DSBCAPS_GLOBALFOCUS = 0x8000,
    WAVE_FORMAT_PCM = 1,
};

enum : int32_t {
    DSBVOLUME_MIN = -10000,
    DSBVOLUME_MAX = 0,
};

struct DSBUFFERDESC {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwReserved;
    const WAVEFORMATEX *lpwfxFormat;
    GUID guid3DAlgorithm;
};

struct IDirectSound8;
struct IDirectSoundCapture8;
struct IDirectSoundCaptureBuffer8;
struct IDirectSoundBuffer;

HRESULT DirectSoundCreate8(const void *deviceGuid, IDirectSound8 **device, void *outer);
HRESULT DirectSoundCaptureCreate8(const void *deviceGuid, IDirectSoundCapture8 **device, void *outer);
HRESULT IDirectSound8_SetCooperativeLevel(IDirectSound8 *device, void *window, uint32_t level);
HRESULT IDirectSound8_CreateSoundBuffer(IDirectSound8 *device, const DSBUFFERDESC *desc, IDirectSoundBuffer **buffer,
                                        void *outer);
void IDirectSound8_Release(IDirectSound8 *device);
HRESULT IDirectSoundCapture8_Release(IDirectSoundCapture8 *device);
HRESULT IDirectSoundCaptureBuffer8_Stop(IDirectSoundCaptureBuffer8 *buffer);
HRESULT IDirectSoundCaptureBuffer8_Release(IDirectSoundCaptureBuffer8 *buffer);

HRESULT IDirectSoundBuffer_Lock(IDirectSoundBuffer *buffer, uint32_t offset, uint32_t bytes, void **first,
                                uint32_t *firstBytes, void **second, uint32_t *secondBytes, uint32_t flags);
HRESULT IDirectSoundBuffer_Unlock(IDirectSoundBuffer *buffer, void *first, uint32_t firstBytes, void *second,
                                  uint32_t secondBytes);
HRESULT IDirectSoundBuffer_Play(IDirectSoundBuffer *buffer, uint32_t reserved, uint32_t priority, uint32_t flags);
HRESULT IDirectSoundBuffer_Stop(IDirectSoundBuffer *buffer);
HRESULT IDirectSoundBuffer_SetCurrentPosition(IDirectSoundBuffer *buffer, uint32_t position);
HRESULT IDirectSoundBuffer_GetCurrentPosition(IDirectSoundBuffer *buffer, uint32_t *play, uint32_t *write);
HRESULT IDirectSoundBuffer_SetFrequency(IDirectSoundBuffer *buffer, uint32_t frequency);
HRESULT IDirectSoundBuffer_SetVolume(IDirectSoundBuffer *buffer, int32_t volume);
void IDirectSoundBuffer_Release(IDirectSoundBuffer *buffer);

// Whether the machine has a playback device, and a capture device: false on this machine.
extern bool g_directSoundPlaybackPresent;
extern bool g_directSoundCapturePresent;
enum : int {
    DIRECTSOUND_BUFFER_COUNT = 24,
    DIRECTSOUND_BUFFER_BYTES = 65536,
};
// The playback device's buffers: the layer's own records, a slot for each buffer made and not
// released. Nothing plays them, so the play cursor stays where it was set.
struct IDirectSoundBuffer {
    bool alive;
    bool playing;
    bool looping;
    uint32_t size;
    uint32_t playCursor;
    uint32_t frequency;
    int32_t volume;
    uint32_t bytesWritten; // by every Unlock since the buffer was made
    uint8_t bytes[DIRECTSOUND_BUFFER_BYTES];
};
extern IDirectSoundBuffer g_directSoundBuffers[DIRECTSOUND_BUFFER_COUNT];
