// The boundary of fs_name.h for Qt's file classes (QFile, QDir, QFileInfo, QPixmap, QProcess,
// desktop opening): Qt names files in UTF-8 on Linux, so its QString of a path is the file
// system's name.
#pragma once

#include <QChar>
#include <QString>

#include "fs_name.h"

namespace fsname {

// Empty (nothing is there) when the text is no GBK.
inline QString to_qt(std::string_view gbk)
{
    auto name = to_fs(gbk);
    return name ? QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size())) : QString();
}

// A path Qt gives (a pop-up's choice, a listing) in GBK. Qt shows bytes that are no UTF-8 as
// U+FFFD, which names no file on disk: refused like a character outside GBK; so is a "\" inside a
// name (path_from_fs).
inline std::optional<std::string> from_qt(const QString &path)
{
    if (path.contains(QChar(QChar::ReplacementCharacter))) return std::nullopt;
    return path_from_fs(path.toUtf8().toStdString());
}

}  // namespace fsname
