#pragma once

#include <cstdint>

// The video and community browser's tree: folders whose leaves are videos, one file-share query
// or a custom button, read from the JSON text the online data carries.
enum : int {
    VRNTV_MAX_FOLDERS = 70,
    VRNTV_MAX_VIDEOS = 64,
    VRNTV_MAX_QUERIES = 64,
    VRNTV_MAX_CONTENT = 32,
    VRNTV_FILE_VERSION = 7,
    VRNTV_TOKEN_COUNT = 1024,
};

enum VrntvFolderType : int32_t {
    VRNTV_FOLDER = 2,
    VRNTV_NBFOLDER = 3,
    VRNTV_VIDEOFOLDER = 4,
    VRNTV_CUSTOMBUTTON = 5,
};

struct VrntvQuery {
    int32_t source = 0;    // 0 none, 1 in-game store, 2 user, 3 pooled
    int32_t category = -1; // -1 unset
    int32_t owner = -1;    // -1 unset
    int32_t ordering = 0;
};

struct VrntvVideo {
    char url[128];
    char name[64];
};

struct VrntvFolder {
    int32_t index;
    int32_t parent; // folder index, -1 for a top-level menu
    char ref[16];
    char name[64];
    char action[32];
    int32_t type;
    int32_t imageCategory; // 0: a material
    char imageName[32];
    int32_t contentCount;
    // Child folders, videos or the one query, by the folder's type.
    const void *content[VRNTV_MAX_CONTENT];
};

struct VrntvTables {
    VrntvFolder folders[VRNTV_MAX_FOLDERS];
    int folderCount;
    VrntvVideo videos[VRNTV_MAX_VIDEOS];
    int videoCount;
    VrntvQuery queries[VRNTV_MAX_QUERIES];
    int queryCount;
    bool parsed;
    bool parseResult;
};

// The file share's content types by name ("film", "clip", "screenshot", "customgame").
struct VrntvContentType {
    const char *name;
    int32_t category;
};

void VRNTV_Init();
void VRNTV_Shutdown();
// Reads the tree from the online data's text (a byte-order mark is skipped); what was read
// before a failure stays.
bool VRNTV_ParseMenus(const char *text);
const VrntvTables &VRNTV_GetTables();
const VrntvContentType *VRNTV_GetContentTypes(int *count);

// The message of the day and its banner: the fields the same reader fills, in table order.
struct VrntvMotd {
    int32_t version;
    int32_t motdVersion;
    bool singleView;
    int32_t expiration;
    int16_t imageCategory;
    char title[65];
    char message[1025];
    char image[33];
    char action[32];
    char actionContext[65];
    char actionString[65];
    char bannerTitle[65];
    char bannerMessage[129];
    char bannerImage[33];
    char bannerAction[32];
    char bannerActionContext[65];
    char bannerActionString[65];
    char zuvanImage[33];
    char founderImage[33];
};

struct VrntvMotdField {
    const char *key;
    bool (*read)(VrntvMotd *motd);
};

// The 19 field readers; each takes the next token of the current reading session as its value.
const VrntvMotdField *VRNTV_GetMotdFields(int *count);
