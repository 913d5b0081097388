// Movable controls: with Ctrl held the user drags a control to a new place, with Ctrl+Shift he
// drags its lower right corner to a new size. The drag is the control's alone: no click, no
// commit reaches the program.
#include "core.h"
#include "rt_internal.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <optional>

namespace rt {
namespace {

// One event filter on the whole application sees mouse events before the widgets do and turns a
// drag on a marked control into changes of its geometry. MakeMovableCtrl sets the marks and
// installs the filter on first use. A press starts the drag, moves follow it and the release ends
// it, all swallowed on the way. The target is remembered by ids and looked up at each move, so
// discarding it in mid-drag just ends the drag.
struct Drag {
    int panel = 0, control = 0;
    bool resize = false;
    QPointF startMouse;
    QRect startGeometry;
};

class MoveFilter : public QObject {
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: return begin(qobject_cast<QWidget *>(object), static_cast<QMouseEvent *>(event));
        case QEvent::MouseMove: return drag && follow(static_cast<QMouseEvent *>(event));
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (!drag) return false;
            if (event->type() == QEvent::MouseButtonRelease) drag.reset();
            return true;
        default: return false;
        }
    }

private:
    bool begin(QWidget *w, QMouseEvent *m)
    {
        // Drops a drag whose release never arrived.
        drag.reset();
        if (!w || m->button() != Qt::LeftButton || !(m->modifiers() & Qt::ControlModifier)) return false;
        Panel *panel = panelOfWidget(w);
        Control *control = panel ? controlOfWidget(w, panel) : nullptr;
        if (!control || !acceptsInput(*panel, control)) return false;
        bool resize = (m->modifiers() & Qt::ShiftModifier) != 0;
        // The two marks are separate: a control may be sizeable without being movable.
        if (resize ? !control->sizeable : !control->movable) return false;
        drag = Drag{panel->handle, control->id, resize, m->globalPosition(), control->widget->geometry()};
        return true;
    }

    bool follow(QMouseEvent *m)
    {
        auto panel = findPanel(drag->panel);
        auto control = findCtrl(drag->panel, drag->control);
        // A move without the left button means the release was missed.
        if (!panel || !control || !(m->buttons() & Qt::LeftButton)) {
            drag.reset();
            return false;
        }
        // Measured from the start in screen coordinates, because the widget moves under the mouse
        // and small steps would add up rounding errors.
        QPoint delta = (m->globalPosition() - drag->startMouse).toPoint();
        QRect r = drag->startGeometry;
        // At least 4 by 4 remains: 80 by 20 dragged by (-100, 5) gives -20 by 25, raised to 4 by
        // 25.
        if (drag->resize) r.setSize((r.size() + QSize(delta.x(), delta.y())).expandedTo(QSize(4, 4)));
        else r.translate(delta);
        if (control->keepInPanel) {
            QSize room = panel->canvas->size();
            if (drag->resize) {
                r.setSize(r.size().boundedTo(QSize(room.width() - r.left(), room.height() - r.top())));
            } else {
                // In a canvas 300 wide, a control 80 wide keeps its left edge within 0 to 220. The
                // inner max keeps the upper bound from falling below 0, which std::clamp doesn't
                // allow; a control wider than the canvas stays at 0.
                r.moveLeft(std::clamp(r.left(), 0, std::max(0, room.width() - r.width())));
                r.moveTop(std::clamp(r.top(), 0, std::max(0, room.height() - r.height())));
            }
        }
        control->widget->setGeometry(r);
        controlGeometryChanged(*panel, *control);
        return true;
    }

    std::optional<Drag> drag;
};

void installMoveFilter()
{
    static MoveFilter *filter = nullptr;
    if (filter) return;
    ensureApplication();
    filter = new MoveFilter;
    // Qt runs the filter installed last first. The input gate was installed with the first panel,
    // so it doesn't see the events swallowed here.
    qApp->installEventFilter(filter);
}

}  // namespace
}  // namespace rt

using namespace rt;

int MakeMovableCtrl(int panel, int control, const char *, int movable, int sizeable, int, int keepInPanel)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    installMoveFilter();
    auto mark = [&](Control &c) {
        c.movable = movable != 0;
        c.sizeable = sizeable != 0;
        c.keepInPanel = keepInPanel != 0;
    };
    // -1 marks the controls the panel has now; ones created later need a call of their own. Timers
    // are left out.
    if (control == -1) {
        for (auto &[id, c] : p->controls)
            if (!c->dead && c->style != CTRL_TIMER) mark(*c);
        return 0;
    }
    auto c = findCtrl(panel, control);
    if (!c) return RT_ERR_BAD_CTRL;
    mark(*c);
    return 0;
}
