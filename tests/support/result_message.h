#pragma once

#include <string>
#include <string_view>

#include "fakes.h"

namespace sorvelin::testing {

// The result message of a conversion that left `count` lines unconverted.
inline Message resultMessage(std::string_view count) {
  return {"information", std::string(" ").append(count) + " Entry not converted", "Log"};
}

}  // namespace sorvelin::testing
