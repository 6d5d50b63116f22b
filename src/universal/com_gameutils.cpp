/*
 * Computes lean offsets, combines and inverts coordinate frames, and reads buttons from a user
 * command. Com_OffsetPositionByLean puts the fraction through Com_LeanCurve and uses the result
 * for both roll and distance. Frames work on row vectors, so with an orthonormal axis, combining a
 * frame with its inverse gives the identity.
 */
#include "universal/com_gameutils.h"

#include <cmath>
#include <cstring>

#include "universal/assertive.h"
#include "universal/com_vector.h"

float Com_LeanCurve(float f)
{
    // 0.5 gives 0.75 and -0.5 gives -0.75; the curve flattens out as it nears 1 or -1.
    return f * (2.0f - std::fabs(f));
}

float Com_LeanLimitFromFraction(float fFrac)
{
    ASSERT(fFrac >= 0);
    ASSERT(fFrac <= 1.f);
    if (fFrac >= 1.0f)
        return 1.0f;
    // Fractions up to 0.8 allow no lean; 0.9 gives 1 - sqrt(0.9), about 0.05.
    const float x = fFrac - 0.8f;
    if (x <= 0.0f)
        return 0.0f;
    return 1.0f - std::sqrt(1.0f - x);
}

void Com_OffsetPositionByLean(vec3_t position, float yaw, float leanFraction, float rollScale, float distance)
{
    if (leanFraction == 0.0f)
        return;
    const float f = Com_LeanCurve(leanFraction);
    const vec3_t angles = {0.0f, yaw, f * rollScale};
    vec3_t right;
    AnglesToVectors(angles, nullptr, right, nullptr);
    const float scale = f * distance;
    for (int i = 0; i < 3; ++i)
        position[i] += right[i] * scale;
}

void Orientation_Combine(const orientation_t *orFirst, const orientation_t *orSecond, orientation_t *out)
{
    ASSERT(out != orFirst);
    ASSERT(out != orSecond);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            out->axis[i][k] = orFirst->axis[i][0] * orSecond->axis[0][k] + orFirst->axis[i][1] * orSecond->axis[1][k] +
                              orFirst->axis[i][2] * orSecond->axis[2][k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        out->origin[k] = orSecond->origin[k] + orFirst->origin[0] * orSecond->axis[0][k] +
                         orFirst->origin[1] * orSecond->axis[1][k] + orFirst->origin[2] * orSecond->axis[2][k];
    }
}

void Orientation_Invert(const orientation_t *in, orientation_t *out)
{
    // Without the copy, transposing in place would read elements already overwritten.
    const orientation_t source = *in;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out->axis[i][j] = source.axis[j][i];
        out->origin[i] = -(source.axis[i][0] * source.origin[0] + source.axis[i][1] * source.origin[1] +
                           source.axis[i][2] * source.origin[2]);
    }
}

static int UserCmd_ButtonBit(const uint32_t *buttons, int button)
{
    // Button 0 is the top bit of its word: button 33 is bit 30 of word 1.
    return static_cast<int>((buttons[button / 32] >> (31 - button % 32)) & 1u);
}

float UserCmd_ButtonValue(const user_cmd_t *cmd, int button)
{
    const int pos = button;
    const int BIT_COUNT = USERCMD_BUTTON_COUNT;
    ASSERT(pos < BIT_COUNT);
    // The unsigned comparison also turns away negative buttons.
    if (static_cast<unsigned>(pos) >= static_cast<unsigned>(BIT_COUNT))
        return 0.0f;
    // The button words follow the 32-bit server time.
    uint32_t buttons[2];
    // user_cmd_t is incomplete here, so the words are copied out by byte offset.
    memcpy(buttons, reinterpret_cast<const uint8_t *>(cmd) + sizeof(int32_t), sizeof(buttons));
    if (button == USERCMD_BUTTON_ANALOG_LEVEL) {
        // Button 19 is the lowest bit: 19 and 21 held give level 5, about 0.714.
        const int level = UserCmd_ButtonBit(buttons, 19) | (UserCmd_ButtonBit(buttons, 20) << 1) |
                          (UserCmd_ButtonBit(buttons, 21) << 2);
        return static_cast<float>(level) * 0.14285715f;
    }
    return UserCmd_ButtonBit(buttons, button) ? 1.0f : 0.0f;
}
