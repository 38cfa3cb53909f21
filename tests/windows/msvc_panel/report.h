// The panel's checks report to the suite that loaded it, one call per check, with where it is
// and, for a failed one, what it saw.
#pragma once

#include "system.h"

namespace panel {

using report_function = void(__cdecl*)(bool passed, const char* file, int line, const char* what);

void set_report(report_function report);
void record(bool passed, const char* file, int line, const char* what);
void record_text(const char* actual, const char* expected, const char* expression, const char* file, int line);
void record_number(long actual, long expected, const char* expression, const char* file, int line);

}  // namespace panel

#define PANEL_CHECK(condition) ::panel::record((condition), __FILE__, __LINE__, #condition)
#define PANEL_CHECK_TEXT(actual, expected) \
  ::panel::record_text((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)
#define PANEL_CHECK_EQ(actual, expected)                                                            \
  ::panel::record_number(static_cast<long>(actual), static_cast<long>(expected), \
                         #actual " == " #expected, __FILE__, __LINE__)
// A failed check where it stands: the run took a way it must not take.
#define PANEL_FAIL(what) ::panel::record(false, __FILE__, __LINE__, what)
