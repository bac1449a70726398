#pragma once
// The copy workers of this session (lanxfer-copyworker, CopyWorkerProtocol.h):
// processes started on first use, each with its own SMB connections, kept for the
// copies that follow and ended when they have been idle for a while or when the
// program ends. A CopySession runs one job on them: the job goes to one worker,
// the lead, and the files and ranges that the lead hands out go to the others,
// at most a pool's worth at once.

#include "platform/shell/worker/CopyWorkerProtocol.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace shell {

// How many workers a job may use at most: the lead and the workers that take its
// tasks. LANXFER_COPY_WORKERS=<n> sets another number (to measure with).
std::size_t copyWorkerCount();
// How long a worker waits for work before it ends. Idle workers started with
// another time end at once.
void setCopyWorkerIdleTimeout(int milliseconds);
// The workers of the pool that are alive now: those of a running job first
// (its lead, then the workers that took its tasks), then the idle ones.
std::vector<pid_t> copyWorkerPids();

// One message from a worker for the GUI thread: Progress, Question,
// NeedCredentials or, last, Done. `worker` is where a reply goes.
struct WorkerEvent {
    std::size_t worker = 0;
    worker::Message message;
};

class CopySession final {
public:
    // Sends `job` to a lead worker; every worker that joins the job first gets
    // what the credential store remembers for `servers` at that moment. The job
    // may name up to copyWorkerCount() - 1 helpers.
    CopySession(const worker::Message& job, std::vector<std::string> servers);
    // Cancels a job that is not over and waits for its workers.
    ~CopySession();
    CopySession(const CopySession&) = delete;
    CopySession& operator=(const CopySession&) = delete;

    // The next event, waiting at most waitMs; nothing after Done. When the lead
    // ends before its result, a Done with ERROR_UNEXP_NET_ERR stands in for it.
    std::optional<WorkerEvent> next(int waitMs);
    // A descriptor that turns readable when an event comes, for an event loop
    // to wait on (it reads the descriptor empty, then takes the events).
    int eventDescriptor() const;
    void reply(std::size_t worker, const worker::Message& message);
    // A server whose credentials the user gave during the job, for the workers
    // that join later.
    void addServer(const std::string& server);
    void cancel();
    // Ends the job's workers at once (they are killed); no Done comes.
    void abandon();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace shell
