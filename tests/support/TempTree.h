#pragma once
// A temporary folder that tests fill with a small tree of files and folders, and
// the Win32 text of paths in it as the program's views hand them out.

#include "platform/win32/Location.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

class TempTree : public QTemporaryDir {
public:
    TempTree() : QTemporaryDir(QDir::tempPath() + QStringLiteral("/lanxfer-test-XXXXXX")) {}

    // "dir/" makes a folder; anything else a file with that content (folders on
    // its way are made). Every item gets an old modification time of its own, in
    // the order given, so that a copy that keeps times shows it; folders get
    // theirs last, as making their contents moved them.
    void create(const std::vector<std::pair<std::string, std::string>>& entries) const
    {
        long stamp = 1'500'000'000;
        for (const auto& [rel, content] : entries) {
            const std::string p = bytes(rel);
            if (!rel.empty() && rel.back() == '/') {
                QDir().mkpath(QString::fromStdString(p));
            } else {
                QDir().mkpath(QFileInfo(QString::fromStdString(p)).absolutePath());
                std::ofstream(p, std::ios::binary) << content;
            }
            stamp += 3600;
            timespec t[2] = {{stamp, 250'000'000}, {stamp, 250'000'000}};
            utimensat(AT_FDCWD, p.c_str(), t, 0);
        }
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (!it->first.empty() && it->first.back() == '/') {
                timespec t[2] = {{1'400'000'000, 0}, {1'400'000'000, 0}};
                utimensat(AT_FDCWD, bytes(it->first).c_str(), t, 0);
            }
    }

    // The POSIX path of `rel` (UTF-8 or any bytes).
    std::string bytes(const std::string& rel = std::string()) const
    {
        const std::string root = path().toStdString();
        return rel.empty() ? root : root + "/" + rel;
    }
    // The Win32 text of a local path, as a folder view hands it out.
    static AnsiString win(const QString& posix) { return win32::Location::fromPosixText(posix).text(); }
    AnsiString winOf(const std::string& rel = std::string()) const
    {
        return win32::Location::fromPosix(bytes(rel)).text();
    }
};
