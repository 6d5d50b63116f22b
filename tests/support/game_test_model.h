#pragma once
// A model for the game and server tests, built in memory and served by the loose model lookup
// under its name: the root bone "tag_origin" and "tag_upper" 32 units above it, a hit box of
// -8..8 per bone, a hit-trace quad per bone facing -x at x = -8 (contents 1), and a physics
// collision map of one box of half size 8 (contents 1). Build it inside the test's string pool
// and destroy it before the pool is checked; the lookup's entry goes with the hunk's high end.
#include <optional>

#include "xanim/xmodel.h"
#include "xanim/xmodel_test_support.h"

class GameTestModel {
public:
    static constexpr const char *kName = "test_twotag";
    static constexpr float kUpperTagHeight = 32.0f;

    // The bones may take other names (the same places): an actor's eye and muzzle, say.
    explicit GameTestModel(const char *name = kName, const char *rootBone = "tag_origin",
                           const char *upperBone = "tag_upper");
    GameTestModel(const GameTestModel &) = delete;
    GameTestModel &operator=(const GameTestModel &) = delete;
    XModel *Get() { return m_model.Get(); }

private:
    InMemoryModel m_model;
    CollmapGeom m_geom;
    CollmapGeomList m_collmap;
    CollmapGeomList *m_collmaps[1];
};

struct game_entity_t;

// A test model for tests of model instances: the instances' empty duplicate-parts string is made
// in the test's own string pool with the model, and both go at destruction, which comes once the
// game is down (hold it in an optional that the test data release resets).
class GameTestModelScope {
public:
    explicit GameTestModelScope(const char *name = GameTestModel::kName, const char *rootBone = "tag_origin",
                                const char *upperBone = "tag_upper");
    ~GameTestModelScope();
    GameTestModelScope(const GameTestModelScope &) = delete;
    GameTestModelScope &operator=(const GameTestModelScope &) = delete;

private:
    unsigned int m_savedEmpty;
    std::optional<GameTestModel> m_model;
};

// The model on the entity and its model instance, built as the client code builds a player's.
void GameTestModel_Give(game_entity_t *ent, const char *name);
