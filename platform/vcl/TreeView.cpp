#include "platform/vcl/TreeView.h"

#include "platform/vcl/FormLoader.h"
#include "platform/vcl/ImageList.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {
// A click is a left press and release on the tree with no drag between them: a
// pointer that moved past the drag distance, or a release outside the tree, is no
// click.
class ClickWatcher final : public QObject {
public:
    ClickWatcher(QWidget* viewport, TTreeView* tree) : QObject(viewport), m_viewport(viewport), m_tree(tree) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                m_pressed = true;
                m_pressPos = static_cast<QMouseEvent*>(event)->position().toPoint();
            }
            break;
        case QEvent::MouseMove: {
            const QPoint moved = static_cast<QMouseEvent*>(event)->position().toPoint() - m_pressPos;
            if (m_pressed && moved.manhattanLength() >= QApplication::startDragDistance())
                m_pressed = false;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            const bool click = m_pressed && m_viewport->rect().contains(mouse->position().toPoint());
            m_pressed = false;
            if (click && m_tree->OnClick) {
                TTreeView* tree = m_tree;
                CallHandler([tree] { tree->OnClick(tree); });
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_viewport;
    TTreeView* m_tree;
    bool m_pressed = false;
    QPoint m_pressPos;
};
} // namespace

// A selected node shows its text highlighted, not its whole row: a tree with
// lines has no full-row selection.
class TreeStyle final : public QProxyStyle {
public:
    explicit TreeStyle(TTreeView* owner) : m_owner(owner) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // m_showLines starts out true, so RowSelect alone changes nothing until ShowLines is off
        // as well. NodeDelegate tests the same pair and has to agree with this.
        if (hint == SH_ItemView_ShowDecorationSelected)
            return m_owner->m_rowSelect && !m_owner->m_showLines;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    TTreeView* m_owner;
};

// Draws a node only as wide as its image and text, so that its selection ends
// where its text ends.
class NodeDelegate final : public QStyledItemDelegate {
public:
    NodeDelegate(TTreeView* owner, QObject* parent) : QStyledItemDelegate(parent), m_owner(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem narrowed(option);
        // In a cell 200 wide, a size hint of 40 narrows the node to 40, while a hint of 250 stays
        // at 200.
        if (!(m_owner->m_rowSelect && !m_owner->m_showLines))
            narrowed.rect.setWidth(std::min(option.rect.width(), sizeHint(option, index).width()));
        QStyledItemDelegate::paint(painter, narrowed, index);
    }

private:
    TTreeView* m_owner;
};

// The tree's own widget: the selection hides while the tree has no focus
// (HideSelection), and dotted lines join the nodes, with a plus or minus box on
// each node that has children.
class TreeWidget final : public QTreeWidget {
public:
    explicit TreeWidget(TTreeView* owner) : m_owner(owner) {}

    // An inline editor is a child of the tree and takes the focus from it; counting children keeps
    // the selection visible while a node is edited.
    bool hasFocusWithin() const
    {
        const QWidget* focus = QApplication::focusWidget();
        return hasFocus() || (focus && isAncestorOf(focus));
    }

protected:
    // Only the left button selects a node, unless RightClickSelect says otherwise;
    // and a node is chosen where the button went down, not by dragging over others.
    bool selectsWith(Qt::MouseButton button) const { return button == Qt::LeftButton || m_owner->m_rightClickSelect; }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (selectsWith(e->button()))
            QTreeWidget::mousePressEvent(e);
        else
            e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (selectsWith(e->button()))
            QTreeWidget::mouseDoubleClickEvent(e);
        else
            e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (selectsWith(e->button()))
            QTreeWidget::mouseReleaseEvent(e);
        else
            e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))
            e->accept();
        else
            QTreeWidget::mouseMoveEvent(e);
    }

    void focusInEvent(QFocusEvent* e) override
    {
        QTreeWidget::focusInEvent(e);
        m_owner->applyHideSelection();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QTreeWidget::focusOutEvent(e);
        m_owner->applyHideSelection();
    }

    // ToolTips: a node's text shows in a tip only where the tree cuts it off.
    bool viewportEvent(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            const QModelIndex index = indexAt(static_cast<QHelpEvent*>(e)->pos());
            // The node fits when its left edge plus its full width lies within the viewport: 40 +
            // 100 in a viewport 150 wide needs no tip, 40 + 120 does, and the base class then
            // shows the one SetText stored.
            if (index.isValid() && visualRect(index).left() + sizeHintForIndex(index).width() <= viewport()->width()) {
                QToolTip::hideText();
                e->ignore();
                return true;
            }
        }
        return QTreeWidget::viewportEvent(e);
    }

    // rect is the indentation left of the node, one column of indentation() pixels per level. With
    // an indent of 20 and a rect 40 wide, levels is 2: the node's own column is 1, centred at left
    // + 30, and its parent's column is 0, centred at left + 10.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override
    {
        const int indent = indentation();
        // Also keeps a zero indent out of the division below.
        if (indent <= 0 || rect.width() <= 0)
            return;
        painter->save();
        QPen pen(QColor(128, 128, 128), 0);
        pen.setDashPattern({1.0, 1.0});
        painter->setPen(pen);
        const int levels = rect.width() / indent;
        const int cy = rect.top() + rect.height() / 2;
        auto centreX = [&](int level) { return rect.left() + level * indent + indent / 2; };

        // The node's own column: up to its previous sibling or parent, on to its
        // next sibling, across to its text.
        const int own = levels - 1;
        const int cx = centreX(own);
        // The very first node has nothing above it, so its vertical line starts at mid-row instead
        // of the top.
        const bool first = !index.parent().isValid() && index.row() == 0;
        const bool hasNext = index.sibling(index.row() + 1, 0).isValid();
        if (m_owner->m_showLines) {
            painter->drawLine(cx, first ? cy : rect.top(), cx, hasNext ? rect.bottom() : cy);
            painter->drawLine(cx, cy, rect.left() + levels * indent - 2, cy);
            // The columns of the ancestors that have a later sibling.
            QModelIndex ancestor = index.parent();
            // Goes up one parent for each column to the left. An ancestor without a later sibling
            // leaves its column blank, because its line ended at its own row.
            for (int level = own - 1; level >= 0 && ancestor.isValid(); --level, ancestor = ancestor.parent())
                if (ancestor.sibling(ancestor.row() + 1, 0).isValid())
                    painter->drawLine(centreX(level), rect.top(), centreX(level), rect.bottom());
        }

        // Drawn after the lines so that the filled box covers their crossing. The vertical stroke
        // makes a plus of the minus while the node is collapsed.
        if (m_owner->m_showButtons && model()->hasChildren(index)) {
            const QRect box(cx - 4, cy - 4, 8, 8);
            painter->setPen(QPen(QColor(128, 128, 128), 0));
            painter->setBrush(palette().color(QPalette::Base));
            painter->drawRect(box);
            painter->setPen(QPen(palette().color(QPalette::Text), 0));
            painter->drawLine(box.left() + 2, cy, box.right() - 2, cy);
            if (!isExpanded(index))
                painter->drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
        }
        painter->restore();
    }

private:
    TTreeView* m_owner;
};

// ---------------------------------------------------------------- TTreeNode

AnsiString TTreeNode::Text() const { return vcl::fromQString(m_item->text(0)); }

void TTreeNode::SetText(const AnsiString& text)
{
    m_item->setText(0, vcl::toQString(text));
    m_item->setToolTip(0, vcl::toQString(text));
}

void TTreeNode::SetImageIndex(int index)
{
    m_imageIndex = index;
    updateIcon();
}

void TTreeNode::SetSelectedIndex(int index)
{
    m_selectedIndex = index;
    updateIcon();
}

bool TTreeNode::Selected() const { return m_tree->Selected() == this; }

// The choice of image depends on Selected(), so this has to run again after a change of selection,
// of either index or of the image list.
void TTreeNode::updateIcon()
{
    TImageList* images = m_tree->Images();
    if (!images) {
        m_item->setIcon(0, QIcon());
        return;
    }
    // The image is drawn as it is in the selected row too, not tinted.
    const QPixmap pixmap = QPixmap::fromImage(images->image(Selected() ? m_selectedIndex : m_imageIndex));
    QIcon icon;
    if (!pixmap.isNull()) {
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Selected);
    }
    m_item->setIcon(0, icon);
}

// ---------------------------------------------------------------- TTreeNodes

TTreeNodes::~TTreeNodes() = default;

// Compares pointers only and never reads through `item`. It walks the list on each call, and
// Selected() relies on it.
TTreeNode* TTreeNodes::nodeOf(QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    for (const auto& node : m_nodes)
        if (node->m_item == item)
            return node.get();
    return nullptr;
}

void TTreeNodes::Clear()
{
    const bool hadSelection = m_tree->Selected() != nullptr;
    // The widget lets go of its items before the nodes are freed, because losing the current item
    // can still run selectionChanged, which looks nodes up. The flag holds OnChange back until the
    // list is empty.
    m_tree->m_suppressChange = true;
    m_tree->treeWidget()->clear();
    m_tree->m_suppressChange = false;
    m_nodes.clear();
    // The selection ended with the nodes; the tree says so as a change.
    if (hadSelection && m_tree->OnChange)
        CallHandler([this] { m_tree->OnChange(m_tree, nullptr); });
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const AnsiString& text)
{
    auto* item = parent ? new QTreeWidgetItem(parent->m_item) : new QTreeWidgetItem(m_tree->treeWidget());
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!m_tree->ReadOnly())
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    // The vector holds pointers, so a TTreeNode* handed out stays valid while the vector grows;
    // Clear() ends it.
    m_nodes.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(m_tree, parent, item)));
    TTreeNode* node = m_nodes.back().get();
    node->SetText(text);
    // SetText leaves the icon alone; with an image list set, this gives the new node image 0 at
    // once.
    node->updateIcon();
    return node;
}

// With a, b and c on one level, adding d with sibling a gives a, b, c, d: it does not go directly
// behind a.
TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const AnsiString& text)
{
    return AddChild(sibling ? sibling->Parent() : nullptr, text);
}

// ---------------------------------------------------------------- TTreeView

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner), Items(new TTreeNodes(this)), m_tree(new TreeWidget(this))
{
    setWidget(m_tree);
    auto* style = new TreeStyle(this);
    style->setParent(m_tree);
    m_tree->setStyle(style);
    m_tree->setItemDelegate(new NodeDelegate(this, m_tree));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setFocusPolicy(Qt::StrongFocus);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setFrameShape(QFrame::StyledPanel);
    m_tree->setFrameShadow(QFrame::Sunken);
    m_tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
    SetReadOnly(false);
    applyHideSelection();
    QObject::connect(m_tree, &QTreeWidget::currentItemChanged, m_tree,
                     [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { selectionChanged(current, previous); });
    m_tree->viewport()->installEventFilter(new ClickWatcher(m_tree->viewport(), this));
}

TTreeView::~TTreeView()
{
    m_suppressChange = true;
    delete Items;
}

TTreeNode* TTreeView::Selected() const { return Items->nodeOf(m_tree->currentItem()); }

// OnChange follows as it does for a user's choice; a node that is already current raises nothing.
void TTreeView::SetSelected(TTreeNode* node) { m_tree->setCurrentItem(node ? node->item() : nullptr); }

void TTreeView::SetImages(TImageList* images)
{
    m_images = images;
    // A null list keeps the last icon size, and the loop below then empties the icons.
    if (images)
        m_tree->setIconSize(QSize(images->Width(), images->Height()));
    for (int i = 0; i < Items->Count(); ++i)
        Items->Item(i)->updateIcon();
}

void TTreeView::SetReadOnly(bool readOnly)
{
    // Stored for AddChild, which reads it for later nodes; the loop switches the existing ones and
    // leaves their other flags as they are.
    m_readOnly = readOnly;
    for (int i = 0; i < Items->Count(); ++i) {
        QTreeWidgetItem* item = Items->Item(i)->item();
        item->setFlags(readOnly ? item->flags() & ~Qt::ItemIsEditable : item->flags() | Qt::ItemIsEditable);
    }
}

int TTreeView::Indent() const { return m_tree->indentation(); }

void TTreeView::selectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // The new item is already current at this point, so the old node finds itself unselected and
    // returns to its plain image.
    if (TTreeNode* old = Items->nodeOf(previous))
        old->updateIcon();
    TTreeNode* node = Items->nodeOf(current);
    if (node)
        node->updateIcon();
    // Qt can make an item current without selecting it. Selected() goes by the current item, so
    // the highlight is made to match.
    if (current && !current->isSelected())
        current->setSelected(true);
    if (!m_suppressChange && OnChange)
        CallHandler([this, node] { OnChange(this, node); });
}

void TTreeView::applyHideSelection()
{
    // Taken from the application because the tree's own palette may still hold the hidden colours
    // of an earlier call.
    const QPalette normal = QApplication::palette(m_tree);
    QPalette palette = m_tree->palette();
    const bool shown = !m_hideSelection || static_cast<TreeWidget*>(m_tree)->hasFocusWithin();
    // Hiding paints the selection in the ordinary base and text colours; the item stays selected.
    // When shown, both groups get the active colours, so the highlight looks the same in an
    // inactive window.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight,
                         shown ? normal.color(QPalette::Active, QPalette::Highlight) : palette.color(group, QPalette::Base));
        palette.setColor(group, QPalette::HighlightedText,
                         shown ? normal.color(QPalette::Active, QPalette::HighlightedText)
                               : palette.color(group, QPalette::Text));
    }
    m_tree->setPalette(palette);
}

void TTreeView::colorChanged() {}

void TTreeView::ReadProperty(const FormProperty& p, FormReader& r)
{
    if (p.name == "Indent")
        m_tree->setIndentation(int(r.integer(p)));
    else if (p.name == "ReadOnly")
        SetReadOnly(r.boolean(p));
    else if (p.name == "HideSelection") {
        m_hideSelection = r.boolean(p);
        applyHideSelection();
    } else if (p.name == "ShowLines") {
        m_showLines = r.boolean(p);
        m_tree->viewport()->update();
    } else if (p.name == "ShowButtons") {
        m_showButtons = r.boolean(p);
        m_tree->viewport()->update();
    } else if (p.name == "ShowRoot")
        m_tree->setRootIsDecorated(r.boolean(p));
    else if (p.name == "RowSelect") {
        m_rowSelect = r.boolean(p);
        m_tree->viewport()->update();
    } else if (p.name == "RightClickSelect")
        m_rightClickSelect = r.boolean(p);
    else if (p.name == "ToolTips" || p.name == "AutoExpand")
        r.boolean(p);
    else if (p.name == "Images")
        r.deferReference(p, [this, &r, p](TComponent* c) {
            auto* images = dynamic_cast<TImageList*>(c);
            if (!images)
                r.fail(p.line, p.value.text + " is no image list");
            SetImages(images);
        });
    else if (p.name == "OnChange")
        OnChange = r.treeChangedHandler(p);
    else
        TWinControl::ReadProperty(p, r);
}
