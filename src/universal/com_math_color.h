#pragma once
// Colour-space helpers of the renderer's colour correction.
#include "universal/com_matrix.h"

void Com_SRGBToLinear(const vec3_t in, vec3_t out);
// out = (x / y, 1, (1 - x - y) / y, 1) for the Planckian locus chromaticity (x, y) at kelvin
// (limited to 1,667..25,000).
void Com_ColorTemperatureToXYZ(float kelvin, vec4_t out);
// Linear RGB (row vector) adapted from a 6,500 K white to kelvin; coefficients are multiples
// of 1/1024.
void Com_WhiteBalanceMatrix(mat4x4_t matrix, float kelvin);
void Com_SaturationMatrix(mat4x4_t matrix, float saturation);
