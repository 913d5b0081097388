// Controls: one Qt widget per control kind, their values and attributes. User actions on a
// widget reach the callbacks through the signals below; changes made by the program don't.
#include "core.h"
#include "rt_internal.h"
#include "runtime_host.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QScrollBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QMovie>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace rt {
namespace {

// A list lays every item out again after each insert or removal, and measuring an item's text
// costs far more than finding it: sizes are kept per text, check box and icon, for as long as
// the list's font, icon size and style stay.
class RememberedSizes : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Gives the remembered size when an item's size depends just on what Key holds, and measures
    // through the base class otherwise. The view passes the same font, icon size, style and
    // features for item after item, so those are kept once beside the map rather than in each key.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant decoration = index.data(Qt::DecorationRole);
        // Wrapped text depends on the width the view offers, which may change.
        const bool plain = !(option.features & QStyleOptionViewItem::WrapText) &&
                           !index.data(Qt::SizeHintRole).isValid() && !index.data(Qt::FontRole).isValid() &&
                           (!decoration.isValid() || decoration.userType() == QMetaType::QIcon);
        // An item with a size hint, a font or a non-icon decoration of its own goes round the
        // memory: Key holds none of these, so two such items with equal text would wrongly share
        // one size.
        if (!plain) return QStyledItemDelegate::sizeHint(option, index);
        const QStyle *style = option.widget ? option.widget->style() : nullptr;
        // The entries belong to one combination of font, icon size, style and features, so a
        // change in any of these empties the map before it is asked. The count bound stops a list
        // with ever new texts from growing it without end.
        if (option.font != font_ || option.decorationSize != decorationSize_ || style != style_ ||
            option.features != features_ || sizes_.size() > 400000) {
            sizes_.clear();
            font_ = option.font;
            decorationSize_ = option.decorationSize;
            style_ = style;
            features_ = option.features;
        }
        // A missing decoration converts to a null icon, which the key records as 0. Items sharing
        // one QIcon share its cacheKey and so share one entry.
        const QIcon icon = decoration.value<QIcon>();
        const Key key{index.data(Qt::DisplayRole).toString(), index.data(Qt::CheckStateRole).isValid(),
                      icon.isNull() ? 0 : icon.cacheKey(), index.data(Qt::TextAlignmentRole).toInt()};
        auto found = sizes_.constFind(key);
        if (found != sizes_.constEnd()) return *found;
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        sizes_.insert(key, size);
        return size;
    }

private:
    // What a plain item's size depends on besides the option. A further item property that affects
    // the size must be added here and to qHash, or items that differ in it get each other's size.
    struct Key {
        QString text;
        bool check;
        qint64 icon;
        int alignment;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &k, size_t seed) { return qHashMulti(seed, k.text, k.check, k.icon, k.alignment); }

    // The memory is mutable because sizeHint is const in Qt's interface; it changes no answer,
    // just the cost of getting it.
    mutable QHash<Key, QSize> sizes_;
    mutable QFont font_;
    mutable QSize decorationSize_;
    mutable const QStyle *style_ = nullptr;
    mutable QStyleOptionViewItem::ViewItemFeatures features_;
};

// An LED is a checkable button drawn as a round lamp, where checked means lit. Being a
// QAbstractButton lets it go through the same isToggle paths for setting and reading its value as
// check boxes and toggle buttons.
class Led : public QAbstractButton {
public:
    explicit Led(QWidget *parent) : QAbstractButton(parent) { setCheckable(true); }
    QSize sizeHint() const override { return {18, 18}; }

protected:
    // The circle's diameter is the shorter side less 2, which leaves a pixel for the smoothed
    // edge: the default 18 by 18 LED draws a circle of 16 at (1, 1). An unlit lamp is dark grey
    // whatever its colour.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        int d = std::min(width(), height()) - 2;
        p.setBrush(isChecked() ? QColor(onColor) : QColor(0x40, 0x40, 0x40));
        p.drawEllipse(1, 1, d, d);
    }

public:
    // The lit colour as 0xRRGGBB. QColor ignores the alpha byte of a QRgb given this way, so the
    // zero there still paints opaque.
    QRgb onColor = 0xFF0000;
    bool clickToggles = false;  // an indicator only shows what the program sets

protected:
    // Qt calls this on a click before it emits clicked. Holding the state back here keeps an
    // indicator at the program's value, but clicked still comes, which is why the handler in
    // makeWidget tests clickToggles as well.
    void nextCheckState() override
    {
        if (clickToggles) QAbstractButton::nextCheckState();
    }
};

// The sizes a control gets when neither the resource nor the program gives one.
QSize defaultSize(int style)
{
    // Styles not named here, such as string, numeric, ring and command button, share the size at
    // the end.
    switch (style) {
    case CTRL_PICTURE_BUTTON:
    case CTRL_PICTURE_TOGGLE_BUTTON: return {37, 37};
    case CTRL_TEXT_BOX: return {200, 80};
    case CTRL_LIST_BOX: return {200, 120};
    case CTRL_TABLE: return {260, 140};
    case CTRL_LED: return {18, 18};
    case CTRL_CHECK_BOX:
    case CTRL_RADIO_BUTTON:
    case CTRL_BINARY_SWITCH: return {120, 20};
    case CTRL_PICTURE: return {120, 90};
    case CTRL_WEB_BROWSER: return {300, 200};
    case CTRL_STRIP_CHART: return {240, 120};
    case CTRL_TEXT_MSG: return {120, 18};
    default: return {100, 24};
    }
}

// These styles get a separate QLabel above the widget, made in createControl and positioned by
// placeCaption. The others show their label in the widget itself or not at all, so a style moved
// between the groups changes where ATTR_LABEL_TEXT writes.
bool hasCaption(int style)
{
    switch (style) {
    case CTRL_STRING: case CTRL_TEXT_BOX: case CTRL_RING: case CTRL_NUMERIC: case CTRL_LIST_BOX:
    case CTRL_TABLE: case CTRL_LED: case CTRL_BINARY_SWITCH: case CTRL_PICTURE: case CTRL_STRIP_CHART:
        return true;
    default:
        return false;
    }
}

// Each style listed here must be built by makeWidget as a QAbstractButton: SetCtrlValInt and
// GetCtrlVal cast the widget to one with static_cast on the strength of this answer alone.
bool isToggle(int style)
{
    return style == CTRL_TOGGLE_BUTTON || style == CTRL_PICTURE_TOGGLE_BUTTON || style == CTRL_LED ||
           style == CTRL_CHECK_BOX || style == CTRL_RADIO_BUTTON || style == CTRL_BINARY_SWITCH;
}

// Gives the "#rrggbb" form a style sheet takes, so 0xFF8000 becomes "#ff8000". Negative colours
// mean "the style's own" and must be filtered out by the caller first.
QString colorName(int rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)).name(); }

// Black text on a light ground, white on a dark one.
int readableOn(int rgb) { return qGray(static_cast<QRgb>(rgb)) >= 128 ? 0x000000 : 0xFFFFFF; }

}  // namespace

// Colours go into the widget's own style sheet: a skin is an application style sheet, and that
// wins over palette colours but not over a widget's own sheet. The selector names the widget's
// class, so the colours stay off its inner parts (a ring's drop-down list, a table's cells).
QString colourSheet(const QString &widgetClass, bool button, int face, int onFace, int textBackground, int text)
{
    // A negative colour adds no rule, and with no rules at all the result is an empty sheet. A
    // button with face 0xFF0000 and the rest -1 gives
    // QPushButton{background-color:#ff0000;border:1px solid #707070;}.
    QString base;
    int background = button ? face : textBackground;
    if (background >= 0) base += QStringLiteral("background-color:%1;").arg(colorName(background));
    // A border of its own makes the style paint the face flat in that colour.
    if (button && (face >= 0 || onFace >= 0)) base += QStringLiteral("border:1px solid #707070;");
    // An explicit text colour wins; the readable black or white is chosen just for a non-button
    // whose background was given without one. White ground has grey 255, so its text becomes
    // black.
    if (text >= 0) base += QStringLiteral("color:%1;").arg(colorName(text));
    // A box given its colour alone keeps its text readable: a skin's text colour was chosen for
    // the skin's own ground (winmp's near-white text on a white comment box).
    else if (!button && textBackground >= 0) base += QStringLiteral("color:%1;").arg(colorName(readableOn(textBackground)));
    QString sheet;
    if (!base.isEmpty()) sheet += QStringLiteral("%1{%2}").arg(widgetClass, base);
    // The on colour needs a rule of its own for the checked state. Its inset border also marks the
    // button as pressed in when the two faces are close in colour.
    if (button && onFace >= 0)
        sheet += QStringLiteral("%1:checked{background-color:%2;border:2px inset #505050;}").arg(widgetClass, colorName(onFace));
    return sheet;
}

namespace {

// A push button drawn in the look of a hidden button carrying its colouring's style sheet. Each
// button with a sheet of its own had the sheet parsed and the button restyled (most of the time
// spent opening a large project); buttons of one colouring now share one sheet. The holder sits
// on the same canvas and its own sheet meets the application's (a skin) as the button's did.
class Button : public QPushButton {
public:
    using QPushButton::QPushButton;
    // The hidden button whose style sheet this one is drawn with, shared and owned by the canvas.
    // A QPointer turns null when that holder is deleted, and painting then falls back to the
    // button's own style instead of reaching a freed widget.
    QPointer<QWidget> look;

protected:
    // Qt repaints a pressed button at once, going through every other child of the canvas to find
    // what covers it: with 100,000 buttons about 40 ms a press. With the panel's paint held the
    // canvas shows it pressed when the turn is done, as for any change. Qt repaints it so again
    // when it is let go, before the click reaches the program: it is drawn let go together with
    // what the click changed instead, as soon as the program is done with the click (so a toggle
    // shows its new look when the click returns, as before).
    void mousePressEvent(QMouseEvent *event) override
    {
        // The hold has to come before Qt's own handling, because that is what asks for the
        // immediate repaint.
        if (Panel *panel = panelOfWidget(this)) holdPaint(*panel);
        QPushButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        Panel *panel = panelOfWidget(this);
        if (!panel) {
            QPushButton::mouseReleaseEvent(event);
            return;
        }
        // The handle is copied out first because the click runs the program's callback inside the
        // base call. Afterwards neither this button nor the panel pointer may be used, so the
        // panel is looked up again and settled just when it still exists.
        const int handle = panel->handle;
        holdPaint(*panel);
        QPushButton::mouseReleaseEvent(event);  // the program may discard the button or its panel
        if (auto p = findPanel(handle)) settlePanel(*p);
    }

    // Qt makes an accessibility object for every button whose enabled state changes, listened to
    // or not: greying a column of 100,000 buttons spent most of its time making them. With no
    // assistive technology listening, a greyed or ungreyed button only needs its repaint. (A
    // pressed button being greyed is let go of as Qt does.)
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && !QAccessible::isActive() && (isEnabled() || !isDown())) {
            update();
            return;
        }
        QPushButton::changeEvent(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        // With no shared colouring and no text to wrap, Qt's usual painting does the whole job.
        if (!look && !wrapText) {
            QPushButton::paintEvent(event);
            return;
        }
        // The option is filled from this button, so text, icon, size and pressed or checked state
        // are its own, while the style and widget given to drawControl are the holder's. That is
        // how the holder's sheet colours a button that has no sheet itself.
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        if (wrapText) option.text = wrappedButtonText(option.text, fontMetrics(), textRoom());
        drawer()->style()->drawControl(QStyle::CE_PushButton, &option, &painter, drawer());
    }

public:
    // Set by applyLookNow together with the text, when the control is of a picture style and has
    // no image.
    bool wrapText = false;  // a picture button showing its text instead of a picture
    const QWidget *drawer() const { return look ? look.data() : this; }
    // The width left for text inside the look's border and padding. It is measured through the
    // drawer, since a coloured look has other borders than the plain one and the wrapping must
    // match what paintEvent draws.
    int textRoom() const
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        return drawer()->style()->subElementRect(QStyle::SE_PushButtonContents, &option, drawer()).width();
    }
};

// Stands for a button left entirely to the style: no holder is made for it and none is counted.
constexpr std::array<int, 3> noColouring{-1, -1, -1};

// Attaches the button to the panel's holder for its three colours, making the holder on first use
// and counting its users. It pairs with releaseColouring, which drops the count and deletes the
// holder with its last user.
void useColouring(Control &c, Button &button)
{
    // A button's text background is its face; any negative colour is the style's own.
    auto own = [](int colour) { return colour < 0 ? -1 : colour; };
    // Different negative values are brought to -1, so that (-1, -1, 0) and (-5, -2, 0) find the
    // same holder instead of making two with equal sheets.
    const std::array<int, 3> colours{own(c.color), own(c.onColor), own(c.textColor)};
    // Nothing changes when the colours are the same and the holder is still there. If the holder
    // has gone, the button carries on below and attaches to a new one.
    if (colours == c.colouring && (colours == noColouring || button.look)) return;
    // The old share is given back before the new one is taken, so a button counts for one holder
    // at a time and a colouring nobody uses any more is removed.
    releaseColouring(c);
    if (colours != noColouring && c.panel && c.panel->canvas) {
        Panel::Colouring &colouring = c.panel->colourings[colours];
        if (!colouring.holder) {
            auto *holder = new QPushButton(c.panel->canvas);
            holder->hide();
            holder->setStyleSheet(colourSheet(QStringLiteral("QPushButton"), true, c.color, c.onColor, -1, c.textColor));
            // Polished, the holder's rules are its own: Qt's caches of style rules are kept by
            // widget address and only a polished widget's are dropped when it goes.
            holder->ensurePolished();
            colouring = {holder, 0};
        }
        ++colouring.users;
        button.look = colouring.holder;
        c.colouring = colours;
    }
    // Changing the look pointer tells Qt nothing, so the repaint has to be asked for.
    button.update();
}

// For widgets that carry their own sheet. The selector uses the Qt class name: a class declared
// here without Q_OBJECT, such as PictureBox, reports its Qt base, QLabel, and the rule still
// matches it.
void applySheet(Control &c)
{
    QWidget *w = c.widget;
    QString sheet = colourSheet(QString::fromLatin1(w->metaObject()->className()), qobject_cast<QPushButton *>(w) != nullptr,
                                c.color, c.onColor, c.textBgColor, c.textColor);
    // Setting a sheet makes Qt parse it and restyle the widget even when the text is the same, so
    // an unchanged one is skipped.
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
}

// A toggle's picture while it is on: sunk into the face (moved down and right, shaded, its shadow
// along the top and left). The picture covers most of the face, so without it an armed toggle
// looked like an unarmed one in the plain look and in every skin.
QPixmap sunkPicture(const QPixmap &image)
{
    // The result keeps the size of the original. Drawn at (2, 2), the picture loses its last two
    // columns and rows and leaves a black strip of two pixels along the top and left; the black
    // overlay of alpha 120 out of 255 then darkens the rest by a little under half.
    QPixmap sunk(image.size());
    sunk.fill(Qt::black);
    QPainter painter(&sunk);
    painter.drawPixmap(2, 2, image);
    painter.fillRect(sunk.rect(), QColor(0, 0, 0, 120));
    return sunk;
}

// Buttons showing one picture share one icon; a toggle's icon shows the picture sunk while on.
QIcon iconOf(const QPixmap &image, bool toggle)
{
    // Keyed by the pixmap's identity and by whether an on picture is needed, since a toggle and a
    // plain button may show the same image. At 256 entries the map is emptied at once; buttons
    // keep their icons, because QIcon shares its data by reference count.
    static std::map<std::pair<qint64, bool>, QIcon> icons;
    if (image.isNull()) return {};
    if (icons.size() >= 256) icons.clear();
    auto [it, added] = icons.try_emplace({image.cacheKey(), toggle});
    if (added) {
        it->second = QIcon(image);
        // Qt picks this pixmap by itself while the button is checked, so a toggle needs no new
        // icon when it changes state.
        if (toggle) it->second.addPixmap(sunkPicture(image), QIcon::Normal, QIcon::On);
    }
    return it->second;
}

// Brings the widget in line with the colours, picture and label held in the Control. The flag is
// cleared first, so a change made from here on can queue the control again.
void applyLookNow(Control &c)
{
    c.lookPending = false;
    QWidget *w = c.widget;
    if (!w) return;
    auto *button = qobject_cast<QAbstractButton *>(w);
    // A LED paints its colour itself and takes no sheet. A negative on colour leaves the lamp's
    // present one.
    if (auto *led = dynamic_cast<Led *>(button)) {
        if (c.onColor >= 0) led->onColor = static_cast<QRgb>(c.onColor);
        led->update();
        return;
    }
    // Push buttons share holders, other widgets get their own sheet. Non-buttons are finished
    // after this, as icon and text below belong to buttons.
    if (auto *pushButton = dynamic_cast<Button *>(button)) useColouring(c, *pushButton);
    else applySheet(c);
    if (!button) return;
    const QPixmap &image = c.image;
    // A new icon makes the button measure and repaint itself again.
    if (c.iconOf != image.cacheKey()) {
        // The cache key stored below records which picture the icon was made from. SetCtrlBitmap
        // sets it to -1 after putting in a foreign icon, so that this branch runs again at the
        // next look.
        button->setIcon(iconOf(image, c.style == CTRL_TOGGLE_BUTTON || c.style == CTRL_PICTURE_TOGGLE_BUTTON));
        c.iconOf = image.cacheKey();
    }
    // Two pixels are left on every side for the frame, the same room pictureRoom reports to
    // loadImage: a 37 by 37 button shows its icon at up to 33 by 33.
    button->setIconSize(button->size() - QSize(4, 4));
    bool picture = c.style == CTRL_PICTURE_BUTTON || c.style == CTRL_PICTURE_TOGGLE_BUTTON;
    // A toggle may say what a click on it does next: one text when off, another when on.
    const QString &text = button->isChecked() && c.onLabel ? *c.onLabel : c.label;
    // A picture button shows its label just while it has no picture, for instance because the file
    // is missing; the wrapping is switched on for that case.
    button->setText(picture && !image.isNull() ? QString() : text);
    if (auto *drawn = dynamic_cast<Button *>(button)) drawn->wrapText = picture && image.isNull();
}

// A block's button is given its size, picture and colours one after another, each restyling,
// measuring or renaming it. While the panel's paint is held, its look is applied once, when
// the turn is done.
void applyLook(Control &c)
{
    // Without a held panel nobody would come to apply a queued look, so it is done at once.
    if (!c.panel || !c.panel->paintHeld) {
        applyLookNow(c);
        return;
    }
    // The flag keeps an id from being queued twice, however many attributes are set in one turn.
    // Setting colour, size and picture of a held button costs one restyling.
    if (!c.lookPending) c.panel->looksPending.push_back(c.id);
    c.lookPending = true;
}

// Pictures by name and room: a column shows a few pictures on thousands of buttons, and reading
// one again (its name converted, its file's times looked up for Qt's cache) cost more than the
// button. A name that now leads to another file, or to a changed one, is read again.
// A picture is read at the size it is shown when it is far larger (a library of large pictures took
// gigabytes on one click), and not at all beyond a bound of pixels: it is shown as a missing one.
// The pictures kept are bounded by their bytes.
constexpr qint64 picture_pixel_limit = 2048LL * 2048;
// The bound is 67108864 bytes. At 4 bytes a pixel the largest picture that is read, 2048 by 2048,
// takes 16777216 of them.
constexpr qint64 picture_cache_bytes = 64LL << 20;

// Reads a picture, shrunk when it is more than twice the room in either direction. For a room of
// 33 by 33, one of 60 by 60 is read whole and one of 400 by 200 at 33 by 16. One of 1000 by 10
// would come to height 0, which is raised to 1. A null pixmap means it could not be read or is too
// large.
QPixmap readPicture(const std::string &gbkPath, QSize room)
{
    QImageReader reader(qPath(gbkPath));
    // The size comes from the file's header, so an oversized picture is turned away before its
    // pixels are decoded: 4000 by 3000 is 12000000 pixels against a bound of 4194304. Formats that
    // do not tell their size pass on to the allocation limit.
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > picture_pixel_limit) return {};
    // The limit is in mebibytes: 4194304 pixels times 4 bytes, shifted right by 20, is 16. Qt
    // holds it for the whole process, not for this reader alone.
    reader.setAllocationLimit(static_cast<int>(picture_pixel_limit * 4 >> 20));  // when the size is not told
    // Pictures near the room are drawn by the button as they always were.
    if (size.isValid() && room.isValid() && !room.isEmpty() &&
        (size.width() > 2 * room.width() || size.height() > 2 * room.height()))
        reader.setScaledSize(size.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return QPixmap::fromImage(reader.read());
}

// Gives the picture for a file and room, from memory while the file's stamp is unchanged. A failed
// read is remembered too, as a null pixmap, so a damaged file is not decoded again for each button
// until it changes. The statics have no lock and pixmaps belong to the GUI thread.
QPixmap loadImage(const std::string &gbkPath, QSize room)
{
    struct Picture {
        std::optional<fsname::FileStamp> file;
        QPixmap image;
    };
    static std::unordered_map<std::string, Picture> pictures;
    // The sum of bytes() over the entries of the map; whoever adds or removes an entry must change
    // it in step, or the bound below loses its meaning.
    static qint64 kept = 0;
    if (gbkPath.empty()) return {};
    // The file is looked at on every call, even when the picture is known, because that is how a
    // changed or removed file is noticed.
    const std::optional<fsname::FileStamp> now = fsname::regular_file_stamp(gbkPath);
    if (!now) return {};
    // The room is part of the key, since one file may be kept at several sizes: "33x33 " before
    // the path for a default picture button.
    const std::string key = std::to_string(room.width()) + "x" + std::to_string(room.height()) + " " + gbkPath;
    auto bytes = [](const std::string &name, const QPixmap &image) {
        return static_cast<qint64>(name.size()) + static_cast<qint64>(image.width()) * image.height() * 4;
    };
    auto found = pictures.find(key);
    if (found != pictures.end() && found->second.file == now) return found->second.image;
    // The stamp differs, so this entry is stale. Its cost is taken off while the old image is
    // still at hand to compute it from.
    if (found != pictures.end()) {
        kept -= bytes(key, found->second.image);
        pictures.erase(found);
    }
    Picture picture{now, readPicture(gbkPath, room)};
    const qint64 size = bytes(key, picture.image);
    // Everything is dropped at once rather than the oldest first. Images in use by controls live
    // on, as QPixmap data is shared by reference count.
    if (kept + size > picture_cache_bytes) {  // a program naming ever new files
        pictures.clear();
        kept = 0;
    }
    // A picture larger than the whole bound is returned but not kept, so kept stays within the
    // bound.
    if (size <= picture_cache_bytes) {
        pictures.emplace(key, picture);
        kept += size;
    }
    return picture.image;
}

// The room a button gives its picture: its face inside the frame.
QSize pictureRoom(const Control &c) { return c.widget ? c.widget->size() - QSize(4, 4) : QSize(); }

// Puts the caption above its widget with one pixel between: a widget at y 50 with a caption 16
// high gets it at y 33. It must be called again after the widget moves, is shown or hidden, or the
// caption's text changes.
void placeCaption(Control &c)
{
    if (!c.caption || !c.widget) return;
    // The size comes first because the position is worked out from the height.
    c.caption->adjustSize();
    // The rt_left property is set by ATTR_LABEL_LEFT. Once it is there, the caption keeps that
    // left edge even when the widget moves sideways.
    int left = c.caption->property("rt_left").isValid() ? c.caption->property("rt_left").toInt() : c.widget->x();
    c.caption->move(left, c.widget->y() - c.caption->height() - 1);
    c.caption->setVisible(!c.widget->isHidden() && !c.caption->text().isEmpty());
}

}  // namespace

void setMessageText(Control &c, const QString &text)
{
    auto *label = qobject_cast<QLabel *>(c.widget.data());
    if (!label) return;
    label->setText(text);
    // Once the program has set a width or height, the label keeps it and longer text does not
    // stretch it.
    if (c.sizeSet) return;
    label->adjustSize();
    if (c.panel) relayoutLater(*c.panel);
}

// For callers that have moved or resized the widget themselves. The look is part of it because a
// button's icon size follows the button's size.
void controlGeometryChanged(Panel &panel, Control &c)
{
    placeCaption(c);
    applyLook(c);
    relayoutPanel(panel);
}

namespace {

// The common end of the widgets' signals. Several Qt signals, such as valueChanged,
// currentRowChanged and cellChanged, also fire when the program sets a value; the Programmatic
// guard held by the setters is what stops those from reaching the callback as user actions.
void commitFromUser(int panel, int control)
{
    if (inProgrammaticChange()) return;
    auto p = findPanel(panel);
    auto c = findCtrl(panel, control);
    if (p && c) dispatchCtrl(*p, *c, EVENT_COMMIT);
}

// Records that the user changed the text, which the Return key's handler asks before it commits.
// When the field still stands for bytes that could not be shown, the user is told of the loss
// once.
void markEdited(int panel, int control)
{
    auto c = findCtrl(panel, control);
    if (!c) return;
    c->userEdited = true;
    if (c->keptBytes && !c->keptTold) {
        // Set before the pop-up, so an edit arriving while it is open does not bring up a second
        // one. keepBytes clears it when the program gives a new value.
        c->keptTold = true;
        MessageBoxA(nullptr, "您好！此栏中有无法显示的字符（显示为“?”），修改后这些字符将被替换为“?”！", "修改提示",
                    MB_OK | MB_ICONWARNING);
    }
}

// VAL_RIGHT_ARROW gives a green triangle, VAL_MARKER a red dot, and any other number a green dot.
// VAL_NO_IMAGE is handled by the caller.
QPixmap markerImage(int image)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(image == VAL_MARKER ? QColor(Qt::red) : QColor(Qt::darkGreen));
    if (image == VAL_RIGHT_ARROW) p.drawPolygon(QPolygon({QPoint(2, 2), QPoint(10, 6), QPoint(2, 10)}));
    else p.drawEllipse(2, 2, 8, 8);
    return pm;
}

// A picture larger than its control is shown whole, scaled down to fit with its shape kept (a
// dialog wider than the parameter picture showed only its middle); a smaller one at its own size.
class PictureBox : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        const QPixmap shown = pixmap();
        // Animations and empty labels are left to QLabel, which knows how to draw a movie's
        // frames.
        if (movie() || shown.isNull()) return QLabel::paintEvent(e);
        // QFrame's painting is called rather than QLabel's, so that the frame is drawn without the
        // unscaled picture under the scaled one.
        QFrame::paintEvent(e);
        const QRect room = contentsRect();
        QSize size = shown.deviceIndependentSize().toSize();
        // In a room of 120 by 90, a picture of 400 by 200 is drawn at 120 by 60 and centred; one
        // of 50 by 40 keeps its size.
        if (size.width() > room.width() || size.height() > room.height()) size.scale(room.size(), Qt::KeepAspectRatio);
        QRect at(QPoint(0, 0), size);
        at.moveCenter(room.center());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(at, shown);
    }
};

// Builds the Qt widget for a style and connects the user's actions to dispatchCtrl; null for an
// unknown style. The handlers capture the panel handle and control id, not pointers, and look both
// up when they run, because a callback may have discarded either.
QWidget *makeWidget(int style, QWidget *canvas, int handle, int id, Control &c)

{
    switch (style) {
    case CTRL_COMMAND_BUTTON:
    case CTRL_PICTURE_BUTTON:
    case CTRL_TOGGLE_BUTTON:
    case CTRL_PICTURE_TOGGLE_BUTTON: {
        auto *b = new Button(canvas);
        b->setCheckable(isToggle(style));
        // toggled fires for the program's changes as well as the user's, and before clicked, so
        // the on text is in place by the time the commit callback runs.
        QObject::connect(b, &QPushButton::toggled, b, [handle, id] {
            if (auto ctrl = findCtrl(handle, id)) applyLook(*ctrl);
        });
        QObject::connect(b, &QPushButton::clicked, b, [handle, id] { commitFromUser(handle, id); });
        return b;
    }
    case CTRL_LED: {
        auto *led = new Led(canvas);
        // An indicator LED only shows; a click-toggling one flips like a toggle.
        QObject::connect(led, &QAbstractButton::clicked, led, [handle, id, led] {
            if (led->clickToggles) commitFromUser(handle, id);
        });
        return led;
    }
    case CTRL_CHECK_BOX:
    case CTRL_BINARY_SWITCH: {
        auto *b = new QCheckBox(canvas);
        QObject::connect(b, &QCheckBox::clicked, b, [handle, id] { commitFromUser(handle, id); });
        return b;
    }
    case CTRL_RADIO_BUTTON: {
        auto *b = new QRadioButton(canvas);
        // Qt would otherwise uncheck the other radio buttons on the same canvas by itself. Without
        // it each button keeps its own state, and grouping is up to the program.
        b->setAutoExclusive(false);
        QObject::connect(b, &QRadioButton::clicked, b, [handle, id] { commitFromUser(handle, id); });
        return b;
    }
    case CTRL_STRING: {
        auto *e = new QLineEdit(canvas);
        guardGbkInput(e);
        // textEdited comes for the user's typing alone, not for setText, so no guard is needed
        // here. The text box below has just textChanged and must ask.
        QObject::connect(e, &QLineEdit::textEdited, e, [handle, id] { markEdited(handle, id); });
        QObject::connect(e, &QLineEdit::returnPressed, e, [handle, id] {
            auto ctrl = findCtrl(handle, id);
            // Return commits when something was typed since the last commit or program value. The
            // flag is cleared before the callback, so a second Return without typing does nothing
            // and a callback that sets the field again is not upset.
            if (!ctrl || !ctrl->userEdited) return;
            ctrl->userEdited = false;
            commitFromUser(handle, id);
        });
        return e;
    }
    case CTRL_TEXT_BOX: {
        auto *t = newTextBox(canvas);
        QObject::connect(t, &QPlainTextEdit::textChanged, t, [handle, id] {
            if (!inProgrammaticChange()) markEdited(handle, id);
        });
        return t;
    }
    case CTRL_TEXT_MSG: {
        auto *l = new QLabel(canvas);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    }
    case CTRL_PICTURE: {
        auto *l = new PictureBox(canvas);
        l->setAlignment(Qt::AlignCenter);
        return l;
    }
    case CTRL_RING: {
        auto *r = new QComboBox(canvas);
        // activated comes from the user's choice and not from setCurrentIndex; it also comes when
        // the item already shown is picked again.
        QObject::connect(r, &QComboBox::activated, r, [handle, id] { commitFromUser(handle, id); });
        return r;
    }
    case CTRL_NUMERIC: {
        auto *n = new QDoubleSpinBox(canvas);
        // With tracking off, typing 125 gives one commit when the entry is finished instead of one
        // each for 1, 12 and 125.
        n->setKeyboardTracking(false);
        n->setDecimals(0);
        // Qt's default range of a double spin box is far narrower and would clip program values;
        // configureControl sets the real limits later.
        n->setRange(INT_MIN, INT_MAX);
        QObject::connect(n, &QDoubleSpinBox::valueChanged, n, [handle, id] { commitFromUser(handle, id); });
        return n;
    }
    case CTRL_LIST_BOX: {
        auto *l = new QListWidget(canvas);
        l->setItemDelegate(new RememberedSizes(l));
        // itemChanged also reports new texts, icons and values. Those are set under the
        // Programmatic guard, which leaves the user's clicks on check boxes to be reported, first
        // as a mark change and then as a commit.
        QObject::connect(l, &QListWidget::itemChanged, l, [handle, id, l](QListWidgetItem *item) {
            if (inProgrammaticChange()) return;
            auto p = findPanel(handle);
            auto ctrl = findCtrl(handle, id);
            if (!p || !ctrl) return;
            dispatchCtrl(*p, *ctrl, EVENT_MARK_STATE_CHANGE, l->row(item), item->checkState() == Qt::Checked);
            // The first callback may discard the control. The shared pointer keeps the Control
            // readable, and its dead flag stops the second event.
            if (!ctrl->dead) dispatchCtrl(*p, *ctrl, EVENT_COMMIT, l->row(item));
        });
        QObject::connect(l, &QListWidget::currentRowChanged, l, [handle, id] { commitFromUser(handle, id); });
        return l;
    }
    case CTRL_TABLE: {
        auto *t = new QTableWidget(canvas);
        t->setColumnCount(2);
        t->verticalHeader()->hide();
        guardGbkCells(t);
        QObject::connect(t, &QTableWidget::cellChanged, t, [handle, id] { commitFromUser(handle, id); });
        return t;
    }
    case CTRL_TIMER: {
        // A timer has nothing to show, but a hidden widget lets it share the paths that expect
        // one. The QTimer is the widget's child and is deleted with it.
        auto *w = new QWidget(canvas);
        w->hide();
        auto *timer = new QTimer(w);
        c.timer = timer;
        QObject::connect(timer, &QTimer::timeout, timer, [handle, id] {
            auto p = findPanel(handle);
            auto ctrl = findCtrl(handle, id);
            // Checked again as the tick arrives, since the callback of another control may have
            // disabled the timer meanwhile.
            if (p && ctrl && ctrl->enabled) dispatchCtrl(*p, *ctrl, EVENT_TIMER_TICK);
        });
        return w;
    }
    case CTRL_WEB_BROWSER: {
        // The browser itself comes from brivale_runtime_web, into this place, when a program
        // asks for it; programs without it do not carry a browser engine.
        auto *place = new QFrame(canvas);
        place->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(place);
        layout->setContentsMargins(0, 0, 0, 0);
        return place;
    }
    case CTRL_STRIP_CHART: return newStripChart(canvas);
    case CTRL_DECORATION: {
        auto *f = new QFrame(canvas);
        f->setFrameShape(QFrame::Box);
        return f;
    }
    default:
        return nullptr;
    }
}

// An animated image (the waiting animation) plays; any other shows still.
void showPicture(QLabel *label, const QString &file)
{
    // The old animation is deleted later, because this may be running from within one of its own
    // signals.
    if (QMovie *old = label->movie()) old->deleteLater();
    auto movie = std::make_unique<QMovie>(file);
    // A frame count of 0 means the format cannot tell, and such a file is treated as animated;
    // exactly 1 frame is a still picture and goes to the pixmap below.
    if (!file.isEmpty() && movie->isValid() && movie->frameCount() != 1) {
        movie->setParent(label);
        label->setMovie(movie.get());
        // The label became the parent above, so the unique_ptr has to let go or the movie would be
        // deleted twice.
        movie.release()->start();
        return;
    }
    label->setPixmap(QPixmap(file));
}

// Must be called after interval or enabled changes. Seconds become whole milliseconds, 0.25 giving
// 250. Under a host with stepped timers the QTimer stays stopped and the ticks come from
// stepControlTimers.
void updateTimer(Control &c)
{
    if (!c.timer) return;
    c.timer->setInterval(static_cast<int>(std::lround(c.interval * 1000.0)));
    bool stepped = popupHost() && popupHost()->steppedTimers();
    if (c.enabled && !stepped) c.timer->start();
    else c.timer->stop();
}

// The text as shown, with a text box's breaks as LF. A widget of another kind gives an empty text,
// which GetCtrlVal then fails to read as a number or not, as StrToInt decides.
QString textOf(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
    if (auto *r = qobject_cast<QComboBox *>(w)) return r->currentText();
    if (auto *t = qobject_cast<QPlainTextEdit *>(w)) return t->toPlainText();
    if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
    return {};
}

namespace {

// A text box shows every CR, alone or before a LF, as a line break and reads each break back as a
// LF. The form of a break the program gave is kept as the state of the line after it, where it
// stays while the lines around it are edited; a break the user types is a LF.
enum BreakForm { lf_break = -1, cr_break = 1, crlf_break = 2 };

// What a text box shows for text: each CR LF and each lone CR as a LF.
QString shownInTextBox(QString text)
{
    // The pairs have to go first: with the lone CR replaced first, each CR LF would become two
    // line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Gives the breaks of bytes, just put into the text box from the end of line `line` on, their forms.
// CR and LF are never the second byte of a GBK character.
void markBreakForms(Control &c, QPlainTextEdit *t, int line, const std::string &bytes)
{
    if (bytes.find('\r') == std::string::npos) return;  // new lines are LF lines already
    c.breakForms = true;
    QTextBlock after = t->document()->findBlockByNumber(line).next();
    for (std::size_t i = 0; i < bytes.size() && after.isValid(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        const bool pair = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        // LF is written out too when other breaks are present. Its value -1 equals the state Qt
        // gives a line nobody marked, so lines typed by the user count as LF.
        after.setUserState(bytes[i] == '\n' ? lf_break : pair ? crlf_break : cr_break);
        if (pair) ++i;
        after = after.next();
    }
}

// The bytes of a text box's text (its breaks read as LF) with the kept forms of its breaks.
std::string withBreakForms(const QPlainTextEdit *t, const std::string &bytes)
{
    // The reverse of markBreakForms: the n-th LF in the bytes belongs to the line n places after
    // the first, whose state tells how it was written. With states 2 and 1, "a\nb\nc" becomes
    // "a\r\nb\rc".
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    QTextBlock after = t->document()->firstBlock().next();
    for (char ch : bytes) {
        if (ch != '\n' || !after.isValid()) {
            out += ch;
            continue;
        }
        const int form = after.userState();
        out += form == crlf_break ? "\r\n" : form == cr_break ? "\r" : "\n";
        after = after.next();
    }
    return out;
}

// After the program put value (given to the field as given, which it shows as shown) into a string
// or text box: replacing what it held when before is null, else added to what it showed before
// (asked only when needed: a terminal adds a line at a time to a long text).
void keepBytes(Control &c, const char *value, const QString &given, const QString &shown,
               const std::function<QString()> &before)
{
    // Qt's text cannot hold every byte sequence, so the program's bytes are kept when converting
    // to Unicode and back does not return them unchanged. keptBytes and keptText go together: the
    // bytes count for as long as the field still shows keptText. It has to run before the widget
    // is changed, as before() must give the old text.
    const std::string bytes = value ? value : "";
    const bool exact = fromQ(given) == bytes;
    c.keptTold = false;
    if (!before) {
        c.keptBytes.reset();
        c.keptText.clear();
        if (!exact) {
            c.keptBytes = bytes;
            c.keptText = shown;
        }
        return;
    }
    // Nothing was lost before and nothing is lost now, so the text can be converted when it is
    // asked for. Returning here spares reading the whole box for each added line.
    if (!c.keptBytes && exact) return;
    const QString previous = before();
    // Either nothing was kept so far, or the user has edited the text since. In both cases the
    // kept bytes start anew from what the box shows now, with its break forms, and the added bytes
    // follow.
    if (!c.keptBytes || c.keptText != previous) {
        auto *t = qobject_cast<QPlainTextEdit *>(c.widget);
        c.keptBytes = t && c.breakForms ? withBreakForms(t, fromQ(previous)) : fromQ(previous);
        c.keptText = previous;
    }
    *c.keptBytes += bytes;
    c.keptText += shown;
}

// The bytes a program reads back from a field: exactly those it wrote while the shown text is
// untouched, otherwise the shown text converted, with the break forms put back for a text box that
// had any CR.
std::string fieldBytes(const Control &c)
{
    QString now = textOf(c.widget);
    if (c.keptBytes && now == c.keptText) return *c.keptBytes;
    if (auto *t = qobject_cast<QPlainTextEdit *>(c.widget); t && c.breakForms) return withBreakForms(t, fromQ(now));
    return fromQ(now);
}

}  // namespace

// A right click is the program's (EVENT_RIGHT_CLICK); Qt's own edit and scroll menus would
// come up after the program's menu.
void leaveRightClickToProgram(QWidget *w)
{
    // The inner widgets need it too: a text box's viewport or a combo box's line edit receives the
    // click itself and has a policy of its own.
    w->setContextMenuPolicy(Qt::NoContextMenu);
    for (QWidget *inner : w->findChildren<QWidget *>()) inner->setContextMenuPolicy(Qt::NoContextMenu);
}

}  // namespace

// Applies the looks queued by applyLook. The queue is swapped out first so that looks queued
// during the work wait for the next round. An id may by now belong to no control or to a new one
// under the same number, hence the lookup and the flag.
void applyPendingLooks(Panel &panel)
{
    std::vector<int> pending;
    pending.swap(panel.looksPending);
    for (int id : pending)
        if (auto it = panel.controls.find(id); it != panel.controls.end() && it->second->lookPending && !it->second->dead)
            applyLookNow(*it->second);
}

// Breaks text between any two characters so that each line fits the room. If the room holds three
// equal characters, "abcdefg" becomes "abc", "def" and "g". Text that fits as it is, or a room of
// 0 or less, returns unchanged.
QString wrappedButtonText(const QString &text, const QFontMetrics &metrics, int room)
{
    if (room <= 0 || metrics.horizontalAdvance(text) <= room) return text;
    QString lines, line;
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the basic plane takes two QChars; splitting them between lines would
        // leave two unreadable halves.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, n);
        i += n;
        // The test for an empty line lets a character wider than the room stand alone; otherwise
        // an empty line would be put out before it. A line break in the text starts a new line and
        // is not added again.
        if (piece == QLatin1String("\n") || (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > room)) {
            lines += line + QLatin1Char('\n');
            line.clear();
            if (piece == QLatin1String("\n")) continue;
        }
        line += piece;
    }
    return lines + line;
}

// 0 for a control that is not a push button, which wrappedButtonText takes as no wrapping.
int buttonTextRoom(const Control &c)
{
    auto *button = dynamic_cast<Button *>(c.widget.data());
    return button ? button->textRoom() : 0;
}

// The widget whose style draws the control: the shared holder for a coloured push button,
// otherwise the control's own widget. Measurements of borders and text should go through it.
const QWidget *drawnAs(const Control &c)
{
    auto *button = dynamic_cast<Button *>(c.widget.data());
    return button ? button->drawer() : c.widget.data();
}

// Gives back the button's share of its holder. The control is set to noColouring first, so a
// second call does not lower the count again.
void releaseColouring(Control &c)
{
    const std::array<int, 3> colours = c.colouring;
    c.colouring = noColouring;
    if (auto *button = dynamic_cast<Button *>(c.widget.data())) button->look = nullptr;
    if (colours == noColouring || !c.panel) return;
    auto it = c.panel->colourings.find(colours);
    // The holder goes with its last user. Its deletion is put off to the event loop, since this
    // can run while a button is being handled.
    if (it == c.panel->colourings.end() || --it->second.users > 0) return;
    if (it->second.holder) it->second.holder->deleteLater();
    c.panel->colourings.erase(it);
}

// Makes the widget, enters the Control in the panel and applies its first look; returns the id, or
// RT_ERR_BAD_VALUE for a style makeWidget does not know. The caller chooses a free id, as an entry
// under the same one would be replaced.
int createControl(Panel &panel, int style, int id, const QString &label, int top, int left)
{
    holdPaint(panel);
    auto c = std::make_shared<Control>();
    c->id = id;
    c->style = style;
    c->panel = &panel;
    QWidget *w = makeWidget(style, panel.canvas, panel.handle, id, *c);
    if (!w) return RT_ERR_BAD_VALUE;
    c->widget = w;
    w->setMouseTracking(true);
    leaveRightClickToProgram(w);
    QSize size = defaultSize(style);
    w->setGeometry(left, top, size.width(), size.height());
    c->label = label;
    if (hasCaption(style)) {
        c->caption = new QLabel(label, panel.canvas);
    } else if (auto *b = qobject_cast<QAbstractButton *>(w); b && !dynamic_cast<Button *>(b)) {
        b->setText(label);  // a push button's text is part of its look
    } else if (auto *l = qobject_cast<QLabel *>(w); l && style == CTRL_TEXT_MSG) {
        l->setText(label);
        l->adjustSize();
    }
    if (style == CTRL_TIMER) c->enabled = true;
    // Signal handlers find the control through this map, so until this line a signal of the new
    // widget leads nowhere.
    panel.controls[id] = c;
    placeCaption(*c);
    applyLook(*c);
    updateTimer(*c);
    w->show();
    return id;
}

// Data type 2 keeps the given decimals and 1 is held within 0 to 4294967295; any other uses the
// limits as given. The settings that do not fit the widget's kind are passed over.
void configureControl(Control &c, int dataType, double min, double max, int decimals, bool checkMode,
                      int columns, bool clickToggles)
{
    c.dataType = dataType;
    c.ledClickToggles = clickToggles;
    if (auto *n = qobject_cast<QDoubleSpinBox *>(c.widget.data())) {
        // A new range or precision can move the present value and fire valueChanged, which would
        // otherwise reach the program as a user's commit.
        Programmatic programmatic;
        // The decimals come before the range because the spin box rounds its limits to the
        // decimals it has at that moment.
        n->setDecimals(dataType == 2 ? decimals : 0);
        if (dataType == 1) n->setRange(std::max(0.0, min), std::min(4294967295.0, max));
        else n->setRange(min, max);
    }
    if (auto *t = qobject_cast<QTableWidget *>(c.widget.data())) t->setColumnCount(std::max(1, columns));
    c.listChecks = checkMode;
    if (auto *led = dynamic_cast<Led *>(c.widget.data())) led->clickToggles = clickToggles;
}

// Moves the timers on by the given time and sends the ticks due, with no wall clock involved. A
// step of 1 second on an interval of 0.3 gives three ticks and leaves 0.1 for the next step.
void stepControlTimers(double seconds)
{
    for (int h : livePanels()) {
        auto p = findPanel(h);
        if (!p) continue;
        // Callbacks may create or discard controls, which would upset a walk over the map itself.
        // The copied shared pointers keep discarded ones readable until their dead flag is seen.
        std::vector<std::shared_ptr<Control>> timers;
        for (auto &[id, c] : p->controls)
            if (c->timer && !c->dead) timers.push_back(c);
        for (auto &c : timers) {
            if (!c->enabled || c->interval <= 0) continue;
            c->stepped += seconds;
            // The small allowance takes up rounding: ten steps of 0.1 add up to slightly less than
            // 1, and an interval of 1 would otherwise tick one step late. An interval of 0 or less
            // was skipped above, as this loop would not end for it.
            while (c->stepped + 1e-9 >= c->interval && !c->dead && c->enabled) {
                c->stepped -= c->interval;
                // Looked up for every tick, since the callback of the tick before may have
                // discarded the panel.
                auto live = findPanel(h);
                if (!live) break;
                dispatchCtrl(*live, *c, EVENT_TIMER_TICK);
            }
        }
    }
}

}  // namespace rt

using namespace rt;

namespace {

// Null both for a missing control and for a widget of another kind, so callers can cover the two
// with one test.
template <class W>
W *widgetAs(const std::shared_ptr<Control> &c) { return c ? qobject_cast<W *>(c->widget.data()) : nullptr; }

// The search begins above the resource's ids, at a hint that NewCtrl moves past each id it gives
// and DiscardCtrl pulls back to a freed one. Making thousands of controls in a row thus does not
// search from the start each time, and freed ids are used again.
int lowestFreeId(Panel &p)
{
    int id = std::max(p.maxResourceCtrl + 1, p.freeIdHint);
    while (p.controls.count(id)) ++id;
    return id;
}

}  // namespace

// Returns the new control's id, or a negative code. A numeric field made this way starts as a
// whole-number field over the full int range.
int NewCtrl(int panel, int style, const char *label, int top, int left)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    Programmatic programmatic;
    int id = createControl(*p, style, lowestFreeId(*p), toQ(label), top, left);
    if (id > 0) {
        p->freeIdHint = id + 1;
        if (style == CTRL_NUMERIC) configureControl(*p->controls[id], 0, INT_MIN, INT_MAX, 0, false, 2, false);
        relayoutLater(*p);
    }
    return id;
}

int DiscardCtrl(int panel, int control)
{
    auto p = findPanel(panel);
    auto c = findCtrl(panel, control);
    if (!p) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    holdPaint(*p);
    // Set before anything is taken down, for those still holding the shared pointer: a list's
    // second event, a timer being stepped or a look waiting to be applied.
    c->dead = true;
    // Done while the panel and the widget are both still there, as the holder's count lives in the
    // panel.
    releaseColouring(*c);
    if (c->timer) c->timer->stop();
    // Later, not now: this may be the control's own callback.
    if (c->widget) {
        c->widget->hide();
        c->widget->deleteLater();
    }
    if (c->caption) c->caption->deleteLater();
    p->controls.erase(control);
    p->freeIdHint = std::min(p->freeIdHint, control);
    relayoutLater(*p);
    return 0;
}

// The data pointer is stored as given and handed back with each event, so what it points to must
// live as long as the callback is installed.
int InstallCtrlCallback(int panel, int control, CtrlCallbackPtr fn, void *callbackData)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    c->callback = fn;
    c->callbackData = callbackData;
    return 0;
}

// Moves the focus and tells the control's callback, in that order. The braces end the Programmatic
// guard before the callback runs, so the callback is not treated as part of this change.
int SetActiveCtrl(int panel, int control)
{
    auto p = findPanel(panel);
    auto c = findCtrl(panel, control);
    if (!p) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    {
        Programmatic programmatic;
        c->widget->setFocus(Qt::OtherFocusReason);
        // Remembered for GetActiveCtrl, which falls back on it when the window's focus widget
        // belongs to no control.
        p->window->setProperty("rt_active", control);
    }
    dispatchCtrl(*p, *c, EVENT_GOT_FOCUS);
    return 0;
}

// The control with the keyboard focus if there is one, else the one last made active by
// SetActiveCtrl, else 0.
int GetActiveCtrl(int panel)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    if (Control *c = controlOfWidget(p->window->focusWidget(), p.get())) return c->id;
    return p->window->property("rt_active").toInt();
}

int SetCtrlAttributeInt(int panel, int control, int attribute, long long value)
{
    // From another thread the call is made again on the GUI thread, since widgets may be touched
    // there alone. The lambda refers to this call's arguments and gives its result, so it has to
    // finish before onGui returns.
    if (offGuiThread()) return onGui([&] { return SetCtrlAttributeInt(panel, control, attribute, value); });
    auto p = findPanel(panel);
    auto c = findCtrl(panel, control);
    if (!p) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    Programmatic programmatic;
    holdPaint(*p);
    QWidget *w = c->widget;
    int v = static_cast<int>(value);
    // The first switch stores or applies the value, the second does the follow-up a group of
    // attributes shares. Attributes handed to another setter return at once and skip the second.
    switch (attribute) {
    case ATTR_CTRL_VAL: return SetCtrlValInt(panel, control, value);
    case ATTR_TOP: w->move(w->x(), v); break;
    case ATTR_LEFT: w->move(v, w->y()); break;
    // Marks the size as the program's own, after which setMessageText stops fitting a text message
    // to its text. A negative size is taken as 0.
    case ATTR_WIDTH: w->resize(std::max(0, v), w->height()); c->sizeSet = true; break;
    case ATTR_HEIGHT: w->resize(w->width(), std::max(0, v)); c->sizeSet = true; break;
    case ATTR_DIMMED: w->setEnabled(v == 0); break;
    // A timer's widget stays hidden whatever the program asks.
    case ATTR_VISIBLE: w->setVisible(v != 0 && c->style != CTRL_TIMER); break;
    case ATTR_LABEL_LEFT: if (c->caption) c->caption->setProperty("rt_left", v); break;
    case ATTR_CMD_BUTTON_COLOR: c->color = v; break;
    case ATTR_ON_COLOR: c->onColor = v; break;
    case ATTR_TEXT_BGCOLOR: c->textBgColor = v; break;
    case ATTR_TEXT_COLOR: c->textColor = v; break;
    // Just timers have this attribute. Disabling one drops the time it had gathered from steps, so
    // when enabled again it waits a full interval.
    case ATTR_ENABLED: if (!c->timer) return RT_ERR_BAD_ATTRIBUTE; c->enabled = v != 0; if (!c->enabled) c->stepped = 0; updateTimer(*c); break;
    case ATTR_INTERVAL: return SetCtrlAttributeDouble(panel, control, attribute, static_cast<double>(value));
    case ATTR_CTRL_INDEX: return SetCtrlIndex(panel, control, v);
    // The limits are passed on from value, not from the int v: 4000000000 is a proper limit for an
    // unsigned field but does not fit an int.
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE: return SetCtrlAttributeDouble(panel, control, attribute, static_cast<double>(value));
    default: return RT_ERR_BAD_ATTRIBUTE;
    }
    switch (attribute) {
    case ATTR_TOP: case ATTR_LEFT: case ATTR_VISIBLE: case ATTR_LABEL_LEFT:
        placeCaption(*c);
        relayoutLater(*p);
        break;
    case ATTR_WIDTH: case ATTR_HEIGHT:  // the picture is sized to the button
        // The picture is read again because loadImage may have shrunk it to the old size; scaling
        // that up after the button grew would look coarse.
        if (!c->imageFile.empty()) c->image = loadImage(c->imageFile, pictureRoom(*c));
        placeCaption(*c);
        applyLook(*c);
        relayoutLater(*p);
        break;
    case ATTR_CMD_BUTTON_COLOR: case ATTR_ON_COLOR: case ATTR_TEXT_BGCOLOR: case ATTR_TEXT_COLOR:
        applyLook(*c);
        break;
    default:
        break;
    }
    return 0;
}

// Handles what needs fractions and passes the rest to the integer setter, cutting the fraction
// off. The attributes the integer setter sends here are all answered in this switch, so the two do
// not call each other in a circle.
int SetCtrlAttributeDouble(int panel, int control, int attribute, double value)
{
    if (offGuiThread()) return onGui([&] { return SetCtrlAttributeDouble(panel, control, attribute, value); });
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    Programmatic programmatic;
    switch (attribute) {
    case ATTR_INTERVAL:
        // Zero and negative intervals are refused; stepControlTimers and the QTimer both need a
        // positive one.
        if (!c->timer || value <= 0) return RT_ERR_BAD_VALUE;
        c->interval = value;
        updateTimer(*c);
        return 0;
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE:
        // A strip chart takes its two limits together, so both are read, the one named is
        // replaced, and the pair is set again.
        if (double min = 0, max = 0; stripChartRange(c->widget, &min, &max)) {
            (attribute == ATTR_MIN_VALUE ? min : max) = value;
            return configureStripChart(c->widget, min, max, 0) ? 0 : RT_ERR_BAD_VALUE;
        }
        if (auto *n = widgetAs<QDoubleSpinBox>(c)) {
            if (attribute == ATTR_MIN_VALUE) n->setMinimum(value);
            else n->setMaximum(value);
            return 0;
        }
        return RT_ERR_BAD_ATTRIBUTE;
    case ATTR_CTRL_VAL: return SetCtrlValDouble(panel, control, value);
    default: return SetCtrlAttributeInt(panel, control, attribute, static_cast<long long>(value));
    }
}

int SetCtrlAttributeStr(int panel, int control, int attribute, const char *value)
{
    if (offGuiThread()) return onGui([&] { return SetCtrlAttributeStr(panel, control, attribute, value); });
    auto p = findPanel(panel);
    auto c = findCtrl(panel, control);
    if (!p) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    Programmatic programmatic;
    holdPaint(*p);
    switch (attribute) {
    case ATTR_IMAGE_FILE:
        c->imageFile = value ? value : "";
        c->image = loadImage(c->imageFile, pictureRoom(*c));
        // A picture control loads the file itself, so that an animation can play. The pixmap held
        // in the Control serves buttons, through applyLook.
        if (auto *l = widgetAs<QLabel>(c); l && c->style == CTRL_PICTURE) showPicture(l, qPath(value));
        applyLook(*c);
        return 0;
    case ATTR_LABEL_TEXT:
        // The text goes where the label lives: to the caption, to the message itself, which may
        // then resize, or into the Control, from where applyLook puts it on a button.
        if (c->caption) {
            c->caption->setText(toQ(value));
            placeCaption(*c);
        } else if (c->style == CTRL_TEXT_MSG) {
            setMessageText(*c, toQ(value));
        } else if (auto *l = widgetAs<QLabel>(c)) {
            l->setText(toQ(value));
        } else {
            c->label = toQ(value);
            applyLook(*c);
        }
        return 0;
    case ATTR_CTRL_VAL: return SetCtrlValStr(panel, control, value);
    default: return RT_ERR_BAD_ATTRIBUTE;
    }
}

int GetCtrlAttribute(int panel, int control, int attribute, int *value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    if (!value) return RT_ERR_BAD_VALUE;
    QWidget *w = c->widget;
    switch (attribute) {
    case ATTR_CTRL_VAL: return GetCtrlVal(panel, control, value);
    case ATTR_TOP: *value = w->y(); return 0;
    case ATTR_LEFT: *value = w->x(); return 0;
    case ATTR_WIDTH: *value = w->width(); return 0;
    case ATTR_HEIGHT: *value = w->height(); return 0;
    // Tells whether this control was dimmed itself. isEnabled would also say no for every control
    // on a dimmed panel.
    case ATTR_DIMMED: *value = w->testAttribute(Qt::WA_ForceDisabled) ? 1 : 0; return 0;
    // isHidden reports the control's own setting, so the answer does not depend on whether the
    // panel is on the screen yet.
    case ATTR_VISIBLE: *value = c->style == CTRL_TIMER ? 0 : (w->isHidden() ? 0 : 1); return 0;
    case ATTR_LABEL_LEFT: *value = c->caption ? c->caption->x() : w->x(); return 0;
    case ATTR_CMD_BUTTON_COLOR: *value = c->color; return 0;
    case ATTR_ON_COLOR: *value = c->onColor; return 0;
    case ATTR_TEXT_BGCOLOR: *value = c->textBgColor; return 0;
    case ATTR_TEXT_COLOR: *value = c->textColor; return 0;
    case ATTR_ENABLED: *value = c->enabled ? 1 : 0; return 0;
    case ATTR_CTRL_STYLE: *value = c->style; return 0;
    case ATTR_CTRL_INDEX: return GetCtrlIndex(panel, control, value);
    // Counted in the bytes GetCtrlValStr would give, without the ending zero: a Chinese character
    // in GBK counts 2.
    case ATTR_STRING_TEXT_LENGTH: *value = static_cast<int>(fieldBytes(*c).size()); return 0;
    default: return RT_ERR_BAD_ATTRIBUTE;
    }
}

int GetCtrlAttribute(int panel, int control, int attribute, unsigned *value)
{
    // The value goes to the unsigned reader directly, which takes a numeric field's number without
    // a detour through int.
    if (attribute == ATTR_CTRL_VAL) return GetCtrlVal(panel, control, value);
    int v = 0;
    int r = GetCtrlAttribute(panel, control, attribute, &v);
    if (r == 0 && value) *value = static_cast<unsigned>(v);
    return r;
}

int GetCtrlAttribute(int panel, int control, int attribute, double *value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    if (!value) return RT_ERR_BAD_VALUE;
    if (attribute == ATTR_INTERVAL && c->timer) {
        *value = c->interval;
        return 0;
    }
    if ((attribute == ATTR_MIN_VALUE || attribute == ATTR_MAX_VALUE) && c->style == CTRL_STRIP_CHART)
        return stripChartRange(c->widget, attribute == ATTR_MIN_VALUE ? value : nullptr,
                               attribute == ATTR_MAX_VALUE ? value : nullptr) ? 0 : RT_ERR_BAD_CTRL;
    if (attribute == ATTR_CTRL_VAL) return GetCtrlVal(panel, control, value);
    int v = 0;
    int r = GetCtrlAttribute(panel, control, attribute, &v);
    if (r == 0) *value = v;
    return r;
}

int GetCtrlAttributeStr(int panel, int control, int attribute, char *buffer, std::size_t size)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    switch (attribute) {
    case ATTR_LABEL_TEXT:
        copyBounded(fromQ(c->caption ? c->caption->text() : c->label), buffer, size);
        return 0;
    case ATTR_IMAGE_FILE: copyBounded(c->imageFile, buffer, size); return 0;
    case ATTR_CTRL_VAL: return GetCtrlValStr(panel, control, buffer, size);
    default: return RT_ERR_BAD_ATTRIBUTE;
    }
}

int GetCtrlBoundingRect(int panel, int control, int *top, int *left, int *height, int *width)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    QRect r = c->widget->geometry();
    // The caption counts when it would show with its panel, even if the panel is hidden. A widget
    // at y 50, 24 high, with a caption at y 33 gives top 33 and height 41.
    if (c->caption && c->caption->isVisibleTo(c->caption->parentWidget())) r = r.united(c->caption->geometry());
    if (top) *top = r.top();
    if (left) *left = r.left();
    if (height) *height = r.height();
    if (width) *width = r.width();
    return 0;
}

int SetCtrlToolTipAttribute(int panel, int control, int attribute, const char *text)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    if (attribute != CTRL_TOOLTIP_ATTR_TEXT) return RT_ERR_BAD_ATTRIBUTE;
    // The text is kept apart from the widget, so switching the tool tip off and on again brings it
    // back without the program setting it anew.
    c->tooltip = text ? text : "";
    c->widget->setToolTip(c->tooltipEnabled ? toQ(c->tooltip) : QString());
    return 0;
}

int SetCtrlToolTipAttribute(int panel, int control, int attribute, int value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    if (attribute != CTRL_TOOLTIP_ATTR_ENABLE) return RT_ERR_BAD_ATTRIBUTE;
    c->tooltipEnabled = value != 0;
    c->widget->setToolTip(c->tooltipEnabled ? toQ(c->tooltip) : QString());
    return 0;
}

// ---- values ------------------------------------------------------------------------------------

namespace {

// Selects the first item with the value; further items of the same value are not reached, and
// without a match the selection stays. The ring is used if given, so list must not be null when
// ring is.
int selectByValue(QComboBox *ring, QListWidget *list, const QVariant &value)
{
    int count = ring ? ring->count() : list->count();
    for (int i = 0; i < count; ++i) {
        QVariant v = ring ? ring->itemData(i) : list->item(i)->data(Qt::UserRole);
        if (v == value) {
            if (ring) ring->setCurrentIndex(i);
            else list->setCurrentRow(i);
            return 0;
        }
    }
    return RT_ERR_BAD_VALUE;
}

// Invalid when nothing is selected, which callers report as RT_ERR_BAD_VALUE. The style test keeps
// out a string field turned into a combo box: it has the same widget class, but its value is its
// text.
QVariant currentValue(const std::shared_ptr<Control> &c)
{
    if (auto *r = widgetAs<QComboBox>(c); r && c->style == CTRL_RING)
        return r->currentIndex() < 0 ? QVariant() : r->currentData();
    if (auto *l = widgetAs<QListWidget>(c)) return l->currentRow() < 0 ? QVariant() : l->currentItem()->data(Qt::UserRole);
    return {};
}

}  // namespace

// The number goes to each kind in its own form: checked or not, a spin box value, the item
// carrying it, or its decimal text. In a text box that text is added at the end, as SetCtrlValStr
// does.
int SetCtrlValInt(int panel, int control, long long value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    Programmatic programmatic;
    QWidget *w = c->widget;
    if (isToggle(c->style)) {
        static_cast<QAbstractButton *>(w)->setChecked(value != 0);
        w->update();
        return 0;
    }
    if (auto *n = qobject_cast<QDoubleSpinBox *>(w)) {
        n->setValue(static_cast<double>(value));
        return 0;
    }
    if (c->style == CTRL_RING || c->style == CTRL_LIST_BOX)
        return selectByValue(qobject_cast<QComboBox *>(w), qobject_cast<QListWidget *>(w), QVariant(static_cast<int>(value)));
    return SetCtrlValStr(panel, control, std::to_string(value).c_str());
}

// A numeric field takes the value with its fraction; for the other kinds it is cut towards zero,
// 2.7 becoming 2.
int SetCtrlValDouble(int panel, int control, double value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    if (auto *n = widgetAs<QDoubleSpinBox>(c)) {
        Programmatic programmatic;
        n->setValue(value);
        return 0;
    }
    return SetCtrlValInt(panel, control, static_cast<long long>(value));
}

// Replaces a string field's text but adds to a text box, unlike ResetTextBox, which replaces there
// too. For a ring or list it selects the item whose value is this text.
int SetCtrlValStr(int panel, int control, const char *value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    Programmatic programmatic;
    QString text = toQ(value);
    QWidget *w = c->widget;
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        keepBytes(*c, value, text, text, nullptr);
        e->setText(text);
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(w)) {
        // Called before the insertion, because it compares the box's present text with the one
        // kept. The reading is passed as a function so that it happens just when needed.
        keepBytes(*c, value, text, shownInTextBox(text), [t] { return t->toPlainText(); });
        // A text box adds to what it holds. A view at the end follows, as a terminal or a log is
        // read; a reader who scrolled up stays where they are.
        QScrollBar *bar = t->verticalScrollBar();
        // Asked before the insertion: afterwards the maximum has grown, and a view that stood at
        // the end would look scrolled up.
        bool following = bar->value() >= bar->maximum();
        QTextCursor cursor(t->document());
        cursor.movePosition(QTextCursor::End);
        // The line the new text is joined to. The first break inserted ends this line, which is
        // where markBreakForms starts counting.
        const int line = cursor.blockNumber();
        cursor.insertText(text);
        markBreakForms(*c, t, line, value ? value : "");
        if (following) bar->setValue(bar->maximum());
    } else if (qobject_cast<QLabel *>(w) && c->style == CTRL_TEXT_MSG) setMessageText(*c, text);
    else if (c->style == CTRL_RING || c->style == CTRL_LIST_BOX)
        return selectByValue(qobject_cast<QComboBox *>(w), qobject_cast<QListWidget *>(w), QVariant(text));
    else if (auto *combo = qobject_cast<QComboBox *>(w)) combo->setEditText(text);
    else return RT_ERR_BAD_VALUE;
    // The text is now the program's, so Return does not commit it until the user types again.
    c->userEdited = false;
    return 0;
}

int GetCtrlVal(int panel, int control, int *value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    if (!value) return RT_ERR_BAD_VALUE;
    QWidget *w = c->widget;
    // The cast relies on isToggle naming just styles that are buttons.
    if (isToggle(c->style)) {
        *value = static_cast<QAbstractButton *>(w)->isChecked() ? 1 : 0;
        return 0;
    }
    if (auto *n = qobject_cast<QDoubleSpinBox *>(w)) {
        *value = static_cast<int>(static_cast<long long>(n->value()));
        return 0;
    }
    if (c->style == CTRL_RING || c->style == CTRL_LIST_BOX) {
        QVariant v = currentValue(c);
        // With nothing selected, or an item whose value is not a number, the caller's variable is
        // left as it was.
        if (!v.isValid()) return RT_ERR_BAD_VALUE;
        bool ok = false;
        int n = v.toInt(&ok);
        if (!ok) return RT_ERR_BAD_VALUE;
        *value = n;
        return 0;
    }
    std::string text = fromQ(textOf(w));
    return StrToInt(text.c_str(), value) ? 0 : RT_ERR_BAD_VALUE;
}

// A numeric field is read by way of long long, so 4000000000 arrives whole. The other kinds go
// through the int reader.
int GetCtrlVal(int panel, int control, unsigned *value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    if (!value) return RT_ERR_BAD_VALUE;
    if (auto *n = widgetAs<QDoubleSpinBox>(c)) {
        *value = static_cast<unsigned>(static_cast<long long>(n->value()));
        return 0;
    }
    int v = 0;
    int r = GetCtrlVal(panel, control, &v);
    if (r == 0) *value = static_cast<unsigned>(v);
    return r;
}

int GetCtrlVal(int panel, int control, double *value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    if (!value) return RT_ERR_BAD_VALUE;
    if (auto *n = widgetAs<QDoubleSpinBox>(c)) {
        *value = n->value();
        return 0;
    }
    int v = 0;
    int r = GetCtrlVal(panel, control, &v);
    if (r == 0) *value = v;
    return r;
}

// A ring or list gives the value of the selected item, not its label; a numeric field gives its
// number with its decimals; the rest give their bytes through fieldBytes.
int GetCtrlValStr(int panel, int control, char *buffer, std::size_t size)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    if (!buffer || size == 0) return RT_ERR_BAD_VALUE;
    if (c->style == CTRL_RING || c->style == CTRL_LIST_BOX) {
        QVariant v = currentValue(c);
        if (!v.isValid()) return RT_ERR_BAD_VALUE;  // empty: the buffer stays as it was
        copyBounded(fromQ(v.toString()), buffer, size);
        return 0;
    }
    if (auto *n = widgetAs<QDoubleSpinBox>(c)) {
        copyBounded(fromQ(n->textFromValue(n->value())), buffer, size);
        return 0;
    }
    copyBounded(fieldBytes(*c), buffer, size);
    return 0;
}

int ResetTextBox(int panel, int control, const char *text)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    Programmatic programmatic;
    if (auto *t = widgetAs<QPlainTextEdit>(c)) {
        const QString given = toQ(text);
        // No function for the earlier text is passed, which tells keepBytes to replace and not to
        // add.
        keepBytes(*c, text, given, shownInTextBox(given), nullptr);
        t->setPlainText(given);
        // setPlainText has built new, unmarked lines, so the old forms no longer count. The
        // marking must follow it, and turns breakForms on again if the new text has a CR.
        c->breakForms = false;
        markBreakForms(*c, t, 0, text ? text : "");
    } else {
        return SetCtrlValStr(panel, control, text);
    }
    c->userEdited = false;
    return 0;
}

int DefaultCtrl(int panel, int control) { return RT_ERR_BAD_ATTRIBUTE; }

// ---- lists and rings ---------------------------------------------------------------------------

namespace {

// An index below 0 or past the end adds the item last. The style test leaves combo boxes made from
// string fields to the Combo_ functions.
int insertItem(int panel, int control, int index, const char *label, const QVariant &value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    Programmatic programmatic;
    if (auto *r = widgetAs<QComboBox>(c); r && c->style == CTRL_RING) {
        int at = index < 0 || index > r->count() ? r->count() : index;
        r->insertItem(at, toQ(label), value);
        return 0;
    }
    if (auto *l = widgetAs<QListWidget>(c)) {
        int at = index < 0 || index > l->count() ? l->count() : index;
        auto *item = new QListWidgetItem(toQ(label));
        item->setData(Qt::UserRole, value);
        // The check box is set up while the item is still outside the list, where it sends no
        // change signal. The list owns the item once it is inserted.
        if (c->listChecks) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        l->insertItem(at, item);
        return 0;
    }
    return RT_ERR_BAD_CTRL;
}

QListWidgetItem *listItem(const std::shared_ptr<Control> &c, int index)
{
    auto *l = widgetAs<QListWidget>(c);
    return l && index >= 0 && index < l->count() ? l->item(index) : nullptr;
}

// -1 for a missing control or one without items, so callers need a single test for both. It also
// counts a combo box made from a string field.
int itemCount(const std::shared_ptr<Control> &c)
{
    if (auto *l = widgetAs<QListWidget>(c)) return l->count();
    if (auto *r = widgetAs<QComboBox>(c)) return r->count();
    return -1;
}

}  // namespace

int InsertListItem(int panel, int control, int index, const char *label, const char *value)
{
    return insertItem(panel, control, index, label, QVariant(toQ(value)));
}

int InsertListItem(int panel, int control, int index, const char *label, int value)
{
    return insertItem(panel, control, index, label, QVariant(value));
}

int DeleteListItem(int panel, int control, int index, int count)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    int n = itemCount(c);
    if (n < 0) return RT_ERR_BAD_CTRL;
    if (index < 0 || index >= n) return RT_ERR_BAD_VALUE;
    // A negative count, or one that reaches too far, means up to the end: with 5 items, index 3
    // and count 10 delete 2.
    if (count < 0 || index + count > n) count = n - index;
    Programmatic programmatic;
    for (int i = 0; i < count; ++i) {
        // Items after the deleted one move up, so the same index is used each time. takeItem hands
        // the item over, and it has to be deleted here.
        if (auto *l = widgetAs<QListWidget>(c)) delete l->takeItem(index);
        else widgetAs<QComboBox>(c)->removeItem(index);
    }
    return 0;
}

int ClearListCtrl(int panel, int control)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (itemCount(c) < 0) return RT_ERR_BAD_CTRL;
    Programmatic programmatic;
    if (auto *l = widgetAs<QListWidget>(c)) l->clear();
    else widgetAs<QComboBox>(c)->clear();
    return 0;
}

int GetNumListItems(int panel, int control, int *count)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    int n = itemCount(c);
    if (n < 0) return RT_ERR_BAD_CTRL;
    if (count) *count = n;
    return 0;
}

// Gives -1 when nothing is selected, still with a result of 0.
int GetCtrlIndex(int panel, int control, int *index)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (itemCount(c) < 0) return RT_ERR_BAD_CTRL;
    if (index) *index = widgetAs<QListWidget>(c) ? widgetAs<QListWidget>(c)->currentRow() : widgetAs<QComboBox>(c)->currentIndex();
    return 0;
}

int SetCtrlIndex(int panel, int control, int index)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    int n = itemCount(c);
    if (n < 0) return RT_ERR_BAD_CTRL;
    if (index < 0 || index >= n) return RT_ERR_BAD_VALUE;
    Programmatic programmatic;
    if (auto *l = widgetAs<QListWidget>(c)) l->setCurrentRow(index);
    else widgetAs<QComboBox>(c)->setCurrentIndex(index);
    return 0;
}

int GetLabelFromIndex(int panel, int control, int index, char *buffer, std::size_t size)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    int n = itemCount(c);
    if (n < 0) return RT_ERR_BAD_CTRL;
    if (index < 0 || index >= n) return RT_ERR_BAD_VALUE;
    QString label = widgetAs<QListWidget>(c) ? listItem(c, index)->text() : widgetAs<QComboBox>(c)->itemText(index);
    copyBounded(fromQ(label), buffer, size);
    return 0;
}

namespace {
// Invalid for an index out of range, so callers can tell that from an item with an empty value.
QVariant valueAt(const std::shared_ptr<Control> &c, int index)
{
    if (auto *item = listItem(c, index)) return item->data(Qt::UserRole);
    if (auto *r = widgetAs<QComboBox>(c); r && index >= 0 && index < r->count()) return r->itemData(index);
    return {};
}
}  // namespace

int GetValueFromIndex(int panel, int control, int index, int *value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (itemCount(c) < 0) return RT_ERR_BAD_CTRL;
    QVariant v = valueAt(c, index);
    bool ok = false;
    int n = v.toInt(&ok);
    if (!v.isValid() || !ok) return RT_ERR_BAD_VALUE;
    if (value) *value = n;
    return 0;
}

int GetValueFromIndexStr(int panel, int control, int index, char *buffer, std::size_t size)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (itemCount(c) < 0) return RT_ERR_BAD_CTRL;
    QVariant v = valueAt(c, index);
    if (!v.isValid()) return RT_ERR_BAD_VALUE;
    copyBounded(fromQ(v.toString()), buffer, size);
    return 0;
}

int GetIndexFromValue(int panel, int control, int *index, const char *value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    int n = itemCount(c);
    if (n < 0) return RT_ERR_BAD_CTRL;
    QString wanted = toQ(value);
    // Compared as text, so an item inserted with the number 5 is found by "5". The first match
    // wins; without one the index becomes -1 and the result is an error.
    for (int i = 0; i < n; ++i)
        if (valueAt(c, i).toString() == wanted) {
            if (index) *index = i;
            return 0;
        }
    if (index) *index = -1;
    return RT_ERR_BAD_VALUE;
}

int IsListItemChecked(int panel, int control, int index, int *checked)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!widgetAs<QListWidget>(c)) return RT_ERR_BAD_CTRL;
    auto *item = listItem(c, index);
    if (!item) return RT_ERR_BAD_VALUE;
    if (checked) *checked = item->checkState() == Qt::Checked ? 1 : 0;
    return 0;
}

int CheckListItem(int panel, int control, int index, int checked)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!widgetAs<QListWidget>(c)) return RT_ERR_BAD_CTRL;
    auto *item = listItem(c, index);
    if (!item) return RT_ERR_BAD_VALUE;
    Programmatic programmatic;
    // Makes the item checkable first, so this also works in a list that was not set up with check
    // boxes.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return 0;
}

int GetNumCheckedItems(int panel, int control, int *count)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    auto *l = widgetAs<QListWidget>(c);
    if (!l) return RT_ERR_BAD_CTRL;
    int n = 0;
    for (int i = 0; i < l->count(); ++i) n += l->item(i)->checkState() == Qt::Checked;
    if (count) *count = n;
    return 0;
}

int SetListItemImage(int panel, int control, int index, int image)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!widgetAs<QListWidget>(c)) return RT_ERR_BAD_CTRL;
    auto *item = listItem(c, index);
    if (!item) return RT_ERR_BAD_VALUE;
    Programmatic programmatic;
    // The image number is stored beside the item's value, in a role of its own, because it cannot
    // be told from the icon. GetListItemImage reads it back and gives 0 for an item that had none.
    item->setData(Qt::UserRole + 1, image);
    item->setIcon(image == VAL_NO_IMAGE ? QIcon() : QIcon(markerImage(image)));
    return 0;
}

int GetListItemImage(int panel, int control, int index, int *image)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!widgetAs<QListWidget>(c)) return RT_ERR_BAD_CTRL;
    auto *item = listItem(c, index);
    if (!item) return RT_ERR_BAD_VALUE;
    if (image) *image = item->data(Qt::UserRole + 1).toInt();
    return 0;
}

// Changes label and value and leaves the item's check mark, image and place alone. The value
// becomes text, even if the item had a number.
int ReplaceListItem(int panel, int control, int index, const char *label, const char *value)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    int n = itemCount(c);
    if (n < 0) return RT_ERR_BAD_CTRL;
    if (index < 0 || index >= n) return RT_ERR_BAD_VALUE;
    Programmatic programmatic;
    if (auto *item = listItem(c, index)) {
        item->setText(toQ(label));
        item->setData(Qt::UserRole, toQ(value));
    } else {
        widgetAs<QComboBox>(c)->setItemText(index, toQ(label));
        widgetAs<QComboBox>(c)->setItemData(index, toQ(value));
    }
    return 0;
}

// Takes away check marks, images and selection and scrolls to the top, while the items with their
// labels and values stay.
int RewindListCtrl(int panel, int control)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    auto *l = widgetAs<QListWidget>(c);
    if (!l) return RT_ERR_BAD_CTRL;
    Programmatic programmatic;
    for (int i = 0, n = l->count(); i < n; ++i) {
        QListWidgetItem *item = l->item(i);
        // Just checked items are touched: setting a state on an item without one would give it a
        // check box.
        if (item->data(Qt::CheckStateRole).toInt() == Qt::Checked) item->setCheckState(Qt::Unchecked);
        if (item->data(Qt::UserRole + 1).isValid()) {
            item->setData(Qt::UserRole + 1, QVariant());
            item->setData(Qt::DecorationRole, QVariant());
        }
    }
    // Clears the current row along with the selection, so GetCtrlIndex gives -1 afterwards. The
    // guard keeps that from being reported as a user's choice.
    l->selectionModel()->clear();
    l->verticalScrollBar()->setValue(0);
    l->horizontalScrollBar()->setValue(0);
    return 0;
}

// ---- tables ------------------------------------------------------------------------------------

int InsertTableRows(int panel, int control, int beforeRow, int count)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    auto *t = widgetAs<QTableWidget>(c);
    if (!t) return RT_ERR_BAD_CTRL;
    Programmatic programmatic;
    // Rows count from 1 for the program and from 0 in Qt: beforeRow 3 inserts at 2. A number below
    // 1 or beyond the last row adds the rows at the end.
    int at = beforeRow < 1 || beforeRow > t->rowCount() ? t->rowCount() : beforeRow - 1;
    for (int i = 0; i < count; ++i) t->insertRow(at);
    return 0;
}

int DeleteTableRows(int panel, int control, int firstRow, int count)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    auto *t = widgetAs<QTableWidget>(c);
    if (!t) return RT_ERR_BAD_CTRL;
    // Deleting from an empty table succeeds whatever the row, so clearing a table needs no count
    // beforehand.
    if (t->rowCount() == 0) return 0;
    if (firstRow < 1 || firstRow > t->rowCount()) return RT_ERR_BAD_VALUE;
    Programmatic programmatic;
    // A negative count means to the end. With 5 rows, first row 4 and count 10, the limit 5 - 4 +
    // 1 gives 2.
    int n = count < 0 ? t->rowCount() - firstRow + 1 : std::min(count, t->rowCount() - firstRow + 1);
    for (int i = 0; i < n; ++i) t->removeRow(firstRow - 1);
    return 0;
}

int GetNumTableRows(int panel, int control, int *rows)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    auto *t = widgetAs<QTableWidget>(c);
    if (!t) return RT_ERR_BAD_CTRL;
    if (rows) *rows = t->rowCount();
    return 0;
}

int SetTableCellVal(int panel, int control, int row, int column, const char *text)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    auto *t = widgetAs<QTableWidget>(c);
    if (!t) return RT_ERR_BAD_CTRL;
    if (row < 1 || row > t->rowCount() || column < 1 || column > t->columnCount()) return RT_ERR_BAD_VALUE;
    Programmatic programmatic;
    // The table owns the new item and deletes the one it replaces. The cellChanged this fires is
    // held back by the guard.
    t->setItem(row - 1, column - 1, new QTableWidgetItem(toQ(text)));
    return 0;
}

int GetTableCellVal(int panel, int control, int row, int column, char *buffer, std::size_t size)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    auto *t = widgetAs<QTableWidget>(c);
    if (!t) return RT_ERR_BAD_CTRL;
    if (row < 1 || row > t->rowCount() || column < 1 || column > t->columnCount()) return RT_ERR_BAD_VALUE;
    auto *item = t->item(row - 1, column - 1);
    // A cell nobody has written has no item and reads as an empty text.
    copyBounded(item ? fromQ(item->text()) : std::string(), buffer, size);
    return 0;
}

// ---- combo box -----------------------------------------------------------------------------------

int Combo_NewComboBox(int panel, int control)
{
    // Puts an editable combo box in the place of a string field's line edit. The Control with its
    // id, callback and style stays; CTRL_STRING with a QComboBox as its widget is how the other
    // Combo_ functions recognise it.
    auto p = findPanel(panel);
    auto c = findCtrl(panel, control);
    if (!p) return RT_ERR_BAD_PANEL;
    if (!c || c->style != CTRL_STRING) return RT_ERR_BAD_CTRL;
    auto *edit = widgetAs<QLineEdit>(c);
    if (!edit) return 0;  // already a combo box
    auto *combo = new QComboBox(p->canvas);
    combo->setEditable(true);
    // Otherwise Qt would add typed text to the list when the user presses Return.
    combo->setInsertPolicy(QComboBox::NoInsert);
    guardGbkInput(combo->lineEdit());
    combo->setGeometry(edit->geometry());
    combo->setEditText(edit->text());
    combo->setMouseTracking(true);
    leaveRightClickToProgram(combo);
    // Takes over the field's own dimmed state. The state inherited from a dimmed panel must not be
    // copied, or the box would stay dimmed after the panel is enabled.
    combo->setEnabled(!edit->testAttribute(Qt::WA_ForceDisabled));
    combo->setVisible(!edit->isHidden());
    combo->setToolTip(edit->toolTip());
    // The handlers of the line edit go with it, so choice and typing are connected anew, by handle
    // and id as in makeWidget.
    QObject::connect(combo, &QComboBox::activated, combo, [handle = panel, control] { commitFromUser(handle, control); });
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [handle = panel, control] { markEdited(handle, control); });
    edit->hide();
    edit->deleteLater();
    c->widget = combo;
    applyLook(*c);
    return 0;
}

int Combo_InsertComboItem(int panel, int control, int index, const char *text)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    auto *combo = widgetAs<QComboBox>(c);
    if (!combo || c->style != CTRL_STRING) return RT_ERR_BAD_CTRL;
    Programmatic programmatic;
    // Inserting can make Qt select an item and put its text in the field, so what the user or
    // program had there is saved and set back.
    QString keep = combo->currentText();
    combo->insertItem(index < 0 || index > combo->count() ? combo->count() : index, toQ(text));
    combo->setEditText(keep);
    return 0;
}

int Combo_DeleteComboItem(int panel, int control, int index, int count)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    auto *combo = widgetAs<QComboBox>(c);
    if (!combo || c->style != CTRL_STRING) return RT_ERR_BAD_CTRL;
    if (index < 0 || index >= combo->count()) return RT_ERR_BAD_VALUE;
    Programmatic programmatic;
    QString keep = combo->currentText();
    if (count < 0 || index + count > combo->count()) count = combo->count() - index;
    for (int i = 0; i < count; ++i) combo->removeItem(index);
    combo->setEditText(keep);
    return 0;
}

// A text that is not in the list gives index -1 with a result of 0, unlike GetIndexFromValue,
// which reports an error.
int Combo_GetIndexFromValue(int panel, int control, int *index, const char *text)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    auto *combo = widgetAs<QComboBox>(c);
    if (!combo || c->style != CTRL_STRING) return RT_ERR_BAD_CTRL;
    if (index) *index = combo->findText(toQ(text), Qt::MatchExactly);
    return 0;
}

// ---- images ------------------------------------------------------------------------------------

namespace {
// Images by number, kept until DiscardBitmap. Numbers start at 1 and count up, which leaves 0 free
// to mean no bitmap in SetCtrlBitmap.
std::map<int, QPixmap> g_bitmaps;
int g_nextBitmap = 1;
}  // namespace

int GetScaledPanelDisplayBitmap(int panel, int scope, int top, int left, int height, int width, int *bitmap)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    if (!bitmap) return RT_ERR_BAD_VALUE;
    // Layout and waiting looks are brought up to date first, or the image would show the panel as
    // it was before this turn's changes.
    relayoutPanel(*p);
    settlePanel(*p);
    QPixmap image = p->window->grab();
    int id = g_nextBitmap++;
    g_bitmaps[id] = image;
    *bitmap = id;
    return 0;
}

// Shows a stored image on a label or button; bitmap 0 takes the image away and an unknown number
// is refused. The control's own image file setting is not changed.
int SetCtrlBitmap(int panel, int control, int imageId, int bitmap)
{
    auto c = findCtrl(panel, control);
    if (!findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c) return RT_ERR_BAD_CTRL;
    QPixmap image;
    if (bitmap != 0) {
        auto it = g_bitmaps.find(bitmap);
        if (it == g_bitmaps.end()) return RT_ERR_BAD_VALUE;
        image = it->second;
    }
    if (auto *l = widgetAs<QLabel>(c)) l->setPixmap(image);
    else if (auto *b = widgetAs<QAbstractButton>(c)) {
        if (c->lookPending) applyLookNow(*c);  // its look, due at the turn's end, would put its own picture back
        b->setIcon(QIcon(image));
        c->iconOf = -1;  // the next look puts the control's own picture back, as before
    }
    else return RT_ERR_BAD_CTRL;
    return 0;
}

// Controls already showing the image keep it, as the pixmap's data is shared by reference count.
int DiscardBitmap(int bitmap) { return g_bitmaps.erase(bitmap) ? 0 : RT_ERR_BAD_VALUE; }

// ---- clipboard ---------------------------------------------------------------------------------

int ClipboardPutText(const char *text)
{
    // A program may use the clipboard before it has shown anything, and Qt's clipboard needs an
    // application object.
    ensureApplication();
    QGuiApplication::clipboard()->setText(toQ(text));
    return 0;
}

namespace {

// Every character has at least one byte in GBK ('?' when it has no GBK form), so a text of more
// characters than maxBytes is too long whatever it holds.
int clipboardText(char **text, int *available, std::size_t maxBytes)
{
    // Copies the clipboard's text as GBK into memory from malloc, which the caller must release
    // with free. Text longer than maxBytes is refused whole, not cut.
    ensureApplication();
    QString t = QGuiApplication::clipboard()->text();
    // Set before the length is checked, so a caller whose text was refused can still see that
    // there was one. The pointer is likewise nulled first, so no early return leaves an old
    // address in it.
    if (available) *available = t.isEmpty() ? 0 : 1;
    if (text) *text = nullptr;
    if (t.isEmpty() || !text) return 0;
    // A character outside the basic plane takes two QChars, so its second half is not counted: a
    // text of four QChars with one such pair has 3 characters.
    auto halves = std::count_if(t.cbegin(), t.cend(), [](QChar c) { return c.isLowSurrogate(); });
    std::size_t characters = static_cast<std::size_t>(t.size() - halves);
    // Turns away a huge text before the cost of converting it; the exact byte count is checked
    // after the conversion.
    if (characters > maxBytes) return RT_ERR_BAD_VALUE;
    std::string gbk = fromQ(t);
    if (gbk.size() > maxBytes) return RT_ERR_BAD_VALUE;
    *text = static_cast<char *>(std::malloc(gbk.size() + 1));
    // If no memory could be had, the pointer stays null while the result is still 0, so callers
    // have to look at the pointer too.
    if (*text) std::memcpy(*text, gbk.c_str(), gbk.size() + 1);
    return 0;
}

}  // namespace

int ClipboardGetText(char **text, int *available) { return clipboardText(text, available, SIZE_MAX); }

int ClipboardGetTextUpTo(char **text, int *available, int maxBytes)
{
    // A negative limit counts as 0, which refuses any text that is not empty.
    return clipboardText(text, available, maxBytes < 0 ? 0 : static_cast<std::size_t>(maxBytes));
}
