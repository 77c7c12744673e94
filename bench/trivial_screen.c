/* The baseline for the pty harness: the least a program can do to show one
 * 80 x 25 screen with a 12-item menu and move its highlight bar. Raw mode,
 * one write for the whole screen, two rows rewritten per Down key, a lone Esc
 * (25 ms timeout) ends it. */
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static struct termios saved;
static char buf[16384];
static size_t len;

static void put(const char* s) {
  size_t n = strlen(s);
  memcpy(buf + len, s, n);
  len += n;
}

static void flush(void) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(1, buf + done, len - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  len = 0;
}

static void item(int i, int selected) {
  char line[128];
  snprintf(line, sizeof line, "\x1b[%d;31H\x1b[%sm Item number %-2d     ", 6 + i,
           selected ? "30;47" : "97;44", i + 1);
  put(line);
}

static void paint(int selected) {
  put("\x1b[?25l\x1b[H\x1b[2J\x1b[97;44m");
  for (int r = 0; r < 25; ++r) {
    char row[100];
    memset(row, ' ', 80);
    row[80] = 0;
    char pos[16];
    snprintf(pos, sizeof pos, "\x1b[%dH", r + 1);
    put(pos);
    put(row);
  }
  put("\x1b[3;33HMain menu");
  for (int i = 0; i < 12; ++i) item(i, i == selected);
  flush();
}

int main(void) {
  tcgetattr(0, &saved);
  struct termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  int selected = 0;
  paint(selected);
  char in[64];
  size_t have = 0;
  for (;;) {
    struct pollfd p = {0, POLLIN, 0};
    int timeout = (have == 1 && in[0] == 27) ? 25 : -1;
    int r = poll(&p, 1, timeout);
    if (r == 0) break; /* a lone Esc */
    ssize_t n = read(0, in + have, sizeof in - have);
    if (n <= 0) break;
    have += (size_t)n;
    if (have >= 3 && in[0] == 27 && (in[1] == '[' || in[1] == 'O') && in[2] == 'B') {
      if (selected < 11) {
        item(selected, 0);
        item(++selected, 1);
        flush();
      }
      memmove(in, in + 3, have - 3);
      have -= 3;
    } else if (have >= 1 && in[0] == 'q') {
      break;
    } else if (have >= 3 || (have >= 1 && in[0] != 27)) {
      have = 0;
    }
  }
  put("\x1b[0m\x1b[?25h\x1b[25H\r\n");
  flush();
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
