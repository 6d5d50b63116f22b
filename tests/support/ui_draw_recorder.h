#pragma once
// Reads the client's 2-D draws and texts off the renderer's command list (each with its
// real-pixel rectangle, colour and material) and gives the UI a white material to draw with. The
// recorder keeps a renderer frame open while it lives when none is. Time for the menus comes from
// EngineTestClock (support/engine_env.h).
#include <cstdint>
#include <string>
#include <vector>

struct Font;
struct Material;

// The commands a 2-D draw becomes.
enum ClientDrawKind : int32_t {
    CL_DRAW_STRETCH_PIC = 0,        // extra: the vertex w
    CL_DRAW_STRETCH_PIC_ROTATED = 1, // angle in degrees, 0 to 360
    CL_DRAW_QUAD_PIC = 3,           // quad: the corners; extra: the vertex w
    CL_DRAW_TEXT = 4,
    CL_DRAW_TEXT_WITH_CURSOR = 5,
    CL_DRAW_SIZED_PIC = 6,          // extra: the texture border
};

struct RecordedDraw {
    ClientDrawKind kind;
    float x, y, w, h;
    float s0, t0, s1, t1;
    float angle;
    float extra;
    float quad[4][2];
    // As the renderer holds it: a byte a channel (see DrawnColour).
    float colour[4];
    uint32_t colourBytes;
    // Null where the renderer drew with its default material.
    const Material *material;
    const Font *font;
    // Texts: their scales in real pixels, the limit, the style's render flags and the cursor.
    float xScale, yScale;
    int maxChars;
    int renderFlags;
    int cursorPos;
    char cursorChar;
    // Texts with a letter effect: its two materials and its start.
    const Material *fxMaterial;
    const Material *fxMaterialGlow;
    int fxBirthTime;
    // Sized pictures: the border sizes and the side flags.
    float sizeX, sizeY;
    int flags;
    std::string text;
};

// A colour channel as a draw's colour holds it once the renderer packed it into a byte.
float DrawnColour(float channel);

// The 2-D draws queued on the renderer's command list from byte offset start on; other commands
// are left out.
std::vector<RecordedDraw> ClientDraws_FromCommands(int start);
// Where the next command goes on the list.
int ClientDraws_CommandsEnd();

class UiDrawRecorder {
public:
    UiDrawRecorder();
    ~UiDrawRecorder();
    UiDrawRecorder(const UiDrawRecorder &) = delete;
    UiDrawRecorder &operator=(const UiDrawRecorder &) = delete;

    // The draws queued since the recorder began or was last cleared.
    const std::vector<RecordedDraw> &Draws() const;
    void Clear();
    // Draws with the white material, and texts containing the given text.
    std::vector<RecordedDraw> Fills() const;
    int CountText(const std::string &text) const;
    static const Material *White();

private:
    int m_start = 0;
    bool m_ownsFrame = false;
    mutable int m_readEnd = 0;
    mutable std::vector<RecordedDraw> m_draws;
};
