/*
 * Builds, in its constructor, one effect definition with five elements of different behaviour and
 * a second definition that one of them emits. The elements hold pointers to the velocity samples
 * and the trail definition stored in the same object. The set must therefore stay where it was
 * built and outlive whatever plays its effects; a copy would still point into the first object.
 */
#pragma once
// The effect definitions the effect update and drawing tests run.
#include <climits>

#include "EffectsCore/fx_system_test_support.h"

// The fixture effect set: a looping sprite moving on a world velocity graph with gravity, a
// one-shot burst moving with the effect, a bouncing one-shot, an emitter and a looping trail.
struct FxFixtureSet {
    FxFixtureSet()
    {
        child.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 200);
        for (FxElemVelStateSample &sample : samples) {
            sample = {};
            for (int k = 0; k < 3; ++k) {
                // The world velocity differs per axis (0.001, 0.002, 0.003), so mixing up axes
                // changes the result.
                sample.world.velocity[k] = 0.001f * static_cast<float>(k + 1);
                sample.world.velocityAmplitude[k] = 0.002f;
                sample.local.velocity[k] = 0.003f;
                sample.local.velocityAmplitude[k] = 0.001f;
            }
        }
        // Only the second sample has a total delta, world on the first axis and local on the
        // second; the first sample's totals stay zero from the reset.
        samples[1].world.totalDelta[0] = 0.0015f;
        samples[1].local.totalDelta[1] = 0.003f;

        // Each element is filled in completely before the next AddElem on the same definition, so
        // no reference has to stay valid across a later call.
        FxElemDef &looping = def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, true, INT_MAX, 700);
        looping.flags |= FX_ELEM_HAS_VELOCITY_GRAPH_WORLD | FX_ELEM_HAS_GRAVITY;
        looping.gravity = {0.1f, 0.05f};
        looping.velSamples = samples;
        looping.spawnOrigin[0] = {-2.0f, 4.0f};
        looping.spawnOrigin[2] = {40.0f, 3.0f};
        looping.spawnSound = "fx_loop_spawn";

        // Everything in the trail definition except this distance keeps the zero of its
        // initializer.
        trailDef.splitDist = 4;
        FxElemDef &trail = def.AddElem(FX_ELEM_TYPE_TRAIL, true, 1, 300);
        trail.extended.trailDef = &trailDef;

        FxElemDef &burst = def.AddElem(FX_ELEM_TYPE_SPRITE_ORIENTED, false, 3, 900);
        // The burst shares its samples with the looping sprite but selects the local graph where
        // that one selects the world graph; changing a sample affects both.
        burst.flags |= FX_ELEM_HAS_VELOCITY_GRAPH_LOCAL | FX_ELEM_RUN_RELATIVE_TO_EFFECT | FX_ELEM_SPAWN_OFFSET_SPHERE;
        burst.velSamples = samples;
        burst.spawnOffsetRadius = {2.0f, 1.0f};

        FxElemDef &bouncer = def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 2, 1500);
        bouncer.flags |= FX_ELEM_HAS_GRAVITY | FX_ELEM_USE_COLLISION;
        bouncer.gravity = {1.0f, 0.0f};
        bouncer.reflectionFactor = {0.5f, 0.2f};
        bouncer.spawnOrigin[2] = {30.0f, 10.0f};

        FxElemDef &emitter = def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 600);
        emitter.flags |= FX_ELEM_HAS_GRAVITY;
        emitter.gravity = {0.3f, 0.0f};
        emitter.spawnOrigin[2] = {60.0f, 0.0f};
        emitter.effectEmitted.handle = child.Def();
        emitter.emitDist = {8.0f, 2.0f};

        def.AddSound("fx_fixture_sound");
    }
    // Declared before def, so it is constructed earlier and destroyed later than the definition
    // that holds its handle.
    FxTestDef child{"test/emitted"};
    FxTestDef def{"test/fixture"};
    FxElemVelStateSample samples[2];
    FxTrailDef trailDef{};
};
