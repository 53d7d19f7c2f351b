/*
 * Makes readable type names, either by demangling a compiler name or by joining a generic's prefix
 * with its arguments' names.
 */
#include "foundation/json_mapper/type_info.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace JsonMapper_1_0::type_info_detail {

std::string Demangle(const char* mangled) {
  int status = 0;
  // __cxa_demangle returns malloc memory, hence std::free. If it fails, the mangled name is used.
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

std::string JoinNames(std::string_view prefix, const std::vector<const TypeInfo*>& arguments) {
  std::string name(prefix);
  name += '<';
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) name += ',';
    name += arguments[i]->name;
  }
  name += '>';
  return name;
}

}  // namespace JsonMapper_1_0::type_info_detail
