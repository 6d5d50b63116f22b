#pragma once
// The client script functions of debug output: console prints, assertions, the debugger break,
// debug lines, boxes, stars and texts queued in the client's debug data, profiler marks and
// dvar reads for debugging. Most are developer rows, callable in developer blocks only.
#include "clientscript/scr_entity.h"

void CScr_Print();
void CScr_PrintLn();
void CScr_IPrintLnBold();
void CScr_Print3D();
void CScr_Assert();
void CScr_AssertMsg();
void CScr_DebugBreak();
void CScr_Line();
void CScr_Box();
void CScr_DebugStar();
void CScr_PixBeginEvent();
void CScr_PixEndEvent();
void CScr_GetDebugDvar();
void CScr_GetDebugDvarInt();
void CScr_GetDebugDvarFloat();
// The method print: the function's print; self is not used.
void CScr_PrintMethod(scr_entref_t entref);
