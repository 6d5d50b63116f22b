/*
 * Turns script source text into a tree of nodes by recursive descent. ScriptParse creates a
 * Parser, and ParseRoot reads a leading selector character that picks a whole file ("+") or a
 * piece of debugger text ("*"). The grammar rules see the text as tokens through Look and Take,
 * which pull them from the Scanner; the Scanner slides a fixed window over lines read from the
 * instance's source, so places in the text are kept as positions and not as pointers. Names and
 * strings travel through tokens and nodes as string handles. An error leaves by throwing ParseStop
 * past the rules to ScriptParse, which turns it into a result code.
 */
#include "clientscript/scr_parser.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/cl_challenges.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_source.h"
#include "clientscript/scr_stringlist.h"
#include "universal/assertive.h"

// Each thread gets its own counter, starting at 0, so depths counted on different threads do not
// mix.
thread_local int ScrTreeWalkDepth::s_depth = 0;

namespace {

enum Tok : int {
    T_EOF,
    // No grammar rule accepts this token, so text the scanner refuses ends in SyntaxError, which
    // adds no second message for it.
    T_ERROR,
    T_IDENT,
    T_PATH,
    T_INT,
    T_FLOAT,
    T_STRING,
    T_ISTRING,
    // The value is the hash of the literal and not a string handle; the parser turns it into a
    // plain integer node.
    T_HSTRING,
    // keywords
    T_RETURN,
    T_WAIT,
    T_THREAD,
    T_UNDEFINED,
    T_SELF,
    T_LEVEL,
    T_GAME,
    T_ANIM,
    T_IF,
    T_ELSE,
    T_WHILE,
    T_FOR,
    T_WAITTILL,
    T_WAITTILLMATCH,
    T_WAITTILLFRAMEEND,
    T_NOTIFY,
    T_SWITCH,
    T_CASE,
    T_DEFAULT,
    T_BREAK,
    T_CONTINUE,
    T_ENDON,
    T_FALSE,
    T_TRUE,
    T_BREAKPOINT,
    T_BREAKON,
    T_USING_ANIMTREE,
    T_ANIMTREE,
    T_INCLUDE,
    // punctuation
    T_LBRACE,
    T_RBRACE,
    T_LPAREN,
    T_RPAREN,
    T_LBRACKET,
    T_RBRACKET,
    T_OROR,
    T_ANDAND,
    T_OR,
    T_XOR,
    T_AND,
    T_EQ,
    T_NE,
    T_LT,
    T_GT,
    T_LE,
    T_GE,
    T_SHL,
    T_SHR,
    T_PLUS,
    T_MINUS,
    T_STAR,
    T_SLASH,
    T_PERCENT,
    T_NOT,
    T_TILDE,
    T_COMMA,
    T_DOT,
    T_QUESTION,
    T_COLON,
    T_ASSIGN,
    T_SEMI,
    T_INC,
    T_DEC,
    T_OR_ASSIGN,
    T_XOR_ASSIGN,
    T_AND_ASSIGN,
    T_SHL_ASSIGN,
    T_SHR_ASSIGN,
    T_PLUS_ASSIGN,
    T_MINUS_ASSIGN,
    T_STAR_ASSIGN,
    T_SLASH_ASSIGN,
    T_PERCENT_ASSIGN,
    T_DOUBLE_COLON,
    T_DOLLAR,
    T_DEV_BEGIN,
    T_DEV_END,
    // Made from ".size" with its dot as a single token, so the parser needs no field lookup for
    // it.
    T_SIZE,
};

struct Keyword {
    const char *text;
    Tok tok;
};

// Compared with the exact case of the source and before any lower-casing: "wait" is T_WAIT, while
// "Wait" becomes an identifier whose name is "wait".
const Keyword s_keywords[] = {
    {"return", T_RETURN},       {"wait", T_WAIT},
    {"thread", T_THREAD},       {"undefined", T_UNDEFINED},
    {"self", T_SELF},           {"level", T_LEVEL},
    {"game", T_GAME},           {"anim", T_ANIM},
    {"if", T_IF},               {"else", T_ELSE},
    {"while", T_WHILE},         {"for", T_FOR},
    {"waittill", T_WAITTILL},   {"waittillmatch", T_WAITTILLMATCH},
    {"waittillframeend", T_WAITTILLFRAMEEND}, {"notify", T_NOTIFY},
    {"switch", T_SWITCH},       {"case", T_CASE},
    {"default", T_DEFAULT},     {"break", T_BREAK},
    {"continue", T_CONTINUE},   {"endon", T_ENDON},
    {"false", T_FALSE},         {"true", T_TRUE},
    {"breakpoint", T_BREAKPOINT}, {"breakon", T_BREAKON},
};

// Longest first, so the first match is the longest.
const Keyword s_operators[] = {
    {"<<=", T_SHL_ASSIGN}, {">>=", T_SHR_ASSIGN}, {"||", T_OROR},         {"&&", T_ANDAND},
    {"==", T_EQ},          {"!=", T_NE},          {"<=", T_LE},           {">=", T_GE},
    {"<<", T_SHL},         {">>", T_SHR},         {"++", T_INC},          {"--", T_DEC},
    {"|=", T_OR_ASSIGN},   {"^=", T_XOR_ASSIGN},  {"&=", T_AND_ASSIGN},   {"+=", T_PLUS_ASSIGN},
    {"-=", T_MINUS_ASSIGN}, {"*=", T_STAR_ASSIGN}, {"/=", T_SLASH_ASSIGN}, {"%=", T_PERCENT_ASSIGN},
    {"::", T_DOUBLE_COLON}, {"/#", T_DEV_BEGIN},  {"#/", T_DEV_END},      {"{", T_LBRACE},
    {"}", T_RBRACE},       {"(", T_LPAREN},       {")", T_RPAREN},        {"[", T_LBRACKET},
    {"]", T_RBRACKET},     {"|", T_OR},           {"^", T_XOR},           {"&", T_AND},
    {"<", T_LT},           {">", T_GT},           {"+", T_PLUS},          {"-", T_MINUS},
    {"*", T_STAR},         {"/", T_SLASH},        {"%", T_PERCENT},       {"!", T_NOT},
    {"~", T_TILDE},        {",", T_COMMA},        {".", T_DOT},           {"?", T_QUESTION},
    {":", T_COLON},        {"=", T_ASSIGN},       {";", T_SEMI},          {"$", T_DOLLAR},
};

// Kept apart from s_keywords because "#" cannot start a word: ScanWord does not see these, and
// ScanOperator tries them first.
const Keyword s_hashWords[] = {
    {"#using_animtree", T_USING_ANIMTREE},
    {"#animtree", T_ANIMTREE},
    {"#include", T_INCLUDE},
};

// value depends on tok: a string handle for words and literals, the number itself for T_INT, the
// bit pattern for T_FLOAT, the hash for T_HSTRING, and 0 for punctuation and keywords. pos is
// where the token starts, including a "&" or "#" prefix.
struct Token {
    Tok tok;
    uint32_t value; // string handle (names lower-cased), int, float bits
    uint32_t pos;
};

// Raised to leave the parse after an error was reported.
struct ParseStop {
    int result;
};

// Covers ASCII only. The 0 that Peek gives at the end of the input is in none of these classes, so
// the scanning loops stop there without a test of their own.
bool IsWordStart(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsWordChar(int c)
{
    return IsWordStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The scanner: a window over the instance's source, refilled line by line.
class Scanner {
public:
    Scanner(scriptInstance_t inst, unsigned int user) : m_inst(inst), m_user(user) {}

    // The next token; positions count from -1 (the selector).
    void Next(Token *token);
    uint32_t ErrorPos() const { return m_errorPos; }

private:
    // The character k places ahead of the cursor, 0 at the end of the input.
    int Peek(int k);
    // Precondition: the n characters were already seen through Peek. Otherwise the cursor could
    // pass m_len, and the next refill would compute a negative length to move.
    void Advance(int n);
    void SkipComment();
    bool SkipBlanksAndComments();
    void ScanWord(Token *token);
    void ScanNumber(Token *token);
    // A string literal at offset `start` (of its opening quote): its length with both quotes, or 0
    // when it does not close on its line.
    int MatchString(int start);
    void ScanString(Token *token, int prefix);
    void ScanOperator(Token *token);
    void BadToken(Token *token);
    void Overflow();

    scriptInstance_t m_inst;
    unsigned int m_user;
    // One byte less than its size is filled, and a token has to fit in it whole, because the scan
    // functions look at a token to its end before they advance.
    char m_buffer[SCR_SCAN_BUFFER_SIZE];
    int m_len = 0;
    int m_cursor = 0;
    int m_basePos = -1; // position of m_buffer[0]
    bool m_eof = false;
    uint32_t m_errorPos = 0;
};

// Makes character m_cursor + k available, reading as many lines as that takes. A refill may slide
// the window, so a pointer into m_buffer is valid just until the next Peek; the callers take their
// pointers after their last look ahead.
int Scanner::Peek(int k)
{
    while (m_cursor + k >= m_len && !m_eof) {
        if (m_cursor > 0) {
            // Only the unread part is kept: a token never starts before the cursor.
            std::memmove(m_buffer, m_buffer + m_cursor, m_len - m_cursor);
            m_len -= m_cursor;
            // The sum m_basePos + m_cursor does not change when the window slides. With base -1
            // and cursor 40 the position is 39; afterwards the base is 39 and the cursor 0, which
            // is 39 again.
            m_basePos += m_cursor;
            m_cursor = 0;
        }
        // Measured after the slide, so no room means that the unread text alone fills the window.
        // Overflow throws, so the read below gets a positive size.
        const int room = SCR_SCAN_BUFFER_SIZE - 1 - m_len;
        if (room <= 0)
            Overflow();
        const int got = Scr_ReadLine(m_inst, m_buffer + m_len, room < SCR_SCAN_READ_SIZE ? room : SCR_SCAN_READ_SIZE);
        if (got <= 0)
            m_eof = true;
        else
            m_len += got;
    }
    // The cast keeps bytes above 127 positive, so they cannot be mistaken for an end marker or a
    // range of letters. A zero byte in the text reads the same as the end of the input.
    return m_cursor + k < m_len ? static_cast<unsigned char>(m_buffer[m_cursor + k]) : 0;
}

void Scanner::Advance(int n)
{
    m_cursor += n;
}

// A token that the scan window cannot hold is refused like any other bad text.
void Scanner::Overflow()
{
    m_errorPos = static_cast<uint32_t>(m_basePos + m_cursor);
    CompileError(m_inst, m_errorPos, "fatal error - scanner input buffer overflow");
    throw ParseStop{SCRIPT_PARSE_ABORT};
}

void Scanner::SkipComment()
{
    Advance(2);
    for (;;) {
        const int c = Peek(0);
        // A comment still open at the end of the input is not an error here: the scan ends and
        // Next delivers T_EOF.
        if (!c)
            return;
        if (c == '*' && Peek(1) == '/') {
            Advance(2);
            return;
        }
        Advance(1);
    }
}

// True when the input ended.
bool Scanner::SkipBlanksAndComments()
{
    for (;;) {
        const int c = Peek(0);
        if (!c)
            return true;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            Advance(1);
        } else if (c == '/' && Peek(1) == '/') {
            // The newline is left in place and taken as a blank on the next round, so a line
            // comment on the last line may end at the end of the input instead.
            while (Peek(0) && Peek(0) != '\n')
                Advance(1);
        } else if (c == '/' && Peek(1) == '*') {
            SkipComment();
        } else {
            return false;
        }
    }
}

// Skips blanks and comments, then picks the scan function from the first one or two characters.
// Once the input has ended, each further call gives T_EOF again, so the parser may look past the
// end.
void Scanner::Next(Token *token)
{
    token->value = 0;
    if (SkipBlanksAndComments()) {
        token->tok = T_EOF;
        token->pos = static_cast<uint32_t>(m_basePos + m_cursor);
        m_errorPos = token->pos;
        return;
    }
    token->pos = static_cast<uint32_t>(m_basePos + m_cursor);
    // Set before the token is scanned, so an error found deep inside a long token is still
    // reported at its first character.
    m_errorPos = token->pos;
    // The order of the tests matters: ".5" must reach ScanNumber before "." can match as an
    // operator, and a "&" counts as a string prefix just when a closed literal follows it. In a &
    // b the quote test fails, and "&" goes to ScanOperator.
    const int c = Peek(0);
    if (IsWordStart(c))
        ScanWord(token);
    else if (IsDigit(c) || (c == '.' && IsDigit(Peek(1))))
        ScanNumber(token);
    else if (c == '"')
        ScanString(token, 0);
    else if ((c == '&' || c == '#') && Peek(1) == '"' && MatchString(1))
        ScanString(token, 1);
    else
        ScanOperator(token);
}

// Measures the whole word first, then looks it up as a keyword, and makes a name of what is left.
void Scanner::ScanWord(Token *token)
{
    int n = 0;
    bool path = false;
    for (;;) {
        while (IsWordChar(Peek(n)))
            ++n;
        if (Peek(n) == '\\' && IsWordStart(Peek(n + 1))) {
            path = true;
            n += 1;
            continue;
        }
        break;
    }
    // This bounds the copy into name below, which needs n characters and a terminator. The text is
    // not terminated in the window, hence the explicit precision of 64 in the message.
    if (n > SCR_MAX_STRING_CHARS) {
        CompileError(m_inst, m_errorPos, "max string length exceeded: \"%.*s\"", 64, m_buffer + m_cursor);
        throw ParseStop{SCRIPT_PARSE_ABORT};
    }
    // Taken after the last Peek, since a refill would have moved the text. Advance moves just the
    // cursor, so the pointer stays good.
    const char *text = m_buffer + m_cursor;
    Advance(n);
    // A path skips the keyword search, so a folder or file may be named like a keyword.
    if (!path) {
        for (const Keyword &k : s_keywords) {
            // The second test refuses a mere prefix: the word "wait" has n = 4 and matches the
            // start of "waittill", but k.text[4] is 't' and not the terminator, so the search goes
            // on to a true match.
            if (!std::strncmp(k.text, text, n) && !k.text[n]) {
                token->tok = k.tok;
                return;
            }
        }
    }
    token->tok = path ? T_PATH : T_IDENT;
    // Names are case-insensitive: every rule takes the lower-cased copy.
    char name[SL_MAX_STRING_LEN];
    std::memcpy(name, text, n);
    name[n] = 0;
    // The size passed counts the terminator, hence n + 1.
    token->value = SL_GetLowercaseStringOfSize(name, m_user, n + 1, MT_TYPE_SCRIPT_PARSE);
}

// Takes digits, an optional fraction and an optional exponent. There is no sign here: a minus is a
// separate token that the parser joins to the literal.
void Scanner::ScanNumber(Token *token)
{
    int n = 0;
    while (IsDigit(Peek(n)))
        ++n;
    bool isFloat = false;
    // The dot belongs to the number only if a digit follows. In "1.size" the number ends at 1 and
    // the rest becomes T_SIZE; in ".5" the first loop takes nothing and the fraction begins at
    // once.
    if (Peek(n) == '.' && IsDigit(Peek(n + 1))) {
        isFloat = true;
        ++n;
        while (IsDigit(Peek(n)))
            ++n;
    }
    // Only a capital E with digits makes an exponent.
    if (Peek(n) == 'E') {
        // Looked at through a separate index, so that an E without digits leaves n where it was.
        // "2E3" is a float of 2000, while "2Ex" gives the integer 2 and then the word "Ex".
        int e = n + 1;
        if (Peek(e) == '+' || Peek(e) == '-')
            ++e;
        if (IsDigit(Peek(e))) {
            while (IsDigit(Peek(e)))
                ++e;
            n = e;
            isFloat = true;
        }
    }
    if (n > SCR_MAX_STRING_CHARS) {
        CompileError(m_inst, m_errorPos, "max string length exceeded: \"%.*s\"", 64, m_buffer + m_cursor);
        throw ParseStop{SCRIPT_PARSE_ABORT};
    }
    char text[SL_MAX_STRING_LEN];
    std::memcpy(text, m_buffer + m_cursor, n);
    text[n] = 0;
    Advance(n);
    if (isFloat) {
        token->tok = T_FLOAT;
        // The float travels as its bit pattern in the same 32-bit word that holds handles and
        // integers, and is not rounded to an integer.
        token->value = std::bit_cast<uint32_t>(std::strtof(text, nullptr));
    } else {
        token->tok = T_INT;
        // Keeps the low 32 bits, so 4294967295 is stored as 0xFFFFFFFF and 4294967296 as 0.
        token->value = static_cast<uint32_t>(std::strtoull(text, nullptr, 10));
    }
}

// Just looks ahead and does not move the cursor, so Next can use it as a test. For the literal
// "ab" with start 0 the closing quote is at n = 3 and the result is 4.
int Scanner::MatchString(int start)
{
    int n = start + 1;
    for (;;) {
        const int c = Peek(n);
        if (!c || c == '\n')
            return 0;
        if (c == '"')
            return n + 1 - start;
        // The character after a backslash is skipped unseen, so an escaped quote does not close
        // the literal. A backslash at the end of the line or input leaves nothing to escape, and
        // the literal counts as not closed.
        if (c == '\\') {
            if (!Peek(n + 1) || Peek(n + 1) == '\n')
                return 0;
            n += 2;
            continue;
        }
        ++n;
    }
}

// prefix is 1 when a "&" or "#" stands before the quote, else 0. Next calls with 1 just after
// MatchString succeeded, so the failure below comes from a plain literal that is not closed.
void Scanner::ScanString(Token *token, int prefix)
{
    const int length = MatchString(prefix);
    if (!length) {
        BadToken(token);
        return;
    }
    // Taken after MatchString, whose Peek calls may slide the window. For &"ab" the prefix is 1,
    // the length 4 and the count 2; the characters start at offset 2 and the cursor moves by 5.
    const char *chars = m_buffer + m_cursor + prefix + 1;
    const int count = length - 2;
    const char kind = prefix ? m_buffer[m_cursor] : '"';
    Advance(prefix + length);
    // Checked on the raw characters, before escapes are converted, and ahead of both copies into
    // fixed arrays. It yields an error token instead of throwing; the parser stops when it reaches
    // that token.
    if (count > SCR_MAX_STRING_CHARS) {
        token->tok = T_ERROR;
        CompileError(m_inst, m_errorPos, "max string length exceeded: \"%.*s\"", count, chars);
        return;
    }
    if (kind == '#') {
        // Hashed as written: a backslash in a "#" literal stays a plain character. The copy is
        // there to give the hash function a terminated string.
        char raw[SL_MAX_STRING_LEN];
        std::memcpy(raw, chars, count);
        raw[count] = 0;
        token->value = Com_HashStringNoCase(raw, 0);
        // A hash of 0 cannot be told from no hash: the literal is refused without a message.
        token->tok = token->value ? T_HSTRING : T_ERROR;
        return;
    }
    char converted[SL_MAX_STRING_LEN];
    int out = 0;
    for (int i = 0; i < count; ++i) {
        char c = chars[i];
        if (c == '\\') {
            // Cannot run past the end: MatchString accepted the literal, so each backslash has a
            // character after it inside the quotes.
            c = chars[++i];
            // An escape other than n, r and t stands for the character itself, which covers an
            // escaped quote and an escaped backslash.
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
        converted[out++] = c;
    }
    converted[out] = 0;
    token->tok = kind == '&' ? T_ISTRING : T_STRING;
    // The handle depends on the converted text, which is at most as long as the source text since
    // an escape turns two characters into one.
    token->value = SL_GetStringOfSize(converted, m_user, out + 1, MT_TYPE_SCRIPT_PARSE);
}

void Scanner::ScanOperator(Token *token)
{
    // If none of the words fits, the search goes on to the operator table, where "#/" is found.
    if (Peek(0) == '#') {
        for (const Keyword &k : s_hashWords) {
            const int n = static_cast<int>(std::strlen(k.text));
            int i = 0;
            while (i < n && Peek(i) == static_cast<unsigned char>(k.text[i]))
                ++i;
            // No token starts with "#" and goes on with word characters: the longest match is
            // the keyword, and the word characters after it scan on their own.
            if (i == n) {
                Advance(n);
                token->tok = k.tok;
                return;
            }
        }
    }
    // Has to come before the table, in which "." alone would match and leave "size" to be read as
    // a name.
    if (Peek(0) == '.' && Peek(1) == 's' && Peek(2) == 'i' && Peek(3) == 'z' && Peek(4) == 'e') {
        Advance(5);
        token->tok = T_SIZE;
        return;
    }
    for (const Keyword &k : s_operators) {
        const int n = static_cast<int>(std::strlen(k.text));
        int i = 0;
        while (i < n && Peek(i) == static_cast<unsigned char>(k.text[i]))
            ++i;
        if (i == n) {
            Advance(n);
            token->tok = k.tok;
            return;
        }
    }
    BadToken(token);
}

// Consumes one character and does not throw. The parser may be looking ahead at this point, so the
// parse ends when a rule reaches the token.
void Scanner::BadToken(Token *token)
{
    const char text[2] = {static_cast<char>(Peek(0)), 0};
    Advance(1);
    token->tok = T_ERROR;
    CompileError(m_inst, m_errorPos, "bad token '%s'", text);
}

// The parser: recursive descent over the grammar, with one token of lookahead plus a short queue
// for the few places that need to see further.
class Parser {
public:
    Parser(scriptInstance_t inst, unsigned int user) : m_inst(inst), m_scanner(inst, user) {}
    ScrNode ParseRoot();

private:
    const Token &Look(int k = 0);
    Tok LookTok(int k = 0) { return Look(k).tok; }
    Token Take();
    uint32_t Expect(Tok tok);
    // Must not return: several switch cases and functions that return a node end with this call
    // and have no statement after it.
    [[noreturn]] void SyntaxError();
    void Enter();
    void Leave() { --m_depth; }

    uint32_t Name(const Token &token);
    ScrNode ParseExpression(uint32_t *pos);
    ScrNode ParseBinary(int minLevel, uint32_t *pos);
    ScrNode ParseUnary(uint32_t *pos);
    ScrNode ParsePrimitive(uint32_t *pos);
    ScrNode ParseBasePrimitive(uint32_t *pos);
    ScrNode ParsePostfix(ScrNode primitive, uint32_t pos);
    bool StartsCallTarget(int k);
    ScrNode ParseCallTarget(uint32_t *pos);
    ScrNode ParseFunctionName(uint32_t *pos);
    ScrNode ParseFileName(uint32_t *pos);
    ScrNode ParseCallArgs(ScrNode target, uint32_t *parenPos);
    ScrNode ParseExpressionListOpt(Tok close);
    ScrNode ParseStatement();
    ScrNode ParseStatementListItem();
    ScrNode ParseStatementList(Tok close);
    ScrNode ParseSimpleStatementOpt(Tok end);
    // A statement that starts with an expression (assignment, call, waits, notify, ...), or null
    // when none follows; *expr gets the expression read when it stands alone.
    ScrNode ParseExpressionStatement(ScrNode *expr);
    ScrNode ParseKeywordSimpleStatement();
    ScrNode ParseObjectStatement(ScrNode primitive, uint32_t pos);
    ScrNode ParseDebuggerText();
    ScrNode ParseFile();

    scriptInstance_t m_inst;
    Scanner m_scanner;
    // Four slots are enough because the deepest look ahead is LookTok(3), in ParseBasePrimitive. A
    // rule that looks further needs a larger array, as Look does not check the bound.
    Token m_queue[4];
    int m_queued = 0;
    int m_depth = 0;
};

// Scans just as many tokens as needed to reach the k-th. The reference points into the queue, so
// it shows another token after the next Take; copy what must outlive that.
const Token &Parser::Look(int k)
{
    while (m_queued <= k)
        m_scanner.Next(&m_queue[m_queued++]);
    return m_queue[k];
}

Token Parser::Take()
{
    Look(0);
    Token token = m_queue[0];
    for (int i = 1; i < m_queued; ++i)
        m_queue[i - 1] = m_queue[i];
    --m_queued;
    return token;
}

uint32_t Parser::Expect(Tok tok)
{
    if (LookTok() != tok)
        SyntaxError();
    return Take().pos;
}

// The unfitting token decides the message: the end of the input has its own, other tokens give
// "bad syntax", and T_ERROR gives none.
void Parser::SyntaxError()
{
    const Token &token = Look();
    if (token.tok == T_EOF)
        CompileError(m_inst, token.pos, "unexpected end of file found");
    else if (token.tok != T_ERROR)
        CompileError(m_inst, token.pos, "bad syntax");
    throw ParseStop{SCRIPT_PARSE_ABORT};
}

// Each recursive cycle of the grammar passes through a function that calls this, which bounds the
// use of the native stack. One pair of parentheses costs two levels, one in ParseBinary and one in
// ParsePrimitive. The throw leaves the count raised, which does no harm because the parser is then
// discarded.
void Parser::Enter()
{
    if (++m_depth > SCR_PARSE_MAX_DEPTH) {
        CompileError(m_inst, Look().pos, "bad syntax");
        throw ParseStop{SCRIPT_PARSE_STACK_EXHAUSTED};
    }
}

// Works for T_IDENT and T_PATH tokens, whose value is a handle that ScanWord already lower-cased.
uint32_t Parser::Name(const Token &token)
{
    return token.value;
}

// Expressions

struct BinaryOp {
    Tok tok;
    int level;
    uint32_t kind;
    uint32_t opcode;
};

const BinaryOp s_binaryOps[] = {
    {T_OROR, 1, ENUM_bool_or, 0},           {T_ANDAND, 2, ENUM_bool_and, 0},
    {T_OR, 3, ENUM_binary, OP_BitOr},       {T_XOR, 4, ENUM_binary, OP_BitXor},
    {T_AND, 5, ENUM_binary, OP_BitAnd},     {T_EQ, 6, ENUM_binary, OP_Equal},
    {T_NE, 6, ENUM_binary, OP_NotEqual},    {T_LT, 7, ENUM_binary, OP_Less},
    {T_GT, 7, ENUM_binary, OP_Greater},     {T_LE, 7, ENUM_binary, OP_LessEqual},
    {T_GE, 7, ENUM_binary, OP_GreaterEqual}, {T_SHL, 8, ENUM_binary, OP_ShiftLeft},
    {T_SHR, 8, ENUM_binary, OP_ShiftRight}, {T_PLUS, 9, ENUM_binary, OP_Add},
    {T_MINUS, 9, ENUM_binary, OP_Subtract}, {T_STAR, 10, ENUM_binary, OP_Multiply},
    {T_SLASH, 10, ENUM_binary, OP_Divide},  {T_PERCENT, 10, ENUM_binary, OP_Modulo},
};

const BinaryOp *FindBinaryOp(Tok tok)
{
    for (const BinaryOp &op : s_binaryOps) {
        if (op.tok == tok)
            return &op;
    }
    return nullptr;
}

ScrNode Parser::ParseExpression(uint32_t *pos)
{
    return ParseBinary(1, pos);
}

// Precedence climbing: takes one operand, then folds in operators whose level is at least
// minLevel. In a + b * c the right side of "+" (level 9) is parsed with minimum 10 and so takes
// the "*" first.
ScrNode Parser::ParseBinary(int minLevel, uint32_t *pos)
{
    Enter();
    uint32_t lhsPos;
    ScrNode lhs = ParseUnary(&lhsPos);
    for (;;) {
        const BinaryOp *op = FindBinaryOp(LookTok());
        if (!op || op->level < minLevel)
            break;
        const uint32_t opPos = Take().pos;
        uint32_t rhsPos;
        // The +1 makes operators of one level group to the left. In a - b - c the right side of
        // the first "-" refuses the second one, so the loop builds (a - b) and then subtracts c.
        ScrNode rhs = ParseBinary(op->level + 1, &rhsPos);
        // The two shapes differ: a binary node keeps the opcode and the operator's position, a
        // logical node keeps the positions of both operands as well.
        if (op->kind == ENUM_binary)
            lhs = node4(m_inst, ENUM_binary, Scr_NodeWord(lhs), Scr_NodeWord(rhs), op->opcode, opPos);
        else
            lhs = node5(m_inst, op->kind, Scr_NodeWord(lhs), Scr_NodeWord(rhs), lhsPos, rhsPos, opPos);
    }
    Leave();
    *pos = lhsPos;
    return lhs;
}

// "!" and "~" bind tighter than any binary operator, so !a == b compares !a with b. They may be
// stacked, since the operand is parsed by this same function. The node stores the operand's
// position, while *pos reports that of the operator.
ScrNode Parser::ParseUnary(uint32_t *pos)
{
    const Tok tok = LookTok();
    if (tok == T_NOT || tok == T_TILDE) {
        Enter();
        *pos = Take().pos;
        uint32_t operandPos;
        ScrNode operand = ParseUnary(&operandPos);
        Leave();
        return node2(m_inst, tok == T_NOT ? ENUM_bool_not : ENUM_bool_complement, Scr_NodeWord(operand),
                     operandPos);
    }
    ScrNode primitive = ParsePrimitive(pos);
    return node2(m_inst, ENUM_primitive_expression, Scr_NodeWord(primitive), *pos);
}

// *pos stays at the start of the base: the nodes for a.b[0] report the position of a.
ScrNode Parser::ParsePrimitive(uint32_t *pos)
{
    Enter();
    ScrNode primitive = ParseBasePrimitive(pos);
    primitive = ParsePostfix(primitive, *pos);
    Leave();
    return primitive;
}

// A call target starts here: a name with "(" or "::", "thread", or "[[".
bool Parser::StartsCallTarget(int k)
{
    const Tok tok = LookTok(k);
    if (tok == T_THREAD)
        return true;
    if (tok == T_LBRACKET)
        return LookTok(k + 1) == T_LBRACKET;
    if (tok == T_IDENT)
        return LookTok(k + 1) == T_LPAREN || LookTok(k + 1) == T_DOUBLE_COLON;
    if (tok == T_PATH)
        return LookTok(k + 1) == T_DOUBLE_COLON;
    return false;
}

ScrNode Parser::ParseFileName(uint32_t *pos)
{
    if (LookTok() != T_IDENT && LookTok() != T_PATH)
        SyntaxError();
    const Token token = Take();
    *pos = token.pos;
    // Not a real node: the string handle is carried in the pointer type and must not be
    // dereferenced. Callers turn it back into a word with Scr_NodeWord.
    return reinterpret_cast<ScrNode>(static_cast<uintptr_t>(Name(token)));
}

ScrNode Parser::ParseFunctionName(uint32_t *pos)
{
    // The second token tells the forms apart: file::name gives a far function, a lone name a local
    // one.
    if (LookTok(1) == T_DOUBLE_COLON) {
        uint32_t filePos;
        const uint32_t file = Scr_NodeWord(ParseFileName(&filePos));
        Take();
        if (LookTok() != T_IDENT)
            SyntaxError();
        const uint32_t name = Name(Take());
        *pos = filePos;
        return node3(m_inst, ENUM_far_function, file, name, filePos);
    }
    if (LookTok() != T_IDENT)
        SyntaxError();
    const Token token = Take();
    *pos = token.pos;
    return node2(m_inst, ENUM_local_function, Name(token), token.pos);
}

// Reads an optional "thread" and then either [[ expression ]] or a function name, stopping before
// the argument list. With "thread" the node keeps two positions, and *pos is that of the keyword.
ScrNode Parser::ParseCallTarget(uint32_t *pos)
{
    uint32_t threadPos = 0;
    const bool thread = LookTok() == T_THREAD;
    if (thread)
        threadPos = Take().pos;
    uint32_t targetPos;
    ScrNode target;
    if (LookTok() == T_LBRACKET) {
        Take();
        Expect(T_LBRACKET);
        uint32_t exprPos;
        ScrNode expr = ParseExpression(&exprPos);
        Expect(T_RBRACKET);
        Expect(T_RBRACKET);
        targetPos = exprPos;
        target = node2(m_inst, ENUM_function_pointer, Scr_NodeWord(expr), exprPos);
    } else {
        ScrNode name = ParseFunctionName(&targetPos);
        target = node2(m_inst, ENUM_function, Scr_NodeWord(name), targetPos);
    }
    if (thread) {
        *pos = threadPos;
        return node3(m_inst, ENUM_script_thread_call, Scr_NodeWord(target), threadPos, targetPos);
    }
    *pos = targetPos;
    return node2(m_inst, ENUM_script_call, Scr_NodeWord(target), targetPos);
}

// "(" arguments ")" after a call target: the prepended argument list or an ENUM_NOP node.
ScrNode Parser::ParseCallArgs(ScrNode, uint32_t *parenPos)
{
    *parenPos = Expect(T_LPAREN);
    ScrNode args = ParseExpressionListOpt(T_RPAREN);
    Expect(T_RPAREN);
    return args;
}

// Since each expression is prepended, the list holds them last to first: (1, 2, 3) is stored as 3,
// 2, 1. The holder is updated in place, which is why it can be returned for an empty list as well.
// A comma must be followed by another expression.
ScrNode Parser::ParseExpressionListOpt(Tok close)
{
    ScrNode holder = node0(m_inst, ENUM_NOP);
    if (LookTok() == close)
        return holder;
    for (;;) {
        uint32_t pos;
        ScrNode expr = ParseExpression(&pos);
        prepend_node(m_inst, node_pair(m_inst, Scr_NodeWord(expr), pos), holder);
        if (LookTok() != T_COMMA)
            return holder;
        Take();
    }
}

ScrNode Parser::ParseBasePrimitive(uint32_t *pos)
{
    // look refers to slot 0 of the queue, so it is good until the first Take; cases that need the
    // token later copy it, and the position is saved right away.
    const Token &look = Look();
    *pos = look.pos;
    switch (look.tok) {
    case T_LPAREN: {
        const uint32_t parenPos = Take().pos;
        // Grouping and vectors share this node; the number of elements is not checked here, so
        // (a), (1, 2, 3) and () all parse.
        ScrNode list = ParseExpressionListOpt(T_RPAREN);
        Expect(T_RPAREN);
        return node2(m_inst, ENUM_expression_list, Scr_NodeWord(list), parenPos);
    }
    case T_INT: {
        const Token t = Take();
        return node2(m_inst, ENUM_integer, t.value, t.pos);
    }
    case T_FLOAT: {
        const Token t = Take();
        return node2(m_inst, ENUM_float, t.value, t.pos);
    }
    case T_MINUS: {
        const uint32_t minusPos = Take().pos;
        // A minus sign without a left operand is accepted before a number literal, not before a
        // variable. The value stays positive and the node kind carries the sign: -5 becomes
        // ENUM_minus_integer with 5. In a - 5 the sign is taken by ParseBinary and does not get
        // here.
        if (LookTok() == T_INT)
            return node2(m_inst, ENUM_minus_integer, Take().value, minusPos);
        if (LookTok() == T_FLOAT)
            return node2(m_inst, ENUM_minus_float, Take().value, minusPos);
        SyntaxError();
    }
    case T_STRING:
    case T_ISTRING: {
        const Token t = Take();
        return node2(m_inst, t.tok == T_STRING ? ENUM_string : ENUM_istring, t.value, t.pos);
    }
    case T_HSTRING: {
        const Token t = Take();
        return node2(m_inst, ENUM_integer, t.value, t.pos);
    }
    case T_UNDEFINED: return node1(m_inst, ENUM_undefined, Take().pos);
    case T_SELF: return node1(m_inst, ENUM_self, Take().pos);
    case T_LEVEL: return node1(m_inst, ENUM_level, Take().pos);
    case T_GAME: return node1(m_inst, ENUM_game, Take().pos);
    case T_ANIM: return node1(m_inst, ENUM_anim, Take().pos);
    case T_FALSE: return node1(m_inst, ENUM_false, Take().pos);
    case T_TRUE: return node1(m_inst, ENUM_true, Take().pos);
    case T_ANIMTREE: return node1(m_inst, ENUM_animtree, Take().pos);
    case T_LBRACKET: {
        // "[" starts a value in two ways: "[]" is an empty array and "[[" opens a call through a
        // pointer. Other tokens after it are refused.
        if (LookTok(1) == T_RBRACKET) {
            const uint32_t bracketPos = Take().pos;
            Take();
            return node1(m_inst, ENUM_empty_array, bracketPos);
        }
        if (LookTok(1) != T_LBRACKET)
            SyntaxError();
        break; // a call through a function pointer
    }
    case T_DOUBLE_COLON: {
        Take();
        if (LookTok() != T_IDENT)
            SyntaxError();
        const Token t = Take();
        // "::name" refers to a function of the same file without calling it. The inner node has
        // the position of the name, the outer one that of the "::".
        ScrNode name = node2(m_inst, ENUM_local_function, Name(t), t.pos);
        return node2(m_inst, ENUM_function, Scr_NodeWord(name), *pos);
    }
    case T_PERCENT: {
        Take();
        if (LookTok() != T_IDENT)
            SyntaxError();
        const Token first = Take();
        // %name is an animation and %tree::name one from a given tree, with the animation stored
        // first. The position is that of the word after the percent sign in both forms.
        if (LookTok() == T_DOUBLE_COLON) {
            Take();
            if (LookTok() != T_IDENT)
                SyntaxError();
            const uint32_t tree = Name(first);
            const uint32_t animName = Name(Take());
            return node3(m_inst, ENUM_tree_animation, animName, tree, first.pos);
        }
        return node2(m_inst, ENUM_animation, Name(first), first.pos);
    }
    case T_DOLLAR: {
        const uint32_t dollarPos = Take().pos;
        if (LookTok() != T_IDENT)
            SyntaxError();
        ScrNode object = node2(m_inst, ENUM_object, Name(Take()), dollarPos);
        return node2(m_inst, ENUM_variable, Scr_NodeWord(object), dollarPos);
    }
    case T_IDENT:
    case T_PATH:
        // Four tokens are needed: file::name and file::name( differ in the last one. With "(" the
        // case leaves the switch and is parsed as a call.
        if (LookTok(1) == T_DOUBLE_COLON && LookTok(2) == T_IDENT && LookTok(3) != T_LPAREN) {
            // file::name without a call is a function reference
            uint32_t namePos;
            ScrNode name = ParseFunctionName(&namePos);
            return node2(m_inst, ENUM_function, Scr_NodeWord(name), namePos);
        }
        // A lone identifier is a local variable. A path that is not followed by "::" fails this
        // test, and ParseFunctionName then refuses it.
        if (look.tok == T_IDENT && LookTok(1) != T_LPAREN && LookTok(1) != T_DOUBLE_COLON) {
            const Token t = Take();
            ScrNode local = node2(m_inst, ENUM_local_variable, Name(t), t.pos);
            return node2(m_inst, ENUM_variable, Scr_NodeWord(local), t.pos);
        }
        break;
    case T_THREAD: break;
    default: SyntaxError();
    }
    // Reached by the cases that break out of the switch; the tokens of the call target have not
    // been taken yet.
    uint32_t targetPos;
    ScrNode target = ParseCallTarget(&targetPos);
    uint32_t parenPos;
    ScrNode args = ParseCallArgs(target, &parenPos);
    ScrNode call = node3(m_inst, ENUM_call, Scr_NodeWord(target), Scr_NodeWord(args), parenPos);
    return node1(m_inst, ENUM_call_expression, Scr_NodeWord(call));
}

// Field, element, size, method and breakon suffixes of a primitive.
ScrNode Parser::ParsePostfix(ScrNode primitive, uint32_t pos)
{
    for (;;) {
        const Tok tok = LookTok();
        if (tok == T_DOT) {
            Take();
            // "self" is a keyword token and not a name, so a field called self needs this branch.
            // Other keywords after the dot are refused.
            if (LookTok() == T_SELF) {
                Take();
                ScrNode field = node2(m_inst, ENUM_self_field, Scr_NodeWord(primitive), pos);
                primitive = node2(m_inst, ENUM_variable, Scr_NodeWord(field), pos);
                continue;
            }
            if (LookTok() != T_IDENT)
                SyntaxError();
            const uint32_t name = Name(Take());
            ScrNode field = node3(m_inst, ENUM_field_variable, Scr_NodeWord(primitive), name, pos);
            primitive = node2(m_inst, ENUM_variable, Scr_NodeWord(field), pos);
        } else if (tok == T_LBRACKET && LookTok(1) != T_LBRACKET) {
            Take();
            uint32_t indexPos;
            ScrNode index = ParseExpression(&indexPos);
            Expect(T_RBRACKET);
            ScrNode element =
                node4(m_inst, ENUM_array_variable, Scr_NodeWord(primitive), Scr_NodeWord(index), pos, indexPos);
            primitive = node2(m_inst, ENUM_variable, Scr_NodeWord(element), pos);
        } else if (tok == T_SIZE) {
            Take();
            primitive = node2(m_inst, ENUM_size_field, Scr_NodeWord(primitive), pos);
        } else if (tok == T_BREAKON) {
            const uint32_t breakonPos = Take().pos;
            Expect(T_LPAREN);
            uint32_t exprPos;
            ScrNode expr = ParseExpression(&exprPos);
            Expect(T_RPAREN);
            primitive = node3(m_inst, ENUM_breakon, Scr_NodeWord(primitive), Scr_NodeWord(expr), breakonPos);
        } else if (StartsCallTarget(0)) {
            uint32_t targetPos;
            ScrNode target = ParseCallTarget(&targetPos);
            uint32_t parenPos;
            ScrNode args = ParseCallArgs(target, &parenPos);
            // The primitive in front becomes the object of the call, as in self thread run(). Its
            // position is stored next to that of the argument list.
            ScrNode method = node5(m_inst, ENUM_method, Scr_NodeWord(primitive), Scr_NodeWord(target),
                                   Scr_NodeWord(args), pos, parenPos);
            primitive = node1(m_inst, ENUM_call_expression, Scr_NodeWord(method));
        } else {
            return primitive;
        }
    }
}

// Statements

// The variable of a primitive expression, or null.
ScrNode VariableOf(ScrNode expr)
{
    if (expr[0] != ENUM_primitive_expression)
        return nullptr;
    ScrNode primitive = Scr_WordNode(expr[1]);
    return primitive[0] == ENUM_variable ? Scr_WordNode(primitive[1]) : nullptr;
}

struct AssignOp {
    Tok tok;
    uint32_t opcode;
};

const AssignOp s_assignOps[] = {
    {T_OR_ASSIGN, OP_BitOr},       {T_XOR_ASSIGN, OP_BitXor},     {T_AND_ASSIGN, OP_BitAnd},
    {T_SHL_ASSIGN, OP_ShiftLeft},  {T_SHR_ASSIGN, OP_ShiftRight}, {T_PLUS_ASSIGN, OP_Add},
    {T_MINUS_ASSIGN, OP_Subtract}, {T_STAR_ASSIGN, OP_Multiply},  {T_SLASH_ASSIGN, OP_Divide},
    {T_PERCENT_ASSIGN, OP_Modulo},
};

// The current token must be one of the four keywords, which the caller has checked; notify,
// waittill and waittillmatch keep its position.
ScrNode Parser::ParseObjectStatement(ScrNode primitive, uint32_t pos)
{
    const Tok tok = LookTok();
    const uint32_t keywordPos = Take().pos;
    Expect(T_LPAREN);
    ScrNode result;
    if (tok == T_ENDON) {
        uint32_t exprPos;
        ScrNode expr = ParseExpression(&exprPos);
        result = node4(m_inst, ENUM_endon, Scr_NodeWord(primitive), Scr_NodeWord(expr), pos, exprPos);
    } else if (tok == T_NOTIFY) {
        // Prepended like call arguments: notify("x", 1, 2) is stored as 2, 1, "x". At least one
        // expression is required.
        ScrNode holder = node0(m_inst, ENUM_NOP);
        for (;;) {
            uint32_t exprPos;
            ScrNode expr = ParseExpression(&exprPos);
            prepend_node(m_inst, node_pair(m_inst, Scr_NodeWord(expr), exprPos), holder);
            if (LookTok() != T_COMMA)
                break;
            Take();
        }
        result = node4(m_inst, ENUM_notify, Scr_NodeWord(primitive), Scr_NodeWord(holder), pos, keywordPos);
    } else {
        uint32_t exprPos;
        ScrNode first = ParseExpression(&exprPos);
        // Appended, so unlike notify these lists keep source order: the awaited value first, then
        // the rest.
        ScrNode list = linked_list_end(m_inst, Scr_NodeWord(node0(m_inst, ENUM_NOP)));
        append_node(m_inst, list, Scr_NodeWord(node_pair(m_inst, Scr_NodeWord(first), exprPos)));
        while (LookTok() == T_COMMA) {
            Take();
            // After the first value waittill takes plain identifiers and stores their names, while
            // waittillmatch takes full expressions.
            if (tok == T_WAITTILL) {
                if (LookTok() != T_IDENT)
                    SyntaxError();
                const Token t = Take();
                append_node(m_inst, list, Scr_NodeWord(node_pair(m_inst, Name(t), t.pos)));
            } else {
                ScrNode expr = ParseExpression(&exprPos);
                append_node(m_inst, list, Scr_NodeWord(node_pair(m_inst, Scr_NodeWord(expr), exprPos)));
            }
        }
        result = node4(m_inst, tok == T_WAITTILL ? ENUM_waittill : ENUM_waittillmatch, Scr_NodeWord(primitive),
                       Scr_NodeWord(list), pos, keywordPos);
    }
    Expect(T_RPAREN);
    return result;
}

// Called for six tokens, all tested by ParseExpressionStatement, so the default case stands for
// "breakpoint".
ScrNode Parser::ParseKeywordSimpleStatement()
{
    const Token t = Take();
    switch (t.tok) {
    case T_RETURN: {
        // A return has no value if the statement ends here: at ";", at the end of debugger text,
        // at ":" in the short if form, or at ")" in a for step.
        if (LookTok() == T_SEMI || LookTok() == T_EOF || LookTok() == T_COLON || LookTok() == T_RPAREN)
            return node1(m_inst, ENUM_return2, t.pos);
        uint32_t exprPos;
        ScrNode expr = ParseExpression(&exprPos);
        return node2(m_inst, ENUM_return, Scr_NodeWord(expr), t.pos);
    }
    case T_WAIT: {
        uint32_t exprPos;
        ScrNode expr = ParseExpression(&exprPos);
        return node3(m_inst, ENUM_wait, Scr_NodeWord(expr), exprPos, t.pos);
    }
    case T_WAITTILLFRAMEEND: return node1(m_inst, ENUM_waittillframeend, t.pos);
    case T_BREAK: return node1(m_inst, ENUM_break, t.pos);
    case T_CONTINUE: return node1(m_inst, ENUM_continue, t.pos);
    default: return node1(m_inst, ENUM_breakpoint, t.pos);
    }
}

// Reads an expression first and lets the next token decide what it was. The closing ";" is left to
// the caller, because this also runs inside a for header and the short if form, where other tokens
// end the statement.
ScrNode Parser::ParseExpressionStatement(ScrNode *exprOut)
{
    const Tok first = LookTok();
    if (first == T_RETURN || first == T_WAIT || first == T_WAITTILLFRAMEEND || first == T_BREAK ||
        first == T_CONTINUE || first == T_BREAKPOINT)
        return ParseKeywordSimpleStatement();
    uint32_t pos;
    ScrNode expr = ParseExpression(&pos);
    const Tok tok = LookTok();
    // Null switches off the assignment forms below: with foo() = 1 the call is returned as a
    // statement, and the caller then fails on the "=".
    ScrNode variable = VariableOf(expr);
    if (tok == T_ASSIGN && variable) {
        const uint32_t assignPos = Take().pos;
        uint32_t rhsPos;
        ScrNode rhs = ParseExpression(&rhsPos);
        return node4(m_inst, ENUM_assignment, Scr_NodeWord(variable), Scr_NodeWord(rhs), assignPos, rhsPos);
    }
    if ((tok == T_INC || tok == T_DEC) && variable) {
        Take();
        // Uses the start of the variable and not the position of the "++" or "--".
        return node2(m_inst, tok == T_INC ? ENUM_inc : ENUM_dec, Scr_NodeWord(variable), pos);
    }
    for (const AssignOp &op : s_assignOps) {
        if (op.tok == tok && variable) {
            const uint32_t opPos = Take().pos;
            uint32_t rhsPos;
            ScrNode rhs = ParseExpression(&rhsPos);
            return node4(m_inst, ENUM_binary_equals, Scr_NodeWord(variable), Scr_NodeWord(rhs), op.opcode, opPos);
        }
    }
    if ((tok == T_WAITTILL || tok == T_WAITTILLMATCH || tok == T_NOTIFY || tok == T_ENDON) &&
        expr[0] == ENUM_primitive_expression)
        return ParseObjectStatement(Scr_WordNode(expr[1]), pos);
    // Must precede the call test below: with exprOut set, a lone call is handed back as an
    // expression, and the caller settles whether it was a statement.
    if (exprOut) {
        *exprOut = expr;
        return nullptr;
    }
    // Of the bare expressions only a call may stand as a statement; "a;" or "1 + 2;" is refused.
    if (expr[0] == ENUM_primitive_expression && Scr_WordNode(expr[1])[0] == ENUM_call_expression)
        return node1(m_inst, ENUM_call_expression_statement, Scr_WordNode(expr[1])[1]);
    SyntaxError();
}

// A call or simple statement, or ENUM_NOP when `end` follows at once.
ScrNode Parser::ParseSimpleStatementOpt(Tok end)
{
    if (LookTok() == end)
        return node0(m_inst, ENUM_NOP);
    return ParseExpressionStatement(nullptr);
}

ScrNode Parser::ParseStatementList(Tok close)
{
    ScrNode list = linked_list_end(m_inst, Scr_NodeWord(node0(m_inst, ENUM_NOP)));
    // Needs no test for the end of the input: T_EOF starts no statement, so the item rule raises
    // the error and the loop cannot run on.
    while (LookTok() != close)
        append_node(m_inst, list, Scr_NodeWord(ParseStatementListItem()));
    return list;
}

ScrNode Parser::ParseStatementListItem()
{
    switch (LookTok()) {
    case T_SEMI: Take(); return node0(m_inst, ENUM_NOP);
    // A label is an item of its own: the statements after it follow as siblings in the same list
    // and are not nested under it.
    case T_CASE: {
        const uint32_t casePos = Take().pos;
        uint32_t pos;
        // A primitive and not a full expression: case -1: and case "a": parse, while case 1 + 2:
        // fails at the colon.
        ScrNode primitive = ParsePrimitive(&pos);
        Expect(T_COLON);
        return node3(m_inst, ENUM_case, Scr_NodeWord(primitive), casePos, 0);
    }
    case T_DEFAULT: {
        const uint32_t defaultPos = Take().pos;
        Expect(T_COLON);
        return node2(m_inst, ENUM_default, defaultPos, 0);
    }
    default: return ParseStatement();
    }
}

// Bodies of if, while and for come through here and not through ParseStatementListItem, so a lone
// ";" or a case label is not a valid body; an empty body is written {}.
ScrNode Parser::ParseStatement()
{
    Enter();
    ScrNode result;
    const Tok tok = LookTok();
    if (tok == T_LBRACE) {
        const uint32_t open = Take().pos;
        ScrNode list = ParseStatementList(T_RBRACE);
        const uint32_t close = Expect(T_RBRACE);
        result = node3(m_inst, ENUM_statement_list, Scr_NodeWord(list), open, close);
    } else if (tok == T_DEV_BEGIN) {
        const uint32_t open = Take().pos;
        ScrNode list = ParseStatementList(T_DEV_END);
        Expect(T_DEV_END);
        result = node3(m_inst, ENUM_developer_statement_list, Scr_NodeWord(list), open, 0);
    } else if (tok == T_IF) {
        Take();
        Expect(T_LPAREN);
        uint32_t condPos;
        ScrNode cond = ParseExpression(&condPos);
        Expect(T_RPAREN);
        // The short form if (c) ? a(); written as if (c) ? a() : b(); needs both ":" and ";",
        // though either branch may be empty. It gives the same node kind as if/else.
        if (LookTok() == T_QUESTION) {
            Take();
            ScrNode then = ParseSimpleStatementOpt(T_COLON);
            const uint32_t colonPos = Expect(T_COLON);
            ScrNode otherwise = ParseSimpleStatementOpt(T_SEMI);
            Expect(T_SEMI);
            result = node7(m_inst, ENUM_if_else, Scr_NodeWord(cond), Scr_NodeWord(then), Scr_NodeWord(otherwise),
                           condPos, colonPos, 0, 0);
        } else {
            ScrNode then = ParseStatement();
            // The innermost if sees the "else" first, so in if (a) if (b) x(); else y(); the else
            // belongs to if (b).
            if (LookTok() == T_ELSE) {
                const uint32_t elsePos = Take().pos;
                ScrNode otherwise = ParseStatement();
                result = node7(m_inst, ENUM_if_else, Scr_NodeWord(cond), Scr_NodeWord(then),
                               Scr_NodeWord(otherwise), condPos, elsePos, 0, 0);
            } else {
                result = node4(m_inst, ENUM_if, Scr_NodeWord(cond), Scr_NodeWord(then), condPos, 0);
            }
        }
    } else if (tok == T_WHILE) {
        const uint32_t whilePos = Take().pos;
        Expect(T_LPAREN);
        uint32_t condPos;
        ScrNode cond = ParseExpression(&condPos);
        Expect(T_RPAREN);
        ScrNode body = ParseStatement();
        result = node5(m_inst, ENUM_while, Scr_NodeWord(cond), Scr_NodeWord(body), condPos, whilePos, 0);
    } else if (tok == T_FOR) {
        const uint32_t forPos = Take().pos;
        Expect(T_LPAREN);
        // The init item consumes its own ";", so just one more is expected, after the condition.
        // In for (;;) init, condition and step each become ENUM_NOP.
        ScrNode init = ParseStatementListItem();
        // Holds the position of the ";" if the condition is left out; otherwise ParseExpression
        // overwrites it.
        uint32_t condPos = Look().pos;
        ScrNode cond;
        if (LookTok() == T_SEMI) {
            cond = node0(m_inst, ENUM_NOP);
        } else {
            ScrNode expr = ParseExpression(&condPos);
            // The ENUM_expression wrapper separates a real condition from the ENUM_NOP of an
            // omitted one.
            cond = node1(m_inst, ENUM_expression, Scr_NodeWord(expr));
        }
        Expect(T_SEMI);
        ScrNode step = ParseSimpleStatementOpt(T_RPAREN);
        Expect(T_RPAREN);
        ScrNode body = ParseStatement();
        result = node8(m_inst, ENUM_for, Scr_NodeWord(init), Scr_NodeWord(cond), Scr_NodeWord(step),
                       Scr_NodeWord(body), condPos, forPos, 0, 0);
    } else if (tok == T_SWITCH) {
        Take();
        Expect(T_LPAREN);
        uint32_t exprPos;
        ScrNode expr = ParseExpression(&exprPos);
        Expect(T_RPAREN);
        Expect(T_LBRACE);
        ScrNode list = ParseStatementList(T_RBRACE);
        Expect(T_RBRACE);
        result = node3(m_inst, ENUM_switch, Scr_NodeWord(expr), Scr_NodeWord(list), exprPos);
    } else {
        result = ParseExpressionStatement(nullptr);
        Expect(T_SEMI);
    }
    Leave();
    return result;
}

bool StartsStatementOnly(Tok tok)
{
    return tok == T_LBRACE || tok == T_DEV_BEGIN || tok == T_IF || tok == T_WHILE || tok == T_FOR ||
           tok == T_SWITCH || tok == T_SEMI || tok == T_CASE || tok == T_DEFAULT;
}

// After "*": an expression, a simple statement without ";" or a statement.
ScrNode Parser::ParseDebuggerText()
{
    if (StartsStatementOnly(LookTok())) {
        // "case" and "default" also get here but end in a syntax error, because ParseStatement has
        // no rule for labels.
        ScrNode statement = LookTok() == T_SEMI ? (Take(), node0(m_inst, ENUM_NOP)) : ParseStatement();
        if (LookTok() != T_EOF)
            SyntaxError();
        return node1(m_inst, ENUM_statement, Scr_NodeWord(statement));
    }
    ScrNode expr = nullptr;
    ScrNode statement = ParseExpressionStatement(&expr);
    // Null means that the text was an expression with no statement form. At the end of the text it
    // stays an expression, whatever its kind; followed by ";" it must be a call. So foo() is an
    // expression and foo(); a statement.
    if (!statement) {
        if (LookTok() == T_EOF)
            return node1(m_inst, ENUM_expression, Scr_NodeWord(expr));
        if (LookTok() != T_SEMI || Scr_WordNode(expr[1])[0] != ENUM_call_expression ||
            expr[0] != ENUM_primitive_expression)
            SyntaxError();
        statement = node1(m_inst, ENUM_call_expression_statement, Scr_WordNode(expr[1])[1]);
    }
    // The semicolon is optional here: a = 1 and a = 1; give the same tree.
    if (LookTok() == T_SEMI)
        Take();
    if (LookTok() != T_EOF)
        SyntaxError();
    return node1(m_inst, ENUM_statement, Scr_NodeWord(statement));
}

ScrNode Parser::ParseFile()
{
    ScrNode includes = linked_list_end(m_inst, Scr_NodeWord(node0(m_inst, ENUM_NOP)));
    // Includes must come before all definitions; a later one fails the definition rule below.
    while (LookTok() == T_INCLUDE) {
        const uint32_t includePos = Take().pos;
        uint32_t namePos;
        const uint32_t name = Scr_NodeWord(ParseFileName(&namePos));
        Expect(T_SEMI);
        append_node(m_inst, includes, Scr_NodeWord(node2(m_inst, ENUM_include, name, includePos)));
    }
    ScrNode definitions = linked_list_end(m_inst, Scr_NodeWord(node0(m_inst, ENUM_NOP)));
    while (LookTok() != T_EOF) {
        ScrNode definition;
        if (LookTok() == T_DEV_BEGIN) {
            // At file level the developer marks are plain entries in the definition list, with the
            // functions between them as siblings. The parser does not check that they pair up.
            definition = node1(m_inst, ENUM_begin_developer_thread, Take().pos);
        } else if (LookTok() == T_DEV_END) {
            definition = node1(m_inst, ENUM_end_developer_thread, Take().pos);
        } else if (LookTok() == T_USING_ANIMTREE) {
            const uint32_t usingPos = Take().pos;
            Expect(T_LPAREN);
            if (LookTok() != T_STRING)
                SyntaxError();
            // The tree name comes from a string literal, so it keeps its case, unlike names
            // scanned as words.
            const Token t = Take();
            Expect(T_RPAREN);
            Expect(T_SEMI);
            definition = node3(m_inst, ENUM_usingtree, t.value, usingPos, t.pos);
        } else {
            if (LookTok() != T_IDENT)
                SyntaxError();
            const Token nameToken = Take();
            Expect(T_LPAREN);
            ScrNode params = linked_list_end(m_inst, Scr_NodeWord(node0(m_inst, ENUM_NOP)));
            while (LookTok() == T_IDENT) {
                const Token p = Take();
                append_node(m_inst, params, Scr_NodeWord(node_pair(m_inst, Name(p), p.pos)));
                if (LookTok() != T_COMMA)
                    break;
                Take();
                // After a comma another parameter is required, so f(a, ) is refused here and not
                // taken as a list of one.
                if (LookTok() != T_IDENT)
                    SyntaxError();
            }
            Expect(T_RPAREN);
            Expect(T_LBRACE);
            ScrNode body = ParseStatementList(T_RBRACE);
            const uint32_t closePos = Expect(T_RBRACE);
            definition = node6(m_inst, ENUM_thread, Name(nameToken), Scr_NodeWord(params), Scr_NodeWord(body),
                               nameToken.pos, closePos, 0);
        }
        append_node(m_inst, definitions, Scr_NodeWord(definition));
    }
    // The root of a file is a bare pair without a node kind: the include list first, the
    // definitions second.
    return node_pair(m_inst, Scr_NodeWord(includes), Scr_NodeWord(definitions));
}

ScrNode Parser::ParseRoot()
{
    // The selector sits at position -1, so the first character of the text proper has position 0.
    // Only "*" and "+" are accepted.
    const Tok selector = LookTok();
    if (selector == T_STAR) {
        Take();
        return ParseDebuggerText();
    }
    if (selector == T_PLUS) {
        Take();
        return ParseFile();
    }
    SyntaxError();
}

} // namespace

// On failure *root is left untouched and the result tells a plain abort from nesting that went too
// deep. Node allocation must already be set up for the instance, as the rules allocate nodes from
// the start. Nodes and string handles made before an error are not released here.
int ScriptParse(scriptInstance_t inst, ScrNode *root, unsigned int user)
{
    ASSERT(Scr_HasAllocNode(inst));
    // The scan window is large; it lives apart from the caller's stack.
    auto parser = std::make_unique<Parser>(inst, user);
    try {
        ScrNode parsed = parser->ParseRoot();
        *root = parsed;
        return SCRIPT_PARSE_OK;
    } catch (const ParseStop &stop) {
        return stop.result;
    }
}
