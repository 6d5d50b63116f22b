#pragma once
// Effect tests over a file system of loose files (useFastFile off) with the fixtures' assets
// linked, and an empty effect table before and after.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "EffectsCore/fx_editor.h"
#include "EffectsCore/fx_load.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_test_support.h"
#include "support/asset_registry_reset.h"
#include "support/efx_fixtures.h"
#include "support/files_test_support.h"
#include "universal/q_shared.h"

class FxLooseFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_fs.Begin({.looseFiles = true});
        // Loose materials load as on the dedicated server (no technique-info files), whatever an
        // earlier test left.
        RendererTest_EnsureDvars();
        RendererTest_SetLoadForRenderer(false);
        AssetRegistryTest_Reset();
        EfxFixtures_LinkAssets();
        EfxFixtures_WriteMaterials(m_fs);
        FX_ClearLooseFileTable();
    }
    void TearDown() override
    {
        FX_ClearLooseFileTable();
        AssetRegistryTest_Reset();
        // The materials the effects registered from loose files live no longer than the files'
        // memory: the renderer forgets them with it.
        Material_ResetRegistry();
        m_fs.Stop();
    }
    void Write(const std::string &name, const std::string &text) { EfxFixtures_Write(m_fs, name, text); }
    // Parses text as the file of name into a fresh record; the record stays for the test.
    bool Parse(const std::string &text, const std::string &path = "fx/test.efx")
    {
        m_editor = std::make_unique<FxEditorEffectDef>();
        I_strlcpy(m_editor->name, "test", sizeof(m_editor->name));
        return FX_ParseEffectFile(text.c_str(), path.c_str(), m_editor.get());
    }
    const FxEditorElemDef &Elem(int index) const { return m_editor->elems[index]; }

    FilesTestFileSystem m_fs;
    std::unique_ptr<FxEditorEffectDef> m_editor;
};
