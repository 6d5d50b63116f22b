#pragma once
// What every constraint record begins with: its two bodies (either may be null; the world is the
// system's environment body) and its link in the chain of its island's constraints of its kind.
struct rigid_body;

struct rbc_base {
    rigid_body *m_rb1;
    rigid_body *m_rb2;
    rbc_base *m_next_in_island;

    rigid_body *get_b1() const { return m_rb1; }
    rigid_body *get_b2() const { return m_rb2; }
};

// The constraint kinds in island-chain order.
enum phys_constraint_kind {
    PHYS_CONSTRAINT_POINT,
    PHYS_CONSTRAINT_HINGE,
    PHYS_CONSTRAINT_DIST,
    PHYS_CONSTRAINT_RAGDOLL,
    PHYS_CONSTRAINT_WHEEL,
    PHYS_CONSTRAINT_ANGULAR_ACTUATOR,
    PHYS_CONSTRAINT_UPRIGHT,
    PHYS_CONSTRAINT_CUSTOM_ORIENTATION,
    PHYS_CONSTRAINT_CUSTOM_PATH,
    PHYS_CONSTRAINT_CONTACT,
    PHYS_CONSTRAINT_KIND_COUNT
};
