// Joins a program's panel definitions (one JSON file per subsystem) into its resource file and
// writes the constants header from the same definitions, so the two cannot drift.
//   brivale_uirgen <out.uir> <out.h> <in.json>...
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>
#include <map>

namespace {

struct Constants {
    std::map<QString, int> values;
    QStringList order;
    QStringList errors;

    void add(const QString &name, int value, const QString &where)
    {
        if (name.isEmpty()) return;
        auto it = values.find(name);
        if (it == values.end()) {
            values[name] = value;
            order << name;
        } else if (it->second != value) {
            errors << QStringLiteral("%1: %2 is %3 here but %4 elsewhere").arg(where, name).arg(value).arg(it->second);
        }
    }
};

void addMenuItems(Constants &c, const QString &bar, const QJsonArray &items, const QString &where)
{
    for (const auto &v : items) {
        QJsonObject o = v.toObject();
        QString name = o.value(QStringLiteral("name")).toString();
        if (!name.isEmpty()) c.add(bar + QLatin1Char('_') + name, o.value(QStringLiteral("id")).toInt(), where);
        addMenuItems(c, bar, o.value(QStringLiteral("items")).toArray(), where);
    }
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) return true;  // keep the time stamp
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: brivale_uirgen <out.uir> <out.h> <in.json>...\n");
        return 2;
    }
    QJsonArray panels, menubars;
    Constants constants;
    std::map<int, QString> panelIds;
    for (int i = 3; i < args.size(); ++i) {
        QFile in(args[i]);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read\n", qPrintable(args[i]));
            return 1;
        }
        QJsonParseError error{};
        QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            std::fprintf(stderr, "%s:%d: %s\n", qPrintable(args[i]), error.offset, qPrintable(error.errorString()));
            return 1;
        }
        for (const auto &v : doc.object().value(QStringLiteral("panels")).toArray()) {
            QJsonObject panel = v.toObject();
            int id = panel.value(QStringLiteral("id")).toInt(-1);
            QString name = panel.value(QStringLiteral("name")).toString();
            if (id <= 0 || name.isEmpty()) constants.errors << args[i] + QStringLiteral(": a panel needs a name and an id > 0");
            if (panelIds.count(id)) constants.errors << QStringLiteral("%1: panel id %2 used by %3 and %4").arg(args[i]).arg(id).arg(panelIds[id], name);
            panelIds[id] = name;
            constants.add(name, id, args[i]);
            std::map<int, QString> ctrlIds;
            for (const auto &c : panel.value(QStringLiteral("controls")).toArray()) {
                QJsonObject ctrl = c.toObject();
                int cid = ctrl.value(QStringLiteral("id")).toInt(-1);
                QString cname = ctrl.value(QStringLiteral("name")).toString();
                if (cid <= 0) constants.errors << QStringLiteral("%1: control %2 of %3 needs an id > 0").arg(args[i], cname, name);
                if (ctrlIds.count(cid)) constants.errors << QStringLiteral("%1: id %2 twice on %3").arg(args[i]).arg(cid).arg(name);
                ctrlIds[cid] = cname;
                constants.add(cname, cid, args[i]);
            }
            panels.append(panel);
        }
        for (const auto &v : doc.object().value(QStringLiteral("menubars")).toArray()) {
            QJsonObject bar = v.toObject();
            QString name = bar.value(QStringLiteral("name")).toString();
            constants.add(name, bar.value(QStringLiteral("id")).toInt(), args[i]);
            addMenuItems(constants, name, bar.value(QStringLiteral("items")).toArray(), args[i]);
            menubars.append(bar);
        }
    }
    if (!constants.errors.isEmpty()) {
        for (const auto &e : constants.errors) std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    QJsonObject resource{{QStringLiteral("panels"), panels}, {QStringLiteral("menubars"), menubars}};
    QByteArray header = "// Generated from the panel definitions; do not edit.\n#pragma once\n\n";
    for (const auto &name : constants.order)
        header += QStringLiteral("inline constexpr int %1 = %2;\n").arg(name).arg(constants.values[name]).toUtf8();
    if (!writeFile(args[1], QJsonDocument(resource).toJson(QJsonDocument::Indented)) || !writeFile(args[2], header)) {
        std::fprintf(stderr, "cannot write %s or %s\n", qPrintable(args[1]), qPrintable(args[2]));
        return 1;
    }
    return 0;
}
