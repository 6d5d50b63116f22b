#pragma once
// The push strengths of the dynamic entities' console variables that physics objects read when
// they are hit. With no dynamic entities built, their defaults hold.

// "dynEnt_bulletForce": force applied from a bullet hit.
float DynEnt_BulletForce();
// "dynEnt_explodeForce": force applied from an explosion hit.
float DynEnt_ExplodeForce();
