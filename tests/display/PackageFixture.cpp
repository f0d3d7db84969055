/*
 * Builds test packages: WriteTestPackage serializes content with BuildPackageBytes, writes it
 * after the FakeRuntime bytes as saver.scr in the result's TempDir, then reads the whole file back
 * with ReadPackage. Either step failing throws std::runtime_error carrying the error detail.
 * PlainContent and PictureItem fill the content and item records that tests then adjust.
 */
#include "display/PackageFixture.h"

#include <stdexcept>

#include "support/SamplePackage.h"

namespace glimmer::test {

std::unique_ptr<PackageOnDisk> WriteTestPackage(const PackageContent& content) {
    auto bytes = BuildPackageBytes(content);
    if (!bytes) {
        throw std::runtime_error("cannot build the test package: " + bytes.Error().Detail);
    }
    auto result = std::make_unique<PackageOnDisk>();
    result->Path = result->Folder.File("saver.scr");
    WriteFile(result->Path, Concat(FakeRuntime(), *bytes));
    // Data is what the reader parses from the written file, not the content passed in, so tests
    // see the package exactly as a reader finds it.
    auto package = ReadPackage(result->Path, ReadScope::Everything);
    if (!package) {
        throw std::runtime_error("cannot read the test package: " + package.Error().Detail);
    }
    result->Data = std::move(*package);
    return result;
}

PackageContent PlainContent(ColorRef background) {
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    // Equal colours at both gradient ends give the solid background the header promises.
    content.Header.BackColor1 = background;
    content.Header.BackColor2 = background;
    content.Header.GradientKind = 1;
    content.Header.RandomColors = false;
    content.Header.RandomGradient = false;
    content.Header.RenewBackground = false;
    content.Header.Stretch = 2;
    return content;
}

ItemInput PictureItem(const Bytes& file, const std::string& extension, int stretch) {
    ItemInput item;
    item.Record.Ext = extension;
    item.Record.ItemStretch = stretch;
    item.Source = EntrySource::FromBytes(file);
    return item;
}

}  // namespace glimmer::test
