// SHFileOperationA(FO_COPY) and CopyFileA over the copy engine. Local copies run
// in a thread of this process; anything that touches SMB runs in the copy worker
// (lanxfer-copyworker), a process with its own libsmbclient context, because
// libsmbclient is used on the GUI thread only in this process. The GUI thread
// meanwhile runs a local event loop, so the progress window keeps repainting.

#include "platform/shell/CopyProgressDialog.h"
#include "platform/shell/CopyWorkerPool.h"
#include "platform/shell/ShellFileOperation.h"
#include "platform/shell/worker/CopyWorkerProtocol.h"
#include "platform/smb/SmbCredentials.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/MessageQueue.h"
#include "platform/win32/LastError.h"
#include "platform/win32/ShellApi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <set>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>


namespace shell {
namespace {

// Holds the one replaceable factory; empty means makeLocalFileSystem(). The job's thread reads it
// without a lock, so it must not be changed while a local copy is starting.
FileSystemFactory& localFactory()
{
    static FileSystemFactory factory;
    return factory;
}

constexpr UINT kMbYesNo = 0x00000004;
constexpr UINT kMbIconQuestion = 0x00000020;
constexpr int kIdYes = 6;
const char* const kErrorCaption = "Error Copying File or Folder";
// libsmbclient keeps one write request in flight, so each round trip should carry
// as much as a server takes at once (8 MiB for Samba and Windows over SMB3):
// measured here, 1 MiB requests upload at half the speed of smbclient, 8 MiB ones
// at about its speed.
// How long a cancelled job may take to stop before it is ended from outside.
constexpr qint64 kCancelGraceMs = 900;
// libsmbclient keeps one write request in flight, so each round trip should carry
// as much as a server takes at once (8 MiB for Samba and Windows over SMB3):
// measured here, 1 MiB requests upload at half the speed of smbclient, 8 MiB ones
// at about its speed.
constexpr std::size_t kSmbBlockSize = 8u << 20;

// Anything but Yes, such as closing the box, counts as no.
bool askReplace(const AnsiString& target)
{
    const AnsiString text = "This folder already contains a file named " + target +
                            ".\r\n\r\nDo you want to replace it?";
    return vcl::showMessageBox(text, "Confirm File Replace", kMbYesNo | kMbIconQuestion) == kIdYes;
}

// One running job as the GUI thread sees it.
class Runner {
public:
    virtual ~Runner() = default;
    virtual CopyProgress& progress() = 0;
    virtual void cancel() = 0;
    // Ends a job that did not stop when it was cancelled (a request that waits for
    // a server that is gone), as cancelled, at once. Where the work cannot be
    // ended from outside, the job goes on to its end.
    virtual void abandon() {}
    // Serves the job's questions on the calling (GUI) thread, waiting at most
    // waitMs for news; true once the job is over.
    virtual bool poll(int waitMs) = 0;
    virtual CopyResult result() = 0;
    // A descriptor that turns readable when there is news for poll, or -1.
    virtual int newsDescriptor() const { return -1; }
};

// Runs the job in its own thread and passes questions to the GUI thread. The job stores m_question
// and sleeps; poll finds it, shows the box, stores m_answer and wakes the job. The question,
// answer, result and done flag are guarded by m_mutex.
class ThreadRunner final : public Runner {
public:
    explicit ThreadRunner(CopyParams params) : m_job(std::move(params))
    {
        m_job.confirmReplace = [this](const AnsiString& target) {
            std::unique_lock lock(m_mutex);
            m_question = target;
            // Without this the wait would end at once with the answer given for the previous file.
            m_answer.reset();
            // Waiting releases the mutex, which lets poll take it to read the question and store
            // the answer.
            m_cv.wait(lock, [this] { return m_answer.has_value(); });
            return *m_answer;
        };
        // Started in the body, after all members exist. An initializer for m_thread would run
        // before the mutex and condition variable declared below it were constructed.
        m_thread = std::thread([this] {
            auto local = localFactory() ? localFactory()() : makeLocalFileSystem();
            // No SMB file system is needed, because jobs with an SMB location go to ProcessRunner.
            CopyResult r = m_job.run(*local, nullptr);
            std::lock_guard lock(m_mutex);
            m_result = r;
            m_done = true;
        });
    }
    // The thread uses the members, so it must have ended before they are destroyed. A question
    // open at this moment is answered with no; otherwise its thread would go on waiting and the
    // join would not return.
    ~ThreadRunner() override
    {
        m_job.cancel();
        {
            std::lock_guard lock(m_mutex);
            if (m_question && !m_answer)
                m_answer = false;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    CopyProgress& progress() override { return m_job.progress(); }
    void cancel() override { m_job.cancel(); }
    bool poll(int waitMs) override
    {
        // The question is copied out so that the box can be shown without holding the mutex.
        std::optional<AnsiString> question;
        {
            std::lock_guard lock(m_mutex);
            if (m_done)
                return true;
            if (m_question && !m_answer)
                question = m_question;
        }
        if (question) {
            // After a cancel the job gets its no without a box being shown.
            bool yes = !m_job.cancelled() && askReplace(*question);
            std::lock_guard lock(m_mutex);
            // Question and answer change under one lock, so a later poll does not ask the same
            // question again.
            m_question.reset();
            m_answer = yes;
            m_cv.notify_all();
        } else if (waitMs > 0) {
            // Sleeps 20 ms at most even when waitMs is larger, so callers have to poll in a loop.
            // With waitMs 0, as from the timer in runModal, it does not sleep at all.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(waitMs, 20)));
        }
        std::lock_guard lock(m_mutex);
        return m_done;
    }
    CopyResult result() override
    {
        std::lock_guard lock(m_mutex);
        return m_result;
    }

private:
    CopyJob m_job;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::optional<AnsiString> m_question;
    std::optional<bool> m_answer;
    CopyResult m_result;
    bool m_done = false;
};

// The servers a job touches, for their remembered credentials.
std::vector<std::string> serversOf(const std::vector<AnsiString>& texts)
{
    std::vector<std::string> servers;
    for (const AnsiString& t : texts) {
        FsPath p;
        // Texts that do not parse are passed over here; the job itself reports them. Servers are
        // compared exactly, so "NAS" and "nas" are listed as two.
        if (parseWin32Path(t, p) == 0 && p.smb &&
            std::find(servers.begin(), servers.end(), p.server) == servers.end())
            servers.push_back(p.server);
    }
    return servers;
}

// A job on the pool of copy workers (CopyWorkerPool.h).
class ProcessRunner final : public Runner {
public:
    ProcessRunner(const CopyParams& params, worker::JobMode mode, bool failIfExists) : m_mode(mode)
    {
        std::vector<AnsiString> texts = params.sources;
        texts.push_back(params.target);
        worker::Message job(worker::Msg::Job);
        job.add(std::uint64_t(mode))
            .add(std::uint64_t(params.collision))
            .add(std::uint64_t(params.createTarget))
            .add(std::uint64_t(failIfExists))
            .add(std::uint64_t(params.blockSize))
            .add(std::uint64_t(copyWorkerCount() - 1))
            .add(params.target);
        for (const AnsiString& s : params.sources)
            job.add(s);
        m_session = std::make_unique<CopySession>(job, serversOf(texts));
    }
    CopyProgress& progress() override { return m_progress; }
    void abandon() override
    {
        if (m_done)
            return;
        // Its temporaries stay behind; the next copy into that folder removes them.
        m_session->abandon();
        m_done = true;
        m_result = CopyResult();
        m_result.error = ERROR_CANCELLED;
        m_result.aborted = true;
    }
    void cancel() override
    {
        m_cancelled = true;
        if (!m_done)
            m_session->cancel();
    }
    bool poll(int waitMs) override
    {
        while (!m_done) {
            auto e = m_session->next(waitMs);
            if (!e)
                break;
            handle(e->worker, e->message);
            waitMs = 0;
        }
        return m_done;
    }
    CopyResult result() override { return m_result; }
    int newsDescriptor() const override { return m_session->eventDescriptor(); }

private:
    // Whatever a job that the user cancelled ran into on its way out (a lost
    // connection, a time-out), it ends as cancelled.
    void cancelledByUser()
    {
        if (m_cancelled && m_result.error) {
            m_result = CopyResult();
            m_result.error = ERROR_CANCELLED;
            m_result.aborted = true;
        }
    }
    void handle(std::size_t from, const worker::Message& m)
    {
        switch (m.type()) {
        case worker::Msg::Progress:
            m_progress.bytesDone = m.number(0);
            m_progress.bytesTotal = m.number(1);
            m_progress.filesDone = std::uint32_t(m.number(2));
            m_progress.filesTotal = std::uint32_t(m.number(3));
            m_progress.setCurrent(m.text(4));
            break;
        case worker::Msg::Question: {
            worker::Message a(worker::Msg::Answer);
            a.add(std::uint64_t(askReplace(m.text(0)) ? 1 : 0));
            m_session->reply(from, a);
            break;
        }
        case worker::Msg::NeedCredentials: {
            // The user is asked once per server and job, however many workers meet
            // the refusal; again only when the worker that got the answer asks again
            // (the server refused it). The answer is kept in the credential store
            // at once (the one copy this process holds), and forgotten again when
            // the job ends refused.
            const std::string server = m.text(0);
            bool answered = false;
            if (m_prompted.count(server) && !m_answered[server].count(from)) {
                answered = true;
            } else if (m_mode == worker::JobMode::CopyFile) {
                // The plain file copy asks nobody: it works with what is known, or fails.
            } else if (!m_declined.count(server)) {
                m_answered[server].clear();
                if (auto c = smb::promptForCredentials(server, m.text(1))) {
                    smb::rememberCredentials(server, std::move(*c));
                    m_session->addServer(server);
                    m_prompted.insert(server);
                    answered = true;
                } else {
                    m_declined.insert(server);
                }
            }
            answered = answered && smb::useRememberedCredentials(server, [&](const smb::Credentials& c) {
                           worker::Message answer(worker::Msg::Credentials);
                           answer.add(server).add(c.user).add(c.domain).add(c.password);
                           m_session->reply(from, answer);
                       });
            if (answered)
                m_answered[server].insert(from);
            else
                m_session->reply(from, worker::Message(worker::Msg::NoCredentials));
            break;
        }
        case worker::Msg::Done:
            m_done = true;
            m_result.error = DWORD(m.number(0));
            m_result.aborted = m.number(1) != 0;
            m_result.failedItem = m.text(2);
            m_result.message = m.text(3);
            cancelledByUser();
            // An answer the user typed is kept only when the server took it.
            if (m_result.error == ERROR_ACCESS_DENIED || m_result.error == ERROR_LOGON_FAILURE)
                for (const std::string& server : m_prompted)
                    smb::forgetCredentials(server);
            break;
        default:
            break;
        }
    }

    std::unique_ptr<CopySession> m_session;
    bool m_cancelled = false;
    CopyProgress m_progress;
    CopyResult m_result;
    bool m_done = false;
    std::set<std::string> m_prompted; // servers whose answer was typed during this job
    worker::JobMode m_mode;
    std::map<std::string, std::set<std::size_t>> m_answered;
    std::set<std::string> m_declined;
};

// A text that does not parse counts as local: "\\server" without a share goes to the thread
// runner, where CopyJob::run reports ERROR_BAD_NETPATH.
bool touchesSmb(const std::vector<AnsiString>& texts)
{
    return !serversOf(texts).empty();
}

QWidget* ownerWidget(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    // The dialog needs a top-level window as its owner, while the handle may belong to a control
    // inside one.
    TWinControl* control = TWinControl::FindControl(hwnd);
    return control && control->widget() ? control->widget()->window() : nullptr;
}

// Runs the job to its end. The progress window appears only when the job is
// still running after half a second; until then user input waits in the queue.
CopyResult runModal(Runner& runner, HWND hwnd, bool showProgress)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        while (!runner.poll(50)) {
        }
        return runner.result();
    }
    bool finished = runner.poll(0);
    if (!finished) {
        const vcl::ModalWait modal;
        QEventLoop loop;
        bool polling = false;
        QTimer poller;
        poller.setInterval(20);
        // A cancel is honoured within about a second, also when the work waits on
        // a network that has gone.
        QElapsedTimer sinceCancel;
        auto serve = [&] {
            if (polling)
                return; // a question box is open and runs its own loop
            polling = true;
            finished = runner.poll(0);
            polling = false;
            if (!finished && sinceCancel.isValid() && sinceCancel.elapsed() > kCancelGraceMs) {
                runner.abandon();
                finished = runner.poll(0);
            }
            if (finished)
                loop.quit();
        };
        QObject::connect(&poller, &QTimer::timeout, &loop, serve);
        poller.start();
        // News is served as it comes, not at the next tick: the end of a short
        // copy would otherwise wait up to a tick.
        std::unique_ptr<QSocketNotifier> news;
        if (const int fd = runner.newsDescriptor(); fd >= 0) {
            news = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(news.get(), &QSocketNotifier::activated, &loop, [fd, &serve] {
                std::uint64_t count;
                [[maybe_unused]] ssize_t r = ::read(fd, &count, sizeof count);
                serve();
            });
        }
        QTimer delay;
        delay.setSingleShot(true);
        QObject::connect(&delay, &QTimer::timeout, &loop, [&] { loop.quit(); });
        delay.start(500);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        delay.stop();
        if (!finished) {
            std::unique_ptr<CopyProgressDialog> dialog;
            if (showProgress) {
                dialog = std::make_unique<CopyProgressDialog>(runner.progress(),
                                                              [&] {
                                                                  runner.cancel();
                                                                  if (!sinceCancel.isValid())
                                                                      sinceCancel.start();
                                                              },
                                                              ownerWidget(hwnd));
                dialog->show();
            }
            loop.exec();
        }
    }
    return runner.result();
}

} // namespace

// CopyFileA calls makeLocalFileSystem() directly and is not affected by this.
void setLocalCopyFileSystem(FileSystemFactory factory) { localFactory() = std::move(factory); }

std::string copyWorkerPath()
{
    std::vector<QString> candidates;
    if (QCoreApplication::instance()) {
        const QString here = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        candidates.push_back(here + QStringLiteral("lanxfer-copyworker"));
        candidates.push_back(QFileInfo(here + QString::fromUtf8(LANXFER_COPYWORKER_FROM_BINDIR)).absoluteFilePath());
    }
    candidates.push_back(QString::fromUtf8(LANXFER_COPYWORKER_BUILD_PATH));
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isExecutable())
            return candidate.toStdString();
    return LANXFER_COPYWORKER_INSTALLED;
}

} // namespace shell

namespace {
// The shell's file operation answers with result codes of its own, which are no
// system error codes (a cancel aside); the cause is left as the last error.
int shellResultCode(DWORD error)
{
    switch (error) {
    case 0: return 0;
    case ERROR_CANCELLED: return int(ERROR_CANCELLED);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME: return 0x7C;  // invalid files
    case ERROR_ACCESS_DENIED: return 0x78; // access denied
    case ERROR_DIRECTORY: return 0x7E;     // the target is a file
    case ERROR_INVALID_PARAMETER: return 0x76; // the target lies inside the source
    default: return 0x402;                 // unknown error
    }
}
} // namespace

int SHFileOperationA(LPSHFILEOPSTRUCTA op)
{
    using namespace shell;
    if (!op) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return int(ERROR_INVALID_PARAMETER);
    }
    op->fAnyOperationsAborted = FALSE;
    if (op->wFunc != FO_COPY) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return int(ERROR_NOT_SUPPORTED);
    }
    CopyParams params;
    params.sources = splitNameList(op->pFrom);
    const std::vector<AnsiString> targets = splitNameList(op->pTo);
    if (params.sources.empty() || targets.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return int(ERROR_INVALID_PARAMETER);
    }
    params.target = targets.front();
    if (op->fFlags & FOF_RENAMEONCOLLISION)
        params.collision = Collision::Rename;
    else if (op->fFlags & FOF_NOCONFIRMATION)
        params.collision = Collision::Replace;
    else
        params.collision = Collision::Ask;
    // A missing target folder is made without a question when questions are off.
    // Not for a relative target, though: the program hands out full paths only,
    // and a relative text (a virtual folder's display name) must not turn into a
    // new folder wherever the current directory happens to be.
    const std::string t = vcl::ansiToUtf8(params.target);
    const bool rooted = !t.empty() && (t[0] == '\\' || t[0] == '/');
    params.createTarget = rooted && (op->fFlags & (FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR));

    std::vector<AnsiString> all = params.sources;
    all.push_back(params.target);
    std::unique_ptr<Runner> runner;
    if (touchesSmb(all)) {
        params.blockSize = kSmbBlockSize;
        runner = std::make_unique<ProcessRunner>(params, worker::JobMode::ShellCopy, false);
    }
    else
        runner = std::make_unique<ThreadRunner>(params);
    CopyResult result = runModal(*runner, op->hwnd, !(op->fFlags & FOF_SILENT));
    runner.reset();

    if (result.aborted)
        op->fAnyOperationsAborted = TRUE;
    if (result.error && result.error != ERROR_CANCELLED && !(op->fFlags & FOF_NOERRORUI))
        vcl::showMessageBox(result.message.empty() ? copyErrorText(result.failedItem, result.error)
                                                   : result.message,
                            kErrorCaption, MB_OK | MB_ICONERROR);
    SetLastError(result.error);
    return shellResultCode(result.error);
}

// The new name is the full name of the copy and not a folder to copy into. No error box is shown;
// the result is told through the return value and the last error.
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists)
{
    using namespace shell;
    if (!existingFileName || !newFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FsPath source, target;
    DWORD e = parseWin32Path(existingFileName, source);
    if (!e)
        e = parseWin32Path(newFileName, target);
    if (!e && (source.smb || target.smb)) {
        CopyParams params;
        params.sources = {existingFileName};
        params.target = newFileName;
        params.blockSize = kSmbBlockSize;
        ProcessRunner runner(params, worker::JobMode::CopyFile, failIfExists != FALSE);
        // Blocks the calling thread without an event loop, and no progress window appears.
        // Requests from the worker, such as one for credentials, are still served inside poll. If
        // the worker could not be started, the first poll ends the loop.
        while (!runner.poll(100)) {
        }
        e = runner.result().error;
    } else if (!e) {
        auto local = makeLocalFileSystem();
        e = copyOneFile(*local, source, *local, target, failIfExists != FALSE);
    }
    SetLastError(e);
    return e ? FALSE : TRUE;
}
