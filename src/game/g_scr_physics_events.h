#pragma once
// Script builtins that send physics impulses to the clients' physics worlds as events, switch
// entities into ragdoll or gravity trajectories, override a player's gravity in the zombies mode
// and answer questions about a player's or entity's movement state.
#include "clientscript/scr_entity.h"

struct game_client_t;

// The gravity of the client's movement: the zombies override when set, else `fallback`.
int G_ClientGravity(const game_client_t *client, int fallback);

void GScr_PhysicsExplosionSphere();
void GScr_PhysicsExplosionCylinder();
void GScr_PhysicsJolt();
void GScr_PhysicsJetThrust();
void GScr_CreateDynEntAndLaunch();
void GScr_DisableDestructiblePieces();
void GScr_EnableAllDestructiblePieces();

void ScrCmd_StartRagdoll(scr_entref_t entref);
void ScrCmd_IsRagdoll(scr_entref_t entref);
void ScrCmd_LaunchRagdoll(scr_entref_t entref);
void ScrCmd_LaunchVehicle(scr_entref_t entref);
void ScrCmd_SetPlayerGravity(scr_entref_t entref);
void ScrCmd_ClearPlayerGravity(scr_entref_t entref);
void ScrCmd_SetEntGravityTrajectory(scr_entref_t entref);
void ScrCmd_IsInsideHeightLock(scr_entref_t entref);
void ScrCmd_IsOnGround(scr_entref_t entref);
void ScrCmd_GetGroundEnt(scr_entref_t entref);
void ScrCmd_GetMoverEnt(scr_entref_t entref);
void ScrCmd_IsSprinting(scr_entref_t entref);
void ScrCmd_IsOnLadder(scr_entref_t entref);
void ScrCmd_IsOnSlide(scr_entref_t entref);
void ScrCmd_IsMantling(scr_entref_t entref);
void ScrCmd_DoorBreach(scr_entref_t entref);
