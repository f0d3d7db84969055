// A program whose main never hands over to the metafile child's mode (this test program, run by
// GoogleTest's own main) must not start children: each would run the whole program again.
#include <gtest/gtest.h>

#include <string>

#include "gfx/Metafile.h"
#include "support/TestFiles.h"

namespace glimmer {
namespace {

TEST(MetafileHandOver, AProgramWithoutItGetsAnErrorAndNoChild) {
    test::TempDir dir;
    const std::string path = dir.File("drawing.wmf");
    test::WriteFile(path, test::Bytes(64, 0));
    for (const MetafileKind kind : {MetafileKind::Wmf, MetafileKind::Emf}) {
        const auto picture = DecodeMetafileInChild(path, kind, 1 << 20);
        ASSERT_FALSE(picture);
        EXPECT_NE(picture.Error().Detail.find("AnswerAsMetafileHelperIfAsked"), std::string::npos)
            << picture.Error().Detail;
    }
}

}  // namespace
}  // namespace glimmer
