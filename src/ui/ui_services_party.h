#pragma once
// What the menu expressions ask of the lobby, its playlists and the server before those calls
// exist. The lobby records are the real ones (client_mp/party_data.h); what they do not carry
// yet (member ranks, ready marks, the playlist entries, film downloads) is the record below, and
// its reset gives a lobby without any of it.
#include <cstdint>

#include "client_mp/party_data.h"

struct UiPartyStandIn {
    int32_t memberRank[PARTY_MAX_MEMBERS];
    int32_t memberPrestige[PARTY_MAX_MEMBERS];
    bool memberReady[PARTY_MAX_MEMBERS];
    bool memberLocal[PARTY_MAX_MEMBERS];
    int32_t memberFilmDownload[PARTY_MAX_MEMBERS];
    uint8_t lobbyReadyFlags;
    uint8_t lobbyStatus;
    bool missingMapPack;
    int32_t currentPlaylistEntry; // 255: none
    int32_t previousPlaylistEntry;
    const char *entryMapName;
    const char *entryGameTypeName;
    const char *entryDisplayName;
    const char *playlistName;
    const char *playlistCategoryName;
    bool hostMigrationWaitDone;
};
extern UiPartyStandIn g_uiPartyStandIn;
void UI_ResetPartyStandIn();

// The party whose members the menus show: the private party while in one, else the lobby.
PartyData *Party_GetCurrent();
int Party_CountMembers(const PartyData *party);
int Party_CountLocalMembers(const PartyData *party);
int Party_CountReadyMembers(const PartyData *party);
bool Party_IsMissingMapPack();
bool Party_AllMembersDownloadedFilm();
// The member index (0..17) of a member with status above 1 and that id, else -1.
int Party_FindMemberInPartyByXuid(const PartyData *party, uint64_t xuid);
int Party_GetMemberRank(const PartyData *party, int memberIndex);
int Party_GetMemberPrestige(const PartyData *party, int memberIndex);
// The lobby's ready-flag byte and its other status byte.
uint8_t Party_GetReadyFlags(const PartyData *party);
uint8_t Party_GetStatusByte(const PartyData *party);
// The lobby's current and previous playlist entries, 255 for none.
int Party_GetCurrentPlaylistIndex(const PartyData *party);
int Party_GetPreviousPlaylistIndex(const PartyData *party);
// Writes "[%s]%s" of clan name and player name (the name alone without a clan name), cut to 41
// characters, into the party UI's name buffer.
const char *PartyUI_FormatClanTagAndName(int clanTagFeature, const char *clanName, const char *playerName, bool flag);

const char *Playlist_GetEntryMapName(int controllerIndex, int entry);
const char *Playlist_GetEntryGameTypeName(int controllerIndex, int entry);
const char *Playlist_GetDisplayName(int controllerIndex, int entry);
const char *Playlist_GetName(int controllerIndex, int playlistId);
int Playlist_GetCategory(int playlistId);
const char *Playlist_GetCategoryName(int controllerIndex, int category);

// The server: true unless more clients are connected than have finished their migration.
bool SV_IsHostMigrationWaitDone();
