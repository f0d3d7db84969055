/*
 * Builds the studio's main window around one Project it owns by value. A thumbnail store feeds the
 * items model shown in the grid, and the grid's selection feeds the inspector. The preview pane
 * reads the grid selection and the inspector's current effect through callbacks whenever it plays.
 * The project's undo stack keeps the title and its modified mark current, and its entry changes
 * refresh the missing-files bar. Each dialog is opened with open(), deletes itself on close and is
 * answered in a connected lambda, so closing with unsaved edits takes two passes through
 * closeEvent.
 */
#include "studio/StudioWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "studio/BuildDialog.h"
#include "studio/Inspector.h"
#include "studio/ItemsGrid.h"
#include "studio/PreviewPane.h"
#include "studio/thumbnails/ThumbnailCache.h"
#include "studio/thumbnails/ThumbnailStore.h"

namespace glimmer::studio {

// The order matters: the model needs the thumbnail store, and the grid needs its model before its
// selectionModel is connected. The store makes 128 by 96 thumbnails in its cache directory.
StudioWindow::StudioWindow(QWidget* parent, MediaPlayerMaker makePlayer) : QMainWindow(parent) {
    Thumbnails = new ThumbnailStore(ThumbnailCacheDirectory(), QSize(128, 96), this);
    Model = new ItemsModel(TheProject, *Thumbnails, this);
    Grid = new ItemsView(TheProject, this);
    Grid->setModel(Model);
    Fields = new Inspector(TheProject, this, std::move(makePlayer));

    MissingBar = new QWidget(this);
    auto* missingLayout = new QHBoxLayout(MissingBar);
    MissingText = new QLabel(MissingBar);
    MissingText->setWordWrap(true);
    auto* find = new QPushButton(tr("Fi&nd Folder…"), MissingBar);
    missingLayout->addWidget(MissingText, 1);
    missingLayout->addWidget(find);
    MissingBar->hide();
    connect(find, &QPushButton::clicked, this, &StudioWindow::ChooseMovedFolder);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(MissingBar);
    leftLayout->addWidget(Grid, 1);
    // The lambdas run when the preview plays, so they see the selection and effect of that moment,
    // not those at construction.
    Preview = new PreviewPane(
        TheProject, [this] { return Grid->SelectedRows(); },
        [this] { return Fields->CurrentEffect(); }, this);
    auto* gridAndPreview = new QSplitter(Qt::Vertical, this);
    gridAndPreview->addWidget(left);
    gridAndPreview->addWidget(Preview);
    gridAndPreview->setStretchFactor(0, 3);
    gridAndPreview->setStretchFactor(1, 2);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(Fields);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inspector gets its preferred width plus the vertical scroll bar and 4 pixels, so with
    // horizontal scrolling off it is not squeezed below that. An inspector hint of 320 and a bar
    // of 14 give 338.
    scroll->setMinimumWidth(Fields->sizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width() + 4);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(gridAndPreview);
    splitter->addWidget(scroll);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    connect(Grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Fields->SetSelection(Grid->SelectedRows()); });
    // A model reset clears the grid's selection without emitting selectionChanged, so the
    // inspector is told here as well.
    connect(Model, &QAbstractItemModel::modelReset, this,
            [this] { Fields->SetSelection(Grid->SelectedRows()); });
    connect(Grid, &ItemsView::PathsDropped, this, &StudioWindow::AddPaths);
    // Both signals are needed: indexChanged follows every undo, redo and new step, while
    // cleanChanged marks the moments the stack reaches or leaves its saved state.
    connect(&TheProject.Undo(), &QUndoStack::cleanChanged, this, &StudioWindow::UpdateTitle);
    connect(&TheProject.Undo(), &QUndoStack::indexChanged, this, &StudioWindow::UpdateTitle);
    connect(&TheProject, &Project::EntriesChanged, this, &StudioWindow::ShowMissingFiles);
    MakeMenus();
    setAcceptDrops(true);
    resize(1200, 760);
    UpdateTitle();
}

StudioWindow::~StudioWindow() {
    // Cancels pending thumbnail work first thing, before members and child widgets are torn down.
    Thumbnails->cancelAll();
}

void StudioWindow::MakeMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("Open &Folder…"), QKeySequence(tr("Ctrl+Shift+O")), this,
                    &StudioWindow::ChooseFolder);
    file->addAction(tr("&Open Project…"), QKeySequence::Open, this, &StudioWindow::ChooseProject);
    // Wrapped in a lambda because Save returns a bool.
    file->addAction(tr("&Save"), QKeySequence::Save, this, [this] { Save(); });
    // Not every desktop binds a key to QKeySequence::SaveAs; this one always works.
    file->addAction(tr("Save &As…"), QKeySequence(tr("Ctrl+Shift+S")), this, &StudioWindow::SaveAs);
    file->addSeparator();
    file->addAction(tr("&Build…"), QKeySequence(tr("Ctrl+B")), this, &StudioWindow::Build);
    file->addSeparator();
    file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    // A key can play the project while a field is being typed in: what is typed plays too.
    view->addAction(tr("&Preview"), QKeySequence(tr("F5")), this, [this] {
        Fields->CommitPendingEdit();
        Preview->Preview();
    });
    view->addAction(tr("&Try Effect"), QKeySequence(tr("F6")), this, [this] {
        Fields->CommitPendingEdit();
        Preview->TryEffect();
    });
    view->addAction(tr("Run &Full-Screen"), QKeySequence(tr("F11")), this, [this] {
        Fields->CommitPendingEdit();
        Preview->RunFullScreen();
    });
    // Stop goes straight to the preview, with no pending edit to commit first.
    view->addAction(tr("&Stop"), QKeySequence(tr("Shift+F5")), Preview, &PreviewPane::Stop);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    // The undo and redo actions come from the project's stack, which enables them and names the
    // next step on its own.
    QAction* undo = TheProject.Undo().createUndoAction(this, tr("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = TheProject.Undo().createRedoAction(this, tr("&Redo"));
    // Ctrl+Y is added beside the platform's redo key.
    redo->setShortcuts({QKeySequence::Redo, QKeySequence(tr("Ctrl+Y"))});
    edit->addAction(undo);
    edit->addAction(redo);
}

bool StudioWindow::OpenPath(const QString& path) {
    QString error;
    // A folder starts a project from its contents; anything else is read as a manifest.
    const bool opened = QFileInfo(path).isDir() ? TheProject.StartFromFolder(path, &error)
                                                : TheProject.Open(path, &error);
    // A failed open shows the project's error in a warning and returns false, leaving the title
    // and bar as they were; on success both are refreshed here.
    if (!opened) {
        Tell(error);
        return false;
    }
    UpdateTitle();
    ShowMissingFiles();
    return true;
}

// Window-modal and non-blocking: the call returns before the box is answered.
void StudioWindow::Tell(const QString& message) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, tr("Glimmer Studio"), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void StudioWindow::ChooseFolder() {
    auto* dialog = new QFileDialog(this, tr("Open Folder"), TheProject.Folder());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { OpenPath(path); });
    dialog->open();
}

void StudioWindow::ChooseProject() {
    auto* dialog =
        new QFileDialog(this, tr("Open Project"), TheProject.Folder(), tr("Manifests (*.json)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { OpenPath(path); });
    dialog->open();
}

// Returns true only when a file was written. An untitled project has no path, so Save opens Save
// As and returns false. The close prompt then keeps the window open, and the user closes again
// after saving.
bool StudioWindow::Save() {
    // Ctrl+S leaves the field being typed in as it is: what is typed there is saved too.
    Fields->CommitPendingEdit();
    if (TheProject.Path().isEmpty()) {
        SaveAs();
        return false;
    }
    QString error;
    if (!TheProject.Save(TheProject.Path(), &error)) {
        Tell(error);
        return false;
    }
    // The status message lasts 5 seconds.
    statusBar()->showMessage(tr("Saved %1").arg(TheProject.Path()), 5000);
    UpdateTitle();
    return true;
}

void StudioWindow::SaveAs() {
    // Commits before the dialog, so text typed in a field is in the project when the user picks a
    // file. A name without an extension gets .json.
    Fields->CommitPendingEdit();
    auto* dialog =
        new QFileDialog(this, tr("Save Project"), TheProject.Folder(), tr("Manifests (*.json)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        QString error;
        // On failure only the warning appears; the title is updated only after a successful save.
        if (!TheProject.Save(path, &error)) {
            Tell(error);
            return;
        }
        statusBar()->showMessage(tr("Saved %1").arg(TheProject.Path()), 5000);
        UpdateTitle();
    });
    dialog->open();
}

void StudioWindow::Build() {
    Fields->CommitPendingEdit();
    // Refuses an empty item section before opening the build dialog, which gets the project
    // itself.
    if (TheProject.Count(Section::Items) == 0) {
        Tell(tr("Add some pictures or clips first."));
        return;
    }
    auto* dialog = new BuildDialog(TheProject, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Folders dropped on the grid expand to every file beneath them, sorted case-insensitively by full
// path and placed where the folder stood among the dropped paths; files keep their order. Dropping
// a.jpg and folder Trip gives a.jpg, then Trip/B.jpg and Trip/c.jpg. The project leaves out what
// it cannot use, and only the count of those appears, for 8 seconds.
void StudioWindow::AddPaths(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            QStringList found;
            while (it.hasNext()) {
                found.push_back(it.next());
            }
            found.sort(Qt::CaseInsensitive);
            files += found;
        } else {
            files.push_back(path);
        }
    }
    const QStringList unadded = TheProject.AddFiles(files);
    if (!unadded.isEmpty()) {
        statusBar()->showMessage(tr("%n file(s) are no picture, clip or sound and were left out",
                                    "", static_cast<int>(unadded.size())),
                                 8000);
    }
}

// Lists at most the first 5 missing names and adds an ellipsis when there are more: 7 missing
// files show five names, then ", …", under a count of 7. With none the bar hides.
void StudioWindow::ShowMissingFiles() {
    const std::vector<MissingFile> missing = TheProject.MissingFiles();
    if (missing.empty()) {
        MissingBar->hide();
        return;
    }
    QStringList names;
    for (std::size_t i = 0; i < missing.size() && i < 5; ++i) {
        names.push_back(missing[i].File);
    }
    MissingText->setText(tr("%n file(s) of this project are not where it says: %1%2. If they "
                            "moved, show where they are now.",
                            "", static_cast<int>(missing.size()))
                             .arg(names.join(QStringLiteral(", ")),
                                  missing.size() > 5 ? QStringLiteral(", …") : QString()));
    MissingBar->show();
}

void StudioWindow::ChooseMovedFolder() {
    auto* dialog = new QFileDialog(this, tr("Where the Files Are Now"), TheProject.Folder());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        // Relocate reports how many files it found in the chosen folder. The bar is refreshed
        // either way, so files still missing stay listed.
        const int found = TheProject.Relocate(folder);
        statusBar()->showMessage(tr("Found %n file(s) in %1", "", found).arg(folder), 8000);
        ShowMissingFiles();
    });
    dialog->open();
}

void StudioWindow::UpdateTitle() {
    // The title is the last part of the project's folder, a slash and the manifest's file name,
    // such as Trip/show.json. [*] is Qt's placeholder, shown as an asterisk only while
    // setWindowModified holds true.
    const QString name = TheProject.Path().isEmpty()
                             ? tr("Untitled")
                             : QFileInfo(TheProject.Folder()).fileName() + QStringLiteral("/") +
                                   QFileInfo(TheProject.Path()).fileName();
    setWindowTitle(name + QStringLiteral("[*] — Glimmer Studio"));
    setWindowModified(TheProject.Modified());
}

void StudioWindow::closeEvent(QCloseEvent* event) {
    // Ctrl+Q leaves the field being typed in as it is: its text is an unsaved change too.
    Fields->CommitPendingEdit();
    // The first close of a modified project is ignored and answered by a window-modal question.
    // Cancel, or a box closed without a standard button, keeps the window. A Save that does not
    // complete keeps it too. Discard or a completed save sets CloseAnswered and closes again, and
    // that second closeEvent accepts at once.
    if (!TheProject.Modified() || CloseAnswered) {
        event->accept();
        return;
    }
    event->ignore();
    auto* box =
        new QMessageBox(QMessageBox::Question, tr("Glimmer Studio"),
                        tr("Save the changes to %1?").arg(TheProject.Path()),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box](int) {
        const auto answer = box->standardButton(box->clickedButton());
        if (answer == QMessageBox::Cancel || answer == QMessageBox::NoButton) {
            return;
        }
        if (answer == QMessageBox::Save && !Save()) {
            return;
        }
        CloseAnswered = true;
        close();
    });
    box->open();
}

}  // namespace glimmer::studio
