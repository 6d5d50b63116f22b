#pragma once
// Debug geometry of the server game, built as lines and spheres in the client's debug queues.

struct game_entity_t;

void G_DebugLine(const float *start, const float *end, const float *color, int depthTest);
void G_DebugStarWithText(const float *point, const float *color, const float *textColor, const char *text,
                         float scale);
void G_DebugBox(const float *center, const float *mins, const float *maxs, float yaw, const float *color,
                int depthTest, int duration);
// A box of local bounds turned by the axis (forward, left, up) about its centre.
void G_DebugOrientedBox(const float *center, const float *mins, const float *maxs, const float (*axis)[3],
                        const float *color, int depthTest, int duration);
// The sides of a sphere drawn without a count of its own.
constexpr int G_DEBUG_SPHERE_SIDES = 10;
void G_DebugSphere(const float *center, float radius, const float *color, int sides, int depthTest, int duration);
void G_DebugCircleEx(const float *center, float radius, const float *normal, const float *color, bool depthTest,
                     int duration);
// Faces up, or toward the first client's eye.
void G_DebugCircle(const float *center, float radius, const float *color, int depthTest, bool faceUp,
                   int duration);
// An upright cylinder as two face-up circles: at the origin and at the origin raised by height.
void G_DebugCylinderCircles(const float *origin, const float *color, float height, float radius, int depthTest,
                            int duration);
// Angles in degrees; an end below the start wraps through 360.
void G_DebugArc(const float *center, float radius, float startAngle, float endAngle, const float *color,
                int depthTest, int duration);
// The faces of a brush entity's collision brushes as outlines, in the entity's frame; an entity
// without a brush model draws nothing.
void G_DebugBrush(const game_entity_t *ent, const float *color, int depthTest, int duration);
// Text at a point: a dedicated server shows none, so the text goes nowhere.
void G_DebugText(const float *origin, const float *color, float scale, const char *text);
