/* A host written in C, without any Qt application object, that loads the
 * companion library by path and drives a text read and one compaction.
 * Arguments: library, source, destination, password, log file. */

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    printf("NOLOAD\n");
    return 3;
  }
  int (*load)(int, uint16_t*, int) = (int (*)(int, uint16_t*, int))dlsym(library, "ResLoadString");
  int32_t (*enable)(const char*) = (int32_t(*)(const char*))dlsym(library, "EnableLog");
  int32_t (*compact)(const char*, const char*, const char*) =
      (int32_t(*)(const char*, const char*, const char*))dlsym(library, "Compact");
  int32_t (*state)(void) = (int32_t(*)(void))dlsym(library, "GetThreadState");
  int32_t (*disable)(void) = (int32_t(*)(void))dlsym(library, "DisableLog");
  if (!load || !enable || !compact || !state || !disable) {
    printf("NOSYMBOL\n");
    return 4;
  }
  uint16_t buffer[64];
  printf("TEXT=%d\n", load(1, buffer, 64));
  printf("FRESH=%d\n", (int)state());
  enable(argv[5]);
  compact(argv[2], argv[3], argv[4]);
  int32_t s;
  int waited = 0;
  while ((s = state()) == -1 && waited < 30000) {
    usleep(1000);
    ++waited;
  }
  disable();
  printf("STATE=%d\n", (int)s);
  dlclose(library);
  return 0;
}
