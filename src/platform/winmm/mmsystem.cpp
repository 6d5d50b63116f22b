#include "platform/winmm/mmsystem.h"

uint32_t mixerGetNumDevs()
{
    return 0;
}

uint32_t waveInGetNumDevs()
{
    return 0;
}

MMRESULT mixerGetDevCaps(uint32_t, MIXERCAPS *)
{
    return MMSYSERR_NODRIVER;
}

MMRESULT mixerOpen(HMIXER *mixer, uint32_t)
{
    *mixer = 0;
    return MMSYSERR_NODRIVER;
}

MMRESULT mixerClose(HMIXER)
{
    return MMSYSERR_NODRIVER;
}

MMRESULT mixerGetLineInfoByComponentType(HMIXER, uint32_t, MIXERLINE *)
{
    return MMSYSERR_NODRIVER;
}

MMRESULT mixerGetLineInfoByLineId(HMIXER, uint32_t, MIXERLINE *)
{
    return MMSYSERR_NODRIVER;
}

MMRESULT mixerGetLineControlByType(HMIXER, uint32_t, uint32_t, uint32_t *)
{
    return MMSYSERR_NODRIVER;
}

MMRESULT mixerGetControlValue(HMIXER, uint32_t, uint32_t *)
{
    return MMSYSERR_NODRIVER;
}

MMRESULT mixerSetControlValue(HMIXER, uint32_t, uint32_t)
{
    return MMSYSERR_NODRIVER;
}
