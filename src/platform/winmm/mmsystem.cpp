/*
 * Presents one mixer with a single recording line, backed by the global g_mixerDevice. A caller
 * opens mixer 0, finds the line by component type or id, asks for the id of its volume or mute
 * control, then reads or writes the value by that id. The present flag is checked again on every
 * call, so clearing it makes an already opened handle fail.
 */
#include "platform/winmm/mmsystem.h"

#include <cstring>

MixerDevice g_mixerDevice;

namespace {

// Line and control ids are separate number spaces, so both can use 1. The handle is not 0 because
// mixerOpen stores 0 on failure, and that must not pass for an open mixer.
enum : uint32_t {
    MIXER_HANDLE = 1,
    WAVEIN_LINE_ID = 1,
    VOLUME_CONTROL_ID = 1,
    MUTE_CONTROL_ID = 2,
};

bool IsMixer(uint32_t mixerId)
{
    return g_mixerDevice.present && mixerId == 0;
}

bool IsOpenMixer(HMIXER mixer)
{
    // Compares with the one fixed handle value. No record is kept of opens and closes, so
    // mixerClose changes nothing.
    return g_mixerDevice.present && mixer == MIXER_HANDLE;
}

void FillWaveInLine(MIXERLINE *line)
{
    // Writes every field of MIXERLINE, so the caller need not clear it first.
    line->dwDestination = 0;
    line->dwLineID = WAVEIN_LINE_ID;
    line->dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    line->cChannels = 1;
    line->cControls = 2;
}

// Returns a pointer into g_mixerDevice, which lets the get and set calls share one lookup. Null
// means an unknown id.
uint32_t *ControlValue(uint32_t controlId)
{
    if (controlId == VOLUME_CONTROL_ID)
        return &g_mixerDevice.volume;
    if (controlId == MUTE_CONTROL_ID)
        return &g_mixerDevice.mute;
    return nullptr;
}

} // namespace

uint32_t mixerGetNumDevs()
{
    return g_mixerDevice.present ? 1 : 0;
}

uint32_t waveInGetNumDevs()
{
    return g_mixerDevice.present ? 1 : 0;
}

MMRESULT mixerGetDevCaps(uint32_t mixerId, MIXERCAPS *caps)
{
    if (!IsMixer(mixerId))
        return MMSYSERR_NODRIVER;
    std::memset(caps, 0, sizeof(*caps));
    std::strcpy(caps->szPname, "Mixer");
    caps->cDestinations = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(HMIXER *mixer, uint32_t mixerId)
{
    *mixer = 0;
    if (!IsMixer(mixerId))
        return MMSYSERR_NODRIVER;
    *mixer = MIXER_HANDLE;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer)
{
    return IsOpenMixer(mixer) ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
}

MMRESULT mixerGetLineInfoByComponentType(HMIXER mixer, uint32_t componentType, MIXERLINE *line)
{
    if (!IsOpenMixer(mixer) || componentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
        return MMSYSERR_NODRIVER;
    FillWaveInLine(line);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoByLineId(HMIXER mixer, uint32_t lineId, MIXERLINE *line)
{
    if (!IsOpenMixer(mixer) || lineId != WAVEIN_LINE_ID)
        return MMSYSERR_NODRIVER;
    FillWaveInLine(line);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlByType(HMIXER mixer, uint32_t lineId, uint32_t controlType, uint32_t *controlId)
{
    // On either failure in this function *controlId is left as it was.
    if (!IsOpenMixer(mixer) || lineId != WAVEIN_LINE_ID)
        return MMSYSERR_NODRIVER;
    if (controlType == MIXERCONTROL_CONTROLTYPE_VOLUME)
        *controlId = VOLUME_CONTROL_ID;
    else if (controlType == MIXERCONTROL_CONTROLTYPE_BOOLEANMUTE)
        *controlId = MUTE_CONTROL_ID;
    else
        return MMSYSERR_NODRIVER;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlValue(HMIXER mixer, uint32_t controlId, uint32_t *value)
{
    // A bad handle and an unknown control both end as null, and so as the same error.
    const uint32_t *control = IsOpenMixer(mixer) ? ControlValue(controlId) : nullptr;
    if (!control)
        return MMSYSERR_NODRIVER;
    *value = *control;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlValue(HMIXER mixer, uint32_t controlId, uint32_t value)
{
    uint32_t *control = IsOpenMixer(mixer) ? ControlValue(controlId) : nullptr;
    if (!control)
        return MMSYSERR_NODRIVER;
    *control = value;
    return MMSYSERR_NOERROR;
}
