#pragma once
// What the client's restart of a running client game asks of it before the client game has
// these calls: an entity's event state and trail effects reset, the vehicles reset, and the
// effects stopped before a migrated game is restored, and the values it keeps across a migration.
struct centity_t;

void CG_ResetEntityEvents(int localClientNum, centity_t *cent, int reset);
void CG_KillEntityTrailEffects(int localClientNum, centity_t *cent);
void CG_ResetVehicles(int localClientNum);
void CG_KillEffectsForRestart(int localClientNum);
// The client game's own per-client values kept across a host migration.
void CG_SaveMigrationState(int localClientNum);
void CG_RestoreMigrationState(int localClientNum);
