// The component classes a form resource may name.

#include "platform/shell/ShellListView.h"
#include "platform/vcl/Button.h"
#include "platform/vcl/FormLoader.h"
#include "platform/vcl/ImageList.h"
#include "platform/vcl/Label.h"
#include "platform/vcl/RzPanel.h"
#include "platform/vcl/SpeedButton.h"
#include "platform/vcl/Splitter.h"
#include "platform/vcl/StatusBar.h"
#include "platform/vcl/TreeView.h"
#include "platform/vcl/XPManifest.h"

namespace {
// A constructor has no address that can be stored, so each class gets an instance of this
// function, and all instances share the one pointer type the table needs.
template <class T>
TComponent* make(TComponent* owner)
{
    return new T(owner);
}

struct ComponentClass {
    const char* name;
    TComponent* (*create)(TComponent*);
};

// Each name is paired with the function that builds that class; a further class needs its header
// and a row here.
const ComponentClass kClasses[] = {
    {"TButton", make<TButton>},           {"TImageList", make<TImageList>},
    {"TLabel", make<TLabel>},             {"TRzPanel", make<TRzPanel>},
    {"TShellListView", make<TShellListView>}, {"TSpeedButton", make<TSpeedButton>},
    {"TSplitter", make<TSplitter>},       {"TStatusBar", make<TStatusBar>},
    {"TTreeView", make<TTreeView>},       {"TXPManifest", make<TXPManifest>},
};
} // namespace

// Searches the table from the top and creates nothing when no name matches, so a caller must
// expect null.
TComponent* createComponentOfClass(const AnsiString& className, TComponent* owner)
{
    for (const ComponentClass& c : kClasses)
        if (className == c.name)
            return c.create(owner);
    return nullptr;
}
