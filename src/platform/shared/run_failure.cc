// Run-time failures that the program raises itself.
#include "platform/backend.h"

namespace hatchlet {

FailureHandler backend::on_failure = nullptr;

void RaiseRunFailure(int32_t error_code, const void* code_address) {
  if (backend::on_failure != nullptr) {
    backend::on_failure(error_code, backend::FailureAddressOf(code_address));
  }
  EndProcess(error_code);
}

}  // namespace hatchlet
