/* The smallest GTK 3 program that shows a window with one line of drawn text: the
 * baseline that the GUI start benchmark holds the real program against, and the program
 * the GUI test rig proves itself on.
 *
 * Like the real program it has a 640 x 480 drawing area, draws its text with Pango in the
 * draw handler, and exposes what it drew through accessibility. The drawing area's
 * accessible name is set on the first draw, so an outside observer that waits for that name
 * has seen the first paint happen, with no hook beyond what a screen reader also reads. */
#include <gtk/gtk.h>

static const char kLine[] = "Razizez Quorvalen";

static gboolean onDraw(GtkWidget *area, cairo_t *cr, gpointer unused) {
  (void)unused;
  PangoLayout *layout = gtk_widget_create_pango_layout(area, kLine);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_move_to(cr, 8.0, 8.0);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  AtkObject *accessible = gtk_widget_get_accessible(area);
  if (g_strcmp0(atk_object_get_name(accessible), kLine) != 0)
    atk_object_set_name(accessible, kLine);
  return FALSE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Minimal GTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  GtkWidget *area = gtk_drawing_area_new();
  g_signal_connect(area, "draw", G_CALLBACK(onDraw), NULL);
  gtk_container_add(GTK_CONTAINER(window), area);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
