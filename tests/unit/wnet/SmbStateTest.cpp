// Each process keeps libsmbclient's configuration and state (its name cache
// among them) in a folder of its own; a killed process's folder is removed by
// the next one to start, a living one's is left alone.

#include "platform/smb/SmbContext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

// A child process that makes its folder, reports it, then waits to be killed
// (or, with `leave`, ends normally).
struct Child {
    pid_t pid = -1;
    std::string directory;

    explicit Child(bool leave = false)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string dir = smb::privateStateDirectory() + "\n";
            if (write(fds[1], dir.data(), dir.size()) != ssize_t(dir.size()))
                _exit(2);
            close(fds[1]);
            if (leave)
                std::exit(0); // static destructors run, as at a normal end
            for (;;)
                pause();
        }
        close(fds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            directory.append(buffer, std::size_t(n));
        close(fds[0]);
        if (!directory.empty() && directory.back() == '\n')
            directory.pop_back();
        if (leave)
            finish();
    }
    void kill() { ::kill(pid, SIGKILL); finish(); }
    void finish()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
    ~Child()
    {
        if (pid > 0)
            kill();
    }
};

TEST(SmbState, EachProcessHasItsOwnFolderAndKilledOnesAreRemovedByTheNext)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    setenv("TMPDIR", QFile::encodeName(temp.path()).constData(), 1);

    Child killed;
    ASSERT_TRUE(exists(killed.directory)) << killed.directory;
    const std::string conf = killed.directory + "/smb.conf";
    QFile file(QString::fromStdString(conf));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* key : {"lock directory = ", "state directory = ", "cache directory = "})
        EXPECT_TRUE(text.contains(QByteArray(key) + killed.directory.c_str())) << key << "\n" << text.constData();
    killed.kill();
    EXPECT_TRUE(exists(conf)); // nothing removes it at the kill itself

    Child ended(true);
    EXPECT_FALSE(exists(ended.directory)) << "a normal end removes the folder";

    Child living;
    ASSERT_TRUE(exists(living.directory));
    EXPECT_NE(living.directory, killed.directory);

    // This process starts: the killed one's folder goes, the living one's stays.
    const std::string own = smb::privateStateDirectory();
    ASSERT_TRUE(exists(own));
    EXPECT_FALSE(exists(killed.directory));
    EXPECT_TRUE(exists(living.directory));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2)
        << "only the two living processes' folders";
    unsetenv("TMPDIR");
}

} // namespace
