// The video browser's folder text as the online storage hands it over at start-up: read into the
// tables, then the tree walked as a browser would walk it (every folder's content by its type) and
// the message-of-the-day readers run over the same tokens.
#include "fuzz_harness.h"

#include <string>

#include "json/json_reader.h"
#include "support/sample_map.h"
#include "ui/ui_vrntv.h"

void Fuzz_Init() {}

namespace {

// Checks one folder and, through recursion, all those below it, and returns how many videos with a
// URL and how many queries it found, added together. A broken rule stops the process at once
// through the trap, which is how a bad table shows up as a finding.
int Walk(const VrntvTables &tables, int index, int depth)
{
    // The depth limit ends the walk if folders ever contain each other in a loop.
    if (index < 0 || index >= tables.folderCount || depth > VRNTV_MAX_FOLDERS)
        __builtin_trap();
    const VrntvFolder &folder = tables.folders[index];
    // Checked before the loop, which trusts the count to index the content array.
    if (folder.contentCount < 0 || folder.contentCount > VRNTV_MAX_CONTENT)
        __builtin_trap();
    int leaves = 0;
    for (int i = 0; i < folder.contentCount; ++i) {
        const void *content = folder.content[i];
        if (folder.type == VRNTV_FOLDER) {
            const auto *child = static_cast<const VrntvFolder *>(content);
            // The content pointer is untyped and the folder's type alone says what it points to.
            // The range tests come first, so child->parent is read only from an entry in use, and
            // the child must name this folder as its parent.
            if (child < tables.folders || child >= tables.folders + tables.folderCount || child->parent != index)
                __builtin_trap();
            leaves += Walk(tables, child->index, depth + 1);
        } else if (folder.type == VRNTV_VIDEOFOLDER) {
            const auto *video = static_cast<const VrntvVideo *>(content);
            if (video < tables.videos || video >= tables.videos + tables.videoCount)
                __builtin_trap();
            // A video without a URL is allowed but adds nothing to the count.
            leaves += video->url[0] != 0;
        } else if (folder.type == VRNTV_NBFOLDER) {
            const auto *query = static_cast<const VrntvQuery *>(content);
            // A query placed in a folder must have both a source and a category; 0 and -1 are the
            // values that mean they were not set.
            if (query < tables.queries || query >= tables.queries + tables.queryCount || query->source == 0 ||
                query->category == -1)
                __builtin_trap();
            ++leaves;
        }
    }
    return leaves;
}

} // namespace

void Fuzz_One(const uint8_t *input, size_t size)
{
    // The copy adds the terminating zero that the raw input lacks. A zero byte inside the input
    // ends the text early for both readers.
    const std::string text(reinterpret_cast<const char *>(input), size);
    VRNTV_ParseMenus(text.c_str());
    const VrntvTables &tables = VRNTV_GetTables();
    // Walks start at folders without a parent, and there may be several; the others are reached
    // through their parents.
    for (int i = 0; i < tables.folderCount; ++i) {
        if (tables.folders[i].parent == -1)
            Walk(tables, i, 0);
    }
    // The same text through the message-of-the-day readers, one after another.
    static JsonToken tokens[VRNTV_TOKEN_COUNT];
    // Json_End is called only after a successful Json_Begin. The loop moves on one token before
    // each reader and stops when either the readers or the tokens run out.
    if (Json_Begin(text.c_str(), tokens, VRNTV_TOKEN_COUNT)) {
        int count = 0;
        const VrntvMotdField *fields = VRNTV_GetMotdFields(&count);
        VrntvMotd motd{};
        for (int i = 0; i < count && Json_Next(); ++i)
            fields[i].read(&motd);
        Json_End();
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // The second text gives names in three forms (ref, en_ and noloc) and a folder whose content
    // is a single object and not an array. The third is a flat array for the message-of-the-day
    // readers, which take their values by position.
    return {
        Fuzz_Bytes(SampleMap_VrntvText()),
        Fuzz_Bytes("{\"version\": 7, \"menus\": [{\"ref\": \"r\", \"name\": {\"ref\": \"MENU_X\"}, \"type\": \"folder\","
                   " \"content\": {\"name\": {\"en_\": \"n\"}, \"type\": \"videofolder\", \"content\": ["
                   "{\"name\": {\"noloc\": \"v\"}, \"url\": \"u\"}]}}]}"),
        Fuzz_Bytes("[2, 1, true, 5, 3, \"title\", \"message\", \"img\", \"act\"]"),
    };
}
