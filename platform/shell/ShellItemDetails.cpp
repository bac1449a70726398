/*
 * Turns one shell item into what a folder view shows of it: an icon and texts for size, type and
 * date. An unknown size or date comes out as an empty text. The functions work on the item alone
 * and keep nothing between calls but the icon provider and the MIME database. Column titles and
 * widths go by DetailColumn.
 */
#include "platform/shell/ShellItemDetails.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>

namespace shell {

QStringList detailColumnTitles()
{
    // The order has to match DetailColumn, since the texts become header labels by position.
    return {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"), QStringLiteral("Modified")};
}

int defaultColumnWidth(int column)
{
    switch (column) {
    case ColumnName: return 180;
    case ColumnSize: return 80;
    case ColumnType: return 140;
    default: return 130;
    }
}

QIcon itemIcon(const ShellItem& item)
{
    static const QFileIconProvider provider;
    switch (item.kind) {
    case ItemKind::Desktop: return provider.icon(QAbstractFileIconProvider::Desktop);
    case ItemKind::MyComputer: return provider.icon(QAbstractFileIconProvider::Computer);
    case ItemKind::Network:
    case ItemKind::Internet:
    case ItemKind::Workgroup: return provider.icon(QAbstractFileIconProvider::Network);
    case ItemKind::Computer: return provider.icon(QAbstractFileIconProvider::Computer);
    case ItemKind::Drive: return provider.icon(QAbstractFileIconProvider::Drive);
    case ItemKind::SmbPath:
        return provider.icon(item.folder ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    case ItemKind::LocalPath: {
        const QIcon icon = provider.icon(QFileInfo(item.path));
        // When the provider has no icon for the file itself, the folder flag picks a generic one.
        if (!icon.isNull())
            return icon;
        return provider.icon(item.folder ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }
    }
    return QIcon();
}

QString sizeText(const ShellItem& item)
{
    // A negative size means unknown; zero is a real size and gives "0 KB".
    if (item.folder || item.size < 0)
        return QString();
    // Whole kilobytes, rounded up, as file managers on the other system count them.
    const qint64 kb = (item.size + 1023) / 1024;
    // 1 to 1024 bytes give 1, and 1025 bytes give 2048 / 1024 = 2.
    return QLocale().toString(kb) + QStringLiteral(" KB");
}

QString typeText(const ShellItem& item)
{
    switch (item.kind) {
    case ItemKind::Desktop:
    case ItemKind::MyComputer:
    case ItemKind::Network:
    case ItemKind::Internet: return QStringLiteral("System Folder");
    case ItemKind::Drive: return QStringLiteral("Local Disk");
    case ItemKind::Workgroup: return QStringLiteral("Workgroup");
    case ItemKind::Computer: return QStringLiteral("Computer");
    case ItemKind::LocalPath:
    case ItemKind::SmbPath: break;
    }
    if (item.folder)
        return QStringLiteral("File Folder");
    static const QMimeDatabase mimes;
    // By the name only: reading every file's content would make large folders slow.
    const QMimeType type = mimes.mimeTypeForFile(item.displayName, QMimeDatabase::MatchExtension);
    // An unrecognised extension yields the default type, so the suffix itself makes the text: a
    // name ending in ".qqq" gives "QQQ File", one without a suffix "File".
    if (type.isValid() && !type.isDefault())
        return type.comment();
    const QString suffix = QFileInfo(item.displayName).suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
}

QString modifiedText(const ShellItem& item)
{
    // Zero counts as unknown too, not as the first second of 1970.
    if (item.modified <= 0)
        return QString();
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(item.modified), QLocale::ShortFormat);
}

} // namespace shell
