#pragma once
// Client script lights: a client entity made the script light of one of the world's primary
// lights, whose colour, intensity, radius, cone and exponent scripts then read and change.
#include <cstdint>

#include "cgame/cg_local.h"
#include "clientscript/scr_entity.h"

// The light values of an ET_PRIMARY_LIGHT entity, kept in its state's type words (so the
// previous state holds the copies); the primary light's index is nextState.index.
struct CScrLightState {
    uint8_t color[4]; // red, green, blue, exponent
    float intensity;
    float radius;
    float cosHalfFovOuter;
    float cosHalfFovInner;
    int32_t mixerIndex;
};
CScrLightState &CScr_LightState(LerpEntityState &lerp);
// A colour component (0..1, any number held within) as a colour byte.
uint8_t CScr_LightColorByte(float value);

void CScr_MakeLight(scr_entref_t entref);
void CScr_GetLightColor(scr_entref_t entref);
void CScr_SetLightColor(scr_entref_t entref);
void CScr_GetLightIntensity(scr_entref_t entref);
void CScr_SetLightIntensity(scr_entref_t entref);
void CScr_GetLightRadius(scr_entref_t entref);
void CScr_SetLightRadius(scr_entref_t entref);
void CScr_GetLightFovInner(scr_entref_t entref);
void CScr_GetLightFovOuter(scr_entref_t entref);
void CScr_SetLightFovRange(scr_entref_t entref);
void CScr_GetLightExponent(scr_entref_t entref);
void CScr_SetLightExponent(scr_entref_t entref);
