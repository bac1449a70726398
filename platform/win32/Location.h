#pragma once
// A place a path text names: a path on this machine, a computer on the network,
// a share or a folder or file below it. Every part of the platform that takes a
// path text (folder views, the shell copy, the copy worker) reads it with the one
// parser here.
//
// Text. Win32 syntax in the platform's code page: "\" separates ("/" too),
// "\\server\share\…" is on the network, a rooted "\home\ann" is the local path
// /home/ann, and anything else is relative to the current directory.
//
// Dots. "." names the folder it stands in and is dropped; ".." drops the name
// before it, and never climbs above "/" or above the share. A name can never
// hold a dot-name's meaning: only whole names between separators are dots.
//
// Local names are bytes, and a text must map back to exactly one of them. A
// local name may hold a "\" or bytes that are no UTF-8, which a Win32 text cannot
// carry as they are. As Linux SMB tools do for characters a Windows name cannot
// hold, such a name is written with private-use code points: "\" as U+F05C, a
// byte 0x80..0xFF that is no UTF-8 as U+F000 + byte; a real U+F05C or
// U+F080..U+F0FF in a name is written byte by byte the same way, so that the
// mapping stays exact both ways.

#include "platform/vcl/System.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

struct Location {
    bool smb = false;
    // On the network (UTF-8): the server, and the share, empty when the location
    // is the computer itself.
    std::string server;
    std::string share;
    // The names below "/" (local: bytes) or below the share (UTF-8).
    std::vector<std::string> parts;

    // Reads a path text; returns 0 or ERROR_INVALID_NAME (empty text, a NUL,
    // "\\\\" not followed by exactly one server name, a dot for a server or share).
    static DWORD parse(const AnsiString& text, Location& out);
    static DWORD parse(const QString& text, Location& out);
    // A local POSIX path: bytes, or the text form posixText() gives.
    static Location fromPosix(std::string_view bytes);
    static Location fromPosixText(const QString& text);

    bool isComputer() const { return smb && share.empty(); }
    Location child(const std::string& name) const;
    Location parent() const;
    std::string name() const { return parts.empty() ? std::string() : parts.back(); }

    // The Win32 text: "\home\ann\x.txt", "\\server\share\dir".
    AnsiString text() const;
    QString qtext() const;
    // Local: the POSIX path as bytes ("/home/ann/x.txt") and as text, local names
    // mapped as above except that "\" stays itself.
    std::string posix() const;
    QString posixText() const;
    // On the network: smb://server/share/dir, every name percent-encoded.
    std::string url() const;

    // Whether `other` is this location or lies below it (names compared as the
    // file system does: exactly locally, without regard to case on the network).
    bool containsOrEquals(const Location& other) const;
    bool operator==(const Location& other) const = default;

    // A form to send to another process and read back exactly; decode refuses
    // what no parse could have made.
    std::string encode() const;
    static std::optional<Location> decode(std::string_view data);
};

// One local name as text (see above); `mapBackslash` is false for the POSIX form.
QString localNameText(std::string_view bytes, bool mapBackslash = true);
// The bytes of a local name written by localNameText.
std::string localNameBytes(const QString& text);

// A name for a URL: everything but unreserved characters percent-encoded.
std::string encodeUrlComponent(const std::string& utf8);

} // namespace win32
