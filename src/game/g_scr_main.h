#pragma once
// The common builtin functions of the server game: math, random and vector functions, substring
// and string functions, the developer script file slot and the array functions. Each reads its
// arguments from the running native call of the server instance.

// Math, random and vector functions.
void GScr_RandomInt();
void GScr_RandomFloat();
void GScr_RandomIntRange();
void GScr_RandomFloatRange();
void GScr_Log();
void GScr_Sin();
void GScr_Cos();
void GScr_Tan();
void GScr_ASin();
void GScr_ACos();
void GScr_ATan();
void GScr_Min();
void GScr_Max();
void GScr_Floor();
void GScr_Ceil();
void GScr_Sqrt();
void GScr_Pow();
void GScr_LerpFloat();
void GScr_LerpVector();
void GScr_DiffTrack();
void GScr_DiffTrackAngle();
void GScr_GetMinBitCountForNum();
void GScr_VectorFromLineToPoint();
void GScr_PointOnSegmentNearestToPoint();
void GScr_Distance();
void GScr_Distance2D();
void GScr_Distance2DSquared();
void GScr_DistanceSquared();
void GScr_Length();
void GScr_LengthSquared();
void GScr_Closer();
void GScr_VectorDot();
void GScr_VectorCross();
void GScr_VectorNormalize();
void GScr_VectorLerp();
void GScr_CombineAngles();
void GScr_AbsAngleClamp180();
void GScr_AbsAngleClamp360();
void GScr_AngleLerp();
void GScr_RotatePoint();

// Sound.
void GScr_SoundFade();
void GScr_PlaySoundAtPosition();
// Whether entity positions at the point can be sent; the script error of a spawn (or sound)
// outside that range.
bool G_IsInNetworkableMapRange(const float *origin);
void Scr_ReportSpawnOutsideMapError(const char *what, const float *origin);

// Gamer-profile settings of the primary local controller.
void GScr_GetLocalProfileInt();
void GScr_GetLocalProfileFloat();
void GScr_GetLocalProfileArrayInt();
void GScr_GetLocalProfileString();
void GScr_SetLocalProfileVar();
void GScr_SetLocalProfileArrayVar();

// Substring and string functions.
void GScr_IsSubStr();
void GScr_GetSubStr();
void GScr_ToLower();
void GScr_ToUpper();
void GScr_StrTok();

// Array functions.
void GScr_Array();
void GScr_ArraySort();

// The developer script file slot (files under "scriptdata") and developer config execution.
void GScr_OpenFile();
void GScr_CloseFile();
void GScr_FPrintln();
void GScr_FPrintFields();
void GScr_FReadLn();
void GScr_FGetArg();
void GScr_ExecDevGui();
// The game's end: a file the script left open is closed, or its read text freed.
void G_CloseScriptFile();

// Message texts of the print and announcement builtins.
enum : char {
    MESSAGE_LOCALIZED_SEPARATOR = 0x14,
    MESSAGE_TEXT_SEPARATOR = 0x15,
};
// The text of the arguments firstIndex to lastIndex of the running call: a localized reference
// stands for itself (after 0x14 when not first), a player for its display name with "^7" and
// anything else for its text (each after 0x15). Bad arguments are argument errors.
void Scr_ConstructMessageString(int firstIndex, int lastIndex, const char *context, char *buffer, unsigned int size);
// A localized reference of two or more characters holds only letters, digits and underscores.
void Scr_ValidateLocalizedStringRef(unsigned int argIndex, const char *token, int length);
