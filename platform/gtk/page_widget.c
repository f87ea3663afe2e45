/* The page widget and its accessibility: the page's accessible object (a drawing area
 * named by the program) has one child per painted line, role label, whose name and text
 * are the line's text and whose extents are where the line stands. */
#include "platform/gtk/page_widget.h"

#include <gtk/gtk-a11y.h>
#include <string.h>

/* ---------------------------------------------------------------- one line's accessible */

#define QV_TYPE_LINE_ACCESSIBLE (qv_line_accessible_get_type())
/* An ATK object for one painted line, with role label. It implements AtkText and AtkComponent, so
   a screen reader can read the line's characters and where it stands. */
G_DECLARE_FINAL_TYPE(QvLineAccessible, qv_line_accessible, QV, LINE_ACCESSIBLE, AtkObject)

struct _QvLineAccessible {
    AtkObject parent_instance;
    GtkWidget *page; /* not owned: the page outlives its accessibles' use */
    QvPageLine line; /* text owned */
    /* The child's position among the page accessible's children. It is set at creation and stays
       -1 until then. */
    int index;
};

/* These are declared ahead because G_DEFINE_TYPE_WITH_CODE below names them before their
   definitions. */
static void qv_line_text_init(AtkTextIface *iface);
static void qv_line_component_init(AtkComponentIface *iface);

/* Both interfaces are attached when the type registers, so every instance answers text and
   component queries. */
G_DEFINE_TYPE_WITH_CODE(QvLineAccessible, qv_line_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, qv_line_text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, qv_line_component_init))

static void qv_line_accessible_finalize(GObject *object) {
    QvLineAccessible *self = QV_LINE_ACCESSIBLE(object);
    /* The text was copied with g_strdup in qv_line_accessible_new. The cast only drops the const
       that QvPageLine gives its text. */
    g_free((char *)self->line.text);
    G_OBJECT_CLASS(qv_line_accessible_parent_class)->finalize(object);
}

/* The index is stored at creation, so no search of the parent's children is needed. */
static int qv_line_get_index_in_parent(AtkObject *object) { return QV_LINE_ACCESSIBLE(object)->index; }

/* The parent's state set is extended with visible, showing and enabled, so assistive tools treat
   the line as on screen. */
static AtkStateSet *qv_line_ref_state_set(AtkObject *object) {
    AtkStateSet *states = ATK_OBJECT_CLASS(qv_line_accessible_parent_class)->ref_state_set(object);
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    return states;
}

static void qv_line_accessible_class_init(QvLineAccessibleClass *klass) {
    G_OBJECT_CLASS(klass)->finalize = qv_line_accessible_finalize;
    ATK_OBJECT_CLASS(klass)->get_index_in_parent = qv_line_get_index_in_parent;
    ATK_OBJECT_CLASS(klass)->ref_state_set = qv_line_ref_state_set;
}

static void qv_line_accessible_init(QvLineAccessible *self) { self->index = -1; }

/* ATK offsets count characters, not bytes, and an end of -1 means the end of the text. For "Mean
   4.2", start 5 and end -1 clamp to 5..8 and give "4.2". A start past the end is moved to the end,
   so start 10 with end 3 gives an empty string. */
static gchar *qv_line_get_text(AtkText *text, gint start, gint end) {
    const char *all = QV_LINE_ACCESSIBLE(text)->line.text;
    glong length = g_utf8_strlen(all, -1);
    if (end < 0 || end > length) end = (gint)length;
    if (start < 0) start = 0;
    if (start > end) start = end;
    return g_utf8_substring(all, start, end);
}

/* This counts UTF-8 characters, so "é" counts as 1 although it takes 2 bytes. */
static gint qv_line_get_character_count(AtkText *text) {
    return (gint)g_utf8_strlen(QV_LINE_ACCESSIBLE(text)->line.text, -1);
}

static gunichar qv_line_get_character_at_offset(AtkText *text, gint offset) {
    const char *all = QV_LINE_ACCESSIBLE(text)->line.text;
    /* An offset outside the text answers 0 instead of reading past its end. A valid offset is
       turned into a byte pointer before the character is decoded. */
    if (offset < 0 || offset >= g_utf8_strlen(all, -1)) return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(all, offset));
}

static gint qv_line_get_caret_offset(AtkText *text) {
    (void)text;
    return -1; /* painted text has no caret */
}

/* Only these four slots are filled; the others keep their defaults. */
static void qv_line_text_init(AtkTextIface *iface) {
    iface->get_text = qv_line_get_text;
    iface->get_character_count = qv_line_get_character_count;
    iface->get_character_at_offset = qv_line_get_character_at_offset;
    iface->get_caret_offset = qv_line_get_caret_offset;
}

/* Where the page's own window stands, in the coordinates asked for. */
static gboolean qv_page_origin(GtkWidget *page, AtkCoordType coords, int *x, int *y) {
    *x = 0;
    *y = 0;
    /* Line positions are already relative to the page, so in parent coordinates the page's origin
       is 0,0. */
    if (coords == ATK_XY_PARENT) return TRUE;
    GdkWindow *window = gtk_widget_get_window(page);
    /* A page that is not realized or not mapped has no place on screen. FALSE makes the caller
       report -1 extents. */
    if (window == NULL || !gtk_widget_get_mapped(page)) return FALSE;
    if (coords == ATK_XY_SCREEN) {
        gdk_window_get_origin(window, x, y);
        return TRUE;
    }
    /* The remaining coordinate type is relative to the window, which is the page's offset inside
       its toplevel widget. */
    GtkWidget *top = gtk_widget_get_toplevel(page);
    return gtk_widget_translate_coordinates(page, top, 0, 0, x, y);
}

/* The page's origin is added to the line's own offset. A page at screen 100,200 with a line at
   8,16 sized 240 by 14 gives 108, 216, 240, 14. */
static void qv_line_get_extents(AtkComponent *component, gint *x, gint *y, gint *width, gint *height,
                                AtkCoordType coords) {
    QvLineAccessible *self = QV_LINE_ACCESSIBLE(component);
    int originX = 0, originY = 0;
    /* A child detached by qv_page_accessible_replace has a NULL page and reports -1 for all four
       values. */
    if (self->page == NULL || !qv_page_origin(self->page, coords, &originX, &originY)) {
        *x = *y = -1;
        *width = *height = -1;
        return;
    }
    *x = originX + self->line.x;
    *y = originY + self->line.y;
    *width = self->line.width;
    *height = self->line.height;
}

static void qv_line_component_init(AtkComponentIface *iface) { iface->get_extents = qv_line_get_extents; }

/* The struct is copied, then its text pointer is replaced by an owned copy, so the caller may free
   its own buffer afterwards. The name is the text, and the parent is the page's accessible. */
static AtkObject *qv_line_accessible_new(GtkWidget *page, AtkObject *parent, const QvPageLine *line, int index) {
    QvLineAccessible *self = g_object_new(QV_TYPE_LINE_ACCESSIBLE, NULL);
    self->page = page;
    self->line = *line;
    self->line.text = g_strdup(line->text);
    self->index = index;
    AtkObject *object = ATK_OBJECT(self);
    atk_object_set_role(object, ATK_ROLE_LABEL);
    atk_object_set_name(object, self->line.text);
    atk_object_set_parent(object, parent);
    return object;
}

/* ---------------------------------------------------------------- the page's accessible */

#define QV_TYPE_PAGE_ACCESSIBLE (qv_page_accessible_get_type())
/* This keeps the widget accessible's own behaviour and adds one line child per painted line. */
G_DECLARE_FINAL_TYPE(QvPageAccessible, qv_page_accessible, QV, PAGE_ACCESSIBLE, GtkWidgetAccessible)

struct _QvPageAccessible {
    GtkWidgetAccessible parent_instance;
    GPtrArray *children; /* of QvLineAccessible, owned */
};

G_DEFINE_TYPE(QvPageAccessible, qv_page_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

static void qv_page_accessible_finalize(GObject *object) {
    g_ptr_array_unref(QV_PAGE_ACCESSIBLE(object)->children);
    G_OBJECT_CLASS(qv_page_accessible_parent_class)->finalize(object);
}

/* The reported number of children is the length of the children array. */
static gint qv_page_get_n_children(AtkObject *object) { return (gint)QV_PAGE_ACCESSIBLE(object)->children->len; }

/* ATK expects a new reference from ref_child. An index out of range gives NULL. */
static AtkObject *qv_page_ref_child(AtkObject *object, gint index) {
    GPtrArray *children = QV_PAGE_ACCESSIBLE(object)->children;
    if (index < 0 || (guint)index >= children->len) return NULL;
    return g_object_ref(ATK_OBJECT(g_ptr_array_index(children, (guint)index)));
}

static void qv_page_accessible_class_init(QvPageAccessibleClass *klass) {
    G_OBJECT_CLASS(klass)->finalize = qv_page_accessible_finalize;
    ATK_OBJECT_CLASS(klass)->get_n_children = qv_page_get_n_children;
    ATK_OBJECT_CLASS(klass)->ref_child = qv_page_ref_child;
}

/* With g_object_unref as the free function, removing an element drops the array's reference to
   that child. */
static void qv_page_accessible_init(QvPageAccessible *self) { self->children = g_ptr_array_new_with_free_func(g_object_unref); }

/* The old children leave and the new ones arrive, each announced, so that a screen
 * reader's (and AT-SPI's) cached tree follows the page. */
static void qv_page_accessible_replace(QvPageAccessible *self, GtkWidget *page, const QvPageLine *lines, int count) {
    AtkObject *object = ATK_OBJECT(self);
    GPtrArray *children = self->children;
    /* Children are removed from the last one down, so each announced index is still correct when
       it is removed. */
    while (children->len > 0) {
        guint last = children->len - 1;
        /* The extra reference keeps the child alive for the signal after the array has dropped its
           own. */
        AtkObject *child = g_object_ref(ATK_OBJECT(g_ptr_array_index(children, last)));
        g_ptr_array_remove_index(children, last);
        /* A reader that still holds an old child gets -1 extents instead of positions on this
           page. */
        QV_LINE_ACCESSIBLE(child)->page = NULL;
        g_signal_emit_by_name(object, "children-changed::remove", last, child);
        g_object_unref(child);
    }
    /* Each new child's index equals its position, which matches the index announced with it. */
    for (int i = 0; i < count; ++i) {
        AtkObject *child = qv_line_accessible_new(page, object, &lines[i], i);
        g_ptr_array_add(children, child);
        g_signal_emit_by_name(object, "children-changed::add", i, child);
    }
    /* This tells readers that the shown content changed, even when the number of lines stayed the
       same. */
    g_signal_emit_by_name(object, "visible-data-changed");
}

/* ---------------------------------------------------------------- the page */

struct _QvPage {
    GtkDrawingArea parent_instance;
    GArray *lines; /* of QvPageLine, texts owned */
};

G_DEFINE_TYPE(QvPage, qv_page, GTK_TYPE_DRAWING_AREA)

static void qv_page_clear_lines(QvPage *self) {
    /* Each owned text is freed, and the length is set to 0 while the array is kept for reuse. */
    for (guint i = 0; i < self->lines->len; ++i) g_free((char *)g_array_index(self->lines, QvPageLine, i).text);
    g_array_set_size(self->lines, 0);
}

static void qv_page_finalize(GObject *object) {
    QvPage *self = QV_PAGE(object);
    qv_page_clear_lines(self);
    g_array_unref(self->lines);
    G_OBJECT_CLASS(qv_page_parent_class)->finalize(object);
}

static void qv_page_class_init(QvPageClass *klass) {
    G_OBJECT_CLASS(klass)->finalize = qv_page_finalize;
    /* From here on, gtk_widget_get_accessible builds a QvPageAccessible for each page. */
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), QV_TYPE_PAGE_ACCESSIBLE);
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), ATK_ROLE_DRAWING_AREA);
}

/* The array is not zero-terminated and not cleared. It holds the page's own copies of the lines. */
static void qv_page_init(QvPage *self) { self->lines = g_array_new(FALSE, FALSE, sizeof(QvPageLine)); }

GtkWidget *qv_page_new(const char *accessibleName) {
    GtkWidget *page = g_object_new(QV_TYPE_PAGE, NULL);
    /* Asking for the accessible creates it now, so the name is set on the object readers will see. */
    atk_object_set_name(gtk_widget_get_accessible(page), accessibleName);
    return page;
}

/* Every field is compared, the text with strcmp. A different count is a difference at once. */
static gboolean qv_page_same_lines(const QvPage *self, const QvPageLine *lines, int count) {
    if (self->lines->len != (guint)count) return FALSE;
    for (int i = 0; i < count; ++i) {
        const QvPageLine *old = &g_array_index(self->lines, QvPageLine, (guint)i);
        if (old->x != lines[i].x || old->y != lines[i].y || old->width != lines[i].width ||
            old->height != lines[i].height || strcmp(old->text, lines[i].text) != 0)
            return FALSE;
    }
    return TRUE;
}

void qv_page_set_lines(QvPage *page, const QvPageLine *lines, int count) {
    /* Painting the same lines again changes nothing, so readers get no remove and add
       announcements for it. */
    if (qv_page_same_lines(page, lines, count)) return;
    qv_page_clear_lines(page);
    for (int i = 0; i < count; ++i) {
        QvPageLine copy = lines[i];
        copy.text = g_strdup(lines[i].text);
        g_array_append_val(page->lines, copy);
    }
    AtkObject *accessible = gtk_widget_get_accessible(GTK_WIDGET(page));
    /* Only a QvPageAccessible has line children to replace. Otherwise only the page's own copy is
       updated. */
    if (QV_IS_PAGE_ACCESSIBLE(accessible))
        qv_page_accessible_replace(QV_PAGE_ACCESSIBLE(accessible), GTK_WIDGET(page), lines, count);
}
