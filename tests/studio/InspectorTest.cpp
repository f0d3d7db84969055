// The inspector's fields for the whole saver and for captions, worked through their own widgets
// on the headless Qt platform (its screen is 800 pixels wide): each edit lands in the manifest,
// survives saving and opening, and comes out of a real build as glimmer-pack lists it. The
// background swatch is compared with the runtime's own painting of the built package, and a clip's
// tile with its real length.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <sstream>

#include "display/Background.h"
#include "glimmer-pack/Build.h"
#include "glimmer-pack/FieldValues.h"
#include "glimmer-pack/Listing.h"
#include "package/PackageReader.h"
#include "package/PackageWriter.h"
#include "package/RecordFields.h"
#include "studio/BackgroundSwatch.h"
#include "studio/Inspector.h"
#include "studio/ItemsGrid.h"
#include "studio/project/Project.h"
#include "studio/thumbnails/ThumbnailStore.h"
#include "support/MediaFiles.h"
#include "support/TestFiles.h"

namespace glimmer::studio {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

void Picture(const fs::path& path, QColor colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(Q(path)));
}

// A project of two pictures in a folder, with a stand-in runtime to build with.
class InspectorFields : public testing::Test {
protected:
    void SetUp() override {
        Picture(Dir.Path() / "a.png", Qt::red, {40, 30});
        Picture(Dir.Path() / "b.png", Qt::blue, {40, 30});
        QFile runtime(Q(Dir.Path() / "runtime"));
        ASSERT_TRUE(runtime.open(QIODevice::WriteOnly));
        runtime.write(QByteArray(4096, 'r'));
        runtime.close();
        QString error;
        ASSERT_TRUE(Owner.StartFromFolder(Q(Dir.Path()), &error)) << error.toStdString();
    }

    // Saves the project, opens the manifest again in a new project, builds it and returns the
    // package's listing (what glimmer-pack list --json prints).
    QJsonObject SaveBuildAndList(Project& reopened) {
        QString error;
        const QString manifest = Q(Dir.Path() / "manifest.json");
        EXPECT_TRUE(Owner.Save(manifest, &error)) << error.toStdString();
        EXPECT_TRUE(reopened.Open(manifest, &error)) << error.toStdString();
        pack::BuildRequest request;
        request.Manifest = manifest.toStdString();
        request.Output = (Dir.Path() / "saver").string();
        request.Runtime = (Dir.Path() / "runtime").string();
        std::ostringstream out;
        const auto built = pack::BuildScreenSaver(request, out);
        EXPECT_TRUE(built) << (built ? "" : built.Error().Detail);
        auto package = ReadPackage(request.Output, ReadScope::Everything);
        EXPECT_TRUE(package);
        return package ? pack::PackageToJson(*package) : QJsonObject();
    }

    template <typename Widget>
    Widget* Find(const QString& name) {
        auto* widget = Fields.findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << "no field " << name.toStdString();
        return widget;
    }

    test::TempDir Dir;
    Project Owner;
    Inspector Fields{Owner};
};

// A value other than the runtime's default, inside the field's range.
std::int64_t OtherThanDefault(const NumberField<PackageHeader>& field) {
    const std::int64_t initial = GetNumber(DefaultOptionsHeader(), field);
    if (pack::KindOf(field) == pack::ValueKind::Flag) {
        return initial != 0 ? 0 : 1;
    }
    if (field.IsColor()) {
        return initial == 0x563412 ? 0x123456 : 0x563412;
    }
    return initial != field.Min ? field.Min : field.Min + 1;
}

// Every option of the header an author sets has a field, shows the runtime's default, and sets a
// value that the built saver carries.
TEST_F(InspectorFields, EveryHeaderOptionIsSetThroughItsField) {
    std::map<QString, std::int64_t> expected;
    for (const auto& field : HeaderNumberFields()) {
        if (field.Owner != FieldOwner::Author) {
            continue;
        }
        const QString key = pack::Key(field.Name);
        SCOPED_TRACE(key.toStdString());
        const std::int64_t initial = GetNumber(DefaultOptionsHeader(), field);
        const std::int64_t value = OtherThanDefault(field);
        if (pack::KindOf(field) == pack::ValueKind::Flag) {
            auto* box = Find<QCheckBox>(key);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isChecked(), initial != 0) << "the default shown";
            box->click();
        } else if (field.IsColor()) {
            auto* button = Find<QPushButton>(key);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text().toStdString(),
                      pack::ColorName(static_cast<ColorRef>(initial)));
            button->click();
            auto* dialog = Fields.findChild<QColorDialog*>();
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentColor(
                QColor(QString::fromStdString(pack::ColorName(static_cast<ColorRef>(value)))));
            dialog->accept();
            delete dialog;
        } else if (auto* spin = Fields.findChild<QSpinBox*>(key)) {
            EXPECT_EQ(spin->value(), initial);
            spin->setValue(static_cast<int>(value));
            emit spin->editingFinished();
        } else {
            auto* choice = Find<QComboBox>(key);
            ASSERT_NE(choice, nullptr);
            const int low = static_cast<int>(field.Min);
            EXPECT_EQ(choice->currentIndex() + low, initial);
            emit choice->activated(static_cast<int>(value) - low);
        }
        expected[key] = value;
    }
    ASSERT_EQ(expected.size(), 26u);
    Project reopened;
    const QJsonObject header = SaveBuildAndList(reopened)["header"].toObject();
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(header[key].toInteger(), value) << key.toStdString();
        EXPECT_EQ(reopened.FieldOrDefault(Section::Header, -1, key),
                  Owner.FieldOrDefault(Section::Header, -1, key))
            << key.toStdString();
    }
    // Each edit was one step; undoing them all gives the defaults back.
    while (Owner.Undo().canUndo()) {
        Owner.Undo().undo();
    }
    EXPECT_TRUE(Find<QCheckBox>(QStringLiteral("ExitKeyboard"))->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(QStringLiteral("Mute"))->isChecked());
}

struct StyleCase {
    const char* Name;
    int Before[2];        // CaptionStyle of the two items, -1 when left out
    const char* Clicked;  // the box clicked with both items selected
    int After[2];
    Qt::CheckState Shown;  // the clicked box's state before the click
};

void PrintTo(const StyleCase& c, std::ostream* out) {
    *out << c.Name;
}

class CaptionStyle : public InspectorFields, public testing::WithParamInterface<StyleCase> {};

// A style box sets or clears its own bit on every selected item and keeps their other bits; it
// shows partly checked where they differ.
TEST_P(CaptionStyle, BoxesSetTheirBitOnEveryItem) {
    const StyleCase& c = GetParam();
    const QString key = QStringLiteral("CaptionStyle");
    for (int row = 0; row < 2; ++row) {
        if (c.Before[row] >= 0) {
            Owner.SetField(Section::Items, {row}, key, c.Before[row], {});
        }
    }
    Fields.SetSelection({0, 1});
    auto* box = Find<QCheckBox>(QString::fromLatin1(c.Clicked));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->checkState(), c.Shown);
    const int steps = Owner.Undo().count();
    box->click();
    EXPECT_EQ(Owner.Undo().count(), steps + 1) << "one undo step";
    Project reopened;
    const QJsonArray items = SaveBuildAndList(reopened)["items"].toArray();
    ASSERT_EQ(items.size(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(items[row].toObject()[key].toInt(), c.After[row]) << "item " << row;
    }
    Owner.Undo().undo();
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Owner.FieldOrDefault(Section::Items, row, key).toInt(),
                  std::max(c.Before[row], 0));
    }
}

// Bits: 1 underlined, 2 bold, 4 italic, 8 struck out.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptionStyle,
    testing::Values(StyleCase{"BoldOnPlain", {-1, -1}, "CaptionStyle2", {2, 2}, Qt::Unchecked},
                    StyleCase{"BoldKeepsItalic", {4, 0}, "CaptionStyle2", {6, 2}, Qt::Unchecked},
                    StyleCase{
                        "MixedGetsSet", {8, 0}, "CaptionStyle8", {8, 8}, Qt::PartiallyChecked},
                    StyleCase{"UnderlineCleared", {15, 1}, "CaptionStyle1", {14, 0}, Qt::Checked}),
    [](const auto& row) { return std::string(row.param.Name); });

struct EditCase {
    const char* Name;
    const char* Key;          // an item field
    QJsonValue Before[2];     // the two items' values (Undefined: unset)
    std::vector<int> Chosen;  // the selection edited
    QJsonValue Typed;         // the value put in the field (Undefined: none, the field is left)
    QJsonValue After[2];      // the items' fields afterwards
    int Steps;                // undo steps the edit makes
};

void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.Name;
}

class FieldEdits : public InspectorFields, public testing::WithParamInterface<EditCase> {};

// A field edited over one item or several sets every item that differs, each to the value typed;
// a field left as it showed writes nothing and makes no undo step.
TEST_P(FieldEdits, SetWhatDiffersAndNothingElse) {
    const EditCase& c = GetParam();
    const QString key = QString::fromLatin1(c.Key);
    // (init's starter writes an empty caption for each item: Unset removes it.)
    for (int row = 0; row < 2; ++row) {
        Owner.SetField(Section::Items, {row}, key, c.Before[row], {});
    }
    const int steps = Owner.Undo().count();
    Fields.SetSelection(c.Chosen);
    if (auto* spin = Fields.findChild<QSpinBox*>(key)) {
        if (c.Before[0] != c.Before[1] && c.Chosen.size() == 2) {
            EXPECT_TRUE(spin->text().isEmpty())
                << "the values differ, yet it shows " << spin->text().toStdString();
        }
        if (!c.Typed.isUndefined()) {
            // Typed, as a user does: over a mixed selection the field shows no value to keep.
            spin->selectAll();
            QTest::keyClicks(spin, QString::number(c.Typed.toInt()));
        }
        emit spin->editingFinished();
    } else {
        auto* edit = Find<QLineEdit>(key);
        ASSERT_NE(edit, nullptr);
        if (!c.Typed.isUndefined()) {
            edit->setText(c.Typed.toString());
        }
        emit edit->editingFinished();
    }
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Owner.Field(Section::Items, row, key), c.After[row])
            << "item " << row << ": "
            << QJsonDocument(QJsonArray{Owner.Field(Section::Items, row, key)})
                   .toJson()
                   .toStdString();
    }
    EXPECT_EQ(Owner.Undo().count(), steps + c.Steps);
}

const QJsonValue Unset(QJsonValue::Undefined);

INSTANTIATE_TEST_SUITE_P(
    Table, FieldEdits,
    testing::Values(
        EditCase{"SizeToTheFirstsValue", "CaptionSize", {20, 40}, {0, 1}, 20, {20, 20}, 1},
        EditCase{"SizeToANewValue", "CaptionSize", {20, 40}, {0, 1}, 30, {30, 30}, 1},
        EditCase{"MixedSizesLeftAlone", "CaptionSize", {20, 40}, {0, 1}, Unset, {20, 40}, 0},
        EditCase{
            "SizeLeftAtItsDefault", "CaptionSize", {Unset, Unset}, {0}, Unset, {Unset, Unset}, 0},
        EditCase{"UnsetCaptionLeftEmpty", "Caption", {Unset, "two"}, {0}, Unset, {Unset, "two"}, 0},
        EditCase{"CaptionOnBoth", "Caption", {Unset, "two"}, {0, 1}, "both", {"both", "both"}, 1},
        EditCase{"CaptionAsItWas", "Caption", {"one", "two"}, {1}, "two", {"one", "two"}, 0}),
    [](const auto& row) { return std::string(row.param.Name); });

// The swatch is the background the runtime paints for the built saver, on the same screen: the
// gradient alone, and a picture over it in each mode.
TEST_F(InspectorFields, BackgroundSwatchIsWhatTheRuntimePaints) {
    Picture(Dir.Path() / "tile.png", QColor(250, 200, 0), {300, 220});
    Owner.SetField(Section::Header, {-1}, QStringLiteral("BackColor1"), "#102040", {});
    Owner.SetField(Section::Header, {-1}, QStringLiteral("BackColor2"), "#E0F0A0", {});
    Owner.SetField(Section::Header, {-1}, QStringLiteral("GradientKind"), 3, {});
    auto* swatch = Fields.findChild<BackgroundSwatch*>();
    ASSERT_NE(swatch, nullptr);
    auto* mode = Find<QComboBox>(QStringLiteral("BackPictureMode"));
    for (int picture = -1; picture <= 2; ++picture) {
        SCOPED_TRACE(picture);
        if (picture == 0) {
            Find<QPushButton>(QStringLiteral("ChooseBackground"))->click();
            auto* dialog = Fields.findChild<QFileDialog*>();
            ASSERT_NE(dialog, nullptr);
            QSignalSpy chosen(dialog, &QFileDialog::fileSelected);
            dialog->selectFile(Q(Dir.Path() / "tile.png"));
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides its override
            ASSERT_EQ(chosen.count(), 1);
            EXPECT_EQ(Owner.Field(Section::Top, -1, QStringLiteral("background")).toString(),
                      QStringLiteral("tile.png"));
        }
        if (picture >= 0) {
            emit mode->activated(picture);
        }
        Project reopened;
        const QJsonObject listed = SaveBuildAndList(reopened);
        EXPECT_EQ(listed["header"].toObject()["BackgroundExt"].toString(),
                  picture < 0 ? QString() : QStringLiteral(".png"));
        auto package = ReadPackage((Dir.Path() / "saver").string(), ReadScope::Everything);
        ASSERT_TRUE(package);
        Background runtime;
        ASSERT_TRUE(runtime.Paint(*package, swatch->Painted().size()));
        EXPECT_EQ(swatch->Painted().size(), QGuiApplication::primaryScreen()->geometry().size());
        EXPECT_TRUE(swatch->Painted() == runtime.Bitmap()) << "the swatch differs";
    }
    // A tiled picture covers the screen; a fitted one leaves the gradient above and below.
    emit mode->activated(0);
    const QImage& painted = swatch->Painted();
    EXPECT_EQ(painted.pixel(painted.width() - 1, painted.height() - 1), QColor(250, 200, 0).rgb());
    emit mode->activated(1);
    EXPECT_NE(swatch->Painted().pixel(0, 0), QColor(250, 200, 0).rgb());
}

// The speed shows the time a transition takes on the screen (800 pixels wide here), by the
// runtime's steps for that width and its 9 ms frames.
TEST_F(InspectorFields, SpeedShowsTheTransitionsSeconds) {
    auto* speed = Find<QSpinBox>(QStringLiteral("EffectSpeed"));
    auto* seconds = Find<QLabel>(QStringLiteral("TransitionSeconds"));
    const std::vector<std::pair<int, const char*>> table = {
        {4, "1.80 s"}, {1, "7.20 s"}, {7, "0.36 s"}, {10, "0.04 s"}};
    for (const auto& [value, shown] : table) {
        speed->setValue(value);
        emit speed->editingFinished();
        EXPECT_TRUE(seconds->text().startsWith(QLatin1String(shown)))
            << value << ": " << seconds->text().toStdString();
    }
    Owner.Undo().undo();
    EXPECT_EQ(speed->value(), 7);
    EXPECT_TRUE(seconds->text().startsWith(QLatin1String("0.36 s")));
}

// A clip's tile shows its first frame with its length in the lower right corner, and says it.
TEST(ItemsGrid, AClipsTileShowsItsLength) {
    test::TempDir dir;
    test::WriteMedia(dir.File("clip.mp4"), {test::MediaKind::Mp4H264, 2.0, 320, 240, "green"});
    Picture(dir.Path() / "still.png", Qt::green, {320, 240});
    Project project;
    QString error;
    ASSERT_TRUE(project.StartFromFolder(Q(dir.Path()), &error)) << error.toStdString();
    ThumbnailStore thumbnails(Q(dir.Path() / "cache"), QSize(128, 96));
    ItemsModel model(project, thumbnails);
    ASSERT_EQ(model.rowCount(), 2);
    const auto tile = [&](int row) {
        return model.data(model.index(row), Qt::DecorationRole).value<QImage>();
    };
    tile(0);
    tile(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tile(0).pixel(64, 10) != 0 && tile(1).pixel(64, 10) != 0; }, 30'000))
        << "no thumbnails";
    const int clip = project.File(Section::Items, 0) == QLatin1String("clip.mp4") ? 0 : 1;
    EXPECT_EQ(model.data(model.index(clip), Qt::ToolTipRole).toString(),
              QStringLiteral("clip.mp4, 0:02 long"));
    EXPECT_EQ(model.data(model.index(1 - clip), Qt::ToolTipRole).toString(),
              QStringLiteral("still.png"));
    // The corner is dark on the clip, green on the picture; the middle green on both.
    const QImage clipTile = tile(clip);
    const QImage stillTile = tile(1 - clip);
    const QPoint corner(clipTile.width() - 4, clipTile.height() - 4);
    EXPECT_LT(qGreen(clipTile.pixel(corner)), 100);
    EXPECT_GT(qGreen(stillTile.pixel(corner)), 100);
    EXPECT_GT(qGreen(clipTile.pixel(clipTile.width() / 2, 10)), 100);
}

}  // namespace
}  // namespace glimmer::studio

int main(int argc, char** argv) {
    // A fixed headless screen: the swatch and the speed depend on the screen's size.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
