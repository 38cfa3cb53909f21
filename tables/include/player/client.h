// What the player and the component hand each other through the export.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/factory.h"
#include "player/service_ptr.h"
#include "player/streams.h"

// The player's service registry, handed to the export.
class player_api {
 public:
  // An opaque handle for the services registered under a class GUID.
  using class_handle = const void*;

  // [thread-safe] The handle of the class named by `guid`, valid for the registry's life.
  virtual class_handle find_service_class(const GUID& guid) = 0;
  // [thread-safe] Stores a new reference to the index-th service of the class, the caller's to
  // release, in the caller's holder `out`; the result is not consulted by the component.
  virtual bool create_service(service_ptr_t<service_base>& out, class_handle handle,
                              std::size_t index) = 0;
  // [thread-safe] How many services are registered under the class.
  virtual std::size_t count_services(class_handle handle) = 0;

 protected:
  ~player_api() = default;
};

// The version of the client object's table that the player expects and the component offers.
inline constexpr std::int32_t client_interface_version = 77;

// The component's single client object, returned by the export.
class component_client {
 public:
  // [thread-safe] The interface version the component was built for: client_interface_version.
  virtual std::int32_t client_version() = 0;
  // [thread-safe] The first record of the component's factory list, owned by the module and
  // fixed once it is loaded.
  virtual service_factory_base* service_list() = 0;
  // [main-thread] Writes the component's configuration records to `out`, borrowed (it has
  // none: writes nothing).
  virtual void store_config(stream_writer* out, abort_callback& abort) = 0;
  // [main-thread] Reads and discards the stored configuration records from `in`, borrowed;
  // the stream's own exceptions pass.
  virtual void load_config(stream_reader* in, abort_callback& abort) = 0;
  // [load] Hands over the module's full path and file name; the file name is copied and
  // replaces the stored one, which the version record reads from any thread afterwards.
  virtual void set_module_path(const char* path, const char* file_name) = 0;
  // [main-thread] The player's report that its services are, or are no longer, available.
  virtual void set_services_ready(bool ready) = 0;
  // [thread-safe] False: the component is a release build.
  virtual bool is_debug_build() = 0;

 protected:
  ~component_client() = default;
};

// The module's one export, a plain C function:
//   component_client* foobar2000_get_interface(player_api* api, void* instance);
// [load] It stores `api` (replacing an earlier one), which the player keeps alive for the
// module's life and which the component's services call from any thread afterwards, and
// returns the single client object, which lives as long as the module and is never released.
using foobar2000_get_interface_t = component_client* (*)(player_api* api, void* instance);
inline constexpr const char foobar2000_get_interface_name[] = "foobar2000_get_interface";
