#pragma once
// Fixed 32-bit encodings of quaternions, half floats, texture coordinates and unit vectors,
// as stored in asset data and vertex streams. Bit 0 is the least significant bit.
#include <cstdint>

#include "universal/q_shared.h"

// Three smallest components over the largest (9, 10, 10 bits), 3 - index of the largest in
// bits 29..30, the largest component's sign in bit 31.
uint32_t Com_PackQuat(const vec4_t q);
// Two halves: the first float in bits 0..15. No denormals, infinities or NaNs; 131,008 is the
// largest magnitude.
uint32_t Com_PackHalfFloat2(const vec2_t v);
void Com_UnpackHalfFloat2(uint32_t packed, vec2_t out);
// u, v in [0, 1] as 16-bit fractions of 65,535.
uint32_t Com_PackUnitVec2(const vec2_t uv);
void Com_UnpackUnitVec2(uint32_t packed, vec2_t out);
// 10:10:10 two's complement fields of n / 511.
uint32_t Com_PackUnitVec3(const vec3_t v);
void Com_UnpackUnitVec3(uint32_t packed, vec3_t out);
