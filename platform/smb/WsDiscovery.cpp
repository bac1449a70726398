#include "platform/smb/WsDiscovery.h"

#include "platform/smb/WsdMessages.h"
#include "platform/win32/Names.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>

namespace smb {

namespace {

// Endpoints followed in one run, and from one address: more than any LAN or
// host has, few enough to bound what a flood of made-up answers can cost, and
// one host's flood cannot crowd out the others.
constexpr int kMaxEndpoints = 256;
constexpr int kMaxEndpointsPerHost = 8;

QString newUrn() { return QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool sameHost(QHostAddress a, QHostAddress b)
{
    a.setScopeId(QString());
    b.setScopeId(QString());
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

bool isComputer(const QStringList& types)
{
    for (const QString& t : types)
        if (t.endsWith(QLatin1String(":Computer")))
            return true;
    return false;
}

// The first transport address that names the host that answered, rebuilt on
// that address (so its scope is the interface the answer came in on). Any
// other host, a host name or a user name makes the address unusable.
std::optional<QUrl> urlAtSender(const QStringList& xaddrs, const QHostAddress& sender)
{
    for (const QString& x : xaddrs) {
        QUrl url(x, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("http") || !url.userInfo().isEmpty())
            continue;
        QHostAddress host;
        if (!host.setAddress(url.host()) || !sameHost(host, sender))
            continue;
        url.setHost(sender.toString());
        return url;
    }
    return std::nullopt;
}

} // namespace

struct WsDiscovery::Session {
    std::vector<Target> targets;
    Timing timing;
    std::unique_ptr<QThread> thread;
    QObject anchor; // lives on the discovery thread; finish() reaches the loop through it
    std::atomic<bool> finishAsked = false;
    std::function<void()> onFinish; // set and called on the discovery thread only
    std::vector<DiscoveredComputer> found;

    void run();
};

void WsDiscovery::Session::run()
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;

    QNetworkAccessManager http;
    http.setProxy(QNetworkProxy::NoProxy); // a proxy would be another host
    http.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    const QString self = newUrn();
    const QString probeId = newUrn();
    const QByteArray probe = wsd::probeMessage(probeId);

    // Endpoints by the address they answered from and their id: hosts cloned from
    // one another may share an id.
    auto keyOf = [](const QHostAddress& sender, const QString& endpoint) {
        QHostAddress a = sender;
        a.setScopeId(QString());
        return a.toString() + QLatin1Char(' ') + endpoint;
    };
    std::map<QString, bool> endpoints; // key -> fetch started
    std::map<QString, int> perHost;    // endpoints heard from each address
    struct Resolve {
        QString endpoint;
        bool answered = false;
    };
    std::map<QString, Resolve> resolves; // by message id
    int pending = 0;                     // unanswered resolves and running fetches

    // Once finish() has asked: ends the loop when the window has passed with
    // nothing pending, or at the deadline; else wakes itself up at the next bound.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    auto maybeQuit = [&] {
        if (!finishAsked.load())
            return;
        const qint64 now = clock.elapsed();
        if (now >= timing.deadlineMs || (now >= timing.windowMs && pending == 0)) {
            loop.quit();
            return;
        }
        wake.start(int((pending == 0 ? timing.windowMs : timing.deadlineMs) - now));
    };
    QObject::connect(&wake, &QTimer::timeout, &wake, [&] { maybeQuit(); });

    auto fetch = [&](const QString& endpoint, const QStringList& xaddrs, const QHostAddress& sender) {
        bool& fetching = endpoints[keyOf(sender, endpoint)];
        if (fetching)
            return;
        std::optional<QUrl> url = urlAtSender(xaddrs, sender);
        if (!url)
            return;
        fetching = true;
        QNetworkRequest request(*url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/soap+xml"));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(std::max(50, int(timing.deadlineMs - clock.elapsed())));
        QNetworkReply* reply = http.post(request, wsd::getMessage(newUrn(), endpoint, self));
        ++pending;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] {
            if (reply->bytesAvailable() > wsd::kMaxMetadata)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, sender] {
            --pending;
            reply->deleteLater();
            if (reply->error() == QNetworkReply::NoError &&
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
                if (std::optional<wsd::ComputerName> name = wsd::parseMetadata(reply->read(wsd::kMaxMetadata + 1)))
                    found.push_back({name->name, name->group, name->domain, sender});
            }
            maybeQuit();
        });
    };

    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    for (const Target& target : targets) {
        auto socket = std::make_unique<QUdpSocket>();
        if (!socket->bind(target.bind, 0))
            continue;
        if (target.destination.isMulticast()) {
            socket->setMulticastInterface(target.interface);
            socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
        }
        QUdpSocket* s = socket.get();
        const QHostAddress destination = target.destination;
        const quint16 port = target.port;
        QObject::connect(s, &QUdpSocket::readyRead, s, [&, s, destination, port] {
            while (s->hasPendingDatagrams()) {
                const QNetworkDatagram datagram = s->receiveDatagram(wsd::kMaxDatagram + 1);
                std::optional<wsd::Reply> reply = wsd::parseReply(datagram.data());
                if (!reply)
                    continue;
                const QHostAddress sender = datagram.senderAddress();
                if (reply->kind == wsd::ReplyKind::ProbeMatches) {
                    if (reply->relatesTo != probeId)
                        continue;
                    for (const wsd::Match& m : reply->matches) {
                        const QString key = keyOf(sender, m.endpoint);
                        int& fromHost = perHost[keyOf(sender, QString())];
                        if (!isComputer(m.types) || endpoints.count(key) || int(endpoints.size()) >= kMaxEndpoints ||
                            fromHost >= kMaxEndpointsPerHost)
                            continue;
                        ++fromHost;
                        endpoints[key] = false;
                        if (!m.xaddrs.isEmpty()) {
                            fetch(m.endpoint, m.xaddrs, sender);
                        } else {
                            // Hosts that leave their address out of the match give it
                            // to a Resolve, which goes where the probe went.
                            const QString id = newUrn();
                            resolves[id] = {m.endpoint};
                            s->writeDatagram(wsd::resolveMessage(id, m.endpoint), destination, port);
                            ++pending;
                        }
                    }
                } else {
                    auto it = resolves.find(reply->relatesTo);
                    // Only a host that answered the probe speaks for its endpoint:
                    // anyone else on the LAN sees the Resolve too.
                    if (it == resolves.end() || !endpoints.count(keyOf(sender, it->second.endpoint)))
                        continue;
                    for (const wsd::Match& m : reply->matches) {
                        if (m.endpoint != it->second.endpoint)
                            continue;
                        if (!it->second.answered) {
                            it->second.answered = true;
                            --pending;
                        }
                        fetch(m.endpoint, m.xaddrs, sender);
                        break;
                    }
                }
            }
            maybeQuit();
        });
        s->writeDatagram(probe, destination, port);
        sockets.push_back(std::move(socket));
    }

    onFinish = maybeQuit;
    if (!sockets.empty())
        loop.exec();
    // Whatever is still running ends with the loop.
    const QList<QNetworkReply*> running = http.findChildren<QNetworkReply*>();
    for (QNetworkReply* r : running)
        r->abort();
    onFinish = nullptr;
}

std::vector<WsDiscovery::Target> WsDiscovery::multicastTargets()
{
    std::vector<Target> targets;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            !(flags & QNetworkInterface::CanMulticast) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        std::optional<QHostAddress> v4, v6;
        for (const QNetworkAddressEntry& a : i.addressEntries()) {
            const QHostAddress ip = a.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !v4)
                v4 = ip;
            else if (ip.protocol() == QAbstractSocket::IPv6Protocol && ip.isLinkLocal() && !v6)
                v6 = ip;
        }
        if (v4)
            targets.push_back({*v4, QHostAddress(QStringLiteral("239.255.255.250")), 3702, i});
        else if (v6) {
            QHostAddress group(QStringLiteral("ff02::c"));
            group.setScopeId(i.name());
            targets.push_back({*v6, group, 3702, i});
        }
    }
    return targets;
}

WsDiscovery::WsDiscovery(std::vector<Target> targets) : WsDiscovery(std::move(targets), Timing()) {}

WsDiscovery::WsDiscovery(std::vector<Target> targets, Timing timing)
    : m_targets(std::move(targets)), m_timing(timing)
{
}

WsDiscovery::~WsDiscovery() { finish(); }

void WsDiscovery::start()
{
    // Without targets there is nothing to wait for; without an application
    // object there is no event loop to run.
    if (m_session || m_targets.empty() || !QCoreApplication::instance())
        return;
    m_session = std::make_unique<Session>();
    m_session->targets = m_targets;
    m_session->timing = m_timing;
    Session* session = m_session.get();
    m_session->thread.reset(QThread::create([session] { session->run(); }));
    m_session->anchor.moveToThread(m_session->thread.get());
    m_session->thread->start();
}

std::vector<DiscoveredComputer> WsDiscovery::finish()
{
    if (!m_session)
        return {};
    Session* session = m_session.get();
    session->finishAsked = true;
    // Delivered once the thread's loop runs, which is after onFinish is set.
    QMetaObject::invokeMethod(&session->anchor, [session] {
        if (session->onFinish)
            session->onFinish();
    }, Qt::QueuedConnection);
    m_session->thread->wait();
    std::vector<DiscoveredComputer> found = std::move(m_session->found);
    m_session.reset();
    return found;
}

namespace {
// Adds `name` unless `seen` holds its key; says whether it did.
bool addOnce(std::vector<std::string>& seen, const std::string& name)
{
    std::string key = win32::serverKey(name);
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
        return false;
    seen.push_back(std::move(key));
    return true;
}

std::vector<std::string> keysOf(const std::vector<std::string>& names)
{
    std::vector<std::string> keys;
    for (const std::string& n : names)
        keys.push_back(win32::serverKey(n));
    return keys;
}
} // namespace

void sortByGroupAndName(std::vector<DiscoveredComputer>& computers)
{
    std::stable_sort(computers.begin(), computers.end(), [](const DiscoveredComputer& a, const DiscoveredComputer& b) {
        const int byGroup = a.group.compare(b.group, Qt::CaseInsensitive);
        return byGroup != 0 ? byGroup < 0 : a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
}

std::vector<std::string> groupsOnlyDiscovered(const std::vector<std::string>& netbios,
                                              const std::vector<DiscoveredComputer>& discovered)
{
    std::vector<std::string> seen = keysOf(netbios);
    std::vector<std::string> added;
    for (const DiscoveredComputer& c : discovered)
        if (addOnce(seen, c.group.toStdString()))
            added.push_back(c.group.toStdString());
    return added;
}

std::vector<std::string> computersOnlyDiscovered(const std::vector<std::string>& netbios,
                                                 const std::vector<DiscoveredComputer>& discovered,
                                                 const std::string& group)
{
    const std::string wanted = win32::serverKey(group);
    std::vector<std::string> seen = keysOf(netbios);
    std::vector<std::string> added;
    for (const DiscoveredComputer& c : discovered)
        if (win32::serverKey(c.group.toStdString()) == wanted && addOnce(seen, c.name.toStdString()))
            added.push_back(c.name.toStdString());
    return added;
}

} // namespace smb
