/* A test seam outside the program: preloaded into a run, it makes the file
   system fail as some do. PIXORANT_FAULT_MAP set: a read-only shared
   mapping of a file fails with ENOMEM (no address space left).
   PIXORANT_FAULT_NO_EXCHANGE set: renameat2 cannot swap two names (EINVAL,
   as on NFS). Everything else goes to the real functions. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/types.h>

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  if (getenv("PIXORANT_FAULT_MAP") != NULL && fd >= 0 && protection == PROT_READ && (flags & MAP_SHARED) != 0) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  void* (*real)(void*, size_t, int, int, int, off_t) =
      (void* (*)(void*, size_t, int, int, int, off_t))dlsym(RTLD_NEXT, "mmap");
  return real(address, length, protection, flags, fd, offset);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned int flags) {
  if (getenv("PIXORANT_FAULT_NO_EXCHANGE") != NULL && (flags & RENAME_EXCHANGE) != 0) {
    errno = EINVAL;
    return -1;
  }
  int (*real)(int, const char*, int, const char*, unsigned int) =
      (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
  return real(fromDirectory, from, toDirectory, to, flags);
}
