/*
 * Stands in for DirectSound with records in static storage, so creating and releasing objects
 * allocates and frees no memory. The present flags are read when a device is created, and buffers
 * then come from the shared g_directSoundBuffers table. Sound data goes in by Lock, which hands
 * out pointers straight into a slot's bytes, then a write by the caller, then Unlock, which adds
 * to a byte count. Play and Stop set flags, and the cursor moves only through SetCurrentPosition.
 * The table and counters have no locking of their own.
 */
#include "platform/dsound/dsound.h"

#include <cstring>

// The count records creations minus releases. The device is static, so reaching 0 destroys
// nothing.
struct IDirectSound8 {
    int references;
};

struct IDirectSoundCapture8 {
    int references;
};

bool g_directSoundPlaybackPresent;
bool g_directSoundCapturePresent;
IDirectSoundBuffer g_directSoundBuffers[DIRECTSOUND_BUFFER_COUNT];
static IDirectSound8 s_playbackDevice;
static IDirectSoundCapture8 s_captureDevice;

HRESULT DirectSoundCreate8(const void *, IDirectSound8 **device, void *)
{
    *device = nullptr;
    if (!g_directSoundPlaybackPresent)
        return DSERR_NODRIVER;
    ++s_playbackDevice.references;
    *device = &s_playbackDevice;
    return DS_OK;
}

HRESULT DirectSoundCaptureCreate8(const void *, IDirectSoundCapture8 **device, void *)
{
    *device = nullptr;
    if (!g_directSoundCapturePresent)
        return DSERR_NODRIVER;
    ++s_captureDevice.references;
    *device = &s_captureDevice;
    return DS_OK;
}

HRESULT IDirectSound8_SetCooperativeLevel(IDirectSound8 *device, void *, uint32_t)
{
    return device ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT IDirectSound8_CreateSoundBuffer(IDirectSound8 *device, const DSBUFFERDESC *desc, IDirectSoundBuffer **buffer,
                                        void *)
{
    *buffer = nullptr;
    // Each slot has a fixed array of DIRECTSOUND_BUFFER_BYTES, so a request for 65536 bytes fits
    // and 65537 is refused.
    if (!device || !desc || !desc->lpwfxFormat || desc->dwBufferBytes > DIRECTSOUND_BUFFER_BYTES)
        return DSERR_INVALIDPARAM;
    for (IDirectSoundBuffer &slot : g_directSoundBuffers) {
        if (slot.alive)
            continue;
        // Clears what the slot's last user left, samples included. Volume becomes 0, which is
        // DSBVOLUME_MAX, so a new buffer starts at full volume.
        memset(&slot, 0, sizeof(slot));
        slot.alive = true;
        slot.size = desc->dwBufferBytes;
        slot.frequency = desc->lpwfxFormat->nSamplesPerSec;
        *buffer = &slot;
        return DS_OK;
    }
    // All 24 slots are alive. One becomes free again through IDirectSoundBuffer_Release.
    return DSERR_OUTOFMEMORY;
}

void IDirectSound8_Release(IDirectSound8 *device)
{
    if (device)
        --device->references;
}

HRESULT IDirectSoundCapture8_Release(IDirectSoundCapture8 *device)
{
    if (device)
        --device->references;
    return DS_OK;
}

HRESULT IDirectSoundCaptureBuffer8_Stop(IDirectSoundCaptureBuffer8 *)
{
    return DS_OK;
}

HRESULT IDirectSoundCaptureBuffer8_Release(IDirectSoundCaptureBuffer8 *)
{
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Lock(IDirectSoundBuffer *buffer, uint32_t offset, uint32_t bytes, void **first,
                                uint32_t *firstBytes, void **second, uint32_t *secondBytes, uint32_t)
{
    const uint32_t size = buffer->size;
    // Refusing offset >= size keeps the subtraction below from wrapping. On failure the output
    // pointers and counts are left unwritten.
    if (offset >= size || bytes > size || bytes == 0)
        return DSERR_INVALIDPARAM;
    // The buffer is a ring, so a range past the end continues at its start. With size 1000, offset
    // 900 and bytes 300, the first part is 100 bytes at 900 and the second 200 bytes at 0. A range
    // that fits gives a null second part of 0 bytes.
    const uint32_t head = bytes < size - offset ? bytes : size - offset;
    *first = buffer->bytes + offset;
    *firstBytes = head;
    *second = head < bytes ? buffer->bytes : nullptr;
    *secondBytes = bytes - head;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Unlock(IDirectSoundBuffer *buffer, void *, uint32_t firstBytes, void *, uint32_t secondBytes)
{
    // The data is already in place, since Lock gave direct pointers. Only the sizes passed here
    // are counted, whatever was locked.
    buffer->bytesWritten += firstBytes + secondBytes;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Play(IDirectSoundBuffer *buffer, uint32_t, uint32_t, uint32_t flags)
{
    buffer->playing = true;
    // Set from each call's flags, so playing again without DSBPLAY_LOOPING ends looping.
    buffer->looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Stop(IDirectSoundBuffer *buffer)
{
    buffer->playing = false;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_SetCurrentPosition(IDirectSoundBuffer *buffer, uint32_t position)
{
    if (position >= buffer->size)
        return DSERR_INVALIDPARAM;
    buffer->playCursor = position;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_GetCurrentPosition(IDirectSoundBuffer *buffer, uint32_t *play, uint32_t *write)
{
    if (play)
        *play = buffer->playCursor;
    // Both cursors report the same position, and either pointer may be null.
    if (write)
        *write = buffer->playCursor;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_SetFrequency(IDirectSoundBuffer *buffer, uint32_t frequency)
{
    buffer->frequency = frequency;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_SetVolume(IDirectSoundBuffer *buffer, int32_t volume)
{
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    buffer->volume = volume;
    return DS_OK;
}

void IDirectSoundBuffer_Release(IDirectSoundBuffer *buffer)
{
    if (buffer)
        buffer->alive = false;
}
