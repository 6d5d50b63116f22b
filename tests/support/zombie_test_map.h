#pragma once
// The zombies-mode test map of the AI tests. Its world: a floor whose top is z = 0, a wall whose
// near face is at x = kZombieWallX and a 16-unit step from x = kZombieStepX. Its entity text: an
// "actor_zombie_test" above the floor at kZombieActorOrigin (the spawn drops it onto the floor)
// and a spawner (spawn flag 1) of the same type; more entities may be appended. A patch of foliage
// lies in a corner away from the lane.
//
// ZombieTestType registers what the type needs: its type script (main, precache and spawner,
// assembled; the precache takes the AI type index), the model "test_twotag" and the animation
// state definition of AI types 0 and 1: a tree with "zombie_test_idle" and "zombie_test_walk", the
// walk moving the root 64 units along +x over its one second, and the states "idle" and "walk"
// playing them (the definition file a game start loads: ZombieTestType::AnimStateDefFile); and
// the model kZombieEyedModel. ZombieTestPathNodes is a graph of four nodes along the lane (the
// third a negotiation begin node, the fourth its end node), set as the level's nodes.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/pathnode.h"

inline constexpr float kZombieWallX = 256.0f;
inline constexpr float kZombieStepX = 64.0f;
inline constexpr float kZombieStepHeight = 16.0f;
inline constexpr float kZombieActorOrigin[3] = {-128.0f, 0.0f, 8.0f};
// A foliage patch (contents 2, not solid to actors) standing on the floor.
inline constexpr float kZombieFoliageMins[3] = {-448.0f, -448.0f, 0.0f};
inline constexpr float kZombieFoliageMaxs[3] = {-320.0f, -320.0f, 64.0f};
// Brush model 1 ("*1", used by no entity of the map): a goal volume of trigger contents.
inline constexpr float kZombieVolumeMins[3] = {-100.0f, -100.0f, 0.0f};
inline constexpr float kZombieVolumeMaxs[3] = {100.0f, 100.0f, 64.0f};
inline constexpr const char *kZombieTestClass = "actor_zombie_test";
// A model whose root bone is "tag_flash" and whose upper bone, 32 units above it, is "tag_eye".
inline constexpr const char *kZombieEyedModel = "test_actor_eyes";

// With a path lump the map's node entities (in moreEntities) become its graph at map start.
std::vector<uint8_t> ZombieTestMap_Build(const std::string &moreEntities = "",
                                         const std::vector<uint8_t> *pathLump = nullptr);
// One map entity block of an actor class at an origin with spawn flags.
std::string ZombieTestMap_ActorEntity(const char *classname, const float *origin, int spawnflags = 0);

class ZombieTestType {
public:
    // Registers the type script under the type name of the class ("zombie_test" by default) and
    // the animation state definitions; call after the game started (the hunk holds the record).
    ZombieTestType();
    ~ZombieTestType();
    ZombieTestType(const ZombieTestType &) = delete;
    ZombieTestType &operator=(const ZombieTestType &) = delete;

    // The definition's ".asd" file by its path under the game folder, for the folder of the game
    // start that loads what the type precached.
    static std::pair<std::string, std::string> AnimStateDefFile();

    // Another type with the same scripts, registered under its name.
    void RegisterType(const char *typeName);
    // Gives the entity the test model (or the eyed one) and its server model instance, as the
    // type's main would.
    void SetModel(struct game_entity_t *ent, const char *model = "test_twotag") const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

class ZombieTestPathNodes {
public:
    ZombieTestPathNodes();
    ~ZombieTestPathNodes();
    ZombieTestPathNodes(const ZombieTestPathNodes &) = delete;
    ZombieTestPathNodes &operator=(const ZombieTestPathNodes &) = delete;

    static constexpr int kCount = 4;
    path_node_t *Node(int index) { return &m_nodes[index]; }

private:
    path_node_t m_nodes[kCount] = {};
    pathlink_t m_links[kCount][2] = {};
};
