#include "cgame/cscr_strings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "clientscript/scr_arrays.h"
#include "clientscript/scr_cast_builtins.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_localclients.h"
#include "stringed/stringed_hooks.h"
#include "universal/com_stringtable.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
// Texts the handlers build hold at most this many characters (a 1,024-byte buffer).
constexpr int kMaxStringChars = 1023;
constexpr unsigned int kMaxArrayArgs = SCR_ARRAY_ARGS_MAX;

void StringTooLong()
{
    Scr_Error(kInst, "string too long", false);
}

void AddIsType(int type)
{
    Scr_AddInt(kInst, Scr_GetType(kInst, 0) == type);
}

// The client's key walks, like its other array builtins, refuse any argument that is not an
// array with the array error, a value that is no object at all included.
void KeyWalk(void (*walk)(scriptInstance_t))
{
    Scr_ArrayParam(kInst, 0);
    walk(kInst);
}

} // namespace

void CScr_IsString()
{
    AddIsType(VAR_STRING);
}

void CScr_IsArray()
{
    Scr_AddInt(kInst, Scr_GetType(kInst, 0) == VAR_POINTER && Scr_GetPointerType(kInst, 0) == VAR_ARRAY);
}

void CScr_CastInt()
{
    Scr_CastToInt(kInst);
}

void CScr_CastFloat()
{
    Scr_CastToFloat(kInst);
}

void CScr_CastIString()
{
    if (Scr_GetType(kInst, 0) != VAR_STRING) {
        Scr_ParamErrorf(kInst, 0, "cannot cast %s to istring", Scr_GetTypeName(kInst, 0));
        return;
    }
    const std::string text = Scr_GetString(kInst, 0);
    Scr_AddIString(kInst, text.c_str());
}

// The arguments up to the first undefined one, in a new array.
void CScr_Array()
{
    const unsigned int params = Scr_GetNumParam(kInst);
    if (params > kMaxArrayArgs) {
        Scr_Errorf(kInst, "array: too many arguments (%u, at most %u)", params, kMaxArrayArgs);
        return;
    }
    Scr_MakeArrayOfArgs(kInst, params);
}

void CScr_ArrayRemoveValue()
{
    Scr_BuiltinArrayRemoveValue(kInst);
}

void CScr_ArrayRemoveIndex()
{
    Scr_BuiltinArrayRemoveIndex(kInst);
}

void CScr_ArrayInsert()
{
    Scr_BuiltinArrayInsert(kInst);
}

void CScr_ArrayCombine()
{
    Scr_BuiltinArrayCombine(kInst);
}

void CScr_ArrayCopy()
{
    Scr_BuiltinArrayCopy(kInst);
}

void CScr_IsInArray()
{
    Scr_BuiltinIsInArray(kInst);
}

void CScr_SpawnStruct()
{
    Scr_AddStruct(kInst);
}

void CScr_GetArrayKeys()
{
    KeyWalk(Scr_BuiltinGetArrayKeys);
}

void CScr_GetFirstArrayKey()
{
    KeyWalk(Scr_BuiltinGetFirstArrayKey);
}

void CScr_GetNextArrayKey()
{
    KeyWalk(Scr_BuiltinGetNextArrayKey);
}

void CScr_GetLastArrayKey()
{
    KeyWalk(Scr_BuiltinGetLastArrayKey);
}

void CScr_GetPrevArrayKey()
{
    KeyWalk(Scr_BuiltinGetPrevArrayKey);
}

// The pieces between single spaces: two spaces in a row give an empty piece.
void CScr_SplitArgs()
{
    char text[kMaxStringChars + 1];
    std::snprintf(text, sizeof(text), "%s", Scr_GetString(kInst, 0));
    Scr_MakeArray(kInst);
    char *piece = text;
    for (;;) {
        char *space = std::strchr(piece, ' ');
        if (space)
            *space = 0;
        Scr_AddString(kInst, piece);
        Scr_AddArray(kInst);
        if (!space)
            return;
        piece = space + 1;
    }
}

// A start outside the text gives the empty string: nothing outside it is read.
void CScr_GetSubStr()
{
    const char *text = Scr_GetString(kInst, 0);
    const int start = Scr_GetInt(kInst, 1);
    const int end = Scr_GetOptionalInt(kInst, 2, 0x7FFFFFFF);
    const int textLength = static_cast<int>(std::strlen(text));
    char buffer[kMaxStringChars + 1];
    int length = 0;
    if (start >= 0 && start < textLength) {
        for (int i = start; i < end && text[i]; ++i) {
            if (length >= kMaxStringChars) {
                StringTooLong();
                return;
            }
            buffer[length++] = text[i];
        }
    }
    buffer[length] = 0;
    Scr_AddString(kInst, buffer);
}

void CScr_ToLower()
{
    const char *text = Scr_GetString(kInst, 0);
    char buffer[kMaxStringChars + 1];
    int length = 0;
    for (; text[length]; ++length) {
        if (length >= kMaxStringChars) {
            StringTooLong();
            return;
        }
        buffer[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[length])));
    }
    buffer[length] = 0;
    Scr_AddString(kInst, buffer);
}

// The non-empty pieces between delimiter characters. Every piece is checked before the array is
// built, so an over-long piece leaves nothing behind.
void CScr_StrTok()
{
    // Copies: pushing the result releases the arguments.
    const std::string text = Scr_GetString(kInst, 0);
    const std::string delimiters = Scr_GetString(kInst, 1);
    const auto pieceLength = [&delimiters](const char *piece) {
        return static_cast<int>(std::strcspn(piece, delimiters.c_str()));
    };
    for (const char *c = text.c_str(); *c; ++c) {
        if (pieceLength(c) > kMaxStringChars) {
            StringTooLong();
            return;
        }
    }
    Scr_MakeArray(kInst);
    for (const char *c = text.c_str(); *c;) {
        const int length = pieceLength(c);
        if (!length) {
            ++c;
            continue;
        }
        Scr_AddString(kInst, std::string(c, static_cast<size_t>(length)).c_str());
        Scr_AddArray(kInst);
        c += length;
    }
}

void CScr_IsSubStr()
{
    const char *text = Scr_GetString(kInst, 0);
    const char *part = Scr_GetString(kInst, 1);
    Scr_AddBool(kInst, std::strstr(text, part) != nullptr);
}

void CScr_MakeLocalizedString()
{
    const std::string reference = Scr_GetString(kInst, 0);
    char text[kMaxStringChars + 1];
    SEH_LocalizeTextMessage(Com_LocalClients_GetPrimary(), reference.c_str(), "CScript localized string", text,
                            sizeof(text));
    Scr_AddString(kInst, text);
}

void CScr_TableLookup()
{
    StringTable_ScrLookup(kInst);
}

void CScr_TableLookupIString()
{
    StringTable_ScrLookupIString(kInst);
}

void CScr_TableLookupRowNum()
{
    StringTable_ScrLookupRowNum(kInst);
}

void CScr_TableLookupColumnForRow()
{
    StringTable_ScrLookupColumnForRow(kInst);
}

void CScr_TableLookupFindCoreAsset()
{
    StringTable_ScrFindCoreAsset(kInst);
}
