#pragma once
// The frame's full-screen effect requests of the shell shock and flash: save the screen, blend the
// saved screen back blurred or flashed. The view clears them at the start of each frame.
#include <cstdint>

struct cg_screen_effect_requests_t {
    int32_t saveScreen;
    int32_t saveScreenSection;
    float sectionRect[4];
    int32_t blurredBlend;
    int32_t blur;
    float blurRect[4];
    int32_t flashedBlend;
    float flashWeights[2];
    float flashRect[4];
};
void CG_ClearScreenEffectRequests(int localClientNum);
void CG_RequestSaveScreen(int localClientNum);
void CG_RequestSaveScreenSection(float x, float y, float width, float height, int localClientNum);
void CG_RequestBlurredBlend(int blur, float x, float y, float width, float height, int localClientNum);
void CG_RequestFlashedBlend(int localClientNum, float weight1, float weight2, float x, float y, float width,
                            float height);
const cg_screen_effect_requests_t *CG_GetScreenEffectRequests(int localClientNum);
