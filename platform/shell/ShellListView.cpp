#include "platform/shell/ShellListView.h"

#include "platform/vcl/FormLoader.h"

#include <QApplication>
#include <QCollator>
#include <QListWidget>
#include <QStyle>
#include <algorithm>

AnsiString TShellFolder::PathName() const
{
    const AnsiString parsing = m_item.parsingName();
    if (parsing.rfind("::{", 0) == 0)
        return DisplayName();
    return parsing;
}

TShellListView::TShellListView(TComponent* AOwner) : TWinControl(AOwner), m_list(new QListWidget())
{
    setWidget(m_list);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    SetTabStop(true);
    SetBounds(0, 0, 250, 150);
    SetViewStyle(vsIcon);
}

TShellListView::~TShellListView() = default;

TShellFolder* TShellListView::Folders(int index) const
{
    if (index < 0 || index >= int(m_folders.size()))
        return nullptr;
    return m_folders[size_t(index)].get();
}

void TShellListView::SetRoot(const AnsiString& root)
{
    if (qstricmp(root.c_str(), m_rootText.c_str()) == 0 && m_rootFolder)
        return;
    shell::ShellItem item;
    if (!shell::resolveRoot(root, item))
        throw Exception("Error setting path: \"" + root + "\"");
    m_rootText = root;
    showFolder(item);
}

void TShellListView::Loaded()
{
    shell::ShellItem item;
    if (!shell::resolveRoot(m_rootText, item))
        item = shell::desktopItem();
    showFolder(item);
}

void TShellListView::showFolder(const shell::ShellItem& folder)
{
    m_rootFolder = std::make_unique<TShellFolder>(folder);
    fill();
}

void TShellListView::Refresh()
{
    if (m_rootFolder)
        fill();
}

void TShellListView::Back()
{
    shell::ShellItem parent;
    if (m_rootFolder && shell::parentFolder(m_rootFolder->item(), parent))
        showFolder(parent);
}

void TShellListView::fill()
{
    std::vector<shell::ShellItem> items;
    shell::listFolder(m_rootFolder->item(), items);
    std::vector<shell::ShellItem> shown;
    for (const shell::ShellItem& item : items) {
        if (item.hidden && !(m_objectTypes & (1u << otHidden)))
            continue;
        if (item.folder ? !(m_objectTypes & (1u << otFolders)) : !(m_objectTypes & (1u << otNonFolders)))
            continue;
        shown.push_back(item);
    }
    if (m_sorted) {
        QCollator collator;
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(shown.begin(), shown.end(), [&collator](const shell::ShellItem& a, const shell::ShellItem& b) {
            if (a.folder != b.folder)
                return a.folder;
            return collator.compare(a.displayName, b.displayName) < 0;
        });
    }
    m_list->clear();
    m_folders.clear();
    const QIcon folderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon driveIcon = QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const shell::ShellItem& item : shown) {
        const QIcon& icon = item.kind == shell::ItemKind::Drive ? driveIcon : item.folder ? folderIcon : fileIcon;
        m_list->addItem(new QListWidgetItem(icon, item.displayName));
        m_folders.push_back(std::make_unique<TShellFolder>(item));
    }
}

void TShellListView::SetViewStyle(TViewStyle style)
{
    m_viewStyle = style;
    switch (style) {
    case vsIcon:
        m_list->setViewMode(QListView::IconMode);
        m_list->setIconSize(QSize(32, 32));
        m_list->setFlow(QListView::LeftToRight);
        m_list->setWrapping(true);
        break;
    case vsSmallIcon:
        m_list->setViewMode(QListView::IconMode);
        m_list->setIconSize(QSize(16, 16));
        m_list->setFlow(QListView::LeftToRight);
        m_list->setWrapping(true);
        break;
    case vsList:
        m_list->setViewMode(QListView::ListMode);
        m_list->setIconSize(QSize(16, 16));
        m_list->setFlow(QListView::TopToBottom);
        m_list->setWrapping(true);
        break;
    case vsReport:
        m_list->setViewMode(QListView::ListMode);
        m_list->setIconSize(QSize(16, 16));
        m_list->setFlow(QListView::TopToBottom);
        m_list->setWrapping(false);
        break;
    }
}

void TShellListView::ReadProperty(const FormProperty& p, FormReader& r)
{
    if (p.name == "Root")
        m_rootText = r.string(p);
    else if (p.name == "ObjectTypes") {
        m_objectTypes = 0;
        for (const AnsiString& t : r.set(p)) {
            if (t == "otFolders")
                m_objectTypes |= 1u << otFolders;
            else if (t == "otNonFolders")
                m_objectTypes |= 1u << otNonFolders;
            else if (t == "otHidden")
                m_objectTypes |= 1u << otHidden;
            else
                r.fail(p.line, "unknown object type '" + t + "'");
        }
    } else if (p.name == "Sorted")
        m_sorted = r.boolean(p);
    else if (p.name == "ViewStyle")
        SetViewStyle(TViewStyle(r.enumeration(p, {"vsIcon", "vsSmallIcon", "vsList", "vsReport"})));
    else if (p.name == "MultiSelect") {
        m_multiSelect = r.boolean(p);
        m_list->setSelectionMode(m_multiSelect ? QAbstractItemView::ExtendedSelection
                                               : QAbstractItemView::SingleSelection);
    } else if (p.name == "ReadOnly")
        m_readOnly = r.boolean(p);
    else if (p.name == "HideSelection")
        m_hideSelection = r.boolean(p);
    else if (p.name == "AutoNavigate" || p.name == "AutoContextMenus" || p.name == "AutoRefresh" ||
             p.name == "ShowColumnHeaders" || p.name == "ColumnClick")
        r.boolean(p);
    else
        TWinControl::ReadProperty(p, r);
}
