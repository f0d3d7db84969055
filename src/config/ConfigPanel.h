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

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace glimmer {

class LinkOpener;
class TAboutWindow;
class TClickLabel;
class TEffectPreview;

// The panel as designed, and its height without the banner area.
inline constexpr QSize CfgBoxSize(505, 381);
inline constexpr int BannerAreaHeight = 69;

class TConfigPanel : public QWidget {
    Q_OBJECT

public:
    // builderPage: the builder's web page, opened by the credit link with "refid=scr" added.
    TConfigPanel(OptionsModel& model, const Package& package, LinkOpener& links,
                 std::string builderPage, QWidget* parent = nullptr);
    ~TConfigPanel() override;

    // Once the package's texts and the options are read: shows the options, the title, the
    // tabs, the Website button and the banner area; without a banner the window is made 69
    // pixels shorter.
    void ShowPackage();
    // The configuration part of the main window's FormCreate: the preview box starts with the
    // second picture and its clock runs; the Sound tab follows the playlist.
    void FormCreate();
    // Shows the model in the controls.
    void ShowModel();

    // The controls' handlers.
    void rbSequentialClick();
    void rbSizeResizeClick();
    void rbPosCenterClick();
    void cbExitKeyboardClick(QCheckBox* box);
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void lbEffectsClick();
    void imgBannerClick();
    void btnWebsiteClick();
    void LinkClick();
    void btnAboutClick();
    void btnCloseClick();

    // The controls, by their designed names.
    QWidget* BannerPlaceHolderPanel = nullptr;
    QFrame* PanelWebBanner = nullptr;
    TClickLabel* imgBanner = nullptr;
    QWidget* ConfigControlsPanel = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* tsGeneral = nullptr;
    QWidget* tsPosition = nullptr;
    QWidget* tsEffects = nullptr;
    QWidget* tsSound = nullptr;
    QWidget* tsBehavior = nullptr;
    TClickLabel* Link = nullptr;
    QPushButton* btnAbout = nullptr;
    QPushButton* btnWebsite = nullptr;
    QPushButton* btnClose = nullptr;

    QSpinBox* edSeconds = nullptr;
    QGroupBox* gbOrder = nullptr;
    QRadioButton* rbSequential = nullptr;
    QRadioButton* rbRandom = nullptr;
    QRadioButton* rbMixed = nullptr;
    QCheckBox* cbDesktop = nullptr;

    QGroupBox* gbSize = nullptr;
    QRadioButton* rbSizeResize = nullptr;
    QRadioButton* rbSizeResizeBig = nullptr;
    QRadioButton* rbSizeStretch = nullptr;
    QRadioButton* rbSizeNone = nullptr;
    QGroupBox* gbPosition = nullptr;
    QRadioButton* rbPosCenter = nullptr;
    QRadioButton* rbPosRandom = nullptr;

    QListWidget* lbEffects = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnSelectNone = nullptr;
    TEffectPreview* Panel3 = nullptr;
    QSlider* tbEffectSpeed = nullptr;

    QCheckBox* cbMute = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* cbLoop = nullptr;
    QCheckBox* cbShuffle = nullptr;
    QCheckBox* cbPlayOneRandom = nullptr;

    QCheckBox* cbExitMouseMove = nullptr;
    QCheckBox* cbExitMouseButton = nullptr;
    QCheckBox* cbExitKeyboard = nullptr;
    QCheckBox* cbExitEscape = nullptr;

    TAboutWindow* AboutWindow = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildGeneralTab();
    void BuildPositionTab();
    void BuildEffectsTab();
    void BuildSoundTab();
    void BuildBehaviorTab();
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
};

}  // namespace glimmer
