#pragma once
// The client game's world as a test sets it up: the client game's records (allocated unless a
// harness already made them), a current snapshot, the local player's predicted origin, and client
// entities placed with their pose and flags, given a model instance and a destructible record and
// filed in the entity collision tree, and the client game's clock and view. What the fixture
// allocated or placed is cleared when it ends, the clock and view set back.
#include <cstdint>
#include <optional>
#include <vector>

#include "cgame/cg_local.h"
#include "support/skel_memory_scope.h"

struct Destructible;
struct XModel;

class CgWorldFixture {
public:
    CgWorldFixture();
    ~CgWorldFixture();
    CgWorldFixture(const CgWorldFixture &) = delete;
    CgWorldFixture &operator=(const CgWorldFixture &) = delete;

    CgameGlobals &Globals();
    // A snapshot entity enters the next snapshot; a client-only one (CG_MAX_SNAPSHOT_ENTITIES and
    // up) is marked in use. Angles default to none.
    centity_t &Place(int entityNum, const vec3_t origin, const vec3_t angles = nullptr);
    // The entity's model instance of the one model, with skeleton memory to work out its bones.
    void GiveModel(int entityNum, XModel *model);
    // Files the entity in the collision tree with the world box.
    void Link(int entityNum, const vec3_t absMins, const vec3_t absMaxs);
    // The entity leaves the snapshot (or its in-use mark), the collision tree and its model.
    void Remove(int entityNum);
    void SetPlayerOrigin(const vec3_t origin);
    // The entity stands with the record until it is removed.
    void GiveDestructible(int entityNum, Destructible *record);
    void SetClock(int time);
    // The view's origin and forward axis.
    void SetView(const vec3_t origin, const vec3_t forward);
    // Local client 0 active, connected and with its client game initialised: the client frame
    // steps the physics world. Given back when the fixture ends.
    void ConnectLocalClient();

private:
    bool m_ownsRecords = false;
    bool m_ownsStrings = false;
    // A harness's clock and view as they were, given back at the end.
    int m_savedTime = 0;
    vec3_t m_savedView[2] = {};
    bool m_connected = false;
    uint32_t m_savedClientFlags = 0;
    int m_savedConnection = 0;
    std::vector<int> m_placed;
    std::vector<int> m_models;
    std::optional<SkelMemoryScope> m_skel;
};
