// Loading panels and menu bars from a program's resource file (JSON), binding callbacks by name.
#include "core.h"
#include "rt_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTableWidget>

#include <functional>

#include <climits>
#include <map>
#include <optional>

namespace rt {

// Turns the definitions in a JSON resource file into live panels and menu bars. A load reads the
// file, picks a definition by id, checks that its callback names are registered, and then creates
// the window, its controls and its menus. Callbacks are kept by name in registries that the load
// functions consult, so registration has to come before loading. Problems that can be seen in the
// JSON alone are mostly caught before a window exists; an error met while controls or menus are
// being built discards the new panel. Failures travel back as negative codes.
void configureControl(Control &c, int dataType, double min, double max, int decimals, bool checkMode,
                      int columns, bool clickToggles);

namespace {

// Each distinct function pointer type gets its own map, because every instantiation of the
// template has its own static. Callbacks of different types can therefore share a name without
// clashing. The map is created at first use, so registering from another file's static initialiser
// works too.
template <class Fn>
std::map<std::string, Fn> &registry()
{
    static std::map<std::string, Fn> r;
    return r;
}

// A missing or empty name counts as success and leaves out null, since a callback is optional.
// Only a name that is given but not registered is an error, so callers test the result for being
// negative and not the pointer for being null.
template <class Fn>
int lookUp(const QJsonObject &o, Fn &out)
{
    QString name = o.value(QStringLiteral("callback")).toString();
    out = nullptr;
    if (name.isEmpty()) return 0;
    auto &r = registry<Fn>();
    auto it = r.find(name.toStdString());
    if (it == r.end()) return RT_ERR_UNKNOWN_CALLBACK;
    out = it->second;
    return 0;
}

// Matching is exact, including case. A kind that is not listed here makes buildControl refuse the
// control, and with it the whole panel, so a new control kind needs an entry.
const std::map<QString, int> &kindTable()
{
    static const std::map<QString, int> table = {
        {QStringLiteral("command"), CTRL_COMMAND_BUTTON},     {QStringLiteral("picture_button"), CTRL_PICTURE_BUTTON},
        {QStringLiteral("toggle"), CTRL_TOGGLE_BUTTON},       {QStringLiteral("picture_toggle"), CTRL_PICTURE_TOGGLE_BUTTON},
        {QStringLiteral("string"), CTRL_STRING},              {QStringLiteral("text_box"), CTRL_TEXT_BOX},
        {QStringLiteral("text_msg"), CTRL_TEXT_MSG},          {QStringLiteral("ring"), CTRL_RING},
        {QStringLiteral("numeric"), CTRL_NUMERIC},            {QStringLiteral("led"), CTRL_LED},
        {QStringLiteral("check_box"), CTRL_CHECK_BOX},        {QStringLiteral("radio"), CTRL_RADIO_BUTTON},
        {QStringLiteral("binary_switch"), CTRL_BINARY_SWITCH}, {QStringLiteral("list_box"), CTRL_LIST_BOX},
        {QStringLiteral("table"), CTRL_TABLE},                {QStringLiteral("timer"), CTRL_TIMER},
        {QStringLiteral("picture"), CTRL_PICTURE},            {QStringLiteral("decoration"), CTRL_DECORATION},
        {QStringLiteral("web_browser"), CTRL_WEB_BROWSER},    {QStringLiteral("strip_chart"), CTRL_STRIP_CHART},
    };
    return table;
}

// Text that is missing or not recognised gives 0, the integer case. The result selects the default
// range in buildControl, and 2 makes setDefaultValue pass the number on as a double.
int dataTypeOf(const QJsonObject &o)
{
    QString t = o.value(QStringLiteral("data_type")).toString();
    if (t == QStringLiteral("unsigned")) return 1;
    if (t == QStringLiteral("double")) return 2;
    if (t == QStringLiteral("string")) return 3;
    return 0;
}

// Relative names are looked for in the program directory, then in the current one.
std::optional<QJsonObject> readResource(const char *file)
{
    QString name = qPath(file);
    QStringList candidates;
    if (QFileInfo(name).isAbsolute()) candidates << name;
    else {
        char dir[MAX_PATHNAME_LEN];
        GetProjectDir(dir);
        candidates << qPath(dir) + QLatin1Char('/') + name << QDir::current().filePath(name);
    }
    // Each file's last contents stay parsed: a program panel loaded again (on every paste of
    // blocks) parsed the same large file each time, slower the more the heap held.
    struct Parsed {
        // The whole contents are compared, not a time stamp, so an edited file is parsed anew at
        // the next load. The file is still read each time; only the parsing is saved.
        QByteArray bytes;
        QJsonObject object;
    };
    static std::map<QString, Parsed> parsed;
    for (const QString &path : candidates) {
        QFile f(path);
        // Only a file that cannot be opened passes the search on to the next candidate. One that
        // opens but holds bad JSON ends it, so a broken file in the program directory is not
        // hidden by another in the current one.
        if (!f.open(QIODevice::ReadOnly)) continue;
        QByteArray bytes = f.readAll();
        if (auto known = parsed.find(path); known != parsed.end() && known->second.bytes == bytes)
            return known->second.object;
        QJsonParseError error{};
        QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        // The marker key lets callers tell a file that was found but is malformed
        // (RT_ERR_BAD_RESOURCE) from one that was not found (nullopt, RT_ERR_FILE). This result is
        // not stored in the cache.
        if (error.error != QJsonParseError::NoError || !doc.isObject()) return QJsonObject{{QStringLiteral("rt_bad"), true}};
        parsed[path] = {std::move(bytes), doc.object()};
        return doc.object();
    }
    return std::nullopt;
}

// The first entry with the id wins. An empty object stands for "not found", which callers test
// with isEmpty.
QJsonObject findById(const QJsonObject &resource, const char *list, int id)
{
    // The INT_MIN default keeps an entry without a usable id from being taken for id 0, which a
    // plain toInt() would give.
    for (const auto &v : resource.value(QLatin1String(list)).toArray())
        if (v.toObject().value(QStringLiteral("id")).toInt(INT_MIN) == id) return v.toObject();
    return {};
}

// An entry without a name reads as an empty string and would match an empty name;
// loadPanelFromResource asks only when the panel names a menu bar.
QJsonObject findByName(const QJsonObject &resource, const char *list, const QString &name)
{
    for (const auto &v : resource.value(QLatin1String(list)).toArray())
        if (v.toObject().value(QStringLiteral("name")).toString() == name) return v.toObject();
    return {};
}

// Every callback name must resolve before anything is built.
int checkCallbacks(const QJsonObject &panel, const QJsonObject &menuBar)
{
    // These three only receive what lookUp finds and select the registry by their type; the return
    // codes are what counts here.
    PanelCallbackPtr p;
    CtrlCallbackPtr c;
    MenuCallbackPtr m;
    if (lookUp(panel, p) < 0) return RT_ERR_UNKNOWN_CALLBACK;
    for (const auto &v : panel.value(QStringLiteral("controls")).toArray())
        if (lookUp(v.toObject(), c) < 0) return RT_ERR_UNKNOWN_CALLBACK;
    // Held in a std::function so that the lambda can call itself for nested "items". An entry
    // without a submenu yields an empty array, which ends the recursion with 0.
    std::function<int(const QJsonArray &)> items = [&](const QJsonArray &list) -> int {
        for (const auto &v : list) {
            if (lookUp(v.toObject(), m) < 0) return RT_ERR_UNKNOWN_CALLBACK;
            if (items(v.toObject().value(QStringLiteral("items")).toArray()) < 0) return RT_ERR_UNKNOWN_CALLBACK;
        }
        return 0;
    };
    // An empty menuBar object gives an empty list and so passes, which is how a panel without a
    // menu bar gets through.
    return items(menuBar.value(QStringLiteral("items")).toArray());
}

void setDefaultValue(int panel, Control &c, const QJsonValue &value)
{
    // No value in the resource leaves the control as createControl and configureControl set it up.
    if (value.isUndefined() || value.isNull()) return;
    std::string text;
    if (value.isString()) {
        std::string gbk = fromQ(value.toString());
        if (c.style == CTRL_TEXT_BOX) ResetTextBox(panel, c.id, gbk.c_str());
        else SetCtrlValStr(panel, c.id, gbk.c_str());
    } else if (value.isBool()) {
        SetCtrlValInt(panel, c.id, value.toBool() ? 1 : 0);
    } else if (c.dataType == 2) {
        SetCtrlValDouble(panel, c.id, value.toDouble());
    } else {
        // Read as a double first because QJsonValue::toInt gives 0 for numbers outside the int
        // range: 3000000000 for an unsigned control arrives whole this way. A fraction is cut off,
        // so 2.9 becomes 2.
        SetCtrlValInt(panel, c.id, static_cast<long long>(value.toDouble()));
    }
}

// A smaller size for a text that would not fit its place otherwise (its caption too), and a font
// whose characters all take the same width for texts laid out in columns (Chinese characters
// take two).
void setControlFont(Panel &p, Control &c, double points, bool fixedPitch)
{
    // Starting from the present font keeps whatever is not changed below; points of 0 or less keep
    // the size.
    QFont font = c.widget->font();
    if (fixedPitch) {
        font.setFamilies({QStringLiteral("WenQuanYi Micro Hei Mono"), QStringLiteral("monospace")});
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    }
    if (points > 0) font.setPointSizeF(points);
    c.widget->setFont(font);
    // The caption follows the size only; fixed pitch applies to the control's own text.
    if (c.caption && points > 0) {
        QFont caption = c.caption->font();
        caption.setPointSizeF(points);
        c.caption->setFont(caption);
    }
    // Called once both fonts are in place, so that the layout is worked out from the final text
    // sizes.
    controlGeometryChanged(p, c);
}

// Columns a table of a resource may ask for: far more than a panel can show. A count near the
// largest int took all memory before the panel appeared.
constexpr int kMaxTableColumns = 1000;

int buildControl(Panel &p, const QJsonObject &o)
{
    auto kind = kindTable().find(o.value(QStringLiteral("kind")).toString());
    int id = o.value(QStringLiteral("id")).toInt(-1);
    // A missing id reads as -1 and is refused, as is 0 or an id already on the panel. Ids are the
    // keys of p.controls, so a duplicate would collide with the first control.
    if (kind == kindTable().end() || id <= 0 || p.controls.count(id)) return RT_ERR_BAD_RESOURCE;
    int made = createControl(p, kind->second, id, o.value(QStringLiteral("label")).toString(),
                             o.value(QStringLiteral("top")).toInt(0), o.value(QStringLiteral("left")).toInt(0));
    if (made < 0) return made;
    Control &c = *p.controls[id];
    QWidget *w = c.widget;
    // Width and height are applied separately, each keeping the other's current value, so a
    // resource may give just one and leave the other as createControl made it.
    if (o.contains(QStringLiteral("width"))) w->resize(o.value(QStringLiteral("width")).toInt(), w->height());
    if (o.contains(QStringLiteral("height"))) w->resize(w->width(), o.value(QStringLiteral("height")).toInt());
    c.sizeSet = o.contains(QStringLiteral("width")) || o.contains(QStringLiteral("height"));
    int type = dataTypeOf(o);
    // The default range follows the data type: an unsigned control without limits runs from 0 to
    // 4294967295, a plain integer one from INT_MIN to INT_MAX.
    double min = o.value(QStringLiteral("min")).toDouble(type == 1 ? 0.0 : INT_MIN);
    double max = o.value(QStringLiteral("max")).toDouble(type == 1 ? 4294967295.0 : type == 2 ? 1e15 : INT_MAX);
    int columns = o.value(QStringLiteral("columns")).toInt(2);
    // Checked before configureControl is given the count: 1000 passes, 1001 fails the load.
    if (columns > kMaxTableColumns) return RT_ERR_BAD_RESOURCE;
    configureControl(c, type, min, max, o.value(QStringLiteral("decimals")).toInt(2),
                     o.value(QStringLiteral("check_mode")).toBool(false), columns,
                     o.value(QStringLiteral("click_toggles")).toBool(false));
    // The result can be ignored: checkCallbacks has already refused unknown names, so a null
    // callback here means that none was named.
    lookUp(o, c.callback);
    for (const auto &v : o.value(QStringLiteral("items")).toArray()) {
        QJsonObject item = v.toObject();
        std::string label = fromQ(item.value(QStringLiteral("label")).toString());
        QJsonValue value = item.value(QStringLiteral("value"));
        // A numeric value is inserted as a number and a string as text; an item with neither uses
        // its label as its value. The temporary from fromQ lives until the call has returned, so
        // its c_str() stays valid for that long.
        if (value.isDouble()) InsertListItem(p.handle, id, -1, label.c_str(), value.toInt());
        else InsertListItem(p.handle, id, -1, label.c_str(), value.isString() ? fromQ(value.toString()).c_str() : label.c_str());
    }
    if (auto columns = o.value(QStringLiteral("column_labels")).toArray(); !columns.isEmpty()) {
        QStringList labels;
        for (const auto &v : columns) labels << v.toString();
        if (auto *t = qobject_cast<QTableWidget *>(w)) {
            // The number of labels overrides "columns": three labels give three columns even where
            // the default of 2 was configured. The count has to be set first, since Qt labels only
            // columns that exist. Controls other than tables ignore the labels.
            t->setColumnCount(static_cast<int>(labels.size()));
            t->setHorizontalHeaderLabels(labels);
        }
    }
    // Set after the range and the list items, so that a value referring to either finds them in
    // place.
    setDefaultValue(p.handle, c, o.value(QStringLiteral("value")));
    if (o.contains(QStringLiteral("image"))) SetCtrlAttributeStr(p.handle, id, ATTR_IMAGE_FILE, fromQ(o.value(QStringLiteral("image")).toString()).c_str());
    if (o.contains(QStringLiteral("color"))) SetCtrlAttributeInt(p.handle, id, ATTR_CMD_BUTTON_COLOR, o.value(QStringLiteral("color")).toInt());
    if (o.contains(QStringLiteral("on_color"))) SetCtrlAttributeInt(p.handle, id, ATTR_ON_COLOR, o.value(QStringLiteral("on_color")).toInt());
    if (o.contains(QStringLiteral("on_label"))) {
        c.onLabel = o.value(QStringLiteral("on_label")).toString();
        // Writes the unchanged label back so that the label attribute is processed again now that
        // onLabel is known.
        SetCtrlAttributeStr(p.handle, id, ATTR_LABEL_TEXT, fromQ(c.label).c_str());
    }
    if (o.contains(QStringLiteral("label_left"))) SetCtrlAttributeInt(p.handle, id, ATTR_LABEL_LEFT, o.value(QStringLiteral("label_left")).toInt());
    // Fixed pitch alone arrives with a size of 0, which setControlFont takes as "keep the size".
    if (o.contains(QStringLiteral("font_size")) || o.value(QStringLiteral("fixed_pitch")).toBool(false))
        setControlFont(p, c, o.value(QStringLiteral("font_size")).toDouble(0), o.value(QStringLiteral("fixed_pitch")).toBool(false));
    // A strip chart reads the limits again with its own defaults, 0 to 10 over 100 points, instead
    // of the wide integer range above.
    if (kind->second == CTRL_STRIP_CHART &&
        !configureStripChart(w, o.value(QStringLiteral("min")).toDouble(0.0), o.value(QStringLiteral("max")).toDouble(10.0),
                             o.value(QStringLiteral("points")).toInt(100)))
        return RT_ERR_BAD_RESOURCE;
    if (o.contains(QStringLiteral("interval"))) SetCtrlAttributeDouble(p.handle, id, ATTR_INTERVAL, o.value(QStringLiteral("interval")).toDouble());
    // Follows the interval, so the timer's period is known by the time it is enabled. Timers are
    // enabled unless the resource says otherwise.
    if (kind->second == CTRL_TIMER) SetCtrlAttributeInt(p.handle, id, ATTR_ENABLED, o.value(QStringLiteral("enabled")).toBool(true));
    if (o.contains(QStringLiteral("tooltip"))) SetCtrlToolTipAttribute(p.handle, id, CTRL_TOOLTIP_ATTR_TEXT, fromQ(o.value(QStringLiteral("tooltip")).toString()).c_str());
    if (o.contains(QStringLiteral("tooltip_enabled"))) SetCtrlToolTipAttribute(p.handle, id, CTRL_TOOLTIP_ATTR_ENABLE, o.value(QStringLiteral("tooltip_enabled")).toBool() ? 1 : 0);
    if (o.value(QStringLiteral("dimmed")).toBool(false)) SetCtrlAttributeInt(p.handle, id, ATTR_DIMMED, 1);
    if (!o.value(QStringLiteral("visible")).toBool(true)) SetCtrlAttributeInt(p.handle, id, ATTR_VISIBLE, 0);
    return 0;
}

}  // namespace

// Returns the handle of the new panel, or a negative error code with no panel left behind.
int loadPanelFromResource(int parent, const char *file, int resourceId)
{
    ensureApplication();
    auto resource = readResource(file);
    if (!resource) return RT_ERR_FILE;
    if (resource->contains(QStringLiteral("rt_bad"))) return RT_ERR_BAD_RESOURCE;
    QJsonObject def = findById(*resource, "panels", resourceId);
    if (def.isEmpty()) return RT_ERR_BAD_RESOURCE;
    QJsonObject barDef;
    // Having no menu bar is fine, but naming one that the file does not define fails the load.
    if (QString bar = def.value(QStringLiteral("menubar")).toString(); !bar.isEmpty()) {
        barDef = findByName(*resource, "menubars", bar);
        if (barDef.isEmpty()) return RT_ERR_BAD_RESOURCE;
    }
    // Done before NewPanel, so nothing has to be undone when a name is unknown.
    if (checkCallbacks(def, barDef) < 0) return RT_ERR_UNKNOWN_CALLBACK;

    int handle = NewPanel(parent, "", def.value(QStringLiteral("top")).toInt(100), def.value(QStringLiteral("left")).toInt(100),
                          def.value(QStringLiteral("height")).toInt(300), def.value(QStringLiteral("width")).toInt(400));
    auto p = findPanel(handle);
    Programmatic programmatic;
    p->resourceId = resourceId;
    p->resourceFile = file;
    p->window->setWindowTitle(def.value(QStringLiteral("title")).toString());
    lookUp(def, p->callback);
    int maxId = 1;
    for (const auto &v : def.value(QStringLiteral("controls")).toArray()) {
        // Whatever code buildControl gives, the caller sees RT_ERR_BAD_RESOURCE. Discarding the
        // panel also disposes of the controls built so far.
        if (buildControl(*p, v.toObject()) < 0) {
            DiscardPanel(handle);
            return RT_ERR_BAD_RESOURCE;
        }
        maxId = std::max(maxId, v.toObject().value(QStringLiteral("id")).toInt());
    }
    // The highest id taken by the resource: ids 3, 7 and 5 give 7, and a panel without controls
    // gives 1.
    p->maxResourceCtrl = maxId;
    if (!barDef.isEmpty() && loadMenuBarFromJson(*p, barDef) < 0) {
        DiscardPanel(handle);
        return RT_ERR_BAD_RESOURCE;
    }
    p->scrollBars = def.value(QStringLiteral("scroll_bars")).toInt(VAL_NO_SCROLL_BARS);
    p->window->setProperty("rt_movable", def.value(QStringLiteral("movable")).toBool(true));
    p->busy = def.value(QStringLiteral("busy")).toBool(false);
    int height = def.value(QStringLiteral("height")).toInt(300);
    relayoutPanel(*p);
    // The height in the resource excludes the menu bar, so menuTop is added: 300 with a menuTop of
    // 25 makes a window 325 high. menuTop is read after a first layout pass, and a second pass
    // fits the contents to the new height.
    p->window->resize(p->window->width(), height + p->menuTop);
    relayoutPanel(*p);
    return handle;
}

int loadMenuBarFromResource(int panel, const char *file, int menuBarId)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    auto resource = readResource(file);
    if (!resource) return RT_ERR_FILE;
    if (resource->contains(QStringLiteral("rt_bad"))) return RT_ERR_BAD_RESOURCE;
    QJsonObject def = findById(*resource, "menubars", menuBarId);
    if (def.isEmpty()) return RT_ERR_BAD_RESOURCE;
    // The empty panel object has no callback and no controls, so only the menu's names are
    // checked, before the panel is touched.
    if (checkCallbacks(QJsonObject(), def) < 0) return RT_ERR_UNKNOWN_CALLBACK;
    return loadMenuBarFromJson(*p, def);
}

// Null means either no name or an unknown one; after checkCallbacks has passed, only the first is
// left.
template <class Fn>
Fn registeredCallback(const QJsonObject &o)
{
    Fn fn = nullptr;
    lookUp(o, fn);
    return fn;
}
// The template's body is visible only in this file, so other files can link just to the types
// instantiated here. Another callback type needs its own line.
template MenuCallbackPtr registeredCallback<MenuCallbackPtr>(const QJsonObject &);

}  // namespace rt

// Registering a name again replaces the earlier function; panels already loaded keep the pointer
// they were given. The name is copied into the map, so the caller's buffer may go.
int RegisterCtrlCallback(const char *name, CtrlCallbackPtr fn)
{
    if (!name || !fn) return RT_ERR_BAD_VALUE;
    rt::registry<CtrlCallbackPtr>()[name] = fn;
    return 0;
}
int RegisterPanelCallback(const char *name, PanelCallbackPtr fn)
{
    if (!name || !fn) return RT_ERR_BAD_VALUE;
    rt::registry<PanelCallbackPtr>()[name] = fn;
    return 0;
}
// Searches the registry backwards, from function to name. The map is sorted, so a function
// registered as both "copy" and "paste" is reported as "copy"; an unregistered one gives an empty
// string.
std::string rt::menuCallbackName(MenuCallbackPtr fn)
{
    for (const auto &[name, registered] : rt::registry<MenuCallbackPtr>())
        if (registered == fn) return name;
    return {};
}

int RegisterMenuCallback(const char *name, MenuCallbackPtr fn)
{
    if (!name || !fn) return RT_ERR_BAD_VALUE;
    rt::registry<MenuCallbackPtr>()[name] = fn;
    return 0;
}

int LoadPanel(int parentPanel, const char *resourceFile, int panelResourceId)
{
    return rt::loadPanelFromResource(parentPanel, resourceFile, panelResourceId);
}

int LoadMenuBar(int panel, const char *resourceFile, int menuBarResourceId)
{
    return rt::loadMenuBarFromResource(panel, resourceFile, menuBarResourceId);
}
