// The shell's copy and the plain file copy against the real Samba LAN
// (tests/lan/lanctl): files and folders to and from ALPHA's writable share (a scratch
// folder of each test in docs),
// names that clash there, a share that wants a logon, and paths that lead
// nowhere. What the server stored is read from its own folder, byte for byte.

#include "platform/shell/Temporaries.h"
#include "platform/shell/CopyWorkerPool.h"
#include "platform/smb/SmbCredentials.h"
#include "platform/vcl/CredentialDialog.h"
#include "platform/vcl/System.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Location.h"
#include "platform/win32/ShellApi.h"
#include "tests/support/Guards.h"
#include "tests/support/PlatformTest.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fstream>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace {

// An unset variable reads as empty, because building a std::string from a null pointer is
// undefined; callers cannot tell unset from empty.
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A file that cannot be opened yields a marker text instead of an empty array, so a comparison
// never mistakes it for an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the parent folders first. The ASSERT needs a void function and, on failure, leaves only
// this helper; the calling test runs on.
void writeAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The same size and seed give the same bytes each time, so a test can regenerate the expected
// content instead of keeping it.
QByteArray randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    QByteArray data(qsizetype(n), '\0');
    for (char& c : data)
        c = char(gen());
    return data;
}

AnsiString ansi(const QString& text) { return vcl::fromQString(text); }
// Turns a local path into the shell's syntax: /tmp/a/b.txt becomes \tmp\a\b.txt. It works on a
// copy because replace changes the string in place.
AnsiString win(const QString& localPath)
{
    QString p = localPath;
    return ansi(p.replace(QLatin1Char('/'), QLatin1Char('\\')));
}

int shellCopy(const AnsiString& from, const AnsiString& to)
{
    // The shell reads a list of paths that ends with an empty one, so each needs two zeros: one is
    // appended here, c_str() supplies the other. Both strings must outlive the call, as op holds
    // bare pointers into them.
    std::string fromList = from + '\0', toList = to + '\0';
    SHFILEOPSTRUCTA op;
    op.wFunc = FO_COPY;
    op.pFrom = fromList.c_str();
    op.pTo = toList.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_RENAMEONCOLLISION;
    return SHFileOperationA(&op);
}

// Fault injection on the LAN (tests/lan/lanctl): "link alpha down", "serving alpha STOP", ….
void lanctl(const std::string& args)
{
    const std::string command = env("LANXFER_LAN_CTL") + " " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The smbd processes of ALPHA that serve clients (not the daemon, which keeps
// taking new connections), found from this process: at once, where lanctl would
// take a while to start.
std::vector<pid_t> servingPidsOfAlpha(bool withDaemon = false)
{
    std::vector<pid_t> pids;
    const std::string docs = env("LANXFER_LAN_ALPHA_DOCS"); // <lan>/alpha/share/docs
    std::ifstream pidFile(std::filesystem::path(docs).parent_path().parent_path() / "state/run/smbd.pid");
    pid_t main = 0;
    pidFile >> main;
    if (main > 0 && withDaemon)
        pids.push_back(main);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (main <= 0 || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        pid_t parent = 0;
        stat >> pid >> comm >> state >> parent;
        if (parent == main && (withDaemon || comm == "(smbd)"))
            pids.push_back(pid_t(std::stol(pid)));
    }
    return pids;
}

// ALPHA's file server ends at once: connections are reset, new ones refused.
void killFileServer()
{
    for (pid_t p : servingPidsOfAlpha(true))
        ::kill(p, SIGKILL);
}

// strace on ALPHA's serving smbd processes, holding their renames (and what
// else `injection` names) at a chosen point, so that a fault lands at that
// moment and no other. Ended with the object.
class HeldCalls final {
public:
    HeldCalls(const std::vector<std::string>& injections, const std::string& log)
    {
        std::vector<pid_t> pids = servingPidsOfAlpha();
        for (pid_t p : pids)
            ::kill(p, SIGSTOP);
        std::vector<std::string> args = {"strace", "-f", "-qq", "-o", log, "-e", "trace=renameat,renameat2,unlinkat"};
        for (const std::string& i : injections) {
            args.push_back("-e");
            args.push_back("inject=" + i);
        }
        for (pid_t p : pids) {
            args.push_back("-p");
            args.push_back(std::to_string(p));
        }
        m_tracer = ::fork();
        if (m_tracer == 0) {
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp("strace", argv.data());
            ::_exit(127);
        }
        for (pid_t p : pids) {
            for (int i = 0; i < 2000 && !traced(p); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::kill(p, SIGCONT);
        }
    }
    ~HeldCalls() { release(); }
    // Lets the held processes go: a signal sent to them meanwhile (SIGKILL
    // included) takes effect only now.
    void release()
    {
        if (m_tracer > 0) {
            ::kill(m_tracer, SIGKILL);
            ::waitpid(m_tracer, nullptr, 0);
            m_tracer = -1;
        }
    }

private:
    static bool traced(pid_t p)
    {
        std::ifstream status("/proc/" + std::to_string(p) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("TracerPid:", 0) == 0)
                return std::stol(line.substr(10)) != 0;
        return false;
    }
    pid_t m_tracer = -1;
};

// Whether one of ALPHA's serving processes stands in a rename (renameat,
// renameat2 on x86-64), as it does while strace holds it there.
bool serverInRename()
{
    for (pid_t p : servingPidsOfAlpha()) {
        std::ifstream f("/proc/" + std::to_string(p) + "/syscall");
        long number = -1;
        if (f >> number && (number == 264 || number == 316))
            return true;
    }
    return false;
}

bool isTemporary(const std::filesystem::path& p)
{
    const std::string name = p.filename().string();
    return name.rfind(".~lanxfer-", 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".part";
}

// The size of the largest temporary file in a folder, -1 when there is none.
long long temporarySize(const QString& folder)
{
    long long size = -1;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.toStdString(), ec))
        if (isTemporary(entry.path()))
            size = std::max<long long>(size, (long long)entry.file_size(ec));
    return size;
}

// Runs `action` on a thread of its own the moment `reached` holds, while the
// caller copies; join() tells whether it ran.
class FaultAt final {
public:
    FaultAt(std::function<bool()> reached, std::function<void()> action)
        : m_thread([this, reached = std::move(reached), action = std::move(action)] {
              while (!m_stop) {
                  if (reached()) {
                      action();
                      m_done = true;
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(500));
              }
          })
    {
    }
    ~FaultAt() { join(); }
    bool join()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_done;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Gives each test a scratch folder seen from two sides: by UNC path for the copy under test, and
// directly on the server's disk for setting up and checking. SetUp only names that folder; the
// first copy or writeAll creates it.
class LanCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here also skips the test body, but TearDown still runs, with m_server empty.
        if (geteuid() != 0 || env("LANXFER_LAN_ID").empty() || env("LANXFER_LAN_ROLE") != "client")
            GTEST_SKIP() << "runs in the LAN's client namespace (tests/lan/run-lan-tests)";
        const std::string served = env("LANXFER_LAN_ALPHA_DOCS");
        ASSERT_FALSE(served.empty()) << "the LAN does not say where ALPHA keeps docs";
        static int n = 0;
        // The process id and a counter keep runs and tests apart: copy-812-1, then copy-812-2.
        m_name = QStringLiteral("copy-%1-%2").arg(getpid()).arg(++n);
        m_server = QString::fromStdString(served) + QLatin1Char('/') + m_name;
        m_unc = QStringLiteral("\\\\ALPHA\\docs\\") + m_name;
        ASSERT_TRUE(m_local.isValid());
        // Discards boxes recorded earlier, so a test counts only its own.
        takeRecordedBoxes();
    }
    void TearDown() override
    {
        // An empty path means the current directory to QDir, so without this check a skipped test
        // would delete the working directory's contents.
        if (!m_server.isEmpty())
            QDir(m_server).removeRecursively();
    }
    QString local(const QString& rel) const { return m_local.path() + QLatin1Char('/') + rel; }

    QTemporaryDir m_local;
    QString m_name;
    QString m_server; // the share's folder for this test, as the server keeps it
    QString m_unc;    // the same folder by UNC path
};

TEST_F(LanCopy, FileAndFolderGoToTheShareAndComeBackUnchanged)
{
    // The shift binds before the OR: 5,242,880 plus 12,345 gives 5,255,225 bytes, an odd size, so
    // a copy in even-sized blocks must handle a short last one.
    const QByteArray big = randomBytes(5u << 20 | 12345, 1);
    writeAll(local(QStringLiteral("out/数据.bin")), big);
    writeAll(local(QStringLiteral("out/tree/a.txt")), "alpha");
    writeAll(local(QStringLiteral("out/tree/深/b.bin")), randomBytes(70000, 2));
    QDir().mkpath(local(QStringLiteral("out/tree/empty")));
    {
        QFile f(local(QStringLiteral("out/数据.bin")));
        // ReadWrite keeps the content; WriteOnly alone would truncate the file. The enclosing
        // block closes it before the copy starts.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(1'600'000'000), QFileDevice::FileModificationTime));
    }

    // Local → share; the missing folder on the share is made.
    ASSERT_EQ(shellCopy(win(local(QStringLiteral("out/数据.bin"))), ansi(m_unc)), 0) << GetLastError();
    ASSERT_EQ(shellCopy(win(local(QStringLiteral("out/tree"))), ansi(m_unc)), 0) << GetLastError();
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
    EXPECT_TRUE(readAll(m_server + QStringLiteral("/数据.bin")) == big);
    EXPECT_EQ(QFileInfo(m_server + QStringLiteral("/数据.bin")).lastModified().toSecsSinceEpoch(), 1'600'000'000);
    EXPECT_EQ(readAll(m_server + QStringLiteral("/tree/a.txt")), QByteArray("alpha"));
    EXPECT_TRUE(readAll(m_server + QStringLiteral("/tree/深/b.bin")) == randomBytes(70000, 2));
    EXPECT_TRUE(QFileInfo(m_server + QStringLiteral("/tree/empty")).isDir());
    // The two entries are the file and the tree folder; hidden ones are counted too, so a leftover
    // would show.
    EXPECT_EQ(QDir(m_server).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2)
        << "no temporary file is left on the share";

    // Share → local.
    QDir().mkpath(local(QStringLiteral("back")));
    ASSERT_EQ(shellCopy(ansi(m_unc + QStringLiteral("\\数据.bin")), win(local(QStringLiteral("back")))), 0);
    ASSERT_EQ(shellCopy(ansi(m_unc + QStringLiteral("\\tree")), win(local(QStringLiteral("back")))), 0);
    EXPECT_TRUE(readAll(local(QStringLiteral("back/数据.bin"))) == big);
    EXPECT_EQ(QFileInfo(local(QStringLiteral("back/数据.bin"))).lastModified().toSecsSinceEpoch(), 1'600'000'000);
    EXPECT_TRUE(readAll(local(QStringLiteral("back/tree/深/b.bin"))) == randomBytes(70000, 2));
    EXPECT_TRUE(QFileInfo(local(QStringLiteral("back/tree/empty"))).isDir());
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

// A link on the server that leads back up the folder being copied: the server
// follows it, so the copy would go round, folder in folder, as deep as paths go.
// It ends at the link, naming it, with what came before it copied.
TEST_F(LanCopy, ALinkOnTheShareThatLeadsBackUpEndsTheCopyThere)
{
    writeAll(m_server + QStringLiteral("/loop/inner/a.txt"), "a");
    ASSERT_EQ(::symlink("..", (m_server + QStringLiteral("/loop/inner/up")).toUtf8().constData()), 0);
    QDir().mkpath(local(QStringLiteral("back")));
    EXPECT_NE(shellCopy(ansi(m_unc + QStringLiteral("\\loop")), win(local(QStringLiteral("back")))), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANT_RESOLVE_FILENAME));
    EXPECT_EQ(readAll(local(QStringLiteral("back/loop/inner/a.txt"))), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("back/loop/inner/up"))));
    const auto boxes = takeRecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(ansi(m_unc + QStringLiteral("\\loop\\inner\\up"))), std::string::npos)
        << boxes[0].text;
}

TEST_F(LanCopy, ClashesOnTheShareGetNewNamesAndCopyFileNeverReplaces)
{
    // Written straight to the server's disk, so the name is already taken when the copy arrives.
    writeAll(m_server + QStringLiteral("/report.txt"), "on the server");
    QDir().mkpath(m_server + QStringLiteral("/pics"));
    writeAll(local(QStringLiteral("report.txt")), "from here");
    writeAll(local(QStringLiteral("pics/p.png")), "png");

    ASSERT_EQ(shellCopy(win(local(QStringLiteral("report.txt"))), ansi(m_unc)), 0) << GetLastError();
    // The repeat finds both report.txt and "Copy of report.txt" taken, which forces the numbered
    // name.
    ASSERT_EQ(shellCopy(win(local(QStringLiteral("report.txt"))), ansi(m_unc)), 0) << GetLastError();
    // A clashing folder is renamed as a whole; its files are not merged into the existing pics.
    ASSERT_EQ(shellCopy(win(local(QStringLiteral("pics"))), ansi(m_unc)), 0) << GetLastError();
    EXPECT_EQ(readAll(m_server + QStringLiteral("/report.txt")), QByteArray("on the server"));
    EXPECT_EQ(readAll(m_server + QStringLiteral("/Copy of report.txt")), QByteArray("from here"));
    EXPECT_EQ(readAll(m_server + QStringLiteral("/Copy (2) of report.txt")), QByteArray("from here"));
    EXPECT_EQ(readAll(m_server + QStringLiteral("/Copy of pics/p.png")), QByteArray("png"));

    // The plain copy, both ways.
    const AnsiString onShare = ansi(m_unc + QStringLiteral("\\report.txt"));
    // The final TRUE makes the copy fail if the target exists.
    EXPECT_FALSE(CopyFileA(win(local(QStringLiteral("report.txt"))).c_str(), onShare.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(readAll(m_server + QStringLiteral("/report.txt")), QByteArray("on the server"));
    const AnsiString fresh = ansi(m_unc + QStringLiteral("\\fresh.txt"));
    EXPECT_TRUE(CopyFileA(win(local(QStringLiteral("report.txt"))).c_str(), fresh.c_str(), TRUE)) << GetLastError();
    EXPECT_EQ(readAll(m_server + QStringLiteral("/fresh.txt")), QByteArray("from here"));
    // The source is a folder, which the plain file copy refuses.
    EXPECT_FALSE(CopyFileA(ansi(m_unc + QStringLiteral("\\pics")).c_str(), win(local(QStringLiteral("x"))).c_str(), TRUE));
    EXPECT_TRUE(CopyFileA(onShare.c_str(), win(local(QStringLiteral("got.txt"))).c_str(), TRUE)) << GetLastError();
    EXPECT_EQ(readAll(local(QStringLiteral("got.txt"))), QByteArray("on the server"));
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(LanCopy, AShareThatWantsALogonAsksOnceAndFailuresGiveTheirCause)
{
    writeAll(local(QStringLiteral("for-alice.txt")), "hello alice");
    int asked = 0;
    smb::forgetCredentials("BRAVO");
    ScopedCredentialPrompt prompt([&](const std::string& server, const std::string&) -> std::optional<smb::Credentials> {
        ++asked;
        if (server != "BRAVO")
            return std::nullopt;
        return smb::Credentials{env("LANXFER_LAN_USER"), "", env("LANXFER_LAN_PASSWORD")};
    });
    const AnsiString target = ansi(QStringLiteral("\\\\BRAVO\\private\\") + m_name);
    // The plain file copy never asks: without a known logon it fails.
    EXPECT_FALSE(CopyFileA(win(local(QStringLiteral("for-alice.txt"))).c_str(),
                           ansi(QStringLiteral("\\\\BRAVO\\private\\plain.txt")).c_str(), TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(shellCopy(win(local(QStringLiteral("for-alice.txt"))), target), 0) << GetLastError();
    EXPECT_EQ(asked, 1);
    // The answer is remembered: the way back asks nothing.
    const AnsiString copied = target + "\\for-alice.txt";
    EXPECT_TRUE(CopyFileA(copied.c_str(), win(local(QStringLiteral("back.txt"))).c_str(), TRUE)) << GetLastError();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readAll(local(QStringLiteral("back.txt"))), QByteArray("hello alice"));
    smb::forgetCredentials("BRAVO");
    // BRAVO keeps its share beside ALPHA's on this machine.
    QString bravo = m_server;
    bravo.replace(QStringLiteral("/alpha/share/docs/"), QStringLiteral("/bravo/share/private/"));
    EXPECT_EQ(readAll(bravo + QStringLiteral("/for-alice.txt")), QByteArray("hello alice"));
    QDir(bravo).removeRecursively();

    struct Case {
        const char* target;
        DWORD error;
        const char* named;
    } cases[] = {
        {"\\\\ALPHA\\nosuchshare", ERROR_BAD_NETPATH, "nosuchshare"},
        // A read-only share: the guest is logged on, only the write is refused, so
        // no logon is asked for.
        {"\\\\CHARLIE\\reports", ERROR_ACCESS_DENIED, "for-alice.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        asked = 0;
        EXPECT_NE(shellCopy(win(local(QStringLiteral("for-alice.txt"))), c.target), 0);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(asked, 0);
        auto boxes = takeRecordedBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(c.named), std::string::npos) << boxes[0].text;
    }
}

} // namespace

namespace {

TEST_F(LanCopy, LocalNamesAShareCannotTakeAreRefusedNotMisplaced)
{
    writeAll(local(QStringLiteral("odd/ok.txt")), "fine");
    QDir().mkpath(local(QStringLiteral("odd/foo")));
    writeAll(local(QStringLiteral("odd/foo\\bar.txt")), "a backslash in a local name");
    takeRecordedBoxes();
    EXPECT_NE(shellCopy(win(local(QStringLiteral("odd"))), ansi(m_unc)), 0);
    takeRecordedBoxes();
    // The backslash must not make a file in the folder "foo" of the copy.
    EXPECT_FALSE(QFileInfo::exists(m_server + QStringLiteral("/odd/foo/bar.txt")));

    // A name that is no UTF-8, named by its text as a folder view hands it out.
    const std::string bytes = m_local.path().toStdString() + "/caf\xe9.txt";
    std::ofstream(bytes, std::ios::binary) << "latin-1";
    const AnsiString text = win32::Location::fromPosix(bytes).text();
    EXPECT_NE(shellCopy(text, ansi(m_unc)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    takeRecordedBoxes();
    EXPECT_EQ(QDir(m_server).entryList(QDir::Files).size(), 0);

    // Characters a Windows name cannot hold: on a share a ":" names a stream of
    // another file, so such a name is refused, never written under another name.
    for (const char* name : {"meeting 10:30.txt", "a*b.txt", "what?.txt", "x|y.txt"}) {
        SCOPED_TRACE(name);
        const QString file = local(QString::fromUtf8(name));
        writeAll(file, "colon");
        EXPECT_FALSE(CopyFileA(win(file).c_str(), (ansi(m_unc) + "\\" + name).c_str(), TRUE));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
        EXPECT_EQ(QDir(m_server).entryList(QDir::Files), QStringList());
    }
}

} // namespace

namespace {

// The file server goes away at the worst moments of an upload: while its rename
// is under way, and when the real name has just appeared. The server's calls are held there (strace), so the fault lands at
// that moment. Whatever the copy reports, the real name holds the whole file or
// nothing, and a failure gives its cause, never "The file exists".
TEST_F(LanCopy, AServerLostAtTheWorstMomentLeavesTheRealNameWholeOrAbsent)
{
    if (std::system("command -v strace >/dev/null") != 0)
        GTEST_SKIP() << "needs strace";
    const QByteArray data = randomBytes(16u << 20, 7);
    writeAll(local(QStringLiteral("big.bin")), data);
    const std::string log = m_local.path().toStdString() + "/strace.log";
    struct Moment {
        const char* name;
        std::vector<std::string> injections;
        bool plainCopy;
    } moments[] = {
        {"rename under way (plain copy)", {"renameat,renameat2:delay_enter=10s"}, true},
        {"rename under way", {"renameat,renameat2:delay_enter=10s"}, false},
        // Held before a delete too: a name taken first and then cleared again
        // would otherwise show too briefly to be caught.
        {"the real name appears", {"renameat,renameat2:delay_exit=10s", "unlinkat:delay_enter=10s"}, false},
    };
    int n = 0;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        const QString folder = m_server + QStringLiteral("/%1").arg(++n);
        const QString finalName = folder + QStringLiteral("/big.bin");
        QDir().mkpath(folder);
        std::remove(log.c_str());
        std::unique_ptr<HeldCalls> held;
        FaultAt hold([&] { return temporarySize(folder) >= 0; },
                     [&] { held = std::make_unique<HeldCalls>(m.injections, log); });
        FaultAt cut([&] { return held && (serverInRename() || QFileInfo::exists(finalName)); },
                    [&] {
                        killFileServer();
                        held->release();
                    });
        const AnsiString target = ansi(m_unc + QStringLiteral("\\%1").arg(n));
        const AnsiString source = win(local(QStringLiteral("big.bin")));
        const int rc = m.plainCopy ? (CopyFileA(source.c_str(), (target + "\\big.bin").c_str(), TRUE) ? 0 : 1)
                                   : shellCopy(source, target);
        const DWORD error = GetLastError();
        hold.join();
        const bool wasCut = cut.join();
        held.reset();
        lanctl("smbd alpha start");
        ASSERT_TRUE(wasCut) << "the copy ended before the moment came";
        if (QFileInfo::exists(finalName)) {
            EXPECT_TRUE(readAll(finalName) == data) << "a short file under the real name";
        }
        auto boxes = takeRecordedBoxes();
        if (rc != 0) {
            EXPECT_NE(error, DWORD(ERROR_FILE_EXISTS));
            EXPECT_NE(error, DWORD(ERROR_ALREADY_EXISTS));
            if (!m.plainCopy) {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_NE(boxes[0].text.find("big.bin"), std::string::npos) << boxes[0].text;
            }
        }
    }
}

// A file that shrinks while it is read: the copy fails for that file, with a box
// naming it, and nothing stays under its name. Both ways: read here and sent, and
// read from the share.
TEST_F(LanCopy, ASourceThatShrinksWhileItIsCopiedFailsWithABoxNamingIt)
{
    // Large enough that the ranges a large file moves in side by side are still
    // under way when the first of them has landed.
    const QByteArray data = randomBytes(192u << 20, 9);
    writeAll(local(QStringLiteral("up/shrinking.bin")), data);
    writeAll(m_server + QStringLiteral("/down/shrinking.bin"), data);
    QDir().mkpath(m_server + QStringLiteral("/up"));
    QDir().mkpath(local(QStringLiteral("down")));
    struct Way {
        const char* name;
        AnsiString source;
        QString sourceFile;
        AnsiString target;
        QString targetFolder;
    } ways[] = {
        {"upload", win(local(QStringLiteral("up/shrinking.bin"))), local(QStringLiteral("up/shrinking.bin")),
         ansi(m_unc + QStringLiteral("\\up")), m_server + QStringLiteral("/up")},
        {"download", ansi(m_unc + QStringLiteral("\\down\\shrinking.bin")), m_server + QStringLiteral("/down/shrinking.bin"),
         win(local(QStringLiteral("down"))), local(QStringLiteral("down"))},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        // Cut the moment the copy has made its temporary: it knows the old size by
        // then, and has read at most a little of the data.
        FaultAt fault([&] { return temporarySize(w.targetFolder) >= 0; },
                      [&] { ::truncate(w.sourceFile.toLocal8Bit().constData(), 1 << 20); });
        EXPECT_NE(shellCopy(w.source, w.target), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_INVALID));
        EXPECT_TRUE(fault.join());
        auto boxes = takeRecordedBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("shrinking.bin"), std::string::npos) << boxes[0].text;
        EXPECT_TRUE(QDir(w.targetFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

} // namespace

namespace {

// The copy helpers this process started.
void killCopyHelpers()
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        pid_t parent = 0;
        stat >> pid >> comm >> state >> parent;
        if (parent == ::getpid() && comm.rfind("(lanxfer-copy", 0) == 0)
            ::kill(pid_t(std::stol(pid)), SIGKILL);
    }
}

// A copy whose helper dies leaves its temporary on the share; the next copy into
// that folder removes it, and leaves alone the temporary of a copy that still runs
// (this process's, as far as its name tells).
TEST_F(LanCopy, TheNextCopyIntoAFolderRemovesTheTemporaryOfACopyThatDied)
{
    writeAll(local(QStringLiteral("big.bin")), randomBytes(48u << 20, 11));
    writeAll(local(QStringLiteral("small.txt")), "small");
    const QString running = QString::fromStdString(shell::makeTemporaryName());
    writeAll(m_server + QLatin1Char('/') + running, "still being written");

    FaultAt fault([&] { return temporarySize(m_server) >= (8 << 20); }, [] { killCopyHelpers(); });
    EXPECT_NE(shellCopy(win(local(QStringLiteral("big.bin"))), ansi(m_unc)), 0);
    ASSERT_TRUE(fault.join());
    takeRecordedBoxes();
    const QStringList all = {QStringLiteral(".~lanxfer-*.part")};
    ASSERT_EQ(QDir(m_server).entryList(all, QDir::Files | QDir::Hidden).size(), 2) << "the dead copy's temporary stays";

    EXPECT_EQ(shellCopy(win(local(QStringLiteral("small.txt"))), ansi(m_unc)), 0) << GetLastError();
    EXPECT_EQ(QDir(m_server).entryList(all, QDir::Files | QDir::Hidden), QStringList{running});
    EXPECT_EQ(readAll(m_server + QStringLiteral("/small.txt")), QByteArray("small"));
}

// Whether a process has ended (gone, or a zombie nobody has waited for yet).
bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, comm, state;
    return !(stat >> id >> comm >> state) || state == "Z";
}

// What a worker has open, as the links in /proc/<pid>/fd name it.
std::vector<std::string> openFilesOf(pid_t pid)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        files.push_back(std::filesystem::read_symlink(entry.path(), ec).string());
    return files;
}

std::string limitLine(pid_t pid, const std::string& name)
{
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line))
        if (line.rfind(name, 0) == 0)
            return line;
    return "";
}

// The copy workers as a user meets them: started once and used again by every
// copy, holding nothing of this process but their own channel, ending when idle.
TEST_F(LanCopy, WorkersAreReusedHoldOnlyTheirChannelAndEndWhenIdle)
{
    shell::setCopyWorkerIdleTimeout(30000); // and no idle worker from earlier tests
    writeAll(local(QStringLiteral("a.txt")), "a");
    // Open here without close-on-exec: a worker must not get it.
    const std::string secret = local(QStringLiteral("secret.txt")).toStdString();
    writeAll(QString::fromStdString(secret), "not for workers");
    const int inheritable = ::open(secret.c_str(), O_RDONLY);
    ASSERT_GE(inheritable, 0);
    // Core files allowed here: a worker must not write one all the same.
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &unlimited), 0);

    ASSERT_EQ(shellCopy(win(local(QStringLiteral("a.txt"))), ansi(m_unc)), 0) << GetLastError();
    const std::vector<pid_t> first = shell::copyWorkerPids();
    ASSERT_FALSE(first.empty());
    // One small file: its lead and the one helper that takes the file, no more.
    EXPECT_EQ(first.size(), 2u);
    for (int i = 0; i < 5; ++i) {
        const AnsiString target = ansi(m_unc + QStringLiteral("\\b%1.txt").arg(i));
        EXPECT_TRUE(CopyFileA(win(local(QStringLiteral("a.txt"))).c_str(), target.c_str(), TRUE)) << GetLastError();
        EXPECT_EQ(readAll(m_server + QStringLiteral("/b%1.txt").arg(i)), QByteArray("a"));
    }
    EXPECT_EQ(shell::copyWorkerPids(), first) << "a copy started a worker of its own";
    for (pid_t pid : first) {
        for (const std::string& file : openFilesOf(pid))
            EXPECT_NE(file, secret) << "worker " << pid << " inherited a descriptor";
        EXPECT_NE(limitLine(pid, "Max core file size").find(" 0 "), std::string::npos)
            << limitLine(pid, "Max core file size");
    }
    ::close(inheritable);
    ::setrlimit(RLIMIT_CORE, &core);

    shell::setCopyWorkerIdleTimeout(300);
    ASSERT_EQ(shellCopy(win(local(QStringLiteral("a.txt"))), ansi(m_unc)), 0) << GetLastError();
    const std::vector<pid_t> idle = shell::copyWorkerPids();
    ASSERT_FALSE(idle.empty());
    EXPECT_TRUE(waitUntil([&] { return std::all_of(idle.begin(), idle.end(), ended); }, 5000));
    EXPECT_TRUE(shell::copyWorkerPids().empty());
    // The next copy starts a worker afresh.
    EXPECT_TRUE(CopyFileA(win(local(QStringLiteral("a.txt"))).c_str(), ansi(m_unc + QStringLiteral("\\c.txt")).c_str(),
                          TRUE)) << GetLastError();
    EXPECT_EQ(shell::copyWorkerPids().size(), 1u) << "a plain file copy of a small file started a helper";
    shell::setCopyWorkerIdleTimeout(30000);

    // A folder may want every helper, but no more start before its work than
    // there are processors beside the lead's: on two, one.
    cpu_set_t all, two;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&two);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
        if (CPU_ISSET(cpu, &all))
            CPU_SET(cpu, &two);
    ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
    writeAll(local(QStringLiteral("one/a.txt")), "a");
    EXPECT_EQ(shellCopy(win(local(QStringLiteral("one"))), ansi(m_unc)), 0) << GetLastError();
    ::sched_setaffinity(0, sizeof all, &all);
    EXPECT_EQ(shell::copyWorkerPids().size(), 2u); // the lead and one helper
    EXPECT_EQ(readAll(m_server + QStringLiteral("/one/a.txt")), QByteArray("a"));
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

// A worker that dies in the middle of a large upload, the one that leads the copy
// or one that writes its ranges: the copy fails with a box, nothing shows under
// the file's name, and the next copy works. When a writer dies, the lead also
// removes the temporary; when the lead dies, its temporary is left for the next
// copy into that folder to clear.
TEST_F(LanCopy, AWorkerLostInTheMiddleFailsTheCopyAndLeavesNoFileUnderItsName)
{
    const QByteArray data = randomBytes(128u << 20, 11);
    writeAll(local(QStringLiteral("big.bin")), data);
    writeAll(local(QStringLiteral("small.txt")), "small");
    for (const bool lead : {false, true}) {
        SCOPED_TRACE(lead ? "the lead" : "a writer");
        shell::setCopyWorkerIdleTimeout(30000); // every worker of the pool is one of this copy's
        const QString folder = m_server + (lead ? QStringLiteral("/lead") : QStringLiteral("/writer"));
        const AnsiString target = ansi(m_unc + (lead ? QStringLiteral("\\lead") : QStringLiteral("\\writer")));
        FaultAt kill([&] { return temporarySize(folder) >= (8 << 20) && shell::copyWorkerPids().size() >= 2; },
                     [&] {
                         // The lead first; the writers all, since one alone may be
                         // between two ranges, which others then take.
                         const std::vector<pid_t> pids = shell::copyWorkerPids();
                         for (std::size_t i = lead ? 0 : 1; i < (lead ? 1 : pids.size()); ++i)
                             ::kill(pids[i], SIGKILL);
                     });
        EXPECT_NE(shellCopy(win(local(QStringLiteral("big.bin"))), target), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_UNEXP_NET_ERR));
        ASSERT_TRUE(kill.join()) << "the copy ended before a worker could be lost";
        auto boxes = takeRecordedBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/big.bin")));
        if (!lead)
            EXPECT_EQ(temporarySize(folder), -1);
        EXPECT_EQ(shellCopy(win(local(QStringLiteral("small.txt"))), target), 0) << GetLastError();
        EXPECT_EQ(readAll(folder + QStringLiteral("/small.txt")), QByteArray("small"));
    }
}

} // namespace

namespace {

// Cancel while the cable is out: the copy ends within about a second, as a
// cancel (no box), and the share's folder is clean again once a later copy ran.
TEST_F(LanCopy, CancelWhileTheLinkIsDownEndsTheCopyPromptlyAsACancel)
{
    writeAll(local(QStringLiteral("big.bin")), randomBytes(64u << 20, 13));
    std::atomic<bool> down{false};
    FaultAt fault([&] { return temporarySize(m_server) >= (8 << 20); }, [&] {
        lanctl("link alpha down");
        down = true;
    });
    QElapsedTimer sinceCancel;
    QTimer presser;
    presser.setInterval(10);
    QObject::connect(&presser, &QTimer::timeout, &presser, [&] {
        if (!down || sinceCancel.isValid())
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("CopyProgressDialog") && w->isVisible())
                if (auto* b = w->findChild<QPushButton*>(QStringLiteral("CancelButton"))) {
                    sinceCancel.start();
                    b->click();
                }
    });
    presser.start();
    const int rc = shellCopy(win(local(QStringLiteral("big.bin"))), ansi(m_unc));
    const qint64 tookMs = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    presser.stop();
    fault.join();
    lanctl("link alpha up");
    ASSERT_TRUE(down);
    ASSERT_GE(tookMs, 0) << "no progress window to cancel";
    EXPECT_EQ(rc, int(ERROR_CANCELLED));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANCELLED));
    EXPECT_LT(tookMs, 3000) << "the cancel waited for the network";
    EXPECT_TRUE(takeRecordedBoxes().empty());
    EXPECT_FALSE(QFileInfo::exists(m_server + QStringLiteral("/big.bin")));
}

} // namespace

namespace {

constexpr unsigned char kMask = 0x5A;

// A secret held masked (each byte XOR kMask), so that holding it adds no copy of
// it to the memory that is searched.
struct MaskedSecret {
    std::vector<unsigned char> masked;
    std::size_t size() const { return masked.size(); }
    char at(std::size_t i) const { return char(masked[i] ^ kMask); }
};

MaskedSecret freshSecret()
{
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::random_device device;
    MaskedSecret s;
    for (int i = 0; i < 20; ++i)
        s.masked.push_back(static_cast<unsigned char>(letters[device() % (sizeof letters - 1)]) ^ kMask);
    return s;
}

// How often this process's writable memory holds the secret, as UTF-8 and as
// UTF-16 (the toolkit's strings).
std::pair<int, int> copiesInMemory(const MaskedSecret& secret)
{
    const std::size_t chunk = 4u << 20;
    void* buffer = ::mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const auto bufferAt = reinterpret_cast<std::uintptr_t>(buffer);
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> regions;
    {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            std::uintptr_t from = 0, to = 0;
            char perms[5] = {};
            if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3 && perms[0] == 'r' &&
                perms[1] == 'w' && from != bufferAt)
                regions.emplace_back(from, to);
        }
    }
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    auto* bytes = static_cast<unsigned char*>(buffer);
    int utf8 = 0, utf16 = 0;
    const std::size_t n = secret.size();
    for (const auto& [from, to] : regions) {
        for (std::uintptr_t at = from; at < to; at += chunk - 2 * n) {
            const std::size_t want = std::min<std::size_t>(chunk, to - at);
            const ssize_t got = ::pread(mem, bytes, want, off_t(at));
            if (got <= 0)
                break;
            const std::size_t len = std::size_t(got);
            // Only matches that start before the overlap: the next chunk sees the others.
            const std::size_t starts = at + len >= to ? len : std::min(len, chunk - 2 * n);
            for (std::size_t i = 0; i < starts; ++i) {
                if (i + n <= len) {
                    std::size_t k = 0;
                    while (k < n && char(bytes[i + k]) == secret.at(k))
                        ++k;
                    utf8 += k == n;
                }
                if (i + 2 * n <= len) {
                    std::size_t k = 0;
                    while (k < n && char(bytes[i + 2 * k]) == secret.at(k) && bytes[i + 2 * k + 1] == 0)
                        ++k;
                    utf16 += k == n;
                }
            }
            if (at + len >= to)
                break;
        }
    }
    ::close(mem);
    std::memset(buffer, 0, chunk);
    ::munmap(buffer, chunk);
    return {utf8, utf16};
}

// Sets alice's password on BRAVO, written to smbpasswd through a pipe from a
// buffer that is wiped afterwards.
void setBravoPassword(const MaskedSecret& secret)
{
    const std::string conf =
        std::filesystem::path(env("LANXFER_LAN_ALPHA_DOCS")).parent_path().parent_path().parent_path() / "bravo/smb.conf";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string ctl = env("LANXFER_LAN_CTL");
    const char* argv[] = {ctl.c_str(), "exec", "bravo", "smbpasswd", "-c", conf.c_str(), "-s", "alice", nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, ctl.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    char text[64];
    std::size_t len = 0;
    for (int twice = 0; twice < 2; ++twice) {
        for (std::size_t i = 0; i < secret.size(); ++i)
            text[len++] = secret.at(i);
        text[len++] = '\n';
    }
    ASSERT_EQ(::write(fds[1], text, len), ssize_t(len));
    std::memset(text, 0, sizeof text);
    ::close(fds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A password typed into the real logon dialog is held once in this process while
// it is remembered, and nowhere once it is forgotten: not in the dialog's field,
// not in what was sent to the copy helper.
TEST_F(LanCopy, ATypedPasswordIsHeldOnceAndWipedWhenForgotten)
{
    const MaskedSecret secret = freshSecret();
    setBravoPassword(secret);
    ASSERT_EQ(copiesInMemory(secret), std::make_pair(0, 0));
    smb::forgetCredentials("BRAVO");
    smb::setCredentialPrompt(vcl::askForCredentials);
    QTimer typist;
    typist.setInterval(20);
    QObject::connect(&typist, &QTimer::timeout, &typist, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* password = w->findChild<QLineEdit*>(QStringLiteral("password"));
            auto* user = w->findChild<QLineEdit*>(QStringLiteral("user"));
            if (!w->isVisible() || !password || !user || !password->text().isEmpty())
                continue;
            QTest::keyClicks(user, QStringLiteral("alice"));
            for (std::size_t i = 0; i < secret.size(); ++i)
                QTest::keyClick(password, secret.at(i));
            QTest::keyClick(password, Qt::Key_Return);
        }
    });
    typist.start();
    writeAll(local(QStringLiteral("secret.txt")), "for alice");
    const AnsiString target = ansi(QStringLiteral("\\\\BRAVO\\private\\") + m_name);
    EXPECT_EQ(shellCopy(win(local(QStringLiteral("secret.txt"))), target), 0) << GetLastError();
    typist.stop();
    smb::setCredentialPrompt({});
    EXPECT_EQ(copiesInMemory(secret), std::make_pair(1, 0)) << "(UTF-8, UTF-16) copies while remembered";

    // While a job that knows it runs (here asking whether to replace the file),
    // the store's copy is still the only one: workers get it from there.
    std::optional<std::pair<int, int>> duringJob;
    {
        ScopedMessageBoxes presenter([&](const AnsiString&, const AnsiString& caption, UINT) {
            if (caption == "Confirm File Replace")
                duringJob = copiesInMemory(secret);
            return 7; // No
        });
        const std::string from = win(local(QStringLiteral("secret.txt"))) + '\0', to = target + '\0';
        SHFILEOPSTRUCTA op{};
        op.wFunc = FO_COPY;
        op.pFrom = from.c_str();
        op.pTo = to.c_str();
        SHFileOperationA(&op);
    }
    ASSERT_TRUE(duringJob) << "the copy did not ask";
    EXPECT_EQ(*duringJob, std::make_pair(1, 0)) << "(UTF-8, UTF-16) copies while a job runs";
    smb::forgetCredentials("BRAVO");
    EXPECT_EQ(copiesInMemory(secret), std::make_pair(0, 0)) << "(UTF-8, UTF-16) copies once forgotten";

    QString bravo = m_server;
    bravo.replace(QStringLiteral("/alpha/share/docs/"), QStringLiteral("/bravo/share/private/"));
    EXPECT_EQ(readAll(bravo + QStringLiteral("/secret.txt")), QByteArray("for alice"));
    QDir(bravo).removeRecursively();
    MaskedSecret original;
    for (char c : env("LANXFER_LAN_PASSWORD"))
        original.masked.push_back(static_cast<unsigned char>(c) ^ kMask);
    setBravoPassword(original);
}

} // namespace
