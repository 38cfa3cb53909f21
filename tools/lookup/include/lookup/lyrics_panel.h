// The lookup's stand-in for the player's lyrics panel: it loads the component module by
// path, finds the lyric source through the module's factory list under the panel's class
// GUID, binds a host object to it and makes the calls that the panel makes.
#pragma once

#include <memory>
#include <string>

#include "host/module.h"
#include "host/panel_objects.h"
#include "host/registry.h"
#include "panel/lyric_source_base.h"

namespace lookup {

// The component's entry in the player's component list.
struct version_record {
  std::string file_name;
  std::string name;
  std::string version;
  std::string about;
};

// One lyric source of the module, driven as the panel drives it. Each session has a source of
// its own, so that sessions on different threads share nothing but the module.
class source_session {
 public:
  explicit source_session(service_ptr_t<lyric_source_base> source) : source_(std::move(source)) {}

  // Binds `page_host` to the source; it must outlive the session. Searches and loads before a
  // host is bound find nothing.
  void bind(lyric_source_host& page_host);

  // Adds to `results` the items that the source finds for the track, in the order it adds
  // them. Errors of the host and of the component pass unchanged; the items added before
  // one stay in `results`.
  void search(const std::string& artist, const std::string& title, host::result_list& results);

  // An item for one result address, as the panel keeps it: the address stored twice, marked
  // as karaoke or text by `synced`, with the artist, album and title given.
  [[nodiscard]] std::unique_ptr<host::result_item> item_for(const std::string& address, bool synced,
                                                            const std::string& artist, const std::string& album,
                                                            const std::string& title);

  // Gives `item` its lyric text; false when the source finds none.
  bool load(host::result_item& item);

 private:
  service_ptr_t<lyric_source_base> source_;
};

class lyrics_panel {
 public:
  // Loads the module at `module_path` and registers its factories as the player would.
  // Raises std::runtime_error when the module, its export or its lyric source is missing.
  explicit lyrics_panel(const std::string& module_path);
  lyrics_panel(const lyrics_panel&) = delete;
  lyrics_panel& operator=(const lyrics_panel&) = delete;

  [[nodiscard]] version_record version();

  // The panel's own source, as source_session describes; `page_host` must outlive the panel.
  void bind(lyric_source_host& page_host) { session_.bind(page_host); }
  void search(const std::string& artist, const std::string& title, host::result_list& results) {
    session_.search(artist, title, results);
  }
  [[nodiscard]] std::unique_ptr<host::result_item> item_for(const std::string& address, bool synced,
                                                            const std::string& artist, const std::string& album,
                                                            const std::string& title) {
    return session_.item_for(address, synced, artist, album, title);
  }
  bool load(host::result_item& item) { return session_.load(item); }

  // A further source of the module, for work on another thread. The panel must outlive it.
  // Safe to call from several threads at once.
  [[nodiscard]] source_session new_session();

 private:
  // Registers the module's factories, then makes the panel's own source.
  source_session first_session();
  // A new reference to the one service registered under `class_guid`.
  service_ptr_t<service_base> create_service(const GUID& class_guid, const char* what);

  std::string module_file_;
  host::service_registry registry_;
  host::loaded_module module_;
  source_session session_;
};

// The panel with the module at `module_path` loaded. The module installs its own handler for
// the stopping signals as it loads; ours (tools/signals.h) take over again at once, and a
// signal meanwhile waits for them.
[[nodiscard]] std::unique_ptr<lyrics_panel> load_lyrics_panel(const std::string& module_path);

}  // namespace lookup
