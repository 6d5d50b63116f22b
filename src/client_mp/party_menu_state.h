#pragma once
// The lobby's member ranks, ready and local marks, status bytes and playlist entries that the
// menus read (least form of subsystem 24: the lobby's member side and the playlist table are not
// specified; nothing sets them, so no member is ranked, ready or local and no entry is current).
#include <cstdint>

#include "client_mp/party_data.h"

enum : int {
    PLAYLIST_ENTRY_NONE = 255,
    PLAYLIST_MAX_GAMETYPES = 64,
};

struct PartyMenuState {
    int32_t memberRank[PARTY_MAX_MEMBERS];
    int32_t memberPrestige[PARTY_MAX_MEMBERS];
    bool memberReady[PARTY_MAX_MEMBERS];
    bool memberLocal[PARTY_MAX_MEMBERS];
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
    // The playlists' game types (none until a playlist table exists).
    int32_t gametypeCount;
    const char *gametypeNames[PLAYLIST_MAX_GAMETYPES];
};
extern PartyMenuState g_partyMenuState;
void Party_ResetMenuState();

int Party_CountLocalMembers(const PartyData *party);
int Party_CountReadyMembers(const PartyData *party);
bool Party_IsMissingMapPack();
int Party_GetMemberRank(const PartyData *party, int memberIndex);
int Party_GetMemberPrestige(const PartyData *party, int memberIndex);
// The lobby's ready-flag byte and its other status byte.
uint8_t Party_GetReadyFlags(const PartyData *party);
uint8_t Party_GetStatusByte(const PartyData *party);
// The lobby's current and previous playlist entries, 255 for none.
int Party_GetCurrentPlaylistIndex(const PartyData *party);
int Party_GetPreviousPlaylistIndex(const PartyData *party);
// The lobby's next and previous playlist game. The choice of the next entry is the playlist
// table's, which is not specified: the current entry is remembered as the previous one and stays
// current; going back makes the previous entry current again.
void Playlist_ChooseGame();
void Playlist_ChoosePreviousGame();

const char *Playlist_GetEntryMapName(int controllerIndex, int entry);
const char *Playlist_GetEntryGameTypeName(int controllerIndex, int entry);
const char *Playlist_GetDisplayName(int controllerIndex, int entry);
const char *Playlist_GetName(int controllerIndex, int playlistId);
int Playlist_GetCategory(int playlistId);
const char *Playlist_GetCategoryName(int controllerIndex, int category);
// The playlists' game types: their count (never below 0) and the name of entry 0..63 ("" for
// another index or an entry without a name).
int Playlist_GetGametypeCount();
const char *Playlist_GetGameTypeName(int index);
