#pragma once
// The ragdoll console variables, registered by Ragdoll_RegisterDvars (ragdoll_enable,
// ragdoll_dump_anims and ragdoll_max_simulating are the engine's shared ones).
struct dvar_t;

extern const dvar_t *ragdoll_debug;
extern const dvar_t *ragdoll_fps;
extern const dvar_t *ragdoll_max_life;
extern const dvar_t *ragdoll_explode_force;
extern const dvar_t *ragdoll_explode_upbias;
extern const dvar_t *ragdoll_bullet_force;
extern const dvar_t *ragdoll_bullet_upbias;
extern const dvar_t *ragdoll_baselerp_time;
extern const dvar_t *ragdoll_jointlerp_time;
extern const dvar_t *ragdoll_rotvel_scale;
extern const dvar_t *ragdoll_jitter_scale;
extern const dvar_t *ragdoll_self_collision_scale;
extern const dvar_t *ragdoll_reactivation_cutoff;
