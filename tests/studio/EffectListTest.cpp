// The studio's effect list on the X server with real input: the transition engine plays the
// effect of the row under the pointer in the box beside the rows, again while the pointer stays,
// and the selected row's once the pointer has gone; a row cleared by a key changes the saver's
// choice of effects, and the choice shown follows the manifest's value.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "config/EffectPreview.h"
#include "studio/EffectList.h"
#include "support/Process.h"

namespace glimmer::studio {
namespace {

void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    test::Run(args);
}

std::string Text(const QJsonValue& value) {
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

void MoveTo(QPoint at) {
    Xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())});
}

class EffectListTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs an X server";
        List.move(0, 0);
        List.resize(420, 320);
        List.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
        Rows = List.findChild<QListWidget*>(QStringLiteral("Effects"));
        ASSERT_NE(Rows, nullptr);
    }

    QPoint RowOf(int effect) const {
        QListWidgetItem* item = Rows->item(effect - 1);
        Rows->scrollToItem(item);
        return Rows->viewport()->mapToGlobal(Rows->visualItemRect(item).center());
    }

    // How many finished showings of effect the box has played.
    long Played(int effect) {
        const auto& shown = List.Player().FinishedPreviews;
        return std::count_if(shown.begin(), shown.end(), [effect](const TransitionReport& report) {
            return report.EffectNumber == effect;
        });
    }

    EffectList List;
    QListWidget* Rows = nullptr;
};

TEST_F(EffectListTest, PlaysTheRowUnderThePointerElseTheSelectedRow) {
    constexpr int hovered = 5, clicked = 3;
    MoveTo(RowOf(hovered));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Played(hovered) >= 2; }, 15000))
        << "the effect under the pointer did not play, or not again";
    EXPECT_EQ(List.CurrentEffect(), 0);
    const TransitionReport& first = List.Player().FinishedPreviews.front();
    EXPECT_GT(first.Frames, 1);
    EXPECT_TRUE(first.FinalPaint);

    MoveTo(RowOf(clicked));
    Xdotool({"click", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return List.CurrentEffect() == clicked; }, 5000));
    // Back over the other row, which plays again, then out of the window: the selected row
    // plays, and the other no more.
    List.Player().FinishedPreviews.clear();
    MoveTo(RowOf(hovered));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Played(hovered) >= 1; }, 15000));
    MoveTo(List.mapToGlobal(QPoint(List.width() + 200, List.height() + 100)));
    QTest::qWait(1500);
    List.Player().FinishedPreviews.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Played(clicked) >= 2; }, 15000));
    EXPECT_EQ(Played(hovered), 0);
}

TEST_F(EffectListTest, ChecksFollowTheManifestAndAKeyChangesThem) {
    int changes = 0;
    QObject::connect(&List, &EffectList::ChosenChanged, [&] { ++changes; });
    const struct {
        QJsonValue Given;
        QJsonValue Shown;
    } cases[] = {
        {QJsonValue(QJsonValue::Undefined), QStringLiteral("all")},
        {QStringLiteral("all"), QStringLiteral("all")},
        {QJsonArray{7, 2, 116}, QJsonArray{2, 7, 116}},
        {QJsonArray{}, QJsonArray{}},
    };
    for (const auto& c : cases) {
        List.SetChosen(c.Given);
        EXPECT_EQ(List.Chosen(), c.Shown) << Text(c.Given) << " shown as " << Text(List.Chosen());
    }
    EXPECT_EQ(changes, 0) << "the manifest's value is no user's change";

    List.SetChosen(QStringLiteral("all"));
    MoveTo(RowOf(4));
    Xdotool({"click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return List.CurrentEffect() == 4; }, 5000));
    Xdotool({"key", "space"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 5000));
    QJsonArray allButFour;
    for (int effect = 1; effect <= Rows->count(); ++effect) {
        if (effect != 4) {
            allButFour.append(effect);
        }
    }
    EXPECT_EQ(List.Chosen(), QJsonValue(allButFour));
}

}  // namespace
}  // namespace glimmer::studio
