#pragma once
// The new name and description typed on the keyboard for a film of the file share, kept for the
// file share's rename of that film.
enum : int {
    LIVE_FILESHARE_NAME_SIZE = 22,
    LIVE_FILESHARE_DESCRIPTION_SIZE = 64,
};

// Bounded copies (21 and 63 characters).
void LiveFileShare_SetPendingName(const char *text);
void LiveFileShare_SetPendingDescription(const char *text);
const char *LiveFileShare_GetPendingName();
const char *LiveFileShare_GetPendingDescription();
