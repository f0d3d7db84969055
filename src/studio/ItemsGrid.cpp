/*
 * ItemsModel shows the project's items section as a flat list for ItemsView. Each row gives its
 * caption or file name, its file as tooltip (with the length once a clip's thumbnail has come),
 * and a thumbnail fetched lazily from the ThumbnailStore. The model keeps no copy of the items: it
 * reads the project on every call, resets whole on any change to the items' entries, and refreshes
 * single rows on field changes or arriving thumbnails. ItemsView turns drags, drops and keys into
 * project moves and removals, or into a PathsDropped signal.
 */
#include "studio/ItemsGrid.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace glimmer::studio {

namespace {

constexpr QSize ThumbnailSize(128, 96);

// "0:07", "12:30", "1:02:03": a clip's length as players show it, rounded to the second.
QString LengthText(std::chrono::milliseconds length) {
    // Adding 500 before dividing rounds half seconds up: 7499 ms gives 7 s, 7500 ms gives 8 s.
    const long long seconds = (length.count() + 500) / 1000;
    // Pads to two digits with zeros, so 5 becomes "05".
    const auto twoDigits = [](long long value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    // From an hour on, minutes are taken mod 60 and padded (3723 s gives "1:02:03"); below an hour
    // they stand unpadded (750 s gives "12:30").
    if (seconds >= 3600) {
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
    }
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
}

// The length in a dark box in the picture's lower right corner.
QImage WithLength(const QImage& picture, const QString& length) {
    // Painting goes on a converted copy, so the image passed in stays as it was.
    QImage tile = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tile);
    QFont font = painter.font();
    // The font scales with the tile, a seventh of its height but never under 9 pixels: a 96-pixel
    // tile gets 13.
    font.setPixelSize(std::max(9, tile.height() / 7));
    font.setBold(true);
    painter.setFont(font);
    // The text's bounds, widened by 3 pixels on each side and 1 above and below, make the box.
    const QRect text = painter.fontMetrics().boundingRect(length).adjusted(-3, -1, 3, 1);
    // The box sits 2 pixels in from the right and bottom edges.
    const QRect box(tile.width() - text.width() - 2, tile.height() - text.height() - 2,
                    text.width(), text.height());
    painter.fillRect(box, QColor(0, 0, 0, 190));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, length);
    return tile;
}

}  // namespace

ItemsModel::ItemsModel(Project& project, ThumbnailStore& thumbnails, QObject* parent)
    : QAbstractListModel(parent), Owner(project), Thumbnails(thumbnails) {
    Placeholder = QImage(ThumbnailSize, QImage::Format_ARGB32_Premultiplied);
    Placeholder.fill(Qt::transparent);
    // Entries may be added, removed or reordered, so a full reset is used; changes to other
    // sections are ignored.
    connect(&Owner, &Project::EntriesChanged, this, [this](Section section) {
        if (section == Section::Items) {
            beginResetModel();
            endResetModel();
        }
    });
    connect(&Owner, &Project::FieldChanged, this, [this](Section section, int row, const QString&) {
        // Rows outside the current count are ignored, so no index is made for a row the view does
        // not have.
        if (section == Section::Items && row >= 0 && row < rowCount()) {
            emit dataChanged(index(row), index(row));
        }
    });
    connect(&Thumbnails, &ThumbnailStore::ready, this, &ItemsModel::Thumbnailed);
}

int ItemsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the root has rows.
    return parent.isValid() ? 0 : Owner.Count(Section::Items);
}

Qt::ItemFlags ItemsModel::flags(const QModelIndex& index) const {
    return QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QVariant ItemsModel::data(const QModelIndex& index, int role) const {
    // A row past the count, as a view may ask for between a change and its reset, yields nothing.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole: {
            const QString caption =
                Owner.Field(Section::Items, index.row(), QStringLiteral("Caption")).toString();
            // An empty caption falls back to the bare file name, without its folder.
            return caption.isEmpty() ? QFileInfo(Owner.File(Section::Items, index.row())).fileName()
                                     : caption;
        }
        case Qt::ToolTipRole: {
            // Lengths is filled only when a clip's thumbnail arrives, so until then the tooltip is
            // the file alone.
            const QString length = Lengths.value(Owner.AbsoluteFile(Section::Items, index.row()));
            return length.isEmpty()
                       ? Owner.File(Section::Items, index.row())
                       : tr("%1, %2 long").arg(Owner.File(Section::Items, index.row()), length);
        }
        case Qt::DecorationRole: {
            const QString path = Owner.AbsoluteFile(Section::Items, index.row());
            const auto image = Images.find(path);
            if (image != Images.end()) {
                return *image;
            }
            // Each path is requested once: later paints of the same path, or of other rows sharing
            // it, do not ask again. Asked is never cleared here, so a thumbnail that never arrives
            // is not asked for again.
            if (!Asked.contains(path)) {
                Asked.insert(path, true);
                Thumbnails.request(path);
            }
            // Until the thumbnail comes, an empty one of its size keeps every item the same size:
            // the grid lays items out, and takes clicks on them, by the size they had then.
            return Placeholder;
        }
        default:
            return {};
    }
}

void ItemsModel::Thumbnailed(const QString& path, const Thumbnail& thumbnail) {
    // Among items only clips have a length (sounds go to the playlist).
    if (thumbnail.duration.count() > 0 && thumbnail.error.isEmpty()) {
        const QString length = LengthText(thumbnail.duration);
        Lengths.insert(path, length);
        Images.insert(path, WithLength(thumbnail.image, length));
    } else {
        Images.insert(path, thumbnail.image);
    }
    // Several rows may name the same file, so every matching row is refreshed, and for the
    // decoration only.
    for (int row = 0; row < rowCount(); ++row) {
        if (Owner.AbsoluteFile(Section::Items, row) == path) {
            emit dataChanged(index(row), index(row), {Qt::DecorationRole});
        }
    }
}

ItemsView::ItemsView(Project& project, QWidget* parent) : QListView(parent), Owner(project) {
    setViewMode(QListView::IconMode);
    // Static first: setting the movement turns dragging off again.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setIconSize(ThumbnailSize);
    // A 128 by 96 icon in a 152 by 136 cell leaves room below for the wrapped caption.
    setGridSize(ThumbnailSize + QSize(24, 40));
    // With uniform sizes the view measures one item and lays out all of them by it.
    setUniformItemSizes(true);
    setWordWrap(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);  // which a static movement turned off
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

std::vector<int> ItemsView::SelectedRows() const {
    std::vector<int> rows;
    // selectedIndexes comes in the order of selecting, so the rows are sorted: MoveSelection and
    // keyPressEvent take front as the lowest row and back as the highest.
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ItemsView::dragEnterEvent(QDragEnterEvent* event) {
    // Internal drags and drags carrying URLs are accepted here without the base class's checks;
    // any other drag is left to QListView.
    if (event->source() == this || event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QListView::dragEnterEvent(event);
}

void ItemsView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == this || event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QListView::dragMoveEvent(event);
}

int ItemsView::DropRow(const QPoint& position) const {
    const QModelIndex target = indexAt(position);
    if (!target.isValid()) {
        // Empty space past the items gives the count, so the rows go to the end.
        return model()->rowCount();
    }
    const QRect rect = visualRect(target);
    // Left half of an item gives its row, right half the next: dropped on the right of row 3, the
    // rows go to 4.
    return position.x() < rect.center().x() ? target.row() : target.row() + 1;
}

void ItemsView::MoveSelection(int destination) {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    // Past either end the rows go to that end.
    const int first = Owner.MoveEntries(Section::Items, rows, destination);
    // A negative result leaves the selection untouched.
    if (first < 0) {
        return;
    }
    // The moved items stay selected where they now stand.
    selectionModel()->clearSelection();
    // The moved rows are reselected as one run from first, in their old order.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        selectionModel()->select(model()->index(first + i, 0), QItemSelectionModel::Select);
    }
    // Without touching the selection: with Ctrl held (Ctrl+Left) setCurrentIndex toggles it.
    selectionModel()->setCurrentIndex(model()->index(first, 0), QItemSelectionModel::NoUpdate);
}

void ItemsView::dropEvent(QDropEvent* event) {
    if (event->source() == this) {
        MoveSelection(DropRow(event->position().toPoint()));
        // Copy, as far as the drag is concerned: the view must not remove the dragged rows.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (event->mimeData()->hasUrls()) {
        QStringList paths;
        // Only local files are kept; the signal is emitted even when none are.
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile()) {
                paths.push_back(url.toLocalFile());
            }
        }
        emit PathsDropped(paths);
        event->acceptProposedAction();
        return;
    }
    QListView::dropEvent(event);
}

void ItemsView::keyPressEvent(QKeyEvent* event) {
    const std::vector<int> rows = SelectedRows();
    // Delete removes the whole selection in one project call; with nothing selected the key goes
    // to the base class.
    if (event->key() == Qt::Key_Delete && !rows.empty()) {
        Owner.RemoveEntries(Section::Items, rows);
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) && !rows.empty() &&
        (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        // Left aims at the row before the first selected (rows 3 and 4 go to 2); Right aims at two
        // past the last, which is one row past the block once it counts itself: rows 3 and 4 aim
        // at 6 and end at 4 and 5.
        MoveSelection(event->key() == Qt::Key_Left ? rows.front() - 1 : rows.back() + 2);
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace glimmer::studio
