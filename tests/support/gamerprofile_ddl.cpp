/*
 * Builds the two profile definitions from the game's own setting names, choosing a type for each
 * setting by its number. The first call of either public function builds and registers both; later
 * calls get the same builders back from a static array.
 */
#include "support/gamerprofile_ddl.h"

#include <algorithm>
#include <initializer_list>

#include "game/g_gamerprofile.h"
#include "support/ddl_builder.h"

namespace {

// A setting in neither this list nor the string list, and other than the loadouts, becomes a
// 32-bit unsigned member.
const int kFloatSettings[] = {4, 13, 14, 15, 16, 17, 18, 19, 20, 24, 25, 26, 27, 28, 29, 30,
                              31, 32, 33, 36, 37, 41, 45, 46, 49, 50};
const int kStringSettings[] = {7, 8, 48, 54, 66, 78, 79, 80, 81};
constexpr int kLoadoutsSetting = 71;

bool In(const int *begin, const int *end, int setting)
{
    return std::find(begin, end, setting) != end;
}

// Adds the settings first..last, both included, in number order. loadouts is the struct's index in
// the same builder; the common range ends before setting 71, so its caller can pass -1.
void AddSettings(DdlBuilder *ddl, int first, int last, int loadouts)
{
    for (int setting = first; setting <= last; ++setting) {
        const char *name = GamerProfile_SettingName(setting);
        if (setting == kLoadoutsSetting)
            ddl->StructMember(DdlBuilder::ROOT, name, loadouts);
        else if (In(std::begin(kFloatSettings), std::end(kFloatSettings), setting))
            ddl->Member(DdlBuilder::ROOT, name, DDL_FLOAT_TYPE, 32);
        else if (In(std::begin(kStringSettings), std::end(kStringSettings), setting))
            ddl->Member(DdlBuilder::ROOT, name, DDL_STRING_TYPE, 32 * 8);
        else
            ddl->Member(DdlBuilder::ROOT, name, DDL_UINT_TYPE, 32);
    }
}

} // namespace

static const DdlBuilder *const *ProfileDdls()
{
    static const DdlBuilder *ddls[2];
    // The first slot doubles as the "done" mark and is set after both are registered. The builders
    // are never freed, so references to their roots stay valid.
    if (ddls[0])
        return ddls;
    auto *common = new DdlBuilder();
    AddSettings(common, 0, PROFILE_COMMON_SETTINGS_COUNT - 1, -1);
    common->Register("ddl/profile_common.ddl");

    auto *exe = new DdlBuilder();
    // The struct has to exist before AddSettings runs, as setting 71 refers to it by index.
    const int loadouts = exe->Struct("cacLoadouts");
    exe->Member(loadouts, "loadoutVersion", DDL_UINT_TYPE, 32);
    exe->Member(loadouts, "customClassName", DDL_STRING_TYPE, 16 * 8, 10);
    AddSettings(exe, PROFILE_COMMON_SETTINGS_COUNT, PROFILE_SETTINGS_COUNT - 1, loadouts);
    exe->Register("ddl_mp/profile_mp.ddl");
    ddls[0] = common;
    ddls[1] = exe;
    return ddls;
}

void GamerProfileDdlTest_Install()
{
    ProfileDdls();
}

const ddlRoot_t &GamerProfileDdlTest_Root(bool common)
{
    return ProfileDdls()[common ? 0 : 1]->Root();
}
