#pragma once
// Light mixers: a script light cross-faded between a left and a right setting, each side with
// its own light behaviour; crossing intensity 0.3 runs the level's exploder callbacks and swaps
// the lamp's model. Also the mixer-light storage and the sound randoms the client scripts set up.
#include <cstdint>

#include "cgame/cg_local.h"
#include "clientscript/scr_entity.h"

enum : int {
    CSCR_MIXER_LIGHT_PARAMS = 17,
    CSCR_MIXER_PARAMS = 5,
};

// A behaviour or mixer parameter: a float, an int or a script string; kNotSet reads "not set".
struct CScrLogicParam {
    int type; // VAR_UNDEFINED, VAR_FLOAT, VAR_INTEGER or VAR_STRING
    union {
        float f;
        int32_t i;
        uint32_t s;
    } u;
};

struct CScrMixer;
struct CScrMixerSide;
using CScrLightBehavior = void (*)(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply);

struct CScrMixerSide {
    uint8_t stopped;
    float color[4]; // red, green, blue 0..1; exponent 0..100
    float intensity;
    float radius;
    float fovInner;
    float fovOuter;
    CScrLightBehavior behavior;
    CScrLogicParam params[CSCR_MIXER_LIGHT_PARAMS];
    // Behaviour scratch: a start value, a target, a start time, a duration, a lit value, a count.
    float startValue;
    float target;
    int startTime;
    int duration;
    float litValue;
    int count;
    float colorStart[3];
    float colorTarget[3];
    int colorStartTime;
    int colorDuration;
    uint16_t state;
    uint16_t nextState;
    CScrMixer *mixer;
};

struct CScrMixer {
    int lightEnt;
    int localClientNum;
    CScrMixerSide sides[2];
    float rampLeftToRight;
    float rampRightToLeft;
    uint8_t rampRunning;
    int rampStart;
    uint8_t side;
    uint8_t triggered;
    bool robot;
    float spinPeriod;
    int nextSpinTime;
    CScrLogicParam params[CSCR_MIXER_PARAMS];
    // Spin models: state, the two models, the effect bolted on the tag, the reference entity and
    // the spawned entity (0: none) with its effect.
    uint16_t spinState;
    int spinOnModel;
    int spinOffModel;
    uint32_t spinTag;
    int spinEffect;
    int spinRef;
    int spinEnt;
    int spinFx;
    int modelEnt;
    int onModel;
    int offModel;
    int exploderId;
    uint32_t exploderFlags;
};

// The mixer of a light entity, null for none.
CScrMixer *CScr_GetMixer(int mixerIndex);
int CScr_GetMixerCount();
// A side's intensity (negative: 0); with apply, crossing 0.3 switches the exploder and the model
// and the light entity takes the value.
void CScr_SetMixerLightIntensity(CScrMixer *mixer, CScrMixerSide *side, float intensity, bool apply);
// Once per client frame: behaviours, ramps and spins of every mixer.
void CScr_UpdateLightMixers(int localClientNum);
// Once per client frame: the sound randoms that are due.
void CScr_UpdateSoundRandoms(int localClientNum);
// Marks a client-only entity for freeing at the frame's end, its script object released.
void CScr_RemoveFakeEntity(int localClientNum, int entnum);
// The client game's shutdown: both storages go.
void CScr_ShutdownMixerLights();

void CScr_AllocateMixerLights();
void CScr_IsMixerLightBehaviorHardcoded();
void CScr_IsMixerBehaviorHardcoded();
void CScr_AllocateSoundRandoms();
void CScr_CreateSoundRandom();

void CScr_MakeMixerLight(scr_entref_t entref);
void CScr_MakeLightSlave(scr_entref_t entref);
void CScr_ActivateMixer(scr_entref_t entref);
void CScr_SetMixerLightBehavior(scr_entref_t entref);
void CScr_SetMixerBehavior(scr_entref_t entref);
void CScr_SetMixerExploderId(scr_entref_t entref);
void CScr_SetMixerLightParam(scr_entref_t entref);
void CScr_SetMixerParam(scr_entref_t entref);
void CScr_SetMixerL2RRampSpeed(scr_entref_t entref);
void CScr_SetMixerR2LRampSpeed(scr_entref_t entref);
void CScr_SetMixerLightIntensityMethod(scr_entref_t entref);
void CScr_SetMixerLightColor(scr_entref_t entref);
void CScr_SetMixerLightExponent(scr_entref_t entref);
void CScr_SetMixerLightRadius(scr_entref_t entref);
void CScr_SetMixerLightFovRange(scr_entref_t entref);
void CScr_SetMixerLightRotateTime(scr_entref_t entref);
void CScr_SetMixerLightModels(scr_entref_t entref);
void CScr_SetMixerSpinModels(scr_entref_t entref);
