#include "frame/product.h"

#include "platform/installer.h"

namespace rov {

bool IsProductInstalled(const char* product_code) {
    int32_t state = plat::ProductState(product_code);
    return state == plat::kStateDefault || state == plat::kStateAbsent;
}

}  // namespace rov
