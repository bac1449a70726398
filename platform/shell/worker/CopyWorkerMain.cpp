// lanxfer-copyworker: runs one copy for the GUI process, with a libsmbclient
// context of its own. It speaks only over descriptor 3 (CopyWorkerProtocol.h):
// it takes the credentials and the job, reports progress, asks the GUI its
// questions (replace a file? credentials for a server?) and ends with the result.
// When the GUI goes away, the copy is cancelled and its temporary file removed.

#include "platform/shell/ShellFileOperation.h"
#include "platform/shell/worker/CopyWorkerProtocol.h"
#include "platform/shell/worker/SmbFileSystem.h"
#include "platform/smb/SmbCredentials.h"
#include "platform/smb/SmbFiles.h"

#include <chrono>
#include <csignal>
#include <cstdio>

#include <fcntl.h>

using namespace shell;
using namespace shell::worker;

namespace {

std::string g_buffer;
bool g_gone = false;

void takeCredentials(const Message& m)
{
    smb::Credentials c{m.text(1), m.text(2), m.text(3)};
    smb::rememberCredentials(m.text(0), c);
    std::fill(c.password.begin(), c.password.end(), '\0');
}

// Waits for one of `wanted`; a cancel on the way is passed to `job`.
std::optional<Message> waitFor(std::initializer_list<Msg> wanted, CopyJob* job)
{
    while (!g_gone) {
        bool closed = false;
        auto m = receiveMessage(kChannelFd, g_buffer, -1, closed);
        if (closed) {
            g_gone = true;
            break;
        }
        if (!m)
            continue;
        if (m->type() == Msg::Cancel) {
            if (job)
                job->cancel();
            continue;
        }
        for (Msg w : wanted)
            if (m->type() == w)
                return m;
        if (m->type() == Msg::Credentials)
            takeCredentials(*m);
    }
    if (job)
        job->cancel();
    return std::nullopt;
}

// Cancel messages that came while data was moving.
void drain(CopyJob& job)
{
    for (;;) {
        bool closed = false;
        auto m = receiveMessage(kChannelFd, g_buffer, 0, closed);
        if (closed) {
            g_gone = true;
            job.cancel();
            return;
        }
        if (!m)
            return;
        if (m->type() == Msg::Cancel)
            job.cancel();
    }
}

void sendProgress(CopyJob& job)
{
    CopyProgress& p = job.progress();
    Message m(Msg::Progress);
    m.add(p.bytesDone.load()).add(p.bytesTotal.load()).add(std::uint64_t(p.filesDone.load()))
        .add(std::uint64_t(p.filesTotal.load())).add(p.current());
    if (!sendMessage(kChannelFd, m)) {
        g_gone = true;
        job.cancel();
    }
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    smb::setRequestTimeout(smb::kDataTimeoutMs);
    if (::fcntl(kChannelFd, F_GETFD) < 0) {
        std::fputs("lanxfer-copyworker: started by lanxfer for its copies; not for use on its own\n", stderr);
        return 2;
    }
    // Credentials first (as many as the GUI knows), then the job.
    std::optional<Message> job;
    while (!job) {
        bool closed = false;
        auto m = receiveMessage(kChannelFd, g_buffer, -1, closed);
        if (closed)
            return 1;
        if (!m)
            continue;
        if (m->type() == Msg::Credentials)
            takeCredentials(*m);
        else if (m->type() == Msg::Job)
            job = std::move(m);
    }

    // A server that wants a logon: the GUI asks its user.
    smb::setCredentialPrompt([](const std::string& server, const std::string& share) -> std::optional<smb::Credentials> {
        Message ask(Msg::NeedCredentials);
        ask.add(server).add(share);
        if (!sendMessage(kChannelFd, ask))
            return std::nullopt;
        auto answer = waitFor({Msg::Credentials, Msg::NoCredentials}, nullptr);
        if (!answer || answer->type() != Msg::Credentials)
            return std::nullopt;
        return smb::Credentials{answer->text(1), answer->text(2), answer->text(3)};
    });

    auto local = makeLocalFileSystem();
    auto smbFs = makeSmbFileSystem();

    CopyParams params;
    const auto mode = JobMode(job->number(0));
    params.collision = Collision(job->number(1));
    params.createTarget = job->number(2) != 0;
    const bool failIfExists = job->number(3) != 0;
    params.blockSize = std::size_t(job->number(4));
    if (params.blockSize < 4096 || params.blockSize > (64u << 20))
        params.blockSize = 1 << 20;
    params.target = job->text(5);
    for (std::size_t i = 6; i < job->count(); ++i)
        params.sources.push_back(job->text(i));

    CopyResult result;
    if (mode == JobMode::CopyFile) {
        FsPath source, target;
        DWORD e = params.sources.empty() ? ERROR_INVALID_PARAMETER : parseWin32Path(params.sources[0], source);
        if (!e)
            e = parseWin32Path(params.target, target);
        if (!e)
            e = copyOneFile(source.smb ? *smbFs : *local, source, target.smb ? *smbFs : *local, target,
                            failIfExists, params.blockSize);
        result.error = e;
    } else {
        CopyJob copy(params);
        auto last = std::chrono::steady_clock::now();
        copy.afterBlock = [&] {
            drain(copy);
            auto now = std::chrono::steady_clock::now();
            if (now - last > std::chrono::milliseconds(100)) {
                last = now;
                sendProgress(copy);
            }
        };
        copy.confirmReplace = [&](const AnsiString& target) {
            Message q(Msg::Question);
            q.add(target);
            if (!sendMessage(kChannelFd, q))
                return false;
            auto answer = waitFor({Msg::Answer}, &copy);
            return answer && answer->number(0) == 1;
        };
        result = copy.run(*local, smbFs.get());
        sendProgress(copy);
    }

    Message done(Msg::Done);
    done.add(std::uint64_t(result.error)).add(std::uint64_t(result.aborted ? 1 : 0)).add(result.failedItem)
        .add(result.message);
    sendMessage(kChannelFd, done);
    return 0;
}
