// What the user does to the items of a folder view: open, rename, delete, and the
// context menu that offers these.

#include "platform/shell/ShellListView.h"

#include "platform/shell/ShellItemDetails.h"
#include "platform/shell/ShellItemModel.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QUrl>

// Folders() decides whether the index names an item; for null nothing happens. A folder replaces
// what the view shows through showFolder(), while a file leaves the view as it is.
void TShellListView::openItem(int index)
{
    TShellFolder* folder = Folders(index);
    if (!folder)
        return;
    const shell::ShellItem item = folder->item(); // the folder objects go with the re-read
    if (item.folder) {
        showFolder(item);
        return;
    }
    // An opener that is set gets every item that is not a folder, whatever its kind. The desktop
    // route below takes LocalPath items only, because fromLocalFile() needs a path on this
    // machine.
    if (m_openFile) {
        m_openFile(item);
        return;
    }
    // The desktop opens the file with the program the user chose for its type.
    if (item.kind == shell::ItemKind::LocalPath)
        QDesktopServices::openUrl(QUrl::fromLocalFile(item.path));
}

// Only opens the editor; nothing is renamed yet. The index is built for the name column, so in the
// report style the editor opens on the name, whichever cell was current.
void TShellListView::editItemName(int index)
{
    TShellFolder* folder = Folders(index);
    if (m_readOnly || !folder || !shell::canRenameOrDelete(folder->item()))
        return;
    QAbstractItemView* view = activeView();
    const QModelIndex name = m_model->index(index, shell::ColumnName);
    view->setCurrentIndex(name);
    view->edit(name);
}

// The lambda holds both arguments by reference, so it must run before this function returns.
// newName is still read after Refresh(), for the message, and so must outlive the re-read.
void TShellListView::commitRename(const shell::ShellItem& item, const QString& newName)
{
    CallHandler([this, &item, &newName] {
        const bool renamed = shell::renameItem(item, newName);
        // Comes before the throw so that the view shows the names on disk after a refused rename
        // too.
        Refresh();
        if (!renamed)
            throw Exception("Rename to " + vcl::fromQString(newName) + " failed");
    });
}

void TShellListView::deleteSelected()
{
    // Copies, not pointers into m_folders: the message box runs its own event loop, and the view
    // may be re-read before the items are deleted.
    std::vector<shell::ShellItem> doomed;
    for (int i = 0; i < ItemCount(); ++i)
        if (ItemSelected(i) && shell::canRenameOrDelete(m_folders[size_t(i)]->item()))
            doomed.push_back(m_folders[size_t(i)]->item());
    if (doomed.empty())
        return;
    const QString question =
        doomed.size() == 1
            ? (doomed.front().folder
                   ? QStringLiteral("Are you sure you want to delete the folder \"%1\" and all its contents?")
                   : QStringLiteral("Are you sure you want to delete \"%1\"?"))
                  .arg(doomed.front().displayName)
            : QStringLiteral("Are you sure you want to delete these %1 items?").arg(doomed.size());
    const bool confirmed = m_confirm ? m_confirm(question)
                                     : QMessageBox::question(m_stack, QStringLiteral("Confirm Delete"), question,
                                                             QMessageBox::Yes | QMessageBox::No,
                                                             QMessageBox::No) == QMessageBox::Yes;
    if (!confirmed)
        return;
    QString failed;
    // deleteItem() stands left of the && so that it runs for each item even after a failure; only
    // the first failed name is kept for the message.
    for (const shell::ShellItem& item : doomed)
        if (!shell::deleteItem(item) && failed.isEmpty())
            failed = item.displayName;
    Refresh();
    if (!failed.isEmpty())
        throw Exception("Cannot delete " + vcl::fromQString(failed));
}

std::unique_ptr<QMenu> TShellListView::contextMenuFor(int index)
{
    auto menu = std::make_unique<QMenu>(m_stack);
    if (TShellFolder* folder = Folders(index)) {
        const bool changeable = shell::canRenameOrDelete(folder->item());
        QAction* open = menu->addAction(QStringLiteral("&Open"));
        QFont bold = open->font();
        bold.setBold(true);
        open->setFont(bold);
        // The index is looked up when the action fires, so the menu must not outlive the rows it
        // was built for.
        QObject::connect(open, &QAction::triggered, m_stack, [this, index] { CallHandler([this, index] { openItem(index); }); });
        QAction* rename = menu->addAction(QStringLiteral("Rena&me"));
        rename->setEnabled(changeable && !m_readOnly);
        QObject::connect(rename, &QAction::triggered, m_stack, [this, index] { editItemName(index); });
        QAction* remove = menu->addAction(QStringLiteral("&Delete"));
        remove->setEnabled(changeable);
        // Works on the whole selection, not on index; showContextMenu() sees to it that the
        // clicked row is part of it.
        QObject::connect(remove, &QAction::triggered, m_stack, [this] { CallHandler([this] { deleteSelected(); }); });
        menu->addSeparator();
    }
    QAction* refresh = menu->addAction(QStringLiteral("Re&fresh"));
    QObject::connect(refresh, &QAction::triggered, m_stack, [this] { CallHandler([this] { Refresh(); }); });
    return menu;
}

void TShellListView::showContextMenu(QAbstractItemView* view, const QPoint& pos)
{
    const QModelIndex at = view->indexAt(pos);
    const int index = indexNow(at.isValid() ? at.row() : -1);
    if (index >= 0 && !ItemSelected(index)) {
        view->setCurrentIndex(m_model->index(index, 0));
        m_selection->select(m_model->index(index, 0),
                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    std::unique_ptr<QMenu> menu = contextMenuFor(index);
    menu->exec(view->viewport()->mapToGlobal(pos));
}
