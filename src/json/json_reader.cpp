/*
 * Checks a whole JSON text in one pass, writing tokens into the caller's array, and then hands
 * them out one by one in text order. Json_Begin has to succeed before anything can be read;
 * Json_End or another Json_Begin drops the session. The session is one shared object that keeps
 * pointers to the text and the tokens, so both must outlive the reading. Token texts are copied on
 * demand into one shared buffer, so reading a further key, string or primitive overwrites the text
 * of the one before.
 */
#include "json/json_reader.h"

#include <cstdlib>
#include <cstring>

#include "qcommon/com_print.h"
#include "universal/q_shared.h"

namespace {

// What the container being filled expects next.
enum Expect : uint8_t {
    EXPECT_VALUE,       // the root, an array's first element or after a key's colon
    EXPECT_KEY,         // an object's first member or after its comma
    EXPECT_COLON,       // after a key
    EXPECT_SEPARATOR,   // after a value: a comma or the container's end
    EXPECT_ELEMENT,     // after an array's comma
    EXPECT_NOTHING,     // the root value is complete
};

struct JsonSession {
    const char *text = nullptr;
    JsonToken *tokens = nullptr;
    int count = 0;
    int next = 0;
    char value[JSON_VALUE_BUFFER_SIZE] = {};
    char localized[JSON_VALUE_BUFFER_SIZE] = {};
};

JsonSession s_json;

// PARSE_PARTIAL means the text ended too early, PARSE_FULL that the token array is used up.
enum ParseResult { PARSE_OK, PARSE_PARTIAL, PARSE_INVALID, PARSE_FULL };

class Tokenizer {
public:
    Tokenizer(const char *text, JsonToken *tokens, int capacity) : m_text(text), m_tokens(tokens), m_capacity(capacity) {}

    // Each handler leaves m_pos on the last character it used, because the loop then steps past
    // it. After the root value m_expect is EXPECT_NOTHING, which makes further values or
    // separators invalid.
    ParseResult Run()
    {
        for (; m_text[m_pos]; ++m_pos) {
            const char c = m_text[m_pos];
            ParseResult result = PARSE_OK;
            switch (c) {
            case ' ':
            case '\t':
            case '\r':
            case '\n':
                continue;
            case '{':
            case '[':
                result = Open(c == '{' ? JSON_OBJECT : JSON_ARRAY);
                break;
            case '}':
            case ']':
                result = Close(c == '}' ? JSON_OBJECT : JSON_ARRAY);
                break;
            case ':':
                if (m_expect != EXPECT_COLON)
                    return PARSE_INVALID;
                m_expect = EXPECT_VALUE;
                continue;
            case ',':
                if (m_expect != EXPECT_SEPARATOR || m_container < 0)
                    return PARSE_INVALID;
                m_expect = m_tokens[m_container].type == JSON_OBJECT ? EXPECT_KEY : EXPECT_ELEMENT;
                continue;
            case '"':
                result = String();
                break;
            default:
                result = Primitive();
                break;
            }
            if (result != PARSE_OK)
                return result;
        }
        // Empty or blank text also ends up here as partial, since the root value is still
        // expected.
        return m_container >= 0 || m_expect != EXPECT_NOTHING ? PARSE_PARTIAL : PARSE_OK;
    }

    int Count() const { return m_count; }

private:
    bool ExpectingValue() const { return m_expect == EXPECT_VALUE || m_expect == EXPECT_ELEMENT; }

    // A value was completed in the current container (or as the root).
    void ValueDone() { m_expect = m_container < 0 ? EXPECT_NOTHING : EXPECT_SEPARATOR; }

    // A new value token: an object's member hangs under its key (the key's one child), an array's
    // element under the array.
    JsonToken *NewValue(JsonTokenType type, int start, int end)
    {
        // Callers check the capacity first. For {"a":[1,2]} the tokens are object 0, key 1 under
        // 0, array 2 under 1, and the two numbers under 2. Object and key have size 1, the array
        // size 2.
        JsonToken *token = &m_tokens[m_count++];
        *token = JsonToken{};
        token->type = type;
        token->start = start;
        token->end = end;
        token->parent = m_container;
        if (m_container >= 0 && m_tokens[m_container].type == JSON_OBJECT) {
            token->parent = m_lastKey;
            m_tokens[m_lastKey].size = 1;
        } else if (m_container >= 0) {
            ++m_tokens[m_container].size;
        }
        return token;
    }

    ParseResult Open(JsonTokenType type)
    {
        if (!ExpectingValue())
            return PARSE_INVALID;
        if (m_count >= m_capacity)
            return PARSE_FULL;
        // The end stays -1 until Close fills it in.
        JsonToken *token = NewValue(type, m_pos, -1);
        m_container = static_cast<int>(token - m_tokens);
        m_expect = type == JSON_OBJECT ? EXPECT_KEY : EXPECT_VALUE;
        return PARSE_OK;
    }

    ParseResult Close(JsonTokenType type)
    {
        if (m_container < 0 || m_tokens[m_container].type != type)
            return PARSE_INVALID;
        JsonToken &token = m_tokens[m_container];
        // A container closes when it is empty or after a complete member.
        const bool empty = token.size == 0;
        // The size check rejects a trailing comma, as in {"a":1,}: a key is expected there, as in
        // an empty object, but the size is already 1.
        if (!(m_expect == EXPECT_SEPARATOR || (empty && (m_expect == EXPECT_KEY || m_expect == EXPECT_VALUE))))
            return PARSE_INVALID;
        token.end = m_pos + 1;
        int parent = token.parent;
        // A container that is an object's member hangs under its key, so the enclosing object is
        // one step further up. m_lastKey needs no restoring, because a new key must come before
        // the object's next value.
        if (parent >= 0 && m_tokens[parent].type == JSON_KEY)
            parent = m_tokens[parent].parent;
        m_container = parent;
        ValueDone();
        return PARSE_OK;
    }

    // Finds the closing quote and checks the escapes without decoding them, so the token covers
    // the raw text between the quotes.
    ParseResult String()
    {
        const int start = m_pos + 1;
        for (int i = start; m_text[i]; ++i) {
            const char c = m_text[i];
            if (c == '"')
                return StringDone(start, i);
            if (static_cast<unsigned char>(c) < 0x20)
                return PARSE_INVALID;
            if (c != '\\')
                continue;
            // Stepping over the escaped character here keeps an escaped quote from ending the
            // string. The test for the terminator has to come before strchr, which would find a
            // zero byte in its set.
            const char escaped = m_text[++i];
            if (!escaped)
                return PARSE_PARTIAL;
            if (escaped == 'u') {
                for (int h = 0; h < 4; ++h) {
                    const char hex = m_text[++i];
                    if (!hex)
                        return PARSE_PARTIAL;
                    if (!std::strchr("0123456789abcdefABCDEF", hex))
                        return PARSE_INVALID;
                }
            } else if (!std::strchr("\"\\/bfnrt", escaped)) {
                return PARSE_INVALID;
            }
        }
        return PARSE_PARTIAL;
    }

    // Whether a string is a key or a value depends only on m_expect. Keys raise the object's size,
    // so that size counts members.
    ParseResult StringDone(int start, int end)
    {
        const bool key = m_expect == EXPECT_KEY;
        if (!key && !ExpectingValue())
            return PARSE_INVALID;
        if (m_count >= m_capacity)
            return PARSE_FULL;
        if (key) {
            JsonToken *token = &m_tokens[m_count++];
            *token = JsonToken{};
            token->type = JSON_KEY;
            token->start = start;
            token->end = end;
            token->parent = m_container;
            ++m_tokens[m_container].size;
            m_lastKey = static_cast<int>(token - m_tokens);
            m_expect = EXPECT_COLON;
        } else {
            NewValue(JSON_STRING, start, end);
            ValueDone();
        }
        m_pos = end;
        return PARSE_OK;
    }

    // Takes numbers, true, false and null by their first character and runs up to the next
    // delimiter.
    ParseResult Primitive()
    {
        const char first = m_text[m_pos];
        if (!(first == '-' || (first >= '0' && first <= '9') || first == 't' || first == 'f' || first == 'n'))
            return PARSE_INVALID;
        if (!ExpectingValue())
            return PARSE_INVALID;
        int end = m_pos;
        for (; m_text[end]; ++end) {
            const char c = m_text[end];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ']' || c == '}' || c == ':')
                break;
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '"' ||
                c == '{' || c == '[')
                return PARSE_INVALID;
        }
        // Inside a container the end of the text may have cut the value short. At the root it is a
        // valid end, so a lone 42 is accepted.
        if (!m_text[end] && m_container >= 0)
            return PARSE_PARTIAL;
        if (m_count >= m_capacity)
            return PARSE_FULL;
        NewValue(JSON_PRIMITIVE, m_pos, end);
        ValueDone();
        // Stops before the delimiter, so that Run still sees the comma or bracket that ended the
        // value.
        m_pos = end - 1;
        return PARSE_OK;
    }

    const char *m_text;
    JsonToken *m_tokens;
    int m_capacity;
    int m_pos = 0;
    int m_count = 0;
    int m_container = -1;
    int m_lastKey = -1;
    Expect m_expect = EXPECT_VALUE;
};

// Containers get no text. Others are cut to fit the buffer with a zero at the end, and escapes in
// strings stay as written.
void FillValue(JsonToken *token)
{
    if (token->type != JSON_PRIMITIVE && token->type != JSON_STRING && token->type != JSON_KEY) {
        token->value = nullptr;
        token->valueKind = JSON_VALUE_NONE;
        return;
    }
    const int length = token->end - token->start;
    const int copied = length < JSON_VALUE_BUFFER_SIZE - 1 ? length : JSON_VALUE_BUFFER_SIZE - 1;
    std::memcpy(s_json.value, s_json.text + token->start, static_cast<size_t>(copied));
    s_json.value[copied] = 0;
    if (copied < length)
        Com_PrintError(CON_CHANNEL_SYSTEM, "JSON: Primitive truncated to '%s'\n", s_json.value);
    token->value = s_json.value;
    token->valueKind = JSON_VALUE_NONE;
    if (token->type != JSON_PRIMITIVE)
        return;
    if (s_json.value[0] == 't' || s_json.value[0] == 'f') {
        token->valueKind = JSON_VALUE_BOOLEAN;
        token->boolValue = s_json.value[0] == 't';
    } else {
        token->valueKind = JSON_VALUE_INTEGER;
        // strtol stops at the first character that is not part of an integer, so 12.5 reads as 12
        // and null as 0.
        token->intValue = static_cast<int32_t>(std::strtol(s_json.value, nullptr, 10));
    }
}

} // namespace

bool Json_Begin(const char *text, JsonToken *tokens, int tokenCount)
{
    // Resetting first means that a failed call leaves an empty session, in which Json_Next returns
    // null.
    s_json = JsonSession{};
    if (!text || !tokens || tokenCount <= 0)
        return false;
    Tokenizer tokenizer(text, tokens, tokenCount);
    switch (tokenizer.Run()) {
    case PARSE_PARTIAL:
        Com_PrintError(CON_CHANNEL_SYSTEM, "The string is not a full JSON packet, more bytes expected.\n");
        return false;
    case PARSE_INVALID:
        Com_PrintError(CON_CHANNEL_SYSTEM, "Found invalid characters while parsing and bailed out.\n");
        return false;
    case PARSE_FULL:
        Com_PrintError(CON_CHANNEL_SYSTEM, "Too many tokens in the file. Exceeded current limit of %d\n", tokenCount);
        return false;
    case PARSE_OK:
        break;
    }
    s_json.text = text;
    s_json.tokens = tokens;
    s_json.count = tokenizer.Count();
    s_json.next = 0;
    return true;
}

// Null means no session or no tokens left; the position does not move then.
const JsonToken *Json_Next()
{
    if (!s_json.tokens || s_json.next >= s_json.count)
        return nullptr;
    JsonToken *token = &s_json.tokens[s_json.next++];
    FillValue(token);
    return token;
}

// Steps back one token, and the text is filled in again by the next Json_Next. After a null from
// Json_Next at the end, this returns to the last token.
void Json_Unread()
{
    if (s_json.next > 0)
        --s_json.next;
}

// The comparison ignores case. A token that does not match is still consumed, so a caller that
// wants to try another name has to call Json_Unread.
const JsonToken *Json_ExpectKey(const char *name)
{
    const JsonToken *token = Json_Next();
    if (!token || token->type != JSON_KEY || I_stricmp(token->value, name))
        return nullptr;
    return token;
}

// Of the members named languagePrefix, "noloc" or "ref", the first in text order wins. The result
// is not null, but empty if none fits or the next token is no object. It points into the session,
// so copy it before Json_End or the next call.
const char *Json_ReadLocalizedText(const char *languagePrefix, const char *(*translate)(const char *reference))
{
    s_json.localized[0] = 0;
    const JsonToken *object = Json_Next();
    if (!object || object->type != JSON_OBJECT)
        return s_json.localized;
    const int members = object->size;
    bool found = false;
    for (int m = 0; m < members; ++m) {
        const JsonToken *key = Json_Next();
        if (!key || key->type != JSON_KEY)
            break;
        char name[64];
        // The key's text must be saved, because reading the value reuses the same buffer.
        I_strlcpy(name, key->value, sizeof(name));
        const JsonToken *value = Json_Next();
        if (!value)
            break;
        if (value->type == JSON_OBJECT || value->type == JSON_ARRAY) {
            // Not a text: skip everything inside it.
            const int end = value->end;
            // Tokens are in text order, so those that start before the container's end lie inside
            // it.
            while (s_json.next < s_json.count && s_json.tokens[s_json.next].start < end)
                ++s_json.next;
            continue;
        }
        // The loop runs on after a match so that the reader ends up behind the whole object.
        if (found)
            continue;
        if (!I_stricmp(name, languagePrefix) || !I_stricmp(name, "noloc")) {
            I_strlcpy(s_json.localized, value->value, sizeof(s_json.localized));
            found = true;
        } else if (!I_stricmp(name, "ref")) {
            // Without a translate function the reference itself is the text; a null translation
            // gives an empty one.
            const char *text = translate ? translate(value->value) : value->value;
            I_strlcpy(s_json.localized, text ? text : "", sizeof(s_json.localized));
            found = true;
        }
    }
    return s_json.localized;
}

// Clears the buffers too, so texts obtained earlier become empty. The token array stays with the
// caller.
void Json_End()
{
    s_json = JsonSession{};
}
