/*
 * Parses a JSON menu description into fixed tables of folders, videos and queries, and supplies a
 * table of readers for message-of-the-day fields. VRNTV_ParseMenus clears the tables, checks the
 * file version and reads the menus through ReadFolder, which calls itself for nested folders. The
 * readers take tokens strictly in sequence from one shared JSON session, so the order of their
 * calls is the key order the text must have. The first failure ends the parse, and the enclosing
 * readers add their own messages, so the log runs from the cause outwards. VRNTV_Init must run
 * first in a session mode to set the content categories for it.
 */
#include "ui/ui_vrntv.h"

#include <cstring>

#include "json/json_reader.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"

namespace {

// Owns all parsed records. Folder contents are pointers into its arrays, so they hold good only
// until the next VRNTV_ParseMenus clears and refills them.
VrntvTables s_vrntv;
// Work area for one parse. Strings are copied out of the tokens into the records, so the tables
// don't depend on it afterwards.
JsonToken s_tokens[VRNTV_TOKEN_COUNT];

// The order must match kMultiplayer in VRNTV_Init, which is indexed by position. The numbers here
// are the multiplayer categories, and VRNTV_Init overwrites them for the current mode.
VrntvContentType s_contentTypes[] = {{"film", 1}, {"clip", 2}, {"screenshot", 3}, {"customgame", 5}};

// The file share's categories of films, clips, screenshots and custom games in the session mode.
int Category(int multiplayer)
{
    if (!Com_SessionMode_IsZombiesGame())
        return multiplayer;
    // There is no fixed offset: 1, 2 and 3 become 51, 52 and 53, but 5 becomes 54. Other values
    // pass through unchanged.
    switch (multiplayer) {
    case 1:
        return 51;
    case 2:
        return 52;
    case 3:
        return 53;
    case 5:
        return 54;
    default:
        return multiplayer;
    }
}

// Always returns false, so a reader can report and fail in one statement. The text goes through
// "%s" so that a percent sign in it isn't taken as a format.
bool Fail(const char *text)
{
    Com_PrintError(CON_CHANNEL_SYSTEM, "%s", text);
    return false;
}

// Asked for at each name, but the names are stored already localized, so a language change shows
// only after another parse.
const char *LanguagePrefix()
{
    return SEH_GetLanguagePrefix(SEH_GetCurrentLanguage());
}

// The next token as a string value copied into the field, or false.
bool ReadString(char *out, int size)
{
    const JsonToken *token = Json_Next();
    if (!token || token->type != JSON_STRING)
        return false;
    // Text longer than the field is cut to fit and still counts as read.
    I_strlcpy(out, token->value, size);
    return true;
}

// Resolves the value for the current language, with UI_TranslateString passed in as the
// translator. An empty result counts as failure, so a parsed folder or video has a name.
bool ReadLocalizedName(char *out, int size)
{
    I_strlcpy(out, Json_ReadLocalizedText(LanguagePrefix(), UI_TranslateString), size);
    return out[0] != 0;
}

// Stores only the pointer, without a type. The folder's type tells what it points to: a
// VrntvFolder for VRNTV_FOLDER, a VrntvVideo for VRNTV_VIDEOFOLDER and a VrntvQuery for
// VRNTV_NBFOLDER.
bool AddContent(VrntvFolder *folder, const void *content)
{
    if (folder->contentCount >= VRNTV_MAX_CONTENT)
        return Fail("VRNTV: Reached max content per folder count\n");
    folder->content[folder->contentCount++] = content;
    return true;
}

// The key is optional. Any other key is handed back, because ReadFolderName has to find it as the
// next token.
bool ReadFolderRef(VrntvFolder *folder)
{
    const JsonToken *token = Json_Next();
    if (!token || token->type != JSON_KEY || I_stricmp(token->value, "ref")) {
        Json_Unread();
        return true;
    }
    if (!ReadString(folder->ref, sizeof(folder->ref)))
        return Fail("VRNTV: Expected ref string primitive\n");
    return true;
}

bool ReadFolderName(VrntvFolder *folder)
{
    if (!Json_ExpectKey("name"))
        return Fail("VRNTV: Expected string 'name'\n");
    if (!ReadLocalizedName(folder->name, sizeof(folder->name)))
        return Fail("VRNTV: Could not find menu name\n");
    return true;
}

bool ReadFolderType(VrntvFolder *folder)
{
    static const struct {
        const char *name;
        int32_t type;
    } kTypes[] = {{"folder", VRNTV_FOLDER},
                  {"nbfolder", VRNTV_NBFOLDER},
                  {"videofolder", VRNTV_VIDEOFOLDER},
                  {"custombutton", VRNTV_CUSTOMBUTTON}};
    if (!Json_ExpectKey("type"))
        return Fail("VRNTV: Expected string 'type'\n");
    char name[32];
    if (!ReadString(name, sizeof(name)))
        return Fail("VRNTV: Expected type string primitive\n");
    // The type chosen here decides in ReadFolder which reader takes the rest of the object, so
    // "type" must come before the content. Letter case doesn't matter, and an unknown name fails
    // the parse.
    for (const auto &type : kTypes) {
        if (!I_stricmp(name, type.name)) {
            folder->type = type.type;
            return true;
        }
    }
    return Fail("VRNTV: Invalid type\n");
}

// The image is optional, and another key is handed back for the reader that follows. Once
// "imgCategory" is present, its value must be "material" and "imgName" must come straight after
// it.
bool ReadFolderImage(VrntvFolder *folder)
{
    folder->imageName[0] = 0;
    const JsonToken *token = Json_Next();
    if (!token || token->type != JSON_KEY || I_stricmp(token->value, "imgCategory")) {
        Json_Unread();
        return true;
    }
    char category[32];
    if (!ReadString(category, sizeof(category)))
        return Fail("VRNTV: Expected image category\n");
    if (I_stricmp(category, "material")) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "VRNTV: Invalid image category '%s'\n", category);
        return false;
    }
    folder->imageCategory = 0;
    if (!Json_ExpectKey("imgName") || !ReadString(folder->imageName, sizeof(folder->imageName)))
        return Fail("VRNTV: Expected image name\n");
    return true;
}

bool ReadFolderContentVideo(VrntvFolder *folder)
{
    if (s_vrntv.videoCount >= VRNTV_MAX_VIDEOS) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "VRNTV: Could not allocate more content blocks : %d reached\n",
                       VRNTV_MAX_VIDEOS);
        return false;
    }
    // Filled locally and copied into the table only after the checks below, so a video that fails
    // to read takes no slot.
    VrntvVideo video{};
    if (!Json_ExpectKey("name") || !ReadLocalizedName(video.name, sizeof(video.name)))
        return Fail("VRNTV: Could not find video name\n");
    if (!Json_ExpectKey("url"))
        return Fail("VRNTV: Expected string 'url'\n");
    if (!ReadString(video.url, sizeof(video.url)))
        return Fail("VRNTV: Expected url string primitive\n");
    if (folder->contentCount >= VRNTV_MAX_CONTENT)
        return Fail("VRNTV: Reached max content per folder count\n");
    VrntvVideo *record = &s_vrntv.videos[s_vrntv.videoCount++];
    *record = video;
    return AddContent(folder, record);
}

// Applies one filter of a query; false when the filter is not known.
bool ApplyFilter(VrntvQuery *query, const char *filter)
{
    static const struct {
        const char *name;
        int32_t source, category, owner, ordering; // -2: unchanged
    } kFilters[] = {
        {"all", -2, -2, 0, -2},          {"self", -2, -2, 1, -2},          {"otherplayer", -2, -2, 2, -2},
        {"friends", -2, -2, 3, -2},      {"pooled", 3, 1, -2, -2},         {"user", 2, -2, -2, -2},
        {"films", -2, 1, -2, -2},        {"clips", -2, 2, -2, -2},         {"screenshots", -2, 3, -2, -2},
        {"customgames", -2, 5, -2, -2},  {"emblems", -2, 6, -2, -2},       {"bookmarked", -2, -2, -2, 1},
        {"victories", -2, -2, -2, 2},    {"highestrated", 2, -2, 0, 3},    {"trending", 2, -2, 0, 4},
        {"staffpick", -2, -2, 4, -2},    {"clan", -2, -2, 5, -2},          {"leagueteam", -2, -2, 6, -2},
        {"ingamestore", 1, 100, -2, 5},  {"mappacks", -2, -2, -2, -2},     {"avatars", -2, -2, -2, -2},
        {"themes", -2, -2, -2, -2},
    };
    for (const auto &entry : kFilters) {
        if (I_stricmp(filter, entry.name))
            continue;
        // An entry with -2 in all four fields, such as "mappacks", is accepted but changes
        // nothing.
        if (entry.source != -2)
            query->source = entry.source;
        // Categories 6 and 100 are the same in both modes; the others go through Category. So
        // "films" gives 1, or 51 in a zombies game.
        if (entry.category != -2)
            query->category = entry.category == 6 || entry.category == 100 ? entry.category : Category(entry.category);
        if (entry.owner != -2)
            query->owner = entry.owner;
        if (entry.ordering != -2)
            query->ordering = entry.ordering;
        return true;
    }
    return false;
}

bool ReadFolderContentNB(VrntvFolder *folder)
{
    if (folder->contentCount)
        return Fail("VRNTV: A NB folder can have only one piece of content\n");
    if (s_vrntv.queryCount >= VRNTV_MAX_QUERIES) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "VRNTV: Could not allocate more content blocks : %d reached\n",
                       VRNTV_MAX_QUERIES);
        return false;
    }
    if (!Json_ExpectKey("filters"))
        return Fail("VRNTV: Expected key 'filters'\n");
    const JsonToken *array = Json_Next();
    if (!array || array->type != JSON_ARRAY)
        return Fail("VRNTV: Expected array after 'filters'\n");
    VrntvQuery query;
    const int count = array->size;
    for (int i = 0; i < count; ++i) {
        char filter[64];
        if (!ReadString(filter, sizeof(filter)))
            return Fail("VRNTV: Expected a filter string\n");
        // An unknown filter fails the whole parse, not just this folder, since the false travels
        // up through ReadFolder to ParseHeader.
        if (!ApplyFilter(&query, filter)) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "VRNTV: Unhandled filter '%s'\n", filter);
            return false;
        }
    }
    // A query needs both a category and a source. "pooled" alone gives both (source 3, category
    // 1), while "films" gives only the category and needs a partner such as "user", which sets
    // source 2.
    if (query.category == -1 || query.source == 0)
        return Fail("VRNTV: Not all compulsory filters were present\n");
    VrntvQuery *record = &s_vrntv.queries[s_vrntv.queryCount++];
    *record = query;
    return AddContent(folder, record);
}

bool ReadFolderCustomButton(VrntvFolder *folder)
{
    if (!Json_ExpectKey("action"))
        return Fail("VRNTV: Expected string 'action'\n");
    if (!ReadString(folder->action, sizeof(folder->action)))
        return Fail("VRNTV: Expected custom button action.\n");
    return true;
}

VrntvFolder *ReadFolder(VrntvFolder *parent);

// Reads the children of a plain folder or a video folder. An empty array is valid and leaves the
// folder without content.
bool ReadFolderContent(VrntvFolder *folder)
{
    if (!Json_ExpectKey("content"))
        return Fail("VRNTV: Expected string 'content'\n");
    const JsonToken *token = Json_Next();
    int count = 0;
    if (token && token->type == JSON_OBJECT) {
        // A single object is treated as an array of one. Its token is put back because the loop
        // below reads the opening object token itself.
        Json_Unread();
        count = 1;
    } else if (token && token->type == JSON_ARRAY) {
        count = token->size;
    } else {
        return Fail("VRNTV: Expected content object or array\n");
    }
    for (int i = 0; i < count; ++i) {
        const JsonToken *element = Json_Next();
        if (!element || element->type != JSON_OBJECT)
            return Fail("VRNTV: Expected object\n");
        if (folder->type == VRNTV_FOLDER) {
            // Checked before the child is read, so that a full parent doesn't use up another
            // folder slot.
            if (folder->contentCount >= VRNTV_MAX_CONTENT)
                return Fail("VRNTV: Reached max content per folder count\n");
            VrntvFolder *child = ReadFolder(folder);
            if (!child)
                return Fail("VRNTV: Failure in ReadFolder\n");
            if (!AddContent(folder, child))
                return false;
        } else if (folder->type == VRNTV_VIDEOFOLDER) {
            if (!ReadFolderContentVideo(folder))
                return Fail("VRNTV: Failure in ReadFolderContentVideo\n");
        }
    }
    return true;
}

// Expects the folder's object token to be consumed already. Returns the folder's record in
// s_vrntv, or null after a message.
VrntvFolder *ReadFolder(VrntvFolder *parent)
{
    if (s_vrntv.folderCount >= VRNTV_MAX_FOLDERS) {
        Fail("VRNTV: Folder count maxed out\n");
        return nullptr;
    }
    VrntvFolder *folder = &s_vrntv.folders[s_vrntv.folderCount];
    *folder = VrntvFolder{};
    // The slot is taken before the children are read, so nested calls get higher indexes. A first
    // menu with one child gives index 0 with parent -1, then index 1 with parent 0. A folder that
    // fails later stays counted.
    folder->index = s_vrntv.folderCount++;
    folder->parent = parent ? parent->index : -1;
    if (!ReadFolderRef(folder))
        return Fail("VRNTV: Error in ReadFolderRef\n"), nullptr;
    if (!ReadFolderName(folder))
        return Fail("VRNTV: Error in ReadFolderName\n"), nullptr;
    if (!ReadFolderType(folder))
        return Fail("VRNTV: Error in ReadFolderType\n"), nullptr;
    if (!ReadFolderImage(folder))
        return Fail("VRNTV: Error in ReadFolderImage\n"), nullptr;
    switch (folder->type) {
    case VRNTV_NBFOLDER:
        if (!ReadFolderContentNB(folder))
            return Fail("VRNTV: Error in ReadFolderContentNB\n"), nullptr;
        break;
    case VRNTV_CUSTOMBUTTON:
        if (!ReadFolderCustomButton(folder))
            return Fail("VRNTV: Error in ReadFolderCustomButton\n"), nullptr;
        break;
    default:
        if (!ReadFolderContent(folder))
            return Fail("VRNTV: Error in ReadFolderContent\n"), nullptr;
        break;
    }
    return folder;
}

bool ReadRootVersion()
{
    const JsonToken *root = Json_Next();
    if (!root || root->type != JSON_OBJECT)
        return Fail("VRNTV: Expected object\n");
    if (!Json_ExpectKey("version"))
        return Fail("VRNTV: Expected string 'version'\n");
    const JsonToken *version = Json_Next();
    if (!version || version->type != JSON_PRIMITIVE || version->valueKind != JSON_VALUE_INTEGER)
        return Fail("VRNTV: Could not find a valid version number token\n");
    // The version must match exactly; older and newer files are both refused before any menu is
    // read.
    if (version->intValue != VRNTV_FILE_VERSION) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "VRNTV: File version is %d when %d was expected.\n", version->intValue,
                       VRNTV_FILE_VERSION);
        return false;
    }
    return true;
}

bool ParseHeader(JsonToken *tokens, const char *text)
{
    if (!tokens)
        return Fail("VRNTV: No token array found\n");
    if (!Json_Begin(text, tokens, VRNTV_TOKEN_COUNT))
        return Fail("VRNTV: Could not begin parse session\n");
    if (!ReadRootVersion()) {
        Fail("VRNTV: Error in ReadRootVersion\n");
        return Fail("VRNTV: Error in ParseHeader\n");
    }
    if (!Json_ExpectKey("menus"))
        return Fail("VRNTV: Expected string 'menus'\n");
    const JsonToken *menus = Json_Next();
    if (!menus || menus->type != JSON_ARRAY)
        return Fail("VRNTV: Expected menu array\n");
    const int count = menus->size;
    // Top-level menus are folders without a parent. Tokens after this array are not read.
    for (int i = 0; i < count; ++i) {
        const JsonToken *menu = Json_Next();
        if (!menu || menu->type != JSON_OBJECT)
            return Fail("VRNTV: Expected menu object\n");
        if (!ReadFolder(nullptr))
            return Fail("VRNTV: Error in ReadFolder\n");
    }
    return true;
}

// The length of a leading byte-order mark: UTF-16 or UTF-8. (A UTF-32 mark holds a zero byte,
// so a zero-ended text can never carry one.)
int ByteOrderMarkLength(const char *text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    // Stops at the terminator of an empty or one-byte text, so the reads below stay inside the
    // string; the third byte is read only after two non-zero ones.
    if (!bytes[0] || !bytes[1])
        return 0;
    if ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))
        return 2;
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return 3;
    return 0;
}

void VideoPlaybackEnded_f() {}

// The message of the day's field readers.
bool ReadMotdInt(int32_t *out, const char *error)
{
    const JsonToken *token = Json_Next();
    if (!token || token->type != JSON_PRIMITIVE || token->valueKind != JSON_VALUE_INTEGER)
        return Fail(error);
    *out = token->intValue;
    return true;
}

bool ReadMotdText(char *out, int size, const char *error)
{
    if (!ReadString(out, size))
        return Fail(error);
    return true;
}

// Takes the size from the array type, so a table entry can't pass a wrong one. The call inside has
// three arguments and so picks the plain overload.
template <size_t N> bool ReadMotdText(char (&out)[N], const char *error)
{
    return ReadMotdText(out, static_cast<int>(N), error);
}

// Pairs a key with the reader for its value. "title", "message" and "image" appear twice, first
// for the main message and then for the banner, so a name alone doesn't identify an entry; its
// position matters.
const VrntvMotdField s_motdFields[] = {
    {"version",
     [](VrntvMotd *m) {
         if (!ReadMotdInt(&m->version, "MOTD: Expected version value\n"))
             return false;
         // The value is stored before the check, so the refused version remains in the record.
         if (m->version != 2) {
             Com_PrintError(CON_CHANNEL_SYSTEM, "MOTD: Version mismatch. Expected %d, got %d\n", 2, m->version);
             return false;
         }
         return true;
     }},
    {"motdVersion", [](VrntvMotd *m) { return ReadMotdInt(&m->motdVersion, "MOTD: Expected version value\n"); }},
    {"singleView",
     [](VrntvMotd *m) {
         const JsonToken *token = Json_Next();
         if (!token || token->type != JSON_PRIMITIVE || token->valueKind != JSON_VALUE_BOOLEAN)
             return Fail("MOTD: Expected singleView value\n");
         m->singleView = token->boolValue;
         return true;
     }},
    {"expiration", [](VrntvMotd *m) { return ReadMotdInt(&m->expiration, "MOTD: Expected expiration value\n"); }},
    {"imageCategory",
     [](VrntvMotd *m) {
         int32_t value = 0;
         if (!ReadMotdInt(&value, "MOTD: Expected image category value\n"))
             return false;
         // Narrowed to 16 bits, so only -32768 to 32767 arrive unchanged.
         m->imageCategory = static_cast<int16_t>(value);
         return true;
     }},
    {"title", [](VrntvMotd *m) { return ReadMotdText(m->title, "MOTD: Expected title\n"); }},
    {"message", [](VrntvMotd *m) { return ReadMotdText(m->message, "MOTD: Expected message\n"); }},
    {"image", [](VrntvMotd *m) { return ReadMotdText(m->image, "VRNTV: Expected image name\n"); }},
    {"action", [](VrntvMotd *m) { return ReadMotdText(m->action, "VRNTV: Expected action\n"); }},
    {"actionContext", [](VrntvMotd *m) { return ReadMotdText(m->actionContext, "MOTD: Expected action context\n"); }},
    {"actionString", [](VrntvMotd *m) { return ReadMotdText(m->actionString, "MOTD: Expected action string\n"); }},
    {"title", [](VrntvMotd *m) { return ReadMotdText(m->bannerTitle, "MOTD: Expected title\n"); }},
    {"message", [](VrntvMotd *m) { return ReadMotdText(m->bannerMessage, "VRNTV: Expected banner message\n"); }},
    {"image", [](VrntvMotd *m) { return ReadMotdText(m->bannerImage, "VRNTV: Expected banner image ID\n"); }},
    {"bannerAction", [](VrntvMotd *m) { return ReadMotdText(m->bannerAction, "VRNTV: Expected action\n"); }},
    {"bannerActionContext",
     [](VrntvMotd *m) { return ReadMotdText(m->bannerActionContext, "MOTD: Expected action context\n"); }},
    {"bannerActionString",
     [](VrntvMotd *m) { return ReadMotdText(m->bannerActionString, "MOTD: Expected action string\n"); }},
    {"zuvanImage", [](VrntvMotd *m) { return ReadMotdText(m->zuvanImage, "VRNTV: Expected zuvan image\n"); }},
    {"founderImage", [](VrntvMotd *m) { return ReadMotdText(m->founderImage, "MOTD: Expected founder image\n"); }},
};

} // namespace

void VRNTV_Init()
{
    for (VrntvContentType &type : s_contentTypes) {
        static const int32_t kMultiplayer[] = {1, 2, 3, 5};
        // Starts from the constant list rather than the stored category, so a repeated call after
        // a mode change works: a stored 51 would pass through Category unchanged.
        type.category = Category(kMultiplayer[&type - s_contentTypes]);
    }
    // Static, so the command record outlives this call.
    static cmd_function_t s_videoPlaybackEndedCmd;
    Cmd_AddCommand("vrntvVideoPlaybackEnded", VideoPlaybackEnded_f, &s_videoPlaybackEndedCmd);
}

void VRNTV_Shutdown()
{
    Cmd_RemoveCommand("vrntvVideoPlaybackEnded");
}

// Null is treated as empty text. Returns whether the whole text was read; after a failure the
// tables keep the records read up to that point.
bool VRNTV_ParseMenus(const char *text)
{
    // Without this reset, the counts of an earlier parse would carry over and new records would be
    // added behind the old ones.
    s_vrntv = VrntvTables{};
    if (!text)
        text = "";
    text += ByteOrderMarkLength(text);
    s_vrntv.parseResult = ParseHeader(s_tokens, text);
    Json_End();
    // Set after a failure too, so parsed only tells that an attempt was made; parseResult tells
    // how it ended.
    s_vrntv.parsed = true;
    return s_vrntv.parseResult;
}

const VrntvTables &VRNTV_GetTables()
{
    return s_vrntv;
}

// The array remains owned here. Its categories fit the session mode at the last VRNTV_Init.
const VrntvContentType *VRNTV_GetContentTypes(int *count)
{
    *count = static_cast<int>(sizeof(s_contentTypes) / sizeof(s_contentTypes[0]));
    return s_contentTypes;
}

const VrntvMotdField *VRNTV_GetMotdFields(int *count)
{
    *count = static_cast<int>(sizeof(s_motdFields) / sizeof(s_motdFields[0]));
    return s_motdFields;
}
