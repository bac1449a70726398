#pragma once
// A folder view over the shell's namespace: the items of one folder, in one of four
// view styles, with a root folder object and one folder object per item. The view
// navigates by itself (double click or Enter opens, Backspace goes up, F5 re-reads),
// renames items in place and offers a small context menu; it never follows changes
// on disk by itself.
//
// A re-read (Refresh) is done when someone next looks: the window about to paint,
// or a caller asking for the items. Re-reads that nobody sees in between, as when
// files are copied in one by one and the view is refreshed after each, are read
// once. Until then the rows stay as shown, and a point is looked up among them.

#include "platform/shell/ShellNamespace.h"
#include "platform/vcl/Controls.h"

#include <functional>
#include <memory>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QMenu;
class QModelIndex;
class QStackedWidget;
class QTreeView;
class ShellItemModel;
class TShellListView;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TShellObjectType { otFolders, otNonFolders, otHidden };
using TShellObjectTypes = unsigned; // bit per TShellObjectType

class TShellFolder final {
public:
    explicit TShellFolder(shell::ShellItem item) : m_item(std::move(item)) {}
    const shell::ShellItem& item() const { return m_item; }
    // The item's full path: its parsing name, or for a virtual folder its display name.
    AnsiString PathName() const;
    bool IsFolder() const { return m_item.folder; }
    AnsiString DisplayName() const { return vcl::fromQString(m_item.displayName); }

private:
    shell::ShellItem m_item;
};

// One row of the view; its index is also the index of its folder object.
class TListItem final {
public:
    TListItem(TShellListView* owner, int index) : m_owner(owner), m_index(index) {}
    int Index() const { return m_index; }
    AnsiString Caption() const;
    bool Selected() const;
    void SetSelected(bool selected);

private:
    TShellListView* m_owner;
    int m_index;
};

class TListItems final {
public:
    explicit TListItems(const std::vector<std::unique_ptr<TListItem>>& items) : m_items(items) {}
    int Count() const { return int(m_items.size()); }
    TListItem* Item(int index) const;

private:
    const std::vector<std::unique_ptr<TListItem>>& m_items;
};

class TShellListView final : public TWinControl {
public:
    explicit TShellListView(TComponent* AOwner);
    ~TShellListView() override;

    // The text the root folder object was last made from. Setting the text it holds
    // (ASCII case aside) does nothing; a text the shell cannot resolve raises
    // Exception and leaves the view as it was.
    const AnsiString& Root() const { return m_rootText; }
    void SetRoot(const AnsiString& root);
    // The folder shown now; navigation replaces it and leaves Root() alone.
    TShellFolder* RootFolder() const { return m_rootFolder.get(); }
    int FolderCount() const { readPending(); return int(m_folders.size()); }
    TShellFolder* Folders(int index) const;

    TListItems* Items() const { readPending(); return m_items.get(); }
    int ItemCount() const { readPending(); return int(m_listItems.size()); }
    bool ItemSelected(int index) const;
    int SelCount() const;
    // The first selected item, or null.
    TListItem* Selected() const;
    // The index of the item under a point in the view's client coordinates, or -1.
    // With a re-read put off, the point is looked up among the rows as shown (what
    // the user pointed at): a point on no row is -1 with nothing read; an item
    // there is read afresh and its index is where it is now (-1 if it has gone).
    int GetItemAt(int X, int Y) const;

    TViewStyle ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle style);
    TShellObjectTypes ObjectTypes() const { return m_objectTypes; }
    void SetObjectTypes(TShellObjectTypes types);
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool multiSelect);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool hide);

    // Lists the folder shown afresh and stays on it (when someone next looks, see
    // above).
    void Refresh();
    // Shows the parent folder of the one shown; nothing at the desktop.
    void Back();
    // What a double click does to the item: a folder is opened in the view, a file
    // is handed to the desktop to be opened.
    void openItem(int index);
    // Starts editing the item's name, when the view and the item allow it.
    void editItemName(int index);
    // Asks, then deletes the selected items; re-reads the view afterwards.
    void deleteSelected();
    // The menu a right click on the item (or on no item, for -1) shows.
    std::unique_ptr<QMenu> contextMenuFor(int index);

    // How the view asks before deleting; tests answer in its place.
    using Confirmation = std::function<bool(const QString& question)>;
    void setConfirmation(Confirmation confirm) { m_confirm = std::move(confirm); }
    // How the view hands a file to the desktop; tests watch it in its place.
    using FileOpener = std::function<void(const shell::ShellItem& file)>;
    void setFileOpener(FileOpener opener) { m_openFile = std::move(opener); }

    // The item view of the current style (a list or the report table), for the
    // platform's drag tracking and for tests.
    QAbstractItemView* activeView() const;
    QListView* listView() const { readPending(); return m_listView; }
    QTreeView* reportView() const { readPending(); return m_reportView; }

    void ReadProperty(const FormProperty& property, FormReader& reader) override;
    void Loaded() override;

protected:
    QWidget* focusWidget() const override;

private:
    friend class TListItem;
    friend class ShellViewKeys;
    friend class ShellNameDelegate;

    void showFolder(const shell::ShellItem& folder);
    void fill();
    // Does the re-read that was put off, if any.
    void readPending() const;
    QAbstractItemView* shownView() const;
    // The row under a point among the rows as shown.
    int rowAt(int X, int Y) const;
    // Where the item shown at a row, or the item, is once a re-read put off is done.
    int indexNow(int shownRow) const;
    int indexOf(const shell::ShellItem& item) const;
    void resetColumns();
    void applySelectionLook();
    void applyEditTriggers();
    void commitRename(const shell::ShellItem& item, const QString& newName);
    void showContextMenu(QAbstractItemView* view, const QPoint& pos);
    int firstSelectedIndex() const;

    QStackedWidget* m_stack;
    ShellItemModel* m_model;
    QItemSelectionModel* m_selection;
    QListView* m_listView;
    QTreeView* m_reportView;
    AnsiString m_rootText = "rfDesktop";
    std::unique_ptr<TShellFolder> m_rootFolder;
    std::vector<std::unique_ptr<TShellFolder>> m_folders;
    std::vector<std::unique_ptr<TListItem>> m_listItems;
    std::unique_ptr<TListItems> m_items;
    TViewStyle m_viewStyle = vsIcon;
    TShellObjectTypes m_objectTypes = (1u << otFolders) | (1u << otNonFolders);
    bool m_sorted = true;
    bool m_multiSelect = false;
    bool m_readOnly = true;
    bool m_hideSelection = true;
    Confirmation m_confirm;
    FileOpener m_openFile;
    int m_editorsOpen = 0;
    bool m_readPending = false;
};
