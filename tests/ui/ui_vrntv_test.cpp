/*
 * Feeds JSON menu texts to the parser and checks the folder, query and video tables it fills, its
 * messages and its result. The tables are shared: each parse starts them over, so references taken
 * from them describe the latest parse. The session mode at the time of a parse or an init decides
 * the category numbers. The last test drives the message-of-the-day readers directly, each taking
 * the next token of an open JSON session.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "json/json_reader.h"
#include "qcommon/com_sessionmode.h"
#include "support/sample_map.h"
#include "ui/ui_vrntv.h"

namespace {

// A file of the given version with the given menus.
std::string File(const std::string &menus, int version = 7)
{
    return "{\"version\": " + std::to_string(version) + ", \"menus\": [" + menus + "]}";
}

std::string Query(const std::string &filters)
{
    // One folder entry whose filter strings, passed already quoted and comma-separated, are read
    // into a single query.
    return "{\"name\": {\"noloc\": \"Q\"}, \"type\": \"nbfolder\", \"filters\": [" + filters + "]}";
}

class Vrntv : public testing::Test {
protected:
    void SetUp() override { EngineEnv_InitCore(); }
    // Ends every test with a parse of an empty text, so its menus are not what the next test finds
    // in the shared tables.
    void TearDown() override { VRNTV_ParseMenus(""); }
};

} // namespace

TEST_F(Vrntv, TheTreeIsReadIntoItsTables)
{
    // The text starts with a UTF-8 byte order mark, which the parser has to skip. Folders are
    // numbered in reading order, a parent before its content: films 0, the query folder 1, Tours
    // 2, Store 3. The room is a video and takes no folder number.
    const std::string text = "\xEF\xBB\xBF" + File(
        "{\"ref\": \"films\", \"name\": {\"fr_\": \"Films FR\", \"en_\": \"Films\"}, \"type\": \"folder\","
        " \"imgCategory\": \"material\", \"imgName\": \"menu_films\", \"content\": [" +
        Query("\"user\", \"films\", \"all\"") + ", " +
        "{\"name\": {\"noloc\": \"Tours\"}, \"type\": \"videofolder\", \"content\":"
        " {\"name\": {\"noloc\": \"Room\"}, \"url\": \"videos/room\"}}]},"
        "{\"name\": {\"noloc\": \"Store\"}, \"type\": \"custombutton\", \"action\": \"openstore\"}");
    EnginePrintCapture prints;
    EXPECT_TRUE(VRNTV_ParseMenus(text.c_str())) << prints.Text();
    const VrntvTables &tables = VRNTV_GetTables();
    EXPECT_TRUE(tables.parsed);
    ASSERT_EQ(4, tables.folderCount);
    const VrntvFolder &films = tables.folders[0];
    EXPECT_STREQ("films", films.ref);
    // The English name is chosen although the French one comes first in the text.
    EXPECT_STREQ("Films", films.name);
    EXPECT_EQ(VRNTV_FOLDER, films.type);
    EXPECT_STREQ("menu_films", films.imageName);
    ASSERT_EQ(2, films.contentCount);
    // Content entries point straight at the table's own elements, while the parent is kept as an
    // index.
    EXPECT_EQ(&tables.folders[1], films.content[0]);
    EXPECT_EQ(0, tables.folders[1].parent);

    ASSERT_EQ(1, tables.queryCount);
    const VrntvQuery &query = tables.queries[0];
    // "user" gives source 2, "films" category 1 and "all" owner 0. No filter names an ordering, so
    // it stays 0.
    EXPECT_EQ(2, query.source);
    EXPECT_EQ(1, query.category);
    EXPECT_EQ(0, query.owner);
    EXPECT_EQ(0, query.ordering);
    EXPECT_EQ(&query, tables.folders[1].content[0]);

    // A single content object is one element; a folder without an image reads its type's keys.
    const VrntvFolder &tours = tables.folders[2];
    EXPECT_EQ(VRNTV_VIDEOFOLDER, tours.type);
    EXPECT_STREQ("", tours.imageName);
    ASSERT_EQ(1, tables.videoCount);
    EXPECT_STREQ("videos/room", tables.videos[0].url);
    EXPECT_STREQ("Room", tables.videos[0].name);

    // A parent of -1 marks a folder at the top level.
    EXPECT_EQ(-1, tables.folders[3].parent);
    EXPECT_STREQ("openstore", tables.folders[3].action);

    // The game folder's own text reads whole.
    EXPECT_TRUE(VRNTV_ParseMenus(SampleMap_VrntvText().c_str())) << prints.Text();
    // The count is 5 and not 9 because the second parse replaced the first one's four folders.
    EXPECT_EQ(5, VRNTV_GetTables().folderCount);
}

TEST_F(Vrntv, AFailureStopsTheReadWithItsMessagesAndKeepsWhatWasRead)
{
    // One folder more than the table's 70, so the last one fails.
    std::string seventyOne;
    for (int i = 0; i < 71; ++i)
        seventyOne += std::string(i ? "," : "") + "{\"name\": {\"noloc\": \"b\"}, \"type\": \"custombutton\", \"action\": \"a\"}";
    std::string thirtyThree;
    for (int i = 0; i < 33; ++i)
        thirtyThree += std::string(i ? "," : "") + "{\"name\": {\"noloc\": \"v\"}, \"url\": \"u\"}";
    // A folder's slot is taken before its name, type and content are read, so a folder that fails
    // part way still counts. That is why a bad name leaves 1, while errors found before the first
    // folder leave 0.
    static const struct {
        std::string text;
        std::string printed;
        int folders; // kept after the failure
    } kCases[] = {
        {File("", 6), "VRNTV: File version is 6 when 7 was expected.\n", 0},
        {"{\"version\": \"7\", \"menus\": []}", "VRNTV: Could not find a valid version number token\n", 0},
        {"[7]", "VRNTV: Expected object\n", 0},
        {"{\"version\": 7, \"folders\": []}", "VRNTV: Expected string 'menus'\n", 0},
        {"{\"version\": 7, \"menus\": [1]}", "VRNTV: Expected menu object\n", 0},
        {"{\"version\": 7", "VRNTV: Could not begin parse session\n", 0},
        {File(seventyOne), "VRNTV: Folder count maxed out\n", 70},
        {File(Query("\"self\", \"films\"")), "VRNTV: Not all compulsory filters were present\n", 1},
        {File(seventyOne.substr(0, 0) + [] {
             // Each of the 65 folders needs one query block. The folder table still has room, so
             // the 64 blocks run out first, when folder 65 is already counted.
             std::string many;
             for (int i = 0; i < 65; ++i)
                 many += std::string(i ? "," : "") + Query("\"user\", \"films\"");
             return many;
         }()),
         "VRNTV: Could not allocate more content blocks : 64 reached\n", 65},
        {File(Query("\"user\", \"pictures\"")), "VRNTV: Unhandled filter 'pictures'\n", 1},
        {File(Query("\"user\", 3")), "VRNTV: Expected a filter string\n", 1},
        {File(Query("\"user\", \"films\"") + "," + Query("\"user\"")), "VRNTV: Not all compulsory filters were present\n", 2},
        {File("{\"name\": {\"noloc\": \"V\"}, \"type\": \"videofolder\", \"content\": [" + thirtyThree + "]}"),
         "VRNTV: Reached max content per folder count\n", 1},
        {File("{\"name\": {\"de_\": \"x\"}, \"type\": \"folder\", \"content\": []}"), "VRNTV: Could not find menu name\n", 1},
        {File("{\"name\": {\"noloc\": \"x\"}, \"type\": \"box\"}"), "VRNTV: Invalid type\n", 1},
        {File("{\"name\": {\"noloc\": \"x\"}, \"type\": \"folder\", \"imgCategory\": \"sprite\"}"),
         "VRNTV: Invalid image category 'sprite'\n", 1},
        {File("{\"name\": {\"noloc\": \"x\"}, \"type\": \"folder\", \"content\": 3}"),
         "VRNTV: Expected content object or array\n", 1},
        {File("{\"name\": {\"noloc\": \"x\"}, \"type\": \"custombutton\", \"action\": 1}"),
         "VRNTV: Expected custom button action.\n", 1},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.printed);
        // A new capture for each case ties the message to that case's parse.
        EnginePrintCapture prints;
        EXPECT_FALSE(VRNTV_ParseMenus(c.text.c_str()));
        EXPECT_TRUE(prints.Saw(c.printed)) << prints.Text();
        EXPECT_EQ(c.folders, VRNTV_GetTables().folderCount);
        // "parsed" says only that a read took place; "parseResult" holds whether it succeeded.
        EXPECT_TRUE(VRNTV_GetTables().parsed);
        EXPECT_FALSE(VRNTV_GetTables().parseResult);
    }
}

TEST_F(Vrntv, FiltersSetTheQueryAndZombiesCategoriesDiffer)
{
    // Expected values are listed as source, category, owner and ordering. The store query has no
    // owner, shown as -1, and the capitals in "TRENDING" show that filter names ignore case.
    static const struct {
        const char *filters;
        VrntvQuery expected;
    } kCases[] = {
        {"\"user\", \"clips\", \"friends\", \"bookmarked\"", {2, 2, 3, 1}},
        {"\"pooled\", \"emblems\", \"highestrated\"", {2, 6, 0, 3}},
        {"\"ingamestore\", \"mappacks\"", {1, 100, -1, 5}},
        {"\"TRENDING\", \"customgames\", \"clan\"", {2, 5, 5, 4}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.filters);
        ASSERT_TRUE(VRNTV_ParseMenus(File(Query(c.filters)).c_str()));
        const VrntvQuery &query = VRNTV_GetTables().queries[0];
        EXPECT_EQ(c.expected.source, query.source);
        EXPECT_EQ(c.expected.category, query.category);
        EXPECT_EQ(c.expected.owner, query.owner);
        EXPECT_EQ(c.expected.ordering, query.ordering);
    }
    // In a zombies session films, clips, screenshots and custom games have their own categories.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    // "pooled" is enough by itself and falls back to the films category, 51 in this mode, whereas
    // "user" alone fails for want of a compulsory filter.
    ASSERT_TRUE(VRNTV_ParseMenus(File(Query("\"user\", \"films\"") + "," + Query("\"pooled\"")).c_str()));
    EXPECT_EQ(51, VRNTV_GetTables().queries[0].category);
    EXPECT_EQ(51, VRNTV_GetTables().queries[1].category);
    // The content types take their categories from the session mode when VRNTV_Init runs. The mode
    // is switched back below, yet the custom game entry still reads 54. Only the next shutdown and
    // init bring it to 5, seen through the same pointer.
    VRNTV_Init();
    int count = 0;
    const VrntvContentType *types = VRNTV_GetContentTypes(&count);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    ASSERT_EQ(4, count);
    EXPECT_STREQ("customgame", types[3].name);
    EXPECT_EQ(54, types[3].category);
    VRNTV_Shutdown();
    VRNTV_Init();
    EXPECT_EQ(5, types[3].category);
    VRNTV_Shutdown();
}

TEST_F(Vrntv, TheMessageOfTheDayFieldsReadTheirValues)
{
    int count = 0;
    const VrntvMotdField *fields = VRNTV_GetMotdFields(&count);
    ASSERT_EQ(19, count);
    EXPECT_STREQ("title", fields[5].key);
    // Keys are not unique in this table: "title" stands at 5 and again at 11, so an entry's
    // position matters as well as its key.
    EXPECT_STREQ("title", fields[11].key) << "the banner's title follows in table order";
    VrntvMotd motd{};
    EnginePrintCapture prints;
    // Each reader takes the next token of the session.
    JsonToken tokens[8];
    ASSERT_TRUE(Json_Begin("[3, true, \"Hi\"]", tokens, 8));
    // Steps past the array's opening token, so the first reader gets the 3.
    Json_Next();
    // A wrong version fails but still uses up its token, so the next reader gets true and the one
    // after it "Hi".
    EXPECT_FALSE(fields[0].read(&motd));
    EXPECT_TRUE(prints.Saw("MOTD: Version mismatch. Expected 2, got 3\n"));
    EXPECT_TRUE(fields[2].read(&motd));
    EXPECT_TRUE(motd.singleView);
    EXPECT_TRUE(fields[5].read(&motd));
    EXPECT_STREQ("Hi", motd.title);
    EXPECT_FALSE(fields[6].read(&motd)) << "nothing left";
    EXPECT_TRUE(prints.Saw("MOTD: Expected message\n"));
    Json_End();
}
