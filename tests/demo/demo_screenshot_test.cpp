// A theater screenshot saved from the picture in the screenshot buffer: refused without a film or
// a picture, written as "<film>.jpeg" with the file system, uploaded whole as "Screenshot_<slot>.jpg"
// with its tags, and the stored file summed up with the thumbnail; demo_savescreenshot empties the
// buffer whether the picture is kept or discarded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/demo_menus.h"
#include "demo/demo_playback.h"
#include "demo/demo_screenshot.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar_table.h"
#include "support/demo_content_server.h"
#include "support/demo_playback_fixture.h"
#include "support/demo_test_env.h"
#include "support/files_test_support.h"

namespace {

class DemoScreenshotTest : public DemoPlaybackFixture {
protected:
    void SetUp() override
    {
        DemoPlaybackFixture::SetUp();
        ASSERT_TRUE(StartStillFilm());
        cmd_textArray[0].cmdsize = 0;
    }
    void TearDown() override
    {
        cmd_textArray[0].cmdsize = 0;
        DemoPlaybackFixture::TearDown();
    }
    // The capture's picture and thumbnail.
    void TakePicture(size_t size)
    {
        DemoPlayback &p = *demo.playback;
        m_picture.resize(size);
        for (size_t i = 0; i < size; ++i)
            m_picture[i] = static_cast<uint8_t>(i * 7 + 1);
        std::memcpy(p.screenshotBuffer, m_picture.data(), size);
        p.screenshotSize = static_cast<int>(size);
        const uint8_t thumbnail[] = {0xff, 0xd8, 9, 9, 0xff, 0xd9};
        std::memcpy(p.screenshotThumbnail, thumbnail, sizeof(thumbnail));
        p.screenshotThumbnailSize = sizeof(thumbnail);
    }
    static std::string QueuedText()
    {
        const CmdText &text = cmd_textArray[0];
        return std::string(reinterpret_cast<const char *>(text.data), static_cast<size_t>(text.cmdsize));
    }

    std::vector<uint8_t> m_picture;
};

TEST_F(DemoScreenshotTest, APictureUploadsWholeAndItsSummaryCarriesTheThumbnail)
{
    TakePicture(3000);
    std::vector<uint8_t> uploaded;
    std::vector<DemoContentUpload> uploads;
    std::vector<DemoContentSummary> summaries;
    std::string prints;
    {
        DemoContentServer server;
        server.SetUploadFileId(0x55);
        prints = DemoTestEnv_RunCommand("demo_savescreenshot 0 4");
        ASSERT_TRUE(server.WaitIdle());
        uploaded = server.Uploaded();
        uploads = server.Uploads();
        summaries = server.Summaries();
    }
    EXPECT_EQ(m_picture, uploaded);
    ASSERT_EQ(1u, uploads.size()) << prints;
    EXPECT_EQ(4, uploads[0].slot);
    EXPECT_EQ("Screenshot_4.jpg", uploads[0].fileName);
    EXPECT_EQ(3, uploads[0].category);
    EXPECT_EQ(2, uploads[0].kind);
    ASSERT_FALSE(uploads[0].tags.empty());
    EXPECT_EQ(std::make_pair(3, int64_t{3}), uploads[0].tags[0]);
    ASSERT_EQ(1u, summaries.size());
    EXPECT_EQ(0x55u, summaries[0].fileId);
    EXPECT_EQ(2, summaries[0].kind);
    EXPECT_EQ(std::vector<uint8_t>({0xff, 0xd8, 9, 9, 0xff, 0xd9}), summaries[0].summary);
    EXPECT_EQ(uploads[0].tags, summaries[0].tags);
    EXPECT_NE(std::string::npos, prints.find("Screenshot upload sucessful. fileID: 85.. Now writing summary")) << prints;
    EXPECT_NE(std::string::npos, prints.find("Demo_SaveScreenshotSummarySuccess() - Screenshot summary upload finished"));
    EXPECT_EQ("userPublishNews TICKER_SCREENSHOTUPLOADED\n", QueuedText());
    // The command is done with the picture.
    EXPECT_EQ(0, demo.playback->screenshotSize);
}

TEST_F(DemoScreenshotTest, RefusalsFailuresAndADiscardedPicture)
{
    EXPECT_NE(std::string::npos, DemoTestEnv_RunCommand("demo_savescreenshot 0").find("ERROR: Cannot save screenshot of size 0.\n"));
    TakePicture(100);
    {
        DemoContentServer server;
        std::string prints = DemoTestEnv_RunCommand("demo_savescreenshot 1 2");
        EXPECT_NE(std::string::npos, prints.find("Usage: demo_savescreenshot <discard> [slot].")) << prints;
        EXPECT_EQ(100, demo.playback->screenshotSize);
        DemoTestEnv_RunCommand("demo_savescreenshot 1");
        EXPECT_EQ(0, demo.playback->screenshotSize);
        // The file share refuses: the failure is reported and nothing is summed up.
        TakePicture(100);
        server.SetAcceptUploads(false);
        prints = DemoTestEnv_RunCommand("demo_savescreenshot 0");
        ASSERT_TRUE(server.WaitIdle());
        EXPECT_NE(std::string::npos, prints.find("Demo_SaveScreenshotFailure() - Screenshot upload failed.\n"));
        EXPECT_TRUE(server.Summaries().empty());
    }
    EXPECT_EQ("", QueuedText());
    Demo_Stop(0);
    EnginePrintCapture prints;
    EXPECT_FALSE(Demo_SaveScreenshot(0, 0));
    EXPECT_NE(std::string::npos, prints.Text().find("ERROR: Cannot save screenshot when we are not playing a demo.\n"));
}

TEST_F(DemoScreenshotTest, WithTheFileSystemThePictureIsAlsoWrittenBesideTheFilms)
{
    FilesTestFileSystem fs;
    fs.Begin();
    TakePicture(256);
    Dvar_SetBool(demo_usefilesystem, true);
    {
        DemoContentServer server;
        DemoTestEnv_RunCommand("demo_savescreenshot 0");
        ASSERT_TRUE(server.WaitIdle());
        EXPECT_EQ(m_picture, server.Uploaded());
    }
    const std::string written = fs.Read("demos/film.jpeg");
    EXPECT_EQ(std::string(m_picture.begin(), m_picture.end()), written);
    Dvar_SetBool(demo_usefilesystem, false);
    Demo_Stop(0);
    fs.Stop();
}


TEST_F(DemoScreenshotTest, NoThumbnailIsTakenInTheDollyCamerasModes)
{
    DemoPlayback &p = *demo.playback;
    p.cameraMode = DEMO_CAMERA_MODE_FREECAM;
    p.freeCameraMode = DEMO_FREE_CAMERA_EDIT;
    EXPECT_NE(std::string::npos, DemoTestEnv_RunCommand("demo_capturesegmentthumbnail")
                                     .find("Thumbnails cannot be taken when in edit mode.\n"));
    p.freeCameraMode = DEMO_FREE_CAMERA_DOLLY;
    EXPECT_NE(std::string::npos, DemoTestEnv_RunCommand("demo_capturesegmentthumbnail")
                                     .find("Thumbnails cannot be taken when in dolly mode.\n"));
    p.cameraMode = DEMO_CAMERA_MODE_FIRSTPERSON;
}

} // namespace
