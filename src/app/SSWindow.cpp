#include "app/SSWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <cstdlib>
#include <iostream>

#include "core/Random.h"
#include "package/StoredOptions.h"
#include "package/TempFolder.h"
#include "package/Windows1252.h"

namespace glimmer {

namespace {

QString FromPackageText(const std::string& text) {
    return QString::fromStdString(Windows1252ToUtf8(text));
}

}  // namespace

TSSWindow::TSSWindow(RunContext& context) : Context(context) {
    setWindowTitle(QStringLiteral("Screen Saver"));
    setObjectName(QStringLiteral("SSWindow"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    BuildConfigurationBox();

    TScreenSaver::Events events;
    events.OnMainSaverActive = [this] { ScreenSaverMainSaverActive(); };
    events.OnPreviewActive = [this] { ScreenSaverPreviewActive(); };
    events.OnConfigBoxActive = [this] { ScreenSaverConfigBoxActive(); };
    ScreenSaver = std::make_unique<TScreenSaver>(context.Arguments, context.Host, *this,
                                                 *ConfigurationBox, std::move(events));
    ScreenSaver->Dispatch();
    if (ScreenSaver->TerminateRequested()) {
        Terminate = true;
        ExitStatus = context.Arguments.Mode == SaverMode::PasswordChange ? 0 : 1;
    }
    FormCreate();
}

TSSWindow::~TSSWindow() = default;

void TSSWindow::BuildConfigurationBox() {
    ConfigurationBox = new QWidget(this);
    ConfigurationBox->setObjectName(QStringLiteral("CfgBox"));
    ConfigurationBox->setGeometry(QRect(QPoint(0, 0), ConfigurationBoxSize));
    ConfigurationBox->setAutoFillBackground(true);
    ConfigurationBox->setPalette(QApplication::palette());
    btnClose = new QPushButton(QStringLiteral("Close"), ConfigurationBox);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(418, 263 + 69, 75, 25);
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // The Close button is both the default and the cancel button of the dialog.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return),
                                    QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, ConfigurationBox);
        connect(shortcut, &QShortcut::activated, btnClose, &QPushButton::click);
    }
}

void TSSWindow::ScreenSaverMainSaverActive() {
    SaverActive_ = true;
}

void TSSWindow::ScreenSaverPreviewActive() {
    PreviewMode_ = true;
    ScreenSaverMainSaverActive();
}

void TSSWindow::ScreenSaverConfigBoxActive() {
    ReadData(true);
}

void TSSWindow::FormCreate() {
    if (Terminate) {
        return;
    }
    if (PreviewMode_ && Context.Arguments.HostWindow) {
        FollowHostWindow(static_cast<NativeWindowId>(*Context.Arguments.HostWindow));
    } else if (SaverActive_) {
        RunRandom().SeedFromClock();
        if (!ReadData(false)) {
            return;
        }
        const auto hostWindow = Context.Arguments.HostedWindow ? Context.Arguments.HostedWindow
                                                               : Context.Host.RootWindow();
        if (ScreenSaver->Hosted() && hostWindow) {
            FollowHostWindow(*hostWindow);
        }
    }
}

bool TSSWindow::ReadData(bool configOnly) {
    auto file = PackageFile::Open(Context.PackagePath);
    if (!file) {
        ShowReadFailure(ReadError{"cannot open the package: " + file.Error()});
        return false;
    }
    auto package = ReadTrailerAndTexts(*file);
    if (!package) {
        ShowReadFailure(package.Error());
        return false;
    }
    Package_ = std::move(*package);
    auto stored = ReadStoredOptions(Context.Options, Package_);
    if (stored) {
        stored = ShowOptions(Package_.Header, Package_.ExtraData, OptionControls);
    }
    if (!stored) {
        ShowReadFailure(stored.Error());
        return false;
    }
    const QString title = FromPackageText(Package_.ExtraData.Title);
    QApplication::setApplicationDisplayName(title);
    setWindowTitle(title);
    if (!configOnly) {
        if (auto tables = ReadTables(*file, Package_); !tables) {
            ShowReadFailure(tables.Error());
            return false;
        }
        ReduceToOneRandomSound(Package_, RunRandom());
    }
    return true;
}

void TSSWindow::ShowReadFailure(const ReadError& error) {
    Context.Host.ShowCursor(true);
    const std::string_view message = error.Message();
    std::cerr << "glimmer-saver: " << error.Detail << "\n" << message << "\n";
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                        QString::fromLatin1(message.data(), static_cast<qsizetype>(message.size())),
                        QMessageBox::Ok);
        box.exec();
    }
    Terminate = true;
    ExitStatus = 1;
}

void TSSWindow::FollowHostWindow(NativeWindowId window) {
    Context.Host.WatchWindow(window, [this](std::optional<QSize> size) {
        if (!size) {
            // The host went away: the run ends as if the host had ended it.
            close();
            RemoveTempFolder();
            std::exit(0);
        }
        if (!PreviewMode_) {
            resize(*size);
        }
    });
}

void TSSWindow::FinishScreenSaver() {
    if (ScreenSaver && !ScreenSaver->PasswordAccepted()) {
        return;
    }
    close();
}

void TSSWindow::keyPressEvent(QKeyEvent* event) {
    // A stand-in for the run's exit test: any key ends a full-screen run of our own.
    if (SaverActive_ && !PreviewMode_ && !ScreenSaver->Hosted()) {
        FinishScreenSaver();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSSWindow::mousePressEvent(QMouseEvent* event) {
    if (SaverActive_ && !PreviewMode_ && !ScreenSaver->Hosted()) {
        FinishScreenSaver();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TSSWindow::closeEvent(QCloseEvent* event) {
    if (Closed) {
        event->accept();
        return;
    }
    Closed = true;
    ScreenSaver.reset();
    if (!SaverActive_ && !Terminate) {
        WriteOptions();
    }
    RemoveTempFolder();
    event->accept();
}

void TSSWindow::WriteOptions() {
    auto written = Context.Options.Write(Package_.ExtraData.Title, CollectOptions(OptionControls));
    if (!written) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(),
                              QString::fromStdString(written.Error().Detail));
    }
}

}  // namespace glimmer
