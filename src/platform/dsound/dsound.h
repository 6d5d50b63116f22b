#pragma once
// The DirectSound calls the voice playback and capture make. This machine has no sound device:
// creating either device fails with DSERR_NODRIVER.
#include <cstdint>

typedef int32_t HRESULT;

enum : HRESULT {
    DS_OK = 0,
    DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u),
};

struct IDirectSound8;
struct IDirectSoundCapture8;

HRESULT DirectSoundCreate8(const void *deviceGuid, IDirectSound8 **device, void *outer);
HRESULT DirectSoundCaptureCreate8(const void *deviceGuid, IDirectSoundCapture8 **device, void *outer);
void IDirectSound8_Release(IDirectSound8 *device);
void IDirectSoundCapture8_Release(IDirectSoundCapture8 *device);

// Test-only: a playback device that can be created (its buffers are the voice layer's own).
void DirectSound_SetPlaybackDeviceForTest(bool present);
