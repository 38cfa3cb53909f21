#include "source/my_lyrics_source.h"

#include "component/find_unique_service.h"
#include "platform/boundary.h"
#include "platform/call_stack.h"
#include "scrape/lyric_page.h"
#include "scrape/search_page.h"

namespace {

constexpr char kSourceName[] = "Online DB: Melodara";

}  // namespace

void my_lyrics_source::GetSourceName(pfc::string_base& out) {
  platform::TableOperation(
      [&] { platform::CallOut([&] { out.set_text(kSourceName, sizeof(kSourceName) - 1); }); });
}

#if MELODARA_BRIDGES_MSVC_ABI
GUID* my_lyrics_source::GetSourceGuid(GUID* result) {
  *result = source_guid;
  return result;
}
#else
GUID my_lyrics_source::GetSourceGuid() { return source_guid; }
#endif

bool my_lyrics_source::PrepareSearch(std::uintptr_t, service_base* service, std::uintptr_t) {
  return platform::TableOperation([&] {
    const auto owned = service_ptr_t<service_base>::adopt(service);
    // Nothing of the component's runs here: the scope is opened only so that the player's
    // tracker, whose record a crash report shows, learns that the panel prepared a search.
    // It is closed before `service` is released at the return, since that release runs the
    // panel's code, not ours.
    { const platform::call_stack_scope scope("my_lyrics_source::PrepareSearch"); }
    return true;
  });
}

bool my_lyrics_source::Search(const lyric_search_request* request, std::uintptr_t,
                              lyric_result_list* list) {
  return platform::TableOperation([&] {
    const auto owned_list = service_ptr_t<lyric_result_list>::adopt(list);
    const platform::call_stack_scope scope("my_lyrics_source::Search");
    // A source the panel never bound has nowhere to download from: it finds nothing.
    if (!host_) return false;
    return melodara::SearchSite(*host_, *request, *owned_list, source_guid);
  });
}

bool my_lyrics_source::LoadLyric(lyric_result_item* item) {
  // No call-stack scope, unlike Search: the labels are what the player's crash reports show
  // of the component, and the player has only ever been given those of PrepareSearch and
  // Search.
  return platform::TableOperation([&] {
    if (!host_) return false;
    return melodara::LoadLyricPage(*host_, *item);
  });
}

bool my_lyrics_source::HasAction() { return true; }

void my_lyrics_source::RunAction(std::uint32_t value) {
  platform::TableOperation([&] {
    const service_ptr_t<service_base> found = melodara::find_unique_service(action_service::class_guid);
    platform::CallOut([&] { static_cast<action_service*>(found.get())->run(value); });
  });
}

void my_lyrics_source::BindHost(lyric_source_host* host) {
  auto argument = service_ptr_t<lyric_source_host>::adopt(host);
  host_.copy(host);
}
