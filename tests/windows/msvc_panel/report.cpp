#include "report.h"

namespace panel {
namespace {

report_function g_report = nullptr;

// Appends `text` to the message being built in `out`, as far as it has room.
class message {
 public:
  message& operator<<(const char* text) {
    for (; text != nullptr && *text != '\0' && length_ + 1 < sizeof(text_); ++text) text_[length_++] = *text;
    text_[length_] = '\0';
    return *this;
  }
  message& operator<<(long number) {
    char digits[24];
    size_t count = 0;
    const bool negative = number < 0;
    unsigned long rest = negative ? 0ul - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    do {
      digits[count++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (negative) digits[count++] = '-';
    char ordered[24];
    for (size_t i = 0; i < count; ++i) ordered[i] = digits[count - 1 - i];
    ordered[count] = '\0';
    return *this << ordered;
  }
  const char* text() const { return text_; }

 private:
  char text_[1024] = {};
  size_t length_ = 0;
};

}  // namespace

void set_report(report_function report) { g_report = report; }

void record(bool passed, const char* file, int line, const char* what) {
  if (g_report != nullptr) g_report(passed, file, line, what);
}

void record_text(const char* actual, const char* expected, const char* expression, const char* file, int line) {
  const bool passed = actual != nullptr && strcmp(actual, expected) == 0;
  message what;
  if (!passed) {
    what << expression << ": got [" << (actual != nullptr ? actual : "(null)") << "], expected [" << expected << "]";
  }
  record(passed, file, line, what.text());
}

void record_number(long actual, long expected, const char* expression, const char* file, int line) {
  message what;
  if (actual != expected) what << expression << ": got [" << actual << "], expected [" << expected << "]";
  record(actual == expected, file, line, what.text());
}

}  // namespace panel
