/*
 * Holds the dynamic entities' console variables and registers them in two batches, one for the
 * client game and one for the server's game. The pointers are shared globals that stay null until
 * their batch has run, and the header lets other code read them directly. Some defaults depend on
 * whether the session is a zombies one, so the session mode has to be settled before either batch
 * runs. The two push forces also have getters that work before registration.
 */
#include "DynEntity/dynent_dvars.h"

#include <cfloat>

#include "qcommon/com_sessionmode.h"

const dvar_t *dynEnt_bulletForce;
const dvar_t *dynEnt_explodeForce;
const dvar_t *dynEnt_explodeUpbias;
const dvar_t *dynEnt_explodeSpinScale;
const dvar_t *dynEnt_explodeMinForce;
const dvar_t *dynEnt_explodeMaxEnts;
const dvar_t *dynEnt_spawnedLimit;
const dvar_t *tu6_dynEnt_disable_rb_collision;
const dvar_t *tu6_dynEnt_small_cylinder_dimension;
const dvar_t *tu6_dynEnt_small_cylinder_max_avel;
const dvar_t *dynEntPieces_velocity;
const dvar_t *dynEntPieces_angularVelocity;
const dvar_t *dynEntPieces_impactForce;
const dvar_t *dynEnt_damageRadiusScale;
const dvar_t *dynEnt_shouldCullEntitiesForSplitscreen;

namespace {
// Shared by the registration and the getters below, so a push asked for before registration is as
// strong as one under the untouched dvar.
constexpr float DEFAULT_BULLET_FORCE = 0.8f;
constexpr float DEFAULT_EXPLODE_FORCE = 12.0f;
} // namespace

void DynEnt_RegisterDvars()
{
    // Picks the defaults of two constraint dvars. A zombies session starts with rigid body
    // collision left on and a small cylinder size of 0, which turns that rule off; other sessions
    // start with the collision disabled and a size of 4.
    const bool zombies = Com_SessionMode_IsZombiesGame();
    dynEnt_bulletForce = Dvar_RegisterFloat("dynEnt_bulletForce", DEFAULT_BULLET_FORCE, 0.0f, 1000000.0f, 0x1080,
                                            "Force applied from bullet hit");
    dynEnt_explodeForce = Dvar_RegisterFloat("dynEnt_explodeForce", DEFAULT_EXPLODE_FORCE, 0.0f, 1000000.0f, 0x80,
                                             "Force applied from explosion hit");
    dynEnt_explodeUpbias = Dvar_RegisterFloat("dynEnt_explodeUpbias", 0.5f, 0.0f, 2.0f, 0x80,
                                              "Upward bias applied to force directions from explosion hits");
    dynEnt_explodeSpinScale =
        Dvar_RegisterFloat("dynEnt_explodeSpinScale", 4.0f, 0.0f, 100.0f, 0x80,
                           "Scale of the random offset from the center of mass for explosion forces.");
    dynEnt_explodeMinForce = Dvar_RegisterFloat("dynEnt_explodeMinForce", 0.01f, 0.0f, FLT_MAX, 0x80,
                                                "Force below which dynents won't even bother waking up");
    dynEnt_explodeMaxEnts = Dvar_RegisterInt("dynEnt_explodeMaxEnts", 20, 0, 4096, 0x80,
                                             "The maximum number of dynents that can be awakened by one explosion");
    dynEnt_spawnedLimit = Dvar_RegisterInt(
        "dynEnt_spawnedLimit", 50, 0, 256, 0x1000,
        "The max number of extra dynents (not placed on Velmoor, spawned from script, or destructibles)");
    tu6_dynEnt_disable_rb_collision =
        Dvar_RegisterBool("tu6_dynEnt_disable_rb_collision", !zombies, 0x80,
                          "Disable rigid body collision for dyn ents with point or hinge constraints.");
    tu6_dynEnt_small_cylinder_dimension = Dvar_RegisterFloat(
        "tu6_dynEnt_small_cylinder_dimension", zombies ? 0.0f : 4.0f, 0.0f, 64.0f, 0x80,
        "Treats dyn ents with small cylinders less than this number in the X or Y as small for the purposes of "
        "angular velocity. Applies to dyn ents with point or hinge constraints. Set to 0 to disable.");
    tu6_dynEnt_small_cylinder_max_avel = Dvar_RegisterFloat(
        "tu6_dynEnt_small_cylinder_max_avel", 256.0f, 1.0f, 1024.0f, 0x80,
        "Dyn ents with small cylinders will have their maximum angular velocity set to this value. Applies to dyn "
        "ents with point or hinge constraints.");
    // The three component defaults come first, then one lower and one upper bound that hold for
    // each component.
    dynEntPieces_velocity = Dvar_RegisterVec3("dynEntPieces_velocity", 0.0f, 0.0f, 0.0f, -1000.0f, 1000.0f, 0x80,
                                              "Initial breakable pieces velocity");
    dynEntPieces_angularVelocity = Dvar_RegisterVec3("dynEntPieces_angularVelocity", 0.0f, 0.0f, 0.0f, -180.0f,
                                                     180.0f, 0x80, "Initial breakable pieces angular velocity");
    dynEntPieces_impactForce = Dvar_RegisterFloat("dynEntPieces_impactForce", 1000.0f, 0.0f, 1000000.0f, 0x80,
                                                  "Force applied when breakable is destroyed");
}

void DynEntSv_RegisterDvars()
{
    dynEnt_damageRadiusScale = Dvar_RegisterFloat("dynEnt_damageRadiusScale", 1.0f, 0.0f, 1.0f, 0x80,
                                                  "Scale applied to radius for radius damage");
    // On by default in a zombies session, off otherwise.
    dynEnt_shouldCullEntitiesForSplitscreen =
        Dvar_RegisterBool("dynEnt_shouldCullEntitiesForSplitscreen", Com_SessionMode_IsZombiesGame(), 0x20000,
                          "Cull alternating entities in splitscreen");
}

// The null test covers callers that run before DynEnt_RegisterDvars: they get 0.8, and later
// callers get the dvar's current value.
float DynEnt_BulletForce()
{
    return dynEnt_bulletForce ? Dvar_GetFloat(dynEnt_bulletForce) : DEFAULT_BULLET_FORCE;
}

// Same fallback as the bullet force, with 12 as the default.
float DynEnt_ExplodeForce()
{
    return dynEnt_explodeForce ? Dvar_GetFloat(dynEnt_explodeForce) : DEFAULT_EXPLODE_FORCE;
}
