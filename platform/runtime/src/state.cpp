// Panel state files: the values of a panel's controls written to a file and read back. The file
// is JSON text (UTF-8) holding any number of states by index:
//   {"panel_state": 1, "states": {"0": {"panel": 1, "controls": {"76": {"kind": 206, "index": 2}}}}}
// Controls are matched by id and kind; one missing or of another kind is skipped.
#include "core.h"
#include "rt_internal.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTableWidget>

#include <sys/stat.h>

#include <cstdio>
#include <optional>

namespace rt {
namespace {

constexpr int kFormat = 1;
// Far beyond any panel's values: a larger file is not one we wrote, and is not read into memory.
constexpr qint64 kMaxStateFileBytes = 4 * 1024 * 1024;

QJsonObject valueOf(const Control &c)
{
    QJsonObject v{{QStringLiteral("kind"), c.style}};
    QWidget *w = c.widget;
    if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isCheckable()) {
        v[QStringLiteral("on")] = b->isChecked();
    } else if (auto *n = qobject_cast<QDoubleSpinBox *>(w)) {
        v[QStringLiteral("number")] = n->value();
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        v[QStringLiteral("text")] = e->text();
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(w)) {
        v[QStringLiteral("text")] = t->toPlainText();
    } else if (auto *r = qobject_cast<QComboBox *>(w)) {
        if (r->isEditable()) v[QStringLiteral("text")] = r->currentText();  // a string made a combo box
        else v[QStringLiteral("index")] = r->currentIndex();
    } else if (auto *l = qobject_cast<QListWidget *>(w)) {
        QJsonArray checks;
        for (int i = 0; i < l->count(); ++i) checks.append(l->item(i)->checkState() == Qt::Checked);
        v[QStringLiteral("index")] = l->currentRow();
        v[QStringLiteral("checks")] = checks;
    } else if (auto *tab = qobject_cast<QTableWidget *>(w)) {
        QJsonArray rows;
        for (int row = 0; row < tab->rowCount(); ++row) {
            QJsonArray cells;
            for (int col = 0; col < tab->columnCount(); ++col)
                cells.append(tab->item(row, col) ? tab->item(row, col)->text() : QString());
            rows.append(cells);
        }
        v[QStringLiteral("rows")] = rows;
    } else if (auto *label = qobject_cast<QLabel *>(w); label && c.style == CTRL_TEXT_MSG) {
        v[QStringLiteral("text")] = label->text();
    } else {
        return {};  // buttons, pictures, timers, decorations hold no value
    }
    return v;
}

void restore(Control &c, const QJsonObject &v)
{
    QWidget *w = c.widget;
    if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isCheckable()) {
        b->setChecked(v.value(QStringLiteral("on")).toBool(b->isChecked()));
        b->update();
    } else if (auto *n = qobject_cast<QDoubleSpinBox *>(w)) {
        if (v.value(QStringLiteral("number")).isDouble()) n->setValue(v.value(QStringLiteral("number")).toDouble());
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (v.value(QStringLiteral("text")).isString()) e->setText(v.value(QStringLiteral("text")).toString());
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(w)) {
        if (v.value(QStringLiteral("text")).isString()) t->setPlainText(v.value(QStringLiteral("text")).toString());
    } else if (auto *r = qobject_cast<QComboBox *>(w)) {
        if (r->isEditable() && v.value(QStringLiteral("text")).isString()) r->setEditText(v.value(QStringLiteral("text")).toString());
        int index = v.value(QStringLiteral("index")).toInt(-2);
        if (!r->isEditable() && index >= 0 && index < r->count()) r->setCurrentIndex(index);
    } else if (auto *l = qobject_cast<QListWidget *>(w)) {
        QJsonArray checks = v.value(QStringLiteral("checks")).toArray();
        for (int i = 0; i < l->count() && i < checks.size(); ++i)
            if (l->item(i)->flags() & Qt::ItemIsUserCheckable)
                l->item(i)->setCheckState(checks[i].toBool() ? Qt::Checked : Qt::Unchecked);
        int index = v.value(QStringLiteral("index")).toInt(-2);
        if (index >= -1 && index < l->count()) l->setCurrentRow(index);
    } else if (auto *tab = qobject_cast<QTableWidget *>(w)) {
        QJsonArray rows = v.value(QStringLiteral("rows")).toArray();
        tab->setRowCount(static_cast<int>(rows.size()));
        for (int row = 0; row < rows.size(); ++row) {
            QJsonArray cells = rows[row].toArray();
            for (int col = 0; col < tab->columnCount() && col < cells.size(); ++col)
                tab->setItem(row, col, new QTableWidgetItem(cells[col].toString()));
        }
    } else if (qobject_cast<QLabel *>(w) && c.style == CTRL_TEXT_MSG) {
        if (v.value(QStringLiteral("text")).isString()) setMessageText(c, v.value(QStringLiteral("text")).toString());
    }
    c.userEdited = false;
}

// The whole file, or nothing when it is missing or not a state file. Only a regular file is
// opened: a FIFO planted at the name would hold the program for good.
std::optional<QJsonObject> readStateFile(const char *file)
{
    const std::optional<fsname::RegularBytes> read = fsname::read_regular(file, static_cast<std::size_t>(kMaxStateFileBytes));
    if (!read || read->more || read->bytes.empty()) return std::nullopt;
    const QByteArray bytes(read->bytes.data(), static_cast<qsizetype>(read->bytes.size()));
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    QJsonObject root = doc.object();
    if (root.value(QStringLiteral("panel_state")).toInt() != kFormat || !root.value(QStringLiteral("states")).isObject())
        return std::nullopt;
    return root;
}

// A state file is the program's own: a link, FIFO or device at its name gives its place to the
// new file instead of taking the write where it leads. False for a folder there.
bool clearOwnName(const char *file)
{
    struct stat st;
    if (fsname::lstat(file, &st) != 0 || S_ISREG(st.st_mode)) return true;
    if (S_ISDIR(st.st_mode)) return false;
    return fsname::unlink(file) == 0;
}

}  // namespace
}  // namespace rt

using namespace rt;

int SavePanelState(int panel, const char *file, int state_index)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    if (!file || !*file || state_index < 0) return RT_ERR_BAD_VALUE;
    // Other states in the file stay; a file that is not a state file is replaced.
    QJsonObject root = readStateFile(file).value_or(QJsonObject{{QStringLiteral("panel_state"), kFormat}});
    QJsonObject controls;
    for (auto &[id, c] : p->controls) {
        if (c->dead || !c->widget) continue;
        QJsonObject v = valueOf(*c);
        if (!v.isEmpty()) controls[QString::number(id)] = v;
    }
    QJsonObject states = root.value(QStringLiteral("states")).toObject();
    states[QString::number(state_index)] = QJsonObject{{QStringLiteral("panel"), p->resourceId}, {QStringLiteral("controls"), controls}};
    root[QStringLiteral("states")] = states;
    if (!clearOwnName(file)) return RT_ERR_FILE;
    // Written beside and renamed, so a failed save leaves the old file whole.
    QSaveFile out(qPath(file));
    if (!out.open(QIODevice::WriteOnly)) return RT_ERR_FILE;
    out.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return out.commit() ? 0 : RT_ERR_FILE;
}

int RecallPanelState(int panel, const char *file, int state_index)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    if (!file || !*file || state_index < 0) return RT_ERR_BAD_VALUE;
    struct stat st;
    if (fsname::stat(file, &st) != 0) return RT_ERR_FILE;
    auto root = readStateFile(file);
    if (!root) return RT_ERR_BAD_RESOURCE;
    QJsonObject state = root->value(QStringLiteral("states")).toObject().value(QString::number(state_index)).toObject();
    // A state of another panel is not this panel's.
    if (state.isEmpty() || state.value(QStringLiteral("panel")).toInt(-1) != p->resourceId) return RT_ERR_BAD_VALUE;
    QJsonObject controls = state.value(QStringLiteral("controls")).toObject();
    Programmatic programmatic;
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        bool numeric = false;
        int id = it.key().toInt(&numeric);
        auto c = numeric ? findCtrl(panel, id) : nullptr;
        QJsonObject v = it.value().toObject();
        if (!c || !c->widget || v.value(QStringLiteral("kind")).toInt() != c->style) continue;
        restore(*c, v);
    }
    return 0;
}
