#pragma once
// A tree of text nodes with icons from an image list.

#include "platform/vcl/Controls.h"

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class TImageList;
class TTreeView;

class TTreeNode final {
public:
    AnsiString Text() const;
    void SetText(const AnsiString& text);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    int SelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int index);
    TTreeNode* Parent() const { return m_parent; }
    bool Selected() const;
    TTreeView* TreeView() const { return m_tree; }
    QTreeWidgetItem* item() const { return m_item; }

private:
    friend class TTreeNodes;
    friend class TTreeView;
    TTreeNode(TTreeView* tree, TTreeNode* parent, QTreeWidgetItem* item) : m_tree(tree), m_parent(parent), m_item(item) {}
    void updateIcon();

    TTreeView* m_tree;
    TTreeNode* m_parent;
    QTreeWidgetItem* m_item;
    int m_imageIndex = 0;
    int m_selectedIndex = 0;
};

class TTreeNodes final {
public:
    explicit TTreeNodes(TTreeView* tree) : m_tree(tree) {}
    ~TTreeNodes();

    // Removes every node; afterwards no node is selected.
    void Clear();
    // A new last child of `parent`, or a new last top-level node when it is null.
    TTreeNode* AddChild(TTreeNode* parent, const AnsiString& text);
    // A new node after the last sibling of `sibling` (top level when null).
    TTreeNode* Add(TTreeNode* sibling, const AnsiString& text);
    int Count() const { return int(m_nodes.size()); }
    // Nodes in the order they were added.
    TTreeNode* Item(int index) const { return m_nodes.at(size_t(index)).get(); }
    TTreeNode* GetFirstNode() const { return m_nodes.empty() ? nullptr : m_nodes.front().get(); }
    TTreeNode* nodeOf(QTreeWidgetItem* item) const;

private:
    TTreeView* m_tree;
    std::vector<std::unique_ptr<TTreeNode>> m_nodes;
};

class TTreeView final : public TWinControl {
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;

    TTreeNodes* const Items;
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);
    TImageList* Images() const { return m_images; }
    void SetImages(TImageList* images);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    int Indent() const;

    TTVChangedEvent OnChange;

    QTreeWidget* treeWidget() const { return m_tree; }
    void ReadProperty(const FormProperty& property, FormReader& reader) override;

protected:
    void colorChanged() override;

private:
    friend class TTreeNodes;
    friend class TreeWidget;
    friend class TreeStyle;
    friend class NodeDelegate;
    void selectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void applyHideSelection();

    QTreeWidget* m_tree;
    TImageList* m_images = nullptr;
    bool m_readOnly = false;
    bool m_hideSelection = true;
    bool m_showLines = true;
    bool m_showButtons = true;
    bool m_rowSelect = false;
    bool m_rightClickSelect = false;
    bool m_suppressChange = false;
};
