#include "platform/smb/MasterBrowserProbe.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUdpSocket>

namespace smb {

namespace {

constexpr quint16 kNameServicePort = 137;

// A broadcast NetBIOS name query (RFC 1002, 4.2.12) for __MSBROWSE__<01>.
QByteArray nameQuery(quint16 id)
{
    QByteArray q;
    q.append(char(id >> 8)).append(char(id & 0xFF));
    q.append(char(0x01)).append(char(0x10)); // recursion desired, broadcast
    q.append(char(0)).append(char(1));       // one question
    q.append(6, char(0));
    const QByteArray name("\x01\x02__MSBROWSE__\x02\x01", 16);
    q.append(char(32));
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        q.append(char('A' + (b >> 4))).append(char('A' + (b & 0x0F)));
    }
    q.append(char(0));
    q.append(char(0)).append(char(0x20)); // NB
    q.append(char(0)).append(char(0x01)); // IN
    return q;
}

// A positive answer to our query: same id, a response, no error, an answer.
bool answers(const QByteArray& d, quint16 id)
{
    if (d.size() < 12)
        return false;
    const auto at = [&](int i) { return static_cast<unsigned char>(d[i]); };
    return ((at(0) << 8) | at(1)) == id && (at(2) & 0x80) && (at(3) & 0x0F) == 0 && ((at(6) << 8) | at(7)) > 0;
}

} // namespace

MasterBrowsers probeMasterBrowsers(int timeoutMs)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, 0))
        return MasterBrowsers::NotAsked;
    const quint16 id = quint16(QRandomGenerator::global()->bounded(1, 0xFFFF));
    const QByteArray query = nameQuery(id);
    bool sent = false;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!(i.flags() & QNetworkInterface::IsUp) || !(i.flags() & QNetworkInterface::IsRunning) ||
            !(i.flags() & QNetworkInterface::CanBroadcast) || (i.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& a : i.addressEntries())
            if (a.ip().protocol() == QAbstractSocket::IPv4Protocol && !a.broadcast().isNull())
                sent = socket.writeDatagram(query, a.broadcast(), kNameServicePort) == query.size() || sent;
    }
    if (!sent)
        return MasterBrowsers::NotAsked;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (socket.hasPendingDatagrams())
            if (answers(socket.receiveDatagram(576).data(), id))
                return MasterBrowsers::Answered;
    }
    return MasterBrowsers::Silent;
}

} // namespace smb
