// The sound list: the saver's playlist, in the order it plays. Sounds are added by dropping files
// on the list or through Add (other files dropped go where they belong, as on the grid),
// reordered by dragging or by Ctrl+Up and Ctrl+Down, removed by Delete; every change is one undo
// step of the project. Play (or Return) plays the selected sound through the runtime's own media
// player, as the saver will play it; Stop, another Play, or the end of the sound ends it.
#pragma once

#include <QListWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "studio/project/Project.h"

class QLabel;
class QPushButton;

namespace glimmer {
class MediaPlayer;
enum class MediaNotification;
}  // namespace glimmer

namespace glimmer::studio {

// Makes the media player the sound list plays through: the runtime's own, which the program's
// main chooses (platform adapters are the mains' to pick).
using MediaPlayerMaker = std::function<std::unique_ptr<MediaPlayer>()>;

// The rows of the list: turns drops and keys into requests, and changes nothing itself.
class SoundRows : public QListWidget {
    Q_OBJECT

public:
    explicit SoundRows(QWidget* parent = nullptr);

    std::vector<int> SelectedRows() const;

signals:
    void PathsDropped(const QStringList& paths);
    // The selected rows to stand before the row that is now at destination (count() for the end).
    void MoveRequested(std::vector<int> rows, int destination);
    void RemoveRequested(std::vector<int> rows);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int DropRow(const QPoint& position) const;
};

class SoundList : public QWidget {
    Q_OBJECT

public:
    // Without makePlayer the list edits the playlist but plays nothing.
    SoundList(Project& project, MediaPlayerMaker makePlayer, QWidget* parent = nullptr);
    ~SoundList() override;

    // The list itself, for a label's Alt key.
    QWidget* List() const { return Rows; }
    // The row whose sound plays, or -1.
    int PlayingRow() const;

private:
    void Fill();
    void Move(std::vector<int> rows, int destination);
    void AddFiles(const QStringList& paths);
    void ChooseFiles();
    void Play();
    void Stop();
    void Ended(MediaNotification how);
    void ShowState(const QString& text);

    Project& Owner;
    SoundRows* Rows = nullptr;
    QLabel* State = nullptr;
    QPushButton* PlayButton = nullptr;
    QPushButton* StopButton = nullptr;
    MediaPlayerMaker MakePlayer;
    std::unique_ptr<MediaPlayer> Player;  // made on the first Play
    QString Playing;                      // the absolute file of the sound that plays
};

}  // namespace glimmer::studio
