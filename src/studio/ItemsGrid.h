// The items grid: a thumbnail per item of the project, in the order they play. Reordered by
// dragging (the dragged items go before the item they are dropped on, or after it when dropped
// on its right half) or by Ctrl+Left and Ctrl+Right; Delete removes the selection; files and
// folders dropped from elsewhere are added. Every change goes through the project's undo stack.
// A clip's tile shows its first frame with its length in the corner.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QListView>

#include <vector>

#include "studio/project/Project.h"
#include "studio/thumbnails/ThumbnailStore.h"

namespace glimmer::studio {

class ItemsModel : public QAbstractListModel {
    Q_OBJECT

public:
    ItemsModel(Project& project, ThumbnailStore& thumbnails, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void Thumbnailed(const QString& path, const Thumbnail& thumbnail);

    Project& Owner;
    ThumbnailStore& Thumbnails;
    QHash<QString, QImage> Images;       // by absolute path, as they arrive
    QHash<QString, QString> Lengths;     // clips' lengths ("1:05"), by absolute path
    mutable QHash<QString, bool> Asked;  // paths requested already
    QImage Placeholder;
};

class ItemsView : public QListView {
    Q_OBJECT

public:
    ItemsView(Project& project, QWidget* parent = nullptr);

    std::vector<int> SelectedRows() const;

signals:
    // Folders and files dropped from outside the window.
    void PathsDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int DropRow(const QPoint& position) const;
    void MoveSelection(int destination);

    Project& Owner;
};

}  // namespace glimmer::studio
