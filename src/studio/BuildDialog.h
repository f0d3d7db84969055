// "Build…": the screen saver file written by glimmer-pack's own build, on a worker thread, with a
// progress bar of the photos prepared and the bytes packed, and Cancel (a cancelled build leaves
// no file behind). Once built, "Install" registers it with the session's screen-saver host.
#pragma once

#include <QDialog>

#include "glimmer-pack/Build.h"
#include "glimmer-pack/SaverHost.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace glimmer::studio {

class PackageBuild;
class Project;

class BuildDialog : public QDialog {
    Q_OBJECT

public:
    BuildDialog(Project& project, QWidget* parent = nullptr);
    ~BuildDialog() override;

private:
    void Start();
    void Install();
    // Where the user finds the installed saver, for the session's host.
    QString WhereToFind(pack::SaverHost host) const;
    void Show(const pack::BuildStep& step);
    void Finished(bool ok, const QString& message);
    void reject() override;

    Project& Owner;
    QLineEdit* Output = nullptr;
    QComboBox* MaxSize = nullptr;
    QProgressBar* Bar = nullptr;
    QLabel* Status = nullptr;
    QPushButton* BuildButton = nullptr;
    QPushButton* InstallButton = nullptr;
    QPushButton* CloseButton = nullptr;
    PackageBuild* Builder = nullptr;
    QString Building;  // the file the build under way writes
    QString Built;     // the file the last build wrote; empty when it failed
};

}  // namespace glimmer::studio
