/*
 * Turns messages into length-prefixed bytes and back, and moves them over a stream socket. The
 * receiver's buffer lives between calls: receiveMessage appends what arrives and decode cuts one
 * whole message off the front, so split and joined messages both come out right. A caller must
 * therefore pass the same buffer for the same descriptor each time.
 */
#include "platform/shell/worker/CopyWorkerProtocol.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace shell::worker {

namespace {
constexpr std::size_t kMaxMessage = 16u << 20;

void putLe(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

std::uint64_t getLe(const std::string& in, std::size_t at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

void wipe(std::string& s)
{
    // Through a volatile pointer the writes count as side effects, so the compiler may not drop
    // them even when the string is about to die.
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
}
} // namespace

Message::~Message()
{
    for (std::string& f : m_fields)
        wipe(f);
}

Message& Message::add(std::uint64_t value)
{
    std::string f;
    putLe(f, value, 8);
    m_fields.push_back(std::move(f));
    return *this;
}

Message& Message::add(const std::string& text)
{
    m_fields.push_back(text);
    return *this;
}

std::uint64_t Message::number(std::size_t index) const
{
    // A missing field or one that is not 8 bytes long reads as 0, so a caller cannot tell it from
    // a sent 0.
    if (index >= m_fields.size() || m_fields[index].size() != 8)
        return 0;
    return getLe(m_fields[index], 0, 8);
}

std::string Message::text(std::size_t index) const
{
    return index < m_fields.size() ? m_fields[index] : std::string();
}

std::string Message::encode() const
{
    // The outer length counts the type byte and the fields, not itself. A Job with the one text
    // "ab" has a body of 1 + 4 + 2 = 7 bytes and takes 11 in all. Numbers carry a field length
    // too, which is 8.
    std::string body(1, char(m_type));
    for (const std::string& f : m_fields) {
        putLe(body, f.size(), 4);
        body += f;
    }
    std::string out;
    putLe(out, body.size(), 4);
    out += body;
    wipe(body);
    return out;
}

std::optional<Message> Message::decode(std::string& buffer, bool& bad)
{
    bad = false;
    if (buffer.size() < 4)
        return std::nullopt;
    const std::size_t length = getLe(buffer, 0, 4);
    if (length < 1 || length > kMaxMessage) {
        bad = true;
        return std::nullopt;
    }
    if (buffer.size() < 4 + length)
        return std::nullopt;
    Message m{static_cast<Msg>(buffer[4])};
    std::size_t at = 5, end = 4 + length;
    while (at < end) {
        if (end - at < 4) {
            bad = true;
            return std::nullopt;
        }
        std::size_t n = getLe(buffer, at, 4);
        at += 4;
        // Compared with the bytes that remain, so a field cannot reach into the message behind it.
        if (n > end - at) {
            bad = true;
            return std::nullopt;
        }
        m.m_fields.push_back(buffer.substr(at, n));
        at += n;
    }
    std::memset(buffer.data(), 0, end);
    buffer.erase(0, end);
    return m;
}

bool sendMessage(int fd, const Message& message)
{
    std::string data = message.encode();
    std::size_t at = 0;
    bool ok = true;
    while (at < data.size()) {
        ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        at += std::size_t(n);
    }
    wipe(data);
    return ok;
}

std::optional<Message> receiveMessage(int fd, std::string& buffer, int timeoutMs, bool& closed)
{
    closed = false;
    bool bad = false;
    // An earlier read may have brought several messages; without this look first, poll could wait
    // while one lies ready in the buffer.
    if (auto m = Message::decode(buffer, bad))
        return m;
    if (bad) {
        closed = true;
        return std::nullopt;
    }
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno != EINTR) {
        closed = true;
        return std::nullopt;
    }
    if (r <= 0)
        return std::nullopt;
    char chunk[65536];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        closed = true;
        return std::nullopt;
    }
    if (n > 0)
        buffer.append(chunk, std::size_t(n));
    std::memset(chunk, 0, sizeof chunk);
    // The bytes read may still be only part of a message. Then nothing is returned and closed
    // stays false, even with an endless timeout, so callers loop.
    auto m = Message::decode(buffer, bad);
    if (bad)
        closed = true;
    return m;
}

} // namespace shell::worker
