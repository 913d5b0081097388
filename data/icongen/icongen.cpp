// Draws the shipped pictures: block bitmaps, toolbar and menu bitmaps, palette buttons, the start
// picture, the waiting animation and the updater's tray icon. Run on demand (target
// brivale_icons); the output is committed.
//   brivale_icongen <icons folder> <animation folder> <program folder>

#include "gif_writer.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QTextStream>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

const QString chinese_font = QStringLiteral("WenQuanYi Micro Hei");
const QString latin_font = QStringLiteral("DejaVu Sans");

QFont font(const QString &family, double pixel_size, bool bold)
{
    QFont f(family);
    f.setPixelSize(static_cast<int>(std::lround(pixel_size)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Largest size up to max_size at which the text fits the width.
QFont fitted_font(const QString &family, const QString &text, double max_size, double width, bool bold)
{
    for (double size = max_size; size > 6; size -= 0.5) {
        QFont f = font(family, size, bold);
        if (QFontMetricsF(f).horizontalAdvance(text) <= width)
            return f;
    }
    return font(family, 6, bold);
}

bool is_chinese(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x2E80)
            return true;
    return false;
}

void draw_text(QPainter &p, const QRectF &box, const QString &text, const QColor &ink, double max_size,
               bool bold = true)
{
    QString family = is_chinese(text) ? chinese_font : latin_font;
    p.setFont(fitted_font(family, text, max_size, box.width(), bold));
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, text);
}

QColor ink_on(const QColor &c)
{
    double luminance = 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
    return luminance > 150 ? QColor(0x10, 0x10, 0x10) : QColor(Qt::white);
}

// A white picture of the given size, drawn with smoothing on.
QImage painted(int width, int height, const std::function<void(QPainter &)> &draw)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p);
    return img;
}

// --------------------------------------------------------------------------------------------
// Symbols, drawn into a box; `ink` is the main stroke colour.

using Symbol = std::function<void(QPainter &, const QRectF &, const QColor &)>;

QPen pen(const QColor &c, double w)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void arrow(QPainter &p, QPointF from, QPointF to, const QColor &ink, double w, double head = 3.5)
{
    p.setPen(pen(ink, w));
    p.drawLine(from, to);
    double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    QPointF l(to.x() - head * std::cos(a - 0.6), to.y() - head * std::sin(a - 0.6));
    QPointF r(to.x() - head * std::cos(a + 0.6), to.y() - head * std::sin(a + 0.6));
    p.setBrush(ink);
    p.setPen(pen(ink, 1));
    p.drawPolygon(QPolygonF({to, l, r}));
}

Symbol text_symbol(const QString &text, double size = 12)
{
    return [text, size](QPainter &p, const QRectF &b, const QColor &ink) { draw_text(p, b, text, ink, size); };
}

void chip(QPainter &p, const QRectF &b, const QColor &ink, const QString &mark)
{
    QRectF body(b.center().x() - 8, b.center().y() - 6, 16, 12);
    p.setPen(pen(ink, 1.2));
    for (int i = 0; i < 4; ++i) {
        double x = body.left() + 2.5 + i * 3.7;
        p.drawLine(QPointF(x, body.top() - 3), QPointF(x, body.top()));
        p.drawLine(QPointF(x, body.bottom()), QPointF(x, body.bottom() + 3));
    }
    p.setBrush(QColor(0x22, 0x22, 0x22));
    p.setPen(pen(ink, 1));
    p.drawRoundedRect(body, 1.5, 1.5);
    draw_text(p, body, mark, Qt::white, 8);
}

void serial_plug(QPainter &p, QPointF centre, const QColor &ink, double scale = 1.0)
{
    double w = 18 * scale, h = 9 * scale;
    QPolygonF shell({QPointF(centre.x() - w / 2, centre.y() - h / 2), QPointF(centre.x() + w / 2, centre.y() - h / 2),
                     QPointF(centre.x() + w / 2 - 2.5 * scale, centre.y() + h / 2),
                     QPointF(centre.x() - w / 2 + 2.5 * scale, centre.y() + h / 2)});
    p.setPen(pen(ink, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(shell);
    p.setBrush(ink);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(centre.x() - 6 * scale + i * 3 * scale, centre.y() - 1.6 * scale), 0.9 * scale,
                      0.9 * scale);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(centre.x() - 4.5 * scale + i * 3 * scale, centre.y() + 1.8 * scale), 0.9 * scale,
                      0.9 * scale);
}

void clock_face(QPainter &p, QPointF c, double r, const QColor &ink, const QColor &face)
{
    p.setPen(pen(ink, 1.4));
    p.setBrush(face);
    p.drawEllipse(c, r, r);
    p.setPen(pen(ink, 1));
    for (int i = 0; i < 12; i += 3) {
        double a = i * std::numbers::pi / 6;
        p.drawLine(QPointF(c.x() + (r - 2) * std::sin(a), c.y() - (r - 2) * std::cos(a)),
                   QPointF(c.x() + (r - 0.8) * std::sin(a), c.y() - (r - 0.8) * std::cos(a)));
    }
    p.setPen(pen(ink, 1.5));
    p.drawLine(c, QPointF(c.x(), c.y() - r * 0.7));
    p.drawLine(c, QPointF(c.x() + r * 0.5, c.y() + r * 0.15));
}

void lightning(QPainter &p, QPointF c, double s, const QColor &fill)
{
    QPolygonF bolt({QPointF(c.x() + 1.5 * s, c.y() - 6 * s), QPointF(c.x() - 3.5 * s, c.y() + 1 * s),
                    QPointF(c.x() - 0.2 * s, c.y() + 1 * s), QPointF(c.x() - 1.5 * s, c.y() + 6 * s),
                    QPointF(c.x() + 3.5 * s, c.y() - 1 * s), QPointF(c.x() + 0.2 * s, c.y() - 1 * s)});
    p.setPen(pen(QColor(0x5a, 0x40, 0x00), 0.8));
    p.setBrush(fill);
    p.drawPolygon(bolt);
}

void flag(QPainter &p, QPointF base, const QColor &ink, const QColor &cloth)
{
    p.setPen(pen(ink, 1.6));
    p.drawLine(base, QPointF(base.x(), base.y() - 15));
    QPolygonF f(
        {QPointF(base.x(), base.y() - 15), QPointF(base.x() + 10, base.y() - 12), QPointF(base.x(), base.y() - 8)});
    p.setPen(pen(ink, 0.8));
    p.setBrush(cloth);
    p.drawPolygon(f);
}

void pin_header(QPainter &p, QPointF c, const QColor &ink)
{
    // a chip edge with one pin standing out
    p.setPen(pen(ink, 1));
    p.setBrush(QColor(0x22, 0x22, 0x22));
    p.drawRect(QRectF(c.x() - 13, c.y() - 7, 8, 14));
    p.setBrush(QColor(0xe8, 0xc5, 0x4a));
    p.setPen(pen(QColor(0x6b, 0x52, 0x10), 0.8));
    p.drawRect(QRectF(c.x() - 5, c.y() - 1.5, 6, 3));
}

void wave(QPainter &p, const QRectF &b, const QColor &ink)
{
    QPainterPath path;
    for (int i = 0; i <= 20; ++i) {
        double x = b.left() + b.width() * i / 20.0;
        double y = b.center().y() - b.height() / 2 * std::sin(i / 20.0 * 2 * std::numbers::pi);
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    p.setPen(pen(ink, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void thermometer(QPainter &p, QPointF c, const QColor &ink)
{
    p.setPen(pen(ink, 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(c.x() - 2.5, c.y() - 9, 5, 14), 2.5, 2.5);
    p.drawEllipse(QPointF(c.x(), c.y() + 6), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0x20, 0x20));
    p.drawEllipse(QPointF(c.x(), c.y() + 6), 2.8, 2.8);
    p.drawRect(QRectF(c.x() - 1.1, c.y() - 3, 2.2, 8));
    p.setPen(pen(ink, 0.8));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(c.x() + 3.5, c.y() - 6 + i * 3.5), QPointF(c.x() + 5.5, c.y() - 6 + i * 3.5));
}

void document(QPainter &p, const QRectF &r, const QColor &ink)
{
    QPolygonF page({r.topLeft(), QPointF(r.right() - 4, r.top()), QPointF(r.right(), r.top() + 4), r.bottomRight(),
                    r.bottomLeft()});
    p.setPen(pen(ink, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(page);
    p.drawLine(QPointF(r.right() - 4, r.top()), QPointF(r.right() - 4, r.top() + 4));
    p.drawLine(QPointF(r.right() - 4, r.top() + 4), QPointF(r.right(), r.top() + 4));
    p.setPen(pen(QColor(0x88, 0x88, 0x88), 0.8));
    for (double y = r.top() + 6; y < r.bottom() - 1.5; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// --------------------------------------------------------------------------------------------
// Block bitmaps, 37 by 37: a coloured field with the subject above, a white strip with the
// action below. Structure starts and ends mirror each other around a bracket.

constexpr int block_size = 37;

void block_frame(QPainter &p, const QColor &colour)
{
    QLinearGradient g(0, 0, 0, block_size);
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour.darker(115));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(QRectF(0, 0, block_size, block_size));
    p.setPen(pen(colour.darker(170), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, block_size - 1, block_size - 1));
}

QImage plain_block(const QColor &colour, const Symbol &symbol, const QString &caption)
{
    return painted(block_size, block_size, [&](QPainter &p) {
        block_frame(p, colour);
        QRectF strip(1, 24, block_size - 2, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xfc, 0xfc, 0xf8));
        p.drawRect(strip);
        p.setPen(pen(colour.darker(150), 1));
        p.drawLine(QPointF(1, 23.5), QPointF(block_size - 1, 23.5));
        symbol(p, QRectF(1, 1, block_size - 2, 22), ink_on(colour));
        draw_text(p, strip.adjusted(0, -0.5, 0, 0), caption, QColor(0x1a, 0x1a, 0x1a), 11, false);
    });
}

QImage structure_block(const QColor &colour, const QString &keyword, bool is_start)
{
    return painted(block_size, block_size, [&](QPainter &p) {
        block_frame(p, colour);
        QColor ink = ink_on(colour);
        QRectF keyword_box = is_start ? QRectF(1, 1, block_size - 2, 15) : QRectF(1, 21, block_size - 2, 15);
        QRectF caption_box = is_start ? QRectF(4, 23, block_size - 8, 12) : QRectF(4, 2, block_size - 8, 12);
        draw_text(p, keyword_box, keyword, ink, 13);
        // the bracket opens downwards under a start and closes upwards over an end
        double y = 18.5;
        double tip = is_start ? y + 3.5 : y - 3.5;
        p.setPen(pen(ink, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(
            QPolygonF({QPointF(4, tip), QPointF(4, y), QPointF(block_size - 4, y), QPointF(block_size - 4, tip)}));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xfc, 0xfc, 0xf8));
        p.drawRoundedRect(caption_box, 2, 2);
        draw_text(p, caption_box.adjusted(0, -0.5, 0, 0), is_start ? QStringLiteral(u"开始") : QStringLiteral(u"结束"),
                  QColor(0x1a, 0x1a, 0x1a), 10.5, false);
    });
}

// Subject colours of the plain blocks.
const QColor system_blue(0x2f, 0x5f, 0x9e);
const QColor variable_orange(0xd9, 0x7a, 0x1e);
const QColor bookmark_purple(0x7b, 0x4e, 0xa3);
const QColor analog_teal(0x1f, 0x84, 0x84);
const QColor io_brown(0xa8, 0x5a, 0x1a);
const QColor serial_indigo(0x45, 0x3a, 0xa0);
const QColor timer_slate(0x4e, 0x63, 0x7a);
const QColor code_charcoal(0x3c, 0x3c, 0x44);
const QColor interrupt_blue(0x23, 0x46, 0xb8);
const QColor logic_rose(0xa3, 0x3b, 0x72);
const QColor iic_olive(0x5f, 0x78, 0x1a);
const QColor file_umber(0x6d, 0x58, 0x42);

QString init_caption()
{
    return QStringLiteral(u"初始化");
}

Symbol chip_symbol(const QString &mark)
{
    return [mark](QPainter &p, const QRectF &b, const QColor &ink) { chip(p, b, ink, mark); };
}

Symbol plug_symbol(int direction) // 0 plain, 1 sending
{
    return [direction](QPainter &p, const QRectF &b, const QColor &ink) {
        if (direction == 0) {
            serial_plug(p, b.center(), ink);
            return;
        }
        serial_plug(p, QPointF(b.center().x() - 6, b.center().y()), ink, 0.8);
        arrow(p, QPointF(b.center().x() + 3, b.center().y()), QPointF(b.right() - 2, b.center().y()), ink, 1.6);
    };
}

Symbol clock_symbol(bool with_switch = false)
{
    return [with_switch](QPainter &p, const QRectF &b, const QColor &ink) {
        QPointF c = with_switch ? QPointF(b.center().x() - 7, b.center().y()) : b.center();
        clock_face(p, c, 8.5, QColor(0x20, 0x20, 0x20), QColor(0xf4, 0xf4, 0xec));
        if (!with_switch)
            return;
        QRectF slot(b.center().x() + 2, b.center().y() - 4, 13, 8);
        p.setPen(pen(ink, 1));
        p.setBrush(QColor(0x3a, 0xb0, 0x3a));
        p.drawRoundedRect(slot, 4, 4);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(slot.right() - 4, slot.center().y()), 3, 3);
    };
}

Symbol analog_symbol(bool reading)
{
    return [reading](QPainter &p, const QRectF &b, const QColor &ink) {
        draw_text(p, QRectF(b.left(), b.top() + 1, b.width(), 11), QStringLiteral("A/D"), ink, 10);
        QRectF w(b.left() + 5, b.top() + 13, reading ? 14 : 26, 7);
        wave(p, w, ink);
        if (reading)
            arrow(p, QPointF(w.right() + 2, w.center().y()), QPointF(b.right() - 3, w.center().y()), ink, 1.4, 3);
    };
}

Symbol io_symbol(bool output)
{
    return [output](QPainter &p, const QRectF &b, const QColor &ink) {
        QPointF c(b.center().x() - 2, b.center().y() + 1);
        pin_header(p, c, ink);
        if (output)
            arrow(p, QPointF(c.x() + 3, c.y()), QPointF(c.x() + 17, c.y()), ink, 1.8);
        else
            arrow(p, QPointF(c.x() + 17, c.y()), QPointF(c.x() + 3, c.y()), ink, 1.8);
        draw_text(p, QRectF(b.left() + 14, b.top(), 20, 9), output ? QStringLiteral("OUT") : QStringLiteral("IN"), ink,
                  7.5);
    };
}

Symbol iic_symbol(int direction) // 0 none, 1 write, -1 read
{
    return [direction](QPainter &p, const QRectF &b, const QColor &ink) {
        draw_text(p, QRectF(b.left(), b.top() + 1, b.width(), 12), QStringLiteral("I²C"), ink, 11);
        double y = b.top() + 17;
        p.setPen(pen(ink, 1.2));
        p.drawLine(QPointF(b.left() + 4, y - 2), QPointF(b.right() - 4, y - 2));
        p.drawLine(QPointF(b.left() + 4, y + 2), QPointF(b.right() - 4, y + 2));
        if (direction == 1)
            arrow(p, QPointF(b.center().x() - 8, y), QPointF(b.center().x() + 9, y), QColor(0xff, 0xe8, 0x70), 2.6, 5);
        else if (direction == -1)
            arrow(p, QPointF(b.center().x() + 9, y), QPointF(b.center().x() - 8, y), QColor(0xff, 0xe8, 0x70), 2.6, 5);
    };
}

struct BlockIcon {
    const char *file;
    std::function<QImage()> draw;
};

QList<BlockIcon> block_icons()
{
    auto plain = [](QColor c, Symbol s, QString caption) { return [=] { return plain_block(c, s, caption); }; };
    auto start = [](QColor c, QString k) { return [=] { return structure_block(c, k, true); }; };
    auto end = [](QColor c, QString k) { return [=] { return structure_block(c, k, false); }; };
    const QColor if_colour(0x00, 0x80, 0x00), else_colour(0x00, 0x80, 0x80), while_colour(0xff, 0x00, 0x00),
        for_colour(0x00, 0xff, 0x00), ext_colour(0x00, 0x00, 0xff), timer_colour(0x00, 0xff, 0xff);
    return {
        {"sys_init", plain(system_blue, chip_symbol("51"), init_caption())},
        {"zelkor_define_varieties", plain(variable_orange, text_symbol("VAR", 12), QStringLiteral(u"定义"))},
        {"zelkor_com_init", plain(serial_indigo, plug_symbol(0), init_caption())},
        {"zelkor_timer_init", plain(timer_slate, clock_symbol(), init_caption())},
        {"zelkor_set_variety_value", plain(variable_orange, text_symbol("x=1", 12), QStringLiteral(u"赋值"))},
        {"zelkor_set_bookmark", plain(
                                    bookmark_purple,
                                    [](QPainter &p, const QRectF &b, const QColor &ink) {
                                        flag(p, QPointF(b.center().x() - 3, b.bottom() - 2), ink,
                                             QColor(0xff, 0xd0, 0x40));
                                    },
                                    QStringLiteral(u"标签"))},
        {"zelkor_goto_bookmark", plain(
                                     bookmark_purple,
                                     [](QPainter &p, const QRectF &b, const QColor &ink) {
                                         flag(p, QPointF(b.center().x() + 6, b.bottom() - 2), ink,
                                              QColor(0xff, 0xd0, 0x40));
                                         arrow(p, QPointF(b.left() + 3, b.center().y() + 3),
                                               QPointF(b.center().x() + 3, b.center().y() + 3), ink, 1.8);
                                     },
                                     QStringLiteral(u"跳转"))},
        {"zelkor_AD_init", plain(analog_teal, analog_symbol(false), init_caption())},
        {"zelkor_get_AD_value", plain(analog_teal, analog_symbol(true), QStringLiteral(u"读取"))},
        {"zelkor_get_temperature_value",
         plain(
             analog_teal,
             [](QPainter &p, const QRectF &b, const QColor &ink) {
                 thermometer(p, QPointF(b.center().x() - 6, b.center().y()), QColor(0x20, 0x20, 0x20));
                 draw_text(p, QRectF(b.center().x(), b.top() + 4, 16, 14), QStringLiteral("°C"), ink, 10);
             },
             QStringLiteral(u"温度"))},
        {"zelkor_set_IO", plain(io_brown, io_symbol(true), QStringLiteral(u"输出"))},
        {"zelkor_get_IO", plain(io_brown, io_symbol(false), QStringLiteral(u"输入"))},
        {"zelkor_if_start", start(if_colour, "IF")},
        {"zelkor_if_end", end(if_colour, "IF")},
        {"zelkor_else_start", start(else_colour, "ELSE")},
        {"zelkor_else_end", end(else_colour, "ELSE")},
        {"zelkor_while_start", start(while_colour, "WHILE")},
        {"zelkor_while_end", end(while_colour, "WHILE")},
        {"zelkor_com_send", plain(serial_indigo, plug_symbol(1), QStringLiteral(u"发送"))},
        {"zelkor_com_send_chinese", plain(
                                        serial_indigo,
                                        [](QPainter &p, const QRectF &b, const QColor &ink) {
                                            serial_plug(p, QPointF(b.center().x() - 7, b.center().y()), ink, 0.75);
                                            draw_text(p, QRectF(b.center().x() + 1, b.top() + 2, 16, 18),
                                                      QStringLiteral(u"中"), ink, 15);
                                        },
                                        QStringLiteral(u"发中文"))},
        {"zelkor_for_start", start(for_colour, "FOR")},
        {"zelkor_for_end", end(for_colour, "FOR")},
        {"zelkor_time_delay",
         plain(
             timer_slate,
             [](QPainter &p, const QRectF &b, const QColor &) {
                 QPointF c = b.center();
                 QPolygonF glass({QPointF(c.x() - 6, c.y() - 9), QPointF(c.x() + 6, c.y() - 9), QPointF(c.x(), c.y()),
                                  QPointF(c.x() + 6, c.y() + 9), QPointF(c.x() - 6, c.y() + 9), QPointF(c.x(), c.y())});
                 p.setPen(pen(QColor(0x20, 0x20, 0x20), 1.2));
                 p.setBrush(QColor(0xf4, 0xf4, 0xec));
                 p.drawPolygon(glass);
                 p.setPen(Qt::NoPen);
                 p.setBrush(QColor(0xe8, 0xb0, 0x30));
                 p.drawPolygon(QPolygonF(
                     {QPointF(c.x() - 3.5, c.y() - 6), QPointF(c.x() + 3.5, c.y() - 6), QPointF(c.x(), c.y() - 1.5)}));
                 p.drawPolygon(QPolygonF(
                     {QPointF(c.x(), c.y() + 4), QPointF(c.x() + 5, c.y() + 8.5), QPointF(c.x() - 5, c.y() + 8.5)}));
                 p.setPen(pen(QColor(0x20, 0x20, 0x20), 1.8));
                 p.drawLine(QPointF(c.x() - 8, c.y() - 9.5), QPointF(c.x() + 8, c.y() - 9.5));
                 p.drawLine(QPointF(c.x() - 8, c.y() + 9.5), QPointF(c.x() + 8, c.y() + 9.5));
             },
             QStringLiteral(u"延时"))},
        {"zelkor_user_customize_programe", plain(code_charcoal, text_symbol("{C}", 13), QStringLiteral(u"自写"))},
        {"zelkor_init_exirq",
         plain(
             interrupt_blue,
             [](QPainter &p, const QRectF &b, const QColor &ink) {
                 lightning(p, QPointF(b.center().x() - 8, b.center().y()), 1.3, QColor(0xff, 0xd8, 0x30));
                 draw_text(p, QRectF(b.center().x() - 3, b.top() + 3, 18, 16), QStringLiteral("INT"), ink, 9);
             },
             init_caption())},
        {"zelkor_EX_init_start", start(ext_colour, "EXT")},
        {"zelkor_EX_init_end", end(ext_colour, "EXT")},
        {"zelkor_timer_int_start", start(timer_colour, "TIMER")},
        {"zelkor_timer_int_end", end(timer_colour, "TIMER")},
        {"zelkor_timer_init_open_shutdown", plain(timer_slate, clock_symbol(true), QStringLiteral(u"启停"))},
        {"zelkor_logic_numeric", plain(logic_rose, text_symbol("&|~", 12), QStringLiteral(u"逻辑"))},
        {"zelkor_IIC_init", plain(iic_olive, iic_symbol(0), init_caption())},
        {"zelkor_IIC_write", plain(iic_olive, iic_symbol(1), QStringLiteral(u"写入"))},
        {"zelkor_IIC_read", plain(iic_olive, iic_symbol(-1), QStringLiteral(u"读取"))},
        {"zelkor_invoke_sub_vlx_file", plain(
                                           file_umber,
                                           [](QPainter &p, const QRectF &b, const QColor &ink) {
                                               document(p, QRectF(b.center().x() - 2, b.top() + 3, 13, 17),
                                                        QColor(0x30, 0x30, 0x30));
                                               arrow(p, QPointF(b.left() + 3, b.center().y() + 1),
                                                     QPointF(b.center().x() - 3, b.center().y() + 1), ink, 1.8);
                                           },
                                           QStringLiteral(u"子程序"))},
    };
}

// --------------------------------------------------------------------------------------------
// Palette extras and the explanation toggle, 37 by 37 in the block style.

QList<BlockIcon> palette_icons()
{
    auto plain = [](QColor c, Symbol s, QString caption) { return [=] { return plain_block(c, s, caption); }; };
    const QColor library_green(0x2e, 0x7d, 0x4f), delete_red(0xc0, 0x2a, 0x2a), insert_green(0x2e, 0x8b, 0x2e),
        replace_amber(0xc7, 0x86, 0x12), note_steel(0x4a, 0x64, 0x80);
    return {
        {"palette_userlib", plain(
                                library_green,
                                [](QPainter &p, const QRectF &b, const QColor &) {
                                    const QColor spines[] = {QColor(0xe0, 0x4a, 0x3a), QColor(0xf0, 0xc0, 0x30),
                                                             QColor(0x50, 0x90, 0xe0), QColor(0xf4, 0xf4, 0xec)};
                                    for (int i = 0; i < 4; ++i) {
                                        p.setPen(pen(QColor(0x20, 0x20, 0x20), 0.8));
                                        p.setBrush(spines[i]);
                                        p.drawRect(QRectF(b.center().x() - 11 + i * 5.5, b.top() + 4 + (i % 2) * 2, 4.5,
                                                          16 - (i % 2) * 2));
                                    }
                                },
                                QStringLiteral(u"用户库"))},
        {"palette_delete", plain(
                               delete_red,
                               [](QPainter &p, const QRectF &b, const QColor &ink) {
                                   QPointF c = b.center();
                                   p.setPen(pen(ink, 3));
                                   p.drawLine(QPointF(c.x() - 6, c.y() - 6), QPointF(c.x() + 6, c.y() + 6));
                                   p.drawLine(QPointF(c.x() + 6, c.y() - 6), QPointF(c.x() - 6, c.y() + 6));
                               },
                               QStringLiteral(u"删除"))},
        {"palette_insert", plain(
                               insert_green,
                               [](QPainter &p, const QRectF &b, const QColor &ink) {
                                   QPointF c = b.center();
                                   p.setPen(pen(ink, 3));
                                   p.drawLine(QPointF(c.x(), c.y() - 7), QPointF(c.x(), c.y() + 7));
                                   p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() + 7, c.y()));
                               },
                               QStringLiteral(u"插入"))},
        {"palette_replace", plain(
                                replace_amber,
                                [](QPainter &p, const QRectF &b, const QColor &ink) {
                                    QPointF c = b.center();
                                    QRectF ring(c.x() - 7, c.y() - 7, 14, 14);
                                    p.setPen(pen(ink, 2));
                                    p.setBrush(Qt::NoBrush);
                                    p.drawArc(ring, 30 * 16, 150 * 16);
                                    p.drawArc(ring, 210 * 16, 150 * 16);
                                    arrow(p, QPointF(c.x() - 6.5, c.y() - 1), QPointF(c.x() - 6, c.y() + 2), ink, 1, 4);
                                    arrow(p, QPointF(c.x() + 6.5, c.y() + 1), QPointF(c.x() + 6, c.y() - 2), ink, 1, 4);
                                },
                                QStringLiteral(u"替换"))},
        {"bar_open", plain(
                         note_steel,
                         [](QPainter &p, const QRectF &b, const QColor &ink) {
                             document(p, QRectF(b.center().x() - 12, b.top() + 3, 13, 17), QColor(0x30, 0x30, 0x30));
                             arrow(p, QPointF(b.center().x() + 8, b.top() + 4),
                                   QPointF(b.center().x() + 8, b.bottom() - 2), ink, 2, 5);
                         },
                         QStringLiteral(u"注释"))},
        {"bar_close", plain(
                          note_steel,
                          [](QPainter &p, const QRectF &b, const QColor &ink) {
                              document(p, QRectF(b.center().x() - 12, b.top() + 3, 13, 17), QColor(0x30, 0x30, 0x30));
                              arrow(p, QPointF(b.center().x() + 8, b.bottom() - 2),
                                    QPointF(b.center().x() + 8, b.top() + 4), ink, 2, 5);
                          },
                          QStringLiteral(u"收起"))},
    };
}

// --------------------------------------------------------------------------------------------
// Toolbar and menu bitmaps, 24 by 24 tiles.

constexpr int tool_size = 24;

QImage tool_tile(const std::function<void(QPainter &, const QRectF &)> &draw)
{
    return painted(tool_size, tool_size, [&](QPainter &p) {
        QLinearGradient g(0, 0, 0, tool_size);
        g.setColorAt(0, QColor(0xfd, 0xfd, 0xfd));
        g.setColorAt(1, QColor(0xe2, 0xe6, 0xec));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRect(QRectF(0, 0, tool_size, tool_size));
        p.setPen(pen(QColor(0xb4, 0xbb, 0xc6), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, tool_size - 1, tool_size - 1));
        draw(p, QRectF(2, 2, tool_size - 4, tool_size - 4));
    });
}

void folder(QPainter &p, const QRectF &b)
{
    p.setPen(pen(QColor(0x8a, 0x62, 0x10), 1));
    p.setBrush(QColor(0xe8, 0xb4, 0x3c));
    p.drawPolygon(QPolygonF({QPointF(b.left() + 1, b.top() + 4), QPointF(b.left() + 7, b.top() + 4),
                             QPointF(b.left() + 9, b.top() + 6), QPointF(b.right() - 2, b.top() + 6),
                             QPointF(b.right() - 2, b.bottom() - 2), QPointF(b.left() + 1, b.bottom() - 2)}));
    p.setBrush(QColor(0xf8, 0xd2, 0x6a));
    p.drawPolygon(QPolygonF({QPointF(b.left() + 4, b.top() + 9), QPointF(b.right(), b.top() + 9),
                             QPointF(b.right() - 3, b.bottom() - 2), QPointF(b.left() + 1, b.bottom() - 2)}));
}

void floppy(QPainter &p, const QRectF &b)
{
    QRectF d = b.adjusted(1, 1, -1, -1);
    p.setPen(pen(QColor(0x1a, 0x36, 0x6e), 1));
    p.setBrush(QColor(0x2f, 0x5f, 0xb0));
    p.drawRoundedRect(d, 1.5, 1.5);
    p.setBrush(QColor(0xf4, 0xf4, 0xf4));
    p.drawRect(QRectF(d.left() + 3, d.top() + 9, d.width() - 6, d.height() - 10));
    p.setBrush(QColor(0xc8, 0xcc, 0xd4));
    p.drawRect(QRectF(d.left() + 4, d.top(), d.width() - 9, 6));
    p.setBrush(QColor(0x1a, 0x36, 0x6e));
    p.drawRect(QRectF(d.right() - 8, d.top() + 1, 2.5, 4));
    p.setPen(pen(QColor(0x99, 0x99, 0x99), 0.8));
    p.drawLine(QPointF(d.left() + 5, d.top() + 12.5), QPointF(d.right() - 5, d.top() + 12.5));
    p.drawLine(QPointF(d.left() + 5, d.top() + 15), QPointF(d.right() - 5, d.top() + 15));
}

void round_badge(QPainter &p, const QRectF &b, const QColor &colour, const QString &text)
{
    QRadialGradient g(b.center() - QPointF(3, 3), b.width() / 1.2);
    g.setColorAt(0, colour.lighter(150));
    g.setColorAt(1, colour);
    p.setPen(pen(colour.darker(150), 1));
    p.setBrush(g);
    p.drawEllipse(b.adjusted(0.5, 0.5, -0.5, -0.5));
    draw_text(p, b, text, Qt::white, 15);
}

void bubble(QPainter &p, const QRectF &r, const QColor &fill, bool tail_left)
{
    QPainterPath path;
    path.addRoundedRect(r, 4, 4);
    QPolygonF tail = tail_left
                         ? QPolygonF({QPointF(r.left() + 3, r.bottom() - 1), QPointF(r.left() + 2, r.bottom() + 4),
                                      QPointF(r.left() + 8, r.bottom() - 1)})
                         : QPolygonF({QPointF(r.right() - 3, r.bottom() - 1), QPointF(r.right() - 2, r.bottom() + 4),
                                      QPointF(r.right() - 8, r.bottom() - 1)});
    path.addPolygon(tail);
    path.setFillRule(Qt::WindingFill);
    p.setPen(pen(fill.darker(160), 1));
    p.setBrush(fill);
    p.drawPath(path.simplified());
}

void gear(QPainter &p, QPointF c, double r, const QColor &fill)
{
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        double a = i * std::numbers::pi / 4;
        QPointF t(c.x() + (r + 1.5) * std::cos(a), c.y() + (r + 1.5) * std::sin(a));
        teeth.addEllipse(t, 2.2, 2.2);
    }
    teeth.addEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(teeth.simplified());
    p.setBrush(QColor(0xf4, 0xf4, 0xf4));
    p.drawEllipse(c, r * 0.38, r * 0.38);
}

struct ToolIcon {
    const char *file;
    std::function<void(QPainter &, const QRectF &)> draw;
};

QList<ToolIcon> tool_icons()
{
    return {
        {"open", [](QPainter &p, const QRectF &b) { folder(p, b); }},
        {"NEW",
         [](QPainter &p, const QRectF &b) {
             document(p, QRectF(b.left() + 3, b.top(), 13, b.height()), QColor(0x40, 0x40, 0x40));
             p.setPen(pen(QColor(0x1f, 0x9a, 0x2f), 2.6));
             QPointF c(b.right() - 4, b.bottom() - 4);
             p.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 3.5, c.y()));
             p.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 3.5));
         }},
        {"save", [](QPainter &p, const QRectF &b) { floppy(p, b); }},
        {"brivale_generate_hex",
         [](QPainter &p, const QRectF &b) {
             QRectF body = b.adjusted(2, 3, -2, -3);
             p.setPen(pen(QColor(0x90, 0x90, 0x90), 1.2));
             for (int i = 0; i < 4; ++i) {
                 double x = body.left() + 2.5 + i * 4;
                 p.drawLine(QPointF(x, b.top()), QPointF(x, body.top()));
                 p.drawLine(QPointF(x, body.bottom()), QPointF(x, b.bottom()));
             }
             p.setPen(pen(QColor(0x10, 0x10, 0x10), 1));
             p.setBrush(QColor(0x26, 0x26, 0x2c));
             p.drawRoundedRect(body, 1.5, 1.5);
             draw_text(p, body, QStringLiteral("HEX"), QColor(0x7c, 0xff, 0x6a), 9);
         }},
        {"zelkor_keil",
         [](QPainter &p, const QRectF &b) {
             gear(p, QPointF(b.center().x() - 2, b.center().y() - 2), 5.5, QColor(0x5a, 0x66, 0x78));
             draw_text(p, QRectF(b.center().x() - 1, b.bottom() - 9, 11, 10), QStringLiteral("C"),
                       QColor(0xc0, 0x2a, 0x2a), 11);
         }},
        {"HelpNormal", [](QPainter &p, const QRectF &b) { round_badge(p, b, QColor(0x1f, 0x6f, 0xd0), "?"); }},
        {"brivale_exit",
         [](QPainter &p, const QRectF &b) {
             QPointF c = b.center();
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0xd0, 0x2a, 0x2a));
             p.drawEllipse(c, 9.5, 9.5);
             p.setPen(pen(Qt::white, 2));
             p.setBrush(Qt::NoBrush);
             p.drawArc(QRectF(c.x() - 5.5, c.y() - 5, 11, 11), 120 * 16, -240 * 16);
             p.drawLine(QPointF(c.x(), c.y() - 7), QPointF(c.x(), c.y() - 1));
         }},
        {"max_ports",
         [](QPainter &p, const QRectF &b) {
             serial_plug(p, QPointF(b.center().x(), b.center().y() - 2), QColor(0x30, 0x30, 0x50), 1.05);
             p.setPen(pen(QColor(0x45, 0x3a, 0xa0), 1.6));
             p.drawLine(QPointF(b.center().x(), b.center().y() + 3), QPointF(b.center().x(), b.bottom()));
         }},
        {"control_panel",
         [](QPainter &p, const QRectF &b) {
             const QColor cells[] = {system_blue, variable_orange, bookmark_purple,          analog_teal,
                                     io_brown,    serial_indigo,   QColor(0x00, 0x80, 0x00), QColor(0xff, 0x00, 0x00),
                                     iic_olive};
             for (int i = 0; i < 9; ++i) {
                 p.setPen(pen(cells[i].darker(150), 0.8));
                 p.setBrush(cells[i]);
                 p.drawRect(QRectF(b.left() + 1 + (i % 3) * 6.3, b.top() + 1 + (i / 3) * 6.3, 5, 5));
             }
         }},
        {"zelkor_b2b",
         [](QPainter &p, const QRectF &b) {
             QColor ink(0x20, 0x50, 0x90);
             p.setPen(pen(ink, 1.6));
             p.setBrush(Qt::NoBrush);
             p.drawPolyline(QPolygonF({QPointF(b.left(), b.top() + 2), QPointF(b.left() + 3, b.top() + 2),
                                       QPointF(b.left() + 6, b.bottom() - 6), QPointF(b.right() - 2, b.bottom() - 6),
                                       QPointF(b.right(), b.top() + 6), QPointF(b.left() + 4, b.top() + 6)}));
             p.setBrush(ink);
             p.drawEllipse(QPointF(b.left() + 7, b.bottom() - 2), 1.6, 1.6);
             p.drawEllipse(QPointF(b.right() - 4, b.bottom() - 2), 1.6, 1.6);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0xf0, 0x9a, 0x20));
             p.drawRect(QRectF(b.left() + 6, b.top() + 7.5, 9, 4.5));
         }},
        {"zelkor_bbs_communication",
         [](QPainter &p, const QRectF &b) {
             bubble(p, QRectF(b.left(), b.top() + 1, 13, 9), QColor(0x5c, 0xa8, 0xf0), true);
             bubble(p, QRectF(b.left() + 6, b.top() + 8, 14, 9), QColor(0x7c, 0xd0, 0x6a), false);
         }},
        {"mac",
         [](QPainter &p, const QRectF &b) {
             QPainterPath board;
             board.addEllipse(b.adjusted(0, 2, 0, -1));
             QPainterPath hole;
             hole.addEllipse(QPointF(b.center().x() + 3, b.bottom() - 5), 2.6, 2.6);
             p.setPen(pen(QColor(0x8a, 0x62, 0x30), 1));
             p.setBrush(QColor(0xf0, 0xd8, 0xa8));
             p.drawPath(board.subtracted(hole));
             const QColor paints[] = {QColor(0xe0, 0x30, 0x30), QColor(0x30, 0x80, 0xe0), QColor(0x30, 0xb0, 0x40),
                                      QColor(0xf0, 0xc0, 0x20)};
             const QPointF spots[] = {QPointF(-5, -3), QPointF(0, -5.5), QPointF(5, -3), QPointF(-5.5, 2.5)};
             p.setPen(Qt::NoPen);
             for (int i = 0; i < 4; ++i) {
                 p.setBrush(paints[i]);
                 p.drawEllipse(b.center() + spots[i], 2.2, 2.2);
             }
         }},
        // menu items that have no toolbar button
        {"saveas",
         [](QPainter &p, const QRectF &b) {
             floppy(p, b.adjusted(0, 0, -4, -4));
             p.setPen(pen(QColor(0x80, 0x50, 0x10), 1));
             p.setBrush(QColor(0xf0, 0xb8, 0x30));
             p.drawPolygon(QPolygonF({QPointF(b.right() - 1, b.bottom() - 11), QPointF(b.right() + 1, b.bottom() - 9),
                                      QPointF(b.right() - 8, b.bottom()), QPointF(b.right() - 10, b.bottom() + 0.5),
                                      QPointF(b.right() - 10, b.bottom() - 2)}));
         }},
        {"chat",
         [](QPainter &p, const QRectF &b) {
             bubble(p, QRectF(b.left(), b.top() + 2, b.width(), 13), QColor(0xf0, 0xa8, 0x30), true);
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             for (int i = -1; i <= 1; ++i)
                 p.drawEllipse(QPointF(b.center().x() + i * 5, b.top() + 8.5), 1.5, 1.5);
         }},
        {"about", [](QPainter &p, const QRectF &b) { round_badge(p, b, QColor(0x2e, 0x8b, 0x57), "i"); }},
    };
}

// --------------------------------------------------------------------------------------------
// Start picture and waiting animation.

QImage start_picture()
{
    return painted(360, 200, [](QPainter &p) {
        QLinearGradient g(0, 0, 360, 200);
        g.setColorAt(0, QColor(0x1d, 0x3f, 0x72));
        g.setColorAt(1, QColor(0x2f, 0x7d, 0xb8));
        p.fillRect(QRect(0, 0, 360, 200), g);
        // a column of blocks, the way a program looks in the editor
        const std::pair<const char *, int> column[] = {{"sys_init", 0},
                                                       {"zelkor_while_start", 0},
                                                       {"zelkor_set_IO", 1},
                                                       {"zelkor_time_delay", 1},
                                                       {"zelkor_while_end", 0}};
        const QList<BlockIcon> icons = block_icons();
        p.setPen(pen(QColor(255, 255, 255, 120), 1.5));
        p.drawLine(QPointF(48, 36), QPointF(48, 176));
        for (int i = 0; i < static_cast<int>(std::size(column)); ++i)
            for (const BlockIcon &icon : icons)
                if (QString(icon.file) == column[i].first)
                    p.drawImage(QPointF(30 + column[i].second * 20, 8 + i * 37), icon.draw());
        draw_text(p, QRectF(110, 60, 240, 50), QStringLiteral("brivale"), Qt::white, 46);
        p.setPen(pen(QColor(255, 255, 255, 90), 1));
        p.drawLine(QPointF(130, 122), QPointF(330, 122));
        draw_text(p, QRectF(110, 128, 240, 20), QStringLiteral("8051"), QColor(0xc8, 0xdc, 0xf4), 14, false);
    });
}

// The updater's icon in the notification area: the start picture's blue with a "b" and a
// downward arrow, on a transparent ground so it sits on any panel.
QImage tray_icon()
{
    constexpr int size = 32;
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, QColor(0x1d, 0x3f, 0x72));
    g.setColorAt(1, QColor(0x2f, 0x7d, 0xb8));
    p.setPen(pen(QColor(0x12, 0x2a, 0x4e), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 6, 6);
    draw_text(p, QRectF(2, 1, 20, 26), QStringLiteral("b"), Qt::white, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7c, 0xff, 0x6a));
    p.drawPolygon(QPolygonF({QPointF(21, 8), QPointF(27, 8), QPointF(27, 17), QPointF(30, 17), QPointF(24, 25),
                             QPointF(18, 17), QPointF(21, 17)}));
    p.end();
    return img;
}

QList<QImage> waiting_frames()
{
    constexpr int spokes = 12;
    QList<QImage> frames;
    for (int frame = 0; frame < spokes; ++frame) {
        frames.push_back(painted(120, 110, [frame](QPainter &p) {
            QPointF c(60, 44);
            for (int i = 0; i < spokes; ++i) {
                int age = (frame - i + spokes) % spokes; // 0: the leading spoke
                double a = i * 2 * std::numbers::pi / spokes;
                QColor colour = QColor(0x2f, 0x6f, 0xc8);
                double fade = age / double(spokes);
                colour = QColor::fromRgbF(colour.redF() + (1 - colour.redF()) * fade * 0.85,
                                          colour.greenF() + (1 - colour.greenF()) * fade * 0.85,
                                          colour.blueF() + (1 - colour.blueF()) * fade * 0.85);
                p.setPen(pen(colour, 6));
                p.drawLine(QPointF(c.x() + 16 * std::sin(a), c.y() - 16 * std::cos(a)),
                           QPointF(c.x() + 30 * std::sin(a), c.y() - 30 * std::cos(a)));
            }
            draw_text(p, QRectF(0, 82, 120, 24), QStringLiteral(u"请稍候"), QColor(0x22, 0x33, 0x55), 18, false);
        }));
    }
    return frames;
}

bool save(const QImage &img, const QString &path)
{
    if (img.save(path, "BMP"))
        return true;
    QTextStream(stderr) << "cannot write " << path << "\n";
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        QTextStream(stderr) << "usage: brivale_icongen <icons folder> <animation folder> <program folder>\n";
        return 2;
    }
    QDir icons(QString::fromLocal8Bit(argv[1]));
    QDir anim(QString::fromLocal8Bit(argv[2]));
    QDir program(QString::fromLocal8Bit(argv[3]));
    if (!icons.mkpath(".") || !anim.mkpath(".") || !program.mkpath(".")) {
        QTextStream(stderr) << "cannot make the output folders\n";
        return 1;
    }
    bool ok = true;
    for (const BlockIcon &icon : block_icons() + palette_icons())
        ok &= save(icon.draw(), icons.filePath(QString(icon.file) + ".bmp"));
    for (const ToolIcon &icon : tool_icons())
        ok &= save(tool_tile(icon.draw), icons.filePath(QString(icon.file) + ".bmp"));
    ok &= save(start_picture(), icons.filePath("brivale_start.bmp"));
    if (!tray_icon().save(program.filePath("brivale.ico"), "ICO")) {
        QTextStream(stderr) << "cannot write " << program.filePath("brivale.ico") << "\n";
        ok = false;
    }

    QFile gif(anim.filePath("wait.gif"));
    QByteArray bytes = write_looping_gif(waiting_frames(), 8);
    if (!gif.open(QIODevice::WriteOnly) || gif.write(bytes) != bytes.size()) {
        QTextStream(stderr) << "cannot write " << gif.fileName() << "\n";
        ok = false;
    }
    return ok ? 0 : 1;
}
