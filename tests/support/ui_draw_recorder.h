#pragma once
// Records the client's 2-D draws and texts while it lives (each with its real-pixel rectangle,
// colour and material) and gives the UI a white material to draw with. Time for the menus comes
// from EngineTestClock (support/engine_env.h).
#include <string>
#include <vector>

#include "client/cl_draw.h"


struct RecordedDraw {
    ClientDrawKind kind;
    float x, y, w, h;
    float s0, t0, s1, t1;
    float angle;
    float extra;
    float quad[4][2];
    float colour[4];
    const Material *material;
    // Texts: their scales in real pixels.
    float xScale, yScale;
    // Sized pictures: the border sizes and the side flags.
    float sizeX, sizeY;
    int flags;
    std::string text;
};

class UiDrawRecorder {
public:
    UiDrawRecorder();
    ~UiDrawRecorder();
    UiDrawRecorder(const UiDrawRecorder &) = delete;
    UiDrawRecorder &operator=(const UiDrawRecorder &) = delete;

    const std::vector<RecordedDraw> &Draws() const { return m_draws; }
    void Clear() { m_draws.clear(); }
    // Draws with the white material, and texts containing the given text.
    std::vector<RecordedDraw> Fills() const;
    int CountText(const std::string &text) const;
    static const Material *White();

private:
    static void Record(const ClientDrawCall *call, void *context);
    std::vector<RecordedDraw> m_draws;
};
