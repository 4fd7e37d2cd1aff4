// Kernel services of the platform layer that the core calls: the beep of a
// refused edit and the current date of the EPS header.
//
// Called by the editor (DosBeep, 700 Hz for 100 ms on every refusal) and the
// EPS writer (DosGetDateTime). Beeps are counted for the tests; the window
// half may install BeepHook to make them audible.
#include <ctime>

#include "platform/pmgpi.h"

namespace platform {
unsigned long BeepCount = 0;
void (*BeepHook)(ULONG frequency, ULONG duration) = nullptr;
}  // namespace platform

ULONG DosBeep(ULONG frequency, ULONG duration) {
  ++platform::BeepCount;
  if (platform::BeepHook) platform::BeepHook(frequency, duration);
  return 0;
}

// The local date and time; timezone in minutes west of UTC as the desktop gives it.
ULONG DosGetDateTime(DATETIME* pdt) {
  if (!pdt) return 1;
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  std::time_t now = ts.tv_sec;
  std::tm lt{};
  localtime_r(&now, &lt);
  pdt->hours = (UCHAR)lt.tm_hour;
  pdt->minutes = (UCHAR)lt.tm_min;
  pdt->seconds = (UCHAR)lt.tm_sec;
  pdt->hundredths = (UCHAR)(ts.tv_nsec / 10000000);
  pdt->day = (UCHAR)lt.tm_mday;
  pdt->month = (UCHAR)(lt.tm_mon + 1);
  pdt->year = (USHORT)(lt.tm_year + 1900);
  pdt->timezone = (SHORT)(-lt.tm_gmtoff / 60);
  pdt->weekday = (UCHAR)lt.tm_wday;
  return 0;
}
