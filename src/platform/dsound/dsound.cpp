#include "platform/dsound/dsound.h"

struct IDirectSound8 {
    int references;
};

static bool s_playbackDeviceForTest;
static IDirectSound8 s_testDevice;

HRESULT DirectSoundCreate8(const void *, IDirectSound8 **device, void *)
{
    *device = nullptr;
    if (!s_playbackDeviceForTest)
        return DSERR_NODRIVER;
    ++s_testDevice.references;
    *device = &s_testDevice;
    return DS_OK;
}

HRESULT DirectSoundCaptureCreate8(const void *, IDirectSoundCapture8 **device, void *)
{
    *device = nullptr;
    return DSERR_NODRIVER;
}

void IDirectSound8_Release(IDirectSound8 *device)
{
    if (device)
        --device->references;
}

void IDirectSoundCapture8_Release(IDirectSoundCapture8 *)
{
}

void DirectSound_SetPlaybackDeviceForTest(bool present)
{
    s_playbackDeviceForTest = present;
}
