/*
 * Lets client scripts take over a primary light of the loaded world through an entity and then
 * read or change its values. CScr_MakeLight copies the map light's colour, intensity, radius,
 * exponent and cone into the entity's state and turns it into an ET_PRIMARY_LIGHT, which the
 * getters and setters require. They go through LightSelf, which finds the entity and its map light
 * again on each call. Setters check the script's number, using the map light as the limit for
 * radius and cone, and write both the next and the previous state.
 */
#include "cgame/cscr_lights.h"

#include <cmath>

#include "DynEntity/dynent_client.h"
#include "cgame/cg_entities.h"
#include "cgame/cscr_methods.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_bsp.h"
#include "universal/com_vector.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
// CScr_MakeLight sets this along with the type change; the getters and setters here go by eType
// and do not test it.
constexpr uint32_t kCentFlagScriptLight = 0x20;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

// The world's primary light of an index, null for one the world does not hold.
const ComPrimaryLight *PrimaryLight(unsigned int index)
{
    // The world and its array are tested before indexing. With a primaryLightCount of 10, index 9
    // gives a light and 10 gives null.
    if (!comWorld.isInUse || !comWorld.primaryLights || index >= comWorld.primaryLightCount)
        return nullptr;
    return &comWorld.primaryLights[index];
}

// Self as a script light with its map light; null after the raised error.
centity_t *LightSelf(scr_entref_t entref, const ComPrimaryLight **mapLight, const char *error)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return nullptr;
    // Must come before a light value is read: the values overlay the state's type words, which
    // hold other data on an entity of another type.
    if (cent->nextState.eType != ET_PRIMARY_LIGHT) {
        Scr_Error(kInst, error, false);
        return nullptr;
    }
    *mapLight = PrimaryLight(cent->nextState.index);
    if (!*mapLight) {
        // The world changed under the light: nothing left to stand for.
        Scr_Error(kInst, "the light's primary light is not in the world", false);
        return nullptr;
    }
    return cent;
}

centity_t *LightSelf(scr_entref_t entref, const ComPrimaryLight **mapLight)
{
    return LightSelf(entref, mapLight, "Function can only be called on a 'light' entity");
}

// Writes a light value to the next state and its previous-state copy.
template <class Set> void Store(centity_t *cent, Set &&set)
{
    set(CScr_LightState(cent->nextState.lerp));
    set(CScr_LightState(cent->prevState));
}

} // namespace

// For example 0.5 becomes 127.5 and rounds to 128, while 1.7 is held at 1 and gives 255.
uint8_t CScr_LightColorByte(float value)
{
    // Held within 0..1 before rounding, so any script number gives a byte.
    return static_cast<uint8_t>(std::lround(Clamp(value, 0.0f, 1.0f) * 255.0f));
}

CScrLightState &CScr_LightState(LerpEntityState &lerp)
{
    // The returned reference lies over the state's own bytes, so writes through it change the
    // entity directly; a struct grown past that storage fails to compile here.
    static_assert(sizeof(CScrLightState) <= sizeof(lerp.u.anonymous.data));
    return *reinterpret_cast<CScrLightState *>(lerp.u.anonymous.data);
}

void CScr_MakeLight(scr_entref_t entref)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    const int index = Scr_GetInt(kInst, 0);
    // The index is kept in a 16-bit field, so 65536 would be stored as 0 and stand for another
    // light. Negative numbers are refused before the cast to unsigned.
    const ComPrimaryLight *light = index >= 0 && index <= 0xFFFF ? PrimaryLight(static_cast<unsigned int>(index))
                                                                 : nullptr;
    if (!light) {
        Scr_ParamErrorf(kInst, 0, "primary light %d is not in the world", index);
        return;
    }
    cent->nextState.index = static_cast<uint16_t>(index);
    // The map colour is split into a brightness and a colour whose largest component is 1. A vecC
    // of (2, 1, 0.5) gives intensity 2 and colour bytes 255, 128 and 64; a black light gives zero
    // bytes without dividing by 0.
    float largest = light->vecC[0];
    for (int i = 1; i < 3; ++i)
        largest = light->vecC[i] > largest ? light->vecC[i] : largest;
    // Store runs this once for each state, so it computes from the map light and not from values
    // it has just written.
    Store(cent, [&](CScrLightState &state) {
        for (int i = 0; i < 3; ++i)
            state.color[i] = CScr_LightColorByte(largest > 0.0f ? light->vecC[i] / largest : 0.0f);
        state.color[3] = light->exponent;
        state.intensity = largest;
        state.radius = light->radius;
        state.cosHalfFovOuter = light->coneCosOuter;
        state.cosHalfFovInner = light->coneCosInner;
    });
    // The entity faces against vecA: a vecA of (0, 0, 1) gives the angles of the direction (0, 0,
    // -1).
    vec3_t reversed, angles;
    Vec3Scale(light->vecA, -1.0f, reversed);
    Vec3ToAngles(reversed, angles);
    CG_SetEntityAngles(cent, angles);
    CG_SetEntityOrigin(cent, light->vecB);
    cent->flags |= kCentFlagScriptLight;
    // The type is written after the light values, angles and origin, and before
    // CG_ChangeEntityType, so that call finds a filled-in light.
    cent->nextState.eType = ET_PRIMARY_LIGHT;
    CG_ChangeEntityType(entref.client, cent);
    // A dynent the map ties this light to carries it from now on, from where the light stands.
    DynEntCl_AttachLightConstraint(entref.client, entref.entnum, index);
}

void CScr_GetLightColor(scr_entref_t entref)
{
    const ComPrimaryLight *light = nullptr;
    centity_t *cent = LightSelf(entref, &light, "Function can only be called on a 'light' entity.");
    if (!cent)
        return;
    const CScrLightState &state = CScr_LightState(cent->nextState.lerp);
    // This is the stored colour without the intensity, in steps of 1/255: a component set to 0.5
    // reads back as 128/255, about 0.502.
    const vec3_t color = {state.color[0] / 255.0f, state.color[1] / 255.0f, state.color[2] / 255.0f};
    Scr_AddVector(kInst, color);
}

void CScr_SetLightColor(scr_entref_t entref)
{
    const ComPrimaryLight *light = nullptr;
    centity_t *cent = LightSelf(entref, &light);
    if (!cent)
        return;
    vec3_t color;
    Scr_GetVector(kInst, 0, color);
    Store(cent, [&](CScrLightState &state) {
        // Stops at three because the fourth byte is the exponent, which a colour change must leave
        // alone.
        for (int i = 0; i < 3; ++i)
            state.color[i] = CScr_LightColorByte(color[i]);
    });
}

void CScr_GetLightIntensity(scr_entref_t entref)
{
    const ComPrimaryLight *light = nullptr;
    if (centity_t *cent = LightSelf(entref, &light))
        Scr_AddFloat(kInst, CScr_LightState(cent->nextState.lerp).intensity);
}

void CScr_SetLightIntensity(scr_entref_t entref)
{
    const ComPrimaryLight *light = nullptr;
    centity_t *cent = LightSelf(entref, &light);
    if (!cent)
        return;
    const float intensity = Scr_GetFloat(kInst, 0);
    // Small negative rounding errors are forgiven: -0.0005 passes and is stored as 0, while -0.01
    // is an error.
    if (intensity < -0.001f) {
        Scr_ParamError(kInst, 0, "intensity must be >= 0");
        return;
    }
    Store(cent, [&](CScrLightState &state) { state.intensity = intensity < 0.0f ? 0.0f : intensity; });
}

void CScr_GetLightRadius(scr_entref_t entref)
{
    const ComPrimaryLight *light = nullptr;
    if (centity_t *cent = LightSelf(entref, &light))
        Scr_AddFloat(kInst, CScr_LightState(cent->nextState.lerp).radius);
}

void CScr_SetLightRadius(scr_entref_t entref)
{
    const ComPrimaryLight *light = nullptr;
    centity_t *cent = LightSelf(entref, &light);
    if (!cent)
        return;
    const float radius = Scr_GetFloat(kInst, 0);
    if (radius < -0.001f) {
        Scr_ParamError(kInst, 0, "radius must be >= 0");
        return;
    }
    // A script can shrink a light but not grow it past its map radius. With a map radius of 300,
    // 300.0005 passes and is stored as 300, and 301 is refused.
    if (radius > light->radius + 0.001f) {
        Scr_ParamErrorf(kInst, 0, "radius must be less than the bsp radius (%g)", light->radius);
        return;
    }
    Store(cent, [&](CScrLightState &state) { state.radius = Clamp(radius, 0.0f, light->radius); });
}

void CScr_GetLightFovInner(scr_entref_t entref)
{
    const ComPrimaryLight *light = nullptr;
    // The state holds the cosine of half the angle, hence the doubling: 0.7071 gives about 90
    // degrees. The clamp keeps acos within its domain.
    if (centity_t *cent = LightSelf(entref, &light))
        Scr_AddFloat(kInst, 2.0f * std::acos(Clamp(CScr_LightState(cent->nextState.lerp).cosHalfFovInner, -1.0f,
                                                   1.0f)) * kRadToDeg);
}

void CScr_GetLightFovOuter(scr_entref_t entref)
{
    const ComPrimaryLight *light = nullptr;
    if (centity_t *cent = LightSelf(entref, &light))
        Scr_AddFloat(kInst, 2.0f * std::acos(Clamp(CScr_LightState(cent->nextState.lerp).cosHalfFovOuter, -1.0f,
                                                   1.0f)) * kRadToDeg);
}

void CScr_SetLightFovRange(scr_entref_t entref)
{
    const ComPrimaryLight *light = nullptr;
    centity_t *cent = LightSelf(entref, &light);
    if (!cent)
        return;
    const float outer = Scr_GetFloat(kInst, 0);
    if (outer < 0.999f || outer >= 136.001f) {
        Scr_ParamError(kInst, 0, "outer fov must be in the range of 1 to 136");
        return;
    }
    float cosOuter = std::cos(outer * 0.5f * kDegToRad);
    // A wider cone has a smaller cosine, so this refuses cones wider than the map's. With a
    // coneCosOuter of 0.5 (120 degrees), 90 degrees gives 0.707 and passes, and 130 gives 0.423
    // and fails.
    if (cosOuter < light->coneCosOuter - 0.001f) {
        Scr_ParamError(kInst, 0, "outer fov cannot be larger than the fov when the map was compiled");
        return;
    }
    cosOuter = Clamp(cosOuter, light->coneCosOuter, 1.0f);
    float cosInner = 0.0f;
    if (Scr_GetNumParam(kInst) > 1) {
        const float inner = Scr_GetFloat(kInst, 1);
        if (inner < -0.001f || inner >= outer + 0.001f) {
            Scr_ParamError(kInst, 1, "inner fov must be in the range of 0 to outer fov");
            return;
        }
        // The inner cosine is kept at least 0.001 above the outer one, so an inner angle equal to
        // the outer still leaves a gap between the cones.
        cosInner = Clamp(std::cos(inner * 0.5f * kDegToRad), cosOuter + 0.001f, 1.0f);
    } else {
        // Without a second argument the map's inner cone stays, unless the new outer cone is too
        // narrow for it: a map cosine of 0.9 with an outer cosine of 0.95 gives 0.951.
        cosInner = light->coneCosInner > cosOuter + 0.001f ? light->coneCosInner : cosOuter + 0.001f;
    }
    // An outer cone near 0 degrees leaves no room for the inner one below 1.
    if (!(cosOuter > 0.0f && cosOuter < cosInner && cosInner <= 1.0f)) {
        Scr_ParamError(kInst, 0, "the fov range leaves no cone");
        return;
    }
    Store(cent, [&](CScrLightState &state) {
        state.cosHalfFovOuter = cosOuter;
        state.cosHalfFovInner = cosInner;
    });
}

void CScr_GetLightExponent(scr_entref_t entref)
{
    const ComPrimaryLight *light = nullptr;
    if (centity_t *cent = LightSelf(entref, &light))
        Scr_AddInt(kInst, CScr_LightState(cent->nextState.lerp).color[3]);
}

void CScr_SetLightExponent(scr_entref_t entref)
{
    const ComPrimaryLight *light = nullptr;
    centity_t *cent = LightSelf(entref, &light);
    if (!cent)
        return;
    const int exponent = Scr_GetInt(kInst, 0);
    if (exponent < 0 || exponent > 100) {
        Scr_ParamError(kInst, 0, "exponent must be in the range from 0 to 100");
        return;
    }
    // The exponent shares the colour array as its fourth byte; the limit of 100 keeps the cast
    // from losing bits.
    Store(cent, [&](CScrLightState &state) { state.color[3] = static_cast<uint8_t>(exponent); });
}
