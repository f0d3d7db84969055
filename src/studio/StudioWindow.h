// The studio's main window: the items grid, the inspector, the menus, and the project they
// edit. Dialogs here are window-modal and answered through signals (no nested event loops).
#pragma once

#include <QMainWindow>

#include "studio/SoundList.h"
#include "studio/project/Project.h"

class QLabel;
class QPushButton;

namespace glimmer::studio {

class Inspector;
class ItemsModel;
class ItemsView;
class PreviewPane;
class ThumbnailStore;

class StudioWindow : public QMainWindow {
    Q_OBJECT

public:
    // makePlayer: the media player the sound list plays through.
    explicit StudioWindow(QWidget* parent = nullptr, MediaPlayerMaker makePlayer = {});
    ~StudioWindow() override;

    // Opens a manifest, or a folder (its manifest.json, else a new project of its files).
    bool OpenPath(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void MakeMenus();
    void ChooseFolder();
    void ChooseProject();
    bool Save();
    void SaveAs();
    void Build();
    void AddPaths(const QStringList& paths);
    void ShowMissingFiles();
    void ChooseMovedFolder();
    void UpdateTitle();
    void Tell(const QString& message);

    Project TheProject;
    ThumbnailStore* Thumbnails = nullptr;
    ItemsModel* Model = nullptr;
    ItemsView* Grid = nullptr;
    Inspector* Fields = nullptr;
    PreviewPane* Preview = nullptr;
    QWidget* MissingBar = nullptr;
    QLabel* MissingText = nullptr;
    bool CloseAnswered = false;  // the user chose to close despite unsaved edits
};

}  // namespace glimmer::studio
