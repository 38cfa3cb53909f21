// Small pages laid out as the site's own, for sites that the tests make up: a search page
// with an artist list, an artist page with song tables, a karaoke page.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace site_pages {

struct artist_entry {
  std::string href;  // "/interpreti/..."
  std::string name;
};

inline std::string search_page(const std::vector<artist_entry>& entries) {
  std::string page = "<html><body><div id=\"content\"><ul class='artist'>\n";
  for (const artist_entry& entry : entries) page += "<li><a href=\"" + entry.href + "\">" + entry.name + "</a></li>\n";
  return page + "</ul></div></body></html>\n";
}

struct song_row {
  std::string title;
  std::string slug;  // the page under /texty-pisni/ and /karaoke/
  bool karaoke = true;
};

inline std::string artist_page(const std::string& album, const std::vector<song_row>& rows) {
  std::string page = "<html><body><div id=\"left_column\" class=\"artist\">\n<div class=\"album_cover_box\"><strong>" +
                     album + "</strong></div>\n<table class=\"songs\">\n";
  for (const song_row& row : rows) {
    page += "<tr><td class=\"song\"><a href=\"/texty-pisni/" + row.slug + "\">" + row.title + "</a></td>";
    if (row.karaoke) page += "<td><a href=\"/karaoke/" + row.slug + "\">K</a></td>";
    page += "</tr>\n";
  }
  return page + "</table>\n</div><div id=\"right_column\"></div></body></html>\n";
}

// A karaoke page whose script holds `lines`, each shown at the given time tag ("00:12.40").
inline std::string karaoke_page(const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string page = "<html><body><script>var syltG = new Array(";
  bool first = true;
  for (const auto& [time, text] : lines) {
    page += std::string(first ? "" : ", ") + "new Array(\"" + time + "\", \"" + text + "\")";
    first = false;
  }
  return page + ");</script><p class=\"karaoke_author\">Text: Někdo</p></body></html>\n";
}

}  // namespace site_pages
