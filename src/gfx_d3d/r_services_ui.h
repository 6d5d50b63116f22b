#pragma once
// What the menus hand the renderer's back end before its frame set-up takes them: the UI blur
// amount and the code shader constants of the menu effects. Kept as they were last set.
enum : int {
    CODE_SHADER_CONSTANT_UI_BLUR = 0,
    CODE_SHADER_CONSTANT_HEATMAP = 1,
    CODE_SHADER_CONSTANT_UI_COUNT = 2,
};

struct RendererUiStandIn {
    float blur;
    float constants[CODE_SHADER_CONSTANT_UI_COUNT][4];
};
extern RendererUiStandIn g_rendererUiStandIn;
void R_ResetUiStandIn();

void R_SetUIBlur(float amount);
void R_SetCodeShaderConstant(int constant, const float value[4]);
