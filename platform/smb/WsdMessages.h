#pragma once
// The WS-Discovery messages this program speaks: the Probe and Resolve it
// multicasts, the metadata Get it posts, and what it reads from the answers.
//
// Every answer comes from whoever is on the LAN, so the readers trust nothing:
// sizes are bounded, a document type declaration ends the reading (no entity is
// ever expanded), and anything that is not the expected shape is dropped whole.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace smb::wsd {

// SOAP over UDP caps a datagram at this size; an HTTP answer may be larger, but
// metadata that a host describes itself with never needs more than this.
constexpr qsizetype kMaxDatagram = 32767;
constexpr qsizetype kMaxMetadata = 65536;
// Any one text the readers keep (an address, a list of transport addresses).
constexpr qsizetype kMaxField = 2048;
// Element nesting beyond any real message.
constexpr int kMaxDepth = 24;
// Matches read from one datagram.
constexpr int kMaxMatches = 16;

// The names a computer gives itself: "NAME/Workgroup:WG" or "NAME/Domain:D".
constexpr qsizetype kMaxComputerName = 63;
constexpr qsizetype kMaxGroupName = 255;

QByteArray probeMessage(const QString& messageId);
QByteArray resolveMessage(const QString& messageId, const QString& endpoint);
QByteArray getMessage(const QString& messageId, const QString& endpoint, const QString& from);

// One ProbeMatch or ResolveMatch.
struct Match {
    QString endpoint;   // the endpoint reference's address, e.g. urn:uuid:…
    QStringList types;  // e.g. wsdp:Device pub:Computer
    QStringList xaddrs; // transport addresses, possibly none
};

enum class ReplyKind { ProbeMatches, ResolveMatches };

struct Reply {
    ReplyKind kind = ReplyKind::ProbeMatches;
    QString relatesTo; // the message id of the request it answers
    std::vector<Match> matches;
};

// A ProbeMatches or ResolveMatches datagram; nothing for any other message,
// for malformed input and for input past the bounds above.
std::optional<Reply> parseReply(QByteArrayView datagram);

struct ComputerName {
    QString name;
    QString group;
    bool domain = false; // a domain rather than a workgroup
};

// The pub:Computer text of a host.
std::optional<ComputerName> parseComputerText(QStringView text);

// The host's computer name from a metadata GetResponse.
std::optional<ComputerName> parseMetadata(QByteArrayView body);

} // namespace smb::wsd
