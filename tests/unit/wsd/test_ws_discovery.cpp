// WS-Discovery: the readers against real and hostile messages, and the whole
// exchange (probe, resolve, metadata) against stand-in hosts on loopback. Hosts
// are reached by unicast on 127.0.0.1 here; nothing is multicast.

#include "platform/smb/MasterBrowserProbe.h"
#include "platform/smb/SmbContext.h"
#include "platform/smb/SmbNetworkProvider.h"
#include "platform/smb/WsDiscovery.h"
#include "platform/smb/WsdMessages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using namespace smb;
using namespace smb::wsd;

QByteArray sample(const char* name)
{
    QFile f(QStringLiteral(LANXFER_SOURCE_DIR "/tests/fuzz/corpus/wsd/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QByteArray replaced(QByteArray text, const char* from, const QByteArray& to)
{
    EXPECT_TRUE(text.contains(from)) << from;
    return text.replace(from, to);
}

TEST(WsdReaders, ReadTheAnswersARealHostGives)
{
    std::optional<Reply> probe = parseReply(sample("probe-matches.xml"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->kind, ReplyKind::ProbeMatches);
    EXPECT_EQ(probe->relatesTo, QStringLiteral("urn:uuid:00000000-0000-0000-0000-00000000beef"));
    ASSERT_EQ(probe->matches.size(), 1u);
    EXPECT_EQ(probe->matches[0].endpoint, QStringLiteral("urn:uuid:8a6bf4d5-3f2b-5a8e-9c11-2d0b6c1e7f00"));
    EXPECT_EQ(probe->matches[0].types, QStringList({QStringLiteral("wsdp:Device"), QStringLiteral("pub:Computer")}));
    EXPECT_TRUE(probe->matches[0].xaddrs.isEmpty());

    std::optional<Reply> resolve = parseReply(sample("resolve-matches.xml"));
    ASSERT_TRUE(resolve);
    EXPECT_EQ(resolve->kind, ReplyKind::ResolveMatches);
    ASSERT_EQ(resolve->matches.size(), 1u);
    EXPECT_EQ(resolve->matches[0].xaddrs.size(), 2);
    EXPECT_EQ(resolve->matches[0].xaddrs[0], QStringLiteral("http://10.77.0.21:5357/8a6bf4d5-3f2b-5a8e-9c11-2d0b6c1e7f00"));

    std::optional<ComputerName> name = parseMetadata(sample("metadata.xml"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->name, QStringLiteral("ECHO"));
    EXPECT_EQ(name->group, QStringLiteral("LAB"));
    EXPECT_FALSE(name->domain);
}

TEST(WsdReaders, DropAnswersThatAreNotWhatTheySeem)
{
    const QByteArray probe = sample("probe-matches.xml");
    const QByteArray deep = QByteArray("<wsd:ProbeMatch>") + QByteArray("<x>").repeated(kMaxDepth) +
                            QByteArray("</x>").repeated(kMaxDepth);
    QByteArray seventeen = "<wsd:ProbeMatches>";
    for (int i = 0; i <= kMaxMatches; ++i)
        seventeen += "<wsd:ProbeMatch><wsa:EndpointReference><wsa:Address>urn:uuid:" + QByteArray::number(i) +
                     "</wsa:Address></wsa:EndpointReference></wsd:ProbeMatch>";
    const struct {
        const char* what;
        QByteArray input;
    } cases[] = {
        {"empty", QByteArray()},
        {"no XML", QByteArray("\x00\xff garbage", 11)},
        {"cut short", probe.left(probe.size() - 20)},
        {"a Hello, not an answer", replaced(probe, "discovery/ProbeMatches</wsa:Action>", "discovery/Hello</wsa:Action>")},
        {"action and body disagree",
         replaced(probe, "discovery/ProbeMatches</wsa:Action>", "discovery/ResolveMatches</wsa:Action>")},
        {"answers nothing", replaced(probe, "<wsa:RelatesTo>urn:uuid:00000000-0000-0000-0000-00000000beef</wsa:RelatesTo>", "")},
        {"no endpoint", replaced(probe, "<wsa:Address>urn:uuid:8a6bf4d5-3f2b-5a8e-9c11-2d0b6c1e7f00</wsa:Address>", "")},
        {"another envelope namespace", replaced(probe, "http://www.w3.org/2003/05/soap-envelope", "urn:other")},
        {"a document type", replaced(probe, "?><soap:Envelope", "?><!DOCTYPE soap:Envelope><soap:Envelope")},
        {"entities of its own",
         replaced(replaced(probe, "?><soap:Envelope", "?><!DOCTYPE x [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><soap:Envelope"),
                  "urn:uuid:8a6bf4d5-3f2b-5a8e-9c11-2d0b6c1e7f00", "&b;")},
        {"an external entity", replaced(probe, "?><soap:Envelope",
                                        "?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><soap:Envelope")},
        {"nested too deep", replaced(probe, "<wsd:ProbeMatch>", deep)},
        {"an overlong field", replaced(probe, "urn:uuid:8a6bf4d5", "urn:uuid:" + QByteArray(kMaxField, 'a'))},
        {"past the datagram limit", replaced(probe, "</soap:Body>", "<!--" + QByteArray(kMaxDatagram, 'x') + "--></soap:Body>")},
        {"too many matches",
         replaced(replaced(probe, "<wsd:ProbeMatches>", seventeen), "</wsd:ProbeMatches></soap:Body>",
                  "</wsd:ProbeMatches></soap:Body>")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(parseReply(c.input)) << c.what;
    // The same bounds hold for the metadata reader.
    const QByteArray metadata = sample("metadata.xml");
    const struct {
        const char* what;
        QByteArray input;
    } metadataCases[] = {
        {"another dialect", replaced(metadata, "devprof/Relationship\"", "devprof/Other\"")},
        {"no host relationship", replaced(metadata, "devprof/host\"", "devprof/guest\"")},
        {"two names", replaced(metadata, "<pub:Computer>ECHO/Workgroup:LAB</pub:Computer>",
                               "<pub:Computer>ECHO/Workgroup:LAB</pub:Computer><pub:Computer>X/Workgroup:Y</pub:Computer>")},
        {"a name without a group", replaced(metadata, "ECHO/Workgroup:LAB", "ECHO")},
        {"entities of its own",
         replaced(replaced(metadata, "?><soap:Envelope", "?><!DOCTYPE x [<!ENTITY n \"ECHO\">]><soap:Envelope"),
                  "ECHO/Workgroup", "&n;/Workgroup")},
        {"past the size limit", replaced(metadata, "</soap:Body>", "<!--" + QByteArray(kMaxMetadata, 'x') + "--></soap:Body>")},
    };
    for (const auto& c : metadataCases)
        EXPECT_FALSE(parseMetadata(c.input)) << c.what;
}

TEST(WsdReaders, ComputerTexts)
{
    const struct {
        const char* text;
        const char* name; // null: refused
        const char* group;
        bool domain;
    } cases[] = {
        {"ALPHA/Workgroup:HOMELAB", "ALPHA", "HOMELAB", false},
        {"alpha/Domain:corp.example.com", "alpha", "corp.example.com", true},
        {"  ECHO/workgroup:lab ", "ECHO", "lab", false},
        {"财务01/Workgroup:财务部", "财务01", "财务部", false},
        {"ECHO", nullptr, nullptr, false},
        {"ECHO/NotJoined", nullptr, nullptr, false},
        {"/Workgroup:LAB", nullptr, nullptr, false},
        {"ECHO/Workgroup:", nullptr, nullptr, false},
        {"EC\x01HO/Workgroup:LAB", nullptr, nullptr, false},
        {"ECHO/Workgroup:L\nAB", nullptr, nullptr, false},
        {"ECHO /Workgroup:LAB", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        std::optional<ComputerName> n = parseComputerText(QString::fromUtf8(c.text));
        if (!c.name) {
            EXPECT_FALSE(n) << c.text;
            continue;
        }
        ASSERT_TRUE(n) << c.text;
        EXPECT_EQ(n->name, QString::fromUtf8(c.name));
        EXPECT_EQ(n->group, QString::fromUtf8(c.group));
        EXPECT_EQ(n->domain, c.domain);
    }
    EXPECT_TRUE(parseComputerText(QString(kMaxComputerName, QLatin1Char('A')) + QStringLiteral("/Workgroup:W")));
    EXPECT_FALSE(parseComputerText(QString(kMaxComputerName + 1, QLatin1Char('A')) + QStringLiteral("/Workgroup:W")));
}

// The fuzz entry over the seeds and what a hostile sender makes of them: every
// cut, bytes flipped through the text, and the seeds inside one another.
TEST(WsdReaders, FuzzEntryOverTheSeedsAndTheirMutations)
{
    QDir corpus(QStringLiteral(LANXFER_SOURCE_DIR "/tests/fuzz/corpus/wsd"));
    const QStringList seeds = corpus.entryList(QDir::Files);
    ASSERT_GE(seeds.size(), 3);
    auto run = [](const QByteArray& input) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size()));
    };
    for (const QString& seed : seeds) {
        QFile f(corpus.filePath(seed));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        for (qsizetype cut = 0; cut <= text.size(); ++cut)
            run(text.left(cut));
        for (qsizetype at = 0; at < text.size(); at += 7) {
            for (char c : {'<', '>', '&', '\0', '\xff', '/'}) {
                QByteArray mutated = text;
                mutated[at] = c;
                run(mutated);
            }
        }
        run(text.repeated(30));
        run(QByteArray(text).insert(text.indexOf("<soap:Body>") + 11, text));
    }
}

// A stand-in host (tests/support/wsd_host.py) answering on a port of its own.
class StandInHost {
public:
    StandInHost(const QString& mode, const QString& name, const QString& group, const QString& trapLog = QString(),
                const QString& address = QStringLiteral("127.0.0.1"), const QString& endpoint = QString())
        : m_address(address)
    {
        QStringList args{QStringLiteral(LANXFER_SOURCE_DIR "/tests/support/wsd_host.py"),
                         QStringLiteral("--address"), address,
                         QStringLiteral("--mode"), mode,
                         QStringLiteral("--name"), name,
                         QStringLiteral("--group"), group,
                         QStringLiteral("--ready"), m_dir.filePath(QStringLiteral("ready"))};
        if (!trapLog.isEmpty())
            args << QStringLiteral("--trap") << QStringLiteral("127.0.0.2") << QStringLiteral("--trap-log") << trapLog;
        if (!endpoint.isEmpty())
            args << QStringLiteral("--endpoint") << endpoint;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"), args);
        QElapsedTimer t;
        t.start();
        QFile ready(m_dir.filePath(QStringLiteral("ready")));
        while (!ready.exists() && t.elapsed() < 10000)
            QThread::msleep(10);
        if (ready.open(QIODevice::ReadOnly))
            m_port = quint16(ready.readAll().split(' ').value(0).toUInt());
    }
    ~StandInHost()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    WsDiscovery::Target target() const
    {
        return {QHostAddress::LocalHost, QHostAddress(m_address), m_port, QNetworkInterface()};
    }
    bool ready() const { return m_port != 0; }

private:
    QString m_address;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

std::vector<std::pair<QString, QString>> namesOf(const std::vector<DiscoveredComputer>& found)
{
    std::vector<std::pair<QString, QString>> names;
    for (const DiscoveredComputer& c : found)
        names.emplace_back(c.name, c.group);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WsdExchange, FindsHostsThatResolveAndHostsThatNameTheirAddressAtOnce)
{
    StandInHost resolving(QStringLiteral("good"), QStringLiteral("ECHO"), QStringLiteral("LAB"));
    StandInHost direct(QStringLiteral("xaddrs"), QStringLiteral("FOXTROT"), QStringLiteral("HOMELAB"));
    ASSERT_TRUE(resolving.ready() && direct.ready());
    // Again and again: once everything has answered, the window's end ends the
    // wait; the deadline (far off here) is only for hosts that do not answer.
    for (int round = 0; round < 8; ++round) {
        QElapsedTimer timer;
        timer.start();
        WsDiscovery discovery({resolving.target(), direct.target()}, {300, 5000});
        discovery.start();
        const std::vector<DiscoveredComputer> found = discovery.finish();
        EXPECT_LT(timer.elapsed(), 4000) << "round " << round;
        EXPECT_EQ(namesOf(found), (std::vector<std::pair<QString, QString>>{
                                      {QStringLiteral("ECHO"), QStringLiteral("LAB")},
                                      {QStringLiteral("FOXTROT"), QStringLiteral("HOMELAB")}}));
        for (const DiscoveredComputer& c : found)
            EXPECT_EQ(c.address, QHostAddress(QHostAddress::LocalHost));
    }
}

// Machines cloned from one image can share an endpoint id; each is its own host.
TEST(WsdExchange, HostsSharingAnEndpointIdAreEachFound)
{
    const QString id = QStringLiteral("urn:uuid:0d15ea5e-0000-4000-8000-000000000001");
    StandInHost one(QStringLiteral("good"), QStringLiteral("ECHO"), QStringLiteral("LAB"), QString(),
                    QStringLiteral("127.0.0.1"), id);
    StandInHost two(QStringLiteral("good"), QStringLiteral("GOLF"), QStringLiteral("LAB"), QString(),
                    QStringLiteral("127.0.0.3"), id);
    ASSERT_TRUE(one.ready() && two.ready());
    WsDiscovery discovery({one.target(), two.target()});
    discovery.start();
    EXPECT_EQ(namesOf(discovery.finish()), (std::vector<std::pair<QString, QString>>{
                                               {QStringLiteral("ECHO"), QStringLiteral("LAB")},
                                               {QStringLiteral("GOLF"), QStringLiteral("LAB")}}));
}

TEST(WsdExchange, HostileAnswersChangeNothing)
{
    QTemporaryDir dir;
    const QString trapLog = dir.filePath(QStringLiteral("trap.log"));
    StandInHost good(QStringLiteral("good"), QStringLiteral("ECHO"), QStringLiteral("LAB"));
    std::vector<std::unique_ptr<StandInHost>> hostile;
    for (const char* mode : {"flood", "garbage", "unrelated", "entities", "deep", "bigdatagram", "elsewhere",
                             "redirect", "bigbody", "silent"})
        // Each at an address of its own, as hosts on a LAN are.
        hostile.push_back(std::make_unique<StandInHost>(
            QLatin1String(mode), QStringLiteral("EVIL"), QStringLiteral("EVIL") + QString::fromLatin1(mode).toUpper(),
            trapLog, QStringLiteral("127.0.0.%1").arg(10 + hostile.size())));
    // The hostile hosts are asked first, so that their answers come in first.
    std::vector<WsDiscovery::Target> targets;
    for (const auto& h : hostile) {
        ASSERT_TRUE(h->ready());
        targets.push_back(h->target());
    }
    targets.push_back(good.target());
    QElapsedTimer timer;
    timer.start();
    WsDiscovery discovery(targets, {300, 1500});
    discovery.start();
    const std::vector<DiscoveredComputer> found = discovery.finish();
    EXPECT_EQ(namesOf(found), (std::vector<std::pair<QString, QString>>{{QStringLiteral("ECHO"), QStringLiteral("LAB")}}));
    EXPECT_FALSE(QFile::exists(trapLog)) << "a transport address was followed to another host";
    // The host that never answers its fetch holds things up only until the deadline.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(WsdExchange, WithoutTargetsNothingIsWaitedFor)
{
    QElapsedTimer timer;
    timer.start();
    WsDiscovery discovery({});
    discovery.start();
    EXPECT_TRUE(discovery.finish().empty());
    EXPECT_LT(timer.elapsed(), 100);
    // A machine with only loopback has nothing to probe.
    EXPECT_TRUE(WsDiscovery::multicastTargets().empty());
}

TEST(WsdMerge, NamesNetbiosHasAreNotAddedAgain)
{
    const std::vector<DiscoveredComputer> found{
        {QStringLiteral("DELTA"), QStringLiteral("homelab"), false, {}},
        {QStringLiteral("ECHO"), QStringLiteral("LAB"), false, {}},
        {QStringLiteral("alpha"), QStringLiteral("HOMELAB"), false, {}},
        {QStringLiteral("GOLF"), QStringLiteral("Lab"), false, {}},
        {QStringLiteral("echo"), QStringLiteral("lab"), false, {}},
    };
    EXPECT_EQ(groupsOnlyDiscovered({"HOMELAB", "OFFICE"}, found), (std::vector<std::string>{"LAB"}));
    EXPECT_EQ(computersOnlyDiscovered({"ALPHA", "BRAVO"}, found, "HOMELAB"), (std::vector<std::string>{"DELTA"}));
    EXPECT_EQ(computersOnlyDiscovered({}, found, "lab"), (std::vector<std::string>{"ECHO", "GOLF"}));
    EXPECT_TRUE(computersOnlyDiscovered({}, found, "OFFICE").empty());

    // The order the answers came in is the network's; the lists' order is not.
    std::vector<DiscoveredComputer> sorted = found;
    sortByGroupAndName(sorted);
    std::vector<std::pair<QString, QString>> order;
    for (const DiscoveredComputer& c : sorted)
        order.emplace_back(c.group, c.name);
    EXPECT_EQ(order, (std::vector<std::pair<QString, QString>>{{QStringLiteral("HOMELAB"), QStringLiteral("alpha")},
                                                               {QStringLiteral("homelab"), QStringLiteral("DELTA")},
                                                               {QStringLiteral("LAB"), QStringLiteral("ECHO")},
                                                               {QStringLiteral("lab"), QStringLiteral("echo")},
                                                               {QStringLiteral("Lab"), QStringLiteral("GOLF")}}));
}

// The provider: workgroups and computers that only WS-Discovery knows, with names
// that the network's rules refuse left out.
TEST(WsdProvider, ListsWhatOnlyDiscoveryKnowsWithTheNetworksNameRules)
{
    StandInHost zulu(QStringLiteral("good"), QStringLiteral("ZULU"), QStringLiteral("LAB"), QString(),
                     QStringLiteral("127.0.0.1"));
    StandInHost echo(QStringLiteral("good"), QStringLiteral("ECHO"), QStringLiteral("LAB"), QString(),
                     QStringLiteral("127.0.0.3"));
    StandInHost annex(QStringLiteral("good"), QStringLiteral("ANNEX"), QStringLiteral("ANNEX"), QString(),
                      QStringLiteral("127.0.0.4"));
    StandInHost evil(QStringLiteral("badname"), QStringLiteral("EVIL"), QStringLiteral("LAB"), QString(),
                     QStringLiteral("127.0.0.5"));
    StandInHost dots(QStringLiteral("good"), QStringLiteral(".."), QStringLiteral("DOTS"), QString(),
                     QStringLiteral("127.0.0.6"));
    ASSERT_TRUE(zulu.ready() && echo.ready() && annex.ready() && evil.ready() && dots.ready());
    // Asked in this order, they mostly answer in it; the lists come sorted all the same.
    SmbNetworkProvider provider({zulu.target(), echo.target(), annex.target(), evil.target(), dots.target()});

    auto names = [&](NetLevel level, const AnsiString& name) {
        std::vector<AnsiString> out;
        NetOpenResult open = provider.open({level, name, RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER});
        EXPECT_EQ(open.result, 0u);
        if (!open.enumeration)
            return out;
        for (NetBatch b = open.enumeration->next(); b.result == 0; b = open.enumeration->next())
            for (const NetEntry& e : b.entries)
                out.push_back(e.remoteName.value_or("?"));
        return out;
    };
    EXPECT_EQ(names(NetLevel::ProviderContainers, "Microsoft Windows Network"),
              (std::vector<AnsiString>{"ANNEX", "LAB"}));
    EXPECT_EQ(names(NetLevel::WorkgroupComputers, "lab"), (std::vector<AnsiString>{"\\\\ECHO", "\\\\ZULU"}));
}

} // namespace

namespace {

// A WINS server in the user's configuration can lead libsmbclient to master
// browsers that no broadcast reaches; only without one is a silent broadcast
// taken as no browsing at all.
TEST(MasterBrowsers, AWinsServerInTheUsersConfigurationIsSeen)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".smb")));
    const struct {
        const char* text;
        bool wins;
    } cases[] = {
        {"[global]\n  wins server = 10.0.0.1\n", true},
        {"[global]\n\tWINS   Server=10.0.0.1 10.0.0.2\n", true},
        {"[global]\n; wins server = 10.0.0.1\n# wins server = 10.0.0.1\n", false},
        {"[global]\n  wins server =\n  wins support = yes\n", false},
    };
    for (const auto& c : cases) {
        QFile f(home.filePath(QStringLiteral(".smb/smb.conf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        EXPECT_EQ(configurationNamesWinsServer(), c.wins) << c.text;
    }
    qputenv("HOME", oldHome);
    // With only loopback there is nowhere to broadcast the question.
    EXPECT_EQ(probeMasterBrowsers(250), MasterBrowsers::NotAsked);
}

} // namespace
