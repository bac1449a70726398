#pragma once
// A folder view over the shell's namespace: the items of one folder, in one of four
// view styles, with a root folder object and one folder object per item.

#include "platform/shell/ShellNamespace.h"
#include "platform/vcl/Controls.h"

#include <memory>

class QListWidget;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TShellObjectType { otFolders, otNonFolders, otHidden };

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

class TShellListView final : public TWinControl {
public:
    explicit TShellListView(TComponent* AOwner);
    ~TShellListView() override;

    const AnsiString& Root() const { return m_rootText; }
    void SetRoot(const AnsiString& root);
    TShellFolder* RootFolder() const { return m_rootFolder.get(); }
    int FolderCount() const { return int(m_folders.size()); }
    TShellFolder* Folders(int index) const;
    TViewStyle ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle style);
    // Lists the folder shown afresh and stays on it.
    void Refresh();
    // Shows the parent folder of the one shown; nothing at the desktop.
    void Back();

    QListWidget* listWidget() const { return m_list; }
    void ReadProperty(const FormProperty& property, FormReader& reader) override;
    void Loaded() override;

private:
    void showFolder(const shell::ShellItem& folder);
    void fill();

    QListWidget* m_list;
    AnsiString m_rootText = "rfDesktop";
    std::unique_ptr<TShellFolder> m_rootFolder;
    std::vector<std::unique_ptr<TShellFolder>> m_folders;
    TViewStyle m_viewStyle = vsIcon;
    unsigned m_objectTypes = (1u << otFolders) | (1u << otNonFolders);
    bool m_sorted = true;
    bool m_multiSelect = false;
    bool m_readOnly = true;
    bool m_hideSelection = true;
};
