/* The client area of a window on the GTK desktop: a drawing area that also tells
 * accessibility (ATK, and through it AT-SPI) which lines of text the program painted and
 * where, one accessible label per line, so that a screen reader can read the results and
 * tests can read them as a person sees them. Text drawn with cairo is otherwise invisible
 * to accessibility. Written in C because GObject types are. */
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

#define QV_TYPE_PAGE (qv_page_get_type())
G_DECLARE_FINAL_TYPE(QvPage, qv_page, QV, PAGE, GtkDrawingArea)

/* One painted line: its top-left corner and size in pixels of the page, its UTF-8 text. */
typedef struct {
    int x;
    int y;
    int width;
    int height;
    const char *text;
} QvPageLine;

/* A page whose accessible object carries the given name ("Results page"). */
GtkWidget *qv_page_new(const char *accessibleName);

/* The lines now shown, in painting order; copied. Accessibility hears of the change. */
void qv_page_set_lines(QvPage *page, const QvPageLine *lines, int count);

G_END_DECLS
