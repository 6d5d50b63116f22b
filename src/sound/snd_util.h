#pragma once
// The sound system's stateless helpers: the name hash behind every sound id, the speaker
// configurations and per-voice speaker maps, the 3-D and 2-D panners, equal-power blending,
// curves, alias priority and a few conversions. Pure computation; any thread.
#include <cstdint>


struct SndAlias;
struct SndAliasList;
struct SndCurve;
struct SndPan;

typedef uint32_t SndAliasId;

// The sound-name hash behind every sound id (alias, bank, duck, context, file ...): h = 5381, then
// h = h * 65599 + the lower-cased byte taken as signed; 0 becomes 1; null or empty gives 0.
uint32_t SND_HashName(const char *name);

enum : uint32_t {
    SND_SPEAKER_CONFIG_COUNT = 4,
    SND_SPEAKER_COUNT = 8,
    SND_SPEAKER_MAP_VOLUMES = SND_SPEAKER_COUNT * 2,
    SND_MAX_POSITIONED_SPEAKERS = 8,
};

struct SndPositionedSpeaker {
    uint32_t mask;
    float angle; // radians, 0 ahead, growing clockwise
};

struct SndSpeakerConfig {
    const char *name;
    uint32_t speakerMask;
    uint32_t speakerCount;
    uint32_t positionedCount;
    SndPositionedSpeaker positioned[SND_MAX_POSITIONED_SPEAKERS];
};

struct SndSpeakerMap {
    uint32_t inputChannelCount;
    uint32_t outputChannelCount;
    float volumes[SND_SPEAKER_MAP_VOLUMES];
};

uint32_t SND_GetSpeakerConfigCount();
const SndSpeakerConfig *SND_GetSpeakerConfig(uint32_t index);
uint32_t SND_GetSpeakerCount(uint32_t index);

void SND_ClearSpeakerMap(SndSpeakerMap *map);
uint32_t SND_SpeakerMapIndex(const SndSpeakerMap *map, uint32_t in, uint32_t out);
float SND_GetSpeakerMapVolume(const SndSpeakerMap *map, uint32_t in, uint32_t out);
void SND_SetSpeakerMapVolume(SndSpeakerMap *map, uint32_t in, uint32_t out, float volume);

// Levels of a mono source at position heard by a listener facing forward (map has one input).
void SND_Pan3d(const SndSpeakerConfig *config, const float position[3], const float forward[3],
               const float listener[3], float centerSend, float lfeSend, float aliasOmni, SndSpeakerMap *map);
// The map of a source that is not positioned, from a pan preset.
void SND_SetSpeakerMapFromPan(uint32_t inputChannelCount, uint32_t outputChannelCount, const SndPan *pan,
                              float centerSend, SndSpeakerMap *map);
void SND_SplitStereoMap(SndSpeakerMap *map);

void SND_EqualPowerBlend(float t, float *a, float *b);
void SND_PanStereo(float angle, float centerSend, float *left, float *right);
void SND_PanSpeakerPair(uint32_t count, const float *angles, float angle, float *levels);

float SND_EvalCurve(const SndCurve *curve, float x);
float SND_EvalDistanceCurves(const SndCurve *nearCurve, const SndCurve *farCurve, float minDistance,
                             float maxDistance, float distance);

float SND_AliasPriorityForVolume(const SndAlias *alias, float volume);
void SND_NearestPointOnSegment(const float point[3], const float a[3], const float b[3], float nearPoint[3]);
float SND_VolumeToDbOffset(float volume);

const char *SND_GetAliasListName(const SndAliasList *aliasList);
// A two-word sound reference {name, alias id}.
SndAliasId SND_AliasRefId(const void *ref);

inline float SND_DistanceSquared(const float a[3], const float b[3])
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}
