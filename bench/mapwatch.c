/* mapwatch: times the windows of a program on an X server, for the editor's
 * ready time in bench/compare.sh.
 *
 *   mapwatch SECONDS PROGRAM [ARGS...]
 *
 * Selects the map, unmap and destroy notifications of the root window's
 * children, then starts PROGRAM (fork and exec, so the clock starts at the
 * moment the process is made) and prints one line per notification:
 *
 *   MS EVENT WINDOW NAME
 *
 * MS is milliseconds since the fork on the monotonic clock, with microsecond
 * digits; EVENT is map, unmap or destroy; NAME is the window's WM_NAME as it
 * was when mapped (a window seen before remembers its name). Output is
 * flushed after each line, so a script can act on a map (close a notice with
 * xdotool) while the program runs. It ends after SECONDS or when PROGRAM
 * exits, and kills PROGRAM if it still runs then. Build:
 * cc -O2 -o mapwatch bench/mapwatch.c -lX11 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(const struct timespec* t0) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)(t.tv_sec - t0->tv_sec) * 1e3 + (double)(t.tv_nsec - t0->tv_nsec) / 1e6;
}

#define MAXWIN 256
static Window ids[MAXWIN];
static char names[MAXWIN][128];
static int nwin;

static const char* remember(Display* d, Window w) {
  int i;
  char* name = NULL;
  for (i = 0; i < nwin; ++i)
    if (ids[i] == w) break;
  if (i == nwin) {
    if (nwin == MAXWIN) return "?";
    ids[nwin] = w;
    names[nwin][0] = 0;
    ++nwin;
  }
  if (XFetchName(d, w, &name) && name) {
    snprintf(names[i], sizeof names[i], "%s", name);
    XFree(name);
  }
  return names[i][0] ? names[i] : "-";
}

static const char* known(Window w) {
  for (int i = 0; i < nwin; ++i)
    if (ids[i] == w) return names[i][0] ? names[i] : "-";
  return "-";
}

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d, (void)e;
  return 0; /* a window may be gone before its name is read */
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: mapwatch SECONDS PROGRAM [ARGS...]\n");
    return 2;
  }
  double limit = atof(argv[1]) * 1e3;
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "mapwatch: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  struct timespec t0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = -1, fd = ConnectionNumber(d);
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      double t = now_ms(&t0);
      if (e.type == MapNotify)
        printf("%.3f map 0x%lx %s\n", t, e.xmap.window, remember(d, e.xmap.window));
      else if (e.type == UnmapNotify)
        printf("%.3f unmap 0x%lx %s\n", t, e.xunmap.window, known(e.xunmap.window));
      else if (e.type == DestroyNotify)
        printf("%.3f destroy 0x%lx %s\n", t, e.xdestroywindow.window, known(e.xdestroywindow.window));
      fflush(stdout);
    }
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (now_ms(&t0) > limit) {
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
      break;
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    struct timeval tv = {0, 2000};
    select(fd + 1, &fds, NULL, NULL, &tv);
  }
  XCloseDisplay(d);
  return 0;
}
