#include "platform/smb/WsdMessages.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace smb::wsd {

namespace {

const QString kSoap = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString kAddressing = QStringLiteral("http://schemas.xmlsoap.org/ws/2004/08/addressing");
const QString kDiscovery = QStringLiteral("http://schemas.xmlsoap.org/ws/2005/04/discovery");
const QString kDevices = QStringLiteral("http://schemas.xmlsoap.org/ws/2006/02/devprof");
const QString kExchange = QStringLiteral("http://schemas.xmlsoap.org/ws/2004/09/mex");
const QString kPub = QStringLiteral("http://schemas.microsoft.com/windows/pub/2005/07");

const QString kAnonymous = kAddressing + QStringLiteral("/role/anonymous");
const QString kDiscoveryTarget = QStringLiteral("urn:schemas-xmlsoap-org:ws:2005:04:discovery");

// A message: envelope, header with the addressing fields, and a body that
// `body` fills in.
template <typename Body>
QByteArray envelope(const QString& to, const QString& action, const QString& messageId,
                    const QString& from, Body body)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kSoap, QStringLiteral("soap"));
    w.writeNamespace(kAddressing, QStringLiteral("wsa"));
    w.writeNamespace(kDiscovery, QStringLiteral("wsd"));
    // Hosts compare the probed type as text, "wsdp:Device", so the prefix is fixed.
    w.writeNamespace(kDevices, QStringLiteral("wsdp"));
    w.writeStartElement(kSoap, QStringLiteral("Envelope"));
    w.writeStartElement(kSoap, QStringLiteral("Header"));
    w.writeTextElement(kAddressing, QStringLiteral("To"), to);
    w.writeTextElement(kAddressing, QStringLiteral("Action"), action);
    w.writeTextElement(kAddressing, QStringLiteral("MessageID"), messageId);
    if (!from.isEmpty()) {
        w.writeStartElement(kAddressing, QStringLiteral("ReplyTo"));
        w.writeTextElement(kAddressing, QStringLiteral("Address"), kAnonymous);
        w.writeEndElement();
        w.writeStartElement(kAddressing, QStringLiteral("From"));
        w.writeTextElement(kAddressing, QStringLiteral("Address"), from);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(kSoap, QStringLiteral("Body"));
    body(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Walks a document element by element with the bounds every answer is read
// under. `element` is called at each element's end with the path to it (outermost
// first) and its text; it returns false to give up on the document.
class BoundedReader {
public:
    struct Step {
        QString ns;
        QString name;
        QXmlStreamAttributes attributes;
    };

    template <typename OnElement>
    bool read(QByteArrayView input, qsizetype maxSize, OnElement element)
    {
        if (input.size() > maxSize)
            return false;
        QXmlStreamReader reader(QByteArray::fromRawData(input.data(), input.size()));
        QString text;
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                return false; // no declarations, no entities of a sender's making
            case QXmlStreamReader::StartElement:
                if (int(m_path.size()) >= kMaxDepth)
                    return false;
                m_path.push_back({reader.namespaceUri().toString(), reader.name().toString(),
                                  reader.attributes()});
                text.clear();
                break;
            case QXmlStreamReader::Characters:
                if (text.size() + reader.text().size() > kMaxField)
                    return false; // longer than anything we read
                text += reader.text();
                break;
            case QXmlStreamReader::EndElement:
                if (!element(m_path, text.trimmed()))
                    return false;
                m_path.pop_back();
                text.clear();
                break;
            default: break;
            }
        }
        return !reader.hasError();
    }

    // Whether the path is exactly these (namespace, name) steps.
    static bool is(const std::vector<Step>& path, std::initializer_list<std::pair<const QString&, const char*>> steps)
    {
        if (path.size() != steps.size())
            return false;
        std::size_t i = 0;
        for (const auto& [ns, name] : steps) {
            if (path[i].ns != ns || path[i].name != QLatin1String(name))
                return false;
            ++i;
        }
        return true;
    }

private:
    std::vector<Step> m_path;
};

bool hasControlCharacters(QStringView text)
{
    for (QChar c : text) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Other_Format || c == QChar::ReplacementCharacter)
            return true;
    }
    return false;
}

} // namespace

QByteArray probeMessage(const QString& messageId)
{
    return envelope(kDiscoveryTarget, kDiscovery + QStringLiteral("/Probe"), messageId, QString(),
                    [](QXmlStreamWriter& w) {
                        w.writeStartElement(kDiscovery, QStringLiteral("Probe"));
                        w.writeTextElement(kDiscovery, QStringLiteral("Types"), QStringLiteral("wsdp:Device"));
                        w.writeEndElement();
                    });
}

QByteArray resolveMessage(const QString& messageId, const QString& endpoint)
{
    return envelope(kDiscoveryTarget, kDiscovery + QStringLiteral("/Resolve"), messageId, QString(),
                    [&](QXmlStreamWriter& w) {
                        w.writeStartElement(kDiscovery, QStringLiteral("Resolve"));
                        w.writeStartElement(kAddressing, QStringLiteral("EndpointReference"));
                        w.writeTextElement(kAddressing, QStringLiteral("Address"), endpoint);
                        w.writeEndElement();
                        w.writeEndElement();
                    });
}

QByteArray getMessage(const QString& messageId, const QString& endpoint, const QString& from)
{
    return envelope(endpoint, QStringLiteral("http://schemas.xmlsoap.org/ws/2004/09/transfer/Get"), messageId,
                    from, [](QXmlStreamWriter&) {});
}

std::optional<Reply> parseReply(QByteArrayView datagram)
{
    using Path = std::vector<BoundedReader::Step>;
    Reply reply;
    QString action;
    std::optional<ReplyKind> bodyKind;
    Match current;
    bool ok = BoundedReader().read(datagram, kMaxDatagram, [&](const Path& path, const QString& text) {
        if (path.empty() || path[0].ns != kSoap || path[0].name != QLatin1String("Envelope"))
            return false;
        if (BoundedReader::is(path, {{kSoap, "Envelope"}, {kSoap, "Header"}, {kAddressing, "Action"}}))
            action = text;
        else if (BoundedReader::is(path, {{kSoap, "Envelope"}, {kSoap, "Header"}, {kAddressing, "RelatesTo"}}))
            reply.relatesTo = text;
        if (path.size() < 4 || path[1].ns != kSoap || path[1].name != QLatin1String("Body") ||
            path[2].ns != kDiscovery)
            return true;
        // Body / (Probe|Resolve)Matches / (Probe|Resolve)Match / …
        ReplyKind kind;
        if (path[2].name == QLatin1String("ProbeMatches") && path[3].name == QLatin1String("ProbeMatch"))
            kind = ReplyKind::ProbeMatches;
        else if (path[2].name == QLatin1String("ResolveMatches") && path[3].name == QLatin1String("ResolveMatch"))
            kind = ReplyKind::ResolveMatches;
        else
            return true;
        if (path[3].ns != kDiscovery || (bodyKind && *bodyKind != kind))
            return false;
        bodyKind = kind;
        if (path.size() == 4) {
            if (current.endpoint.isEmpty() || int(reply.matches.size()) >= kMaxMatches)
                return false;
            reply.matches.push_back(std::move(current));
            current = Match();
        } else if (path.size() == 6 && path[4].ns == kAddressing &&
                   path[4].name == QLatin1String("EndpointReference") && path[5].ns == kAddressing &&
                   path[5].name == QLatin1String("Address")) {
            current.endpoint = text;
        } else if (path.size() == 5 && path[4].ns == kDiscovery && path[4].name == QLatin1String("Types")) {
            current.types = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else if (path.size() == 5 && path[4].ns == kDiscovery && path[4].name == QLatin1String("XAddrs")) {
            current.xaddrs = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        return true;
    });
    if (!ok || !bodyKind || reply.matches.empty())
        return std::nullopt;
    const QString expected =
        kDiscovery + (*bodyKind == ReplyKind::ProbeMatches ? QStringLiteral("/ProbeMatches") : QStringLiteral("/ResolveMatches"));
    if (action != expected || reply.relatesTo.isEmpty())
        return std::nullopt;
    reply.kind = *bodyKind;
    return reply;
}

std::optional<ComputerName> parseComputerText(QStringView text)
{
    text = text.trimmed();
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    ComputerName c;
    c.name = text.left(slash).toString();
    QStringView rest = text.mid(slash + 1);
    if (rest.startsWith(QLatin1String("Workgroup:"), Qt::CaseInsensitive)) {
        c.group = rest.mid(10).toString();
    } else if (rest.startsWith(QLatin1String("Domain:"), Qt::CaseInsensitive)) {
        c.group = rest.mid(7).toString();
        c.domain = true;
    } else {
        return std::nullopt;
    }
    if (c.name.size() > kMaxComputerName || c.group.isEmpty() || c.group.size() > kMaxGroupName ||
        hasControlCharacters(c.name) || hasControlCharacters(c.group) || c.name.trimmed() != c.name ||
        c.group.trimmed() != c.group)
        return std::nullopt;
    return c;
}

std::optional<ComputerName> parseMetadata(QByteArrayView body)
{
    using Path = std::vector<BoundedReader::Step>;
    std::optional<ComputerName> found;
    bool ok = BoundedReader().read(body, kMaxMetadata, [&](const Path& path, const QString& text) {
        if (path.empty() || path[0].ns != kSoap || path[0].name != QLatin1String("Envelope"))
            return false;
        if (!BoundedReader::is(path, {{kSoap, "Envelope"},
                                      {kSoap, "Body"},
                                      {kExchange, "Metadata"},
                                      {kExchange, "MetadataSection"},
                                      {kDevices, "Relationship"},
                                      {kDevices, "Host"},
                                      {kPub, "Computer"}}))
            return true;
        if (path[3].attributes.value(QStringLiteral("Dialect")) != kDevices + QStringLiteral("/Relationship") ||
            path[4].attributes.value(QStringLiteral("Type")) != kDevices + QStringLiteral("/host"))
            return true;
        if (found)
            return false; // one host, one name: two are a contradiction, not a choice
        found = parseComputerText(text);
        return bool(found);
    });
    if (!ok)
        return std::nullopt;
    return found;
}

} // namespace smb::wsd
