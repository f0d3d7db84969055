// The options panel driven through its real widgets on a headless Qt platform: the dialog is the
// main window of a configuration run, built from a package, and what it stores when it closes
// is read back from a memory option store.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "app/SSWindow.h"
#include "config/AboutWindow.h"
#include "config/ConfigPanel.h"
#include "config/DialogFont.h"
#include "config/DialogWidgets.h"
#include "config/EffectPreview.h"
#include "display/ImageControl.h"
#include "platform/null/MemoryOptionStore.h"
#include "platform/null/RecordingLinkOpener.h"
#include "platform/null/RecordingScreenSaverHost.h"
#include "support/SamplePackage.h"

namespace glimmer {
namespace {

// The options are stored and read back under this name: Close() returns Options.Stored[Title], so
// every test that opens the dialog must leave Content.Texts.Title set to it.
constexpr const char* Title = "Panel Test";
// Effect numbers start at 1, and the effect list shows effect n on line n - 1, so this effect sits
// on list row 9.
constexpr int DoorOpen = 10;
constexpr int SlideFromLeft = 5;

// A control of the panel by its designed name: one of its two areas, or a control inside them.
// The About window is a child of the panel too, with controls of the same names (Link,
// btnClose), and is not searched.
template <typename Control>
Control& Find(QWidget& panel, const char* name) {
    // The search goes by object name and by type together, so a control with the right name but
    // another type is passed over and the search goes on.
    const QString wanted = QLatin1String(name);
    // The direct children are tried first. The About window's own Link and btnClose are its
    // children, so they are grandchildren of the panel and are never reached here.
    if (auto* control = panel.findChild<Control*>(wanted, Qt::FindDirectChildrenOnly)) {
        return *control;
    }
    // Only these two areas are searched in depth, in this order, and the first match wins.
    for (const char* area : {"BannerPlaceHolderPanel", "ConfigControlsPanel"}) {
        auto* inside = panel.findChild<QWidget*>(QLatin1String(area), Qt::FindDirectChildrenOnly);
        if (auto* control = inside ? inside->findChild<Control*>(wanted) : nullptr) {
            return *control;
        }
    }
    // A missing control throws rather than returning null. Inside a test body gtest reports the
    // exception as a failure with this message, instead of the test crashing on a null reference.
    throw std::runtime_error(std::string("the panel has no control ") + name);
}

TAboutWindow& AboutWindowOf(QWidget& panel) {
    // Unlike Find, this search is recursive, but it matches only the object name "AboutWindow"
    // with the TAboutWindow type.
    auto* about = panel.findChild<TAboutWindow*>(QStringLiteral("AboutWindow"));
    if (about == nullptr) {
        throw std::runtime_error("the panel has no About window");
    }
    return *about;
}

// Builds a real package file for each dialog and records through memory fakes what the dialog
// stores, which links it opens and what it asks of the host.
class ConfigPanelTest : public testing::Test {
protected:
    void SetUp() override {
        Content = test::SamplePackageContent();
        Content.Texts.Title = Title;
    }

    // Opens the dialog on Content, as "/c" does.
    TSSWindow& Open() {
        // The package is built from Content as it stands now, so a test changes Content before
        // each Open and the dialog sees those changes.
        auto bytes = BuildPackageBytes(Content);
        EXPECT_TRUE(bytes);
        // The counter gives each Open its own file (saver1, saver2, …), so a reopened dialog never
        // reads a file that has just been rewritten under the same name.
        const std::string path = Dir.File("saver" + std::to_string(++Opened));
        test::WriteFile(path, test::Concat(test::FakeRuntime(), *bytes));
        // "/c" is the configuration mode, which makes TSSWindow build the options panel rather
        // than a screen saver run.
        auto parsed = ParseCommandLine({"/c"});
        // The RunContext keeps references to the fixture's Host, Options and Links. These are
        // declared before Context and Window, so they outlive both.
        Context = std::make_unique<RunContext>(RunContext{*parsed, path, Host, Options, Links});
        Window = std::make_unique<TSSWindow>(*Context);
        // A configuration run that asked to end while it was being built would show nothing worth
        // testing.
        EXPECT_FALSE(Window->TerminateRequested());
        Window->show();
        return *Window;
    }

    // The panel is reached through the window's configuration box. The cast assumes that box is a
    // ConfigPanel.
    ConfigPanel& Panel() { return *qobject_cast<ConfigPanel*>(&Window->CfgBox()); }

    template <typename Control = QWidget>
    Control& Find(const char* name) {
        return glimmer::Find<Control>(Panel(), name);
    }

    QListWidget& EffectList() { return Find<QListWidget>("lbEffects"); }
    // Found by its Qt base class's type: the preview box declares no meta-object of its own.
    EffectPreview& Preview() { return Find<EffectPreview>("Panel3"); }
    TAboutWindow& About() { return AboutWindowOf(Panel()); }

    // Switching the page makes its controls visible, which widget geometry and mouse clicks need.
    void ShowTab(const char* name) {
        Find<QTabWidget>("PageControl").setCurrentWidget(&Find(name));
    }

    // Closes the dialog and returns what it stored.
    const StoredValueList& Close() {
        // Closing the window is what writes the options. Destroying it afterwards ends the run, so
        // the next Open starts fresh.
        Window->close();
        Window.reset();
        // operator[] yields an empty list when nothing was stored, and lookups in it then fail
        // through Value. The reference stays valid until Options.Stored is cleared.
        return Options.Stored[Title];
    }

    // A linear search where the first matching key wins. A missing name is a non-fatal failure
    // that returns a default StoredValue, so the test goes on and reports any further mismatches.
    static StoredValue Value(const StoredValueList& values, const std::string& name) {
        for (const auto& [key, value] : values) {
            if (key == name) {
                return value;
            }
        }
        ADD_FAILURE() << name << " not stored";
        return StoredValue();
    }

    static std::uint32_t Dword(const StoredValueList& values, const std::string& name) {
        const StoredValue value = Value(values, name);
        // A value that is not a dword becomes 0xFFFFFFFF. That matches none of the expected option
        // values, so the comparison fails visibly.
        return std::holds_alternative<std::uint32_t>(value) ? std::get<std::uint32_t>(value)
                                                            : 0xFFFFFFFFu;
    }

    // Rows are 0-based, so row i stands for effect i + 1. The order is the list's order, not the
    // order in which the effects were stored.
    std::vector<int> CheckedLines() {
        std::vector<int> lines;
        for (int i = 0; i < EffectList().count(); ++i) {
            if (EffectList().item(i)->checkState() == Qt::Checked) {
                lines.push_back(i);
            }
        }
        return lines;
    }

    // A user's click on the list line of effect.
    void ClickEffect(int effect) {
        // The Effects page must be current so the list has real geometry for visualItemRect and
        // mouseClick.
        ShowTab("tsEffects");
        QListWidget& list = EffectList();
        QListWidgetItem* item = list.item(effect - 1);
        // Scrolling first keeps the item's rectangle inside the viewport. Otherwise the click
        // could land on another line or outside the list.
        list.scrollToItem(item);
        const QRect line = list.visualItemRect(item);
        // Right of the check box, on the name.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          QPoint(line.left() + 60, line.center().y()));
    }

    bool WaitForPreviews(std::size_t count) {
        // Waits up to 10000 ms. The >= lets reports from earlier previews count, so a test asks
        // for the running total it expects.
        return QTest::qWaitFor([&] { return Preview().FinishedPreviews.size() >= count; }, 10000);
    }

    test::TempDir Dir;
    PackageContent Content;
    RecordingScreenSaverHost Host;
    MemoryOptionStore Options;
    RecordingLinkOpener Links;
    std::unique_ptr<RunContext> Context;
    // Declared last so it is destroyed first, before the context and the fakes it refers to.
    std::unique_ptr<TSSWindow> Window;
    int Opened = 0;
};

using PanelButton = const char*;

// Clicks are made in order on the Position page. Stored is the expected Stretch dword, and the
// last three fields describe what the reopened dialog shows.
struct StretchCase {
    const char* Name;
    std::vector<PanelButton> Clicks;
    std::uint32_t Stored;
    PanelButton SizeShownAgain;
    PanelButton PositionShownAgain;
    bool PositionEnabledAgain;
};

TEST_F(ConfigPanelTest, SizeAndPositionButtonsStoreTheirSum) {
    // In the first and third cases the last click picks a size that disables the position group.
    // The reopened dialog then keeps that group disabled and shows Center, whatever was clicked
    // before.
    const std::vector<StretchCase> cases = {
        {"none random, then stretch",
         {"rbSizeNone", "rbPosRandom", "rbSizeStretch"},
         1,
         "rbSizeStretch",
         "rbPosCenter",
         false},
        {"resize big random",
         {"rbSizeResizeBig", "rbPosRandom"},
         5,
         "rbSizeResizeBig",
         "rbPosRandom",
         true},
        {"resize with random still checked",
         {"rbSizeNone", "rbPosRandom", "rbSizeResize"},
         0,
         "rbSizeResize",
         "rbPosCenter",
         false},
        {"none centred", {"rbSizeNone", "rbPosCenter"}, 2, "rbSizeNone", "rbPosCenter", true},
    };
    for (const StretchCase& c : cases) {
        // Clearing makes every case start from the package's own defaults, not from what the
        // previous case stored.
        Options.Stored.clear();
        Open();
        ShowTab("tsPosition");
        for (const PanelButton button : c.Clicks) {
            Find<QRadioButton>(button).click();
        }
        // Only the resize case expects 0. It checks that the disabled group keeps showing Random,
        // the button clicked before it was disabled.
        if (c.Stored == 0) {
            // The disabled position buttons keep what they showed.
            EXPECT_TRUE(Find<QRadioButton>("rbPosRandom").isChecked()) << c.Name;
            EXPECT_FALSE(Find<QGroupBox>("gbPosition").isEnabled()) << c.Name;
        }
        // Each case is checked twice: once by the value stored on close, and once by what a second
        // Open shows from that value.
        EXPECT_EQ(Dword(Close(), "Stretch"), c.Stored) << c.Name;

        Open();
        EXPECT_TRUE(Find<QRadioButton>(c.SizeShownAgain).isChecked()) << c.Name;
        EXPECT_EQ(Find<QGroupBox>("gbPosition").isEnabled(), c.PositionEnabledAgain) << c.Name;
        if (c.PositionEnabledAgain) {
            EXPECT_TRUE(Find<QRadioButton>(c.PositionShownAgain).isChecked()) << c.Name;
        }
        Close();
    }
}

TEST_F(ConfigPanelTest, AtLeastOneExitBoxStaysChecked) {
    // All three of these exit boxes start checked and Escape does not, so Keyboard is the last box
    // left checked after the first two clicks.
    Content.Header.ExitMouseMove = Content.Header.ExitMouseButton = true;
    Content.Header.ExitKeyboard = true;
    Content.Header.ExitESC = false;
    Open();
    auto box = [this](const char* name) -> QCheckBox& { return Find<QCheckBox>(name); };
    box("cbExitMouseMove").click();
    box("cbExitMouseButton").click();
    box("cbExitKeyboard").click();  // the last one checked: undone
    EXPECT_FALSE(box("cbExitMouseMove").isChecked());
    EXPECT_FALSE(box("cbExitMouseButton").isChecked());
    EXPECT_TRUE(box("cbExitKeyboard").isChecked());
    // The reference points into Options.Stored, which the next Open does not clear. It is read
    // here, before the next Close overwrites that entry.
    const StoredValueList& first = Close();
    EXPECT_EQ(Dword(first, "ExitKeyboard"), 1u);
    EXPECT_EQ(Dword(first, "ExitMouseMove"), 0u);

    // With Escape checked first, the other three can all go.
    Open();
    box("cbExitEscape").click();
    // The reopened dialog shows what was stored, Keyboard on and the others off, so only boxes
    // still checked are clicked. A click on an unchecked box would check it.
    for (const char* name : {"cbExitMouseMove", "cbExitMouseButton", "cbExitKeyboard"}) {
        if (box(name).isChecked()) {
            box(name).click();
        }
        EXPECT_FALSE(box(name).isChecked()) << name;
    }
    const StoredValueList& second = Close();
    for (const char* name : {"ExitMouseMove", "ExitMouseButton", "ExitKeyboard"}) {
        EXPECT_EQ(Dword(second, name), 0u) << name;
    }
    EXPECT_EQ(Dword(second, "ExitESC"), 1u);
    Open();
    EXPECT_TRUE(box("cbExitEscape").isChecked());
    EXPECT_FALSE(box("cbExitKeyboard").isChecked());
    EXPECT_FALSE(box("cbExitMouseMove").isChecked());
    EXPECT_FALSE(box("cbExitMouseButton").isChecked());
}

TEST_F(ConfigPanelTest, SelectAllAndSelectNoneSetEveryCheckMark) {
    Open();
    // The stored effects come out as list rows: effects 1, 3 and 116 appear on rows 0, 2 and 115.
    EXPECT_EQ(CheckedLines(), (std::vector<int>{0, 2, 115}));  // the package has "\3\1\164"
    Find<QPushButton>("btnSelectAll").click();
    EXPECT_EQ(CheckedLines().size(), 116u);
    std::string all;
    // Each effect is stored as one byte holding its number, so the stored form of all 116 effects
    // is the bytes 1 to 116 in list order.
    for (int effect = 1; effect <= 116; ++effect) {
        all += static_cast<char>(effect);
    }
    EXPECT_EQ(Value(Close(), "Effect"), StoredValue(all));

    Open();
    EXPECT_EQ(CheckedLines().size(), 116u);
    Find<QPushButton>("btnSelectNone").click();
    EXPECT_TRUE(CheckedLines().empty());
    // A check mark set by the user afterwards is stored too.
    EffectList().item(DoorOpen - 1)->setCheckState(Qt::Checked);
    // Effect 10 alone is stored as a single byte with value 10.
    EXPECT_EQ(Value(Close(), "Effect"), StoredValue(std::string(1, static_cast<char>(DoorOpen))));
}

TEST_F(ConfigPanelTest, ControlsShowTheStoredOptionsClampedAndStoreThemBack) {
    // Each value here lies outside what the controls accept or is otherwise odd: 90 seconds,
    // display order 5, stretch 7, speed 0, a duplicated effect 3, and no exit way at all.
    Options.Stored[Title] = {{"Seconds", StoredValue(90u)},
                             {"DisplayOrder", StoredValue(5u)},
                             {"Stretch", StoredValue(7u)},
                             {"EffectSpeed", StoredValue(0u)},
                             {"Effect", StoredValue(std::string("\x03\x01\x03"))},
                             {"Loop", StoredValue(0u)},
                             {"ShuffleMelody", StoredValue(1u)},
                             {"ExitMouseMove", StoredValue(0u)},
                             {"ExitMouseButton", StoredValue(0u)},
                             {"ExitKeyboard", StoredValue(0u)},
                             {"ExitESC", StoredValue(0u)}};
    Open();
    auto button = [this](const char* name) -> QAbstractButton& {
        return Find<QAbstractButton>(name);
    };
    // 90 is shown as 60, the top of the spin box's range, and speed 0 is shown as the slider's
    // lowest value, 1.
    EXPECT_EQ(Find<QSpinBox>("edSeconds").value(), 60);
    EXPECT_TRUE(button("rbSequential").isChecked());
    EXPECT_TRUE(button("rbSizeResize").isChecked());  // 7 leaves the designed choice
    EXPECT_TRUE(button("rbPosCenter").isChecked());
    EXPECT_EQ(Find<QSlider>("tbEffectSpeed").value(), 1);
    // The duplicate 3 in "\x03\x01\x03" checks only one line, so effects 1 and 3 are shown on rows
    // 0 and 2.
    EXPECT_EQ(CheckedLines(), (std::vector<int>{0, 2}));
    EXPECT_FALSE(button("cbLoop").isChecked());
    EXPECT_TRUE(button("cbShuffle").isChecked());
    EXPECT_TRUE(button("cbExitKeyboard").isChecked());  // none stored: Keyboard switched on
    EXPECT_FALSE(button("cbExitEscape").isChecked());

    // User changes through the widgets reach the stored options.
    Find<QSpinBox>("edSeconds").setValue(12);
    Find<QSlider>("tbEffectSpeed").setValue(7);
    button("rbMixed").click();
    button("cbDesktop").click();
    button("cbMute").click();
    const StoredValueList& stored = Close();
    EXPECT_EQ(Dword(stored, "Seconds"), 12u);
    EXPECT_EQ(Dword(stored, "EffectSpeed"), 7u);
    // rbMixed is stored as 2. Stretch stays 0 because the clamped choice of 7 left Resize checked.
    EXPECT_EQ(Dword(stored, "DisplayOrder"), 2u);
    EXPECT_EQ(Dword(stored, "Stretch"), 0u);
    EXPECT_EQ(Dword(stored, "DesktopStart"), 1u);
    // The mute box starts from the package header's default, so one click stores the opposite of
    // that default.
    EXPECT_EQ(Dword(stored, "Mute"), Content.Header.Mute ? 0u : 1u);
    // The effects are stored in list order with the duplicate dropped: 1, then 3.
    EXPECT_EQ(Value(stored, "Effect"), StoredValue(std::string("\x01\x03")));
}

TEST_F(ConfigPanelTest, EveryWayOfClosingWritesTheOptions) {
    using Way = std::function<void(TSSWindow&, ConfigPanel&)>;
    const std::vector<std::pair<const char*, Way>> ways = {
        {"Close button",
         [](TSSWindow&, ConfigPanel& panel) {
             glimmer::Find<QPushButton>(panel, "btnClose").click();
         }},
        {"Escape",
         [](TSSWindow& window, ConfigPanel&) { QTest::keyClick(&window, Qt::Key_Escape); }},
        {"Enter",
         [](TSSWindow& window, ConfigPanel&) { QTest::keyClick(&window, Qt::Key_Return); }},
        {"close box", [](TSSWindow& window, ConfigPanel&) { window.close(); }},
    };
    for (const auto& [name, way] : ways) {
        Options.Stored.clear();
        // Counting writes shows that each way of closing stores exactly once, not never and not
        // twice.
        const int writes = Options.Writes;
        TSSWindow& window = Open();
        // Key clicks reach the dialog's shortcuts and default button only once the window is
        // active, so the test waits for that before the Escape or Enter case.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << name;
        Find<QSpinBox>("edSeconds").setValue(33);
        // Panel() is read after the window has opened. The way is given the panel only for the
        // Close button case.
        way(window, Panel());
        EXPECT_FALSE(window.isVisible()) << name;
        EXPECT_EQ(Options.Writes, writes + 1) << name;
        EXPECT_EQ(Dword(Options.Stored[Title], "Seconds"), 33u) << name;
        // The closed window is destroyed before the next Open, which also ends the previous run.
        Window.reset();
    }
}

TEST_F(ConfigPanelTest, EnterPressesAFocusedButtonInsteadOfClose) {
    TSSWindow& window = Open();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ShowTab("tsEffects");
    Find<QPushButton>("btnSelectAll").setFocus();
    // Return goes to the focused Select All button, which checks every line, and the dialog's
    // default Close button is not pressed.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(CheckedLines().size(), 116u);
}

// Shown lists the five tabs in page order: General, Position, Effects, Sound and Behavior.
// PlaylistHeight is the height of GroupBox1.
struct TabCase {
    const char* Name;
    bool HideGeneral, HidePosition, HideEffects, HideSound, HideBehavior;
    int Sounds;
    std::array<bool, 5> Shown;
    bool ShuffleShown;
    int PlaylistHeight;
};

TEST_F(ConfigPanelTest, TabsFollowTheHeaderFlagsAndTheSoundTabThePlaylist) {
    // The Sound tab follows the playlist, not its flag: it is shown whenever there are sounds and
    // hidden when there are none. With one sound the two shuffle options are hidden and the box
    // shrinks from 93 to 47.
    const std::vector<TabCase> cases = {
        {"none hidden, 3 sounds",
         false,
         false,
         false,
         false,
         false,
         3,
         {true, true, true, true, true},
         true,
         93},
        {"general and behavior hidden",
         true,
         false,
         false,
         false,
         true,
         3,
         {false, true, true, true, false},
         true,
         93},
        {"position and effects hidden",
         false,
         true,
         true,
         false,
         false,
         2,
         {true, false, false, true, true},
         true,
         93},
        {"sound hidden by flag but sounds exist",
         false,
         false,
         false,
         true,
         false,
         2,
         {true, true, true, true, true},
         true,
         93},
        {"no sounds",
         false,
         false,
         false,
         false,
         false,
         0,
         {true, true, true, false, true},
         true,
         93},
        {"one sound",
         false,
         false,
         false,
         false,
         false,
         1,
         {true, true, true, true, true},
         false,
         47},
    };
    for (const TabCase& c : cases) {
        // Content is rebuilt for every case, so flags and sound counts from the previous case
        // never carry over.
        Content = test::SamplePackageContent();
        Content.Texts.Title = Title;
        Content.Header.HideGeneralTab = c.HideGeneral;
        Content.Header.HidePositionTab = c.HidePosition;
        Content.Header.HideEffectsTab = c.HideEffects;
        Content.Header.HideSoundTab = c.HideSound;
        Content.Header.HideBehaviorTab = c.HideBehavior;
        // Added sounds are copies of the sample's first sound. Resizing to 0 empties the playlist.
        Content.Sounds.resize(static_cast<std::size_t>(c.Sounds), Content.Sounds.front());
        Open();
        const QTabWidget& pages = Find<QTabWidget>("PageControl");
        const char* tabs[] = {"tsGeneral", "tsPosition", "tsEffects", "tsSound", "tsBehavior"};
        for (std::size_t i = 0; i < 5; ++i) {
            // A hidden tab stays in the QTabWidget, so it is looked up by index and checked with
            // isTabVisible rather than by whether its page exists.
            EXPECT_EQ(pages.isTabVisible(pages.indexOf(&Find(tabs[i]))), c.Shown[i])
                << c.Name << ", tab " << i;
        }
        EXPECT_EQ(!Find("cbShuffle").isHidden(), c.ShuffleShown) << c.Name;
        EXPECT_EQ(!Find("cbPlayOneRandom").isHidden(), c.ShuffleShown) << c.Name;
        EXPECT_FALSE(Find("cbLoop").isHidden()) << c.Name;
        EXPECT_EQ(Find("GroupBox1").height(), c.PlaylistHeight) << c.Name;
        Close();
    }
}

// Banner holds the raw bytes of the banner file; without a value the package has no banner.
struct BannerCase {
    const char* Name;
    std::optional<test::Bytes> Banner;
    std::string Link;
    int PanelHeight;
    QSize Picture;  // empty: no picture shown
    Qt::CursorShape Cursor;
};

TEST_F(ConfigPanelTest, BannerAreaShowsTheBannerSectionAndOpensItsLink) {
    // The panel is 381 pixels tall with a banner area and 312 without it. The difference of 69 is
    // the offset of the controls area when the banner is shown.
    const std::vector<BannerCase> cases = {
        {"no banner", std::nullopt, "https://example.org/ad", 312, QSize(), Qt::ArrowCursor},
        {"picture with link", test::SmallBitmapFile(60, 20), "https://example.org/ad", 381,
         QSize(60, 20), Qt::PointingHandCursor},
        {"picture without link", test::SmallBitmapFile(60, 20), "", 381, QSize(60, 20),
         Qt::ArrowCursor},
        {"not a picture", test::PatternBytes(50, 21), "https://example.org/ad", 381, QSize(),
         Qt::PointingHandCursor},
    };
    for (const BannerCase& c : cases) {
        // Content persists across cases, so the banner from the previous case is removed first.
        Content.Banner.reset();
        if (c.Banner) {
            Content.Banner = EntrySource::FromBytes(*c.Banner);
        }
        Content.Texts.Bannerlink = c.Link;
        Links.Opened.clear();
        TSSWindow& window = Open();
        ConfigPanel& panel = Panel();
        EXPECT_EQ(panel.height(), c.PanelHeight) << c.Name;
        EXPECT_EQ(Find("BannerPlaceHolderPanel").isVisible(), c.Banner.has_value()) << c.Name;
        EXPECT_EQ(Find("ConfigControlsPanel").y(), c.Banner ? 69 : 0) << c.Name;
        // The Close button stays inside the shorter panel.
        const QPushButton& close = Find<QPushButton>("btnClose");
        // The Close button's bottom-left corner is mapped into panel coordinates. Its y must not
        // pass the panel's height, which would cut the button off in the 312-pixel panel.
        EXPECT_LE(close.mapTo(&panel, QPoint(0, close.height())).y(), panel.height()) << c.Name;
        // Without a banner there is no banner label to click, so only the window size is checked.
        if (!c.Banner) {
            EXPECT_EQ(window.size(), QSize(505, 312)) << c.Name;
            Close();
            continue;
        }
        ClickLabel& banner = Find<ClickLabel>("imgBanner");
        const QPixmap shown = banner.pixmap();
        // A banner that does not load as a picture shows no pixmap. Its label still takes the
        // pointing cursor because a link is set, and clicking it still opens that link.
        EXPECT_EQ(shown.isNull() ? QSize() : shown.size(), c.Picture) << c.Name;
        EXPECT_EQ(banner.cursor().shape(), c.Cursor) << c.Name;
        // The click opens the link only when it is non-empty. A picture without a link keeps the
        // arrow cursor and opens nothing.
        QTest::mouseClick(&banner, Qt::LeftButton);
        EXPECT_EQ(Links.Opened,
                  c.Link.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Link})
            << c.Name;
        Close();
    }
}

struct WebsiteCase {
    const char* Name;
    std::string Website;
    bool ButtonShown;
    std::string Opened;
};

TEST_F(ConfigPanelTest, WebsiteButtonCompletesTheAddressForTheRestOfTheRun) {
    const std::vector<WebsiteCase> cases = {
        {"empty", "", false, ""},
        {"bare", "www.example.org/page", true, "http://www.example.org/page"},
        {"upper-case http", "HTTP://Example.org/", true, "HTTP://Example.org/"},
        {"https", "https://example.org/", true, "https://example.org/"},
    };
    for (const WebsiteCase& c : cases) {
        Content.Texts.Website = c.Website;
        Links.Opened.clear();
        Open();
        QPushButton& website = Find<QPushButton>("btnWebsite");
        EXPECT_EQ(website.isVisible(), c.ButtonShown) << c.Name;
        if (c.ButtonShown) {
            website.click();
            EXPECT_EQ(Links.Opened, std::vector<std::string>{c.Opened}) << c.Name;
        }
        // The About window shows and opens the address as it now stands.
        TAboutWindow& about = About();
        about.show();
        EXPECT_EQ(about.Link->isVisible(), c.ButtonShown) << c.Name;
        if (c.ButtonShown) {
            EXPECT_EQ(about.Link->text().toStdString(), c.Opened) << c.Name;
            Links.Opened.clear();
            QTest::mouseClick(about.Link, Qt::LeftButton);
            EXPECT_EQ(Links.Opened, std::vector<std::string>{c.Opened}) << c.Name;
        }
        about.hide();
        Close();
    }
}

// A plain test with no fixture: the panel is built directly from a default model and an empty
// package, with the builder page passed in.
TEST(ConfigPanelCredit, IsALinkToTheBuilderPageOnlyWhenTheBuildNamesOne) {
    struct CreditCase {
        const char* BuilderPage;
        bool Link;
        std::vector<std::string> Opened;
    };
    // "refid=scr" is added with "?" to a page without a query and with "&" to one that has a
    // query. An empty page makes the credit plain text that opens nothing.
    const CreditCase cases[] = {
        {"", false, {}},
        {"https://builder.example/page", true, {"https://builder.example/page?refid=scr"}},
        {"https://builder.example/page?lang=en",
         true,
         {"https://builder.example/page?lang=en&refid=scr"}},
    };
    for (const CreditCase& c : cases) {
        SCOPED_TRACE(c.BuilderPage);
        OptionsModel model;
        Package package;
        RecordingLinkOpener links;
        ConfigPanel panel(model, package, links, c.BuilderPage);
        panel.show();
        // "Link" is found inside one of the panel's two areas. The About window's control of the
        // same name is never searched.
        ClickLabel& credit = Find<ClickLabel>(panel, "Link");
        EXPECT_EQ(credit.text(), QStringLiteral("This screen saver was created with Glimmerbox"));
        EXPECT_EQ(credit.font().underline(), c.Link);
        EXPECT_EQ(credit.cursor().shape(), c.Link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The credit is blue, underlined and shows a pointing hand only when it is a link.
        EXPECT_EQ(credit.palette().color(QPalette::WindowText) == QColor(0, 0, 255), c.Link);
        QTest::mouseClick(&credit, Qt::LeftButton);
        EXPECT_EQ(links.Opened, c.Opened);
    }
}

TEST_F(ConfigPanelTest, AboutShowsModally) {
    Open();
    bool shownModally = false;
    TAboutWindow* about = &About();
    // The About button runs a modal loop and returns only after it ends. This zero-delay timer
    // fires inside that loop, records whether About is the active modal widget, and closes it so
    // that click() returns.
    QTimer::singleShot(0, [&] {
        shownModally = about->isVisible() && QApplication::activeModalWidget() == about;
        about->btnClose->click();
    });
    Find<QPushButton>("btnAbout").click();
    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(about->Title->text(), QString::fromLatin1(Title));
    EXPECT_EQ(about->Text->text(), QStringLiteral("About text"));
}

TEST_F(ConfigPanelTest, AboutWindowKeepsDesignedTextsForEmptyFieldsAndScrollsLongText) {
    // A freshly built About window supplies the designed text to compare against.
    const TAboutWindow designed;
    Content.Texts.Title.clear();
    Content.Texts.AboutText.clear();
    Open();
    TAboutWindow& about = About();
    about.show();
    // An empty title falls back to "Screen Saver", and an empty About text keeps the designed text
    // rather than showing nothing.
    EXPECT_EQ(about.Title->text(), QStringLiteral("Screen Saver"));
    EXPECT_EQ(about.Text->text(), designed.Text->text());
    EXPECT_FALSE(about.Text->text().isEmpty());
    EXPECT_EQ(about.size(), QSize(354, 211));
    EXPECT_FALSE(about.imgIcon->pixmap().isNull());
    about.hide();
    Close();

    std::string longText;
    // Thirty repetitions of a 40-character sentence give 1200 characters. At the fixed width of
    // 170 that text wraps well past 85 pixels of height, so the scroll box gets a range.
    for (int i = 0; i < 30; ++i) {
        longText += "A line of the author's text that wraps. ";
    }
    Content.Texts.AboutText = longText;
    Open();
    TAboutWindow& scrolled = About();
    // The window is shown twice to check that a second show keeps the same layout and scroll
    // range.
    for (int showing = 0; showing < 2; ++showing) {
        scrolled.show();
        EXPECT_EQ(scrolled.Text->width(), 170);
        EXPECT_GT(scrolled.Text->height(), 85);
        EXPECT_GT(scrolled.ScrollBox1->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(scrolled.Text->text(), QString::fromStdString(longText));
        scrolled.hide();
    }
}

TEST_F(ConfigPanelTest, AboutWindowElidesALongTitleAndLinkAtTheirWidths) {
    struct ElideCase {
        const char* Name;
        std::string Title;
        std::string Website;
        bool Elided;
    };
    const std::vector<ElideCase> cases = {
        {"short", "Panel Test", "https://example.org/", false},
        {"long", "The Grand Collection of Northern Lights and Winter Harbours",
         "https://example.org/galleries/northern-lights/winter-harbours/index.html", true},
    };
    for (const ElideCase& c : cases) {
        Content.Texts.Title = c.Title;
        Content.Texts.Website = c.Website;
        Open();
        TAboutWindow& about = About();
        about.show();
        // The braced list needs one element type, so the second tuple spells out tuple<QLabel*,
        // std::string, int> and both elements share it. The widths are the limits for the title
        // and the link.
        for (const auto& [label, full, width] :
             {std::tuple{about.Title, c.Title, 281},
              std::tuple<QLabel*, std::string, int>{about.Link, c.Website, 193}}) {
            SCOPED_TRACE(testing::Message() << c.Name << ": " << full);
            const QString shown = label->text();
            EXPECT_LE(label->width(), width);
            // Everything shown lies inside the window.
            EXPECT_LE(label->geometry().right(), 345);
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(shown));
            if (c.Elided) {
                // An elided text ends in the ellipsis character U+2026. What comes before it must
                // be a prefix of the full text, and the tooltip carries the whole text.
                ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
                EXPECT_TRUE(QString::fromStdString(full).startsWith(shown.chopped(1)));
                EXPECT_EQ(label->toolTip().toStdString(), full);
            } else {
                EXPECT_EQ(shown.toStdString(), full);
                EXPECT_TRUE(label->toolTip().isEmpty());
            }
        }
        // The link opens the whole address, not what is shown.
        Links.Opened.clear();
        // The click lands at x = 5, on the visible start of the text, which is there whether or
        // not the text was elided.
        QTest::mouseClick(about.Link, Qt::LeftButton, {}, QPoint(5, about.Link->height() / 2));
        EXPECT_EQ(Links.Opened, std::vector<std::string>{c.Website}) << c.Name;
        about.hide();
        Close();
    }
}

TEST_F(ConfigPanelTest, DialogsUseTahomaAt96DotsPerInch) {
    Open();
    const QFontInfo panelFont(Find("edSeconds").font());
    EXPECT_EQ(panelFont.family(), QStringLiteral("Tahoma"));
    // At 96 dots per inch the panel font comes out at 11 pixels, and the About title at 16 pixels,
    // bold.
    EXPECT_EQ(panelFont.pixelSize(), 11);
    EXPECT_EQ(QFontInfo(About().Title->font()).pixelSize(), 16);
    EXPECT_TRUE(QFontInfo(About().Title->font()).bold());
}

TEST_F(ConfigPanelTest, ClickingDoorOpenPlaysItToTheFirstPictureAndBack) {
    Open();
    EffectPreview& preview = Preview();
    // The two pictures must differ, or the tests could not tell from the screen which end of a
    // preview was reached.
    ASSERT_NE(preview.ImgPT1, preview.ImgPT2);
    EXPECT_EQ(preview.ImgPreviewTrans->size(), QSize(119, 95));
    // Before any click, the preview box shows the second picture.
    EXPECT_EQ(preview.ImgPreviewTrans->OnScreen(), preview.ImgPT2);

    ClickEffect(DoorOpen);
    ASSERT_TRUE(WaitForPreviews(1));
    EXPECT_EQ(preview.FinishedPreviews[0].EffectNumber, DoorOpen);
    // A full run paints more than one frame, and its report marks that the last frame was painted.
    EXPECT_GT(preview.FinishedPreviews[0].Frames, 1);
    EXPECT_TRUE(preview.FinishedPreviews[0].FinalPaint);
    EXPECT_EQ(preview.ImgPreviewTrans->OnScreen(), preview.ImgPT1);

    // The second click on the same effect plays it from the first picture back to the second.
    ClickEffect(DoorOpen);
    ASSERT_TRUE(WaitForPreviews(2));
    EXPECT_EQ(preview.FinishedPreviews[1].EffectNumber, DoorOpen);
    EXPECT_EQ(preview.ImgPreviewTrans->OnScreen(), preview.ImgPT2);
    // The check marks are not touched by a preview.
    EXPECT_EQ(CheckedLines(), (std::vector<int>{0, 2, 115}));
}

TEST_F(ConfigPanelTest, ClickDuringAPreviewCutsItShortAndPlaysTheNewEffect) {
    Open();
    EffectPreview& preview = Preview();
    ClickEffect(DoorOpen);
    ASSERT_TRUE(WaitForPreviews(1));
    // The frame count of a whole run is kept so the cut-short run can be compared with it.
    const int wholeRun = preview.FinishedPreviews[0].Frames;

    ClickEffect(DoorOpen);
    // Once the box shows a frame between the two pictures, another effect is clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QImage& shown = preview.ImgPreviewTrans->OnScreen();
        return shown != preview.ImgPT1 && shown != preview.ImgPT2;
    }));
    ClickEffect(SlideFromLeft);
    // Three reports are expected: the first full run, the cut-short one and the new effect.
    ASSERT_TRUE(WaitForPreviews(3));
    const TransitionReport& cut = preview.FinishedPreviews[1];
    EXPECT_EQ(cut.EffectNumber, DoorOpen);
    // The cut-short run is reported with fewer frames than a whole run, yet it still paints its
    // last frame before the new effect begins.
    EXPECT_LT(cut.Frames, wholeRun);
    EXPECT_TRUE(cut.FinalPaint);
    EXPECT_EQ(preview.FinishedPreviews[2].EffectNumber, SlideFromLeft);
    EXPECT_EQ(preview.ImgPreviewTrans->OnScreen(), preview.ImgPT1);
}

TEST_F(ConfigPanelTest, PreviewRequestWaitsForASelectedLine) {
    Open();
    EffectPreview& preview = Preview();
    // No list line is selected yet, so the timer tick leaves the request pending and starts
    // nothing. The tick is called directly instead of waiting for the timer.
    preview.Request();
    preview.tmrPreviewTransTimer();
    EXPECT_TRUE(preview.PreviewRequested);
    EXPECT_FALSE(preview.CurrentTransition.Started());
    EffectList().setCurrentRow(DoorOpen - 1);  // selects the line, which asks again
    // With a line now selected, this tick starts the preview and clears the pending request.
    preview.tmrPreviewTransTimer();
    EXPECT_FALSE(preview.PreviewRequested);
    ASSERT_TRUE(WaitForPreviews(1));
    EXPECT_EQ(preview.FinishedPreviews[0].EffectNumber, DoorOpen);
}

}  // namespace
}  // namespace glimmer
