#pragma once
// A placement that stands in for the UI context's own for a span of drawing (an element drawn
// into a UI3D texture window, say); the context gets its placement back at the span's end.
#include "ui/ui_menus.h"
#include "universal/assertive.h"

struct ScreenPlacement;

struct ScreenPlacementStack {
    static constexpr int MAX_STACK_SIZE = 2;
    const ScreenPlacement *saved[MAX_STACK_SIZE];
    int size;
};

inline void ScreenPlacementStack_Push(ScreenPlacementStack *stack, UiContext *dc, const ScreenPlacement *placement)
{
    ASSERT_MSG(stack->size < ScreenPlacementStack::MAX_STACK_SIZE, "%s",
               "(size < ScreenPlacementStack::MAX_STACK_SIZE)");
    stack->saved[stack->size++] = dc->placement;
    dc->placement = placement;
}

inline void ScreenPlacementStack_Pop(ScreenPlacementStack *stack, UiContext *dc)
{
    ASSERT_MSG(stack->size > 0, "%s", "(mStack->size > 0)");
    dc->placement = stack->saved[--stack->size];
}
