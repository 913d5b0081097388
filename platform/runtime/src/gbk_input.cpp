// Text is kept as GBK: what the user types, pastes or drops into a field must have a GBK form.
// Characters that have none are refused where they were typed, with a word why, instead of
// turning into "?" later.
#include "core.h"
#include "rt_internal.h"
#include "runtime_host.h"

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QValidator>

namespace rt {
namespace {

const char kRefusal[] = "输入中含有GBK字符集以外的字符，无法保存，已被拒绝。";

class GbkValidator : public QValidator {
public:
    explicit GbkValidator(QLineEdit *edit) : QValidator(edit), edit(edit) {}
    State validate(QString &input, int &) const override
    {
        if (fitsGbk(input)) return Acceptable;
        refuseInput(edit);
        return Invalid;
    }

private:
    QLineEdit *edit;
};

class TextBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!fitsGbk(e->text())) return refuseInput(this);
        QPlainTextEdit::keyPressEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent *e) override
    {
        if (!fitsGbk(e->commitString())) {
            refuseInput(this);
            QInputMethodEvent cleared(e->preeditString(), e->attributes());
            return QPlainTextEdit::inputMethodEvent(&cleared);
        }
        QPlainTextEdit::inputMethodEvent(e);
    }
    void insertFromMimeData(const QMimeData *source) override
    {
        if (source && source->hasText() && !fitsGbk(source->text())) return refuseInput(this);
        QPlainTextEdit::insertFromMimeData(source);
    }
};

// Table cells are edited in a line edit of their own.
class GbkCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) guardGbkInput(edit);
        return editor;
    }
};

}  // namespace

void refuseInput(QWidget *where)
{
    QString why = toQ(kRefusal);
    QToolTip::showText(where->mapToGlobal(QPoint(0, where->height())), why, where);
    if (PopupHost *host = popupHost()) host->inputRefused(kRefusal);
}

void guardGbkInput(QLineEdit *edit) { edit->setValidator(new GbkValidator(edit)); }

QPlainTextEdit *newTextBox(QWidget *parent) { return new TextBox(parent); }

void guardGbkCells(QAbstractItemView *view) { view->setItemDelegate(new GbkCellDelegate(view)); }

}  // namespace rt
