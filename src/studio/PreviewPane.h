// The preview pane: the runtime itself plays the project, from a temporary package built by
// glimmer-pack's build and removed once the runtime has ended. The package holds only what the
// run needs, so that a preview of a big project starts at once: the pane's runs hold the items
// from the selected one on, up to a bound, and no sounds (a preview plays none); the full-screen
// run holds the items from the first on, up to a larger bound, with the sounds. "Preview" plays the
// slideshow from the selected item inside the pane, as the runtime's preview mode does in a
// settings dialog (a miniature of the monitor, with its own composition, captions, masks and
// transition engine); "Try Effect" plays the chosen effect between the selected item and the next;
// "Run Full-Screen" runs the slideshow on the screen until the user ends it as any screen saver.
// The package is built on a worker thread while the pane shows its progress; asking for another
// run cancels a build under way, and the newest request starts once the cancelled build ends.
#pragma once

#include <QJsonValue>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QProcess;
class QProgressBar;
class QPushButton;
class QTemporaryDir;

namespace glimmer::pack {
struct BuildStep;
}

namespace glimmer::studio {

class PackageBuild;
class Project;

class PreviewPane : public QWidget {
    Q_OBJECT

public:
    // selection gives the selected rows; effect the effect to try (0: none chosen).
    PreviewPane(Project& project, std::function<std::vector<int>()> selection,
                std::function<int()> effect, QWidget* parent = nullptr);
    ~PreviewPane() override;

    void Preview();
    void TryEffect();
    void RunFullScreen();
    void Stop();

    // How much of the project a run's package holds: at most Items items from the first one
    // chosen, and no more after they reach Bytes (the first is always held).
    struct Bound {
        int Items = 0;
        qint64 Bytes = 0;
    };
    static constexpr Bound PaneBound{12, qint64{256} << 20};
    static constexpr Bound FullScreenBound{60, qint64{1} << 30};

private:
    enum class Mode { InPane, FullScreen };
    struct Request {
        QByteArray Manifest;
        Mode Kind = Mode::InPane;
    };
    // The rows from first on, in the project's order and round to the row before first, up to
    // bound.
    std::vector<int> BoundedRows(int first, Bound bound) const;
    int FirstSelected() const;
    void Play(QByteArray manifest, Mode mode);
    void StartBuild();
    void ShowProgress(const pack::BuildStep& step);
    void Built(bool ok, const QString& message);

    Project& Owner;
    std::function<std::vector<int>()> Selection;
    std::function<int()> Effect;
    QWidget* Screen = nullptr;  // the runtime's host window
    QLabel* Status = nullptr;
    QProgressBar* Progress = nullptr;
    PackageBuild* Builder = nullptr;
    QTemporaryDir* Files = nullptr;  // the package being built or played
    std::optional<Request> Pending;  // the run asked for while a cancelled build ends
    QProcess* Runtime = nullptr;
    Mode Playing = Mode::InPane;
};

}  // namespace glimmer::studio
