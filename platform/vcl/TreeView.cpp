#include "platform/vcl/TreeView.h"

#include "platform/vcl/FormLoader.h"
#include "platform/vcl/ImageList.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {
class ClickWatcher final : public QObject {
public:
    ClickWatcher(QObject* parent, TTreeView* tree) : QObject(parent), m_tree(tree) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_tree->OnClick) {
            TTreeView* tree = m_tree;
            CallHandler([tree] { tree->OnClick(tree); });
        }
        return false;
    }

private:
    TTreeView* m_tree;
};
} // namespace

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

void TTreeNode::updateIcon()
{
    TImageList* images = m_tree->Images();
    if (!images) {
        m_item->setIcon(0, QIcon());
        return;
    }
    m_item->setIcon(0, images->icon(Selected() ? m_selectedIndex : m_imageIndex));
}

// ---------------------------------------------------------------- TTreeNodes

TTreeNodes::~TTreeNodes() = default;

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
    m_nodes.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(m_tree, parent, item)));
    TTreeNode* node = m_nodes.back().get();
    node->SetText(text);
    node->updateIcon();
    return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const AnsiString& text)
{
    return AddChild(sibling ? sibling->Parent() : nullptr, text);
}

// ---------------------------------------------------------------- TTreeView

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner), Items(new TTreeNodes(this)), m_tree(new QTreeWidget())
{
    setWidget(m_tree);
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
    m_tree->viewport()->installEventFilter(new ClickWatcher(m_tree, this));
}

TTreeView::~TTreeView()
{
    m_suppressChange = true;
    delete Items;
}

TTreeNode* TTreeView::Selected() const { return Items->nodeOf(m_tree->currentItem()); }

void TTreeView::SetSelected(TTreeNode* node) { m_tree->setCurrentItem(node ? node->item() : nullptr); }

void TTreeView::SetImages(TImageList* images)
{
    m_images = images;
    if (images)
        m_tree->setIconSize(QSize(images->Width(), images->Height()));
    for (int i = 0; i < Items->Count(); ++i)
        Items->Item(i)->updateIcon();
}

void TTreeView::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (int i = 0; i < Items->Count(); ++i) {
        QTreeWidgetItem* item = Items->Item(i)->item();
        item->setFlags(readOnly ? item->flags() & ~Qt::ItemIsEditable : item->flags() | Qt::ItemIsEditable);
    }
}

int TTreeView::Indent() const { return m_tree->indentation(); }

void TTreeView::selectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (TTreeNode* old = Items->nodeOf(previous))
        old->updateIcon();
    TTreeNode* node = Items->nodeOf(current);
    if (node)
        node->updateIcon();
    if (current && !current->isSelected())
        current->setSelected(true);
    if (!m_suppressChange && OnChange)
        CallHandler([this, node] { OnChange(this, node); });
}

void TTreeView::applyHideSelection()
{
    QPalette palette = m_tree->palette();
    if (m_hideSelection) {
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    } else {
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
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
    } else if (p.name == "RowSelect" || p.name == "ShowButtons" || p.name == "ShowLines" || p.name == "ShowRoot" ||
               p.name == "ToolTips" || p.name == "AutoExpand" || p.name == "RightClickSelect")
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
