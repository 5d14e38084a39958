#include "platform/freed_memory.hpp"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvanith::platform {

void return_freed_memory() {
#if defined(__GLIBC__)
  // 0: keep no padding at the top of the main heap; the free pages inside each arena go as well.
  malloc_trim(0);
#endif
}

}  // namespace corvanith::platform
