/*
 * PackageBuild runs one build at a time on a worker thread. Start writes the manifest to a
 * temporary file, fills the request's manifest path, folder, cancel flag and progress callback,
 * and starts a worker that calls BuildScreenSaver. Progress and the result are posted back to the
 * object's thread as queued calls, and End joins the worker, drops the manifest file and emits
 * Finished.
 */
#include "studio/PackageBuild.h"

#include <QDir>
#include <QTemporaryFile>

#include <sstream>

namespace glimmer::studio {

PackageBuild::PackageBuild(QObject* parent) : QObject(parent) {
    // Registered so the BuildStep in the Progress signal can pass through queued connections.
    qRegisterMetaType<pack::BuildStep>();
}

PackageBuild::~PackageBuild() {
    // Set before the join, so the worker stops at its next step rather than at the end of the
    // build.
    Cancelled = true;
    if (Worker.joinable()) {
        Worker.join();
    }
}

bool PackageBuild::Start(const QByteArray& manifestText, const QString& folder,
                         pack::BuildRequest request) {
    if (Busy) {
        return false;
    }
    // A std::thread still joinable when assigned to would end the program, so a finished worker is
    // joined first.
    if (Worker.joinable()) {
        Worker.join();
    }
    // In the temporary folder, not the project's: that may be read-only, and a crash would leave
    // the file there. Its entry names stay relative to the project's folder.
    Manifest = std::make_unique<QTemporaryFile>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("glimmer-studio-XXXXXX.json")));
    // On failure End runs at once: Finished is emitted before Start returns false.
    if (!Manifest->open() || Manifest->write(manifestText) < 0 || !Manifest->flush()) {
        End(false, tr("Cannot write the manifest to build in %1: %2")
                       .arg(QDir::tempPath(), Manifest->errorString()));
        return false;
    }
    request.Manifest = Manifest->fileName().toStdString();
    request.Folder = folder.toStdString();
    request.Cancel = &Cancelled;
    request.Progress = [this](const pack::BuildStep& step) {
        QMetaObject::invokeMethod(
            this, [this, step] { emit Progress(step); }, Qt::QueuedConnection);
    };
    // Cleared only now, so WasCancelled speaks of the last build until the next one starts.
    Cancelled = false;
    Busy = true;
    Worker = std::thread([this, request] {
        std::ostringstream summary;
        const auto built = pack::BuildScreenSaver(request, summary);
        const bool ok = built.HasValue();
        const QString message =
            QString::fromStdString(ok ? summary.str() : built.Error().Detail).trimmed();
        QMetaObject::invokeMethod(
            this, [this, ok, message] { End(ok, message); }, Qt::QueuedConnection);
    });
    return true;
}

void PackageBuild::End(bool ok, const QString& message) {
    // The queued End is posted as the worker's last step, so this join returns promptly; the
    // manifest file goes only after the worker no longer reads it.
    if (Worker.joinable()) {
        Worker.join();
    }
    Busy = false;
    Manifest.reset();
    emit Finished(ok, message);
}

}  // namespace glimmer::studio
