// A configuration stream whose storage fails.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "host/streams.h"

namespace support {

// Reads `data` as host::memory_reader does, but every read_exact raises
// host::stream_error("stream storage failed"), as a stream whose storage fails would.
class broken_reader : public host::memory_reader {
 public:
  explicit broken_reader(std::vector<unsigned char> data) : memory_reader(std::move(data)) {}
  void read_exact(void*, std::size_t, abort_callback&) override {
    throw host::stream_error("stream storage failed");
  }
};

}  // namespace support
