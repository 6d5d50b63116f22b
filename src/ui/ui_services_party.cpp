/*
 * Answers the menus' lobby questions from two sources: presence, status and ids come from the
 * party records, while ranks, marks, downloads and playlist texts come from one shared record. The
 * two are joined by member index, so slot i must describe the same member in both. The record is
 * reset during static initialization because its resting state is not all zero.
 */
#include "ui/ui_services_party.h"

#include <cstdio>

enum : int {
    PARTY_NAME_BUFFER_SIZE = 128,
    PARTY_CLAN_NAME_MAX = 41,
    PLAYLIST_ENTRY_NONE = 255,
};

UiPartyStandIn g_uiPartyStandIn;

void UI_ResetPartyStandIn()
{
    g_uiPartyStandIn = UiPartyStandIn{};
    // These follow the clear, which would otherwise leave entry 0 as the current and previous one.
    g_uiPartyStandIn.currentPlaylistEntry = PLAYLIST_ENTRY_NONE;
    g_uiPartyStandIn.previousPlaylistEntry = PLAYLIST_ENTRY_NONE;
    g_uiPartyStandIn.hostMigrationWaitDone = true;
}

static const bool s_reset = (UI_ResetPartyStandIn(), true);

static bool Party_IsPresent(const PartyMember &member)
{
    // A member who is still joining does not count as present.
    return member.status > PARTY_MEMBER_JOINING;
}

PartyData *Party_GetCurrent()
{
    return Party_IsInParty(&g_partyData) ? &g_partyData : &g_lobbyData;
}

int Party_CountMembers(const PartyData *party)
{
    // An inactive party counts as empty, whatever its member slots hold.
    if (!Party_IsActive(party))
        return 0;
    int count = 0;
    for (const PartyMember &member : party->members)
        count += Party_IsPresent(member) ? 1 : 0;
    return count;
}

int Party_CountLocalMembers(const PartyData *party)
{
    if (!party->inParty)
        return 0;
    int count = 0;
    for (int i = 0; i < PARTY_MAX_MEMBERS; ++i)
        count += Party_IsPresent(party->members[i]) && g_uiPartyStandIn.memberLocal[i] ? 1 : 0;
    return count;
}

// Goes by the member slots alone, without asking whether the party is active.
int Party_CountReadyMembers(const PartyData *party)
{
    int count = 0;
    for (int i = 0; i < PARTY_MAX_MEMBERS; ++i)
        count += Party_IsPresent(party->members[i]) && g_uiPartyStandIn.memberReady[i] ? 1 : 0;
    return count;
}

bool Party_IsMissingMapPack()
{
    return g_uiPartyStandIn.missingMapPack;
}

bool Party_AllMembersDownloadedFilm()
{
    // Looks at the lobby even while a private party is the current one. One present member at 99
    // gives false; with nobody present the answer is true.
    for (int i = 0; i < PARTY_MAX_MEMBERS; ++i) {
        if (Party_IsPresent(g_lobbyData.members[i]) && g_uiPartyStandIn.memberFilmDownload[i] != 100)
            return false;
    }
    return true;
}

int Party_FindMemberInPartyByXuid(const PartyData *party, uint64_t xuid)
{
    // The lowest matching index wins.
    for (int i = 0; i < PARTY_MAX_MEMBERS; ++i) {
        if (party->members[i].status > 1 && party->members[i].xuid == xuid)
            return i;
    }
    return -1;
}

int Party_GetMemberRank(const PartyData *, int memberIndex)
{
    // The rank belongs to the index alone; the party passed in makes no difference.
    return memberIndex >= 0 && memberIndex < PARTY_MAX_MEMBERS ? g_uiPartyStandIn.memberRank[memberIndex] : 0;
}

int Party_GetMemberPrestige(const PartyData *, int memberIndex)
{
    return memberIndex >= 0 && memberIndex < PARTY_MAX_MEMBERS ? g_uiPartyStandIn.memberPrestige[memberIndex] : 0;
}

uint8_t Party_GetReadyFlags(const PartyData *)
{
    return g_uiPartyStandIn.lobbyReadyFlags;
}

uint8_t Party_GetStatusByte(const PartyData *)
{
    return g_uiPartyStandIn.lobbyStatus;
}

int Party_GetCurrentPlaylistIndex(const PartyData *)
{
    return g_uiPartyStandIn.currentPlaylistEntry;
}

int Party_GetPreviousPlaylistIndex(const PartyData *)
{
    return g_uiPartyStandIn.previousPlaylistEntry;
}

const char *PartyUI_FormatClanTagAndName(int, const char *clanName, const char *playerName, bool)
{
    // One buffer serves every call, so a caller must copy the name before asking for the next.
    static char s_name[PARTY_NAME_BUFFER_SIZE];
    // The size given to snprintf includes the terminator, so 41 characters remain. A four-letter
    // tag takes 6 of them with its brackets and leaves 35 for the name.
    if (clanName && clanName[0])
        std::snprintf(s_name, PARTY_CLAN_NAME_MAX + 1, "[%s]%s", clanName, playerName);
    else
        std::snprintf(s_name, PARTY_CLAN_NAME_MAX + 1, "%s", playerName);
    return s_name;
}

static const char *Playlist_EntryText(int entry, const char *text)
{
    // Texts are held for the current entry only. 255 is refused first, since with no current entry
    // it would compare equal.
    return entry != PLAYLIST_ENTRY_NONE && entry == g_uiPartyStandIn.currentPlaylistEntry && text ? text : "";
}

const char *Playlist_GetEntryMapName(int, int entry)
{
    return Playlist_EntryText(entry, g_uiPartyStandIn.entryMapName);
}

const char *Playlist_GetEntryGameTypeName(int, int entry)
{
    return Playlist_EntryText(entry, g_uiPartyStandIn.entryGameTypeName);
}

const char *Playlist_GetDisplayName(int, int entry)
{
    return Playlist_EntryText(entry, g_uiPartyStandIn.entryDisplayName);
}

const char *Playlist_GetName(int, int)
{
    return g_uiPartyStandIn.playlistName ? g_uiPartyStandIn.playlistName : "";
}

int Playlist_GetCategory(int)
{
    return 0;
}

const char *Playlist_GetCategoryName(int, int)
{
    return g_uiPartyStandIn.playlistCategoryName ? g_uiPartyStandIn.playlistCategoryName : "";
}

bool SV_IsHostMigrationWaitDone()
{
    return g_uiPartyStandIn.hostMigrationWaitDone;
}
