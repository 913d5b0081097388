// The blocking pop-ups: message boxes and the file selection. When a host is installed (the test
// driver) it answers instead of a window.
#include "core.h"
#include "rt_internal.h"
#include "runtime.h"
#include "runtime_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QShowEvent>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>

namespace {

using rt::onGui;

QMessageBox::Icon iconFor(unsigned style)
{
    switch (style & 0xF0u) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int showMessageBox(const std::string &text, const std::string &caption, unsigned style)
{
    QMessageBox box(iconFor(style), rt::toQ(caption), rt::toQ(text));
    struct Choice { QMessageBox::StandardButton button; int result; };
    std::vector<Choice> choices;
    switch (style & 0xFu) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNOCANCEL: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (auto &c : choices) buttons |= c.button;
    box.setStandardButtons(buttons);
    box.setWindowModality(Qt::ApplicationModal);
    // Yes/No has no cancel: the close box and Escape are refused until a button is chosen.
    for (;;) {
        box.exec();
        auto *clicked = box.clickedButton();
        for (auto &c : choices)
            if (clicked == box.button(c.button)) return c.result;
        if ((style & 0xFu) == MB_OK) return IDOK;
    }
}

QString dialogDirectory(const std::string &directory)
{
    std::string native = fsname::forward_slashes(directory);
    // Old defaults name a Windows drive; here the user's home stands for it.
    if (native.empty() || (native.size() >= 2 && native[1] == ':')) return QDir::homePath();
    QString q = rt::qPath(native);
    return QFileInfo(q).isDir() ? q : QDir::homePath();
}

// What a file pop-up lists for a type list such as "*.hex;*.c" or "*.exe;*.bat;*.*". "*.*" means
// every file, as it always has for these programs (a name needs no dot). Programs carry no
// ".exe", ".bat" or ".com" here, so a list asking for those shows every executable file too.
class TypeListFilter : public QSortFilterProxyModel {
public:
    explicit TypeListFilter(const std::string &typeList)
    {
        for (const QString &part : rt::toQ(typeList).split(';', Qt::SkipEmptyParts)) {
            QString p = part.trimmed();
            if (p.startsWith('.')) p.prepend('*');
            if (p.isEmpty()) continue;
            if (p == QLatin1String("*.*") || p == QLatin1String("*")) everything_ = true;
            static const QStringList programs = {QStringLiteral("*.exe"), QStringLiteral("*.bat"), QStringLiteral("*.com")};
            if (programs.contains(p, Qt::CaseInsensitive)) executables_ = true;
            patterns_ << QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
                                            QRegularExpression::CaseInsensitiveOption);
        }
        if (patterns_.isEmpty()) everything_ = true;
    }

    bool shows(const QFileInfo &file) const
    {
        if (file.isDir() || everything_) return true;
        if (executables_ && file.isExecutable()) return true;
        for (const auto &pattern : patterns_)
            if (pattern.match(file.fileName()).hasMatch()) return true;
        return false;
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!files) return true;
        return shows(files->fileInfo(files->index(row, 0, parent)));
    }

private:
    QList<QRegularExpression> patterns_;
    bool everything_ = false, executables_ = false;
};

// Qt reads a double quote in the name field as the start of a list of names ("a" "b"), in the
// one-file dialogs too: `新"名".hex` became `名` in the folder shown, and a file of that name
// there would have been replaced or opened. A typed name holding a quote is the name of one file,
// as it stands (a quote is an ordinary character of a Linux name).
class OneNameDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The path of a typed name holding a quote; empty when Qt's own choice stands.
    const QString &typedPath() const { return typed_; }

    void accept() override
    {
        typed_.clear();
        QLineEdit *field = nameField();
        const QString text = field ? field->text() : QString();
        if (!text.contains(QLatin1Char('"'))) {
            QFileDialog::accept();
            return;
        }
        const QString full = QDir::cleanPath(directory().absoluteFilePath(text));
        const QFileInfo file(full);
        if (file.isDir()) {
            setDirectory(full);
            field->clear();
            return;
        }
        if (fileMode() == QFileDialog::ExistingFile && !file.exists()) {
            QMessageBox::warning(this, windowTitle(),
                                 QCoreApplication::translate("QFileDialog", "%1\nFile not found.\nPlease verify the "
                                                                            "correct file name was given.")
                                     .arg(file.fileName()));
            return;
        }
        typed_ = full;
        QDialog::accept();
    }

protected:
    // The widgets exist once the dialog is up (the accept button is made again with each mode).
    void showEvent(QShowEvent *event) override
    {
        QFileDialog::showEvent(event);
        if (QAbstractButton *button = acceptButton()) button->installEventFilter(this);
        if (QLineEdit *field = nameField(); field && !watching_) {
            // After Qt's own handler of the field, which sets the button from the names it reads.
            connect(field, &QLineEdit::textChanged, this, [this] { enableForQuotedName(); });
            watching_ = true;
        }
        enableForQuotedName();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && watched == acceptButton()) enableForQuotedName();
        return QFileDialog::eventFilter(watched, event);
    }

private:
    QLineEdit *nameField() const { return findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }
    QAbstractButton *acceptButton() const
    {
        auto *box = findChild<QDialogButtonBox *>();
        if (!box) return nullptr;
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return button;
        return nullptr;
    }
    // Qt dims the button while the names it reads from the field do not suit the mode; for a
    // quoted name that says nothing about the one file typed.
    void enableForQuotedName()
    {
        QLineEdit *field = nameField();
        QAbstractButton *button = acceptButton();
        if (field && button && !button->isEnabled() && field->text().contains(QLatin1Char('"')))
            button->setEnabled(true);
    }

    QString typed_;
    bool watching_ = false;
};

int showFileDialog(const rt::FileSelectRequest &request, std::string &path)
{
    OneNameDialog dialog(nullptr, rt::toQ(request.title), dialogDirectory(request.directory));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new TypeListFilter(request.typeList));
    dialog.setNameFilter(QStringLiteral("%1 (*)").arg(request.typeList.empty() ? QStringLiteral("*") : rt::toQ(request.typeList)));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(request.button == VAL_SAVE_BUTTON ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.button == VAL_LOAD_BUTTON ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.allowMakeDirectory) dialog.setOption(QFileDialog::ReadOnly);
    if (!request.fileSpec.empty() && request.fileSpec.find('*') == std::string::npos)
        dialog.selectFile(rt::toQ(request.fileSpec));
    if (!request.allowCancel)
        if (auto *box = dialog.findChild<QDialogButtonBox *>())
            if (auto *cancel = box->button(QDialogButtonBox::Cancel)) cancel->hide();
    for (;;) {
        if (dialog.exec() == QDialog::Accepted && (!dialog.typedPath().isEmpty() || !dialog.selectedFiles().isEmpty())) {
            QString chosen = dialog.typedPath().isEmpty() ? dialog.selectedFiles().first() : dialog.typedPath();
            auto held = fsname::from_qt(chosen);
            if (held && held->size() < MAX_PATHNAME_LEN) {
                path = *held;
                return 1;
            }
            QString why = held ? QStringLiteral("该路径太长，无法使用，请重新选择。")
                               : rt::toQ(fsname::refusal_fs(chosen.toUtf8().toStdString()));
            QMessageBox::warning(&dialog, rt::toQ(request.title), why);
            continue;
        }
        if (request.allowCancel) return 0;
    }
}

}  // namespace

int MessageBoxA(void *, const char *text, const char *caption, unsigned style)
{
    std::string t = text ? text : "", c = caption ? caption : "";
    // Asked from a worker thread too: answered on the GUI thread, by the host or a window.
    return onGui([&] {
        rt::BusyPanelsAside aside;
        if (auto *host = rt::popupHost()) return host->messageBox(t, c, style);
        return showMessageBox(t, c, style);
    });
}

int MessagePopup(const char *title, const char *message)
{
    std::string t = title ? title : "", m = message ? message : "";
    return onGui([&] {
        rt::BusyPanelsAside aside;
        if (auto *host = rt::popupHost()) host->messagePopup(t, m);
        else showMessageBox(m, t, MB_OK);
        return 0;
    });
}

int FileSelectPopup(const char *defaultDirectory, const char *defaultFileSpec, const char *fileTypeList,
                    const char *title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int allowMakeDirectory, char *pathBuffer)
{
    rt::FileSelectRequest request;
    request.directory = defaultDirectory ? defaultDirectory : "";
    request.fileSpec = defaultFileSpec ? defaultFileSpec : "";
    request.typeList = fileTypeList ? fileTypeList : "";
    request.title = title ? title : "";
    request.button = buttonLabel;
    request.restrictDirectory = restrictDirectory != 0;
    request.restrictExtension = restrictExtension != 0;
    request.allowCancel = allowCancel != 0;
    request.allowMakeDirectory = allowMakeDirectory != 0;
    std::string path;
    int chosen = 0;
    chosen = onGui([&] {
        rt::BusyPanelsAside aside;
        if (auto *host = rt::popupHost()) return host->fileSelect(request, path);
        return showFileDialog(request, path);
    });
    if (chosen == 0 || path.empty() || path.size() >= MAX_PATHNAME_LEN) return VAL_NO_FILE_SELECTED;
    std::string native = fsname::forward_slashes(path);
    bool exists = QFileInfo::exists(rt::qPath(native));
    if (pathBuffer) rt::copyBounded(native, pathBuffer, MAX_PATHNAME_LEN);
    return exists ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
}
