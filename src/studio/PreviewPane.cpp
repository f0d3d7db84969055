#include "studio/PreviewPane.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <utility>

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

// The manifest without its sounds, for a run in the pane, which plays none: a long playlist
// would only make its package slow to build.
QByteArray WithoutSounds(const QByteArray& manifest) {
    QJsonDocument document = QJsonDocument::fromJson(manifest);
    QJsonObject root = document.object();
    if (!root.contains(QStringLiteral("sounds"))) {
        return manifest;
    }
    root.remove(QStringLiteral("sounds"));
    return QJsonDocument(root).toJson();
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
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("PreviewProgress"));
    Progress->setTextVisible(false);
    Progress->hide();
    layout->addWidget(Progress);
    Status = new QLabel(this);
    Status->setWordWrap(true);
    layout->addWidget(Status);
    Builder = new PackageBuild(this);
    connect(Builder, &PackageBuild::Progress, this, &PreviewPane::ShowProgress);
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
    // The worker may still be writing into the package's folder: it stops, then the folder goes.
    delete Builder;
    delete Files;
}

int PreviewPane::FirstSelected() const {
    const std::vector<int> selected = Selection();
    return selected.empty() ? 0 : selected.front();
}

std::vector<int> PreviewPane::BoundedRows(int first, Bound bound) const {
    const int count = Owner.Count(Section::Items);
    std::vector<int> rows;
    qint64 bytes = 0;
    for (int i = 0; i < count && static_cast<int>(rows.size()) < bound.Items; ++i) {
        const int row = (first + i) % count;
        bytes += QFileInfo(Owner.AbsoluteFile(Section::Items, row)).size();
        if (!rows.empty() && bytes > bound.Bytes) {
            break;
        }
        rows.push_back(row);
    }
    return rows;
}

void PreviewPane::Preview() {
    Play(WithoutSounds(Owner.VariantText(BoundedRows(FirstSelected(), PaneBound))), Mode::InPane);
}

void PreviewPane::TryEffect() {
    const int effect = Effect();
    const int count = Owner.Count(Section::Items);
    if (effect == 0 || count < 2) {
        Status->setText(tr("Choose an effect in the list, and an item to start from."));
        return;
    }
    const int first = FirstSelected();
    Play(WithoutSounds(Owner.VariantText({first, (first + 1) % count}, QJsonArray{effect})),
         Mode::InPane);
}

void PreviewPane::RunFullScreen() {
    // The saver as it starts, from the first item; a run of a whole big project would take
    // hours to watch and minutes to pack.
    Play(Owner.VariantText(BoundedRows(0, FullScreenBound)), Mode::FullScreen);
}

void PreviewPane::Stop() {
    Pending.reset();
    if (Builder->Running()) {
        // The package's folder goes when the build has ended (Built).
        Builder->Cancel();
    } else {
        Retire(Runtime, Files);
        Runtime = nullptr;
        Files = nullptr;
    }
    Progress->hide();
    Status->clear();
    Screen->update();
}

void PreviewPane::Play(QByteArray manifest, Mode mode) {
    if (Owner.Count(Section::Items) == 0) {
        Status->setText(tr("Add some pictures or clips first."));
        return;
    }
    Stop();
    Pending = Request{std::move(manifest), mode};
    Status->setText(tr("Preparing…"));
    if (!Builder->Running()) {
        StartBuild();
    }
    // Else the cancelled build ends first, and Built starts this one.
}

void PreviewPane::StartBuild() {
    const Request request = std::move(*Pending);
    Pending.reset();
    Files = new QTemporaryDir();
    Playing = request.Kind;
    pack::BuildRequest build;
    build.Output = Files->filePath(QStringLiteral("preview")).toStdString();
    build.AllowOutside = true;
    Progress->setRange(0, 0);
    Progress->show();
    Builder->Start(request.Manifest, Owner.Folder(), build);
}

void PreviewPane::ShowProgress(const pack::BuildStep& step) {
    if (Builder->WasCancelled()) {
        return;
    }
    if (!step.Action.empty()) {
        Progress->setRange(0, static_cast<int>(step.Photos));
        Progress->setValue(static_cast<int>(step.Photo));
        Status->setText(tr("Preparing photo %1 of %2…").arg(step.Photo).arg(step.Photos));
        return;
    }
    // Counted in KiB, which a progress bar's int holds for any package.
    Progress->setRange(0, static_cast<int>(step.Bytes >> 10));
    Progress->setValue(static_cast<int>(step.Packed >> 10));
    Status->setText(tr("Preparing the preview: %1 of %2 MB")
                        .arg(step.Packed >> 20)
                        .arg(std::max<qint64>(step.Bytes >> 20, 1)));
}

void PreviewPane::Built(bool ok, const QString& message) {
    QTemporaryDir* built = std::exchange(Files, nullptr);
    if (Pending) {
        // The build was for a run asked for before the one waiting.
        delete built;
        StartBuild();
        return;
    }
    Progress->hide();
    // A build the user stopped, even one that ended before it saw the stop, plays nothing and
    // needs no word.
    if (!ok || Builder->WasCancelled()) {
        Status->setText(Builder->WasCancelled() ? QString() : message);
        delete built;
        return;
    }
    Status->clear();
    Files = built;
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
    connect(Runtime, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A runtime that never started (a temporary folder mounted noexec) sends no finished:
        // the user is told, and its package goes now.
        if (sender() != Runtime || error != QProcess::FailedToStart) {
            return;
        }
        Status->setText(tr("The preview cannot run: %1").arg(Runtime->errorString()));
        Retire(Runtime, Files);
        Runtime = nullptr;
        Files = nullptr;
    });
    Runtime->start(Files->filePath(QStringLiteral("preview")), arguments);
}

}  // namespace glimmer::studio
