/*
 * Fills gaps among descriptors 0 to 2 in ascending order, since open returns the lowest free
 * number.
 */
#include "platform/linux/standard_handles.h"

#include <fcntl.h>
#include <unistd.h>

namespace hatchlet::lnx {

void OccupyClosedStandardHandles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd != -1 && null_fd != fd) close(null_fd);
  }
}

}  // namespace hatchlet::lnx
