/*
 * Declares the main window and the network listing functions its event handlers call. The window's
 * component pointers start null and are filled through DeclareMembers, which also registers the
 * handlers. The listing functions write into Form1's trees or a list given by the caller, and rest
 * on two enumeration forms: one frees its buffers itself, the other passes a single buffer on.
 */
#pragma once
// The main window: the network neighbourhood in three trees on the left, this
// machine's folders and the opened share on the right.

#include "platform/shell/ShellListView.h"
#include "platform/vcl/Button.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImageList.h"
#include "platform/vcl/Label.h"
#include "platform/vcl/RzPanel.h"
#include "platform/vcl/SpeedButton.h"
#include "platform/vcl/Splitter.h"
#include "platform/vcl/StatusBar.h"
#include "platform/vcl/TreeView.h"
#include "platform/vcl/XPManifest.h"
#include "platform/win32/WNet.h"

#include <functional>

class TForm1 : public TForm {
public:
    // The destructor deletes none of these pointers; as VCL components they belong to their owner.
    TXPManifest* XPManifest1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TRzPanel* RzPanel1 = nullptr;
    TImageList* ImageList1 = nullptr;
    TRzPanel* RzPanel3 = nullptr;
    TButton* btConn = nullptr;
    TRzPanel* RzPanel4 = nullptr;
    TTreeView* TreeView1 = nullptr;
    TTreeView* TreeView2 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TSplitter* Splitter1 = nullptr;
    TRzPanel* RzPanel5 = nullptr;
    TRzPanel* RzPanel6 = nullptr;
    TRzPanel* RzPanel8 = nullptr;
    TRzPanel* RzPanel9 = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    TSpeedButton* SpeedButton2 = nullptr;
    TSpeedButton* SpeedButton3 = nullptr;
    TSpeedButton* SpeedButton4 = nullptr;
    TSpeedButton* SpeedButton5 = nullptr;
    TRzPanel* RzPanel7 = nullptr;
    TSpeedButton* SpeedButton6 = nullptr;
    TSpeedButton* SpeedButton7 = nullptr;
    TSpeedButton* SpeedButton8 = nullptr;
    TSpeedButton* SpeedButton9 = nullptr;
    TSpeedButton* SpeedButton10 = nullptr;
    TRzPanel* RzPanel2 = nullptr;
    TRzPanel* RzPanel10 = nullptr;
    // Shows the opened share and takes files dropped from outside the program.
    TShellListView* ShellListView1 = nullptr;
    TRzPanel* RzPanel11 = nullptr;
    TRzPanel* RzPanel12 = nullptr;
    // Source or target of drags to and from ShellListView1; WM_DROPFILES is not handled for it.
    TShellListView* ShellListView2 = nullptr;
    TTreeView* TreeView3 = nullptr;
    TImageList* ImageList2 = nullptr;

    void FormCreate(TObject* Sender);
    void btConnClick(TObject* Sender);
    void TreeView1Change(TObject* Sender, TTreeNode* Node);
    void TreeView2Change(TObject* Sender, TTreeNode* Node);
    void TreeView3Click(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);
    void SpeedButton2Click(TObject* Sender);
    void SpeedButton3Click(TObject* Sender);
    void SpeedButton4Click(TObject* Sender);
    void SpeedButton5Click(TObject* Sender);
    void SpeedButton6Click(TObject* Sender);
    void SpeedButton7Click(TObject* Sender);
    void SpeedButton8Click(TObject* Sender);
    void SpeedButton9Click(TObject* Sender);
    void SpeedButton10Click(TObject* Sender);
    void ShellListView1DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void ShellListView1DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void ShellListView2DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void ShellListView2DragDrop(TObject* Sender, TObject* Source, int X, int Y);

    // Acts on WM_DROPFILES for ShellListView1 alone; Handled turns true after the last file.
    void HandleShellFileDrop(MSG& Msg, bool& Handled);
    // Leaves Target unchanged over an item that is no folder, so pass an empty text to detect that
    // case.
    void DropTargetFolder(POINT Point, AnsiString& Target);
    // Raises an exception when the shell reports failure. Source and Target are single paths, not
    // lists.
    void ShellCopy(HWND Owner, const AnsiString& Source, const AnsiString& Target);

    explicit TForm1(TComponent* Owner) : TForm(Owner) {}
    ~TForm1() override;
    const char* ClassName() const override { return "TForm1"; }
    void DeclareMembers(FormMembers& members) override;
};

extern TForm1* Form1;

// The nodes go into Form1's TreeView1, under the node selected in tree; pass that same tree.
void EnumNetworkWorkgroups(TTreeView* tree);
// Empties and refills Form1's TreeView2; does nothing when tree has no selection.
void EnumWorkgroupComputers(TTreeView* tree);
// Takes the name with its backslashes, such as \\PC1, and clears shares before filling it.
void EnumComputerShares(const AnsiString& computerRemoteName, TStringList* shares);

// The network enumeration loop: open one container, read batches of a fresh
// 8192-byte buffer each until no entries are left, close.
enum class EnumBatches { NotOpened, Complete, Failed };
struct EnumOutcome {
    EnumBatches batches = EnumBatches::NotOpened;
    bool closed = false;
};
using EnumEntryWork = std::function<void(NETRESOURCEA& entry)>;
EnumOutcome EnumNetworkContainer(DWORD scope, DWORD type, DWORD usage, NETRESOURCEA* container,
                                 const EnumEntryWork& work);

// The one-batch form: exactly one batch, whose buffer is handed to the caller
// (who frees it with FreeMem) when it returned 0.
struct OneBatchOutcome {
    bool opened = false;
    // Meaningful only when opened is true, since 0 is also the starting value.
    DWORD batchResult = 0;
    bool closed = false;
    // Null unless the batch returned 0. Entries seen by work lie in it, so free it after their
    // last use.
    void* buffer = nullptr;
};
OneBatchOutcome EnumNetworkContainerOneBatch(DWORD scope, DWORD type, DWORD usage, NETRESOURCEA* container,
                                             const EnumEntryWork& work);
