/* Starts a GTK program and returns as soon as its first paint can be seen from outside,
 * then ends the program: the unit the GUI start benchmark times with hyperfine.
 *
 *   gui-start-waiter --page-lines N PROGRAM [ARG...]
 *       waits until the program's window is showing and its accessible "Results page"
 *       holds N line objects (the page exposes one per painted line);
 *   gui-start-waiter --drawn TEXT PROGRAM [ARG...]
 *       waits until the window is showing and a drawing area is named TEXT (the minimal
 *       window names it when it first draws).
 *
 * Everything is read through AT-SPI, as a screen reader reads it, so the program needs no
 * hook. Written in C rather than Python so that the waiter's own start-up (an interpreter
 * and its bindings take tens of milliseconds) does not blur the comparison. */
#include <atspi/atspi.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { kTimeoutSeconds = 60, kPollMicroseconds = 2000, kMaxDepth = 12 };

typedef struct {
  const char *pageName; /* the page's accessible name, or NULL */
  int pageLines;        /* lines the page must hold */
  const char *drawn;    /* a drawing area's name, or NULL */
} Condition;

static gboolean nameIs(AtspiAccessible *node, const char *name) {
  gchar *actual = atspi_accessible_get_name(node, NULL);
  gboolean same = actual != NULL && strcmp(actual, name) == 0;
  g_free(actual);
  return same;
}

/* True when `node` is the drawing area the condition waits for, in its final state. */
static gboolean areaReady(AtspiAccessible *node, const Condition *want) {
  if (atspi_accessible_get_role(node, NULL) != ATSPI_ROLE_DRAWING_AREA) return FALSE;
  if (want->drawn != NULL) return nameIs(node, want->drawn);
  return nameIs(node, want->pageName) &&
         atspi_accessible_get_child_count(node, NULL) == want->pageLines;
}

static gboolean subtreeReady(AtspiAccessible *node, const Condition *want, int depth) {
  if (areaReady(node, want)) return TRUE;
  if (depth >= kMaxDepth) return FALSE;
  gint count = atspi_accessible_get_child_count(node, NULL);
  gboolean ready = FALSE;
  for (gint i = 0; i < count && !ready; ++i) {
    AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, NULL);
    if (child == NULL) continue;
    ready = subtreeReady(child, want, depth + 1);
    g_object_unref(child);
  }
  return ready;
}

static gboolean showing(AtspiAccessible *node) {
  AtspiStateSet *states = atspi_accessible_get_state_set(node);
  gboolean shown = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
  g_object_unref(states);
  return shown;
}

/* The program's application object once it has registered, or NULL. */
static AtspiAccessible *findApplication(pid_t pid) {
  AtspiAccessible *desktop = atspi_get_desktop(0);
  atspi_accessible_clear_cache(desktop);
  AtspiAccessible *found = NULL;
  gint count = atspi_accessible_get_child_count(desktop, NULL);
  for (gint i = 0; i < count && found == NULL; ++i) {
    AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, NULL);
    if (app == NULL) continue;
    if ((pid_t)atspi_accessible_get_process_id(app, NULL) == pid)
      found = app;
    else
      g_object_unref(app);
  }
  g_object_unref(desktop);
  return found;
}

/* One look: a showing top-level window whose page meets the condition. */
static gboolean painted(pid_t pid, const Condition *want) {
  AtspiAccessible *app = findApplication(pid);
  if (app == NULL) return FALSE;
  atspi_accessible_clear_cache(app);
  gboolean ready = FALSE;
  gint count = atspi_accessible_get_child_count(app, NULL);
  for (gint i = 0; i < count && !ready; ++i) {
    AtspiAccessible *window = atspi_accessible_get_child_at_index(app, i, NULL);
    if (window == NULL) continue;
    ready = showing(window) && subtreeReady(window, want, 1);
    g_object_unref(window);
  }
  g_object_unref(app);
  return ready;
}

static double seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static int usage(void) {
  fprintf(stderr, "usage: gui-start-waiter (--page-lines N | --drawn TEXT) PROGRAM [ARG...]\n");
  return 2;
}

static void endProgram(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, NULL, 0);
}

int main(int argc, char **argv) {
  if (argc < 4) return usage();
  Condition want = {NULL, 0, NULL};
  if (strcmp(argv[1], "--page-lines") == 0) {
    want.pageName = "Results page";
    want.pageLines = atoi(argv[2]);
  } else if (strcmp(argv[1], "--drawn") == 0) {
    want.drawn = argv[2];
  } else {
    return usage();
  }
  pid_t pid;
  if (posix_spawn(&pid, argv[3], NULL, NULL, &argv[3], environ) != 0) {
    perror(argv[3]);
    return 1;
  }
  atspi_init();
  const double deadline = seconds() + kTimeoutSeconds;
  int status;
  while (!painted(pid, &want)) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      fprintf(stderr, "%s ended before its first paint could be seen\n", argv[3]);
      return 1;
    }
    if (seconds() > deadline) {
      fprintf(stderr, "%s: no first paint seen within %d s\n", argv[3], kTimeoutSeconds);
      endProgram(pid);
      return 1;
    }
    g_usleep(kPollMicroseconds);
  }
  endProgram(pid);
  return 0;
}
