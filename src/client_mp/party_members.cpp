/*
 * Answers questions about the members of g_lobbyData, keeps a ring of banned ids and holds the
 * text of the playlist file. Lookups give a slot index or -1, and they differ in whether a joining
 * member counts. Many of the team and playlist queries return a fixed value whatever their
 * arguments are. The league hash uses no lobby state and depends on its arguments alone.
 */
#include "client_mp/party_members.h"

#include <bit>
#include <climits>
#include <cstring>
#include <string>

#include <tomcrypt.h>

#include "client_mp/party_data.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "server/sv_client.h"
#include "server/sv_init.h"
#include "ui/ui_mapnames.h"
#include "win32/win_critsect.h"

enum : int {
    PARTY_BAN_SLOTS = 16,
};

struct PartyBan {
    // 0 marks an entry that holds no ban.
    uint64_t xuid;
    int32_t time;
};

static PartyBan s_bans[PARTY_BAN_SLOTS];
// The entry the next ban overwrites, 0 to 15.
static int s_nextBan;

PartyMemberChallenge *Party_GetMemberChallenge(int memberIndex)
{
    if (memberIndex < 0 || memberIndex >= PARTY_MAX_MEMBERS)
        return nullptr;
    // Points into the lobby itself, so a write through it changes the member.
    return &g_lobbyData.members[memberIndex];
}

int Party_GetTeamForXuid(uint64_t xuid)
{
    return -1;
}

bool Party_SetTeamForXuid(uint64_t xuid, int team)
{
    return false;
}

const char *Party_GetCustomTeamName(int team)
{
    return nullptr;
}

void Party_ClearBans()
{
    for (PartyBan &ban : s_bans)
        ban = {};
    s_nextBan = 0;
}

bool Party_IsBanned(uint64_t xuid)
{
    // Unused entries hold 0, so without this test id 0 would match until the list is full.
    if (!xuid)
        return false;
    for (const PartyBan &ban : s_bans) {
        if (ban.xuid == xuid)
            return true;
    }
    return false;
}

// A full list gives the oldest entry's place to the new ban.
void Party_AddBan(uint64_t xuid)
{
    // The list is not searched first, so an id added twice takes two places. The time is stored
    // but not tested by Party_IsBanned: a ban lasts until it is overwritten or cleared.
    s_bans[s_nextBan] = {xuid, Sys_Milliseconds()};
    // After entry 15 the index returns to 0, so the 17th ban replaces the first.
    s_nextBan = (s_nextBan + 1) % PARTY_BAN_SLOTS;
}

int Party_FindMember(netadr_t address)
{
    for (int i = 0; i < PARTY_MAX_MEMBERS; ++i) {
        const PartyMember &member = g_lobbyData.members[i];
        // Joining members match here, though Party_CountMembersEvenIfInactive leaves them out. The
        // status test keeps an address left in a free slot from matching.
        if (member.status >= PARTY_MEMBER_JOINING && NET_CompareAdr(member.address, address))
            return i;
    }
    return -1;
}

int Party_FindMemberByXuid(uint64_t xuid)
{
    return xuid ? Party_FindMemberInPartyByXuid(&g_lobbyData, xuid) : -1;
}

uint32_t Party_GetMemberConnectivityBits(int memberIndex)
{
    return 0;
}

uint32_t Party_GetMemberPublicIPv4(int memberIndex)
{
    return 0;
}

// The players of the server's game join the game lobby; its host counts the bots in play as
// members too when tu7_botsCountAsPartyMembers asks it to, so that player counts include them.
int Party_CountMembersEvenIfInactive(int party)
{
    if (party != PARTY_GAME)
        return 0;
    int count = 0;
    for (const PartyMember &member : g_lobbyData.members)
        count += member.status > PARTY_MEMBER_JOINING ? 1 : 0;
    const dvar_t *botsCount = Dvar_FindByName("tu7_botsCountAsPartyMembers");
    // With 3 present members and 2 bots this gives 5, or 3 when the dvar is off or does not exist.
    return count + (botsCount && Dvar_GetBool(botsCount) ? SV_CountTestClients() : 0);
}

void Playlist_Init()
{
}

namespace {
std::string s_playlistText;
bool s_playlistMissingReported;
} // namespace

bool Playlist_ReadFromDisk()
{
    const char *fileName = UI_GetPlaylistFileName();
    void *buffer = nullptr;
    const int size = FS_ReadFile(fileName, &buffer);
    // On failure the text of an earlier successful read stays in place.
    if (size < 0 || !buffer) {
        if (!s_playlistMissingReported)
            Com_PrintError(CON_CHANNEL_NETWORK, "Unable to find file '%s'\n", fileName);
        s_playlistMissingReported = true;
        return false;
    }
    // The explicit size keeps zero bytes in the file from cutting the text short, and the copy
    // allows the buffer to be freed at once.
    s_playlistText.assign(static_cast<const char *>(buffer), size);
    FS_FreeFile(buffer);
    return true;
}

int Playlist_GetLoadedSize()
{
    return static_cast<int>(s_playlistText.size());
}

int Playlist_GetVersion()
{
    return 0;
}

int Playlist_GetCurrentId()
{
    return SV_DvarIntByName("playlist");
}

bool Playlist_Exists(int playlistId)
{
    (void)playlistId;
    return false;
}

const char *Playlist_GetDescription(int controllerIndex, int playlistId)
{
    (void)controllerIndex;
    (void)playlistId;
    return "";
}

int Playlist_GetMaxPartySize(int controllerIndex, int playlistId)
{
    (void)controllerIndex;
    (void)playlistId;
    return 0;
}

int Playlist_GetMinPartySize(int controllerIndex, int playlistId)
{
    (void)controllerIndex;
    (void)playlistId;
    return 0;
}

int Playlist_GetXpRequirement(int controllerIndex, int playlistId)
{
    (void)controllerIndex;
    (void)playlistId;
    return INT_MAX;
}

int Playlist_GetPrestigeRequirement(int controllerIndex, int playlistId)
{
    (void)controllerIndex;
    (void)playlistId;
    return INT_MAX;
}

void PartyHost_SetRoundScores(int memberIndex, int score, int second)
{
}

bool Party_IsGameLobbyInParty()
{
    return g_lobbyData.inParty;
}

bool Party_IsHostMessageWord(const char *wordFromSecondCharacter)
{
    return false;
}

const PartyLeagueMember *Party_GetLeagueMember(int memberIndex)
{
    static const PartyLeagueMember s_none = {};
    (void)memberIndex;
    // Never null, whatever the index; all callers share this one constant record of zeros.
    return &s_none;
}

static void PartyHost_PutWord(uint8_t *out, uint32_t value)
{
    // Lowest byte first on any machine: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

int PartyHost_HashLeagueValues(const char *key, int visibleRank, int hiddenRank, float skill, uint32_t teamIdLow,
                               uint32_t teamIdHigh)
{
    uint8_t message[20];
    PartyHost_PutWord(message, static_cast<uint32_t>(visibleRank));
    PartyHost_PutWord(message + 4, static_cast<uint32_t>(hiddenRank));
    // Hashes the bit pattern of the float, not a rounded number: 1.0f is 0x3F800000 and goes in as
    // 00 00 80 3F.
    PartyHost_PutWord(message + 8, std::bit_cast<uint32_t>(skill));
    PartyHost_PutWord(message + 12, teamIdLow);
    PartyHost_PutWord(message + 16, teamIdHigh);
    // Registering a hash that is already in the library's table just returns its index, so doing
    // this on each call is harmless.
    if (register_hash(&sha1_desc) == -1)
        return 0;
    uint8_t digest[20];
    unsigned long length = sizeof(digest);
    // The key's length excludes its terminator. A failure gives 0, as a failed registration does.
    if (hmac_memory(find_hash(sha1_desc.name), reinterpret_cast<const unsigned char *>(key), strlen(key), message,
                    sizeof(message), digest, &length) != CRYPT_OK)
        return 0;
    // The top byte is widened to unsigned before the shift, since shifting it as an int could
    // reach the sign bit. The result is negative when digest[3] is 128 or more.
    return static_cast<int>(digest[0] | digest[1] << 8 | digest[2] << 16 | static_cast<uint32_t>(digest[3]) << 24);
}
