#include "output/json_report.h"

#include "lookup/html_text.h"
#include "lookup/result_choice.h"
#include "output/lyric_file.h"

namespace output {
namespace {

void add_fields(json& object, const host::result_item& item) {
  object["kind"] = lookup::kind_name(item);
  object["artist"] = lookup::decoded_html(item.artist);
  object["album"] = lookup::decoded_html(item.album);
  object["title"] = lookup::decoded_html(item.title);
  object["address"] = item.second_source;
}

}  // namespace

json result_json(const host::result_item& item, std::size_t number) {
  json object = {{"number", number}};
  add_fields(object, item);
  return object;
}

json results_json(const std::vector<host::result_item*>& listed) {
  json list = json::array();
  for (const host::result_item* item : listed) list.push_back(result_json(*item, list.size() + 1));
  return list;
}

json lyric_json(const host::result_item& item, std::optional<std::size_t> number) {
  json object = json::object();
  if (number) object["number"] = *number;
  add_fields(object, item);
  object["text"] = lyric_file_content(item);
  return object;
}

std::string json_text(const json& document) {
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace output
