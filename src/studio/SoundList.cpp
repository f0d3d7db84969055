/*
 * Shows the project's sound section as a list and routes every edit back to the project. SoundRows
 * turns drags, drops and keys into signals carrying row numbers. SoundList passes those to
 * Project, whose EntriesChanged and FieldChanged for the sound section rebuild all rows through
 * Fill. Playback goes through one MediaPlayer made on first use. Playing holds the absolute file
 * of the sound in play; Fill marks it with a triangle, and Play, Stop, Ended and the open callback
 * set or clear it together with the Stop button's state.
 */
#include "studio/SoundList.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/MediaPlayer.h"

namespace glimmer::studio {

// Extended selection lets several rows move or go at once. MoveAction as the default makes a drag
// inside the list a move, which dropEvent then answers itself.
SoundRows::SoundRows(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("Sounds"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// In this single-column list, selectedIndexes gives one index per selected row, in selection order
// rather than list order. Sorting puts them ascending, so front() is the topmost row and back()
// the bottommost, as keyPressEvent relies on.
std::vector<int> SoundRows::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Drags from this list and drags carrying URLs, such as files from a file manager, are accepted
// whatever their action, so file drops reach dropEvent; anything else gets the list's default
// handling.
void SoundRows::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this || event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragEnterEvent(event);
}

// Must agree with dragEnterEvent, or the drag would be refused while it moves over rows.
void SoundRows::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == this || event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragMoveEvent(event);
}

// Chooses the row the drop lands before: the upper half of a row means before it, the lower half
// means after it, and empty space below the rows means the end. For row 2 spanning y 40 to 60, a
// drop at y 45 gives 2 and a drop at y 55 gives 3.
int SoundRows::DropRow(const QPoint& position) const {
    const QModelIndex target = indexAt(position);
    if (!target.isValid()) {
        return count();
    }
    return position.y() < visualRect(target).center().y() ? target.row() : target.row() + 1;
}

// An internal drag becomes a MoveRequested for the whole sorted selection, not only the item under
// the mouse. External URLs keep only local files, so a drop of web links emits PathsDropped with
// an empty list.
void SoundRows::dropEvent(QDropEvent* event) {
    if (event->source() == this) {
        emit MoveRequested(SelectedRows(), DropRow(event->position().toPoint()));
        // Copy, as far as the drag is concerned: the list must not remove the dragged rows.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (event->mimeData()->hasUrls()) {
        QStringList paths;
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile()) {
                paths.push_back(url.toLocalFile());
            }
        }
        emit PathsDropped(paths);
        event->acceptProposedAction();
        return;
    }
    QListWidget::dropEvent(event);
}

void SoundRows::keyPressEvent(QKeyEvent* event) {
    const std::vector<int> rows = SelectedRows();
    // Delete with nothing selected, and every other key, falls through to the list's usual key
    // handling.
    if (event->key() == Qt::Key_Delete && !rows.empty()) {
        emit RemoveRequested(rows);
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) && !rows.empty() &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // Destinations follow MoveRequested's before-this-row rule. Ctrl+Up on rows 3 and 4 asks
        // for 2, before the row above them. Ctrl+Down asks for 6, before the row two below the
        // last, which is one step down. At the top or the bottom the number falls outside the list
        // and is passed on as computed.
        emit MoveRequested(rows, event->key() == Qt::Key_Up ? rows.front() - 1 : rows.back() + 2);
        return;
    }
    QListWidget::keyPressEvent(event);
}

SoundList::SoundList(Project& project, MediaPlayerMaker makePlayer, QWidget* parent)
    : QWidget(parent), Owner(project), MakePlayer(std::move(makePlayer)) {
    Rows = new SoundRows(this);
    auto* add = new QPushButton(tr("Add So&unds…"), this);
    auto* remove = new QPushButton(tr("&Remove"), this);
    // Return in the list plays too; "&P" is the preview's.
    PlayButton = new QPushButton(tr("Play"), this);
    PlayButton->setToolTip(tr("Plays the selected sound (Return in the list)"));
    StopButton = new QPushButton(tr("Stop playin&g"), this);
    State = new QLabel(this);
    State->setObjectName(QStringLiteral("SoundState"));
    State->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {add, remove, PlayButton, StopButton}) {
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Rows);
    layout->addLayout(buttons);
    layout->addWidget(State);

    connect(add, &QPushButton::clicked, this, &SoundList::ChooseFiles);
    // Reads the selection at click time; an empty selection sends nothing to the project.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (!Rows->SelectedRows().empty()) {
            Owner.RemoveEntries(Section::Sounds, Rows->SelectedRows());
        }
    });
    connect(PlayButton, &QPushButton::clicked, this, &SoundList::Play);
    connect(StopButton, &QPushButton::clicked, this, &SoundList::Stop);
    connect(Rows, &QListWidget::itemActivated, this, &SoundList::Play);
    connect(Rows, &SoundRows::PathsDropped, this, &SoundList::AddFiles);
    connect(Rows, &SoundRows::MoveRequested, this, &SoundList::Move);
    connect(Rows, &SoundRows::RemoveRequested, this,
            [this](std::vector<int> rows) { Owner.RemoveEntries(Section::Sounds, rows); });
    // Both entry and field changes of the sound section rebuild the list, since each row's text
    // and tooltip come from the entry's file; other sections are ignored.
    connect(&Owner, &Project::EntriesChanged, this, [this](Section section) {
        if (section == Section::Sounds) {
            Fill();
        }
    });
    connect(&Owner, &Project::FieldChanged, this, [this](Section section) {
        if (section == Section::Sounds) {
            Fill();
        }
    });
    // Filled once here because the project may already hold sounds; Stop starts disabled because
    // nothing plays yet.
    Fill();
    StopButton->setEnabled(false);
}

// Here, where MediaPlayer is complete. The player goes before the list's widgets (members before
// children), so a notification it still holds never reaches them.
SoundList::~SoundList() = default;

// Scans rows in order and returns the first whose absolute file equals Playing, so a sound listed
// twice marks only its first row. With Playing empty it returns -1 without matching. After the
// playing sound's row moves, the scan finds its new place.
int SoundList::PlayingRow() const {
    for (int row = 0; row < Owner.Count(Section::Sounds); ++row) {
        if (!Playing.isEmpty() && Owner.AbsoluteFile(Section::Sounds, row) == Playing) {
            return row;
        }
    }
    return -1;
}

// Rebuilds every item from the project, which drops the selection. Only the current row is carried
// over, and only if it still exists: after the last of 5 rows is removed, a current row of 4 is
// lost, while a current row of 2 stays.
void SoundList::Fill() {
    const int current = Rows->currentRow();
    Rows->clear();
    for (int row = 0; row < Owner.Count(Section::Sounds); ++row) {
        auto* item = new QListWidgetItem(Owner.File(Section::Sounds, row), Rows);
        item->setToolTip(Owner.AbsoluteFile(Section::Sounds, row));
    }
    if (const int playing = PlayingRow(); playing >= 0) {
        // The marker only prefixes the shown text; the tooltip keeps the plain absolute path.
        Rows->item(playing)->setText(QStringLiteral("▶ ") + Rows->item(playing)->text());
    }
    if (current >= 0 && current < Rows->count()) {
        Rows->setCurrentRow(current);
    }
}

void SoundList::Move(std::vector<int> rows, int destination) {
    if (rows.empty()) {
        return;
    }
    const int first = Owner.MoveEntries(Section::Sounds, rows, destination);
    // A negative result from MoveEntries leaves the selection as it is.
    if (first < 0) {
        return;
    }
    // The moved sounds stay selected where they now stand.
    Rows->clearSelection();
    // first is where the moved block starts after the move, so the block spans rows.size() rows
    // from there. The min keeps the loop inside the list: with first 4, 3 moved rows and 6 rows in
    // all, only rows 4 and 5 are selected.
    const int last = std::min(first + static_cast<int>(rows.size()), Rows->count());
    for (int row = first; row < last; ++row) {
        Rows->item(row)->setSelected(true);
    }
    // The Current flag moves the current row to the block's top without replacing the selection
    // just made.
    Rows->setCurrentRow(first, QItemSelectionModel::Current);
}

// Owner.AddFiles returns the paths it did not take. Only those are reported, joined by commas in
// the state label; a fully accepted drop leaves the label as it was.
void SoundList::AddFiles(const QStringList& paths) {
    const QStringList unadded = Owner.AddFiles(paths);
    if (!unadded.isEmpty()) {
        ShowState(tr("Not a sound, picture or clip: %1").arg(unadded.join(QStringLiteral(", "))));
    }
}

// open() returns at once and the dialog deletes itself on close. The chosen files arrive through
// filesSelected at AddFiles, the same path dropped files take. The dialog starts in the project's
// folder.
void SoundList::ChooseFiles() {
    auto* dialog = new QFileDialog(this, tr("Add Sounds"), Owner.Folder(),
                                   tr("Sounds (*.wav *.mp3 *.ogg *.wma *.mid *.midi *.flac "
                                      "*.opus *.m4a);;All files (*)"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::filesSelected, this, &SoundList::AddFiles);
    dialog->open();
}

void SoundList::Play() {
    // With no current row the first sound plays; with an empty list or no player maker nothing
    // happens.
    const int row = Rows->currentRow() >= 0 ? Rows->currentRow() : (Rows->count() > 0 ? 0 : -1);
    if (row < 0 || !MakePlayer) {
        return;
    }
    // The player is made once and reused; its notifications reach Ended through OnNotify.
    if (!Player) {
        Player = MakePlayer();
        Player->OnNotify = [this](MediaNotification how) { Ended(how); };
    }
    // Playing is set and the list refilled before Open, so the triangle shows while the file
    // opens; the Open callback clears both again if the file cannot be opened.
    Playing = Owner.AbsoluteFile(Section::Sounds, row);
    const QString name = Owner.File(Section::Sounds, row);
    ShowState(tr("Opening %1…").arg(name));
    StopButton->setEnabled(true);
    Fill();
    // name is captured by value, so the messages name the sound chosen now even if the list
    // changes before the callback runs.
    Player->Open(Playing.toStdString(), [this, name](bool opened, std::optional<QSize>) {
        if (!opened) {
            Playing.clear();
            StopButton->setEnabled(false);
            Fill();
            ShowState(tr("%1 cannot be played.").arg(name));
            return;
        }
        ShowState(tr("Playing %1").arg(name));
        Player->Play();
    });
}

// Closes the player if one was ever made. The "Stopped." message appears only when something was
// playing, but the button and the marker are reset either way.
void SoundList::Stop() {
    if (Player) {
        Player->Close();
    }
    if (!Playing.isEmpty()) {
        Playing.clear();
        ShowState(tr("Stopped."));
    }
    StopButton->setEnabled(false);
    Fill();
}

void SoundList::Ended(MediaNotification how) {
    // A newer Play replaced this playback and shows its own state.
    if (how == MediaNotification::Superseded) {
        return;
    }
    // The name is taken from Playing before it is cleared, as the file name without its folder.
    const QString name = QFileInfo(Playing).fileName();
    Playing.clear();
    StopButton->setEnabled(false);
    Fill();
    ShowState(how == MediaNotification::Failure ? tr("%1 cannot be played.").arg(name)
                                                : tr("Played %1.").arg(name));
}

void SoundList::ShowState(const QString& text) {
    State->setText(text);
}

}  // namespace glimmer::studio
