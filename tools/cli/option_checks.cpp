#include "cli/option_checks.h"

#include <cmath>
#include <cstdlib>

#include "host/message_text.h"

namespace cli {
namespace {

// CLI11's ranges let "nan" through, since every comparison with it is false.
CLI::Validator NotNan() {
  return CLI::Validator(
      [](std::string& text) -> std::string { return std::isnan(std::strtod(text.c_str(), nullptr)) ? "nan" : ""; },
      "");
}

std::string plain(double number) {
  std::string text = std::to_string(number);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

CLI::Validator expecting(const std::string& what, const CLI::Validator& check) {
  return CLI::Validator(
      [what, check](std::string& text) -> std::string {
        std::string value = text;
        if (check(value).empty()) return {};
        return "expected " + what + ", got " + host::shortened(text);
      },
      "");
}

CLI::Validator seconds_up_to(double most) {
  return expecting("seconds above 0 and at most " + plain(most),
                   CLI::PositiveNumber & CLI::Range(0.0, most) & NotNan());
}

CLI::Validator number_from(double least, double most, const std::string& what) {
  return expecting(what + " from " + plain(least) + " to " + plain(most), CLI::Range(least, most) & NotNan());
}

CLI::Validator counting_number(unsigned long long most, const std::string& what) {
  return expecting(what + " from 1 to " + std::to_string(most), CLI::Range(1ULL, most));
}

CLI::Validator not_empty(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) -> std::string { return text.empty() ? "expected " + what + ", got nothing" : ""; },
      "");
}

}  // namespace cli
