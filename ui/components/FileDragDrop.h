// SPDX-License-Identifier: Apache-2.0
#pragma once
// Dragging files out of a view and dropping files onto its folders, for any item view: the
// drag carries the paths in the desktop's file-list formats; a drop of files onto a folder is
// handed to the view's Dropped, which asks the window to do the work (the dragging side never
// deletes anything itself).

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <functional>
#include <type_traits>

#include "ui/components/Clipboard.h"

namespace tw::ui {

template <class View>
class TFileDragDrop : public View {
  public:
    using View::View;

    // What a drop of these paths on this folder with these keys would do, so the cursor can
    // show it while the drag goes on; unset, the desktop's proposal (from the keys) stands.
    std::function<Qt::DropAction(const QStringList&, const QString&, Qt::KeyboardModifiers)>
        dropActionFor;

    // The item a drag hovers over as a drop target (invalid when none).
    QModelIndex HoveredDropTarget() const { return hovered_; }

  protected:
    // The paths a drag starting now carries; empty for no drag.
    virtual QStringList DraggedPaths() const = 0;
    // The folder a drop at this point lands in; empty where nothing may be dropped.
    virtual QString DropFolderAt(const QPoint& point) const = 0;
    virtual void Dropped(const QStringList& paths, const QString& folder,
                         Qt::KeyboardModifiers keys) = 0;

    void EnableFileDragDrop() {
        this->setDragEnabled(true);
        this->setAcceptDrops(true);
        this->setDragDropMode(QAbstractItemView::DragDrop);
        this->setDropIndicatorShown(true);
    }

    void startDrag(Qt::DropActions /*actions*/) override {
        const QStringList paths = DraggedPaths();
        if (paths.isEmpty()) return;
        auto* drag = new QDrag(this);  // deleted by Qt when the drag ends
        drag->setMimeData(FileListData(paths, false));
        drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    }

    void dragEnterEvent(QDragEnterEvent* event) override {
        // The view's own part first (its dragging state, from which it scrolls at the edges);
        // whether the files are taken is decided here.
        View::dragEnterEvent(event);
        Hover(event);
        // Files are taken even where they may not land: a refused enter would make the view
        // deaf to the rest of the drag, including its moves onto folders that do take them.
        if (!LocalPaths(*event->mimeData()).isEmpty()) event->accept();
    }

    void dragMoveEvent(QDragMoveEvent* event) override {
        // The view's part: scrolling near the edges. The target is highlighted here, since the
        // models take no drops of their own (the window does the work).
        View::dragMoveEvent(event);
        Hover(event);
    }

    void dragLeaveEvent(QDragLeaveEvent* event) override {
        View::dragLeaveEvent(event);
        SetHovered({});
    }

    void dropEvent(QDropEvent* event) override {
        SetHovered({});
        const QString folder = DropFolderAt(event->position().toPoint());
        const QStringList paths = LocalPaths(*event->mimeData());
        if (folder.isEmpty() || paths.isEmpty()) return event->ignore();
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        // Done once the drop has returned: the drop menu and the command's progress window
        // then run outside the desktop's drag, which still holds the pointer until this
        // handler ends (and, from a drag out of this program, the dragging view's own loop).
        QMetaObject::invokeMethod(
            this,
            [this, paths, folder, keys = event->modifiers()] { Dropped(paths, folder, keys); },
            Qt::QueuedConnection);
    }

    void paintEvent(QPaintEvent* event) override {
        View::paintEvent(event);
        if (!hovered_.isValid()) return;
        // The drop target: a frame and a light wash in the selection colour over its row.
        const QModelIndex item = hovered_;
        QRect target = this->visualRect(item);
        const int last = this->model()->columnCount(item.parent()) - 1;
        if (last > 0) target = target.united(this->visualRect(item.siblingAtColumn(last)));
        QPainter painter(this->viewport());
        QColor wash = this->palette().color(QPalette::Highlight);
        painter.setPen(QPen(wash, 2));
        wash.setAlpha(90);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(target).adjusted(1, 1, -1, -1), 3, 3);
    }

  private:
    QPersistentModelIndex hovered_;
    QTimer openTimer_;  // a folder hovered over for a second opens

    static QStringList LocalPaths(const QMimeData& data) {
        QStringList paths;
        for (const QUrl& url : data.urls())
            if (url.isLocalFile()) paths << url.toLocalFile();
        return paths;
    }

    void Hover(QDropEvent* event) {
        const QPoint at = event->position().toPoint();
        const QString folder = DropFolderAt(at);
        const QStringList paths = LocalPaths(*event->mimeData());
        if (folder.isEmpty() || paths.isEmpty()) {
            SetHovered({});
            return event->ignore();
        }
        const QModelIndex index = this->indexAt(at);
        SetHovered(index.isValid() ? index.siblingAtColumn(0) : QModelIndex());
        if (dropActionFor) {
            const Qt::DropAction action = dropActionFor(paths, folder, event->modifiers());
            if (action == Qt::IgnoreAction || !(event->possibleActions() & action))
                return event->ignore();
            event->setDropAction(action);
            event->accept();
        } else {
            event->acceptProposedAction();
        }
    }

    void SetHovered(const QModelIndex& index) {
        if (index == QModelIndex(hovered_)) return;
        hovered_ = index;
        this->viewport()->update();
        // Qt's own opening of a hovered folder also closes an open one and asks the pointer
        // where it is; this one only opens, and goes by the item the drag last reported.
        if constexpr (std::is_base_of_v<QTreeView, View>) {
            openTimer_.stop();
            if (!index.isValid() || this->isExpanded(index) || !this->model()->hasChildren(index))
                return;
            if (!openTimer_.isSingleShot()) {
                openTimer_.setSingleShot(true);
                QObject::connect(&openTimer_, &QTimer::timeout, this, [this] {
                    if (hovered_.isValid()) this->expand(hovered_);
                });
            }
            openTimer_.start(1000);
        }
    }
};

}  // namespace tw::ui
