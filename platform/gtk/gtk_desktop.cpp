// The GTK 3 desktop. See gtk_desktop.h, and backend.h for the painting model.
#include "platform/gtk/gtk_desktop.h"

#include <algorithm>
#include <memory>

#include "platform/common/desktop.h"
#include "platform/gtk/page_widget.h"

namespace qv::gtk {
namespace {

// The page's font: fixed pitch, so that the page's centred lines stand where the layout's
// character count puts them, and clear at a reading distance.
constexpr char PAGE_FONT[] = "DejaVu Sans Mono 10";
constexpr char PAGE_ACCESSIBLE_NAME[] = "Results page";
// The class brush COLOR_WINDOW + 1 and the default text colour, as classic Windows has them.
constexpr double WINDOW_COLOUR[] = {1.0, 1.0, 1.0};
constexpr double TEXT_COLOUR[] = {0.0, 0.0, 0.0};
// A new window without a size of its own: a client area of 800 x 600 under its menu bar,
// where every line of the page stands clear of its neighbours in the page font.
constexpr int DEFAULT_CLIENT_WIDTH = 800;
constexpr int DEFAULT_CLIENT_HEIGHT = 600;

gpointer asPointer(HWND hwnd) { return static_cast<gpointer>(hwnd); }
HWND asHwnd(gpointer p) { return static_cast<HWND>(p); }

// ---- text and fonts

TEXTMETRICA metricsOf(const PangoFontDescription* font) {
    PangoContext* context = gdk_pango_context_get();
    PangoFontMetrics* m = pango_context_get_metrics(context, font, nullptr);
    TEXTMETRICA tm = fontTextMetrics(PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m)),
                                     PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(m)),
                                     PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m)),
                                     pango_font_description_get_family(font) != nullptr &&
                                         std::string_view(pango_font_description_get_family(font)).ends_with("Mono"));
    pango_font_metrics_unref(m);
    g_object_unref(context);
    return tm;
}

const PangoFontDescription* pageFont() {
    static PangoFontDescription* font = pango_font_description_from_string(PAGE_FONT);
    return font;
}

// The page font's metrics, measured once: the font never changes while the program runs.
const TEXTMETRICA& pageMetrics() {
    static const TEXTMETRICA metrics = metricsOf(pageFont());
    return metrics;
}

// The font GTK's own widgets use, which the dialog boxes' controls are drawn in.
PangoFontDescription* interfaceFont() {
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
    PangoFontDescription* font = pango_font_description_from_string(name ? name : "Sans 10");
    g_free(name);
    return font;
}

// A Win32 menu or button text as a GTK mnemonic label: "&" marks the mnemonic ("_" in
// GTK), "&&" is an ampersand, a literal "_" is doubled, and an accelerator hint after a
// tab is left out.
std::string mnemonicLabel(const char* text) {
    std::string label;
    for (const char* p = text; *p != '\0' && *p != '\t'; ++p) {
        if (*p == '&') {
            if (p[1] == '&') label.push_back(*++p);
            else label.push_back('_');
        } else if (*p == '_') {
            label += "__";
        } else {
            label.push_back(*p);
        }
    }
    return displayText(label);
}

void setColour(cairo_t* cr, const double (&rgb)[3]) { cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]); }

// ---- icons

GdkPixbuf* iconPixbuf(const rc::IconGroup* icon) {
    if (icon == nullptr || icon->bytes == nullptr) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("ico", nullptr);
    if (loader == nullptr) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, icon->bytes, icon->size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf) g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

void setWindowIcons(GtkWidget* window, const WindowFacts& facts) {
    GList* icons = nullptr;
    for (const rc::IconGroup* group : {facts.largeIcon, facts.smallIcon})
        if (GdkPixbuf* pixbuf = iconPixbuf(group)) icons = g_list_append(icons, pixbuf);
    gtk_window_set_icon_list(GTK_WINDOW(window), icons);
    g_list_free_full(icons, g_object_unref);
}

// ---- the menu bar

void onMenuActivate(GtkMenuItem* item, gpointer hwnd) {
    auto command = static_cast<WORD>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "qv-command")));
    chooseMenuCommand(asHwnd(hwnd), command);  // refused while a modal box is up
}

// Fills shell with the items of one level of the flat, depth-first menu list, starting
// at index; returns the index after them.
int fillMenu(GtkWidget* shell, const rc::Menu& menu, int index, int level, HWND hwnd,
             std::vector<GtkWidget*>* barItems) {
    while (index < menu.count && menu.items[index].level >= level) {
        const rc::MenuItem& item = menu.items[index++];
        GtkWidget* widget = item.kind == rc::MenuItemKind::Separator
                                ? gtk_separator_menu_item_new()
                                : gtk_menu_item_new_with_mnemonic(mnemonicLabel(item.text).c_str());
        if (item.kind == rc::MenuItemKind::Popup) {
            GtkWidget* popup = gtk_menu_new();
            index = fillMenu(popup, menu, index, level + 1, hwnd, nullptr);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), popup);
            // Realized now, so that an item chosen through accessibility while its menu is
            // closed (a screen reader's "activate") finds the menu's window there.
            gtk_widget_realize(gtk_widget_get_toplevel(popup));
        } else if (item.kind == rc::MenuItemKind::Command) {
            g_object_set_data(G_OBJECT(widget), "qv-command", GUINT_TO_POINTER(item.id));
            g_signal_connect(widget, "activate", G_CALLBACK(onMenuActivate), asPointer(hwnd));
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
        if (barItems) barItems->push_back(widget);
    }
    return index;
}

// ---- a window's geometry, as the desktop reports it

SizeState sizeStateOf(GdkWindow* window) {
    GdkWindowState state = gdk_window_get_state(window);
    if (state & GDK_WINDOW_STATE_ICONIFIED) return SizeState::Minimized;
    if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return SizeState::Maximized;
    return SizeState::Restored;
}

// The decorations the window manager put around the window: frame size minus window size.
struct Decorations {
    int width;
    int height;
};

// ---------------------------------------------------------------- signal handlers
// Each window's handlers get its TopWindow, which lives as long as its widgets do.

using TopWindow = GtkDesktop::TopWindow;

TopWindow& topOf(gpointer data) { return *static_cast<TopWindow*>(data); }

struct Handlers {
    static void reportGeometry(TopWindow& top) {
        GdkWindow* gdk = gtk_widget_get_window(top.window);
        if (gdk == nullptr || !gtk_widget_get_realized(top.page)) return;
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        GtkAllocation client;
        gtk_widget_get_allocation(top.page, &client);
        WindowGeometry g{RECT{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height}, client.width,
                         client.height, sizeStateOf(gdk)};
        fitFrame(top, frame);
        windowConfigured(top.hwnd, g);
    }

    // A window created with a size or place of its own gets exactly that outer rectangle,
    // decorations included, once the window manager has said how large they are.
    static void fitFrame(TopWindow& top, const GdkRectangle& frame) {
        if (top.frameFitted || !gtk_widget_get_mapped(top.window)) return;
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(top.window), &width, &height);
        Decorations decorations{frame.width - width, frame.height - height};
        if (decorations.width <= 0 && decorations.height <= 0) return;  // not framed yet
        top.frameFitted = true;
        if (!top.sizedByDesktop) {
            int outerWidth = top.requested.right - top.requested.left;
            int outerHeight = top.requested.bottom - top.requested.top;
            gtk_window_resize(GTK_WINDOW(top.window), std::max(1, outerWidth - decorations.width),
                              std::max(1, outerHeight - decorations.height));
        }
        if (!top.placedByDesktop) gtk_window_move(GTK_WINDOW(top.window), top.requested.left, top.requested.top);
    }

    static gboolean onConfigure(GtkWidget*, GdkEvent*, gpointer data) {
        reportGeometry(topOf(data));
        return FALSE;
    }
    static void onPageAllocated(GtkWidget*, GdkRectangle*, gpointer data) { reportGeometry(topOf(data)); }
    static gboolean onStateChanged(GtkWidget*, GdkEventWindowState*, gpointer data) {
        reportGeometry(topOf(data));
        return FALSE;
    }

    // The close box, Alt+F4 as the window manager handles it, or a close request from
    // another program: WM_SYSCOMMAND SC_CLOSE; the program decides.
    static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
        requestClose(topOf(data).hwnd);
        return TRUE;
    }

    // Keys with Alt are offered to the program (desktop.h); a menu mnemonic it leaves
    // comes back through GTK's own handling. Everything else is GTK's (F10, menu keys).
    static gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
        KeyModifiers keys{(event->state & GDK_SHIFT_MASK) != 0, (event->state & GDK_CONTROL_MASK) != 0,
                          (event->state & GDK_MOD1_MASK) != 0};
        if (!keys.alt) return FALSE;  // spares the copy below for every other key
        std::shared_ptr<GdkEvent> key(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)), gdk_event_free);
        return offerAltKey(topOf(data).hwnd, event->keyval == GDK_KEY_F4 ? VK_F4 : 0,
                           gdk_keyval_to_unicode(event->keyval), keys, [key] { gtk_main_do_event(key.get()); });
    }

    // Files dragged from a file manager arrive as a list of URIs: the local files among them,
    // in their order, are dropped on the window; anything else is not a file to load.
    static void onDragDataReceived(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint,
                                   guint, gpointer top) {
        gchar** uris = gtk_selection_data_get_uris(data);
        if (uris == nullptr) return;
        std::vector<std::string> paths;
        for (gchar** uri = uris; *uri != nullptr; ++uri) {
            if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                paths.emplace_back(path);
                g_free(path);
            }
        }
        g_strfreev(uris);
        if (!paths.empty()) dropFiles(topOf(top).hwnd, paths);
    }

    static gboolean onDraw(GtkWidget* page, cairo_t* cr, gpointer data) {
        setColour(cr, WINDOW_COLOUR);
        cairo_paint(cr);
        PangoLayout* layout = gtk_widget_create_pango_layout(page, nullptr);
        pango_layout_set_font_description(layout, pageFont());
        if (const DisplayList* list = displayList(topOf(data).hwnd))
            for (const PaintLayer& layer : *list) drawLayer(cr, layout, layer);
        g_object_unref(layout);
        return TRUE;
    }

    // One paint, clipped to its update rectangle: the erase with the class brush, then each
    // text on the context's default opaque background.
    static void drawLayer(cairo_t* cr, PangoLayout* layout, const PaintLayer& layer) {
        cairo_save(cr);
        cairo_rectangle(cr, layer.clip.left, layer.clip.top, layer.clip.right - layer.clip.left,
                        layer.clip.bottom - layer.clip.top);
        cairo_clip(cr);
        if (layer.erased) {
            setColour(cr, WINDOW_COLOUR);
            cairo_paint(cr);
        }
        for (const DrawnText& text : layer.texts) {
            pango_layout_set_text(layout, text.text.c_str(), -1);
            PangoRectangle extent;
            pango_layout_get_pixel_extents(layout, nullptr, &extent);
            setColour(cr, WINDOW_COLOUR);
            cairo_rectangle(cr, text.x, text.y, extent.width, extent.height);
            cairo_fill(cr);
            setColour(cr, TEXT_COLOUR);
            cairo_move_to(cr, text.x, text.y);
            pango_cairo_show_layout(cr, layout);
        }
        cairo_restore(cr);
    }
};

// ---------------------------------------------------------------- dialogs' handlers

using DialogWindow = GtkDesktop::DialogWindow;

DialogWindow& dialogOf(gpointer data) { return *static_cast<DialogWindow*>(data); }

// The dialog manager's keys as a GTK key press gives them: Tab (Shift+Tab backwards),
// Enter and Esc; vk 0 for any other key.
struct DialogKey {
    UINT vk;
    bool shift;
};

DialogKey dialogKeyOf(const GdkEventKey* event) {
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    switch (event->keyval) {
    case GDK_KEY_Tab: return {VK_TAB, shift};
    case GDK_KEY_ISO_Left_Tab: return {VK_TAB, true};
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return {VK_RETURN, shift};
    case GDK_KEY_Escape: return {VK_ESCAPE, shift};
    default: return {0, shift};
    }
}

struct DialogHandlers {
    static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
        dialogOf(data).answer = ModalAnswer::CloseBox;
        return TRUE;
    }
    // Enter presses the default button and Esc cancels, as the dialog manager does; Enter
    // on a focused button is that button's, and Tab is GTK's own focus chain.
    static gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data) {
        switch (dialogKeyOf(event).vk) {
        case VK_RETURN:
            if (GTK_IS_BUTTON(gtk_window_get_focus(GTK_WINDOW(window)))) return FALSE;
            dialogOf(data).answer = ModalAnswer::Enter;
            return TRUE;
        case VK_ESCAPE: dialogOf(data).answer = ModalAnswer::Escape; return TRUE;
        default: return FALSE;
        }
    }
};

void onResponse(GtkDialog*, gint response, gpointer data) { *static_cast<gint*>(data) = response; }

// Esc and the close box end a GTK dialog through a delete event, which by default would
// destroy it under our modal loop: the answer is taken here and the loop destroys it.
gboolean onDialogDelete(GtkWidget*, GdkEvent*, gpointer data) {
    *static_cast<gint*>(data) = GTK_RESPONSE_DELETE_EVENT;
    return TRUE;
}

// Runs a GTK dialog until the person answers it; its response, or GTK_RESPONSE_DELETE_EVENT.
void connectAnswer(GtkWidget* dialog, gint* response) {
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), response);
    g_signal_connect(dialog, "delete-event", G_CALLBACK(onDialogDelete), response);
}

// The button Enter presses: the template's default push button.
bool isDefaultButton(const rc::DialogControl& control) {
    return std::string_view(control.className) == "Button" && (control.style & 0xF) == BS_DEFPUSHBUTTON;
}

// The picture beside a message box's text. GTK 3 message dialogs stopped showing one by
// themselves; a person still expects the error, warning or information sign.
const char* messageIconName(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONERROR: return "dialog-error";
    case MB_ICONWARNING: return "dialog-warning";
    case MB_ICONINFORMATION: return "dialog-information";
    case MB_ICONQUESTION: return "dialog-question";
    default: return nullptr;
    }
}

void setMessageIcon(GtkWidget* dialog, UINT type) {
    const char* name = messageIconName(type);
    if (name == nullptr) return;
    GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(image);
}

GtkMessageType messageType(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONERROR: return GTK_MESSAGE_ERROR;
    case MB_ICONWARNING: return GTK_MESSAGE_WARNING;
    case MB_ICONINFORMATION: return GTK_MESSAGE_INFO;
    case MB_ICONQUESTION: return GTK_MESSAGE_QUESTION;
    default: return GTK_MESSAGE_OTHER;
    }
}

// The clipboard's text, handed out in whichever text form a program asks for.
void giveClipboardText(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
    const std::string& text = static_cast<GtkDesktop::ClipboardContent*>(data)->text;
    gtk_selection_data_set_text(selection, text.c_str(), static_cast<gint>(text.size()));
}

// Another program (or a later SaveClip) took the clipboard.
void clipboardTaken(GtkClipboard*, gpointer data) { static_cast<GtkDesktop::ClipboardContent*>(data)->owned = false; }

}  // namespace

// ---------------------------------------------------------------- the desktop

GtkDesktop::GtkDesktop() = default;

GtkDesktop::~GtkDesktop() {
    for (auto& [hwnd, dialog] : dialogs_) gtk_widget_destroy(dialog.window);
    for (auto& [hwnd, top] : windows_) gtk_widget_destroy(top.window);
}

GtkDesktop::TopWindow* GtkDesktop::find(HWND window) {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

GtkWindow* GtkDesktop::parentOf(HWND owner) {
    if (auto dialog = dialogs_.find(owner); dialog != dialogs_.end()) return GTK_WINDOW(dialog->second.window);
    TopWindow* top = find(owner);
    return top ? GTK_WINDOW(top->window) : nullptr;
}

void GtkDesktop::waitForInput() { g_main_context_iteration(nullptr, TRUE); }

void GtkDesktop::windowCreated(const WindowFacts& facts) {
    TopWindow& top = windows_[facts.hwnd];
    top.hwnd = facts.hwnd;
    top.requested = facts.windowRect;
    top.placedByDesktop = facts.placedByDesktop;
    top.sizedByDesktop = facts.sizedByDesktop;
    top.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(top.window), displayText(facts.title).c_str());
    setWindowIcons(top.window, facts);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    if (facts.menu != nullptr) {
        top.menuBar = gtk_menu_bar_new();
        fillMenu(top.menuBar, *facts.menu, 0, 0, facts.hwnd, &top.barItems);
        gtk_box_pack_start(GTK_BOX(box), top.menuBar, FALSE, FALSE, 0);
    }
    top.page = qv_page_new(PAGE_ACCESSIBLE_NAME);
    gtk_widget_set_size_request(top.page, 1, 1);
    gtk_box_pack_start(GTK_BOX(box), top.page, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(top.window), box);

    gtk_widget_show_all(box);  // a hidden menu bar would measure 0 pixels high
    int menuHeight = 0;
    if (top.menuBar) gtk_widget_get_preferred_height(top.menuBar, nullptr, &menuHeight);
    // The frame's size is known only once the window manager has framed the window; until
    // then the outer size asked for is taken as the window's, and fitted afterwards.
    int width = facts.sizedByDesktop ? DEFAULT_CLIENT_WIDTH : facts.windowRect.right - facts.windowRect.left;
    int height = facts.sizedByDesktop ? DEFAULT_CLIENT_HEIGHT + menuHeight
                                      : facts.windowRect.bottom - facts.windowRect.top;
    gtk_window_set_default_size(GTK_WINDOW(top.window), std::max(1, width), std::max(1, height));
    if (!facts.placedByDesktop) gtk_window_move(GTK_WINDOW(top.window), facts.windowRect.left, facts.windowRect.top);

    g_signal_connect(top.window, "delete-event", G_CALLBACK(Handlers::onDeleteEvent), &top);
    g_signal_connect(top.window, "key-press-event", G_CALLBACK(Handlers::onKeyPress), &top);
    g_signal_connect(top.window, "configure-event", G_CALLBACK(Handlers::onConfigure), &top);
    g_signal_connect(top.window, "window-state-event", G_CALLBACK(Handlers::onStateChanged), &top);
    g_signal_connect(top.page, "size-allocate", G_CALLBACK(Handlers::onPageAllocated), &top);
    g_signal_connect(top.page, "draw", G_CALLBACK(Handlers::onDraw), &top);

    // Every window takes drops of files; common passes them on only to one that accepts
    // files (DragAcceptFiles) and is not disabled by a modal box.
    static const GtkTargetEntry FILE_LIST[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_dest_set(top.window, GTK_DEST_DEFAULT_ALL, FILE_LIST, 1, GDK_ACTION_COPY);
    g_signal_connect(top.window, "drag-data-received", G_CALLBACK(Handlers::onDragDataReceived), &top);
}

void GtkDesktop::windowShown(HWND window, int showCommand) {
    if (auto dialog = dialogs_.find(window); dialog != dialogs_.end()) {
        if (showCommand == SW_HIDE) gtk_widget_hide(dialog->second.window);
        else gtk_window_present(GTK_WINDOW(dialog->second.window));
        return;
    }
    TopWindow* top = find(window);
    if (top == nullptr) return;
    switch (showCommand) {
    case SW_HIDE: gtk_widget_hide(top->window); return;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case 7:   // SW_SHOWMINNOACTIVE
    case 11:  // SW_FORCEMINIMIZE
        gtk_window_iconify(GTK_WINDOW(top->window));
        break;
    case SW_SHOWMAXIMIZED: gtk_window_maximize(GTK_WINDOW(top->window)); break;
    case SW_RESTORE: gtk_window_deiconify(GTK_WINDOW(top->window)); break;
    default: break;
    }
    gtk_widget_show_all(top->window);
}

void GtkDesktop::windowDestroyed(HWND window) {
    if (auto dialog = dialogs_.find(window); dialog != dialogs_.end()) {
        gtk_widget_destroy(dialog->second.window);
        dialogs_.erase(dialog);
        return;
    }
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    gtk_widget_destroy(it->second.window);  // its handlers go with it
    windows_.erase(it);
}

namespace {

// The frame the window manager put around a window, once it has framed it; 0 x 0 before.
Decorations decorationsOf(GtkWidget* widget) {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk == nullptr || !gtk_widget_get_mapped(widget)) return {0, 0};
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    return {std::max(0, frame.width - width), std::max(0, frame.height - height)};
}

// Moves the frame's top-left corner to the rectangle's (GTK's default north-west gravity
// places the frame, as Windows places the outer rectangle) and sizes what lies inside the
// frame; a window the person cannot size keeps the size its content asks for.
void placeFrame(GtkWidget* widget, const RECT& outer) {
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_move(window, outer.left, outer.top);
    if (!gtk_window_get_resizable(window)) return;
    const Decorations frame = decorationsOf(widget);
    gtk_window_resize(window, std::max(1, static_cast<int>(outer.right - outer.left) - frame.width),
                      std::max(1, static_cast<int>(outer.bottom - outer.top) - frame.height));
}

RECT rectOf(const GdkRectangle& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

}  // namespace

void GtkDesktop::windowPlaced(HWND window, const RECT& outer) {
    if (auto dialog = dialogs_.find(window); dialog != dialogs_.end()) {
        placeFrame(dialog->second.window, outer);
        return;
    }
    TopWindow* top = find(window);
    if (top == nullptr) return;
    // Not framed yet: the frame is fitted to this rectangle once its size is known.
    top->requested = outer;
    top->placedByDesktop = false;
    top->sizedByDesktop = false;
    if (top->frameFitted) placeFrame(top->window, outer);
}

// Every monitor GDK knows, with the work area the window manager publishes (the whole
// monitor where it publishes none). Without a primary monitor set (a bare X server), the
// first listed is taken for it.
std::vector<MonitorFacts> GtkDesktop::monitors() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    std::vector<MonitorFacts> list;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle geometry, work;
        gdk_monitor_get_geometry(monitor, &geometry);
        gdk_monitor_get_workarea(monitor, &work);
        list.push_back(MonitorFacts{rectOf(geometry), rectOf(work), monitor == primary});
    }
    if (list.empty()) list.push_back(MonitorFacts{RECT{0, 0, DEFAULT_CLIENT_WIDTH, DEFAULT_CLIENT_HEIGHT},
                                                  RECT{0, 0, DEFAULT_CLIENT_WIDTH, DEFAULT_CLIENT_HEIGHT}, true});
    if (std::none_of(list.begin(), list.end(), [](const MonitorFacts& m) { return m.primary; })) list.front().primary = true;
    return list;
}

// A window of ours paints its page in the page font; a dialog's controls use GTK's own.
TEXTMETRICA GtkDesktop::textMetrics(HWND window) {
    if (find(window) != nullptr) return pageMetrics();
    PangoFontDescription* font = interfaceFont();
    TEXTMETRICA tm = metricsOf(font);
    pango_font_description_free(font);
    return tm;
}

void GtkDesktop::painted(HWND window, const RECT& r) {
    if (auto dialog = dialogs_.find(window); dialog != dialogs_.end()) {
        for (auto& [hwnd, widget] : dialog->second.controls)
            if (GTK_IS_DRAWING_AREA(widget)) gtk_widget_queue_draw(widget);
        return;
    }
    TopWindow* top = find(window);
    if (top == nullptr) return;
    gtk_widget_queue_draw_area(top->page, r.left, r.top, r.right - r.left, r.bottom - r.top);
    publishLines(*top);
}

// What accessibility reads: every text still shown, with its place and size.
void GtkDesktop::publishLines(TopWindow& top) {
    const DisplayList* list = displayList(top.hwnd);
    if (list == nullptr) return;
    PangoLayout* layout = gtk_widget_create_pango_layout(top.page, nullptr);
    pango_layout_set_font_description(layout, pageFont());
    LONG lineHeight = pageMetrics().tmHeight;
    std::vector<QvPageLine> lines;
    for (const PaintLayer& layer : *list) {
        for (const DrawnText& text : layer.texts) {
            pango_layout_set_text(layout, text.text.c_str(), -1);
            int width = 0;
            pango_layout_get_pixel_size(layout, &width, nullptr);
            lines.push_back(QvPageLine{text.x, text.y, width, lineHeight, text.text.c_str()});
        }
    }
    g_object_unref(layout);
    qv_page_set_lines(QV_PAGE(top.page), lines.data(), static_cast<int>(lines.size()));
}

ModalReply GtkDesktop::runMessageBox(const MessageBoxFacts& box) {
    const bool cancels = (box.type & 0xF) == MB_OKCANCEL;
    GtkWidget* dialog = gtk_message_dialog_new(parentOf(box.owner), GTK_DIALOG_MODAL, messageType(box.type),
                                               cancels ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                               box.shownText.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), box.shownCaption.c_str());
    setMessageIcon(dialog, box.type);
    gint response = GTK_RESPONSE_NONE;
    connectAnswer(dialog, &response);
    gtk_widget_show_all(dialog);
    waitModally([&] { return response != GTK_RESPONSE_NONE; });
    gtk_widget_destroy(dialog);
    // Esc and the close box both come as a deletion; with one OK button either is IDOK.
    if (response == GTK_RESPONSE_CANCEL) return ModalReply{ModalAnswer::Escape, false};
    return ModalReply{response == GTK_RESPONSE_OK ? ModalAnswer::OkButton : ModalAnswer::CloseBox, false};
}

namespace {

// A label's text as a screen reader says it: without the '&' of its mnemonic.
std::string withoutMnemonic(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '&' && p[1] != '&') continue;
        out.push_back(*p);
    }
    return out;
}

struct ControlHandlers {
    static GtkDesktop::DialogWindow& of(gpointer data) { return *static_cast<GtkDesktop::DialogWindow*>(data); }
    static HWND handle(GtkDesktop::DialogWindow& d, GtkWidget* widget) {
        auto it = d.handles.find(widget);
        return it == d.handles.end() ? nullptr : it->second;
    }
    // A modal dialog's OK and Cancel are its answers (Cancel as Esc gives it); any other
    // button, and every button of a modeless dialog, tells the dialog it was clicked.
    static void onClicked(GtkButton* button, gpointer data) {
        GtkDesktop::DialogWindow& d = of(data);
        HWND control = handle(d, GTK_WIDGET(button));
        const int id = GetDlgCtrlID(control);
        if (d.modal && id == IDOK) d.answer = ModalAnswer::OkButton;
        else if (d.modal && id == IDCANCEL) d.answer = ModalAnswer::Escape;
        else clickControl(control);
    }
    static void onChanged(GtkEditable* entry, gpointer data) {
        GtkDesktop::DialogWindow& d = of(data);
        if (!d.settingText) editControl(handle(d, GTK_WIDGET(entry)), gtk_entry_get_text(GTK_ENTRY(entry)));
    }
    static gboolean onFocusIn(GtkWidget* widget, GdkEvent*, gpointer data) {
        GtkDesktop::DialogWindow& d = of(data);
        HWND control = handle(d, widget);
        if (control == nullptr && gtk_widget_get_parent(widget) != nullptr)
            control = handle(d, gtk_widget_get_parent(widget));
        if (control != nullptr) focusControl(control);
        return FALSE;
    }
    // Tab, Enter and Esc go to the program's dialog manager (IsDialogMessageA) as key
    // presses in the focused control: it moves the focus in the template's order and
    // presses the buttons, as on Windows.
    static gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
        GtkDesktop::DialogWindow& d = of(data);
        const DialogKey key = dialogKeyOf(event);
        if (key.vk == 0) return FALSE;
        HWND target = focusedControl(d.hwnd);
        pressKey(target != nullptr ? target : d.hwnd, key.vk, KeyModifiers{key.shift, false, false});
        return TRUE;
    }
    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
        requestClose(of(data).hwnd);
        return TRUE;
    }
    // A modeless dialog is a top-level window of its own: where the person drags it is
    // where GetWindowRect finds it, frame included, as for the main window.
    static gboolean onConfigure(GtkWidget* window, GdkEvent*, gpointer data) {
        GdkWindow* gdk = gtk_widget_get_window(window);
        GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
        if (gdk == nullptr || content == nullptr || !gtk_widget_get_realized(content)) return FALSE;
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        GtkAllocation client;
        gtk_widget_get_allocation(content, &client);
        windowConfigured(of(data).hwnd, WindowGeometry{RECT{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height},
                                                       client.width, client.height, sizeStateOf(gdk)});
        return FALSE;
    }
    // The picture of the dialog's display list that falls in this control's rectangle.
    static gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
        GtkDesktop::DialogWindow& d = of(data);
        const rc::DialogControl* layout = controlLayout(handle(d, widget));
        const DisplayList* list = displayList(d.hwnd);
        if (layout == nullptr || list == nullptr) return FALSE;
        RECT place{layout->x, layout->y, layout->x + layout->cx, layout->y + layout->cy};
        MapDialogRect(d.hwnd, &place);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (const PaintLayer& layer : *list)
            for (const DrawnImage& image : layer.images) drawImage(cr, image, place);
        return FALSE;
    }
    static void drawImage(cairo_t* cr, const DrawnImage& image, const RECT& place) {
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, image.width);
        if (stride != image.width * 4) return;
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())), CAIRO_FORMAT_RGB24,
            image.width, image.height, stride);
        cairo_save(cr);
        cairo_translate(cr, image.destination.left - place.left, image.destination.top - place.top);
        cairo_scale(cr, static_cast<double>(image.destination.right - image.destination.left) / image.width,
                    static_cast<double>(image.destination.bottom - image.destination.top) / image.height);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(surface);
    }
};

bool isEditControl(const rc::DialogControl& c) { return std::string_view(c.className) == "Edit"; }

// A text control's label. Win32's static text wraps at its control's width; an
// SS_NOPREFIX one shows its ampersands.
GtkWidget* staticTextWidget(const ControlFacts& c) {
    const rc::DialogControl& control = *c.control;
    GtkWidget* widget = (control.style & SS_NOPREFIX) ? gtk_label_new(c.shownText.c_str())
                                                      : gtk_label_new_with_mnemonic(mnemonicLabel(control.text).c_str());
    gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
    // The control's width, not the text's, sets the lines: a wrapping label asks for the
    // height of its lines at the width of its widest line, which is kept within the control.
    PangoFontMetrics* metrics = pango_context_get_metrics(gtk_widget_get_pango_context(widget), nullptr, nullptr);
    // GTK counts a character as the wider of the average character and digit.
    const int charWidth = std::max({1, pango_font_metrics_get_approximate_char_width(metrics) / PANGO_SCALE,
                                    pango_font_metrics_get_approximate_digit_width(metrics) / PANGO_SCALE});
    pango_font_metrics_unref(metrics);
    gtk_label_set_max_width_chars(GTK_LABEL(widget), std::max(1, static_cast<int>(c.pixels.right - c.pixels.left) / charWidth));
    return widget;
}

// The widget of one control of a dialog; label is the text before it (its name).
GtkWidget* dialogControlWidget(const ControlFacts& c, GtkDesktop::DialogWindow& d, const std::string& label) {
    const rc::DialogControl& control = *c.control;
    GtkWidget* widget = nullptr;
    std::string name = label;
    if (c.icon != nullptr) {
        GdkPixbuf* pixbuf = iconPixbuf(c.icon);
        widget = pixbuf ? gtk_image_new_from_pixbuf(pixbuf) : gtk_image_new();
        if (pixbuf) g_object_unref(pixbuf);
        return widget;
    }
    if (std::string_view(control.className) == "Button") {
        widget = gtk_button_new_with_mnemonic(mnemonicLabel(control.text).c_str());
        g_signal_connect(widget, "clicked", G_CALLBACK(ControlHandlers::onClicked), &d);
        name = withoutMnemonic(control.text);
    } else if (isEditControl(control) && (control.style & ES_MULTILINE)) {
        GtkWidget* view = gtk_text_view_new();
        gtk_text_view_set_editable(GTK_TEXT_VIEW(view), (control.style & ES_READONLY) == 0);
        gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
        widget = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_container_add(GTK_CONTAINER(widget), view);
        g_signal_connect(view, "focus-in-event", G_CALLBACK(ControlHandlers::onFocusIn), &d);
        atk_object_set_name(gtk_widget_get_accessible(view), name.c_str());
    } else if (isEditControl(control)) {
        widget = gtk_entry_new();
        g_signal_connect(widget, "changed", G_CALLBACK(ControlHandlers::onChanged), &d);
    } else if (control.id != -1 && (control.style & 0x1F) == SS_WHITERECT) {
        widget = gtk_drawing_area_new();
        g_signal_connect(widget, "draw", G_CALLBACK(ControlHandlers::onDraw), &d);
        name = "Class figure";
    } else {
        widget = staticTextWidget(c);
        name = (control.style & SS_NOPREFIX) ? c.shownText : withoutMnemonic(control.text);
    }
    if (!GTK_IS_SCROLLED_WINDOW(widget))
        g_signal_connect(widget, "focus-in-event", G_CALLBACK(ControlHandlers::onFocusIn), &d);
    if (!name.empty()) atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
    return widget;
}

}  // namespace

// The dialog's window with its controls at their places, each a widget of its own that
// the program reaches through its handle; a field is named by the text just before it.
GtkDesktop::DialogWindow& GtkDesktop::buildDialog(const DialogFacts& facts) {
    DialogWindow& dialog = dialogs_[facts.dialog];
    dialog.hwnd = facts.dialog;
    dialog.modal = !facts.modeless;
    dialog.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(dialog.window);
    gtk_window_set_title(window, facts.shownCaption.c_str());
    gtk_window_set_resizable(window, FALSE);
    if (GtkWindow* parent = parentOf(facts.owner)) gtk_window_set_transient_for(window, parent);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, facts.pixels.right - facts.pixels.left, facts.pixels.bottom - facts.pixels.top);
    std::string label;  // the text before a field names it, as a screen reader on Windows reads it
    GtkWidget* lastLabel = nullptr;
    for (const ControlFacts& c : facts.controls) {
        GtkWidget* widget = dialogControlWidget(c, dialog, label);
        gtk_widget_set_size_request(widget, c.pixels.right - c.pixels.left, c.pixels.bottom - c.pixels.top);
        gtk_fixed_put(GTK_FIXED(fixed), widget, c.pixels.left, c.pixels.top);
        dialog.controls[c.hwnd] = widget;
        dialog.handles[widget] = c.hwnd;
        if (GTK_IS_SCROLLED_WINDOW(widget)) dialog.handles[gtk_bin_get_child(GTK_BIN(widget))] = c.hwnd;
        if (GTK_IS_LABEL(widget)) {
            label = (c.control->style & SS_NOPREFIX) ? c.shownText : withoutMnemonic(c.control->text);
            lastLabel = widget;
        } else if (lastLabel != nullptr) {
            GtkWidget* target = GTK_IS_SCROLLED_WINDOW(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : widget;
            gtk_label_set_mnemonic_widget(GTK_LABEL(lastLabel), target);
            lastLabel = nullptr;
        }
        if (isDefaultButton(*c.control)) dialog.defaultButton = widget;
    }
    gtk_container_add(GTK_CONTAINER(dialog.window), fixed);
    // Placed from the top-left corner of the owner's client area, as the template says.
    if (TopWindow* owner = find(facts.owner); owner && gtk_widget_get_window(owner->page)) {
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(owner->page), &x, &y);
        gtk_window_move(window, x + facts.pixels.left, y + facts.pixels.top);
    }
    return dialog;
}

void GtkDesktop::showModeless(const DialogFacts& facts) {
    DialogWindow& dialog = buildDialog(facts);
    g_signal_connect(dialog.window, "delete-event", G_CALLBACK(ControlHandlers::onDelete), &dialog);
    g_signal_connect(dialog.window, "key-press-event", G_CALLBACK(ControlHandlers::onKeyPress), &dialog);
    g_signal_connect(dialog.window, "configure-event", G_CALLBACK(ControlHandlers::onConfigure), &dialog);
    if (facts.layout->style & WS_VISIBLE) gtk_widget_show_all(dialog.window);
}

void GtkDesktop::dialogShown(const DialogFacts& facts) {
    if (facts.modeless) {
        showModeless(facts);
        return;
    }
    DialogWindow& dialog = buildDialog(facts);
    GtkWindow* window = GTK_WINDOW(dialog.window);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(window, TRUE);
    g_signal_connect(dialog.window, "delete-event", G_CALLBACK(DialogHandlers::onDeleteEvent), &dialog);
    g_signal_connect(dialog.window, "key-press-event", G_CALLBACK(DialogHandlers::onKeyPress), &dialog);
    // A modal frame with a caption and a system menu: moved and closed, never sized,
    // minimised or maximised.
    gtk_widget_realize(dialog.window);
    GdkWindow* frame = gtk_widget_get_window(dialog.window);
    gdk_window_set_decorations(frame, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
    gdk_window_set_functions(frame, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    gtk_widget_show_all(dialog.window);
    // The default button until WM_INITDIALOG's answer moves the focus (SetFocus).
    if (dialog.defaultButton) {
        gtk_widget_set_can_default(dialog.defaultButton, TRUE);
        gtk_widget_grab_default(dialog.defaultButton);
        gtk_widget_grab_focus(dialog.defaultButton);
    }
}

ModalReply GtkDesktop::awaitDialogAnswer(HWND dialog) {
    auto it = dialogs_.find(dialog);
    if (it == dialogs_.end()) return ModalReply{ModalAnswer::Escape, true};
    DialogWindow& shown = it->second;
    shown.answer.reset();
    waitModally([&] { return shown.answer.has_value(); });
    return ModalReply{*shown.answer, false};
}

void GtkDesktop::dialogEnded(HWND dialog, INT_PTR) {
    auto it = dialogs_.find(dialog);
    if (it == dialogs_.end()) return;
    gtk_widget_destroy(it->second.window);
    dialogs_.erase(it);
}

namespace {

// The dialog's filters, the one the caller asked for (from 1) chosen at the start.
void addFilters(GtkFileChooser* chooser, const OpenDialogFacts& request) {
    for (std::size_t i = 0; i < request.filters.size(); ++i) {
        const OpenDialogFacts::Filter& f = request.filters[i];
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.description.c_str());
        gchar** patterns = g_strsplit(f.pattern.c_str(), ";", -1);
        // Windows matches a filter's pattern whatever the case of the name; GTK 3 only as
        // written, so the upper-case spelling is added too ("*.TIF" beside "*.tif").
        for (gchar** p = patterns; *p; ++p) {
            gtk_file_filter_add_pattern(filter, *p);
            gchar* upper = g_ascii_strup(*p, -1);
            gtk_file_filter_add_pattern(filter, upper);
            g_free(upper);
        }
        g_strfreev(patterns);
        gtk_file_chooser_add_filter(chooser, filter);
        if (i + 1 == request.filterIndex) gtk_file_chooser_set_filter(chooser, filter);
    }
}

// A closed chooser goes out of sight at once and is taken apart when the program is next
// idle: tearing down a folder view of thousands of files takes tens of milliseconds that
// the person would otherwise wait before the chosen files even begin to load.
void destroyWhenIdle(GtkWidget* chooser) {
    gtk_widget_hide(chooser);
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer widget) -> gboolean {
            gtk_widget_destroy(static_cast<GtkWidget*>(widget));
            return G_SOURCE_REMOVE;
        },
        chooser, nullptr);
}

// The filter chosen when the dialog closed, from 1; the one asked for when none is.
DWORD chosenFilterIndex(GtkFileChooser* chooser, const OpenDialogFacts& request) {
    GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    gint position = chosen == nullptr ? -1 : g_slist_index(filters, chosen);
    g_slist_free(filters);
    return position < 0 ? request.filterIndex : static_cast<DWORD>(position + 1);
}

}  // namespace

FileChoice GtkDesktop::runOpenDialog(const OpenDialogFacts& request) {
    GtkWidget* chooser = gtk_file_chooser_dialog_new(request.title.empty() ? "Open" : request.title.c_str(),
                                                     parentOf(request.owner), GTK_FILE_CHOOSER_ACTION_OPEN,
                                                     "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT,
                                                     nullptr);
    gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request.multipleSelection);
    addFilters(GTK_FILE_CHOOSER(chooser), request);
    if (!request.initialFolder.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), request.initialFolder.c_str());
    gint response = GTK_RESPONSE_NONE;
    connectAnswer(chooser, &response);
    gtk_widget_show_all(chooser);
    waitModally([&] { return response != GTK_RESPONSE_NONE; });
    FileChoice choice;
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
        for (GSList* n = names; n; n = n->next) choice.paths.emplace_back(static_cast<const char*>(n->data));
        g_slist_free_full(names, g_free);
        choice.chosen = !choice.paths.empty();
        choice.filterIndex = chosenFilterIndex(GTK_FILE_CHOOSER(chooser), request);
    }
    destroyWhenIdle(chooser);
    return choice;
}

FileChoice GtkDesktop::runSaveDialog(const OpenDialogFacts& request) {
    GtkWidget* chooser = gtk_file_chooser_dialog_new(request.title.empty() ? "Save" : request.title.c_str(),
                                                     parentOf(request.owner), GTK_FILE_CHOOSER_ACTION_SAVE,
                                                     "_Cancel", GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT,
                                                     nullptr);
    gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser),
                                                   (request.flags & OFN_OVERWRITEPROMPT) != 0);
    addFilters(GTK_FILE_CHOOSER(chooser), request);
    if (!request.initialFolder.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), request.initialFolder.c_str());
    gint response = GTK_RESPONSE_NONE;
    connectAnswer(chooser, &response);
    gtk_widget_show_all(chooser);
    waitModally([&] { return response != GTK_RESPONSE_NONE; });
    FileChoice choice;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
            choice.paths.emplace_back(name);
            g_free(name);
        }
        choice.chosen = !choice.paths.empty();
        choice.filterIndex = chosenFilterIndex(GTK_FILE_CHOOSER(chooser), request);
    }
    gtk_widget_destroy(chooser);
    return choice;
}

// ---- modeless dialogs: each control a widget, the person's actions handed to common

GtkDesktop::DialogWindow* GtkDesktop::dialogOfControl(HWND control) {
    auto it = dialogs_.find(GetParent(control));
    return it == dialogs_.end() ? nullptr : &it->second;
}

void GtkDesktop::controlTextSet(HWND control, std::string_view shownText) {
    DialogWindow* dialog = dialogOfControl(control);
    if (dialog == nullptr) return;
    auto it = dialog->controls.find(control);
    if (it == dialog->controls.end()) return;
    std::string text(shownText);
    dialog->settingText = true;
    if (GTK_IS_ENTRY(it->second)) {
        gtk_entry_set_text(GTK_ENTRY(it->second), text.c_str());
    } else if (GTK_IS_SCROLLED_WINDOW(it->second)) {
        // A multi-line field's lines end in "\r\n"; GTK shows "\n".
        std::string lines;
        for (char c : text)
            if (c != '\r') lines.push_back(c);
        GtkWidget* view = gtk_bin_get_child(GTK_BIN(it->second));
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), lines.c_str(), -1);
    } else if (GTK_IS_LABEL(it->second)) {
        gtk_label_set_text(GTK_LABEL(it->second), text.c_str());
    }
    dialog->settingText = false;
}

void GtkDesktop::focusSet(HWND control) {
    DialogWindow* dialog = dialogOfControl(control);
    if (dialog == nullptr) return;
    auto it = dialog->controls.find(control);
    if (it == dialog->controls.end()) return;
    GtkWidget* widget = GTK_IS_SCROLLED_WINDOW(it->second) ? gtk_bin_get_child(GTK_BIN(it->second)) : it->second;
    if (!gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
}

void GtkDesktop::controlTextSelected(HWND control, int start, int end) {
    DialogWindow* dialog = dialogOfControl(control);
    if (dialog == nullptr) return;
    auto it = dialog->controls.find(control);
    if (it != dialog->controls.end() && GTK_IS_ENTRY(it->second))
        gtk_editable_select_region(GTK_EDITABLE(it->second), start, end);
}

bool GtkDesktop::clipboardTextSet(std::string_view text) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    bool taken = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), giveClipboardText,
                                             clipboardTaken, &clipboard_) != FALSE;
    if (taken) {
        clipboard_.text = displayText(text);
        clipboard_.owned = true;
    }
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
    // A clipboard manager may keep the text after the program has ended.
    if (taken) gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return taken;
}

void GtkDesktop::storeClipboard() {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (clipboard_.owned) gtk_clipboard_store(clipboard);
}

void GtkDesktop::beep(UINT) { gdk_display_beep(gdk_display_get_default()); }

}  // namespace qv::gtk
