#pragma once
// The client script functions of numbers and vectors: random numbers from the program's
// generator, trigonometry in degrees, rounding, interpolation and vector geometry.

void CScr_RandomInt();
void CScr_RandomFloat();
void CScr_RandomIntRange();
void CScr_RandomFloatRange();
void CScr_Sin();
void CScr_Cos();
void CScr_Tan();
void CScr_ASin();
void CScr_ACos();
void CScr_ATan();
void CScr_Min();
void CScr_Max();
void CScr_Floor();
void CScr_Ceil();
void CScr_Sqrt();
void CScr_LerpFloat();
void CScr_LerpVector();
void CScr_GetMinBitCountForNum();
void CScr_VectorFromLineToPoint();
void CScr_PointOnSegmentNearestToPoint();
void CScr_Distance();
void CScr_Distance2D();
void CScr_DistanceSquared();
void CScr_Length();
void CScr_LengthSquared();
void CScr_Closer();
void CScr_VectorDot();
void CScr_VectorCross();
void CScr_VectorNormalize();
void CScr_VectorLerp();
void CScr_CombineAngles();
void CScr_AbsAngleClamp180();
void CScr_ForwardRotateAroundUpByAngle();
