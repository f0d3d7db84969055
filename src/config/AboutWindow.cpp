/*
 * Builds a fixed-size dialog and lays out its icon, title, scrolling text, link, bevel and Close
 * button at fixed pixel places, each with its designed caption. At every showing FormShow first
 * centres the dialog on the primary screen, then, if Attach has given package texts, replaces
 * whichever captions the package fills in. A click on the link goes through LinkClick to the
 * attached link opener, and the Close button closes the dialog.
 */
#include "config/AboutWindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include "config/BuiltInPictures.h"
#include "config/DialogFont.h"
#include "config/DialogWidgets.h"
#include "package/Windows1252.h"
#include "platform/Links.h"

namespace glimmer {

namespace {

constexpr QSize ClientSize(354, 211);
constexpr int TextWidth = 170;
// The title may reach the right edge of the text box below it; the link is at most 193 wide.
constexpr int TitleWidth = 281;
constexpr int LinkWidth = 193;

// Converts the Windows-1252 package text to UTF-8, then turns each CRLF pair into a single
// newline.
QString FromPackageText(const std::string& text) {
    QString converted = QString::fromStdString(Windows1252ToUtf8(text));
    converted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return converted;
}

}  // namespace

TAboutWindow::TAboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    setFixedSize(ClientSize);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(16, 16, 32, 32);

    Title = new QLabel(QStringLiteral("Screen Saver"), this);
    Title->setObjectName(QStringLiteral("Title"));
    Title->setTextFormat(Qt::PlainText);
    Title->setFont(DialogFont(16, true));
    Title->move(64, 16);
    // The designed title also passes through SetElidedText, so it gets the same width limit as a
    // title from the package.
    SetElidedText(Title, Title->text(), TitleWidth);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setGeometry(64, 48, 281, 85);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Because the label is not resized, the fixed size from SetText sets the scroll range: a text
    // taller than the 85-pixel box scrolls vertically, and a 170-pixel label never needs a
    // horizontal bar.
    ScrollBox1->setWidgetResizable(false);
    Text = new QLabel;
    Text->setObjectName(QStringLiteral("Text"));
    Text->setTextFormat(Qt::PlainText);
    Text->setWordWrap(true);
    Text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1->setWidget(Text);
    SetText(QStringLiteral("Version 1.0\nCopyright \u00A9 the author of this screen saver"));

    Link = new ClickLabel(this);
    Link->setObjectName(QStringLiteral("Link"));
    Link->MakeLink();
    Link->move(64, 136);
    SetElidedText(Link, QStringLiteral("http://www.example.com/"), LinkWidth);
    connect(Link, &ClickLabel::Clicked, this, &TAboutWindow::LinkClick);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    // The bevel is a line at the top of its 337 by 10 area: a sunken line two pixels high.
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 164, 337, 2);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(264, 176, 82, 25);
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &TAboutWindow::btnCloseClick);

    // Runs after the widgets exist, because it sets imgIcon's picture.
    FormCreate();
}

void TAboutWindow::Attach(const TSCVarSizeInfo* texts, LinkOpener* links) {
    Texts = texts;
    Links = links;
}

void TAboutWindow::FormCreate() {
    const QPixmap icon = QPixmap::fromImage(ProgramIcon(32));
    imgIcon->setPixmap(icon);
    imgIcon->resize(icon.size());
    setWindowIcon(icon);
}

void TAboutWindow::showEvent(QShowEvent* event) {
    // Runs before the base handler, so the position and the package texts are in place when the
    // dialog appears.
    FormShow();
    QDialog::showEvent(event);
}

void TAboutWindow::FormShow() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // For example, with a 1920 by 1040 available area at the origin the centres are (959, 519)
        // and (176, 105), so the dialog moves to (783, 414).
        move(screen->availableGeometry().center() - rect().center());
    }
    // Without Attach the dialog is still centred but keeps its designed captions.
    if (!Texts) {
        return;
    }
    // Empty texts leave the designed (or previously shown) captions in place.
    if (!Texts->Title.empty()) {
        SetElidedText(Title, FromPackageText(Texts->Title), TitleWidth);
    }
    if (!Texts->AboutText.empty()) {
        SetText(FromPackageText(Texts->AboutText));
    }
    // Unlike the title and the text, the link is hidden when the website is empty, rather than
    // keeping an earlier caption.
    if (!Texts->Website.empty()) {
        SetElidedText(Link, FromPackageText(Texts->Website), LinkWidth);
        Link->show();
    } else {
        Link->hide();
    }
}

void TAboutWindow::SetText(const QString& text) {
    Text->setText(text);
    Text->setFixedWidth(TextWidth);
    // The height comes from the wrapped layout at the fixed width, so the label is exactly as tall
    // as its lines.
    Text->setFixedHeight(Text->heightForWidth(TextWidth));
}

void TAboutWindow::LinkClick() {
    // The address as it stands; the link handler opens only web addresses.
    if (Texts && Links && !Texts->Website.empty()) {
        Links->Open(Windows1252ToUtf8(Texts->Website));
    }
}

void TAboutWindow::btnCloseClick() {
    close();
}

}  // namespace glimmer
