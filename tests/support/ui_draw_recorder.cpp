#include "support/ui_draw_recorder.h"

#include <cstring>

#include "client/cl_field.h"
#include "gfx_d3d/r_material.h"
#include "ui/ui_draw.h"

namespace {
Material s_white = [] {
    Material material{};
    material.info.name = "white";
    return material;
}();
} // namespace

UiDrawRecorder::UiDrawRecorder()
{
    g_uiAssets = UiAssets{};
    g_uiAssets.whiteMaterial = &s_white;
    CL_SetDrawSinkForTest(&UiDrawRecorder::Record, this);
    Key_SetOverstrikeMode(0, false);
}

UiDrawRecorder::~UiDrawRecorder()
{
    CL_SetDrawSinkForTest(nullptr, nullptr);
    Key_SetOverstrikeMode(0, false);
    g_uiAssets = UiAssets{};
}

const Material *UiDrawRecorder::White()
{
    return &s_white;
}

std::vector<RecordedDraw> UiDrawRecorder::Fills() const
{
    std::vector<RecordedDraw> fills;
    for (const RecordedDraw &draw : m_draws) {
        if (draw.material == &s_white && draw.kind == CL_DRAW_STRETCH_PIC)
            fills.push_back(draw);
    }
    return fills;
}

int UiDrawRecorder::CountText(const std::string &text) const
{
    int count = 0;
    for (const RecordedDraw &draw : m_draws) {
        if ((draw.kind == CL_DRAW_TEXT || draw.kind == CL_DRAW_TEXT_WITH_CURSOR) &&
            draw.text.find(text) != std::string::npos)
            ++count;
    }
    return count;
}

void UiDrawRecorder::Record(const ClientDrawCall *call, void *context)
{
    RecordedDraw draw{};
    draw.kind = call->kind;
    draw.x = call->x, draw.y = call->y, draw.w = call->w, draw.h = call->h;
    draw.s0 = call->s0, draw.t0 = call->t0, draw.s1 = call->s1, draw.t1 = call->t1;
    draw.angle = call->angle;
    draw.extra = call->extra;
    std::memcpy(draw.quad, call->quad, sizeof(draw.quad));
    std::memcpy(draw.colour, call->colour, sizeof(draw.colour));
    draw.material = call->material;
    draw.xScale = call->xScale, draw.yScale = call->yScale;
    draw.sizeX = call->sizeX, draw.sizeY = call->sizeY;
    draw.flags = call->flags;
    if (call->text)
        draw.text = call->text;
    static_cast<UiDrawRecorder *>(context)->m_draws.push_back(draw);
}
