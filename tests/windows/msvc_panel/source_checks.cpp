// The lyric source called as the panel's compiler calls it: GetSourceGuid returning its 16
// bytes through the caller's address, and a whole search and load of the small site.
#include "panel.h"
#include "report.h"
#include "site_pages.h"

namespace panel {
namespace {

void check_item(result_item& item, int32_t synced, const char* address) {
  PANEL_CHECK_EQ(item.synced, synced);
  PANEL_CHECK_TEXT(item.artist.get_text(), kArtist);
  PANEL_CHECK_TEXT(item.album.get_text(), kAlbum);
  PANEL_CHECK_TEXT(item.title.get_text(), kTitle);
  PANEL_CHECK_TEXT(item.first.get_text(), address);
  PANEL_CHECK_TEXT(item.second.get_text(), address);
  PANEL_CHECK(item.source == kMelodaraSource);  // a GUID passed by value
  PANEL_CHECK_EQ(item.kind, 3);
  PANEL_CHECK_EQ(item.extra, 0);
}

}  // namespace

void check_source_guid(const component& run) {
  lyric_source_base* first = new_source(run);
  lyric_source_base* second = new_source(run);
  const void* const table = *reinterpret_cast<void* const*>(first);
  const GUID id = first->GetSourceGuid();
  PANEL_CHECK(id == kMelodaraSource);
  // The result went where it belongs and nowhere else: the object is as it was.
  PANEL_CHECK(*reinterpret_cast<void* const*>(first) == table);
  PANEL_CHECK_EQ(first->add_ref(), 2);
  PANEL_CHECK_EQ(first->release(), 1);
  panel_string name("old name");
  first->GetSourceName(name);
  PANEL_CHECK_TEXT(name.get_text(), "Online DB: Melodara");
  PANEL_CHECK(first->HasAction());
  PANEL_CHECK(second->GetSourceGuid() == kMelodaraSource);
  PANEL_CHECK_EQ(first->release(), 0);
  PANEL_CHECK_EQ(second->release(), 0);
}

void check_search_and_load(const component& run) {
  scene site(run);
  counted<service_base> prepared;
  prepared.add_ref();
  PANEL_CHECK(site.source->PrepareSearch(1, &prepared, 3));
  PANEL_CHECK_EQ(prepared.count(), 1);

  PANEL_CHECK(site.search(kArtist, kTitle));
  site.check_restored();
  PANEL_CHECK_TEXT(site.host.last_user_agent.get_text(), "Mozilla Firefox");
  PANEL_CHECK_EQ(site.host.downloads, 2);
  PANEL_CHECK_EQ(site.list.size(), 2);
  if (site.list.size() != 2) return;
  check_item(site.list[0], 0, kTextAddress);
  check_item(site.list[1], 1, kKaraokeAddress);

  PANEL_CHECK(site.source->LoadLyric(&site.list[0]));
  PANEL_CHECK_TEXT(site.list[0].lyric.get_text(), kTextLyric);
  PANEL_CHECK(site.source->LoadLyric(&site.list[1]));
  PANEL_CHECK_TEXT(site.list[1].lyric.get_text(), kKaraokeLyric);
  PANEL_CHECK_TEXT(site.host.last_address.get_text(), kKaraokeAddress);
  PANEL_CHECK_EQ(run.stack_depth(), 0);
}

}  // namespace panel
