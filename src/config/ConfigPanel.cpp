/*
 * Builds the options panel, fills it from the model and the package, and answers its buttons,
 * links and keys. The constructor builds the banner area above the controls area (tabs, credit
 * link, buttons), adds the close keys and the About window, then mirrors the model into every
 * page. ShowPackage later copies the package's texts into ShownTexts, which the About window reads
 * and the Website button completes, sets which tabs and buttons show, and lays out the banner area
 * or removes it. FormCreate starts the effect preview's clock, and the show and hide events resume
 * and pause it.
 */
#include "config/ConfigPanel.h"

#include <QApplication>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <cctype>

#include "config/AboutWindow.h"
#include "config/BannerPicture.h"
#include "config/BehaviorPage.h"
#include "config/BuiltInPictures.h"
#include "config/DialogFont.h"
#include "config/DialogWidgets.h"
#include "config/EffectPreview.h"
#include "config/EffectsPage.h"
#include "config/GeneralPage.h"
#include "config/PositionPage.h"
#include "config/SoundPage.h"
#include "package/Windows1252.h"
#include "platform/Links.h"

namespace glimmer {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

ConfigPanel::ConfigPanel(OptionsModel& model, const Package& package, LinkOpener& links,
                         std::string builderPage, QWidget* parent)
    : QWidget(parent),
      Model(model),
      PackageData(package),
      Links(links),
      BuilderPage(std::move(builderPage)) {
    setObjectName(QStringLiteral("CfgBox"));
    setGeometry(QRect(QPoint(0, 0), CfgBoxSize));
    UseDialogLook();
    BuildBannerArea();
    BuildControlsArea();
    BuildCloseKeys();
    AboutWindow = new TAboutWindow(this);
    // The About window keeps pointers to ShownTexts and Links, so it shows the texts as they are
    // when it opens, including an address the Website button has completed.
    AboutWindow->Attach(&ShownTexts, &Links);
    // Runs last, once all five pages exist, so each page can show its part of the model.
    ShowModel();
}

ConfigPanel::~ConfigPanel() = default;

void ConfigPanel::UseDialogLook() {
    setAutoFillBackground(true);
    // The main window is black for the saver modes; the panel has the desktop's dialog colours,
    // set explicitly so that they are not inherited from the window.
    QPalette dialog = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText}) {
        dialog.setColor(role, dialog.color(role));
    }
    setPalette(dialog);
    setFont(DialogFont());
}

void ConfigPanel::BuildBannerArea() {
    BannerPlaceHolderPanel = new QWidget(this);
    BannerPlaceHolderPanel->setObjectName(QStringLiteral("BannerPlaceHolderPanel"));
    // The banner area spans the top BannerAreaHeight (69) pixels at full width, and the controls
    // area starts right below it.
    BannerPlaceHolderPanel->setGeometry(0, 0, CfgBoxSize.width(), BannerAreaHeight);
    PanelWebBanner = new QFrame(BannerPlaceHolderPanel);
    PanelWebBanner->setObjectName(QStringLiteral("PanelWebBanner"));
    PanelWebBanner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelWebBanner->setLineWidth(1);
    PanelWebBanner->setGeometry(18, 5, 470, 62);
    imgBanner = new ClickLabel(PanelWebBanner);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    // The label fills the frame's inside, within its one-pixel sunken border.
    imgBanner->setGeometry(PanelWebBanner->contentsRect());
    imgBanner->setAlignment(Qt::AlignCenter);
    connect(imgBanner, &ClickLabel::Clicked, this, &ConfigPanel::imgBannerClick);
}

void ConfigPanel::BuildControlsArea() {
    ConfigControlsPanel = new QWidget(this);
    ConfigControlsPanel->setObjectName(QStringLiteral("ConfigControlsPanel"));
    ConfigControlsPanel->setGeometry(0, BannerAreaHeight, CfgBoxSize.width(),
                                     CfgBoxSize.height() - BannerAreaHeight);
    BuildPages();
    BuildCredit();
    BuildButtons();
}

void ConfigPanel::BuildPages() {
    PageControl = new TabControl(QSize(70, 20), ConfigControlsPanel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(10, 7, 399, 281);
    // Each page is built inside the tab control, whose font its captions measure themselves in.
    tsGeneral = new GeneralPage(Model, PageControl);
    tsPosition = new PositionPage(Model, PageControl);
    tsEffects = new EffectsPage(Model, PageControl);
    tsSound = new SoundPage(Model, PageControl);
    tsBehavior = new BehaviorPage(Model, PageControl);
    // Tabs are added in this order, but ShowPackage and FormCreate find them by their widget
    // through indexOf, not by position.
    const std::pair<QWidget*, const char*> tabs[] = {{tsGeneral, "General"},
                                                     {tsPosition, "Position"},
                                                     {tsEffects, "Effects"},
                                                     {tsSound, "Sound"},
                                                     {tsBehavior, "Behavior"}};
    for (const auto& [page, caption] : tabs) {
        PageControl->addTab(page, QLatin1String(caption));
    }
    PageControl->setCurrentWidget(tsGeneral);
}

void ConfigPanel::BuildCredit() {
    Link = new ClickLabel(ConfigControlsPanel);
    Link->setObjectName(QStringLiteral("Link"));
    Link->setText(QStringLiteral("This screen saver was created with Glimmerbox"));
    // A credit that leads somewhere only when the build names the builder's web page.
    if (!BuilderPage.empty()) {
        Link->MakeLink();
    }
    // adjustSize runs after the text is set and possibly underlined, so the clickable area matches
    // the text as drawn.
    Link->move(12, 292);
    Link->adjustSize();
    connect(Link, &ClickLabel::Clicked, this, &ConfigPanel::LinkClick);
}

void ConfigPanel::BuildButtons() {
    // Each entry holds the address of the member to fill, so the loop creates each button straight
    // into btnAbout, btnWebsite or btnClose. All of them sit at x 418 and are 75 by 25; only their
    // tops differ.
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
    connect(btnAbout, &QPushButton::clicked, this, &ConfigPanel::btnAboutClick);
    connect(btnWebsite, &QPushButton::clicked, this, &ConfigPanel::btnWebsiteClick);
    connect(btnClose, &QPushButton::clicked, this, &ConfigPanel::btnCloseClick);
}

void ConfigPanel::BuildCloseKeys() {
    // Close is both the default and the cancel button of the dialog.
    for (const auto& [key, enter] :
         {std::pair{Qt::Key_Escape, false}, std::pair{Qt::Key_Return, true},
          std::pair{Qt::Key_Enter, true}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // The init-capture copies the flag into each lambda: Escape passes false, and Return and
        // Enter pass true.
        connect(shortcut, &QShortcut::activated, this, [this, enter = enter] { CloseKey(enter); });
    }
}

void ConfigPanel::ShowModel() {
    for (OptionPage* page : std::initializer_list<OptionPage*>{tsGeneral, tsPosition, tsEffects,
                                                               tsSound, tsBehavior}) {
        page->ShowModel();
    }
}

void ConfigPanel::ShowPackage() {
    ShowModel();
    window()->setWindowIcon(QPixmap::fromImage(ProgramIcon(32)));
    // A copy, so the Website button's completion changes only what this panel and the About window
    // show, never the package itself.
    ShownTexts = PackageData.ExtraData;
    const PackageHeader& header = PackageData.Header;
    // The Website button shows only when the package has a website text.
    btnWebsite->setVisible(!ShownTexts.Website.empty());
    const std::pair<QWidget*, bool> tabs[] = {{tsGeneral, header.HideGeneralTab},
                                              {tsPosition, header.HidePositionTab},
                                              {tsEffects, header.HideEffectsTab},
                                              {tsSound, header.HideSoundTab},
                                              {tsBehavior, header.HideBehaviorTab}};
    for (const auto& [tab, hidden] : tabs) {
        // A header flag that is true hides that tab. Each tab is looked up by its widget, so
        // hiding one does not disturb the lookup of the others.
        PageControl->setTabVisible(PageControl->indexOf(tab), !hidden);
    }
    PanelWebBanner->show();
    tsEffects->Preview().show();
    ShowBanner();
    ConfigControlsPanel->show();
}

void ConfigPanel::ShowBanner() {
    // With no banner (size zero or less), the banner area is hidden and the controls area moves to
    // the top, leaving the panel 505 by 312.
    if (PackageData.Header.BannerSize <= 0) {
        BannerPlaceHolderPanel->hide();
        ConfigControlsPanel->move(0, 0);
        const QSize shorter(CfgBoxSize.width(), CfgBoxSize.height() - BannerAreaHeight);
        resize(shorter);
        if (QWidget* dialog = window(); dialog != this) {
            // The dialog stays centred where it was placed.
            const QPoint centre = dialog->geometry().center();
            dialog->setFixedSize(shorter);
            // Worked example: a dialog centred at (640, 400) and resized to 505 by 312 gets its
            // top left at (640 − 252, 400 − 156) = (388, 244). The halves are integer divisions,
            // so they round down.
            dialog->move(centre - QPoint(shorter.width() / 2, shorter.height() / 2));
        }
        return;
    }
    BannerPlaceHolderPanel->show();
    ConfigControlsPanel->move(0, BannerAreaHeight);
    // The hand cursor appears only when the package has a banner link; imgBannerClick does nothing
    // otherwise.
    imgBanner->setCursor(PackageData.ExtraData.Bannerlink.empty() ? Qt::ArrowCursor
                                                                  : Qt::PointingHandCursor);
    const QImage banner = LoadBannerPicture(PackageData);
    // If the picture fails to load, the label keeps no pixmap, but the banner area stays shown.
    if (!banner.isNull()) {
        imgBanner->setPixmap(QPixmap::fromImage(banner));
    }
}

void ConfigPanel::FormCreate() {
    tsEffects->Preview().Start();
    const int sounds = PackageData.Header.SoundCount;
    // The Sound tab shows exactly when the package holds sounds, whatever ShowPackage set from
    // HideSoundTab, so whichever of the two calls runs later decides this tab.
    PageControl->setTabVisible(PageControl->indexOf(tsSound), sounds > 0);
    tsSound->FitPlaylist(sounds);
}

void ConfigPanel::imgBannerClick() {
    const std::string& link = PackageData.ExtraData.Bannerlink;
    if (!link.empty()) {
        // Package texts are Windows-1252 bytes and are converted to UTF-8 before being opened.
        Links.Open(Windows1252ToUtf8(link));
    }
}

void ConfigPanel::btnWebsiteClick() {
    // The completed address stays for the rest of the run: the About window shows it too.
    // An https address is complete already and is left as it is.
    std::string& website = ShownTexts.Website;
    if (!StartsWithNoCase(website, "http://") && !StartsWithNoCase(website, "https://")) {
        website = "http://" + website;
    }
    Links.Open(Windows1252ToUtf8(website));
}

void ConfigPanel::LinkClick() {
    if (BuilderPage.empty()) {
        return;
    }
    // "refid=scr" joins an existing query with "&" and starts a new one with "?": page "p?a=1"
    // opens as "p?a=1&refid=scr", and page "p" as "p?refid=scr". The builder page is opened as it
    // is, without the Windows-1252 conversion.
    const char* separator = BuilderPage.find('?') == std::string::npos ? "?" : "&";
    Links.Open(BuilderPage + separator + "refid=scr");
}

void ConfigPanel::btnAboutClick() {
    // exec shows the About window modally, so this returns only when it closes.
    AboutWindow->exec();
}

void ConfigPanel::btnCloseClick() {
    // The main window's close handler stores the options and ends the program.
    window()->close();
}

void ConfigPanel::CloseKey(bool enter) {
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    // Enter clicks another focused push button only if that button lies inside this panel. For
    // example, Return with Website focused opens the website, while Escape, or Enter with focus
    // elsewhere, clicks Close.
    if (enter && focused && focused != btnClose && isAncestorOf(focused)) {
        focused->click();
        return;
    }
    btnClose->click();
}

void ConfigPanel::showEvent(QShowEvent* event) {
    // Resume restarts the preview clock only once FormCreate has started it through Start.
    tsEffects->Preview().Resume();
    QWidget::showEvent(event);
}

void ConfigPanel::hideEvent(QHideEvent* event) {
    // A closing dialog starts no more previews while it waits for a running one to end.
    tsEffects->Preview().Pause();
    QWidget::hideEvent(event);
}

}  // namespace glimmer
