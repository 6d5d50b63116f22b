/*
 * Feeds literal texts to the JSON reader and walks the resulting tokens. Json_Begin tokenizes a
 * whole text into the caller's array, and Json_Next and the other readers then step through it
 * until Json_End. They take no reader argument, so they move one shared position, and a call that
 * takes a token too many shifts what follows. Several checks use this to prove how much a call
 * consumed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json_reader.h"
#include "support/engine_env.h"

namespace {

struct TokenizeCase {
    const char *text;
    const char *printed; // nullptr: the text is accepted
};

// Takes up to count tokens from the reader and spells their types, one letter each. The type is
// the index into the letters, so it must be 0 to 4: "a", -3 gives SP. If the tokens run out, the
// string is shorter.
std::string Types(int count)
{
    std::string types;
    for (int i = 0; i < count; ++i) {
        const JsonToken *token = Json_Next();
        if (!token)
            break;
        types += "POAKS"[token->type];
    }
    return types;
}

} // namespace

TEST(JsonReader, TextsAreTokenizedOrRefusedWithTheirMessage)
{
    // In order: accepted texts, texts that stop too early (the empty one among them), texts with
    // something misplaced, and a list that is too long. The last has 16 numbers, but the array
    // takes a token as well: 17 against the limit of 16.
    static const TokenizeCase kCases[] = {
        {"{\"a\": 1, \"b\": [true, \"x\", {}], \"c\": {\"d\": null}}", nullptr},
        {"[]", nullptr},
        {"  \"alone\"  ", nullptr},
        {"{\"a\": \"s\\\"q\\u00e9\"}", nullptr},
        {"{\"a\": 1", "The string is not a full JSON packet, more bytes expected.\n"},
        {"{\"a\": \"open", "The string is not a full JSON packet, more bytes expected.\n"},
        {"[1, 2", "The string is not a full JSON packet, more bytes expected.\n"},
        {"", "The string is not a full JSON packet, more bytes expected.\n"},
        {"{\"a\" 1}", "Found invalid characters while parsing and bailed out.\n"},
        {"{\"a\": 1,}", "Found invalid characters while parsing and bailed out.\n"},
        {"[1,]", "Found invalid characters while parsing and bailed out.\n"},
        {"{\"a\": }", "Found invalid characters while parsing and bailed out.\n"},
        {"[1 2]", "Found invalid characters while parsing and bailed out.\n"},
        {"{1: 2}", "Found invalid characters while parsing and bailed out.\n"},
        {"[1}", "Found invalid characters while parsing and bailed out.\n"},
        {"[@]", "Found invalid characters while parsing and bailed out.\n"},
        {"{} {}", "Found invalid characters while parsing and bailed out.\n"},
        {"[\"\\q\"]", "Found invalid characters while parsing and bailed out.\n"},
        {"[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]", "Too many tokens in the file. Exceeded current limit of 16\n"},
    };
    for (const TokenizeCase &c : kCases) {
        SCOPED_TRACE(c.text);
        JsonToken tokens[16];
        // Capturing starts before Json_Begin, which prints the message while it tokenizes.
        EnginePrintCapture prints;
        const bool begun = Json_Begin(c.text, tokens, 16);
        EXPECT_EQ(begun, c.printed == nullptr);
        if (c.printed) {
            EXPECT_TRUE(prints.Saw(c.printed)) << prints.Text();
        }
        Json_End();
    }
}

TEST(JsonReader, TokensComeInDocumentOrderWithTheirValues)
{
    const char *text = "{\"Version\": 7, \"on\": true, \"list\": [\"a\", -3], \"name\": {\"en_\": \"Hello\"}}";
    std::vector<JsonToken> tokens(32);
    ASSERT_TRUE(Json_Begin(text, tokens.data(), 32));
    const JsonToken *root = Json_Next();
    ASSERT_TRUE(root);
    EXPECT_EQ(JSON_OBJECT, root->type);
    EXPECT_EQ(4, root->size) << "an object counts its members";

    EXPECT_TRUE(Json_ExpectKey("version")) << "keys match in any case";
    const JsonToken *version = Json_Next();
    EXPECT_EQ(JSON_VALUE_INTEGER, version->valueKind);
    EXPECT_EQ(7, version->intValue);

    // The key read is "on", so the answer is false, yet the reader has moved past it and the next
    // call returns its value.
    EXPECT_FALSE(Json_ExpectKey("off")) << "another key is taken and refused";
    const JsonToken *on = Json_Next();
    EXPECT_EQ(JSON_VALUE_BOOLEAN, on->valueKind);
    EXPECT_TRUE(on->boolValue);
    Json_Unread();
    EXPECT_EQ(on, Json_Next()) << "a step back reads the same token again";

    EXPECT_TRUE(Json_ExpectKey("list"));
    const JsonToken *list = Json_Next();
    EXPECT_EQ(JSON_ARRAY, list->type);
    EXPECT_EQ(2, list->size);
    EXPECT_EQ("SP", Types(2));

    EXPECT_TRUE(Json_ExpectKey("name"));
    EXPECT_STREQ("Hello", Json_ReadLocalizedText("en_", nullptr));
    EXPECT_EQ(nullptr, Json_Next()) << "the end of the list";
    Json_End();
}

TEST(JsonReader, LocalizedTextsTakeTheLanguageNolocOrATranslatedReference)
{
    // The wanted language is found behind another one, and a reference goes through the callback.
    // A key in a nested object does not count, so "inner" is passed over and the result is empty.
    static const struct {
        const char *object;
        const char *expected;
    } kCases[] = {
        {"{\"fr_\": \"Bonjour\", \"en_\": \"Hello\"}", "Hello"},
        {"{\"noloc\": \"Plain\"}", "Plain"},
        {"{\"ref\": \"MENU_FILMS\"}", "[MENU_FILMS]"},
        {"{\"ge_\": \"Hallo\", \"extra\": {\"en_\": \"inner\"}}", ""},
        {"\"not an object\"", ""},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.object);
        // The 5 behind the object shows where reading stopped; the first Json_Next below skips the
        // enclosing array's token.
        const std::string text = std::string("[") + c.object + ", 5]";
        JsonToken tokens[16];
        ASSERT_TRUE(Json_Begin(text.c_str(), tokens, 16));
        Json_Next();
        EXPECT_STREQ(c.expected, Json_ReadLocalizedText("en_", [](const char *reference) {
                         // Static, because the returned pointer must outlive the callback.
                         static std::string translated;
                         translated = std::string("[") + reference + "]";
                         return translated.c_str();
                     }));
        if (c.object[0] == '{') {
            const JsonToken *after = Json_Next();
            ASSERT_TRUE(after);
            EXPECT_EQ(5, after->intValue) << "the whole object was read";
        }
        Json_End();
    }
}

TEST(JsonReader, ALongValueIsTruncatedWithAPrint)
{
    const std::string text = "[\"" + std::string(1500, 'x') + "\"]";
    JsonToken tokens[4];
    ASSERT_TRUE(Json_Begin(text.c_str(), tokens, 4));
    Json_Next();
    // Truncation is reported as the value is read, not in Json_Begin, so capturing can start here.
    // Of 1500 characters 1024 are kept.
    EnginePrintCapture prints;
    const JsonToken *value = Json_Next();
    EXPECT_EQ(1024u, std::string(value->value).size());
    EXPECT_TRUE(prints.Saw("JSON: Primitive truncated to '"));
    Json_End();
}
