#include "component/find_unique_service.h"

#include "component/module_state.h"
#include "player/service_exceptions.h"
#include "platform/boundary.h"

namespace melodara {

service_ptr_t<service_base> find_unique_service(const GUID& class_guid) {
  player_api& api = *registered_player_api;
  const player_api::class_handle handle = platform::CallOut([&] { return api.find_service_class(class_guid); });
  const std::size_t count = platform::CallOut([&] { return api.count_services(handle); });
  if (count == 0) throw exception_service_not_found();
  if (count > 1) throw exception_service_duplicated();
  service_ptr_t<service_base> found;
  platform::CallOut([&] { api.create_service(found, handle, 0); });
  return found;
}

}  // namespace melodara
