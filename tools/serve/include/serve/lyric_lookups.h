// The component's searches and loads for the API server: each runs in a lyric source of its
// own, bound to a host object of its own, and identical ones asked at the same time share one
// run.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/panel_objects.h"
#include "lookup/lyrics_panel.h"
#include "serve/single_flight.h"
#include "serve/site_pages.h"

namespace serve {

class lyric_lookups {
 public:
  // Both must outlive the lookups.
  lyric_lookups(lookup::lyrics_panel& panel, site_pages& site) : panel_(panel), site_(site) {}

  // Every song that the source gives for the artist (kEverySong), in its order: which of
  // them names a track is track_choice.h's to say.
  [[nodiscard]] std::shared_ptr<const std::unique_ptr<host::result_list>> search(
      const std::string& artist, const request_bounds& bounds, page_origin origin);

  // The lyric text that the source loads from a result address; nothing when it finds none.
  [[nodiscard]] std::optional<std::string> load(const std::string& address, bool synced,
                                                const request_bounds& bounds, page_origin origin);

  // The server stops: the lookups are refused every further page.
  void stop() noexcept { site_.stop(); }

 private:
  lookup::lyrics_panel& panel_;
  site_pages& site_;
  single_flight<std::unique_ptr<host::result_list>> searches_;
  single_flight<std::optional<std::string>> loads_;
};

}  // namespace serve
