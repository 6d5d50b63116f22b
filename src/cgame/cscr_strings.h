#pragma once
// The client script functions over script values: type tests and casts, arrays and their keys,
// structs, text splitting and cutting, localized text and the string-table lookups.

void CScr_IsString();
void CScr_IsArray();
void CScr_CastInt();
void CScr_CastFloat();
void CScr_CastIString();
void CScr_Array();
void CScr_ArrayRemoveValue();
void CScr_ArrayRemoveIndex();
void CScr_ArrayInsert();
void CScr_ArrayCombine();
void CScr_ArrayCopy();
void CScr_IsInArray();
void CScr_SpawnStruct();
void CScr_GetArrayKeys();
void CScr_GetFirstArrayKey();
void CScr_GetNextArrayKey();
void CScr_GetLastArrayKey();
void CScr_GetPrevArrayKey();
void CScr_SplitArgs();
void CScr_GetSubStr();
void CScr_ToLower();
void CScr_StrTok();
void CScr_IsSubStr();
void CScr_MakeLocalizedString();
void CScr_TableLookup();
void CScr_TableLookupIString();
void CScr_TableLookupRowNum();
void CScr_TableLookupColumnForRow();
void CScr_TableLookupFindCoreAsset();
