// The shell's copy and the plain file copy against the real Samba LAN
// (tests/lan/lanctl): files and folders to and from ALPHA's writable share (a scratch
// folder of each test in docs),
// names that clash there, a share that wants a logon, and paths that lead
// nowhere. What the server stored is read from its own folder, byte for byte.

#include "platform/smb/SmbCredentials.h"
#include "platform/vcl/System.h"
#include "platform/win32/LastError.h"
#include "platform/win32/ShellApi.h"
#include "tests/support/PlatformTest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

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
    // Drops any logon remembered from before, so the first copy has to ask.
    smb::forgetCredentials("BRAVO");
    smb::setCredentialPrompt([&](const std::string& server, const std::string&) -> std::optional<smb::Credentials> {
        ++asked;
        if (server != "BRAVO")
            return std::nullopt;
        return smb::Credentials{env("LANXFER_LAN_USER"), "", env("LANXFER_LAN_PASSWORD")};
    });
    const AnsiString target = ansi(QStringLiteral("\\\\BRAVO\\private\\") + m_name);
    EXPECT_EQ(shellCopy(win(local(QStringLiteral("for-alice.txt"))), target), 0) << GetLastError();
    EXPECT_EQ(asked, 1);
    // The answer is remembered: the way back asks nothing.
    const AnsiString copied = target + "\\for-alice.txt";
    EXPECT_TRUE(CopyFileA(copied.c_str(), win(local(QStringLiteral("back.txt"))).c_str(), TRUE)) << GetLastError();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readAll(local(QStringLiteral("back.txt"))), QByteArray("hello alice"));
    // The prompt holds a reference to the local counter, so it must be removed before this test
    // returns.
    smb::setCredentialPrompt({});
    smb::forgetCredentials("BRAVO");
    // BRAVO keeps its share beside ALPHA's on this machine.
    QString bravo = m_server;
    bravo.replace(QStringLiteral("/alpha/share/docs/"), QStringLiteral("/bravo/share/private/"));
    EXPECT_EQ(readAll(bravo + QStringLiteral("/for-alice.txt")), QByteArray("hello alice"));
    // TearDown removes only ALPHA's folder, so this one is cleaned up here.
    QDir(bravo).removeRecursively();

    struct Case {
        const char* target;
        DWORD error;
        // Text the error box must contain: the share when the target is missing, the file when
        // writing is refused.
        const char* named;
    } cases[] = {
        {"\\\\ALPHA\\nosuchshare", ERROR_BAD_NETPATH, "nosuchshare"},
        {"\\\\CHARLIE\\reports", ERROR_ACCESS_DENIED, "for-alice.txt"}, // a read-only share
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_NE(shellCopy(win(local(QStringLiteral("for-alice.txt"))), c.target), 0);
        EXPECT_EQ(GetLastError(), c.error);
        // Taking the boxes also empties the record, so the next case starts from none.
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
    // Locally this is one file name containing a backslash; on a share the backslash separates
    // folders, so the same text would mean bar.txt inside foo. The real folder foo beside it makes
    // such a misplacement possible.
    writeAll(local(QStringLiteral("odd/foo\\bar.txt")), "a backslash in a local name");
    takeRecordedBoxes();
    // Only the parent folder is named, so the copy meets the odd name while walking the tree.
    EXPECT_NE(shellCopy(win(local(QStringLiteral("odd"))), ansi(m_unc)), 0);
    takeRecordedBoxes();
    // The backslash must not make a file in the folder "foo" of the copy.
    EXPECT_FALSE(QFileInfo::exists(m_server + QStringLiteral("/odd/foo/bar.txt")));
}

} // namespace
