// The shell's copy operation and the plain file copy on local folders: what gets
// written where, under which name, with which times, and what is never touched.

#include "platform/shell/ShellFileOperation.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/shell/Temporaries.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/LastError.h"
#include "platform/win32/ShellApi.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/Guards.h"
#include "tests/support/TempTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>
#include <fcntl.h>

namespace {

// The tests copy real files in a temporary folder through SHFileOperationA, CopyFileA and CopyJob,
// then check the result code, the last error, the recorded message boxes and what is on disk. A
// typical test lays out files with createFiles, copies with shellCopy and looks at the outcome
// with read, mtime and entries. Slow and full disks are played by TroubledFileSystem, which a test
// installs through a process-wide setting and must remove again before it ends. The flags here are
// the default for shellCopy: no questions, and a new name when the target name is taken.
constexpr FILEOP_FLAGS kProgramFlags = FOF_NOCONFIRMATION | FOF_RENAMEONCOLLISION;

class CopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so nothing is written when
        // the folder could not be made.
        ASSERT_TRUE(m_dir.isValid());
        takeRecordedBoxes();
    }

    std::string root() const { return m_dir.bytes(); }
    std::string path(const std::string& rel) const { return m_dir.bytes(rel); }
    // The program's form of a local path: rooted, backslashes, in the code page.
    AnsiString win(const std::string& rel) const { return m_dir.winOf(rel); }
    void createFiles(const std::map<std::string, std::string>& files) { m_dir.create({files.begin(), files.end()}); }

    // A file that cannot be opened reads as an empty text, just like an empty file, so only a
    // comparison with some content proves that the file is there.
    std::string read(const std::string& rel) const
    {
        std::ifstream in(path(rel), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeAll(const std::string& rel, const std::string& content) const
    {
        std::ofstream(path(rel), std::ios::binary | std::ios::trunc) << content;
    }
    bool exists(const std::string& rel) const { return QFileInfo::exists(QString::fromStdString(path(rel))); }
    // If stat fails, the time stays zero, which never equals a time that createFiles sets.
    timespec mtime(const std::string& rel) const
    {
        struct stat st {};
        ::stat(path(rel).c_str(), &st);
        return st.st_mtim;
    }
    // Hidden and system entries are included so that a leftover temporary shows up even if its
    // name starts with a dot. The names come sorted, and a missing folder gives an empty list.
    QStringList entries(const std::string& rel) const
    {
        return QDir(QString::fromStdString(path(rel)))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    int shellCopy(const AnsiString& from, const AnsiString& to, FILEOP_FLAGS flags = kProgramFlags,
                  BOOL* aborted = nullptr)
    {
        // The call reads lists of names, each ended by a null and the whole list by one more. The
        // null added here and the one from c_str() make that pair. Both strings are named
        // variables because op only points into them during the call.
        std::string fromList = from + '\0', toList = to + '\0';
        SHFILEOPSTRUCTA op;
        op.wFunc = FO_COPY;
        op.pFrom = fromList.c_str();
        op.pTo = toList.c_str();
        op.fFlags = flags;
        int r = SHFileOperationA(&op);
        if (aborted)
            *aborted = op.fAnyOperationsAborted;
        return r;
    }

    TempTree m_dir;
};

// Nanoseconds count as well, so a copy that rounds to whole seconds fails.
bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

TEST_F(CopyTest, FileGoesIntoFolderWithItsDataAndTime)
{
    createFiles({{"src/report.txt", "quarterly numbers\n"}, {"dst/", ""}});
    ASSERT_EQ(shellCopy(win("src/report.txt"), win("dst")), 0);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(read("dst/report.txt"), "quarterly numbers\n");
    EXPECT_TRUE(sameTime(mtime("dst/report.txt"), mtime("src/report.txt")));
    EXPECT_EQ(entries("dst"), QStringList{QStringLiteral("report.txt")}); // no temporary left
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(CopyTest, FolderGoesIntoFolderWithEverythingInIt)
{
    // The block is 3 MiB, so the copy is likely to need more than one read. 4096 * 7 is a multiple
    // of 256, so i * 7 alone would repeat in every 4096 bytes; adding i / 4096 shifts each stretch
    // by one. Byte 0 is 0 and byte 4096 is 1, which exposes neighbouring stretches that were
    // swapped.
    std::string big(3 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4096);
    createFiles({{"src/tree/", ""},
                 {"src/tree/a.txt", "alpha"},
                 {"src/tree/empty/", ""},
                 {"src/tree/sub/", ""},
                 {"src/tree/sub/big.bin", big},
                 {"src/tree/sub/.hidden", "dot"},
                 {"dst/", ""}});
    ASSERT_EQ(shellCopy(win("src/tree"), win("dst")), 0);
    for (const char* f : {"a.txt", "sub/big.bin", "sub/.hidden"}) {
        EXPECT_EQ(read(std::string("dst/tree/") + f), read(std::string("src/tree/") + f)) << f;
        EXPECT_TRUE(sameTime(mtime(std::string("dst/tree/") + f), mtime(std::string("src/tree/") + f))) << f;
    }
    // Creating entries in a folder moves its time, so these match only if the copy sets a folder's
    // time after filling it. The empty text stands for the copied folder itself.
    for (const char* d : {"", "/empty", "/sub"})
        EXPECT_TRUE(sameTime(mtime(std::string("dst/tree") + d), mtime(std::string("src/tree") + d))) << d;
    EXPECT_EQ(entries("dst/tree"), (QStringList{QStringLiteral("a.txt"), QStringLiteral("empty"), QStringLiteral("sub")}));
}

TEST_F(CopyTest, NameClashGivesCopyOfThenCopyTwoOfAndKeepsTheOriginals)
{
    createFiles({{"src/notes.txt", "new"}, {"src/pics/", ""}, {"src/pics/p.png", "png"},
                 {"dst/notes.txt", "old"}, {"dst/pics/", ""}, {"dst/pics/q.png", "keep"}});
    // The same call runs twice on purpose: the first finds notes.txt taken, the second finds "Copy
    // of notes.txt" taken as well and moves on to number 2.
    ASSERT_EQ(shellCopy(win("src/notes.txt"), win("dst")), 0);
    ASSERT_EQ(shellCopy(win("src/notes.txt"), win("dst")), 0);
    ASSERT_EQ(shellCopy(win("src/pics"), win("dst")), 0);
    EXPECT_EQ(read("dst/notes.txt"), "old");
    EXPECT_EQ(read("dst/Copy of notes.txt"), "new");
    EXPECT_EQ(read("dst/Copy (2) of notes.txt"), "new");
    // A folder that clashes is not merged: the old pics keeps only q.png, and the new content goes
    // to "Copy of pics".
    EXPECT_EQ(entries("dst/pics"), QStringList{QStringLiteral("q.png")});
    EXPECT_EQ(read("dst/Copy of pics/p.png"), "png");
    // A file copied into its own folder clashes with itself.
    ASSERT_EQ(shellCopy(win("src/notes.txt"), win("src")), 0);
    EXPECT_EQ(read("src/Copy of notes.txt"), "new");
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(CopyTest, FolderIntoItselfOrItsSubfolderFailsAndWritesNothing)
{
    createFiles({{"tree/", ""}, {"tree/a.txt", "a"}, {"tree/sub/", ""}});
    // The first target is the source folder itself, the second lies inside it. Copying into either
    // would add to the tree that is being read.
    for (const char* target : {"tree", "tree/sub"}) {
        SCOPED_TRACE(target);
        EXPECT_NE(shellCopy(win("tree"), win(target)), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        auto boxes = takeRecordedBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("tree"), std::string::npos);
        EXPECT_TRUE(boxes[0].flags & MB_ICONERROR);
    }
    // The tree must hold just what createFiles made, so the refusal has to come before the first
    // folder or file is created.
    EXPECT_EQ(entries("tree"), (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub")}));
    EXPECT_TRUE(entries("tree/sub").isEmpty());
}

TEST_F(CopyTest, FailuresReturnNonZeroWithTheCauseAndShowABox)
{
    createFiles({{"dst/", ""}, {"file.txt", "x"}, {"looped/", ""}});
    ASSERT_EQ(::symlink("loop", path("looped/loop").c_str()), 0);
    struct Case {
        const char* name;
        AnsiString from, to;
        DWORD error;
        AnsiString shown; // how the box begins: the failing item, or the target as given
    } cases[] = {
        {"missing source", win("nothing.txt"), win("dst"), ERROR_FILE_NOT_FOUND, "Cannot copy " + win("nothing.txt")},
        // A virtual folder's display name is a relative path that names nothing.
        {"display name as target", win("file.txt"), "Internet", ERROR_PATH_NOT_FOUND, "Cannot copy into Internet"},
        {"file as target", win("dst"), win("file.txt"), ERROR_DIRECTORY, "Cannot copy into " + win("file.txt")},
        // A computer is no folder to copy into (the lower view gone up from a share).
        {"computer as target", win("file.txt"), "\\\\ALPHA", ERROR_BAD_NETPATH, "Cannot copy into \\\\ALPHA"},
        {"computer as source", "\\\\ALPHA", win("dst"), ERROR_BAD_NETPATH, "Cannot copy \\\\ALPHA"},
        // A link that names itself is a local cause, never a network error.
        {"link loop", win("looped/loop"), win("dst"), ERROR_CANT_RESOLVE_FILENAME, "Cannot copy " + win("looped/loop")},
    };
    const QString cwdInternet = QDir::current().filePath(QStringLiteral("Internet"));
    const bool hadInternet = QFileInfo::exists(cwdInternet);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(shellCopy(c.from, c.to), 0);
        EXPECT_EQ(GetLastError(), c.error);
        auto boxes = takeRecordedBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.shown + ": " + win32::systemMessageText(c.error));
        // No box when the caller asks for none; the result is the same.
        EXPECT_NE(shellCopy(c.from, c.to, kProgramFlags | FOF_NOERRORUI), 0);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_TRUE(takeRecordedBoxes().empty());
    }
    EXPECT_EQ(QFileInfo::exists(cwdInternet), hadInternet); // nothing made in the current directory
    EXPECT_TRUE(entries("dst").isEmpty());
}

TEST_F(CopyTest, WithoutRenamingTheUserIsAskedBeforeAFileIsReplaced)
{
    createFiles({{"src/a.txt", "new"}, {"dst/a.txt", "old"}});
    int answer = IDOK; // anything but "yes" keeps the file
    std::vector<UINT> asked;
    ScopedMessageBoxes presenter([&](const AnsiString&, const AnsiString&, UINT flags) {
        asked.push_back(flags);
        return answer;
    });
    BOOL aborted = FALSE;
    EXPECT_EQ(shellCopy(win("src/a.txt"), win("dst"), 0, &aborted), 0);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(read("dst/a.txt"), "old");
    answer = 6; // IDYES
    EXPECT_EQ(shellCopy(win("src/a.txt"), win("dst"), 0, &aborted), 0);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(read("dst/a.txt"), "new");
    // With questions off a file is replaced without one.
    writeAll("src/a.txt", "newer");
    EXPECT_EQ(shellCopy(win("src/a.txt"), win("dst"), FOF_NOCONFIRMATION, &aborted), 0);
    EXPECT_EQ(read("dst/a.txt"), "newer");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0] & 0xF, 0x4u); // Yes/No
    EXPECT_EQ(entries("dst"), QStringList{QStringLiteral("a.txt")});
}

TEST_F(CopyTest, CancelledCopyLeavesNoPartialFile)
{
    createFiles({{"src/big.bin", std::string(4 << 20, 'z')}, {"dst/", ""}});
    shell::CopyParams params;
    params.sources = {win("src/big.bin")};
    params.target = win("dst");
    // 4 MiB in blocks of 64 KiB makes 64 blocks, so a cancel after the third, at 192 KiB, falls
    // well inside the file.
    params.blockSize = 64 << 10;
    shell::CopyJob job(params);
    int blocks = 0;
    // The callback runs between blocks on the job's own path, so the cancel comes at a known point
    // and the test needs no timing.
    job.afterBlock = [&] {
        if (++blocks == 3)
            job.cancel();
    };
    auto local = shell::makeLocalFileSystem();
    shell::CopyResult r = job.run(*local, nullptr);
    EXPECT_EQ(r.error, DWORD(ERROR_CANCELLED));
    EXPECT_TRUE(r.aborted);
    // A count of 3 shows that no further block was copied once the cancel was set.
    EXPECT_EQ(blocks, 3);
    EXPECT_TRUE(entries("dst").isEmpty());
}

// The local file system with a disk that needs `readDelayMs` for every read and
// holds at most `room` bytes of new data; `afterFirstRead` runs once a file's
// first block has been read.
class TroubledFileSystem final : public shell::FileSystem {
public:
    int readDelayMs = 0;
    std::uint64_t room = UINT64_MAX;
    std::function<void(const shell::FsPath&)> afterFirstRead;
    std::unique_ptr<shell::FileSystem> real = shell::makeLocalFileSystem();

    struct SlowReader final : shell::FsReader {
        std::unique_ptr<shell::FsReader> inner;
        int delayMs = 0;
        std::function<void()> afterFirst;
        long long read(char* b, std::size_t n, DWORD& e) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            long long got = inner->read(b, n, e);
            if (afterFirst)
                std::exchange(afterFirst, {})();
            return got;
        }
    };
    struct FullWriter final : shell::FsWriter {
        std::unique_ptr<shell::FsWriter> inner;
        // Points at the count in the file system, so all files written through it draw on the same
        // room. The file system must therefore outlive its writers.
        std::uint64_t* room = nullptr;
        DWORD write(const char* d, std::size_t n) override
        {
            // A block that does not fit is refused whole, with nothing written and the room left
            // as it was. With room for 1 MiB, a file of 5 bytes leaves 1,048,571, and a block of 1
            // MiB then fails.
            if (n > *room)
                return ERROR_DISK_FULL;
            *room -= n;
            return inner->write(d, n);
        }
        DWORD setTimes(std::int64_t s, long ns) override { return inner->setTimes(s, ns); }
        DWORD close() override { return inner->close(); }
    };
    DWORD stat(const shell::FsPath& p, shell::FsStat& o) override { return real->stat(p, o); }
    DWORD list(const shell::FsPath& p, std::vector<std::string>& n) override { return real->list(p, n); }
    DWORD makeFolder(const shell::FsPath& p) override { return real->makeFolder(p); }
    DWORD openRead(const shell::FsPath& p, std::unique_ptr<shell::FsReader>& out) override
    {
        auto r = std::make_unique<SlowReader>();
        r->delayMs = readDelayMs;
        if (afterFirstRead)
            r->afterFirst = [this, p] { afterFirstRead(p); };
        if (DWORD e = real->openRead(p, r->inner))
            return e;
        out = std::move(r);
        return 0;
    }
    DWORD createNew(const shell::FsPath& p, std::unique_ptr<shell::FsWriter>& out) override
    {
        auto w = std::make_unique<FullWriter>();
        w->room = &room;
        if (DWORD e = real->createNew(p, w->inner))
            return e;
        out = std::move(w);
        return 0;
    }
    DWORD renameNoReplace(const shell::FsPath& a, const shell::FsPath& b) override { return real->renameNoReplace(a, b); }
    DWORD renameReplace(const shell::FsPath& a, const shell::FsPath& b) override { return real->renameReplace(a, b); }
    DWORD removeFile(const shell::FsPath& p) override { return real->removeFile(p); }
    DWORD setFolderTimes(const shell::FsPath& p, std::int64_t s, long n) override { return real->setFolderTimes(p, s, n); }
};

// Watches for the progress window while a copy runs, and presses its Cancel
// button once it has seen it.
struct ProgressWatch {
    // Starts with the object, so shownAt counts from just before the copy that follows. It stays
    // -1 as long as no window has been seen. The timer fires only while events are processed, so
    // the watch works only if the running copy lets them through.
    QElapsedTimer clock;
    QTimer timer;
    qint64 shownAt = -1;
    QString shownText;
    bool pressCancel = false;

    ProgressWatch()
    {
        clock.start();
        timer.setInterval(10);
        // The timer belongs to this object and stops with it, so the captured pointer is not used
        // after the watch is gone.
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QStringLiteral("CopyProgressDialog") || !w->isVisible())
                    continue;
                // The time and the labels are taken at the first sight only; later ticks would
                // overwrite the time and add the texts again.
                if (shownAt < 0) {
                    shownAt = clock.elapsed();
                    for (QLabel* l : w->findChildren<QLabel*>())
                        shownText += l->text() + QLatin1Char('\n');
                }
                // The button is pressed more than 100 ms after the window was first seen, and only
                // while it is enabled.
                if (pressCancel && clock.elapsed() > shownAt + 100)
                    if (auto* b = w->findChild<QPushButton*>(QStringLiteral("CancelButton")); b && b->isEnabled())
                        b->click();
            }
        });
        timer.start();
    }
};

TEST_F(CopyTest, ProgressWindowAppearsOnlyForLongCopiesAndItsCancelLeavesNoPartialFile)
{
    createFiles({{"src/quick.txt", "q"}, {"src/slow.bin", std::string(30 << 20, 's')}, {"dst/", ""}});
    {
        ProgressWatch watch;
        ASSERT_EQ(shellCopy(win("src/quick.txt"), win("dst")), 0);
        EXPECT_EQ(watch.shownAt, -1);
    }
    ScopedLocalCopyFileSystem slow([] {
        auto fs = std::make_unique<TroubledFileSystem>();
        fs->readDelayMs = 40;
        return fs;
    });
    ProgressWatch watch;
    watch.pressCancel = true;
    BOOL aborted = FALSE;
    EXPECT_EQ(shellCopy(win("src/slow.bin"), win("dst"), kProgramFlags, &aborted), int(ERROR_CANCELLED));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANCELLED));
    EXPECT_TRUE(aborted);
    EXPECT_GE(watch.shownAt, 450);
    EXPECT_TRUE(watch.shownText.contains(QStringLiteral("slow.bin"))) << watch.shownText.toStdString();
    EXPECT_EQ(entries("dst"), QStringList{QStringLiteral("quick.txt")});
    EXPECT_TRUE(takeRecordedBoxes().empty()); // a cancel is no error to show
}

// A file that cannot be copied whole ends the copy with its cause, in a box that
// names it; what was complete stays, and the failed file is not there at all,
// not even as a temporary.
TEST_F(CopyTest, AFileThatCannotBeCopiedWholeFailsWithItsCauseAndLeavesNothing)
{
    auto changeAfterFirstBlock = [](std::function<void(const std::string&)> change) {
        return [change](TroubledFileSystem& fs, const std::string& file) {
            fs.afterFirstRead = [change, file](const shell::FsPath& p) {
                if (p.name() == "b.bin")
                    change(file);
            };
        };
    };
    struct Case {
        const char* name;
        std::function<void(TroubledFileSystem&, const std::string& file)> trouble;
        DWORD error;
    } cases[] = {
        {"a full disk", [](TroubledFileSystem& fs, const std::string&) { fs.room = 1 << 20; }, ERROR_DISK_FULL},
        {"a source that shrinks", changeAfterFirstBlock([](const std::string& f) { ::truncate(f.c_str(), 1 << 20); }),
         ERROR_FILE_INVALID},
        {"a source that grows",
         changeAfterFirstBlock([](const std::string& f) { std::ofstream(f, std::ios::app) << std::string(1 << 20, 'g'); }),
         ERROR_FILE_INVALID},
        {"a source rewritten in place", changeAfterFirstBlock([](const std::string& f) {
             timespec t[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
             ::utimensat(AT_FDCWD, f.c_str(), t, 0);
         }),
         ERROR_FILE_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QString::fromStdString(path("dst"))).removeRecursively();
        createFiles({{"src/tree/", ""}, {"src/tree/a.txt", "small"}, {"src/tree/b.bin", std::string(3 << 20, 'b')},
                     {"dst/", ""}});
        {
            ScopedLocalCopyFileSystem troubled([&] {
                auto fs = std::make_unique<TroubledFileSystem>();
                c.trouble(*fs, path("src/tree/b.bin"));
                return fs;
            });
            EXPECT_NE(shellCopy(win("src/tree"), win("dst")), 0);
        }
        EXPECT_EQ(GetLastError(), c.error);
        auto boxes = takeRecordedBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("b.bin"), std::string::npos) << boxes[0].text;
        if (c.error == ERROR_DISK_FULL) {
            EXPECT_NE(boxes[0].text.find(win32::systemMessageText(ERROR_DISK_FULL)), std::string::npos);
        }
        EXPECT_EQ(entries("dst/tree"), QStringList{QStringLiteral("a.txt")});
        EXPECT_EQ(read("dst/tree/a.txt"), "small");
    }
}

TEST_F(CopyTest, CopyFileNeverReplacesAndCopiesFilesOnly)
{
    createFiles({{"a.txt", "source"}, {"b.txt", "existing"}, {"folder/", ""}, {"dst/", ""}});
    EXPECT_FALSE(CopyFileA(win("a.txt").c_str(), win("b.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(read("b.txt"), "existing");

    EXPECT_FALSE(CopyFileA(win("folder").c_str(), win("dst/folder").c_str(), TRUE));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_FALSE(CopyFileA(win("gone.txt").c_str(), win("dst/gone.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(entries("dst").isEmpty());

    EXPECT_TRUE(CopyFileA(win("a.txt").c_str(), win("dst/a.txt").c_str(), TRUE));
    EXPECT_EQ(read("dst/a.txt"), "source");
    EXPECT_TRUE(sameTime(mtime("dst/a.txt"), mtime("a.txt")));
    EXPECT_EQ(entries("dst"), QStringList{QStringLiteral("a.txt")});
}

TEST_F(CopyTest, CopyFileKeepsAChineseNameWhoseCodePageBytesHoldABackslash)
{
    // 嘰 is 0x87 0x5C in the code page: the second byte is no separator.
    const std::string name = "数据嘰.txt";
    createFiles({{name, "中文内容"}, {"dst/", ""}});
    const AnsiString source = win(name);
    // Makes sure that the name really has the backslash byte in it; without that the test would
    // pass without testing anything.
    ASSERT_NE(source.find("\x87\x5C"), std::string::npos);
    // The parts are joined as code page bytes, so the path holds real separators next to the one
    // byte that only looks like one.
    const AnsiString target = win("dst") + "\\" + vcl::utf8ToAnsi(name);
    EXPECT_TRUE(CopyFileA(source.c_str(), target.c_str(), TRUE));
    EXPECT_EQ(read("dst/" + name), "中文内容");
    EXPECT_EQ(entries("dst"), QStringList{QString::fromUtf8(name.c_str())});
}

TEST(CopyPaths, NameListsAndCollisionNames)
{
    // The literal ends with its own null and the one the language adds, which together close the
    // list. The space in the second name shows that only nulls separate names.
    const char list[] = "\\a\0\\b c\0";
    EXPECT_EQ(shell::splitNameList(list), (std::vector<AnsiString>{"\\a", "\\b c"}));
    // Here the first name is already empty, which means the end of the list and not a name of no
    // length.
    EXPECT_TRUE(shell::splitNameList("\0").empty());
    EXPECT_EQ(shell::collisionName("x.txt", 1), "Copy of x.txt");
    EXPECT_EQ(shell::collisionName("x.txt", 2), "Copy (2) of x.txt");
}

} // namespace

namespace {

TEST_F(CopyTest, LinkedFoldersInsideATreeAreCopiedAndALoopFailsNamingTheLink)
{
    // Links that lead out of the tree: copied as what they name.
    createFiles({{"x/S/", ""}, {"x/S/a.txt", "a"}, {"x/E/", ""}, {"x/E/e.txt", "e"}, {"x/S/t.txt", "t"}});
    ASSERT_EQ(::symlink(path("x/E").c_str(), path("x/S/ext").c_str()), 0);
    ASSERT_EQ(::symlink(path("x/S/t.txt").c_str(), path("x/S/file-link").c_str()), 0);
    ASSERT_EQ(shellCopy(win("x/S"), win("x")), 0);
    EXPECT_EQ(read("x/Copy of S/ext/e.txt"), "e");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path("x/Copy of S/ext"))).isDir());
    EXPECT_FALSE(QFileInfo(QString::fromStdString(path("x/Copy of S/ext"))).isSymLink());
    EXPECT_EQ(read("x/Copy of S/file-link"), "t");
    EXPECT_TRUE(takeRecordedBoxes().empty());

    // Loops: back up the tree, and into the folder that receives the copy (which
    // would copy the copy into itself without end).
    struct Loop {
        const char* name;
        const char* leadsTo;
    } loops[] = {{"self", "y/L"}, {"up", "y"}};
    for (const Loop& l : loops) {
        SCOPED_TRACE(l.name);
        QDir(QString::fromStdString(path("y"))).removeRecursively();
        createFiles({{"y/L/", ""}, {"y/L/a.txt", "a"}});
        ASSERT_EQ(::symlink(path(l.leadsTo).c_str(), path(std::string("y/L/") + l.name).c_str()), 0);
        EXPECT_NE(shellCopy(win("y/L"), win("y")), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_CANT_RESOLVE_FILENAME));
        auto boxes = takeRecordedBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(l.name), std::string::npos) << boxes[0].text;
    }
}

TEST_F(CopyTest, LocalNamesATextCannotHoldShowInTheFolderAndCopyAsThemselves)
{
    // Bytes that are no UTF-8, and a backslash beside the folder "a" holding
    // "b.txt", whose text must not name that other file.
    const std::string latin = "caf\xe9 \xff.txt";
    createFiles({{"dst/", ""}, {"src/" + latin, "bytes"}, {"src/a\\b.txt", "backslash"}, {"src/a/b.txt", "slash"}});
    std::vector<shell::ShellItem> items;
    const shell::ShellItem src{shell::ItemKind::LocalPath, QString::fromStdString(path("src")), QStringLiteral("src")};
    ASSERT_TRUE(shell::listFolder(src, items));
    ASSERT_EQ(items.size(), 3u);
    // The texts the view hands out name these very files.
    for (const shell::ShellItem& item : items)
        if (!item.folder)
            ASSERT_EQ(shellCopy(item.parsingName(), win("dst")), 0) << GetLastError();
    EXPECT_EQ(read("dst/" + latin), "bytes");
    EXPECT_EQ(read("dst/a\\b.txt"), "backslash");
    EXPECT_FALSE(exists("dst/b.txt"));
    ASSERT_EQ(shellCopy(win("src"), win("dst")), 0) << GetLastError();
    EXPECT_EQ(read("dst/src/" + latin), "bytes");
}

// Temporaries that copies left behind: a later copy into the folder removes those
// whose writer is gone for certain, and nothing else.
TEST_F(CopyTest, ACopyIntoAFolderRemovesTheTemporariesOfCopiesThatEnded)
{
    createFiles({{"src/new.txt", "new"}, {"dst/", ""}});
    using shell::TemporaryOwner;
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const pid_t running = ::fork();
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    TemporaryOwner earlierBoot = TemporaryOwner::thisProcess();
    earlierBoot.boot = earlierBoot.boot == "00000000" ? "11111111" : "00000000";
    TemporaryOwner reused = TemporaryOwner::ofProcess(running);
    reused.started += 1; // its number, but another process
    TemporaryOwner otherMachine = TemporaryOwner::ofProcess(ended);
    otherMachine.host = otherMachine.host == "ffffffff" ? "eeeeeeee" : "ffffffff";
    const std::string gone[] = {
        shell::makeTemporaryName(TemporaryOwner::ofProcess(ended)),
        shell::makeTemporaryName(earlierBoot),
        shell::makeTemporaryName(reused),
    };
    const std::string kept[] = {
        shell::makeTemporaryName(TemporaryOwner::ofProcess(running)),
        shell::makeTemporaryName(TemporaryOwner::thisProcess()), // being written here
        shell::makeTemporaryName(otherMachine),
        ".~lanxfer-123-0-0000abcd.part", // a form of its own: not ours to judge
        "notes.part",
    };
    for (const std::string& name : gone)
        createFiles({{"dst/" + name, "half"}});
    for (const std::string& name : kept)
        createFiles({{"dst/" + name, "half"}});

    ASSERT_EQ(shellCopy(win("src/new.txt"), win("dst")), 0);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    QStringList expected{QStringLiteral("new.txt")};
    for (const std::string& name : kept)
        expected << QString::fromStdString(name);
    expected.sort();
    QStringList got = entries("dst");
    got.sort();
    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

TEST_F(CopyTest, APipeIsNoFileToCopy)
{
    createFiles({{"dst/", ""}});
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(CopyFileA(win("pipe").c_str(), win("dst/pipe").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("dst/pipe"))));
}

} // namespace
