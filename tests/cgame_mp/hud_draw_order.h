#pragma once
// Where a recorded 2-D pass drew what: the place of the first draw of a material, of a text, of
// the lagometer's ping bars or of a rotated quad of an alpha among the pass's draws; -1 when none.
#include <string>
#include <vector>

#include "support/ui_draw_recorder.h"

class HudDrawOrder {
public:
    explicit HudDrawOrder(const std::vector<RecordedDraw> &draws) : m_draws(draws) {}

    int OfMaterial(const Material *material) const
    {
        return First([&](const RecordedDraw &draw) { return material && draw.material == material; });
    }
    int OfText(const std::string &text) const
    {
        return First([&](const RecordedDraw &draw) {
            return draw.kind == CL_DRAW_TEXT && draw.text.find(text) != std::string::npos;
        });
    }
    // The lagometer's ping bars: green, yellow or red on the client game's white material.
    int OfPing(const Material *white) const
    {
        return First([&](const RecordedDraw &draw) {
            const float *c = draw.colour;
            return draw.kind == CL_DRAW_STRETCH_PIC && draw.material == white && c[2] == 0.0f && c[3] == 1.0f &&
                   (c[0] == 1.0f || c[1] == 1.0f);
        });
    }
    int OfQuad(float alpha) const
    {
        return First([&](const RecordedDraw &draw) { return draw.kind == CL_DRAW_QUAD_PIC && draw.colour[3] == alpha; });
    }

private:
    template <class Pred> int First(Pred pred) const
    {
        for (size_t i = 0; i < m_draws.size(); ++i) {
            if (pred(m_draws[i]))
                return static_cast<int>(i);
        }
        return -1;
    }

    const std::vector<RecordedDraw> &m_draws;
};
