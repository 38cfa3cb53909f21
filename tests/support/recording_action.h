// The player's one action service, as a test registers it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/counted.h"
#include "panel/panel.h"

namespace support {

// An action service that remembers the values it was run with.
class recording_action : public host::counted<action_service> {
 public:
  virtual ~recording_action() = default;
  bool run(std::uint32_t value) override {
    values.push_back(value);
    return true;
  }
  std::vector<std::uint32_t> values;
};

}  // namespace support
