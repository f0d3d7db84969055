// The preview picture, read from the trailer and the preview section alone.
#include <gtest/gtest.h>

#include "display/PackageFixture.h"
#include "display/PreviewImage.h"
#include "gfx/TestPictures.h"
#include "support/Colours.h"

namespace glimmer {
namespace {

using namespace test::opaque;

TEST(LoadPreviewImage, StretchesTheStoredBitmapOverTheArea) {
    PackageContent content = test::PlainContent(0);
    content.Preview =
        EntrySource::FromBytes(test::Encode(test::TwoHalves(640, 480, Red, Blue), "bmp"));
    auto file = test::WriteTestPackage(content);
    // The 640 x 480 bitmap shrinks to 152 x 112, so its halves meet at x 76: x 70 stays red and x
    // 80 blue, on both the top and bottom rows.
    const QImage preview = LoadPreviewImage(file->Path, {152, 112});
    ASSERT_EQ(preview.size(), QSize(152, 112));
    EXPECT_EQ(preview.pixel(0, 0), Red);
    EXPECT_EQ(preview.pixel(70, 111), Red);
    EXPECT_EQ(preview.pixel(80, 0), Blue);
    EXPECT_EQ(preview.pixel(151, 111), Blue);
    // ReadPreviewPicture returns the stored bitmap at its own size, without the scaling.
    EXPECT_EQ(ReadPreviewPicture(file->Path).size(), QSize(640, 480));
}

TEST(LoadPreviewImage, IsBlackWithoutAUsablePreview) {
    PackageContent none = test::PlainContent(0);
    PackageContent broken = test::PlainContent(0);
    // 300 bytes of 0x42 are not a decodable picture, so the section exists but cannot be shown.
    broken.Preview = EntrySource::FromBytes(test::Bytes(300, 0x42));
    auto withoutPreview = test::WriteTestPackage(none);
    auto brokenPreview = test::WriteTestPackage(broken);
    test::TempDir folder;
    const std::string bare = folder.File("bare-runtime");
    // 5000 bytes with no package after them; together with a path that does not exist, four files
    // that must each give a black area of the asked size.
    test::WriteFile(bare, test::Bytes(5000, 0x7F));
    for (const std::string& path :
         {withoutPreview->Path, brokenPreview->Path, bare, folder.File("missing")}) {
        const QImage preview = LoadPreviewImage(path, {152, 112});
        ASSERT_EQ(preview.size(), QSize(152, 112)) << path;
        EXPECT_EQ(preview.pixel(0, 0), Black) << path;
        EXPECT_EQ(preview.pixel(151, 111), Black) << path;
    }
    // An empty area gives a null image rather than a black one.
    EXPECT_TRUE(LoadPreviewImage(withoutPreview->Path, {0, 0}).isNull());
}

}  // namespace
}  // namespace glimmer
