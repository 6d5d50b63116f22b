#pragma once
// Host migration, the hosting server's side. A dedicated server refuses to hand its match over, so
// only the refusal, the soak trigger, the migration counter, the message dispatch and the reset
// at shutdown ever run here.
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/netadr.h"

enum : int32_t {
    MIGRATION_CLIENT_COUNT = 18,
    MIGRATION_WINDOW_SIZE = 32,
    MIGRATION_BLOCK_SIZE = 1200,
};

enum migrationState_t : int32_t {
    MIGRATION_INACTIVE = 0,
    MIGRATION_RATING = 1,
    MIGRATION_HEADER_SENT = 2,
    MIGRATION_SENDING_BLOCKS = 3,
    MIGRATION_RECONNECTING = 4,
};

struct migration_client_t {
    int32_t state; // 0 not taking part, 1 start sent, 2 rated
    int32_t sendCount;
    int32_t timeout;
    int32_t rating;
    int32_t resendTime;
};

struct migration_block_t {
    int32_t num; // -1 empty
    int32_t size;
    int32_t resendTime;
};

struct migration_glob_t {
    int32_t state;
    migration_client_t clients[MIGRATION_CLIENT_COUNT];
    migration_block_t window[MIGRATION_WINDOW_SIZE];
    int32_t newHost;
    int32_t totalSize;
    int32_t block;
    int32_t windowStart;
    uint8_t migrating;
    int32_t blocksPerFrame;
    int32_t migrateCount;
    int32_t lastMigrateTime;
    char errorText[64];
    int32_t doneTime;
    int32_t headSendTime;
};

extern migration_glob_t migGlob;

// Clears the record at server start.
void SV_MigrationInit();
void SV_MigrationStart(const char *reason);
void SV_MigrationFrame();
// False when the name is no migration message; otherwise handles it (from a known client) or logs it.
bool SV_MigrationPacket(const char *name, netadr_t from, msg_t *msg);
// Ends the migration and releases the migration buffer.
void SV_MigrationEnd();
bool SV_IsMigrating();
// At every map spawn: no migration under way, no new host, and the time noted.
void SV_MigrationReset();
int SV_GetMigrationCount();
void SV_SetMigrationCount(int count);
