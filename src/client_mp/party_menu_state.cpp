/*
 * Holds one global block of lobby state for the menus and serves it through getters that turn bad
 * indexes and null texts into 0 or an empty string. Its member arrays run parallel to the slots of
 * PartyData, so the counts take a member's status from the party and its marks from the global
 * block.
 */
#include "client_mp/party_menu_state.h"

#include <utility>

PartyMenuState g_partyMenuState;

void Party_ResetMenuState()
{
    g_partyMenuState = PartyMenuState{};
    // Zeroing alone would leave entry 0 selected, so both entries are set to the none value.
    g_partyMenuState.currentPlaylistEntry = PLAYLIST_ENTRY_NONE;
    g_partyMenuState.previousPlaylistEntry = PLAYLIST_ENTRY_NONE;
}

// Runs the reset during static initialization, so the entries read 255 without an explicit call;
// the bool exists only to carry it.
static const bool s_reset = (Party_ResetMenuState(), true);

static bool Party_IsPresent(const PartyMember &member)
{
    return member.status > PARTY_MEMBER_JOINING;
}

int Party_CountLocalMembers(const PartyData *party)
{
    // Outside a party no member counts as local; Party_CountReadyMembers has no such condition.
    if (!party->inParty)
        return 0;
    int count = 0;
    for (int i = 0; i < PARTY_MAX_MEMBERS; ++i)
        count += Party_IsPresent(party->members[i]) && g_partyMenuState.memberLocal[i] ? 1 : 0;
    return count;
}

int Party_CountReadyMembers(const PartyData *party)
{
    int count = 0;
    for (int i = 0; i < PARTY_MAX_MEMBERS; ++i)
        count += Party_IsPresent(party->members[i]) && g_partyMenuState.memberReady[i] ? 1 : 0;
    return count;
}

bool Party_IsMissingMapPack()
{
    return g_partyMenuState.missingMapPack;
}

int Party_GetMemberRank(const PartyData *, int memberIndex)
{
    return memberIndex >= 0 && memberIndex < PARTY_MAX_MEMBERS ? g_partyMenuState.memberRank[memberIndex] : 0;
}

int Party_GetMemberPrestige(const PartyData *, int memberIndex)
{
    return memberIndex >= 0 && memberIndex < PARTY_MAX_MEMBERS ? g_partyMenuState.memberPrestige[memberIndex] : 0;
}

uint8_t Party_GetReadyFlags(const PartyData *)
{
    return g_partyMenuState.lobbyReadyFlags;
}

uint8_t Party_GetStatusByte(const PartyData *)
{
    return g_partyMenuState.lobbyStatus;
}

int Party_GetCurrentPlaylistIndex(const PartyData *)
{
    return g_partyMenuState.currentPlaylistEntry;
}

int Party_GetPreviousPlaylistIndex(const PartyData *)
{
    return g_partyMenuState.previousPlaylistEntry;
}

void Playlist_ChooseGame()
{
    g_partyMenuState.previousPlaylistEntry = g_partyMenuState.currentPlaylistEntry;
}

void Playlist_ChoosePreviousGame()
{
    // With current 7 and previous 3 this leaves 3 and 7, so a second call undoes the first. Right
    // after Playlist_ChooseGame both are equal and nothing changes.
    std::swap(g_partyMenuState.currentPlaylistEntry, g_partyMenuState.previousPlaylistEntry);
}

static const char *Playlist_EntryText(int entry, const char *text)
{
    // The texts belong to the current entry alone. The none value is ruled out first because it
    // would equal the current entry when nothing is selected.
    return entry != PLAYLIST_ENTRY_NONE && entry == g_partyMenuState.currentPlaylistEntry && text ? text : "";
}

const char *Playlist_GetEntryMapName(int, int entry)
{
    return Playlist_EntryText(entry, g_partyMenuState.entryMapName);
}

const char *Playlist_GetEntryGameTypeName(int, int entry)
{
    return Playlist_EntryText(entry, g_partyMenuState.entryGameTypeName);
}

const char *Playlist_GetDisplayName(int, int entry)
{
    return Playlist_EntryText(entry, g_partyMenuState.entryDisplayName);
}

const char *Playlist_GetName(int, int)
{
    return g_partyMenuState.playlistName ? g_partyMenuState.playlistName : "";
}

int Playlist_GetCategory(int)
{
    return 0;
}

const char *Playlist_GetCategoryName(int, int)
{
    return g_partyMenuState.playlistCategoryName ? g_partyMenuState.playlistCategoryName : "";
}

int Playlist_GetGametypeCount()
{
    const int count = g_partyMenuState.gametypeCount;
    // Clamped so that a loop up to the count stays inside gametypeNames: -3 gives 0 and 70 gives
    // 64.
    return count < 0 ? 0 : (count > PLAYLIST_MAX_GAMETYPES ? PLAYLIST_MAX_GAMETYPES : count);
}

const char *Playlist_GetGameTypeName(int index)
{
    // Checked against the array size, not gametypeCount, so an index past the count is still read
    // within bounds.
    if (index < 0 || index >= PLAYLIST_MAX_GAMETYPES)
        return "";
    const char *name = g_partyMenuState.gametypeNames[index];
    return name ? name : "";
}
