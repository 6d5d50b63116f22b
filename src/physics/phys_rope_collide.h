#pragma once
// What moves a rope besides its own weight: the world's geometry, which the rope's particles
// slide along and rest on through contacts, and the people walking through it. The contact list
// serves one rope at a time: each rope's update empties it before its particles move.
#include "universal/q_shared.h"

struct Rope;

enum : int {
    ROPE_MAX_CONTACTS = 600,
    ROPE_MAX_PUSHERS = 16,
};

// The plane a particle must stay in front of (the point lies a little off the surface).
struct RopeContact {
    vec3_t point;
    vec3_t normal;
    int particle;
};

void Rope_ClearContacts();
// Forgets the contacts and the world geometry gathered around the last rope (a new map's ropes
// are about to be made).
void Rope_ResetCollision();
int Rope_GetContactCount();
const RopeContact *Rope_GetContact(int index);
// Moves the particle (and its previous position) out of the contact's plane when it lies behind.
void Rope_SatisfyContact(Rope *rope, const RopeContact &contact);

// Traces every particle that left its last free position against the world's geometry around the
// rope and records where it met a surface.
void Rope_Collide(Rope *rope);
// The local player and the client entities in the rope's bounds push the particles at their
// height band aside.
void Rope_PushByEntities(Rope *rope, int localClientNum);
