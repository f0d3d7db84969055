// One run of glimmer-pack's build for the studio, on a worker thread: the project's manifest text
// is written to a temporary file, built with its entry names resolved in the project's folder,
// and removed again. Progress and the end come back as signals on the GUI thread. Destroying it
// cancels a build under way and waits for the worker, which then stops at its next step.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

#include "glimmer-pack/Build.h"

class QTemporaryFile;

namespace glimmer::studio {

class PackageBuild : public QObject {
    Q_OBJECT

public:
    explicit PackageBuild(QObject* parent = nullptr);
    ~PackageBuild() override;

    // Builds manifestText (a manifest of folder) into request.Output; request's Manifest,
    // Cancel and Progress are filled here. False, with Finished emitted, when it cannot start.
    bool Start(const QByteArray& manifestText, const QString& folder, pack::BuildRequest request);
    void Cancel() { Cancelled = true; }
    bool Running() const { return Busy; }
    // Whether the last build was asked to stop.
    bool WasCancelled() const { return Cancelled; }

signals:
    void Progress(const glimmer::pack::BuildStep& step);
    // message: the summary line, or what went wrong ("the build was cancelled").
    void Finished(bool ok, const QString& message);

private:
    void End(bool ok, const QString& message);

    std::unique_ptr<QTemporaryFile> Manifest;
    std::atomic<bool> Cancelled{false};
    std::thread Worker;
    bool Busy = false;
};

}  // namespace glimmer::studio

Q_DECLARE_METATYPE(glimmer::pack::BuildStep)
