#pragma once
// A started zombies-mode game on the zombies test map, with the test type's scripts, model and
// animation state definitions and the test path-node graph; the map's actor stands in slot 0.
// Notifies on entities are counted by name, prints are read back since a mark.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/actor.h"
#include "game/g_test_support.h"
#include "support/zombie_test_map.h"

class ScrAssembler;
class FilesTestFileSystem;
class ZombieTestType;

// In a child's server thread: the zombies mode and a loopback server on the zombies test map with
// the lane graph (and more entities), the test type registered (with the animation system when
// the actors animate) and the zombie's exposed think replaced by the test's.
void ZombieLane_StartServer(FilesTestFileSystem &fs, std::optional<ZombieTestType> *type,
                            actor_think_result_t (*think)(actor_t *), const std::string &moreEntities = "",
                            bool animations = true);

// Assembles a function that waits ten seconds: an animation script that stays running.
int ActorTest_AddWaitingFunction(ScrAssembler &code);

// Runs the step with the actor's collision context open, as its state think would.
void Actor_RunInCollisionContext(actor_t *actor, const std::function<void()> &step);

class ZombieGameTest : public GameTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::vector<uint8_t> BuildMap() const override;
    void BeforeGameStart() override;
    bool RegistersDvarsAtStart() const override { return false; }
    void ReleaseTestData() override;

    // Entities the map text adds after the actor and the spawner.
    virtual std::string MoreEntities() const { return ""; }
    // False for a fixture whose map brings its own graph (node entities and a path lump).
    virtual bool UsesTestPathNodes() const { return true; }

    // A fresh "actor_zombie_test" entity at the origin, spawned as an actor (with its model);
    // null when the spawn refused it.
    game_entity_t *SpawnActor(const float *origin, int spawnflags = 0, bool withModel = true);
    game_entity_t *NewActorEntity(const float *origin, int spawnflags, const char *classname = kZombieTestClass);
    // A player for the actors to perceive: client slot, origin (feet), its sentient on the team,
    // its view 60 units up; freed by TearDown.
    game_entity_t *AddPlayer(int clientNum, const float *origin, int team);
    // "spawnactor" on the spawner entity: the entity number it returned, -1 for nothing; the error.
    int SpawnFromSpawner(game_entity_t *spawner, std::string *error = nullptr);
    // The map's first actor spawner, null when it has none.
    static game_entity_t *FindSpawner();
    // Runs the entity's think as the frame would, at level.time.
    void Think(game_entity_t *ent);
    // Keeps the entity's script object so that notifies on it are delivered.
    void WatchNotifies(game_entity_t *ent);
    int NotifyCount(const char *name) const;

    static void MarkPrints();
    static std::string PrintsSinceMark();

    std::optional<ZombieTestType> m_type;
    std::optional<ZombieTestPathNodes> m_nodes;

private:
    static void CountNotify(unsigned int objectId, unsigned int stringValue);
    std::vector<unsigned int> m_watched;
    std::vector<game_entity_t *> m_players;
    unsigned int m_savedEmpty = 0;
};

// The same game on the map whose own graph is the lane of path nodes (support/zombie_path_lane.h).
class ZombieLaneGameTest : public ZombieGameTest {
protected:
    bool UsesTestPathNodes() const override { return false; }
    std::vector<uint8_t> BuildMap() const override;
};
