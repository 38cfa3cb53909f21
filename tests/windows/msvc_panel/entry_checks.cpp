// The component as the player meets it: the client object, the factory list walked record by
// record, the version texts, and the stored configuration that it reads and discards.
#include "panel.h"
#include "report.h"

namespace panel {
namespace {

void check_factory_walk(const component& run) {
  const GUID* const expected[] = {&kLyricSourceClass, &kSearchRequirementsClass, &kComponentVersionClass};
  size_t count = 0;
  for (service_factory_base* record = run.client->service_list(); record != nullptr && count < 4;
       record = record->next, ++count) {
    if (count < 3) PANEL_CHECK(*record->class_guid == *expected[count]);
    service_holder made{};
    record->create_instance(made);
    PANEL_CHECK(made.object != nullptr);
    if (made.object == nullptr) continue;
    service_holder asked{};
    PANEL_CHECK(made.object->query(asked, *record->class_guid));
    PANEL_CHECK(asked.object == made.object);
    PANEL_CHECK(!made.object->query(asked, kActionServiceClass));
    if (asked.object != nullptr) asked.object->release();
    made.object->release();
  }
  PANEL_CHECK_EQ(count, 3);
}

void check_version_texts(const component& run) {
  auto* version = static_cast<componentversion*>(new_service(run, kComponentVersionClass));
  PANEL_CHECK(version != nullptr);
  if (version == nullptr) return;
  panel_string text("previous content");
  version->get_component_name(text);
  PANEL_CHECK_TEXT(text.get_text(), "Lyric Source - Melodara");
  version->get_component_version(text);
  PANEL_CHECK_TEXT(text.get_text(), "1.0");
  version->get_file_name(text);
  PANEL_CHECK_TEXT(text.get_text(), "foo_lyricsource_melodara.dll");
  version->get_about_message(text);
  PANEL_CHECK(memcmp(text.get_text(), "foo_lyricsource_melodara 1.0\n", 29) == 0);
  version->release();
}

void check_stored_configuration(const component& run) {
  // Two records: 16 bytes of GUID, a 32-bit length, the data.
  const unsigned char records[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 0, 0, 0, 9, 9, 9,
                                   2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0};
  memory_stream stream(records, sizeof(records));
  no_abort abort;
  run.client->load_config(&stream, abort);
  PANEL_CHECK_EQ(stream.position(), sizeof(records));
}

}  // namespace

void check_entry(const component& run) {
  PANEL_CHECK_EQ(run.client->client_version(), 77);
  PANEL_CHECK(!run.client->is_debug_build());
  check_factory_walk(run);
  check_version_texts(run);
  check_stored_configuration(run);
}

}  // namespace panel
