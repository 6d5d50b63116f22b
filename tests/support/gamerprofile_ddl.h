#pragma once
// The two profile definitions a loaded fast file would give: "ddl/profile_common.ddl" with the
// settings 0..51 and "ddl_mp/profile_mp.ddl" with 52..107, each member named as its setting, of
// the type its default has (unsigned otherwise), and the loadouts struct with "loadoutVersion"
// and ten "customClassName" strings. Registered once.
void GamerProfileDdlTest_Install();
// The installed common or multiplayer definition, as the DDL asset a zone would carry.
struct ddlRoot_t;
const ddlRoot_t &GamerProfileDdlTest_Root(bool common);
