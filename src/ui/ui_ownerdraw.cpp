/*
 * Draws menu items that are painted by code instead of by their own data, choosing the routine
 * from the item's ownerDraw number. Pictures and texts have separate entry points. While the local
 * client is in a game, each entry point first hands the call to the client game, then offers it to
 * a main dispatcher, and turns to the multiplayer dispatcher when the main one reports the number
 * as not its own. Position, colour, font and alignment travel in one UiOwnerDrawCall. Scrolling
 * messages also keep state between draws, partly in dvars and partly in two file-level records
 * that UI_ResetOwnerDrawState rearms.
 */
#include "ui/ui_ownerdraw.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "client/cl_scrn.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "demo/demo.h"
#include "ddl/livestorage_online.h"
#include "gfx_d3d/r_material.h"
#include "live/live_fileshare.h"
#include "live/live_win.h"
#include "gfx_d3d/r_rendercmds.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "ui/ui_heatmap.h"
#include "ui/ui_input.h"
#include "ui/ui_mapnames.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "ui/ui_runtime_dvars.h"
#include "live/live_session.h"
#include "live/live_matchrecord.h"
#include "client_mp/party_client.h"
#include "ui/ui_talkers.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_voice.h"

namespace {

enum : int {
    TALKER_NAME_SIZE = 38,
    SCROLL_TEXT_SIZE = 1024,
    SECONDS_PER_DAY = 86400,
    // The mean solar year, about 365.2422 days of 86400 seconds, so a remainder taken from Unix
    // time stays in step with the calendar across leap years.
    SECONDS_PER_YEAR = 31556926,
};

// Looked up again for each draw, because the placement is frame state in the context and must not
// be kept between frames.
const ScreenPlacement *Placement(int localClientNum)
{
    return UI_GetPlacement(UI_GetContext(localClientNum));
}

void DrawPicture(const UiOwnerDrawCall &call, float x, float y, float w, float h, const float *colour,
                 const Material *material)
{
    UI_DrawHandlePic(Placement(call.localClientNum), x, y, w, h, call.horzAlign, call.vertAlign, colour, material);
}

void DrawText(const UiOwnerDrawCall &call, const char *text, float x, float y, int style)
{
    UI_DrawText(Placement(call.localClientNum), text, 0x7FFFFFFF, call.font, x, y, call.horzAlign, call.vertAlign,
                call.scale, call.colour, style, call.localClientNum);
}

const Material *NamedMaterial(const char *name, int imageTrack)
{
    return Material_Register(name, imageTrack, false, 0);
}

// ---- pictures ------------------------------------------------------------------------------------

void DrawVoiceIcon(const UiOwnerDrawCall &call)
{
    // The icon needs all three: the controller's user in a session, no movie being rendered, and
    // voice being sent at this moment.
    if (Live_IsUserInSession(Com_LocalClient_GetControllerIndex(call.localClientNum)) && !Demo_IsRenderMovieMode() &&
        Voice_IsSending())
        DrawPicture(call, call.x, call.y, call.w, call.h, call.colour, NamedMaterial("voice_on", 7));
}

void DrawControllerIcon(const UiOwnerDrawCall &call)
{
    const int controller = Com_LocalClient_GetControllerIndex(call.localClientNum);
    // Controller indices start at 0 and the material names at 1, so controller 0 uses
    // "controller_icon1".
    DrawPicture(call, call.x, call.y, call.w, call.h, call.colour,
                NamedMaterial(va("controller_icon%d", controller + 1), 3));
}

void DrawBlur(const UiOwnerDrawCall &call)
{
    const float alpha = call.colour[3];
    // A fully faded item must still set the blur to zero; returning without that call would leave
    // the radius from an earlier draw in force.
    if (alpha <= 0.0f) {
        R_SetUIBlur(0.0f);
        return;
    }
    static DvarLookup s_darken{"ui_blurDarkenAmount"};
    static DvarLookup s_amount{"ui_blurAmount"};
    const float constant[4] = {alpha, ui_dvars::Float(&s_darken, 0.0f), 0.0f, 0.0f};
    R_SetCodeShaderConstant(CODE_SHADER_CONSTANT_UI_BLUR, constant);
    // The radius follows the item's fade: an amount of 8 at alpha 0.5 sets a blur of 4.
    R_SetUIBlur(ui_dvars::Float(&s_amount, 0.0f) * alpha);
    // The fade already reaches the shader as the first component of the constant, so the picture
    // itself is drawn with alpha 1 and is not faded a second time.
    const float opaque[4] = {call.colour[0], call.colour[1], call.colour[2], 1.0f};
    DrawPicture(call, call.x, call.y, call.w, call.h, opaque, g_uiAssets.blur ? g_uiAssets.blur : NamedMaterial("ui_blur", 3));
}

void DrawMatchHeatMap(const UiOwnerDrawCall &call)
{
    if (!MatchRecord_HasHeatMapData())
        return;
    // The map image goes down first and the heat map over it in the same rectangle, so the order
    // of the two draws matters. Without an image name the heat map is drawn alone.
    const char *image = UI_LookupMapImage(MatchRecord_GetMapID());
    if (image && image[0])
        DrawPicture(call, call.x, call.y, call.w, call.h, call.colour, NamedMaterial(image, 3));
    DrawPicture(call, call.x, call.y, call.w, call.h, call.colour, NamedMaterial("heatmap_default", 3));
}

void DrawPartyDownloads(const UiOwnerDrawCall &call)
{
    static DvarLookup s_height{"ui_party_download_bar_height"};
    static DvarLookup s_colour{"ui_party_download_bar_color"};
    const float height = static_cast<float>(ui_dvars::Int(&s_height, 14));
    // These values stand when the colour dvar is not found; otherwise Dvar_GetVec4 is given the
    // array to fill.
    float colour[4] = {0.7f, 0.7f, 0.7f, 0.2f};
    if (const dvar_t *dvar = ui_dvars::Find(&s_colour))
        Dvar_GetVec4(dvar, colour);
    // Counts bars drawn, not members, so skipped members leave no gap: if members 0 and 3 are
    // downloading, their bars take rows 0 and 1.
    int row = 0;
    for (int i = 0; i < PARTY_MAX_MEMBERS; ++i) {
        const int percent = g_lobbyData.members[i].downloadPercent;
        if (g_lobbyData.members[i].status <= PARTY_MEMBER_JOINING || percent <= 0)
            continue;
        // Rows are spaced by the item's height while the bar's thickness comes from the dvar. The
        // width is the finished share of the item: 50 percent of a 200 wide item gives 100.
        DrawPicture(call, call.x, call.y + static_cast<float>(row) * call.h, static_cast<float>(percent) * 0.01f * call.w,
                    height, colour, g_uiAssets.whiteMaterial ? g_uiAssets.whiteMaterial : NamedMaterial("white", 7));
        ++row;
    }
}

// The heat-map constant: seconds since start, the fraction of the UTC day still to come and the
// sun's declination for the UTC date.
void SetHeatMapConstant()
{
    const long long utc = static_cast<long long>(std::time(nullptr));
    // The remainder is taken in 64-bit integers before the conversion, since a float cannot hold
    // present Unix times to the second. At 06:00 UTC it is 21600, which gives 1 - 0.25 = 0.75.
    const float dayLeft = 1.0f - static_cast<float>(utc % SECONDS_PER_DAY) / static_cast<float>(SECONDS_PER_DAY);
    const float days = static_cast<float>(utc % SECONDS_PER_YEAR) / static_cast<float>(SECONDS_PER_DAY);
    // A cosine over the year, in radians, with its low point ten days before 1 January, near the
    // December solstice. Day 172 gives an angle of about 3.13 and a declination of about +0.409,
    // or 23.45 degrees north.
    const float declination = -0.4092797f * std::cos((days + 10.0f) * 0.017202793f);
    const float constant[4] = {static_cast<float>(Sys_Milliseconds()) * 0.001f, dayLeft, declination, 0.0f};
    R_SetCodeShaderConstant(CODE_SHADER_CONSTANT_HEATMAP, constant);
}

void DrawPopulationHeatMap(const UiOwnerDrawCall &call)
{
    if (!LiveStorage_IsPopulationDataReady())
        return;
    // The map is built on the first draw after the data is ready; later draws reuse it for as long
    // as it is reported as built.
    if (!UI_IsPopulationHeatMapBuilt())
        UI_BuildPopulationHeatMap();
    SetHeatMapConstant();
    DrawPicture(call, call.x, call.y, call.w, call.h, call.colour, NamedMaterial("ui_heatmap", 3));
}

// True means the number is dealt with, even where nothing is painted; it keeps UI_OwnerDraw from
// trying the multiplayer pictures. A new case must return true for the same reason.
bool DrawMainPicture(const UiOwnerDrawCall &call)
{
    switch (call.ownerDraw) {
    case UI_OWNERDRAW_FRAME_TIMING:
        // The engine keeps no frame-timing graph to draw.
        return true;
    case UI_OWNERDRAW_VOICE_ICON:
        DrawVoiceIcon(call);
        return true;
    case UI_OWNERDRAW_CONTROLLER_ICON:
        DrawControllerIcon(call);
        return true;
    case 304:
    case 349:
    case 384:
        // The emblem previews draw nothing in this system.
        return true;
    case UI_OWNERDRAW_BLUR:
        DrawBlur(call);
        return true;
    default:
        return false;
    }
}

void DrawMultiplayerPicture(const UiOwnerDrawCall &call)
{
    switch (call.ownerDraw) {
    case UI_OWNERDRAW_MATCH_HEATMAP:
        DrawMatchHeatMap(call);
        break;
    case UI_OWNERDRAW_PARTY_DOWNLOADS:
        DrawPartyDownloads(call);
        break;
    case UI_OWNERDRAW_POPULATION_HEATMAP:
        DrawPopulationHeatMap(call);
        break;
    default:
        break;
    }
}

// ---- texts ---------------------------------------------------------------------------------------

const char *KeyBindStatusText()
{
    return UI_TranslateString(UI_GetBindingItem() ? "EXE_KEYWAIT" : "EXE_KEYCHANGE");
}

void DrawTalker(const UiOwnerDrawCall &call)
{
    // The distance from the first talker number is the talker slot, so the talker numbers must
    // stay consecutive. A negative client means nobody is talking in that slot.
    const int client = UI_GetTalkingClient(call.localClientNum, call.ownerDraw - UI_OWNERDRAW_TALKER1);
    if (client < 0)
        return;
    char name[TALKER_NAME_SIZE] = {};
    if (!CL_GetClientName(call.localClientNum, client, name, sizeof(name), true)) {
        Com_Printf(CON_CHANNEL_UI, "Unable to find client %i but they are talking\n", client);
        return;
    }
    DrawPicture(call, call.x, call.y, call.w, call.h, call.colour, NamedMaterial("voice_on", 3));
    const float textHeight = static_cast<float>(UI_TextHeight(call.font, call.scale));
    // Text is placed by its lower edge, hence the sum of the two heights: with y 100, h 20 and
    // text 12 high it is drawn at 116 and covers 104 to 116, centred beside the icon.
    DrawText(call, name, call.x + call.w + 2.0f, call.y + (call.h + textHeight) * 0.5f, call.textStyle);
}

void DrawPlayerName(const UiOwnerDrawCall &call)
{
    const int controller = Com_LocalClient_GetControllerIndex(call.localClientNum);
    const LiveControllerData *data = LiveWin_GetControllerData(controller);
    // Missing controller data and an empty gamertag are treated alike, as not signed in.
    if (!data || !data->gamertag[0]) {
        DrawText(call, UI_TranslateString("XBOXLIVE_NOTSIGNEDIN"), call.x, call.y, call.textStyle);
        return;
    }
    const char *clan = LiveZuvan_GetClanName(controller);
    DrawText(call, Com_FormatPlayerNameWithClan(data->gamertag, clan ? clan : "", 3), call.x, call.y, call.textStyle);
}

// The scrolling messages: alpha kept per owner-draw from its first draw, offset and delays in dvars.
struct ScrollDvars {
    // The records below are filled by position, so the order of these fields must match their
    // initialisers.
    DvarLookup offset, delay, rate, resetDelay;
    float alpha;
    bool alphaTaken;
};
ScrollDvars s_longMessage{{"ui_scrollTextYOffset"}, {"ui_scrollTextDelay"}, {"ui_scrollTextScrollRate"},
                          {"ui_scrollTextYOffsetResetDelay"}, 0.0f, false};
ScrollDvars s_motd{{"ui_scrollMOTDYOffset"}, {"ui_scrollMOTDDelay"}, {"ui_MOTDScrollRate"},
                   {"ui_scrollMOTDYOffsetResetDelay"}, 0.0f, false};

void SetDvarFloat(DvarLookup *lookup, float value)
{
    if (const dvar_t *dvar = ui_dvars::Find(lookup))
        Dvar_SetFloat(dvar, value);
}

// Draws the text wrapped into the width from y down; the height it takes.
float DrawWrapped(const UiOwnerDrawCall &call, const char *text, float y, int style)
{
    const float lineHeight = static_cast<float>(UI_TextHeight(call.font, call.scale));
    char line[SCROLL_TEXT_SIZE];
    float height = 0.0f;
    for (const char *cursor = text; *cursor;) {
        // Blanks at the start of a line are dropped, so a wrapped line does not begin with the
        // space it was broken at. Text that ends in blanks adds no further line.
        while (*cursor == ' ' || *cursor == '\t')
            ++cursor;
        if (!*cursor)
            break;
        const int length = UI_NextLineLength(cursor, call.font, call.scale, call.w);
        // Without this stop, a length of zero could leave the cursor in place and the loop would
        // not end.
        if (length <= 0)
            break;
        // The size includes the terminator: a line of 10 characters copies with size 11. A line
        // over 1023 characters is cut on screen, yet the cursor still moves past all of it.
        I_strlcpy(line, cursor, length + 1 < SCROLL_TEXT_SIZE ? length + 1 : SCROLL_TEXT_SIZE);
        // Added before drawing because y is the text's lower edge; the first line is drawn one
        // line height below the given y.
        height += lineHeight;
        DrawText(call, line, call.x, y + height, style);
        cursor += length;
        if (*cursor == '\n')
            ++cursor;
    }
    return height;
}

void DrawScrolling(const UiOwnerDrawCall &call, ScrollDvars *scroll, int style)
{
    // The alpha is taken once, because the assignment further down writes the faded value through
    // call.colour into the caller's array, and a later read could pick that up in place of the
    // item's own alpha.
    if (!scroll->alphaTaken) {
        scroll->alpha = call.colour[3];
        scroll->alphaTaken = true;
    }
    const float o = ui_dvars::Float(&scroll->offset, 0.0f);
    const float d = ui_dvars::Float(&scroll->delay, 0.0f);
    const float r = ui_dvars::Float(&scroll->rate, 0.0f);
    float t = ui_dvars::Float(&scroll->resetDelay, 0.0f);
    // The delay is measured in offset units: the text stands still until the offset passes it.
    // With a delay of 20, an offset of 15 moves nothing and 25 lifts the text by 5.
    const float drawn = o > d ? o - d : 0.0f;
    // Must come before DrawWrapped, which draws with call.colour.
    call.colour[3] = scroll->alpha;
    const float height = DrawWrapped(call, call.text ? call.text : "", call.y - drawn, style);
    const float bottom = call.y + call.h;
    // Text that fits its box never scrolls: the function leaves before it changes a dvar or the
    // alpha.
    if (call.y + height <= bottom)
        return;
    const float end = call.y - d + height;
    if (bottom < end) {
        // Fades in over the first 3 units of offset. With a rate of 0.5 and alpha 0 after a
        // restart, six draws add 1/6 each and reach 1.
        if (o < 3.0f)
            scroll->alpha += r / 3.0f;
        SetDvarFloat(&scroll->offset, o + r);
    } else if (bottom > end) {
        t -= r;
        SetDvarFloat(&scroll->resetDelay, t);
        // The restart puts the text back at its first position with alpha 0, so that the fade-in
        // above has something to raise, and sets the countdown to 20 again. Between 3 and 0.2 the
        // countdown takes the alpha down by the same step.
        if (t < 0.2f) {
            scroll->alpha = 0.0f;
            SetDvarFloat(&scroll->resetDelay, 20.0f);
            SetDvarFloat(&scroll->offset, 0.0f);
        } else if (t < 3.0f) {
            scroll->alpha -= r / 3.0f;
        }
    }
}

void DrawGameTypeOnMap(const UiOwnerDrawCall &call)
{
    static DvarLookup s_gametype{"ui_gametype"};
    static DvarLookup s_mapname{"ui_mapname"};
    const dvar_t *gametype = ui_dvars::Find(&s_gametype);
    const dvar_t *mapname = ui_dvars::Find(&s_mapname);
    // A dvar that is not found is looked up as an empty name, so neither lookup receives null.
    const char *args[2] = {UI_GetGameTypeDisplayName(gametype ? Dvar_GetString(gametype) : ""),
                           UI_GetMapDisplayName(mapname ? Dvar_GetString(mapname) : "")};
    char first[256];
    I_strlcpy(first, args[0], sizeof(first));
    args[0] = first;
    DrawText(call, UI_SubstituteStringArgs(UI_TranslateString("MPUI_GAMETYPE_ON_MAP"), 2, args), call.x, call.y,
             call.textStyle);
}

void DrawWagerTier(const UiOwnerDrawCall &call)
{
    static DvarLookup s_tier{"scr_wagerTier"};
    const int args[2] = {ui_dvars::Int(&s_tier, 0), 3};
    DrawText(call, UI_SubstituteIntArgs(UI_TranslateString("MPUI_WAGERMATCH_TIER"), 2, args), call.x, call.y,
             call.textStyle);
}

bool DrawMainText(const UiOwnerDrawCall &call)
{
    const int n = call.ownerDraw;
    if (n >= UI_OWNERDRAW_TALKER1 && n <= UI_OWNERDRAW_TALKER4) {
        DrawTalker(call);
        return true;
    }
    switch (n) {
    case UI_OWNERDRAW_KEYBINDSTATUS:
        DrawText(call, KeyBindStatusText(), call.x, call.y, call.textStyle);
        return true;
    case UI_OWNERDRAW_LOBBY_STATUS: {
        int count = 0;
        const char *status = Party_GetStatusText(&g_lobbyData, &count);
        // The count is shown only when positive: "Waiting" with 3 gives "Waiting:  3". The status
        // goes through "%s" so that a percent sign in it is not read as a format.
        DrawText(call, count > 0 ? va("%s:  %d", status, count) : va("%s", status), call.x, call.y, call.textStyle);
        return true;
    }
    case UI_OWNERDRAW_EMPTY:
        DrawText(call, "", call.x, call.y, call.textStyle);
        return true;
    case UI_OWNERDRAW_PRIVATE_CLIENTS:
        // Shows one less than the number of private clients, just right of the item's rectangle: 4
        // clients draw "3".
        DrawText(call, va("%i", Com_GetPrivateClients() - 1), call.x + call.w + 2.0f, call.y, call.textStyle);
        return true;
    case UI_OWNERDRAW_PLAYER_NAME:
        DrawPlayerName(call);
        return true;
    case UI_OWNERDRAW_SCROLLING_LONG_MESSAGE:
        DrawScrolling(call, &s_longMessage, call.textStyle);
        return true;
    case UI_OWNERDRAW_SCROLLING_MOTD:
        // This message has a fixed text style and ignores the item's own, unlike the long message.
        DrawScrolling(call, &s_motd, 5);
        return true;
    default:
        return false;
    }
}

void DrawMultiplayerText(const UiOwnerDrawCall &call)
{
    if (call.ownerDraw == UI_OWNERDRAW_GAMETYPE_MAP)
        DrawGameTypeOnMap(call);
    else if (call.ownerDraw == UI_OWNERDRAW_WAGER_TIER)
        DrawWagerTier(call);
}

} // namespace

void UI_OwnerDraw(const UiOwnerDrawCall &call)
{
    // The client game is called first, so what the UI draws for the same number comes later and
    // lies on top. The UI's own dispatch runs in either case.
    if (CL_IsLocalClientInGame(call.localClientNum))
        CG_OwnerDraw(call.localClientNum, &call.parentRect, call.x, call.y, call.w, call.h, call.horzAlign,
                     call.vertAlign, call.ownerDraw, call.ownerDrawFlags, call.colour, call.material);
    if (!DrawMainPicture(call))
        DrawMultiplayerPicture(call);
}

void UI_OwnerDrawText(const UiOwnerDrawCall &call)
{
    if (CL_IsLocalClientInGame(call.localClientNum))
        CG_OwnerDrawText(call.localClientNum, &call.parentRect, call.x, call.y, call.w, call.h, call.horzAlign,
                         call.vertAlign, call.textAlignX, call.textAlignY, call.ownerDraw, call.ownerDrawFlags,
                         call.align, call.font, call.scale, call.colour, call.material, call.textStyle,
                         call.textAlignMode, reinterpret_cast<const itemDef_s *>(call.item), call.text);
    if (!DrawMainText(call))
        DrawMultiplayerText(call);
}

// Only the key-bind status has a measured width; other numbers report 0, so callers cannot lay out
// around their text with this.
float UI_OwnerDrawWidth(int localClientNum, int ownerDraw, const Font *font, float scale)
{
    if (ownerDraw != UI_OWNERDRAW_KEYBINDSTATUS)
        return 0.0f;
    return static_cast<float>(UI_TextWidth(localClientNum, KeyBindStatusText(), 0, font, scale));
}

// Makes the next draw of each message take its alpha from the item's colour again. The offsets and
// countdowns live in dvars and are left as they are, so scrolling goes on from where it was.
void UI_ResetOwnerDrawState()
{
    s_longMessage.alphaTaken = false;
    s_motd.alphaTaken = false;
}
