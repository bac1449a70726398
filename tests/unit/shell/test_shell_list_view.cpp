// The folder view: what it lists and in which order, its root and navigation rules,
// view styles, hit test, renaming in place and the context menu's delete.

#include "platform/shell/ShellListView.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/ShellApi.h"
#include "tests/support/Guards.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/TempTree.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLocale>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// A temporary folder holding the given entries; a name ending in "/" is a folder.
class ShellFolderTest : public ::testing::Test {
protected:
    // The desktop lists its folder's files: give it a home of the test's own.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(home(QStringLiteral("Desktop")))); }
    QString home(const QString& name) const { return m_homeDir.path() + QLatin1Char('/') + name; }
    static AnsiString win(QString posix) { return vcl::fromQString(posix.replace(QLatin1Char('/'), QLatin1Char('\\'))); }
    // Folders (a name ending in "/") and files holding "data".
    void createFiles(std::initializer_list<const char*> entries)
    {
        std::vector<std::pair<std::string, std::string>> tree;
        for (const char* entry : entries)
            tree.emplace_back(entry, "data");
        m_dir.create(tree);
    }
    QString path(const QString& name = QString()) const
    {
        return name.isEmpty() ? m_dir.path() : m_dir.path() + QLatin1Char('/') + name;
    }
    AnsiString rootText(const QString& name = QString()) const { return vcl::fromQString(path(name)); }
    // The full path as folder objects give it.
    AnsiString fullPath(const QString& name = QString()) const
    {
        QString win = path(name);
        win.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return vcl::fromQString(win);
    }

    // The root is read while it is set, so the files must exist before this call; later ones
    // appear only after another reading. The view gets no owner, so the returned pointer alone
    // holds it.
    std::unique_ptr<TShellListView> makeView(const AnsiString& root)
    {
        auto view = std::make_unique<TShellListView>(nullptr);
        view->SetRoot(root);
        return view;
    }

    // Gives the names in the view's own order, so comparing the whole list checks content and
    // sorting at once.
    static std::vector<std::string> names(const TShellListView& view)
    {
        std::vector<std::string> out;
        for (int i = 0; i < view.FolderCount(); ++i)
            out.push_back(view.Folders(i)->DisplayName());
        return out;
    }
    // Returns -1 for a name that is not listed, which the tests use both to wait for an item and
    // to see that it has gone.
    static int indexOf(const TShellListView& view, const char* name)
    {
        for (int i = 0; i < view.FolderCount(); ++i)
            if (view.Folders(i)->DisplayName() == name)
                return i;
        return -1;
    }
    // Item rectangles and mouse positions mean something only once the widget has a size and is
    // laid out. Handling the pending events after the exposure lets that layout finish.
    static void showView(TShellListView& view)
    {
        view.widget()->resize(420, 300);
        view.widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.widget()));
        QApplication::processEvents();
    }

    TempTree m_dir;
    QTemporaryDir m_homeDir;
    ScopedEnv m_home{"HOME", m_homeDir.path().toUtf8()};
    ScopedEnv m_config{"XDG_CONFIG_HOME", home(QStringLiteral(".config")).toUtf8()};
};

TEST_F(ShellFolderTest, ListsFoldersFirstThenNamesAndLeavesHiddenItemsOut)
{
    createFiles({"b.txt", "a10.txt", "A9.txt", "Zoo/", "apple/", ".hidden", ".config/"});
    auto view = makeView(rootText());
    // Case is ignored, or "Zoo" would come before "apple". Digits count as numbers: 9 is less than
    // 10, so "A9.txt" precedes "a10.txt", where a comparison by character would put the "1" first.
    EXPECT_EQ(names(*view), (std::vector<std::string>{"apple", "Zoo", "A9.txt", "a10.txt", "b.txt"}));
    EXPECT_EQ(view->ItemCount(), view->FolderCount());
    EXPECT_TRUE(view->Folders(0)->IsFolder());
    EXPECT_FALSE(view->Folders(2)->IsFolder());
    EXPECT_EQ(view->Folders(2)->PathName(), fullPath(QStringLiteral("A9.txt")));

    // The object types are a mask with one bit for each enum value. Adding the hidden bit brings
    // in ".hidden" and ".config", so five items become seven; with the folder bit alone ".config"
    // is left out again.
    view->SetObjectTypes((1u << otFolders) | (1u << otNonFolders) | (1u << otHidden));
    EXPECT_EQ(view->FolderCount(), 7);
    EXPECT_GE(indexOf(*view, ".hidden"), 0);
    view->SetObjectTypes(1u << otFolders);
    EXPECT_EQ(names(*view), (std::vector<std::string>{"apple", "Zoo"}));
}

// What the report's columns show for each row, read from the view as it paints.
TEST_F(ShellFolderTest, TheReportShowsNameSizeTypeAndDateOfEachRow)
{
    createFiles({"docs/", "notes.zzq"});
    {
        QFile big(path(QStringLiteral("big.zzq")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(1500, 'x'));
    }
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
    {
        QFile notes(path(QStringLiteral("notes.zzq")));
        ASSERT_TRUE(notes.open(QIODevice::ReadWrite));
        ASSERT_TRUE(notes.setFileTime(when, QFileDevice::FileModificationTime));
    }
    auto view = makeView(rootText());
    view->SetViewStyle(vsReport);
    const QAbstractItemModel* model = view->reportView()->model();
    ASSERT_EQ(model->rowCount(), 3);
    auto cell = [&](int row, int column) { return model->index(row, column).data().toString(); };
    struct Row {
        const char* name;
        QString size;
        QString type;
    } rows[] = {{"docs", QString(), QStringLiteral("File Folder")},
                {"big.zzq", QStringLiteral("2 KB"), QStringLiteral("ZZQ File")},
                {"notes.zzq", QStringLiteral("1 KB"), QStringLiteral("ZZQ File")}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(rows[r].name);
        EXPECT_EQ(cell(r, 0), QString::fromUtf8(rows[r].name));
        EXPECT_EQ(cell(r, 1), rows[r].size);
        EXPECT_EQ(cell(r, 2), rows[r].type);
        EXPECT_FALSE(cell(r, 3).isEmpty());
        EXPECT_EQ(model->index(r, 0).data(Qt::ToolTipRole).toString(), QString::fromUtf8(rows[r].name));
        EXPECT_FALSE(model->index(r, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    EXPECT_EQ(cell(2, 3), QLocale().toString(when, QLocale::ShortFormat));
    EXPECT_EQ(model->index(1, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
}

TEST_F(ShellFolderTest, RootTakesOnlyNewTextsThatTheShellResolves)
{
    createFiles({"one.txt"});
    // A cursor other than the default is set first, because a reading that simply went back to the
    // default would otherwise look the same as one that restores what it found.
    Screen->SetCursor(crSQLWait);
    auto view = makeView(rootText());
    EXPECT_EQ(Screen->Cursor(), crSQLWait) << "the cursor found before the reading comes back";
    // Screen is shared by the whole program, so the default cursor is put back for what runs
    // afterwards.
    Screen->SetCursor(crDefault);
    // Kept to compare addresses: the same folder object later on shows that the view did not build
    // its root again.
    TShellFolder* const root = view->RootFolder();
    ASSERT_EQ(view->ItemCount(), 1);

    // The same text in another ASCII case is no new root: no reading.
    createFiles({"two.txt"});
    // The new file makes a reading visible: had the folder been read again, the count would be 2.
    // Root() also keeps its first spelling and does not take the upper-case one.
    view->SetRoot(vcl::fromQString(path().toUpper()));
    EXPECT_EQ(view->RootFolder(), root);
    EXPECT_EQ(view->ItemCount(), 1);
    EXPECT_EQ(view->Root(), rootText());

    // A text the shell cannot resolve: an error, and the view stays as it was.
    const AnsiString bad = rootText(QStringLiteral("missing"));
    // ADD_FAILURE is reached only if SetRoot() returns normally. The message must quote the
    // refused text in full, and the checks after the block show that neither the text, the folder
    // object nor the items were replaced before the error was raised.
    try {
        view->SetRoot(bad);
        ADD_FAILURE() << "no error for an unresolvable root";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error setting path: \"" + bad + "\"");
    }
    EXPECT_EQ(view->Root(), rootText());
    EXPECT_EQ(view->RootFolder(), root);
    EXPECT_EQ(view->ItemCount(), 1);

    // Only an explicit refresh picks up "two.txt", which takes the count from 1 to 2.
    view->Refresh();
    EXPECT_EQ(view->ItemCount(), 2);
    EXPECT_EQ(view->RootFolder()->PathName(), fullPath());

    // Virtual folder names follow the same rule as paths: another case is no new root, and the
    // first spelling stays.
    view->SetRoot("rfMyComputer");
    TShellFolder* const computer = view->RootFolder();
    view->SetRoot("RFMYCOMPUTER");
    EXPECT_EQ(view->RootFolder(), computer);
    EXPECT_EQ(view->Root(), "rfMyComputer");
}

TEST_F(ShellFolderTest, TheDesktopListsItsOwnFolderAfterItsThreeVirtualItems)
{
    for (const char* name : {"Desktop/note.txt", "in-home.txt"}) {
        QFile file(home(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto view = makeView("rfDesktop");
    EXPECT_EQ(names(*view), (std::vector<std::string>{"My Computer", "My Network Places", "Internet", "note.txt"}));
    // A copy into the desktop's folder shows once the view reads it again.
    const AnsiString desktop = view->RootFolder()->PathName();
    EXPECT_EQ(desktop, win(home(QStringLiteral("Desktop"))));
    ASSERT_TRUE(CopyFileA(win(home(QStringLiteral("in-home.txt"))).c_str(), (desktop + "\\copied.txt").c_str(), TRUE));
    view->Refresh();
    EXPECT_GE(indexOf(*view, "copied.txt"), 3);

    // Without a desktop folder the desktop is the home folder.
    ASSERT_TRUE(QDir(home(QStringLiteral("Desktop"))).removeRecursively());
    view->Refresh();
    EXPECT_EQ(view->RootFolder()->PathName(), win(m_homeDir.path()));
    EXPECT_GE(indexOf(*view, "in-home.txt"), 3);
}

TEST_F(ShellFolderTest, BackClimbsToTheDesktopAndStopsThere)
{
    createFiles({"sub/", "sub/inner.txt", "top.txt"});
    auto view = makeView(rootText(QStringLiteral("sub")));
    // From here on the Root text and the folder shown differ: the text still names "sub" while
    // RootFolder() is its parent.
    view->Back();
    EXPECT_EQ(view->RootFolder()->PathName(), fullPath());
    EXPECT_EQ(view->Root(), rootText(QStringLiteral("sub"))) << "going up leaves the Root text";
    EXPECT_EQ(names(*view), (std::vector<std::string>{"sub", "top.txt"}));

    view->SetRoot("rfMyComputer");
    view->Back();
    EXPECT_EQ(view->RootFolder()->item().kind, shell::ItemKind::Desktop);
    EXPECT_EQ(view->ItemCount(), 3);
    EXPECT_EQ(view->Folders(0)->item().kind, shell::ItemKind::MyComputer) << "the desktop keeps the shell's order";

    // The desktop has no parent, so another Back() must do nothing at all. Both the folder and its
    // first item are compared by address, since a fresh reading of the same place would give equal
    // names.
    TShellFolder* const desktop = view->RootFolder();
    TShellFolder* const first = view->Folders(0);
    view->Back();
    EXPECT_EQ(view->RootFolder(), desktop);
    EXPECT_EQ(view->Folders(0), first) << "no new reading at the desktop";
    EXPECT_EQ(view->Root(), "rfMyComputer");
}

TEST_F(ShellFolderTest, ViewStylesKeepItemsAndSelectionWithoutReReading)
{
    createFiles({"d/", "a.txt", "b.txt"});
    auto view = makeView(rootText());
    view->SetMultiSelect(true);
    // Row 0 is the folder "d", so rows 1 and 2 are the two files. Selecting both needs the
    // multiple selection switched on above.
    view->Items()->Item(1)->SetSelected(true);
    view->Items()->Item(2)->SetSelected(true);
    TShellFolder* const first = view->Folders(0);

    struct Step {
        TViewStyle style;
        int iconSize;
    };
    // The steps include the same style twice in a row and a return to the report, so both a
    // repeated call and a change between the two kinds of view have to keep the items and the
    // selection.
    for (const Step& step : {Step{vsList, 16}, Step{vsReport, 16}, Step{vsSmallIcon, 16}, Step{vsIcon, 32},
                             Step{vsIcon, 32}, Step{vsReport, 16}}) {
        SCOPED_TRACE(int(step.style));
        view->SetViewStyle(step.style);
        EXPECT_EQ(view->ViewStyle(), step.style);
        EXPECT_EQ(view->activeView()->iconSize(), QSize(step.iconSize, step.iconSize));
        // The report has a view widget of its own; in the other styles a different one is active.
        // The selection therefore has to hold across two widgets.
        EXPECT_EQ(view->activeView() == view->reportView(), step.style == vsReport);
        EXPECT_EQ(view->ItemCount(), 3);
        EXPECT_EQ(view->Folders(0), first);
        EXPECT_EQ(view->SelCount(), 2);
        EXPECT_TRUE(view->ItemSelected(1) && view->ItemSelected(2));
    }

    QHeaderView* header = view->reportView()->header();
    ASSERT_EQ(header->count(), 4);
    QStringList titles;
    for (int c = 0; c < header->count(); ++c)
        titles << header->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
                                   QStringLiteral("Modified")}));
    const int width = header->sectionSize(0);
    // The loop ended in the report style, so the call below sets the style that is already active.
    // It must still rebuild the columns and bring back the width saved above in place of 33.
    header->resizeSection(0, 33);
    view->SetViewStyle(vsReport);
    EXPECT_EQ(header->sectionSize(0), width) << "the report style builds its columns anew";

    // The selection stays visible while the view has no focus.
    view->SetHideSelection(false);
    // Qt paints the selection of an unfocused window with the Inactive colours, so giving them the
    // Active highlight is what keeps it visible.
    const QPalette palette = view->listView()->palette();
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
              palette.color(QPalette::Active, QPalette::Highlight));
}

TEST_F(ShellFolderTest, GetItemAtFindsTheItemUnderAPointInClientCoordinates)
{
    createFiles({"d/", "a.txt", "b.txt"});
    auto view = makeView(rootText());
    showView(*view);
    // The report comes last because the header check after the loop needs it to be the active
    // view.
    for (TViewStyle style : {vsList, vsIcon, vsReport}) {
        SCOPED_TRACE(int(style));
        view->SetViewStyle(style);
        // A change of style can swap the active widget; its layout has to be done before
        // rectangles are asked for.
        QApplication::processEvents();
        QAbstractItemView* items = view->activeView();
        for (int i = 0; i < view->ItemCount(); ++i) {
            const QRect rect = items->visualRect(items->model()->index(i, 0));
            // visualRect() is relative to the scrolled viewport inside the item view, while
            // GetItemAt() takes coordinates of the outer widget, so the point is mapped between
            // them.
            const QPoint at = items->viewport()->mapTo(view->widget(), rect.center());
            EXPECT_EQ(view->GetItemAt(at.x(), at.y()), i);
        }
        // Three items do not reach the lower right corner of a 420 by 300 window. The point is
        // moved two pixels inwards to lie inside the viewport and not on its edge.
        const QPoint emptyArea = items->viewport()->mapTo(view->widget(), items->viewport()->rect().bottomRight());
        EXPECT_EQ(view->GetItemAt(emptyArea.x() - 2, emptyArea.y() - 2), -1);
        EXPECT_EQ(view->GetItemAt(-5, -5), -1);
    }
    // The report's header is no item.
    EXPECT_EQ(view->GetItemAt(20, view->reportView()->header()->height() / 2), -1);
}

TEST_F(ShellFolderTest, RenameInPlaceGoesThroughTheShell)
{
    createFiles({"old.txt", "taken.txt", "d/"});
    auto view = makeView(rootText());
    view->SetReadOnly(false);
    showView(*view);
    // Drops boxes recorded before this point, so the checks below see only those that the renaming
    // causes.
    takeRecordedBoxes();

    // Presses F2 on the named item and returns the editor that opens, or nullptr if none does.
    // Only a visible editor counts, because one closed by an earlier rename may still exist as a
    // child until Qt deletes it.
    auto openEditor = [&](const char* name, int column) -> QLineEdit* {
        const int index = indexOf(*view, name);
        QAbstractItemView* items = view->activeView();
        items->setFocus();
        items->setCurrentIndex(items->model()->index(index, column));
        QTest::keyClick(items, Qt::Key_F2);
        for (QLineEdit* editor : items->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    };
    // The assertion returns from this lambda only; the test itself goes on, and its later checks
    // then fail as well.
    auto rename = [&](const char* from, const QString& to, int column = 0) {
        QLineEdit* editor = openEditor(from, column);
        ASSERT_NE(editor, nullptr) << "F2 starts editing the name";
        editor->setText(to);
        QTest::keyClick(editor, Qt::Key_Return);
    };

    // In the report, F2 edits the name whichever cell is current.
    view->SetViewStyle(vsReport);
    rename("old.txt", QStringLiteral("new.txt"), 2);
    view->SetViewStyle(vsList);
    // The new listing need not be there as soon as the key press returns, so the name is polled
    // for while events run.
    ASSERT_TRUE(waitUntil([&] { return indexOf(*view, "new.txt") >= 0; }));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("new.txt"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("old.txt"))));
    EXPECT_TRUE(takeRecordedBoxes().empty());

    struct Refused {
        const char* newName;
        const char* message;
    };
    // Two different reasons for a refusal: the name is already in use, and a name with a slash
    // would move the file into "d" instead of renaming it. In both cases the file must still be
    // called "new.txt" afterwards, which the second round also needs as its start.
    for (const Refused& refused : {Refused{"taken.txt", "Rename to taken.txt failed."},
                                   Refused{"d/moved.txt", "Rename to d/moved.txt failed."}}) {
        SCOPED_TRACE(refused.newName);
        rename("new.txt", QString::fromUtf8(refused.newName));
        std::vector<RecordedBox> boxes;
        // Boxes are gathered over all polls, so none taken in an earlier one is lost. The count
        // check that follows then demands exactly one message for each refusal.
        ASSERT_TRUE(waitUntil([&] {
            auto more = takeRecordedBoxes();
            boxes.insert(boxes.end(), more.begin(), more.end());
            return !boxes.empty();
        }));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, refused.message);
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("new.txt"))));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("d/moved.txt"))));
        QFile taken(path(QStringLiteral("taken.txt")));
        ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
        EXPECT_EQ(taken.readAll(), "data") << "a refused name overwrites nothing";
    }

    view->SetReadOnly(true);
    EXPECT_EQ(openEditor("new.txt", 0), nullptr) << "a read-only view edits no names";
}

TEST_F(ShellFolderTest, KeysOpenFoldersAndFilesGoUpAndReRead)
{
    createFiles({"sub/", "sub/inner.txt", "top.txt"});
    auto view = makeView(rootText());
    std::vector<std::string> opened;
    // Files go to this function instead of being opened by a real program; it only notes their
    // names.
    view->setFileOpener([&](const shell::ShellItem& file) { opened.push_back(file.displayName.toStdString()); });
    // This pointer is used to the end of the test, which holds because the view style, and with it
    // the active widget, is not changed.
    QAbstractItemView* items = view->activeView();

    // Return acts on the selection, so the item is selected first. Each navigation lists other
    // items, which is why the selection is made anew before the next key.
    view->Items()->Item(indexOf(*view, "sub"))->SetSelected(true);
    QTest::keyClick(items, Qt::Key_Return);
    EXPECT_EQ(view->RootFolder()->PathName(), fullPath(QStringLiteral("sub")));
    EXPECT_EQ(view->Root(), rootText()) << "navigation leaves the Root text";
    EXPECT_EQ(names(*view), (std::vector<std::string>{"inner.txt"}));

    view->Items()->Item(0)->SetSelected(true);
    // Qt::Key_Enter is the key of the number pad, a different code from Key_Return. On a file it
    // calls the opener and leaves the folder shown as it is.
    QTest::keyClick(items, Qt::Key_Enter);
    EXPECT_EQ(opened, (std::vector<std::string>{"inner.txt"}));
    EXPECT_EQ(view->RootFolder()->PathName(), fullPath(QStringLiteral("sub")));

    createFiles({"sub/later.txt"});
    EXPECT_EQ(view->ItemCount(), 1) << "no re-reading by itself";
    QTest::keyClick(items, Qt::Key_F5);
    EXPECT_EQ(names(*view), (std::vector<std::string>{"inner.txt", "later.txt"}));

    QTest::keyClick(items, Qt::Key_Backspace);
    EXPECT_EQ(view->RootFolder()->PathName(), fullPath());

    // The keys above worked on a hidden widget, but a click needs real positions. The rectangle is
    // therefore taken only after the view is shown.
    showView(*view);
    const QRect sub = items->visualRect(items->model()->index(indexOf(*view, "sub"), 0));
    // As the window system delivers it: the second press comes with the double click.
    QTest::mouseClick(items->viewport(), Qt::LeftButton, Qt::NoModifier, sub.center());
    QTest::mousePress(items->viewport(), Qt::LeftButton, Qt::NoModifier, sub.center());
    // The event is built by hand so that the test controls the order click, press, double click,
    // release. It carries both the position in the viewport and the same point on the screen.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(sub.center()),
                      items->viewport()->mapToGlobal(QPointF(sub.center())), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(items->viewport(), &twice);
    QTest::mouseRelease(items->viewport(), Qt::LeftButton, Qt::NoModifier, sub.center());
    EXPECT_TRUE(waitUntil([&] { return view->RootFolder()->PathName() == fullPath(QStringLiteral("sub")); }))
        << "a double click opens the folder";
}

TEST_F(ShellFolderTest, ContextMenuDeletesAfterAskingAndNeverFollowsLinks)
{
    // "link" will point to "kept", whose file must outlive the deletion of the link. "full" has a
    // folder inside a folder, so deleting it takes more than removing an empty directory.
    createFiles({"full/", "full/deep/", "full/deep/f.txt", "kept/", "kept/precious.txt"});
    ASSERT_TRUE(QFile::link(path(QStringLiteral("kept")), path(QStringLiteral("link"))));
    auto view = makeView(rootText());
    std::vector<QString> questions;
    bool answer = false;
    // Stands in for the question to the user. The lambda refers to answer itself, so changing the
    // variable later changes the reply without setting a new function.
    view->setConfirmation([&](const QString& q) {
        questions.push_back(q);
        return answer;
    });
    // The row is looked up on every call, as a deletion moves the items below it. The actions
    // belong to the menu, so the one found is triggered while the menu still exists.
    auto deleteItem = [&](const char* name) {
        const int index = indexOf(*view, name);
        ASSERT_GE(index, 0);
        view->Items()->Item(index)->SetSelected(true);
        std::unique_ptr<QMenu> menu = view->contextMenuFor(index);
        QStringList texts;
        QAction* remove = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text();
            if (action->text() == QStringLiteral("&Delete"))
                remove = action;
        }
        EXPECT_EQ(texts, (QStringList{QStringLiteral("&Open"), QStringLiteral("Rena&me"), QStringLiteral("&Delete"),
                                      QStringLiteral("Re&fresh")}));
        ASSERT_NE(remove, nullptr);
        remove->trigger();
    };

    deleteItem("full");
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("full/deep/f.txt")))) << "refused: nothing deleted";

    // The same item is deleted again, this time with consent: the whole tree has to go from the
    // disk and the row from the view.
    answer = true;
    deleteItem("full");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("full"))));
    EXPECT_EQ(indexOf(*view, "full"), -1);

    deleteItem("link");
    // Asks about the link itself: exists() follows a link and would report on its target instead.
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("link"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("kept/precious.txt"))));
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

} // namespace
