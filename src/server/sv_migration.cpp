/*
 * Holds the one migration record, migGlob, and checks the four client messages against it.
 * SV_MigrationInit has to come first, because it empties the record and registers the dvar that
 * SV_MigrationStart reads. SV_MigrationFrame then compares the clock with lastMigrateTime and
 * either queues a soak start or clears the migration counter. SV_MigrationPacket finds the handler
 * by the message's word and the client by its address and port number, then passes the slot number
 * on, and a handler logs a message that doesn't fit the current states.
 */
#include "server/sv_migration.h"

#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "universal/q_shared.h"
#include "server/server.h"
#include "server/sv_net.h"
#include "universal/blackbox.h"
#include "win32/win_critsect.h"

migration_glob_t migGlob;

namespace {

const dvar_t *migration_notifyRecipient;

enum class StrayForm { Short, WithStates };

struct migration_message_t {
    const char *name;
    void (*handler)(const char *name, int clientNum);
};

int SV_MigrationNow()
{
    return Sys_Milliseconds();
}

void SV_PrintStrayMigrationMessage(const char *name, int clientNum, StrayForm form)
{
    if (form == StrayForm::Short) {
        Com_Printf(CON_CHANNEL_SERVER, "Got stray %s msg from client %i\n", name, clientNum);
        return;
    }
    Com_Printf(CON_CHANNEL_SERVER, "Got stray %s msg from client %i (client state = %i, migration state = %i)\n", name,
               clientNum, migGlob.clients[clientNum].state, migGlob.state);
}

bool SV_IsNewHostInState(int clientNum, int migrationState)
{
    // Both block and header acknowledgements count only from the chosen host after it was rated.
    // While newHost is -1 no slot can match.
    return clientNum == migGlob.newHost && migGlob.clients[clientNum].state == 2 && migGlob.state == migrationState;
}

// Ratings are only asked for while a migration runs, which a dedicated server never starts.
void SV_MigrationRating(const char *name, int clientNum)
{
    if (migGlob.clients[clientNum].state != 1) {
        SV_PrintStrayMigrationMessage(name, clientNum, StrayForm::Short);
        return;
    }
    // Leaving state 1 makes a second rating from the same client a stray message.
    migGlob.clients[clientNum].state = 2;
}

void SV_MigrationHeaderAck(const char *name, int clientNum)
{
    if (!SV_IsNewHostInState(clientNum, MIGRATION_HEADER_SENT))
        SV_PrintStrayMigrationMessage(name, clientNum, StrayForm::WithStates);
}

void SV_MigrationBlockAck(const char *name, int clientNum)
{
    if (!SV_IsNewHostInState(clientNum, MIGRATION_SENDING_BLOCKS))
        SV_PrintStrayMigrationMessage(name, clientNum, StrayForm::WithStates);
}

void SV_MigrationReconnectAck(const char *name, int clientNum)
{
    if (migGlob.clients[clientNum].state != 2 || migGlob.state != MIGRATION_RECONNECTING) {
        SV_PrintStrayMigrationMessage(name, clientNum, StrayForm::Short);
        return;
    }
    Com_Printf(CON_CHANNEL_SERVER, "Got %s msg from client %i\n", name, clientNum);
    // State 0 takes the client out of the migration, so a repeated acknowledgement is logged as
    // stray.
    migGlob.clients[clientNum].state = 0;
}

const migration_message_t s_migrationMessages[] = {
    {"mrate", SV_MigrationRating},
    {"mack", SV_MigrationBlockAck},
    {"mhack", SV_MigrationHeaderAck},
    {"mtoack", SV_MigrationReconnectAck},
};

const migration_message_t *SV_FindMigrationMessage(const char *name)
{
    for (const migration_message_t &message : s_migrationMessages) {
        if (!I_stricmp(name, message.name))
            return &message;
    }
    return nullptr;
}

void SV_ClearMigrationRecord()
{
    std::memset(&migGlob, 0, sizeof(migGlob));
    // Zero is a real slot and could be a real block number, so after the memset both need -1 to
    // mean none.
    migGlob.newHost = -1;
    for (migration_block_t &block : migGlob.window)
        block.num = -1;
    migGlob.lastMigrateTime = SV_MigrationNow();
}

} // namespace

void SV_MigrationInit()
{
    SV_ClearMigrationRecord();
    migration_notifyRecipient = Dvar_RegisterString("migration_notifyRecipient", "", 0,
                                                     "address told when a migration is asked of this server");
}

void SV_MigrationStart(const char *reason)
{
    Com_PrintError(CON_CHANNEL_SERVER, "MigrationStart called on a dedicated server!\n");
    // The dvar pointer is null until SV_MigrationInit has run. That case reads as an empty
    // recipient, and then no notification goes out.
    const char *recipient = migration_notifyRecipient ? Dvar_GetString(migration_notifyRecipient) : "";
    if (recipient[0])
        Blackbox_Notification(0, recipient, va("MigrationStart called with reason %s\n", reason ? reason : "NULL"), false);
}

void SV_MigrationFrame()
{
    // Read every tick: each is looked up by name once.
    static DvarLookup s_timeBetweenDvar{"migration_timeBetween"};
    static DvarLookup s_soakDvar{"migration_soak"};
    const int now = SV_MigrationNow();
    // The fallback interval is 30000 ms: with lastMigrateTime at 100000 the branch is first taken
    // at 130000.
    if (now - migGlob.lastMigrateTime >= Dvar_GetIntOr(Dvar_FindCached(&s_timeBetweenDvar), 30000)) {
        const dvar_t *soak = Dvar_FindCached(&s_soakDvar);
        if (soak && Dvar_GetBool(soak)) {
            // Stamping the time here limits the soak command to one per interval. The other branch
            // leaves the time alone, so the counter is cleared on each later frame until something
            // stamps it.
            migGlob.lastMigrateTime = now;
            Cbuf_AddText(Com_LocalClients_GetPrimaryOrFirst(), "hostmigration_start\n");
        } else {
            migGlob.migrateCount = 0;
        }
    }
    // The protocol states are never entered: SV_MigrationStart refuses on a dedicated server.
}

bool SV_MigrationPacket(const char *name, netadr_t from, msg_t *msg)
{
    const migration_message_t *message = SV_FindMigrationMessage(name);
    if (!message)
        return false;
    const int qport = MSG_ReadShort(msg);
    // A message too short for its port number is handled like one from an unknown sender.
    server_client_t *cl = msg->overflowed ? nullptr : SV_ReadPackets(from, qport);
    if (!cl) {
        Com_Printf(CON_CHANNEL_SERVER, "got %s msg from unknown client %u.%u.%u.%u\n", name, from.ip[0], from.ip[1],
                   from.ip[2], from.ip[3]);
        // True means the word was a migration message, so the dispatcher doesn't defer the packet
        // even though no client was found.
        return true;
    }
    const int clientNum = static_cast<int>(cl - svs.clients);
    // The record has entries for slots 0 to 17 only. A message from a higher slot is consumed
    // without reaching a handler, which would index past the array.
    if (clientNum >= 0 && clientNum < MIGRATION_CLIENT_COUNT)
        message->handler(name, clientNum);
    return true;
}

void SV_MigrationEnd()
{
    // Unlike SV_MigrationReset, this leaves newHost and lastMigrateTime as they are and gives up
    // the buffer.
    migGlob.state = MIGRATION_INACTIVE;
    migGlob.migrating = 0;
    migGlob.errorText[0] = 0;
    Migration_ClearBuffer();
}

// The migrated level's image stays in the migration buffer: the game start after the spawn reads it.
void SV_MigrationReset()
{
    migGlob.state = MIGRATION_INACTIVE;
    migGlob.migrating = 0;
    migGlob.errorText[0] = 0;
    migGlob.newHost = -1;
    migGlob.lastMigrateTime = SV_MigrationNow();
}

bool SV_IsMigrating()
{
    return migGlob.migrating != 0;
}

int SV_GetMigrationCount()
{
    return migGlob.migrateCount;
}

void SV_SetMigrationCount(int count)
{
    migGlob.migrateCount = count;
    // Restarting the interval protects the new count from SV_MigrationFrame: set at 50000 with the
    // fallback interval, it survives until 80000.
    migGlob.lastMigrateTime = SV_MigrationNow();
    Com_Printf(CON_CHANNEL_MIGRATE, "Migrate #%d at %d\n", count, migGlob.lastMigrateTime);
}

