#pragma once
// Start-up construction: the static buffers registered with memory tracking before the engine
// starts, and the constant tables that are filled once at start-up.
#include <cstdint>

// Registers the start-up buffers and fills the start-up tables. Runs once, before WinMain;
// later calls do nothing.
void StaticRegistrations_Run();

// djb2 over lower-cased characters; a null name hashes to 0.
int32_t StaticRegistrations_HashName(const char *name);

// Hashed names of the interface elements that are looked up by hash.
extern int32_t g_hashUIBlur;
extern int32_t g_hashMenuToastPopup;
extern int32_t g_hashSubtitles;
extern int32_t g_hashCinematicSubtitles;

// File-share categories by name and id.
struct FileshareCategoryInfo {
    const char *name;
    int32_t id;
};
enum : int32_t {
    FILESHARE_CATEGORY_COUNT = 6,
};
extern FileshareCategoryInfo g_fileshareCategories[FILESHARE_CATEGORY_COUNT];
