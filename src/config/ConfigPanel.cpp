#include "config/ConfigPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <cctype>

#include "config/AboutWindow.h"
#include "config/BannerPicture.h"
#include "config/BuiltInPictures.h"
#include "config/DialogFont.h"
#include "config/DialogWidgets.h"
#include "config/EffectPreview.h"
#include "package/Windows1252.h"
#include "platform/Links.h"
#include "transitions/EffectRegistry.h"

namespace glimmer {

namespace {

constexpr int LineHeight = 17;  // check boxes, radio buttons and labels
constexpr int GroupWidth = 375;

QGroupBox* Group(QWidget* parent, const char* name, const QString& title, QRect geometry) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    group->setGeometry(geometry);
    return group;
}

template <typename Button>
Button* Choice(QWidget* parent, const char* name, const QString& caption, int top,
               int width = 340) {
    auto* button = new Button(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(16, top, width, LineHeight);
    return button;
}

QLabel* Caption(QWidget* parent, const QString& text, QPoint place) {
    auto* label = new QLabel(text, parent);
    label->move(place);
    label->adjustSize();
    return label;
}

void Show(QAbstractButton* button, bool checked) {
    const QSignalBlocker block(button);
    // Radio buttons are unchecked from code too, which an exclusive group refuses.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

TConfigPanel::TConfigPanel(OptionsModel& model, const Package& package, LinkOpener& links,
                           std::string builderPage, QWidget* parent)
    : QWidget(parent),
      Model(model),
      PackageData(package),
      Links(links),
      BuilderPage(std::move(builderPage)) {
    setObjectName(QStringLiteral("CfgBox"));
    setGeometry(QRect(QPoint(0, 0), CfgBoxSize));
    setAutoFillBackground(true);
    // The main window is black for the saver modes; the panel has the desktop's dialog colours,
    // set explicitly so that they are not inherited from the window.
    QPalette dialog = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText}) {
        dialog.setColor(role, dialog.color(role));
    }
    setPalette(dialog);
    setFont(DialogFont());

    BannerPlaceHolderPanel = new QWidget(this);
    BannerPlaceHolderPanel->setObjectName(QStringLiteral("BannerPlaceHolderPanel"));
    BannerPlaceHolderPanel->setGeometry(0, 0, CfgBoxSize.width(), BannerAreaHeight);
    PanelWebBanner = new QFrame(BannerPlaceHolderPanel);
    PanelWebBanner->setObjectName(QStringLiteral("PanelWebBanner"));
    PanelWebBanner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelWebBanner->setLineWidth(1);
    PanelWebBanner->setGeometry(18, 5, 470, 62);
    imgBanner = new TClickLabel(PanelWebBanner);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setGeometry(PanelWebBanner->contentsRect());
    imgBanner->setAlignment(Qt::AlignCenter);
    connect(imgBanner, &TClickLabel::Clicked, this, &TConfigPanel::imgBannerClick);

    ConfigControlsPanel = new QWidget(this);
    ConfigControlsPanel->setObjectName(QStringLiteral("ConfigControlsPanel"));
    ConfigControlsPanel->setGeometry(0, BannerAreaHeight, CfgBoxSize.width(),
                                     CfgBoxSize.height() - BannerAreaHeight);
    PageControl = new TPageControl(QSize(70, 20), ConfigControlsPanel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(10, 7, 399, 281);
    const std::pair<QWidget**, const char*> tabs[] = {{&tsGeneral, "General"},
                                                      {&tsPosition, "Position"},
                                                      {&tsEffects, "Effects"},
                                                      {&tsSound, "Sound"},
                                                      {&tsBehavior, "Behavior"}};
    for (const auto& [tab, caption] : tabs) {
        *tab = new QWidget;
        (*tab)->setObjectName(QStringLiteral("ts") + QLatin1String(caption));
        PageControl->addTab(*tab, QLatin1String(caption));
    }
    BuildGeneralTab();
    BuildPositionTab();
    BuildEffectsTab();
    BuildSoundTab();
    BuildBehaviorTab();
    PageControl->setCurrentWidget(tsGeneral);

    Link = new TClickLabel(ConfigControlsPanel);
    Link->setObjectName(QStringLiteral("Link"));
    Link->setText(QStringLiteral("This screen saver was created with Glimmerbox"));
    // A credit that leads somewhere only when the build names the builder's web page.
    if (!BuilderPage.empty()) {
        Link->MakeLink();
    }
    Link->move(12, 292);
    Link->adjustSize();
    connect(Link, &TClickLabel::Clicked, this, &TConfigPanel::LinkClick);

    const std::tuple<QPushButton**, const char*, const char*, int> buttons[] = {
        {&btnAbout, "btnAbout", "About...", 28},
        {&btnWebsite, "btnWebsite", "Website...", 60},
        {&btnClose, "btnClose", "Close", 263}};
    for (const auto& [button, name, caption, top] : buttons) {
        *button = new QPushButton(QLatin1String(caption), ConfigControlsPanel);
        (*button)->setObjectName(QLatin1String(name));
        (*button)->setGeometry(418, top, 75, 25);
    }
    btnClose->setDefault(true);
    connect(btnAbout, &QPushButton::clicked, this, &TConfigPanel::btnAboutClick);
    connect(btnWebsite, &QPushButton::clicked, this, &TConfigPanel::btnWebsiteClick);
    connect(btnClose, &QPushButton::clicked, this, &TConfigPanel::btnCloseClick);
    // Close is both the default and the cancel button of the dialog.
    for (const auto& [key, enter] :
         {std::pair{Qt::Key_Escape, false}, std::pair{Qt::Key_Return, true},
          std::pair{Qt::Key_Enter, true}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, enter = enter] { CloseKey(enter); });
    }

    AboutWindow = new TAboutWindow(this);
    AboutWindow->Attach(&ShownTexts, &Links);
    ShowModel();
}

TConfigPanel::~TConfigPanel() = default;

void TConfigPanel::BuildGeneralTab() {
    auto* duration =
        Group(tsGeneral, "GroupBox3", QStringLiteral("Image Duration"), {8, 8, GroupWidth, 57});
    auto* before = Caption(duration, QStringLiteral("&Display each image for"), {16, 26});
    edSeconds = new QSpinBox(duration);
    edSeconds->setObjectName(QStringLiteral("edSeconds"));
    edSeconds->setRange(1, 60);
    edSeconds->setGeometry(before->x() + before->width() + 8, 22, 49, 21);
    before->setBuddy(edSeconds);
    Caption(duration, QStringLiteral("seconds"), {edSeconds->x() + edSeconds->width() + 8, 26});
    connect(edSeconds, &QSpinBox::valueChanged, this, [this](int value) { Model.Seconds = value; });

    gbOrder = Group(tsGeneral, "gbOrder", QStringLiteral("Item Order"), {8, 72, GroupWidth, 93});
    rbSequential = Choice<QRadioButton>(gbOrder, "rbSequential", QStringLiteral("&Sequential"), 22);
    rbRandom = Choice<QRadioButton>(gbOrder, "rbRandom", QStringLiteral("&Random"), 44);
    rbMixed = Choice<QRadioButton>(gbOrder, "rbMixed", QStringLiteral("&Mixed"), 66);
    for (QRadioButton* button : {rbSequential, rbRandom, rbMixed}) {
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                rbSequentialClick();
            }
        });
    }

    auto* startup =
        Group(tsGeneral, "GroupBox2", QStringLiteral("Startup"), {8, 172, GroupWidth, 49});
    cbDesktop = Choice<QCheckBox>(startup, "cbDesktop",
                                  QStringLiteral("S&tart image painting on Desktop"), 22);
    connect(cbDesktop, &QCheckBox::toggled, this, [this](bool on) { Model.Desktop = on; });
}

void TConfigPanel::BuildPositionTab() {
    gbSize = Group(tsPosition, "gbSize", QStringLiteral("Item Size"), {8, 8, GroupWidth, 125});
    rbSizeResize =
        Choice<QRadioButton>(gbSize, "rbSizeResize", QStringLiteral("&Resize to fit screen *"), 20);
    rbSizeResizeBig = Choice<QRadioButton>(
        gbSize, "rbSizeResizeBig", QStringLiteral("Resize &only if too big to fit screen *"), 42);
    rbSizeStretch =
        Choice<QRadioButton>(gbSize, "rbSizeStretch", QStringLiteral("&Stretch to fit screen"), 64);
    rbSizeNone =
        Choice<QRadioButton>(gbSize, "rbSizeNone", QStringLiteral("&Do not change size"), 86);
    Caption(gbSize, QStringLiteral("* Maintains aspect ratio"), {16, 106});
    for (QRadioButton* button : {rbSizeResize, rbSizeResizeBig, rbSizeStretch, rbSizeNone}) {
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                rbSizeResizeClick();
            }
        });
    }

    gbPosition =
        Group(tsPosition, "gbPosition", QStringLiteral("Item Position"), {8, 140, GroupWidth, 69});
    rbPosCenter = Choice<QRadioButton>(gbPosition, "rbPosCenter", QStringLiteral("&Center"), 20);
    rbPosRandom =
        Choice<QRadioButton>(gbPosition, "rbPosRandom", QStringLiteral("R&andom position"), 42);
    for (QRadioButton* button : {rbPosCenter, rbPosRandom}) {
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                rbPosCenterClick();
            }
        });
    }
}

void TConfigPanel::BuildEffectsTab() {
    auto* selection =
        Group(tsEffects, "GroupBox9", QStringLiteral("Selection"), {8, 4, GroupWidth, 174});
    lbEffects = new QListWidget(selection);
    lbEffects->setObjectName(QStringLiteral("lbEffects"));
    lbEffects->setGeometry(10, 18, 220, 148);
    lbEffects->setUniformItemSizes(true);
    lbEffects->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const EffectInfo& effect : Effects()) {
        auto* item = new QListWidgetItem(
            QString::fromLatin1(effect.Name.data(), static_cast<qsizetype>(effect.Name.size())),
            lbEffects);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, 16));
    }
    connect(lbEffects, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = lbEffects->row(item);
        if (row >= 0 && row < EffectCount) {
            Model.Effects[static_cast<std::size_t>(row)] = item->checkState() == Qt::Checked;
        }
    });
    // A click on a line, or the selected line moved with the keyboard.
    connect(lbEffects, &QListWidget::clicked, this, [this] { lbEffectsClick(); });
    connect(lbEffects, &QListWidget::itemSelectionChanged, this, [this] { lbEffectsClick(); });

    Panel3 = new TEffectPreview(
        [this] {
            const QList<QListWidgetItem*> selected = lbEffects->selectedItems();
            return selected.isEmpty() ? 0 : lbEffects->row(selected.front()) + 1;
        },
        selection);
    Panel3->move(242, 18);
    btnSelectAll = new QPushButton(QStringLiteral("Select All"), selection);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectAll->setGeometry(242, 122, 121, 21);
    btnSelectNone = new QPushButton(QStringLiteral("Select None"), selection);
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    btnSelectNone->setGeometry(242, 145, 121, 21);
    connect(btnSelectAll, &QPushButton::clicked, this, &TConfigPanel::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &TConfigPanel::btnSelectNoneClick);

    auto* speed = Group(tsEffects, "GroupBox6", QStringLiteral("Speed"), {8, 184, GroupWidth, 57});
    auto* smooth = Caption(speed, QStringLiteral("Smooth"), {16, 26});
    tbEffectSpeed = new QSlider(Qt::Horizontal, speed);
    tbEffectSpeed->setObjectName(QStringLiteral("tbEffectSpeed"));
    tbEffectSpeed->setRange(1, 10);
    tbEffectSpeed->setPageStep(1);
    tbEffectSpeed->setTickPosition(QSlider::TicksBelow);
    tbEffectSpeed->setTickInterval(1);
    tbEffectSpeed->setGeometry(smooth->x() + smooth->width() + 8, 18, 250, 30);
    Caption(speed, QStringLiteral("Fast"), {tbEffectSpeed->x() + tbEffectSpeed->width() + 8, 26});
    connect(tbEffectSpeed, &QSlider::valueChanged, this,
            [this](int value) { Model.EffectSpeed = value; });
}

void TConfigPanel::BuildSoundTab() {
    auto* general = Group(tsSound, "GroupBox10", QStringLiteral("General"), {8, 8, GroupWidth, 49});
    cbMute = Choice<QCheckBox>(general, "cbMute", QStringLiteral("&Mute sounds"), 22);
    GroupBox1 = Group(tsSound, "GroupBox1", QStringLiteral("Playlist"), {8, 64, GroupWidth, 93});
    cbLoop = Choice<QCheckBox>(GroupBox1, "cbLoop", QStringLiteral("&Repeat playlist"), 20);
    cbShuffle = Choice<QCheckBox>(GroupBox1, "cbShuffle",
                                  QStringLiteral("&Shuffle playlist item order"), 42);
    cbPlayOneRandom =
        Choice<QCheckBox>(GroupBox1, "cbPlayOneRandom",
                          QStringLiteral("S&elect and play just one random playlist item"), 64);
    const std::pair<QCheckBox*, bool OptionsModel::*> boxes[] = {
        {cbMute, &OptionsModel::Mute},
        {cbLoop, &OptionsModel::Loop},
        {cbShuffle, &OptionsModel::Shuffle},
        {cbPlayOneRandom, &OptionsModel::PlayOneRandom}};
    for (const auto& [box, field] : boxes) {
        connect(box, &QCheckBox::toggled, this,
                [this, field = field](bool on) { Model.*field = on; });
    }
}

void TConfigPanel::BuildBehaviorTab() {
    auto* exits =
        Group(tsBehavior, "GroupBox12", QStringLiteral("Exit Conditions"), {8, 8, GroupWidth, 113});
    cbExitMouseMove =
        Choice<QCheckBox>(exits, "cbExitMouseMove", QStringLiteral("&Mouse Move"), 20);
    cbExitMouseButton =
        Choice<QCheckBox>(exits, "cbExitMouseButton", QStringLiteral("Mouse &Button Click"), 42);
    cbExitKeyboard =
        Choice<QCheckBox>(exits, "cbExitKeyboard", QStringLiteral("&Keyboard Button"), 64);
    cbExitEscape = Choice<QCheckBox>(exits, "cbExitEscape", QStringLiteral("&ESC Button"), 86);
    for (QCheckBox* box : {cbExitMouseMove, cbExitMouseButton, cbExitKeyboard, cbExitEscape}) {
        connect(box, &QCheckBox::clicked, this, [this, box] { cbExitKeyboardClick(box); });
    }
}

void TConfigPanel::ShowModel() {
    {
        const QSignalBlocker block(edSeconds);
        edSeconds->setValue(Model.Seconds);
    }
    Show(rbSequential, Model.Order == OrderButton::Sequential);
    Show(rbRandom, Model.Order == OrderButton::Random);
    Show(rbMixed, Model.Order == OrderButton::Mixed);
    Show(cbDesktop, Model.Desktop);
    Show(rbSizeResize, Model.Size == SizeButton::Resize);
    Show(rbSizeResizeBig, Model.Size == SizeButton::ResizeBig);
    Show(rbSizeStretch, Model.Size == SizeButton::Stretch);
    Show(rbSizeNone, Model.Size == SizeButton::None);
    Show(rbPosCenter, Model.Position == PositionButton::Center);
    Show(rbPosRandom, Model.Position == PositionButton::Random);
    gbPosition->setEnabled(Model.PositionEnabled);
    {
        const QSignalBlocker block(tbEffectSpeed);
        tbEffectSpeed->setValue(Model.EffectSpeed);
    }
    {
        const QSignalBlocker block(lbEffects);
        for (int i = 0; i < EffectCount; ++i) {
            lbEffects->item(i)->setCheckState(
                Model.Effects[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
        }
    }
    Show(cbLoop, Model.Loop);
    Show(cbShuffle, Model.Shuffle);
    Show(cbMute, Model.Mute);
    Show(cbPlayOneRandom, Model.PlayOneRandom);
    Show(cbExitMouseMove, Model.ExitMouseMove);
    Show(cbExitMouseButton, Model.ExitMouseButton);
    Show(cbExitKeyboard, Model.ExitKeyboard);
    Show(cbExitEscape, Model.ExitEscape);
}

void TConfigPanel::ShowPackage() {
    ShowModel();
    window()->setWindowIcon(QPixmap::fromImage(ProgramIcon(32)));
    ShownTexts = PackageData.ExtraData;
    const PackageHeader& header = PackageData.Header;
    btnWebsite->setVisible(!ShownTexts.Website.empty());
    const std::pair<QWidget*, bool> tabs[] = {{tsGeneral, header.HideGeneralTab},
                                              {tsPosition, header.HidePositionTab},
                                              {tsEffects, header.HideEffectsTab},
                                              {tsSound, header.HideSoundTab},
                                              {tsBehavior, header.HideBehaviorTab}};
    for (const auto& [tab, hidden] : tabs) {
        PageControl->setTabVisible(PageControl->indexOf(tab), !hidden);
    }
    PanelWebBanner->show();
    Panel3->show();
    ShowBanner();
    ConfigControlsPanel->show();
}

void TConfigPanel::ShowBanner() {
    if (PackageData.Header.BannerSize <= 0) {
        BannerPlaceHolderPanel->hide();
        ConfigControlsPanel->move(0, 0);
        const QSize shorter(CfgBoxSize.width(), CfgBoxSize.height() - BannerAreaHeight);
        resize(shorter);
        if (QWidget* dialog = window(); dialog != this) {
            // The dialog stays centred where it was placed.
            const QPoint centre = dialog->geometry().center();
            dialog->setFixedSize(shorter);
            dialog->move(centre - QPoint(shorter.width() / 2, shorter.height() / 2));
        }
        return;
    }
    BannerPlaceHolderPanel->show();
    ConfigControlsPanel->move(0, BannerAreaHeight);
    imgBanner->setCursor(PackageData.ExtraData.Bannerlink.empty() ? Qt::ArrowCursor
                                                                  : Qt::PointingHandCursor);
    const QImage banner = LoadBannerPicture(PackageData);
    if (!banner.isNull()) {
        imgBanner->setPixmap(QPixmap::fromImage(banner));
    }
}

void TConfigPanel::FormCreate() {
    Panel3->Start();
    const int sounds = PackageData.Header.SoundCount;
    PageControl->setTabVisible(PageControl->indexOf(tsSound), sounds > 0);
    if (sounds == 1) {
        cbShuffle->hide();
        cbPlayOneRandom->hide();
        GroupBox1->resize(GroupBox1->width(), cbLoop->y() + cbLoop->height() + 10);
    }
}

void TConfigPanel::rbSequentialClick() {
    Model.Order = rbRandom->isChecked()       ? OrderButton::Random
                  : rbMixed->isChecked()      ? OrderButton::Mixed
                  : rbSequential->isChecked() ? OrderButton::Sequential
                                              : OrderButton::None;
    Model.OrderClicked();
}

void TConfigPanel::rbSizeResizeClick() {
    Model.Size = rbSizeStretch->isChecked()     ? SizeButton::Stretch
                 : rbSizeNone->isChecked()      ? SizeButton::None
                 : rbSizeResizeBig->isChecked() ? SizeButton::ResizeBig
                                                : SizeButton::Resize;
    Model.SizeClicked();
    // The position buttons keep their checked state while disabled.
    gbPosition->setEnabled(Model.PositionEnabled);
}

void TConfigPanel::rbPosCenterClick() {
    Model.Position = rbPosRandom->isChecked() ? PositionButton::Random : PositionButton::Center;
    Model.PositionClicked();
}

void TConfigPanel::cbExitKeyboardClick(QCheckBox* box) {
    const ExitBox which = box == cbExitMouseMove     ? ExitBox::MouseMove
                          : box == cbExitMouseButton ? ExitBox::MouseButton
                          : box == cbExitKeyboard    ? ExitBox::Keyboard
                                                     : ExitBox::Escape;
    Model.Exit(which) = box->isChecked();
    Model.ExitBoxClicked(which);
    Show(box, Model.Exit(which));
}

void TConfigPanel::btnSelectAllClick() {
    Model.SelectAllEffects();
    ShowModel();
}

void TConfigPanel::btnSelectNoneClick() {
    Model.SelectNoEffects();
    ShowModel();
}

void TConfigPanel::lbEffectsClick() {
    Panel3->Request();
}

void TConfigPanel::imgBannerClick() {
    const std::string& link = PackageData.ExtraData.Bannerlink;
    if (!link.empty()) {
        Links.Open(Windows1252ToUtf8(link));
    }
}

void TConfigPanel::btnWebsiteClick() {
    // The completed address stays for the rest of the run: the About window shows it too.
    // An https address is complete already and is left as it is.
    std::string& website = ShownTexts.Website;
    if (!StartsWithNoCase(website, "http://") && !StartsWithNoCase(website, "https://")) {
        website = "http://" + website;
    }
    Links.Open(Windows1252ToUtf8(website));
}

void TConfigPanel::LinkClick() {
    if (BuilderPage.empty()) {
        return;
    }
    const char* separator = BuilderPage.find('?') == std::string::npos ? "?" : "&";
    Links.Open(BuilderPage + separator + "refid=scr");
}

void TConfigPanel::btnAboutClick() {
    AboutWindow->exec();
}

void TConfigPanel::btnCloseClick() {
    // The main window's close handler stores the options and ends the program.
    window()->close();
}

void TConfigPanel::CloseKey(bool enter) {
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (enter && focused && focused != btnClose && isAncestorOf(focused)) {
        focused->click();
        return;
    }
    btnClose->click();
}

void TConfigPanel::showEvent(QShowEvent* event) {
    Panel3->Resume();
    QWidget::showEvent(event);
}

void TConfigPanel::hideEvent(QHideEvent* event) {
    // A closing dialog starts no more previews while it waits for a running one to end.
    Panel3->Pause();
    QWidget::hideEvent(event);
}

}  // namespace glimmer
