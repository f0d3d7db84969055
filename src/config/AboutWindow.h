// TAboutWindow: the screen saver's title, icon, the author's text and web address. Created at
// program start in every mode and kept hidden until the options panel asks for it; then shown
// modally, and its texts are read from the package at every showing, so a web address that the
// panel has completed with "http://" shows completed.
#pragma once

#include <QDialog>

#include "package/PackageFormat.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace glimmer {

class LinkOpener;
class ClickLabel;

class TAboutWindow : public QDialog {
    Q_OBJECT

public:
    explicit TAboutWindow(QWidget* parent = nullptr);

    // The package's texts and the desktop's link handler; both outlive the window. Without
    // them the window shows its designed texts and its link does nothing.
    void Attach(const TSCVarSizeInfo* texts, LinkOpener* links);

    QLabel* imgIcon = nullptr;
    QLabel* Title = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Text = nullptr;
    ClickLabel* Link = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void LinkClick();
    void btnCloseClick();
    // Sets the text label's caption, keeping it 170 pixels wide and as tall as its lines.
    void SetText(const QString& text);

    const TSCVarSizeInfo* Texts = nullptr;
    LinkOpener* Links = nullptr;
};

}  // namespace glimmer
