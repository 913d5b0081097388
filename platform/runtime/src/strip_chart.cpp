// Strip chart: the last points plotted, drawn as a line scrolling from the right.
#include "core.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <deque>

namespace rt {
namespace {

class StripChart : public QWidget {
public:
    explicit StripChart(QWidget *parent) : QWidget(parent) { setAutoFillBackground(false); }

    std::deque<double> points;
    int capacity = 100;
    double min = 0.0, max = 10.0;

    void plot(double y)
    {
        points.push_back(y);
        while (static_cast<int>(points.size()) > capacity) points.pop_front();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.fillRect(rect(), Qt::black);
        p.setPen(QColor(0x30, 0x60, 0x30));
        for (int i = 1; i < 4; ++i) p.drawLine(QPointF(area.left(), area.top() + area.height() * i / 4),
                                               QPointF(area.right(), area.top() + area.height() * i / 4));
        if (points.empty() || max <= min) return;
        double step = capacity > 1 ? area.width() / (capacity - 1) : 0.0;
        double x0 = area.right() - step * (static_cast<double>(points.size()) - 1);
        QPainterPath line;
        for (std::size_t i = 0; i < points.size(); ++i) {
            double y = std::clamp(points[i], min, max);
            QPointF at(x0 + step * static_cast<double>(i), area.bottom() - (y - min) / (max - min) * area.height());
            if (i == 0) line.moveTo(at);
            else line.lineTo(at);
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::green, 1.5));
        p.drawPath(line);
    }
};

StripChart *chartOf(QWidget *w) { return dynamic_cast<StripChart *>(w); }

}  // namespace

QWidget *newStripChart(QWidget *parent) { return new StripChart(parent); }

bool configureStripChart(QWidget *w, double min, double max, int pointsPerScreen)
{
    StripChart *chart = chartOf(w);
    if (!chart || max <= min || pointsPerScreen == 1 || pointsPerScreen < 0) return false;
    chart->min = min;
    chart->max = max;
    if (pointsPerScreen) chart->capacity = pointsPerScreen;
    while (static_cast<int>(chart->points.size()) > chart->capacity) chart->points.pop_front();
    chart->update();
    return true;
}

bool stripChartRange(QWidget *w, double *min, double *max)
{
    StripChart *chart = chartOf(w);
    if (!chart) return false;
    if (min) *min = chart->min;
    if (max) *max = chart->max;
    return true;
}

std::vector<double> stripChartPoints(QWidget *w)
{
    StripChart *chart = chartOf(w);
    return chart ? std::vector<double>(chart->points.begin(), chart->points.end()) : std::vector<double>();
}

}  // namespace rt

int PlotStripChartPoint(int panel, int control, double y)
{
    auto c = rt::findCtrl(panel, control);
    if (!rt::findPanel(panel)) return RT_ERR_BAD_PANEL;
    if (!c || c->style != CTRL_STRIP_CHART) return RT_ERR_BAD_CTRL;
    rt::StripChart *chart = rt::chartOf(c->widget);
    if (!chart) return RT_ERR_BAD_CTRL;
    chart->plot(y);
    return 0;
}
