#pragma once
// Finds the computers that announce themselves by WS-Discovery, as hosts without
// NetBIOS browsing do: a Probe multicast on every interface, a Resolve for an
// answer that carries no transport address, then the metadata Get of every
// answer in parallel, which names the computer and its workgroup or domain.
//
// It all runs on a thread of its own with its own event loop, so the caller's
// thread handles no events meanwhile: start() sends the probes and returns at
// once, finish() waits until the answers' window has passed and the fetches are
// over, never past the deadline. A host is only ever asked at the address its
// answer came from, whatever transport address it names.

#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace smb {

struct DiscoveredComputer {
    QString name;
    QString group;       // its workgroup, or its domain when `domain` is set
    bool domain = false;
    QHostAddress address; // where it answered
};

class WsDiscovery final {
public:
    struct Target {
        QHostAddress bind;        // the local address the probe leaves from
        QHostAddress destination; // a multicast group, or one host's address
        quint16 port = 3702;
        QNetworkInterface interface; // for a multicast group
    };

    // Both groups on every interface that is up, runs and can multicast, loopback
    // excepted: 239.255.255.250 where it has an IPv4 address, else ff02::c.
    // Empty on a machine without a network.
    static std::vector<Target> multicastTargets();

    struct Timing {
        int windowMs = 300;    // how long answers to the probe are taken, at least
        int deadlineMs = 1200; // when everything ends, fetches included
    };

    explicit WsDiscovery(std::vector<Target> targets);
    WsDiscovery(std::vector<Target> targets, Timing timing);
    ~WsDiscovery();
    WsDiscovery(const WsDiscovery&) = delete;
    WsDiscovery& operator=(const WsDiscovery&) = delete;

    void start();
    // The computers found, each endpoint once, in the order their metadata came.
    std::vector<DiscoveredComputer> finish();

    struct Session;

private:
    std::vector<Target> m_targets;
    Timing m_timing;
    std::unique_ptr<Session> m_session;
};

// In the order of their workgroups (or domains), then of their names, case aside.
void sortByGroupAndName(std::vector<DiscoveredComputer>& computers);

// What WS-Discovery adds to NetBIOS's names (UTF-8), compared without regard to
// case: the workgroups and domains it found that `netbios` lacks, and the
// computers of `group` that `netbios` lacks, each once, in the order found.
std::vector<std::string> groupsOnlyDiscovered(const std::vector<std::string>& netbios,
                                              const std::vector<DiscoveredComputer>& discovered);
std::vector<std::string> computersOnlyDiscovered(const std::vector<std::string>& netbios,
                                                 const std::vector<DiscoveredComputer>& discovered,
                                                 const std::string& group);

} // namespace smb
