#pragma once
// What the physics library calls back into the game for: waking dynamic entities and client
// destructibles that a moving body really touches (queued, run after the step), the surface
// coefficients of every new contact, and the bad-value debug callback.
#include <cstdint>

#include "zk/physics/include/collision/broad_phase.h"

struct DynEntityDef;
struct centity_t;
struct contact_point_info;
struct phys_collision_pair;
struct phys_user_data;

enum : int {
    PHYS_DEFERRED_ACTIVATIONS_MAX = 10,
};

// A client destructible entity: touching it queues crush damage.
class destructible_ent_aa final : public phys_auto_activate_callback {
public:
    destructible_ent_aa(centity_t *cent, int entityNum) : m_cent(cent), m_entity_num(entityNum) {}
    bool has_auto_activated() override { return m_has_auto_activated; }
    void activate(broad_phase_base *toucher) override;
    bool keeps_colliding() override { return true; }

private:
    bool m_has_auto_activated = false;
    centity_t *m_cent;
    int m_entity_num;
};

// A dynamic entity not yet physical: touching it makes it physical now, or queues damage.
class dynamic_ent_aa final : public phys_auto_activate_callback {
public:
    explicit dynamic_ent_aa(const DynEntityDef *def) : m_def(def) {}
    bool has_auto_activated() override { return m_has_auto_activated; }
    void activate(broad_phase_base *toucher) override;
    bool keeps_colliding() override { return false; }

private:
    bool m_has_auto_activated = false;
    const DynEntityDef *m_def;
};

// The queued wake-ups of the step, drained right after it.
void phys_run_deferred_destructibles();
void phys_run_deferred_dynents();
void Phys_RunDeferredActivations();
int phys_deferred_destructible_count();
int phys_deferred_dynent_count();

// The library's contact callback: friction, bounce, restitution limit, priority and partner; an
// entity's physics object also keeps its first new contact with another entity.
void phys_contact_setup(contact_point_info *cpi, phys_collision_pair *pcp);
// The entity and the contact normal (toward the object) of the object's kept contact, which is
// then cleared; false when it has none.
bool phys_take_entity_contact(phys_user_data *userData, int *entityNum, float normal[3]);
// Stops in the debugger while "phys_debugCallback" is on.
void Phys_DebugCallback(rigid_body *rb);
void phys_install_terrain_query();
void phys_install_debug_callback();
