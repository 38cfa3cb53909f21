/*
 * Stands in for the player's lyrics panel. The constructor loads the module, registers its
 * factories in a registry of its own and makes one lyric source from it, which the panel's
 * forwarding calls drive through a source_session. Further sessions come from the same registry,
 * each with its own source. The version record is created anew on each call.
 */
#include "lookup/lyrics_panel.h"

#include <stdexcept>

#include "host/host_string.h"
#include "player/componentversion.h"
#include "process/signals.h"

namespace lookup {

// Members are built in declaration order: first_session needs registry_ and module_ already built,
// so session_ must stay declared after them.
lyrics_panel::lyrics_panel(const std::string& module_path)
    : module_file_(host::file_name_of(module_path)),
      module_(module_path, registry_),
      session_(first_session()) {}

source_session lyrics_panel::first_session() {
  // Factories must be added before the first source is made, or count_services finds none and the
  // constructor throws.
  registry_.add_factories(module_.client().service_list());
  return new_session();
}

source_session lyrics_panel::new_session() {
  service_ptr_t<service_base> made = create_service(lyric_source_base::class_guid, "lyric source");
  return source_session(service_ptr_t<lyric_source_base>::adopt(static_cast<lyric_source_base*>(made.detach())));
}

service_ptr_t<service_base> lyrics_panel::create_service(const GUID& class_guid, const char* what) {
  const player_api::class_handle handle = registry_.find_service_class(class_guid);
  // With no factory under the class GUID, loading stops here with an error that names the module's
  // file.
  if (registry_.count_services(handle) == 0) {
    throw std::runtime_error(module_file_ + " offers no " + what);
  }
  service_ptr_t<service_base> made;
  registry_.create_service(made, handle, 0);
  if (!made) throw std::runtime_error(module_file_ + " did not create its " + what);
  return made;
}

version_record lyrics_panel::version() {
  const service_ptr_t<service_base> made = create_service(componentversion::class_guid, "version record");
  auto& record = static_cast<componentversion&>(*made);
  host::text_string text;
  version_record read;
  record.get_file_name(text);
  read.file_name = text.str();
  record.get_component_name(text);
  read.name = text.str();
  record.get_component_version(text);
  read.version = text.str();
  record.get_about_message(text);
  read.about = text.str();
  return read;
}

void source_session::bind(lyric_source_host& page_host) {
  page_host.add_ref();  // the reference that travels with the argument
  source_->BindHost(&page_host);
}

void source_session::search(const std::string& artist, const std::string& title, host::result_list& results) {
  // The source is prepared before each search. The request carries only artist and title; its
  // other two fields stay null.
  source_->PrepareSearch(0, nullptr, 0);
  const lyric_search_request request{nullptr, artist.c_str(), nullptr, title.c_str()};
  results.add_ref();  // consumed by Search
  source_->Search(&request, 0, &results);
}

std::unique_ptr<host::result_item> source_session::item_for(const std::string& address, bool synced,
                                                            const std::string& artist, const std::string& album,
                                                            const std::string& title) {
  auto item = std::make_unique<host::result_item>();
  item->SetSynced(synced ? synced_lyric : unsynced_lyric);
  item->SetInfo(artist.c_str(), album.c_str(), title.c_str());
  item->SetSource(address.c_str(), address.c_str(), source_->GetSourceGuid(), web_source_kind);
  item->SetExtra(no_extra);
  return item;
}

bool source_session::load(host::result_item& item) { return source_->LoadLyric(&item); }

std::unique_ptr<lyrics_panel> load_lyrics_panel(const std::string& module_path) {
  const process::held_signals held;
  auto panel = std::make_unique<lyrics_panel>(module_path);
  // Our handlers go back in while `held` still holds the signals, so a signal that arrived during
  // loading reaches them once `held` ends at return.
  process::install_signal_handlers();
  return panel;
}

}  // namespace lookup
