#include "platform/linux/X11ScreenSaverHost.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// XCB after Qt: its headers define names that Qt's use too.
#include <xcb/xcb.h>
// xkb.h names a field "explicit", a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace glimmer {

namespace {

xcb_connection_t* Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    auto reply = Owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string PropertyText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type) {
    auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->format != 8) {
        return {};
    }
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(text, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

std::vector<xcb_window_t> ChildrenOfRoot(xcb_connection_t* connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    auto reply =
        Owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr));
    if (!reply) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return std::vector<xcb_window_t>(children,
                                     children + xcb_query_tree_children_length(reply.get()));
}

QWidget* OwnTopLevel(NativeWindowId window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->internalWinId() == window) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

// Follows one foreign window's StructureNotify events through the application's event stream.
class X11ScreenSaverHost::WindowWatcher : public QAbstractNativeEventFilter {
public:
    WindowWatcher(xcb_window_t window, std::function<void(std::optional<QSize>)> changed)
        : Window(window), Changed(std::move(changed)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int type = event->response_type & ~0x80;
        if (type == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == Window) {
            Report(std::nullopt);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (configure->window == Window) {
                Report(QSize(configure->width, configure->height));
            }
        }
        return false;
    }

private:
    // Reported from the event loop, not from inside the filter, so the callback may change
    // windows freely.
    void Report(std::optional<QSize> size) {
        QTimer::singleShot(0, qApp, [changed = Changed, size] { changed(size); });
    }

    xcb_window_t Window;
    std::function<void(std::optional<QSize>)> Changed;
};

X11ScreenSaverHost::X11ScreenSaverHost() = default;

X11ScreenSaverHost::~X11ScreenSaverHost() {
    if (Watcher && qApp) {
        qApp->removeNativeEventFilter(Watcher.get());
    }
}

std::optional<NativeWindowId> X11ScreenSaverHost::RootWindow() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        return std::nullopt;
    }
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

void X11ScreenSaverHost::WatchWindow(NativeWindowId window,
                                     std::function<void(std::optional<QSize>)> changed) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        return;
    }
    if (Watcher) {
        qApp->removeNativeEventFilter(Watcher.get());
    }
    const auto id = static_cast<xcb_window_t>(window);
    Watcher = std::make_unique<WindowWatcher>(id, std::move(changed));
    qApp->installNativeEventFilter(Watcher.get());
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

namespace {

// Adds the states that keep a window out of taskbars and pagers to its X window. Set before the
// window is mapped, they are what a window manager reads when it takes the window on; Qt keeps
// them when it adds its own states at the mapping.
void SetSkipTaskbarStates(xcb_connection_t* connection, WId window) {
    const auto id = static_cast<xcb_window_t>(window);
    const xcb_atom_t states[] = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, Atom(connection, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, 2, states);
    xcb_flush(connection);
}

// Sets the states on every X window the widget gets: a change of window flags (full-screen,
// stay-on-top) makes a new one, which starts without them. Lives as the widget's child.
class SkipTaskbarKeeper : public QObject {
public:
    explicit SkipTaskbarKeeper(QWidget& window) : QObject(&window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WinIdChange) {
            const WId id = static_cast<QWidget*>(watched)->internalWinId();
            xcb_connection_t* connection = Connection();
            if (id != 0 && connection != nullptr) {
                SetSkipTaskbarStates(connection, id);
            }
        }
        return false;
    }
};

}  // namespace

void X11ScreenSaverHost::HideTaskbarEntry(QWidget& window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        return;
    }
    // The X window is left to be made when the window shows, in its final form.
    if (window.internalWinId() != 0) {
        SetSkipTaskbarStates(connection, window.internalWinId());
    }
    new SkipTaskbarKeeper(window);
}

void X11ScreenSaverHost::ShowCursor(bool show) {
    const bool wasShown = Cursor >= 0;
    Cursor += show ? 1 : -1;
    const bool shown = Cursor >= 0;
    if (wasShown && !shown) {
        QApplication::setOverrideCursor(Qt::BlankCursor);
    } else if (!wasShown && shown) {
        QApplication::restoreOverrideCursor();
    }
}

void X11ScreenSaverHost::ReportHeldKeysAsPresses() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        return;
    }
    // XKB's "detectable auto-repeat" for this client. Every XKB request needs the extension's
    // use announced on the connection first; Qt has done so, and once more does no harm.
    auto use = Owned(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    if (!use || use->supported == 0) {
        return;
    }
    const std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    Owned(
        xcb_xkb_per_client_flags_reply(connection,
                                       xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                                                detectable, detectable, 0, 0, 0),
                                       nullptr));
}

void X11ScreenSaverHost::MakeFullScreen(QWidget& window) {
    window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint |
                          Qt::WindowStaysOnTopHint);
    // Without a window manager a full-screen state alone does not cover the screen.
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        window.setGeometry(screen->geometry());
    }
    window.setWindowState(Qt::WindowFullScreen);
}

// A monitor of an X screen is a part of the one root window: the window takes its place there.
void X11ScreenSaverHost::CoverMonitor(QWidget& window, QScreen& monitor) {
    window.setGeometry(monitor.geometry());
}

std::optional<QSize> X11ScreenSaverHost::WindowSize(NativeWindowId window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        return std::nullopt;
    }
    auto reply = Owned(xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, static_cast<xcb_window_t>(window)), nullptr));
    if (!reply) {
        return std::nullopt;
    }
    return QSize(reply->width, reply->height);
}

bool X11ScreenSaverHost::EmbedInto(QWidget& window, NativeWindowId host, QSize size) {
    if (!WindowSize(host)) {
        return false;
    }
    window.setAttribute(Qt::WA_NativeWindow);
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.winId();
    window.windowHandle()->setParent(QWindow::fromWinId(static_cast<WId>(host)));
    window.setGeometry(0, 0, size.width(), size.height());
    return true;
}

void X11ScreenSaverHost::ShowAsCentredDialog(QWidget& window, QSize clientSize) {
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    window.setWindowState(Qt::WindowNoState);
    window.setFixedSize(clientSize);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(clientSize.width() / 2, clientSize.height() / 2));
    }
}

std::optional<NativeWindowId> X11ScreenSaverHost::FindTopLevelWindow(const std::string& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && widget->windowTitle().toStdString() == title &&
            widget->internalWinId() != 0) {
            return widget->internalWinId();
        }
    }
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        return std::nullopt;
    }
    const xcb_atom_t netName = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    for (const xcb_window_t child : ChildrenOfRoot(connection)) {
        if (PropertyText(connection, child, netName, utf8) == title ||
            PropertyText(connection, child, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == title) {
            return child;
        }
    }
    return std::nullopt;
}

void X11ScreenSaverHost::SetWindowEnabled(NativeWindowId window, bool enabled) {
    // X11 has no disabled state for another program's window; ours is disabled through Qt.
    if (QWidget* widget = OwnTopLevel(window)) {
        widget->setEnabled(enabled);
    }
}

void X11ScreenSaverHost::BringToForeground(NativeWindowId window) {
    if (QWidget* widget = OwnTopLevel(window)) {
        widget->raise();
        widget->activateWindow();
        return;
    }
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        return;
    }
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, static_cast<xcb_window_t>(window),
                         XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection);
}

}  // namespace glimmer
