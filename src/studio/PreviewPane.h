// The preview pane: the runtime itself plays the project, from a temporary package built by
// glimmer-pack's build and removed once the runtime has ended. "Preview" plays the slideshow from
// the selected item inside the pane, as the runtime's preview mode does in a settings dialog (a
// miniature of the monitor, with its own composition, captions, masks and transition engine);
// "Try Effect" plays the chosen effect between the selected item and the next; "Run
// Full-Screen" runs the slideshow on the screen until the user ends it as any screen saver.
#pragma once

#include <QJsonValue>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QProcess;
class QPushButton;
class QTemporaryDir;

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

private:
    enum class Mode { InPane, FullScreen };
    void Play(const QByteArray& manifest, Mode mode);
    void Built(bool ok, const QString& message);

    Project& Owner;
    std::function<std::vector<int>()> Selection;
    std::function<int()> Effect;
    QWidget* Screen = nullptr;  // the runtime's host window
    QLabel* Status = nullptr;
    PackageBuild* Builder = nullptr;
    QTemporaryDir* Files = nullptr;  // the package being built or played
    QProcess* Runtime = nullptr;
    Mode Playing = Mode::InPane;
};

}  // namespace glimmer::studio
