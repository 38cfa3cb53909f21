// A port for tests that want a connection refused.
#pragma once

namespace support {

// A port on 127.0.0.1 that nothing listens on: bound to learn a free number, then let go.
[[nodiscard]] int ClosedPort();

}  // namespace support
