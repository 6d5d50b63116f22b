#pragma once
// Drawing the developer menu: the bar and columns of the menu view, the dvar and curve editors
// and the key-binding prompt, in real screen pixels inside the menu's area.

struct DevMenuItem;

void DevGui_RegisterDvars();
void DevGui_Draw(int localClientNum);
// The slider fraction of one dvar value component as the editor shows it (latched value).
struct dvar_t;
float DevGui_SliderFraction(const dvar_t *dvar, int component);
void DevGui_DrawBevelBox(float x, float y, float w, float h, float shade, const float *colour);
void DevGui_DrawSlider(float x, float y, float w, float h, float fraction, const float *knobColour);
// The text of the value line under the sliders.
const char *DevGui_ValueText(const dvar_t *dvar);
