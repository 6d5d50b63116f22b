#pragma once
// The Windows mixer and wave-in calls the voice layer makes to find and set its recording
// lines, over the layer's mixer record. This machine has no mixer and no wave-in device: the
// counts are 0 and every other call fails with MMSYSERR_NODRIVER.
#include <cstdint>

typedef uint32_t MMRESULT;
typedef uintptr_t HMIXER;

enum : MMRESULT {
    MMSYSERR_NOERROR = 0,
    MMSYSERR_NODRIVER = 6,
};

enum : uint32_t {
    MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7,
    MIXERCONTROL_CONTROLTYPE_BOOLEANMUTE = 0x20010002,
    MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001,
};

struct MIXERCAPS {
    char szPname[32];
    uint32_t cDestinations;
};

struct MIXERLINE {
    uint32_t dwDestination;
    uint32_t dwLineID;
    uint32_t dwComponentType;
    uint32_t cChannels;
    uint32_t cControls;
};

uint32_t mixerGetNumDevs();
uint32_t waveInGetNumDevs();
MMRESULT mixerGetDevCaps(uint32_t mixerId, MIXERCAPS *caps);
MMRESULT mixerOpen(HMIXER *mixer, uint32_t mixerId);
MMRESULT mixerClose(HMIXER mixer);
// The line of the component type, or of the line id.
MMRESULT mixerGetLineInfoByComponentType(HMIXER mixer, uint32_t componentType, MIXERLINE *line);
MMRESULT mixerGetLineInfoByLineId(HMIXER mixer, uint32_t lineId, MIXERLINE *line);
// The id of the line's control of the type.
MMRESULT mixerGetLineControlByType(HMIXER mixer, uint32_t lineId, uint32_t controlType, uint32_t *controlId);
// One channel's value of a control.
MMRESULT mixerGetControlValue(HMIXER mixer, uint32_t controlId, uint32_t *value);
MMRESULT mixerSetControlValue(HMIXER mixer, uint32_t controlId, uint32_t value);

// The machine's mixer, when present: mixer 0 with one wave-in device and one wave-in destination
// line, whose volume (0 to 65535) and mute controls keep the values set.
struct MixerDevice {
    bool present;
    uint32_t volume;
    uint32_t mute;
};
extern MixerDevice g_mixerDevice;
