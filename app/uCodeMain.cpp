/*
 * Lists the Windows network into three linked trees and copies files into the folder views. A
 * selection in the first tree fills the second with computers, a selection there fills the third
 * with shares, and a click on a share makes ShellListView1 show it. The listings run through WNet
 * helpers that hand each entry to a callback while its buffer is alive. Copies start from drags
 * between the two folder views or from a WM_DROPFILES message caught in the application's message
 * hook. Cleanup is tied to scopes, because Abort and failed copies leave by exception.
 */
#include "app/uCodeMain.h"

#include "platform/vcl/FormLoader.h"
#include "platform/win32/ShellApi.h"
#include "platform/win32/ShellDrop.h"

#include <cstring>

// The enumeration callbacks and copyBetweenViews reach the window through this pointer. FormCreate
// already starts a listing, so it must be set before that handler runs.
TForm1* Form1 = nullptr;

namespace {
constexpr DWORD kBatchBufferSize = 8192;
constexpr DWORD kAsManyAsFit = 0xFFFFFFFF;

// Runs its action when the scope ends, however it ends.
class Finally {
public:
    explicit Finally(std::function<void()> action) : m_action(std::move(action)) {}
    // A destructor may not throw by default, so an action that throws, or an empty one, ends the
    // program. Give it plain releases only.
    ~Finally() { m_action(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    std::function<void()> m_action;
};

// One batch into a fresh buffer. Returns the API's result; the caller owns the
// buffer afterwards.
DWORD readBatch(HANDLE handle, void* buffer, DWORD& count)
{
    // The API overwrites both count and size, so they are set anew for each batch; reusing the
    // last count would limit the next batch to that number.
    count = kAsManyAsFit;
    DWORD size = kBatchBufferSize;
    return WNetEnumResourceA(handle, &count, buffer, &size);
}

// Entries are visited in the order the API gave them. Their text pointers lead into the same
// buffer, so work must copy a text it wants to keep past the buffer's release.
void runWork(void* buffer, DWORD count, const EnumEntryWork& work)
{
    auto* records = static_cast<NETRESOURCEA*>(buffer);
    for (DWORD i = 0; i < count; ++i)
        work(records[i]);
}
} // namespace

// Calls work for each entry in container, batch after batch. A network error comes back in the
// outcome, not as an exception; an exception from work passes through once the handle is closed.
// Entries handed to work before a later failure stay handled.
EnumOutcome EnumNetworkContainer(DWORD scope, DWORD type, DWORD usage, NETRESOURCEA* container,
                                 const EnumEntryWork& work)
{
    HANDLE handle = nullptr;
    if (WNetOpenEnumA(scope, type, usage, container, &handle) != 0)
        return {EnumBatches::NotOpened, false};

    EnumOutcome outcome;
    try {
        for (;;) {
            void* buffer = GetMem(kBatchBufferSize);
            // Declared inside the loop, so each buffer is freed at the end of its own pass, also
            // on continue, break or an exception.
            Finally releaseBuffer([buffer] { FreeMem(buffer); });
            DWORD count = 0;
            const DWORD result = readBatch(handle, buffer, count);
            if (result == 0) {
                runWork(buffer, count, work);
                continue;
            }
            // Running out of entries is the normal end. Other non-zero results, such as
            // ERROR_MORE_DATA for an entry larger than the buffer, count as Failed.
            outcome.batches = result == ERROR_NO_MORE_ITEMS ? EnumBatches::Complete : EnumBatches::Failed;
            break;
        }
    } catch (...) {
        WNetCloseEnum(handle);
        throw;
    }
    outcome.closed = WNetCloseEnum(handle) == 0;
    return outcome;
}

// Unlike the looping form, it keeps the buffer alive after the handle is closed, so the caller can
// store pointers to the entries and use them later. Entries beyond the first batch are not
// fetched.
OneBatchOutcome EnumNetworkContainerOneBatch(DWORD scope, DWORD type, DWORD usage, NETRESOURCEA* container,
                                             const EnumEntryWork& work)
{
    OneBatchOutcome outcome;
    HANDLE handle = nullptr;
    if (WNetOpenEnumA(scope, type, usage, container, &handle) != 0)
        return outcome;
    outcome.opened = true;

    // Kept outside the try so the handler can see it. It is null before the allocation and again
    // once the buffer has been handed over or freed.
    void* buffer = nullptr;
    try {
        buffer = GetMem(kBatchBufferSize);
        DWORD count = 0;
        outcome.batchResult = readBatch(handle, buffer, count);
        if (outcome.batchResult == 0) {
            runWork(buffer, count, work);
            outcome.buffer = buffer;
        } else {
            FreeMem(buffer);
        }
        buffer = nullptr;
    } catch (...) {
        FreeMem(buffer);
        WNetCloseEnum(handle);
        throw;
    }
    outcome.closed = WNetCloseEnum(handle) == 0;
    return outcome;
}

// Works in two levels: one batch of network providers first, then the containers inside each
// provider, added under the node selected at the start. Providers get no node of their own.
void EnumNetworkWorkgroups(TTreeView* tree)
{
    Screen->SetCursor(crHourGlass);
    TList* providers = nullptr;
    void* providerBuffer = nullptr;
    // Captures by reference, so it sees the pointers assigned further down. It stands before the
    // first allocation and thereby covers the early returns and exceptions too.
    Finally done([&] {
        FreeMem(providerBuffer);
        delete providers;
        Screen->SetCursor(crDefault);
    });

    // With no selection this is null and AddChild makes top-level nodes.
    TTreeNode* parentNode = tree->Selected();
    providers = new TList();

    const OneBatchOutcome top =
        EnumNetworkContainerOneBatch(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, nullptr,
                                     [&](NETRESOURCEA& provider) { providers->Add(&provider); });
    // Taken over before the checks, so a batch that was read but whose handle did not close is
    // still freed.
    providerBuffer = top.buffer;
    // opened has to be tested as well, because batchResult is 0 when the open failed. A network
    // with no providers ends here too, with ERROR_NO_MORE_ITEMS.
    if (!top.opened || top.batchResult != 0 || !top.closed)
        return;

    for (int i = 0; i < providers->Count(); ++i) {
        // The copy still points at the texts in the providers' buffer.
        NETRESOURCEA provider = *static_cast<NETRESOURCEA*>(providers->Items(i));
        const EnumOutcome outcome = EnumNetworkContainer(
            RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, &provider, [parentNode](NETRESOURCEA& entry) {
                TTreeNode* node = Form1->TreeView1->Items->AddChild(
                    parentNode, entry.lpRemoteName ? AnsiString(entry.lpRemoteName) : AnsiString());
                node->SetImageIndex(1);
            });
        // An open or close failure ends the listing and keeps the nodes added so far; a Failed
        // batch whose handle closed lets the next provider have its turn.
        if (outcome.batches == EnumBatches::NotOpened || !outcome.closed)
            return;
    }
}

namespace {
// The texts of a computer or share entry: its remote name without the first two
// bytes, which are the leading backslashes. A name shorter than that gives an
// empty text, and nothing beyond the name is read.
AnsiString withoutLeadingTwoBytes(const char* remoteName)
{
    // The order matters: the second byte is read only when the first is not the terminator. \\PC1
    // gives PC1, and a name of exactly two bytes gives an empty text through the last line.
    if (!remoteName || remoteName[0] == '\0' || remoteName[1] == '\0')
        return AnsiString();
    return AnsiString(remoteName + 2);
}

const AnsiString& listingSharesText()
{
    static const AnsiString text = vcl::ansiFromUtf8("正在列举文件...");
    return text;
}

const AnsiString& sharesListedText()
{
    static const AnsiString text = vcl::ansiFromUtf8("列举完成");
    return text;
}

const AnsiString& shareCaptionOpening()
{
    static const AnsiString text = vcl::ansiFromUtf8("  远程主机共享资源【");
    return text;
}

const AnsiString& shareCaptionClosing()
{
    static const AnsiString text = vcl::ansiFromUtf8("】");
    return text;
}
} // namespace

void EnumWorkgroupComputers(TTreeView* tree)
{
    TTreeNode* selected = tree->Selected();
    if (!selected)
        return;
    Screen->SetCursor(crHourGlass);
    Finally done([] { Screen->SetCursor(crDefault); });

    AnsiString workgroup = selected->Text();
    Form1->TreeView2->Items->Clear();

    NETRESOURCEA container;
    container.dwScope = RESOURCE_CONNECTED;
    container.dwType = RESOURCETYPE_ANY;
    container.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    container.dwUsage = RESOURCEUSAGE_CONTAINER;
    // lpRemoteName is a plain pointer into workgroup, so that copy has to live until the
    // enumeration returns.
    container.lpRemoteName = workgroup.data();

    EnumNetworkContainer(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, &container,
                         [](NETRESOURCEA& entry) {
                             TTreeNode* node =
                                 Form1->TreeView2->Items->AddChild(nullptr, withoutLeadingTwoBytes(entry.lpRemoteName));
                             node->SetImageIndex(2);
                         });
}

// Fills shares with texts such as PC1\docs for \\PC1\docs. The outcome is dropped, so a computer
// that cannot be opened and one without shares both give an empty list.
void EnumComputerShares(const AnsiString& computerRemoteName, TStringList* shares)
{
    shares->Clear();
    AnsiString remoteName = computerRemoteName;
    NETRESOURCEA container;
    container.lpRemoteName = remoteName.data();
    EnumNetworkContainer(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEUSAGE_CONNECTABLE, &container,
                         [shares](NETRESOURCEA& entry) { shares->Add(withoutLeadingTwoBytes(entry.lpRemoteName)); });
}

TForm1::~TForm1()
{
    // The pre-filter is bound to this window; it must not outlive it.
    if (Application)
        Application->OnMessage = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate(TObject*)
{
    DragAcceptFiles(ShellListView1->Handle(), TRUE);
    Application->OnMessage = [this](MSG& Msg, bool& Handled) { HandleShellFileDrop(Msg, Handled); };
    btConnClick(nullptr);
}

void TForm1::btConnClick(TObject*)
{
    // Clearing comes first: it drops the old nodes and with them the selection that
    // EnumNetworkWorkgroups would use as parent.
    TreeView1->Items->Clear();
    EnumNetworkWorkgroups(TreeView1);
}

void TForm1::TreeView1Change(TObject*, TTreeNode*) { EnumWorkgroupComputers(TreeView1); }

void TForm1::TreeView2Change(TObject*, TTreeNode*)
{
    TreeView3->Items->Clear();
    auto* shares = new TStringList();
    Finally release([shares] { delete shares; });
    TTreeNode* computer = TreeView2->Selected();
    if (!computer)
        return;

    // Puts back the two backslashes that were cut for display: PC1 becomes \\PC1.
    EnumComputerShares("\\\\" + computer->Text(), shares);
    SetCursor(crSQLWait);
    StatusBar1->SetSimpleText(listingSharesText());
    for (int i = 0; i < shares->Count(); ++i)
        TreeView3->Items->AddChild(nullptr, shares->Strings(i));
    StatusBar1->SetSimpleText(sharesListedText());
    SetCursor(crDefault);
}

// Abort raises the VCL's silent exception, so a click with no share to open ends without a message
// and leaves the folder view as it was.
void TForm1::TreeView3Click(TObject*)
{
    if (TreeView3->Items->Count() == 0)
        Abort();
    TTreeNode* share = TreeView3->Selected();
    if (!share)
        Abort();
    const AnsiString shareText = share->Text();
    ShellListView1->SetRoot("\\\\" + shareText);
    RzPanel6->SetCaption(shareCaptionOpening() + shareText + shareCaptionClosing());
}

// Buttons 1 to 5 act on ShellListView1 and 6 to 10 on ShellListView2, in the same order: icon,
// list, report, small icon, back.
void TForm1::SpeedButton1Click(TObject*) { ShellListView1->SetViewStyle(vsIcon); }
void TForm1::SpeedButton2Click(TObject*) { ShellListView1->SetViewStyle(vsList); }
void TForm1::SpeedButton3Click(TObject*) { ShellListView1->SetViewStyle(vsReport); }
void TForm1::SpeedButton4Click(TObject*) { ShellListView1->SetViewStyle(vsSmallIcon); }
void TForm1::SpeedButton5Click(TObject*) { ShellListView1->Back(); }
void TForm1::SpeedButton6Click(TObject*) { ShellListView2->SetViewStyle(vsIcon); }
void TForm1::SpeedButton7Click(TObject*) { ShellListView2->SetViewStyle(vsList); }
void TForm1::SpeedButton8Click(TObject*) { ShellListView2->SetViewStyle(vsReport); }
void TForm1::SpeedButton9Click(TObject*) { ShellListView2->SetViewStyle(vsSmallIcon); }
void TForm1::SpeedButton10Click(TObject*) { ShellListView2->Back(); }
namespace {
// Where a drop at (x, y) of a folder view goes: the folder under the point, or the
// folder the view shows when no item is there. An item that is no folder leaves
// the caller's text as it was.
void applyDropTargetRule(TShellListView* view, int x, int y, AnsiString& target)
{
    const int index = view->GetItemAt(x, y);
    if (index < 0) {
        target = view->RootFolder()->PathName();
        return;
    }
    TShellFolder* folder = view->Folders(index);
    if (folder && folder->IsFolder())
        target = folder->PathName();
}

// Copies every selected item of the other view into the folder under the drop
// point, one shell operation each, in the other view's list order.
void copyBetweenViews(TShellListView* target, const char* otherName, TObject* Source, int X, int Y,
                      bool rereadForOwnItems)
{
    // Starts empty, so on an item that is no folder it is still empty after the rule and the drop
    // ends in Abort, before the source is even looked at.
    AnsiString targetText;
    applyDropTargetRule(target, X, Y, targetText);
    if (targetText.empty())
        Abort();
    // A drag from another kind of control gives null here. The name tells the two views apart, so
    // a view's drop on itself copies nothing.
    auto* source = dynamic_cast<TShellListView*>(Source);
    if (!source || source->Name() != otherName) {
        if (rereadForOwnItems)
            target->Refresh();
        return;
    }
    const int count = source->Items()->Count();
    for (int i = 0; i < count; ++i) {
        if (!source->Items()->Item(i)->Selected())
            continue;
        // Items and Folders share one index. A copy that fails throws out of the loop, so later
        // items and the refresh are skipped.
        const AnsiString sourceText = source->Folders(i)->PathName();
        Form1->ShellCopy(Form1->Handle(), sourceText, targetText);
    }
    target->Refresh();
}
} // namespace

// Every drag over either view is accepted as the drag tracking presets it.
void TForm1::ShellListView1DragOver(TObject*, TObject*, int, int, TDragState, bool&) {}
void TForm1::ShellListView2DragOver(TObject*, TObject*, int, int, TDragState, bool&) {}

void TForm1::ShellListView1DragDrop(TObject*, TObject* Source, int X, int Y)
{
    copyBetweenViews(ShellListView1, "ShellListView2", Source, X, Y, false);
}

void TForm1::ShellListView2DragDrop(TObject*, TObject* Source, int X, int Y)
{
    copyBetweenViews(ShellListView2, "ShellListView1", Source, X, Y, true);
}

void TForm1::DropTargetFolder(POINT Point, AnsiString& Target)
{
    applyDropTargetRule(ShellListView1, Point.x, Point.y, Target);
}

void TForm1::ShellCopy(HWND Owner, const AnsiString& Source, const AnsiString& Target)
{
    // Each name goes to the shell as a list of one: the text, its zero, and a
    // second zero that ends the list.
    char* from = static_cast<char*>(GetMem(Source.size() + 2));
    Finally releaseFrom([from] { FreeMem(from); });
    char* to = static_cast<char*>(GetMem(Target.size() + 2));
    Finally releaseTo([to] { FreeMem(to); });
    // Zeroing supplies the second terminator: for a source of 4 characters, 6 bytes are allocated
    // and zeroed, and 5 are copied over them.
    std::memset(from, 0, Source.size() + 2);
    std::memset(to, 0, Target.size() + 2);
    std::memcpy(from, Source.c_str(), Source.size() + 1);
    std::memcpy(to, Target.c_str(), Target.size() + 1);

    SHFILEOPSTRUCTA operation;
    operation.hwnd = Owner;
    operation.wFunc = FO_COPY;
    operation.pFrom = from;
    operation.pTo = to;
    // No questions are asked, and where the name is taken the copy gets a new name instead of
    // overwriting.
    operation.fFlags = FOF_NOCONFIRMATION | FOF_RENAMEONCOLLISION;
    operation.fAnyOperationsAborted = FALSE;
    operation.hNameMappings = nullptr;
    operation.lpszProgressTitle = nullptr;
    if (SHFileOperationA(&operation) != 0)
        RaiseLastOSError();
}

// Sees every message the application's loop takes, so the two tests come first and leave Handled
// alone for messages that belong elsewhere.
void TForm1::HandleShellFileDrop(MSG& Msg, bool& Handled)
{
    if (Msg.message != WM_DROPFILES)
        return;
    if (Msg.hwnd != ShellListView1->Handle())
        return;
    auto drop = reinterpret_cast<HDROP>(Msg.wParam);
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    {
        Finally finish([drop] { DragFinish(drop); });
        AnsiString target;
        for (UINT i = 0; i < count; ++i) {
            // The whole path, however long: a path cut short would name another
            // file or none.
            std::string path(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
            // The size passed counts the terminator: an 8-character path gets a 9-byte buffer, and
            // the resize below cuts the extra byte off.
            DragQueryFileA(drop, i, path.data(), UINT(path.size()));
            path.resize(std::strlen(path.c_str()));
            POINT point;
            DragQueryPoint(drop, &point);
            DropTargetFolder(point, target);
            if (target.empty())
                Abort();
            const AnsiString newPath = target + "\\" + ExtractFileName(path);
            // TRUE refuses to overwrite: a file of that name in the folder stays as it is.
            CopyFileA(path.c_str(), newPath.c_str(), TRUE);
            ShellListView1->Refresh();
        }
    }
    Handled = true;
}

// Ties the names used in the form resource to members of this class. A component or event handler
// renamed on one side has to be renamed on the other.
void TForm1::DeclareMembers(FormMembers& m)
{
    m.field("XPManifest1", XPManifest1);
    m.field("StatusBar1", StatusBar1);
    m.field("RzPanel1", RzPanel1);
    m.field("ImageList1", ImageList1);
    m.field("RzPanel3", RzPanel3);
    m.field("btConn", btConn);
    m.field("RzPanel4", RzPanel4);
    m.field("TreeView1", TreeView1);
    m.field("TreeView2", TreeView2);
    m.field("Label1", Label1);
    m.field("Label2", Label2);
    m.field("Label3", Label3);
    m.field("Splitter1", Splitter1);
    m.field("RzPanel5", RzPanel5);
    m.field("RzPanel6", RzPanel6);
    m.field("RzPanel8", RzPanel8);
    m.field("RzPanel9", RzPanel9);
    m.field("SpeedButton1", SpeedButton1);
    m.field("SpeedButton2", SpeedButton2);
    m.field("SpeedButton3", SpeedButton3);
    m.field("SpeedButton4", SpeedButton4);
    m.field("SpeedButton5", SpeedButton5);
    m.field("RzPanel7", RzPanel7);
    m.field("SpeedButton6", SpeedButton6);
    m.field("SpeedButton7", SpeedButton7);
    m.field("SpeedButton8", SpeedButton8);
    m.field("SpeedButton9", SpeedButton9);
    m.field("SpeedButton10", SpeedButton10);
    m.field("RzPanel2", RzPanel2);
    m.field("RzPanel10", RzPanel10);
    m.field("ShellListView1", ShellListView1);
    m.field("RzPanel11", RzPanel11);
    m.field("RzPanel12", RzPanel12);
    m.field("ShellListView2", ShellListView2);
    m.field("TreeView3", TreeView3);
    m.field("ImageList2", ImageList2);

    m.handler("FormCreate", this, &TForm1::FormCreate);
    m.handler("btConnClick", this, &TForm1::btConnClick);
    m.handler("TreeView1Change", this, &TForm1::TreeView1Change);
    m.handler("TreeView2Change", this, &TForm1::TreeView2Change);
    m.handler("TreeView3Click", this, &TForm1::TreeView3Click);
    m.handler("SpeedButton1Click", this, &TForm1::SpeedButton1Click);
    m.handler("SpeedButton2Click", this, &TForm1::SpeedButton2Click);
    m.handler("SpeedButton3Click", this, &TForm1::SpeedButton3Click);
    m.handler("SpeedButton4Click", this, &TForm1::SpeedButton4Click);
    m.handler("SpeedButton5Click", this, &TForm1::SpeedButton5Click);
    m.handler("SpeedButton6Click", this, &TForm1::SpeedButton6Click);
    m.handler("SpeedButton7Click", this, &TForm1::SpeedButton7Click);
    m.handler("SpeedButton8Click", this, &TForm1::SpeedButton8Click);
    m.handler("SpeedButton9Click", this, &TForm1::SpeedButton9Click);
    m.handler("SpeedButton10Click", this, &TForm1::SpeedButton10Click);
    m.handler("ShellListView1DragOver", this, &TForm1::ShellListView1DragOver);
    m.handler("ShellListView1DragDrop", this, &TForm1::ShellListView1DragDrop);
    m.handler("ShellListView2DragOver", this, &TForm1::ShellListView2DragOver);
    m.handler("ShellListView2DragDrop", this, &TForm1::ShellListView2DragDrop);
}
