/*
 * Reads one expression from a menu script token by token, joins the tokens into one text with
 * spaces between them, and compiles that text into the statement. Reading stops after a semicolon
 * or after the parenthesis that brings the nesting back to zero, whichever comes first, or when
 * the tokens run out. The file name and line are fetched before the first token, so they mark
 * where the expression starts.
 */
#include <cstdio>
#include <cstring>

#include "ui/ui_expressions.h"
#include "ui/ui_precomp.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"

namespace {

constexpr int kSourceExpressionSize = 2048;

// Appends what fits; longer expressions are cut.
void Expression_AppendText(char *text, int *used, const char *piece)
{
    // One byte is held back for the closing zero. With 2040 bytes used the room is 7, so a piece
    // of 10 characters is cut to 7.
    const int room = kSourceExpressionSize - 1 - *used;
    const int length = static_cast<int>(std::strlen(piece));
    const int copy = length < room ? length : room;
    if (copy <= 0)
        return;
    std::memcpy(text + *used, piece, static_cast<size_t>(copy));
    *used += copy;
    text[*used] = 0;
}

} // namespace

bool Expression_ParseFromSource(int handle, ExpressionStatement *statement)
{
    char filename[MAX_SOURCE_PATH] = "";
    int line = 0;
    Source_GetFileAndLine(handle, filename, sizeof(filename), &line);
    static char s_text[kSourceExpressionSize];
    int used = 0;
    s_text[0] = 0;
    int depth = 0;
    SourceToken token;
    while (Source_ReadToken(handle, &token)) {
        if (token.type == TOKEN_STRING) {
            // The quotes are put back so that the compiler sees a text and not a name.
            Expression_AppendText(s_text, &used, "\"");
            Expression_AppendText(s_text, &used, token.string);
            Expression_AppendText(s_text, &used, "\" ");
            continue;
        }
        Expression_AppendText(s_text, &used, token.string);
        Expression_AppendText(s_text, &used, " ");
        if (token.type == TOKEN_PUNCTUATION && token.subtype == P_SEMICOLON)
            break;
        if (token.type == TOKEN_PUNCTUATION && token.subtype == P_PARENTHESESOPEN)
            ++depth;
        // The depth drops only at a closing parenthesis. For "f(g(x))" it runs 1, 2, 1, 0, and the
        // last one ends the loop.
        if (token.type == TOKEN_PUNCTUATION && token.subtype == P_PARENTHESESCLOSE && --depth == 0)
            break;
    }
    const size_t nameLength = std::strlen(filename) + 1;
    // The statement needs its own copy because filename is a local array.
    statement->filename = static_cast<char *>(Z_Malloc(static_cast<int>(nameLength), "Expression", TRACK_UI));
    std::memcpy(statement->filename, filename, nameLength);
    statement->line = line;
    const char *cursor = s_text;
    return Expression_Compile(&cursor, statement, nullptr, 0);
}
