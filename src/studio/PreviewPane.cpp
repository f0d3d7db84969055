#include "studio/PreviewPane.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "studio/PackageBuild.h"
#include "studio/project/Project.h"

namespace glimmer::studio {

namespace {

// Ends a runtime and removes its package once it has gone: the runtime reads its package while
// it runs.
void Retire(QProcess* runtime, QTemporaryDir* files) {
    if (runtime == nullptr) {
        delete files;
        return;
    }
    QObject::connect(runtime, &QProcess::finished, runtime, [runtime, files] {
        delete files;
        runtime->deleteLater();
    });
    if (runtime->state() == QProcess::NotRunning) {
        delete files;
        runtime->deleteLater();
        return;
    }
    runtime->terminate();
}

}  // namespace

PreviewPane::PreviewPane(Project& project, std::function<std::vector<int>()> selection,
                         std::function<int()> effect, QWidget* parent)
    : QWidget(parent), Owner(project), Selection(std::move(selection)), Effect(std::move(effect)) {
    auto* layout = new QVBoxLayout(this);
    Screen = new QWidget(this);
    Screen->setObjectName(QStringLiteral("PreviewScreen"));
    // A window of its own for the runtime to play in.
    Screen->setAttribute(Qt::WA_NativeWindow);
    Screen->setMinimumSize(320, 180);
    Screen->setAutoFillBackground(true);
    QPalette palette = Screen->palette();
    palette.setColor(QPalette::Window, Qt::black);
    Screen->setPalette(palette);
    layout->addWidget(Screen, 1);
    auto* buttons = new QHBoxLayout;
    auto* preview = new QPushButton(tr("&Preview"), this);
    auto* tryEffect = new QPushButton(tr("&Try Effect"), this);
    auto* fullScreen = new QPushButton(tr("Run &Full-Screen"), this);
    auto* stop = new QPushButton(tr("St&op"), this);
    for (QPushButton* button : {preview, tryEffect, fullScreen, stop}) {
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    Status = new QLabel(this);
    Status->setWordWrap(true);
    layout->addWidget(Status);
    Builder = new PackageBuild(this);
    connect(Builder, &PackageBuild::Finished, this, &PreviewPane::Built);
    connect(preview, &QPushButton::clicked, this, &PreviewPane::Preview);
    connect(tryEffect, &QPushButton::clicked, this, &PreviewPane::TryEffect);
    connect(fullScreen, &QPushButton::clicked, this, &PreviewPane::RunFullScreen);
    connect(stop, &QPushButton::clicked, this, &PreviewPane::Stop);
}

PreviewPane::~PreviewPane() {
    if (Runtime != nullptr) {
        Runtime->disconnect(this);
        Runtime->kill();
        Runtime->waitForFinished(3000);
    }
    delete Files;
}

void PreviewPane::Preview() {
    // From the selected item on, round to the item before it.
    const int count = Owner.Count(Section::Items);
    const std::vector<int> selected = Selection();
    const int first = selected.empty() ? 0 : selected.front();
    std::vector<int> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back((first + i) % count);
    }
    Play(Owner.VariantText(rows), Mode::InPane);
}

void PreviewPane::TryEffect() {
    const int effect = Effect();
    const std::vector<int> selected = Selection();
    const int count = Owner.Count(Section::Items);
    if (effect == 0 || count < 2) {
        Status->setText(tr("Choose an effect in the list, and an item to start from."));
        return;
    }
    const int first = selected.empty() ? 0 : selected.front();
    Play(Owner.VariantText({first, (first + 1) % count}, QJsonArray{effect}), Mode::InPane);
}

void PreviewPane::RunFullScreen() {
    std::vector<int> rows;
    for (int i = 0; i < Owner.Count(Section::Items); ++i) {
        rows.push_back(i);
    }
    Play(Owner.VariantText(rows), Mode::FullScreen);
}

void PreviewPane::Stop() {
    if (Builder->Running()) {
        Builder->Cancel();
    }
    Retire(Runtime, Files);
    Runtime = nullptr;
    Files = nullptr;
    Status->clear();
    Screen->update();
}

void PreviewPane::Play(const QByteArray& manifest, Mode mode) {
    if (Owner.Count(Section::Items) == 0) {
        Status->setText(tr("Add some pictures or clips first."));
        return;
    }
    Stop();
    if (Builder->Running()) {
        return;  // the cancelled build ends first; press again then
    }
    Files = new QTemporaryDir();
    Playing = mode;
    pack::BuildRequest request;
    request.Output = Files->filePath(QStringLiteral("preview")).toStdString();
    request.AllowOutside = true;
    Status->setText(tr("Preparing…"));
    Builder->Start(manifest, Owner.Folder(), request);
}

void PreviewPane::Built(bool ok, const QString& message) {
    if (Files == nullptr) {
        return;
    }
    if (!ok) {
        Status->setText(message);
        delete Files;
        Files = nullptr;
        return;
    }
    Status->clear();
    Runtime = new QProcess(this);
    Runtime->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments =
        Playing == Mode::InPane
            ? QStringList{QStringLiteral("/p"), QString::number(Screen->winId())}
            : QStringList{QStringLiteral("/s")};
    connect(Runtime, &QProcess::finished, this, [this] {
        // A full-screen run ends when the user ends it: its package goes with it.
        if (sender() == Runtime) {
            Retire(Runtime, Files);
            Runtime = nullptr;
            Files = nullptr;
        }
    });
    Runtime->start(Files->filePath(QStringLiteral("preview")), arguments);
}

}  // namespace glimmer::studio
