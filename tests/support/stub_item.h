// The panel's result item at the least cost, for tests and benchmarks that measure the
// component and not the panel.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "panel/panel.h"

namespace support {

// Keeps nothing that it is handed and gives back one address as both of its stored ones, as
// an item of the panel's gives back what a search stored. An item that must keep something
// overrides that operation alone.
class stub_item : public lyric_result_item {
 public:
  explicit stub_item(std::string address = {}) : address_(std::move(address)) {}

  void SetInfo(const char*, const char*, const char*) override {}
  void SetSource(const char*, const char*, GUID, std::int32_t) override {}
  void SetSynced(std::int32_t) override {}
  void SetLyricText(const char*) override {}
  void SetExtra(std::int32_t) override {}
  void reserved_slot_5() override {}
  void GetSource(pfc::string_base& first, pfc::string_base& second) override {
    first.set_text(address_.data(), address_.size());
    second.set_text(address_.data(), address_.size());
  }

 private:
  std::string address_;
};

}  // namespace support
