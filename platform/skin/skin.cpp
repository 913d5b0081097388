#include "skin.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "fs_name_qt.h"

#include <cstring>
#include <optional>
#include <string>

namespace {

QApplication *widget_application()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

// Skin names come as GBK bytes. Bytes that are not GBK make no name.
std::optional<QString> name_from_gbk(const char *gbk)
{
    QString name = fsname::to_qt(gbk);
    if (name.isEmpty() && *gbk)
        return std::nullopt;
    return name;
}

std::optional<QString> read_style_sheet(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void
SkinApply(const char *skin_file, int, const char *, int, int, int)
{
    QApplication *app = widget_application();
    if (app == nullptr)
        return;
    if (skin_file == nullptr || skin_file[0] == '\0') {
        app->setStyleSheet(QString());
        return;
    }
    std::optional<QString> path = name_from_gbk(skin_file);
    if (!path)
        return;
    std::optional<QString> sheet = read_style_sheet(*path);
    if (sheet)
        app->setStyleSheet(*sheet);
}

extern "C" __attribute__((visibility("default"))) void SkinRemove(void)
{
    if (QApplication *app = widget_application())
        app->setStyleSheet(QString());
}
