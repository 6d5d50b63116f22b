#pragma once
// Primary-light entities: the local client's moving copy of each of the world's primary lights,
// animated from the entity's two snapshots (colour, direction within the light's rotation limit,
// position within its translation limit, cone).
#include "cgame/cg_local.h"
#include "universal/com_matrix.h"

struct ComPrimaryLight;

enum : int {
    CG_MAX_DYNAMIC_PRIMARY_LIGHTS = 256,
};
// A bit of centity_t::renderFlags: the entity's light index was refused (printed once).
enum : uint32_t {
    CENT_RENDER_LIGHT_REFUSED = 1u << 10,
};

// What the renderer reads of a primary light this frame.
struct CgDynamicPrimaryLight {
    alignas(16) mat4x4_t orientation;
    vec3_t color;
    vec4_t colorWithAlpha;
    vec3_t dir;
    vec3_t origin;
    float radius;
    float cosHalfFovOuter;
    float cosHalfFovInner;
    int exponent;
    // The turn about dir that the orientation carries (radians); never changed here.
    float rotationAngle;
};

// The local client's copy of world light index, taken from the world the first time; null past
// the world's lights.
CgDynamicPrimaryLight *CG_GetDynamicPrimaryLight(int localClientNum, int index);
// Forgets every copy (a new world, a new client game).
void CG_ResetDynamicPrimaryLights();

void CG_PrimaryLight(int localClientNum, centity_t *cent);
// Points the light along the reversed forward of the angle trajectory at time, with its
// orientation; false (the light unchanged) when that gives no direction.
bool CG_AimPrimaryLight(CgDynamicPrimaryLight *light, const trajectory_t &apos, int time);
// Puts the light's direction on the cone of the reference light's rotation limit when it is
// outside it.
void CG_ClampPrimaryLightDir(CgDynamicPrimaryLight *light, const ComPrimaryLight *refLight);
