#include "platform/shell/ShellListView.h"

#include "platform/shell/ShellItemDetails.h"
#include "platform/shell/ShellItemModel.h"
#include "platform/vcl/DragTracking.h"
#include "platform/vcl/FormLoader.h"

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {
// The hourglass over every window while a folder is read; the cursor found before
// comes back on every way out.
class HourGlass final {
public:
    HourGlass()
    {
        // Without a Screen there is no cursor to change, and the destructor makes the same test.
        if (Screen) {
            m_saved = Screen->Cursor();
            Screen->SetCursor(crHourGlass);
        }
    }
    ~HourGlass()
    {
        if (Screen)
            Screen->SetCursor(m_saved);
    }
    // A copy would restore the saved cursor a second time when it is destroyed.
    HourGlass(const HourGlass&) = delete;
    HourGlass& operator=(const HourGlass&) = delete;

private:
    TCursor m_saved = crDefault;
};

bool hasType(TShellObjectTypes types, TShellObjectType type) { return (types & (1u << type)) != 0; }

// Folders first, then by name as a person reads it: numbers by their value, case
// aside. Each name's collation key is made once, not at every comparison.
void sortForShowing(std::vector<shell::ShellItem>& items)
{
    // The C locale's collation knows no numeric mode; file names then sort as
    // they would in English.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                          : QLocale());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Entry {
        QCollatorSortKey key;
        std::size_t index;
        bool folder;
    };
    std::vector<Entry> order;
    order.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        order.push_back({collator.sortKey(items[i].displayName), i, items[i].folder});
    std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        return a.key.compare(b.key) < 0;
    });
    std::vector<shell::ShellItem> sorted;
    sorted.reserve(items.size());
    for (const Entry& e : order)
        sorted.push_back(std::move(items[e.index]));
    items = std::move(sorted);
}
} // namespace

// The keys the view handles itself, ahead of the item views' own handling.
class ShellViewKeys final : public QObject {
public:
    ShellViewKeys(TShellListView* view, QObject* parent) : QObject(parent), m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // While a name is edited the keys are the editor's.
        if (!qobject_cast<QAbstractItemView*>(watched) || m_view->m_editorsOpen > 0)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        TShellListView* view = m_view;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            CallHandler([view] { view->openItem(view->firstSelectedIndex()); });
            return true;
        case Qt::Key_Backspace:
            CallHandler([view] { view->Back(); });
            return true;
        case Qt::Key_F5:
            CallHandler([view] { view->Refresh(); });
            return true;
        case Qt::Key_F2: {
            // The name, whichever column of the report holds the current cell.
            const QModelIndex current = static_cast<QAbstractItemView*>(watched)->currentIndex();
            view->editItemName(current.isValid() ? view->indexNow(current.row()) : view->firstSelectedIndex());
            return true;
        }
        default:
            return false;
        }
    }

private:
    TShellListView* m_view;
};

// Edits an item's name; the new name goes to the shell, not into the model, and the
// view shows what the shell made of it once it has re-read the folder.
class ShellNameDelegate final : public QStyledItemDelegate {
public:
    ShellNameDelegate(TShellListView* view, QObject* parent) : QStyledItemDelegate(parent), m_view(view) {}

    // Keeps count of the open editors, which ShellViewKeys reads to leave Return, Backspace and
    // the function keys to the editor. Both views' delegates add to the same counter. When the
    // base class makes no editor, nothing is counted, because no destroyEditor will follow to take
    // it back.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            ++m_view->m_editorsOpen;
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        // Has to match the increment in createEditor one for one; a count that stayed above zero
        // would switch the view's own keys off for good.
        --m_view->m_editorsOpen;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        TShellFolder* folder = m_view->Folders(index.row());
        if (!line || !folder)
            return;
        // A copy of the item and not the folder pointer, because fill destroys the TShellFolder
        // objects and the rename runs only later from the timer.
        const shell::ShellItem item = folder->item();
        const QString newName = line->text();
        if (newName == item.displayName)
            return;
        // After the editor has closed: the rename re-reads the model, and a refusal
        // shows a modal box.
        TShellListView* view = m_view;
        // With m_stack as the context object, a call still waiting is dropped when the stack is
        // destroyed, so the captured view pointer is not used after that.
        QTimer::singleShot(0, m_view->m_stack, [view, item, newName] { view->commitRename(item, newName); });
    }

private:
    TShellListView* m_view;
};

void ShellItemModel::reset(std::vector<shell::ShellItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    m_icons.assign(m_items.size(), QIcon());
    endResetModel();
}

int ShellItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

int ShellItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shell::DetailColumnCount;
}

QVariant ShellItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_items.size()))
        return QVariant();
    const shell::ShellItem& it = m_items[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case shell::ColumnName: return it.displayName;
        case shell::ColumnSize: return shell::sizeText(it);
        case shell::ColumnType: return shell::typeText(it);
        case shell::ColumnModified: return shell::modifiedText(it);
        }
        return QVariant();
    case Qt::DecorationRole: {
        if (index.column() != shell::ColumnName)
            return QVariant();
        QIcon& icon = m_icons[size_t(index.row())];
        if (icon.isNull())
            icon = shell::itemIcon(it);
        return icon;
    }
    case Qt::ToolTipRole: return index.column() == shell::ColumnName ? QVariant(it.displayName) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == shell::ColumnSize)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant();
    default: return QVariant();
    }
}

QVariant ShellItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= shell::DetailColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return shell::detailColumnTitles().at(section);
}

Qt::ItemFlags ShellItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == shell::ColumnName && shell::canRenameOrDelete(m_items[size_t(index.row())]))
        return flags | Qt::ItemIsEditable;
    return flags;
}

// Gives the parsing name where it is a path, such as "C:\Temp". A name that begins with "::{" is a
// class identifier of a virtual folder, and the display name takes its place.
AnsiString TShellFolder::PathName() const
{
    const AnsiString parsing = m_item.parsingName();
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    if (parsing.rfind("::{", 0) == 0)
        return DisplayName();
    return parsing;
}

// The text is looked up by row on each call and not stored, so it follows the folder list. A row
// that is no longer there gives an empty string.
AnsiString TListItem::Caption() const
{
    TShellFolder* folder = m_owner->Folders(m_index);
    return folder ? folder->DisplayName() : AnsiString();
}

bool TListItem::Selected() const { return m_owner->ItemSelected(m_index); }

void TListItem::SetSelected(bool selected)
{
    // Column 0 stands for the row, and the Rows flag extends the change to all columns, so the
    // report highlights the whole line. Neither Select nor Deselect touches other rows.
    const QModelIndex index = m_owner->m_model->index(m_index, 0);
    m_owner->m_selection->select(index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                            QItemSelectionModel::Rows);
}

// An index outside the list gives null, which Selected relies on: it passes -1 here when no row is
// selected.
TListItem* TListItems::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[size_t(index)].get();
}

TShellListView::TShellListView(TComponent* AOwner)
    : TWinControl(AOwner), m_stack(new QStackedWidget()), m_model(new ShellItemModel(m_stack)),
      m_selection(new QItemSelectionModel(m_model, m_stack)), m_listView(new QListView()),
      m_reportView(new QTreeView()), m_items(std::make_unique<TListItems>(m_listItems))
{
    setWidget(m_stack);

    auto* keys = new ShellViewKeys(this, m_stack);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_listView),
                                    static_cast<QAbstractItemView*>(m_reportView)}) {
        view->setModel(m_model);
        view->setSelectionModel(m_selection);
        // One delegate per view: a delegate's editor signals go to every view it serves.
        view->setItemDelegate(new ShellNameDelegate(this, view));
        view->setFocusPolicy(Qt::StrongFocus);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        view->setDragEnabled(false); // dragging items is the platform's drag tracking
        view->installEventFilter(keys);
        // A drag starts on an item that the press left selected.
        vcl::startDragsFrom(this, view->viewport(), [this](const QPoint& at) {
            const int index = GetItemAt(at.x(), at.y());
            return index >= 0 && ItemSelected(index);
        });
        QObject::connect(view, &QAbstractItemView::doubleClicked, m_stack, [this](const QModelIndex& index) {
            if (index.row() < 0 || index.row() >= int(m_folders.size()))
                return;
            // Not while the view is still inside its own mouse handling: the model
            // is about to be filled anew. The item clicked is opened wherever a
            // re-read has put it by then.
            const shell::ShellItem clicked = m_folders[std::size_t(index.row())]->item();
            QTimer::singleShot(0, m_stack, [this, clicked] {
                CallHandler([this, &clicked] {
                    const int now = indexOf(clicked);
                    if (now >= 0)
                        openItem(now);
                });
            });
        });
        QObject::connect(view, &QWidget::customContextMenuRequested, m_stack,
                         [this, view](const QPoint& pos) { showContextMenu(view, pos); });
        m_stack->addWidget(view);
    }
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setUniformItemSizes(false);
    // A large folder is laid out a part at a time: the first rows show at once,
    // and the window answers while the rest are placed.
    m_listView->setLayoutMode(QListView::Batched);
    m_listView->setBatchSize(100);
    m_reportView->setRootIsDecorated(false);
    m_reportView->setItemsExpandable(false);
    m_reportView->setUniformRowHeights(true);
    m_reportView->setAllColumnsShowFocus(true);
    m_reportView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_reportView->setIconSize(QSize(16, 16));
    m_reportView->header()->setStretchLastSection(false);
    m_reportView->header()->setSectionsClickable(true);
    m_reportView->header()->setSectionsMovable(false);

    SetTabStop(true);
    SetBounds(0, 0, 250, 150);
    SetMultiSelect(false);
    SetReadOnly(true);
    SetHideSelection(true);
    m_viewStyle = vsReport; // so that the first SetViewStyle sets the list view up
    SetViewStyle(vsIcon);
}

TShellListView::~TShellListView() = default;

TShellFolder* TShellListView::Folders(int index) const
{
    readPending();
    if (index < 0 || index >= int(m_folders.size()))
        return nullptr;
    return m_folders[size_t(index)].get();
}

bool TShellListView::ItemSelected(int index) const
{
    if (index < 0 || index >= ItemCount())
        return false;
    // The first column is asked because the list views select no other; it is also part of every
    // selected report row.
    return m_selection->isSelected(m_model->index(index, 0));
}

// Counts rows and not selected cells: two selected rows in the report cover eight cells but give
// 2.
int TShellListView::SelCount() const
{
    int count = 0;
    for (int i = 0; i < ItemCount(); ++i)
        count += ItemSelected(i) ? 1 : 0;
    return count;
}

// The lowest selected row, not the one clicked first, or -1 when none is selected.
int TShellListView::firstSelectedIndex() const
{
    for (int i = 0; i < ItemCount(); ++i)
        if (ItemSelected(i))
            return i;
    return -1;
}

TListItem* TShellListView::Selected() const { return m_items->Item(firstSelectedIndex()); }

QAbstractItemView* TShellListView::activeView() const
{
    readPending();
    return shownView();
}

QAbstractItemView* TShellListView::shownView() const
{
    return m_viewStyle == vsReport ? static_cast<QAbstractItemView*>(m_reportView)
                                   : static_cast<QAbstractItemView*>(m_listView);
}

QWidget* TShellListView::focusWidget() const { return shownView(); }

int TShellListView::rowAt(int X, int Y) const
{
    QAbstractItemView* view = shownView();
    QWidget* viewport = view->viewport();
    const QPoint at = viewport->mapFrom(m_stack, QPoint(X, Y));
    if (!viewport->rect().contains(at))
        return -1;
    const QModelIndex index = view->indexAt(at);
    return index.isValid() ? index.row() : -1;
}

int TShellListView::GetItemAt(int X, int Y) const
{
    return indexNow(rowAt(X, Y));
}

int TShellListView::indexNow(int shownRow) const
{
    if (shownRow < 0 || !m_readPending)
        return shownRow;
    if (shownRow >= int(m_folders.size()))
        return -1;
    const shell::ShellItem shown = m_folders[std::size_t(shownRow)]->item(); // the re-read replaces it
    return indexOf(shown);
}

int TShellListView::indexOf(const shell::ShellItem& wanted) const
{
    readPending();
    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        const shell::ShellItem& item = m_folders[i]->item();
        if (item.kind == wanted.kind && item.path == wanted.path)
            return int(i);
    }
    return -1;
}

void TShellListView::SetRoot(const AnsiString& root)
{
    // The text alone is not enough to skip the work: ReadProperty stores it without showing
    // anything, so the folder must exist as well. Letter case makes no difference.
    if (qstricmp(root.c_str(), m_rootText.c_str()) == 0 && m_rootFolder)
        return;
    shell::ShellItem item;
    // Resolved before anything is changed, so a root that fails throws and leaves the old text and
    // the shown folder as they were.
    if (!shell::resolveRoot(root, item))
        throw Exception("Error setting path: \"" + root + "\"");
    m_rootText = root;
    showFolder(item);
}

// Shows the folder for the root text that ReadProperty only stored. A text that can't be resolved
// falls back to the desktop here, where SetRoot would throw.
void TShellListView::Loaded()
{
    shell::ShellItem item;
    if (!shell::resolveRoot(m_rootText, item))
        item = shell::desktopItem();
    showFolder(item);
}

// The root is replaced first because fill reads it. Column widths return to their defaults for
// each folder shown this way, while Refresh calls fill alone and so keeps widths the user has
// dragged.
void TShellListView::showFolder(const shell::ShellItem& folder)
{
    m_rootFolder = std::make_unique<TShellFolder>(folder);
    fill();
    if (m_viewStyle == vsReport)
        resetColumns();
}

void TShellListView::Refresh()
{
    if (!m_rootFolder || m_readPending)
        return;
    m_readPending = true;
    // Before the window paints again.
    QTimer::singleShot(0, m_stack, [this] { CallHandler([this] { readPending(); }); });
}

void TShellListView::readPending() const
{
    if (m_readPending)
        const_cast<TShellListView*>(this)->fill(); // a re-read owed to whoever looks
}

// Goes up to the parent folder, not to the one visited before. Where parentFolder finds no parent,
// the view stays as it is.
void TShellListView::Back()
{
    shell::ShellItem parent;
    if (m_rootFolder && shell::parentFolder(m_rootFolder->item(), parent))
        showFolder(parent);
}

void TShellListView::fill()
{
    m_readPending = false;
    HourGlass wait;
    std::vector<shell::ShellItem> items;
    shell::listFolder(m_rootFolder->item(), items);
    std::vector<shell::ShellItem> shown;
    shown.reserve(items.size());
    for (shell::ShellItem& item : items) {
        if (item.hidden && !hasType(m_objectTypes, otHidden))
            continue;
        if (!hasType(m_objectTypes, item.folder ? otFolders : otNonFolders))
            continue;
        shown.push_back(std::move(item));
    }
    // The desktop and My Computer keep the shell's own order of their items.
    const shell::ItemKind kind = m_rootFolder->item().kind;
    if (m_sorted && kind != shell::ItemKind::Desktop && kind != shell::ItemKind::MyComputer)
        sortForShowing(shown);

    m_folders.clear();
    m_listItems.clear();
    m_folders.reserve(shown.size());
    m_listItems.reserve(shown.size());
    for (const shell::ShellItem& item : shown) {
        m_listItems.push_back(std::make_unique<TListItem>(this, int(m_folders.size())));
        m_folders.push_back(std::make_unique<TShellFolder>(item));
    }
    m_model->reset(std::move(shown));
}

void TShellListView::resetColumns()
{
    QHeaderView* header = m_reportView->header();
    for (int c = 0; c < shell::DetailColumnCount; ++c)
        header->resizeSection(c, shell::defaultColumnWidth(c));
}

void TShellListView::SetViewStyle(TViewStyle style)
{
    if (style == m_viewStyle) {
        if (style == vsReport)
            resetColumns();
        return;
    }
    const bool hadFocus = shownView()->hasFocus();
    m_viewStyle = style;
    if (style == vsReport) {
        // The list views select only the name column; the report selects whole rows.
        m_selection->select(m_selection->selection(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        resetColumns();
    } else {
        switch (style) {
        case vsIcon:
            m_listView->setViewMode(QListView::IconMode);
            m_listView->setIconSize(QSize(32, 32));
            m_listView->setGridSize(QSize(84, 68));
            m_listView->setWordWrap(true);
            m_listView->setFlow(QListView::LeftToRight);
            break;
        case vsSmallIcon:
            m_listView->setViewMode(QListView::ListMode);
            m_listView->setIconSize(QSize(16, 16));
            m_listView->setGridSize(QSize());
            m_listView->setWordWrap(false);
            m_listView->setFlow(QListView::LeftToRight);
            break;
        case vsList:
        case vsReport:
            m_listView->setViewMode(QListView::ListMode);
            m_listView->setIconSize(QSize(16, 16));
            m_listView->setGridSize(QSize());
            m_listView->setWordWrap(false);
            m_listView->setFlow(QListView::TopToBottom);
            break;
        }
        // After the mode, which sets its own movement: items stay where the view
        // arranges them, aligned to the top, and are never moved by the mouse.
        m_listView->setMovement(QListView::Static);
        m_listView->setWrapping(true);
        m_listView->setResizeMode(QListView::Adjust);
        m_listView->setDragEnabled(false);
    }
    m_stack->setCurrentWidget(shownView());
    if (hadFocus)
        shownView()->setFocus(Qt::OtherFocusReason);
}

void TShellListView::SetObjectTypes(TShellObjectTypes types)
{
    if (types == m_objectTypes)
        return;
    // Items filtered out are not kept anywhere, so a wider set can only be shown by reading the
    // folder again.
    m_objectTypes = types;
    Refresh();
}

void TShellListView::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    // Turning sorting off needs a new reading as well, because the shell's own order is lost once
    // the rows are sorted.
    m_sorted = sorted;
    Refresh();
}

void TShellListView::SetMultiSelect(bool multiSelect)
{
    m_multiSelect = multiSelect;
    // Both views get the mode, the hidden one too, so that it is right after a change of style.
    const auto mode = multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    m_listView->setSelectionMode(mode);
    m_reportView->setSelectionMode(mode);
}

void TShellListView::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyEditTriggers();
}

void TShellListView::applyEditTriggers()
{
    // A second, slow click on a selected item's name; F2 is handled with the other keys.
    const QAbstractItemView::EditTriggers triggers =
        m_readOnly ? QAbstractItemView::NoEditTriggers : QAbstractItemView::SelectedClicked;
    m_listView->setEditTriggers(triggers);
    m_reportView->setEditTriggers(triggers);
}

void TShellListView::SetHideSelection(bool hide)
{
    m_hideSelection = hide;
    applySelectionLook();
}

// Changes only how a selection looks while the view is inactive; ItemSelected and SelCount report
// the same rows either way.
void TShellListView::applySelectionLook()
{
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_listView),
                                    static_cast<QAbstractItemView*>(m_reportView)}) {
        // Starts from the application's palette each time and not from the view's own, so colours
        // set by an earlier call do not linger.
        QPalette palette = QApplication::palette(view);
        if (m_hideSelection) {
            // The highlight takes the background colour and its text the normal text colour, so a
            // selected item looks like any other. Changing the highlight alone could leave its
            // light text on a light background.
            palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Base));
            palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                             palette.color(QPalette::Active, QPalette::Text));
        } else {
            // Active colours are copied to the inactive group, so the selection looks the same
            // with or without the focus.
            palette.setColor(QPalette::Inactive, QPalette::Highlight,
                             palette.color(QPalette::Active, QPalette::Highlight));
            palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                             palette.color(QPalette::Active, QPalette::HighlightedText));
        }
        view->setPalette(palette);
    }
}

// Applies one stored property through the matching setter; names not known here go to TWinControl.
// The result for ViewStyle is cast to TViewStyle, so the names in that list have to keep the order
// of the enumerators.
void TShellListView::ReadProperty(const FormProperty& p, FormReader& r)
{
    // Only stored: the text is resolved in Loaded, so the folder is read once, after the other
    // properties have their values.
    if (p.name == "Root")
        m_rootText = r.string(p);
    else if (p.name == "ObjectTypes") {
        // The set is built from nothing and replaces the old one. An empty set in the form gives
        // 0, and fill then shows no items at all.
        TShellObjectTypes types = 0;
        for (const AnsiString& t : r.set(p)) {
            if (t == "otFolders")
                types |= 1u << otFolders;
            else if (t == "otNonFolders")
                types |= 1u << otNonFolders;
            else if (t == "otHidden")
                types |= 1u << otHidden;
            else
                r.fail(p.line, "unknown object type '" + t + "'");
        }
        SetObjectTypes(types);
    } else if (p.name == "Sorted")
        SetSorted(r.boolean(p));
    else if (p.name == "ViewStyle")
        SetViewStyle(TViewStyle(r.enumeration(p, {"vsIcon", "vsSmallIcon", "vsList", "vsReport"})));
    else if (p.name == "MultiSelect")
        SetMultiSelect(r.boolean(p));
    else if (p.name == "ReadOnly")
        SetReadOnly(r.boolean(p));
    else if (p.name == "HideSelection")
        SetHideSelection(r.boolean(p));
    else if (p.name == "AutoNavigate" || p.name == "AutoContextMenus" || p.name == "AutoRefresh" ||
             p.name == "ShowColumnHeaders" || p.name == "ColumnClick")
        r.boolean(p); // the view always behaves as these are stored in its form
    else
        TWinControl::ReadProperty(p, r);
}
