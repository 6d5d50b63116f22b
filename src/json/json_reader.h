#pragma once

#include <cstdint>

// A JSON text read as a flat list of tokens in document order, one reading session at a time:
// Json_Begin tokenizes into the caller's array and Json_Next walks it.
enum JsonTokenType : int32_t {
    JSON_PRIMITIVE = 0, // a number, true, false or null
    JSON_OBJECT = 1,
    JSON_ARRAY = 2,
    JSON_KEY = 3,    // a string in the key place of an object
    JSON_STRING = 4, // a string value
};

enum JsonValueKind : int32_t {
    JSON_VALUE_NONE = 0,
    JSON_VALUE_INTEGER = 1,
    JSON_VALUE_BOOLEAN = 2,
};

struct JsonToken {
    JsonTokenType type;
    int32_t start; // offsets into the text; a string's exclude its quotes
    int32_t end;
    int32_t size;  // children: members of an object, elements of an array, 1 for a key
    int32_t parent;
    // Filled by Json_Next for primitives, keys and strings: the text (at most 1,024 characters)
    // and, for primitives, what it reads as.
    const char *value;
    JsonValueKind valueKind;
    int32_t intValue;
    bool boolValue;
};

enum : int {
    JSON_VALUE_BUFFER_SIZE = 1025,
};

bool Json_Begin(const char *text, JsonToken *tokens, int tokenCount);
// The next token, or null at the end of the list.
const JsonToken *Json_Next();
// Steps back one token.
void Json_Unread();
// The next token when it is a key equal to the name (any case), else null; the token is taken
// either way.
const JsonToken *Json_ExpectKey(const char *name);
// Reads an object of {language prefix or "noloc": text, "ref": a reference translated by the
// given function}; "" when nothing matches. The result lives until the next call.
const char *Json_ReadLocalizedText(const char *languagePrefix, const char *(*translate)(const char *reference));
// Ends the session (the token array is the caller's).
void Json_End();
