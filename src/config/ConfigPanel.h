// CfgBox, the options panel that the main window shows in configuration mode.
//
// The panel's state lives in an OptionsModel, which holds the rules between the controls (radio
// groups and their tags, the exit boxes' at-least-one rule, the effect check marks). The widgets
// only mirror it: a user's change goes into the model, the model applies its rule, and the
// controls are shown from the model again. So the model is always what the main window's close
// handler stores, whichever way the dialog is closed.
//
// Everything runs on the GUI thread. The panel does not own the model, the package or the link
// opener; all three belong to the main window and outlive the panel.
#pragma once

#include <QWidget>
#include <string>

#include "config/OptionsModel.h"
#include "package/PackageReader.h"

class QFrame;
class QPushButton;

namespace glimmer {

class BehaviorPage;
class EffectsPage;
class GeneralPage;
class LinkOpener;
class PositionPage;
class SoundPage;
class TAboutWindow;
class ClickLabel;
class TabControl;

// The panel as designed, and its height without the banner area.
inline constexpr QSize CfgBoxSize(505, 381);
inline constexpr int BannerAreaHeight = 69;

// The panel composes one page per tab (General, Position, Effects, Sound, Behavior), each bound
// to the model; it keeps the banner area, the credit link and the buttons beside the tabs. Its
// controls carry their designed names as object names and are not reachable otherwise.
class ConfigPanel : public QWidget {
    Q_OBJECT

public:
    // builderPage: the builder's web page, opened by the credit link with "refid=scr" added.
    ConfigPanel(OptionsModel& model, const Package& package, LinkOpener& links,
                std::string builderPage, QWidget* parent = nullptr);
    ~ConfigPanel() override;

    // Once the package's texts and the options are read: shows the options, the title, the
    // tabs, the Website button and the banner area; without a banner the window is made 69
    // pixels shorter.
    void ShowPackage();
    // The configuration part of the main window's FormCreate: the preview box starts with the
    // second picture and its clock runs; the Sound tab follows the playlist.
    void FormCreate();

    // The handlers of the controls beside the tabs.
    void imgBannerClick();
    void btnWebsiteClick();
    void LinkClick();
    void btnAboutClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The desktop's dialog colours and font, rather than the main window's.
    void UseDialogLook();
    void BuildBannerArea();
    void BuildControlsArea();
    void BuildPages();
    void BuildCredit();
    void BuildButtons();
    void BuildCloseKeys();
    void ShowModel();
    void ShowBanner();
    // Enter and Escape press Close, except that Enter presses another focused button.
    void CloseKey(bool enter);

    OptionsModel& Model;
    const Package& PackageData;
    // The package's texts as the panel and its About window show them: the Website button
    // completes the address here for the rest of the run.
    TSCVarSizeInfo ShownTexts;
    LinkOpener& Links;
    std::string BuilderPage;

    QWidget* BannerPlaceHolderPanel = nullptr;
    QFrame* PanelWebBanner = nullptr;
    ClickLabel* imgBanner = nullptr;
    QWidget* ConfigControlsPanel = nullptr;
    TabControl* PageControl = nullptr;
    GeneralPage* tsGeneral = nullptr;
    PositionPage* tsPosition = nullptr;
    EffectsPage* tsEffects = nullptr;
    SoundPage* tsSound = nullptr;
    BehaviorPage* tsBehavior = nullptr;
    ClickLabel* Link = nullptr;
    QPushButton* btnAbout = nullptr;
    QPushButton* btnWebsite = nullptr;
    QPushButton* btnClose = nullptr;
    TAboutWindow* AboutWindow = nullptr;
};

}  // namespace glimmer
