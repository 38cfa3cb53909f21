#include "host/message_text.h"

namespace host {

std::string shortened(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "… (" + std::to_string(text.size()) + " bytes)";
}

std::string seconds_text(std::chrono::milliseconds duration) {
  const long long milliseconds = duration.count();
  std::string text = std::to_string(milliseconds / 1000);
  const long long fraction = milliseconds % 1000;
  if (fraction != 0) {
    std::string decimals = std::to_string(1000 + fraction).substr(1);
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text + " s";
}

}  // namespace host
