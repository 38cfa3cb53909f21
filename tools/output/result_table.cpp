#include "output/result_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "lookup/html_text.h"
#include "lookup/result_choice.h"
#include "output/display_width.h"
#include "output/terminal_text.h"

namespace output {
namespace {

constexpr std::size_t kColumns = 6;
using row = std::array<std::string, kColumns>;

}  // namespace

std::string results_table(const std::vector<host::result_item*>& listed, bool for_terminal) {
  const auto cell = [for_terminal](const std::string& text) {
    return for_terminal ? escaped_for_terminal(text, line_breaks::escape) : text;
  };
  const auto name = [&cell](const std::string& text) { return cell(lookup::decoded_html(text)); };
  std::vector<row> rows{{"#", "kind", "artist", "album", "title", "address"}};
  std::size_t number = 0;
  for (const host::result_item* item : listed) {
    rows.push_back({std::to_string(++number), lookup::kind_name(*item), name(item->artist), name(item->album),
                    name(item->title), cell(item->second_source)});
  }
  std::array<std::size_t, kColumns> widths{};
  for (const row& line : rows) {
    for (std::size_t column = 0; column < kColumns; ++column) {
      widths[column] = std::max(widths[column], display_width(line[column]));
    }
  }
  std::string table;
  for (const row& line : rows) {
    for (std::size_t column = 0; column < kColumns; ++column) {
      table += line[column];
      if (column + 1 < kColumns) table.append(widths[column] - display_width(line[column]) + 2, ' ');
    }
    table += '\n';
  }
  return table;
}

}  // namespace output
