// The panel's objects made to fail on purpose, to see what the component does when the panel
// raises in the middle of its work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "host/panel_objects.h"

namespace support {

// The error that the failing objects raise.
class panel_fault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every call made on a host, list or item that shares the plan is numbered from 1; the call
// numbered `fail_at` raises panel_fault("panel fault at call N (Operation)") before doing
// anything, and the calls after it work again.
class call_faults {
 public:
  // Restarts the numbering; 0 makes no call fail.
  void fail_at(std::size_t call) noexcept {
    failing_call_ = call;
    calls_ = 0;
  }
  // The calls numbered since the last fail_at, the failing one included.
  std::size_t calls() const noexcept { return calls_; }
  // Numbers one call of `operation`; raises when it is the failing one.
  void count(const char* operation);

 private:
  std::size_t failing_call_ = 0;
  std::size_t calls_ = 0;
};

// A host object whose every DownloadPage is numbered in `faults`, which outlives it.
class faulty_host : public host::panel_host {
 public:
  faulty_host(host::page_source pages, call_faults& faults) : panel_host(std::move(pages)), faults_(faults) {}
  bool DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) override;

 private:
  call_faults& faults_;
};

// An item whose every operation is numbered in `faults`; a failing one is not recorded.
class faulty_item : public host::result_item {
 public:
  explicit faulty_item(call_faults& faults) noexcept : faults_(faults) {}
  void SetInfo(const char* artist, const char* album, const char* title) override;
  void SetSource(const char* first, const char* second, GUID source, std::int32_t kind) override;
  void SetSynced(std::int32_t synced) override;
  void SetLyricText(const char* text) override;
  void SetExtra(std::int32_t extra) override;
  void reserved_slot_5() override;
  void GetSource(pfc::string_base& first, pfc::string_base& second) override;

 private:
  call_faults& faults_;
};

// A list whose every NewItem is numbered in `faults`, and whose items are faulty_items.
class faulty_list : public host::result_list {
 public:
  explicit faulty_list(call_faults& faults) noexcept : faults_(faults) {}
  lyric_result_item* NewItem() override;

 private:
  call_faults& faults_;
};

}  // namespace support
