#pragma once
// A player skeleton for the IK tests and benchmarks, built in memory: the 24 bones IK looks for,
// in IK order, standing on the origin and facing +x. The limb bones (shoulders, elbows, wrists,
// hips, knees, ankles) have their x axis along the limb, pointing down, and their z axis to the
// model's right, so that a two-bone solve bends knees and elbows forward. Hips are 4 units to
// the side at height 39, knees 18 below them, ankles 17 below the knees by default. A bone can
// be left out (its name changed), and the leg lengths chosen. Free of GoogleTest.
#include <string>
#include <vector>

#include "support/xmodel_in_memory.h"

class IKPlayerModel {
public:
    static constexpr const char *kName = "ik_test_player";
    static constexpr float kHipHeight = 39.0f;
    static constexpr float kPelvisHeight = 40.0f;
    static constexpr float kHipSide = 4.0f;

    struct Options {
        const char *missingBone = nullptr;
        float upperLeg = 18.0f;
        float lowerLeg = 17.0f;
        const char *name = kName;
    };
    IKPlayerModel() : IKPlayerModel(Options{}) {}
    explicit IKPlayerModel(const Options &options);
    IKPlayerModel(const IKPlayerModel &) = delete;
    IKPlayerModel &operator=(const IKPlayerModel &) = delete;

    XModel *Get() { return m_model.Get(); }
    void ReleaseNames() { m_model.ReleaseNames(); }
    // Serves the model to the loose model lookup under its name (a game's hunk must exist).
    void RegisterForLookup();
    // The bone's model-space position in the base skeleton.
    const float *BonePosition(int bone) const { return m_positions[bone]; }
    // The model record, for hit boxes and other additions of a test.
    InMemoryModel &Model() { return m_model; }

private:
    InMemoryModel m_model;
    float m_positions[24][3] = {};
};
