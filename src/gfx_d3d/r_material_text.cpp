#include "gfx_d3d/r_material_text.h"

#include <cstring>

#include "universal/q_parse.h"

static void Material_SetTextRules(bool keepQuotes)
{
    Com_SetParseErrorPrefix("^1ERROR: ");
    Com_SetParseWarningPrefix("^1ERROR: ");
    Com_SetSpaceDelimited(0);
    Com_SetKeepStringQuotes(keepQuotes);
}

// The tokenizer takes a quote that runs into the end of the text as a token, and cuts long
// tokens silently: both would hand a different name to the loader than the file says.
static bool Material_CheckTokens(const char *text)
{
    const char *cursor = text;
    for (;;) {
        const char *token = Com_Parse(&cursor);
        if (!cursor)
            return true;
        const char *start = Com_GetLastTokenStart();
        if (Com_GetTokenType() == PARSE_TOKEN_STRING && (cursor - start < 2 || cursor[-1] != '"')) {
            Com_ParsePrintError("unterminated quoted token\n");
            return false;
        }
        if (strlen(token) >= MATERIAL_TEXT_MAX_TOKEN || cursor - start >= MAX_TOKEN_CHARS - 1) {
            Com_ParsePrintError("token '%.32s...' is too long\n", token);
            return false;
        }
    }
}

MaterialTextSession::MaterialTextSession(const char *path, const char *text, bool keepQuotes)
{
    Com_BeginParseSession(path);
    Material_SetTextRules(keepQuotes);
    m_ok = Material_CheckTokens(text);
    if (m_ok) {
        // The check read the text: a fresh session counts lines from the start again.
        Com_EndParseSession();
        Com_BeginParseSession(path);
        Material_SetTextRules(keepQuotes);
    }
}

MaterialTextSession::~MaterialTextSession()
{
    Com_EndParseSession();
}
