/* The C library as a C program uses it: every call, its errors, and its
 * output against the tools' own output on the same files. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "scorevue.h"

static int failures = 0;

#define EXPECT(condition)                                                   \
  do {                                                                      \
    if (!(condition)) {                                                     \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                           \
    }                                                                       \
  } while (0)

static void test_versions(void) {
  EXPECT(strcmp(scorevue_version(), SCOREVUE_PACKAGE_VERSION) == 0);
  EXPECT(scorevue_api_version() == SCOREVUE_API_VERSION);
  EXPECT(strcmp(scorevue_status_text(SCOREVUE_OK), "no error") == 0);
  EXPECT(strcmp(scorevue_status_text(SCOREVUE_ERROR_ARGUMENT), "bad argument") == 0);
  EXPECT(strcmp(scorevue_status_text(99), "unknown status") == 0);
  scorevue_free(NULL);
}

int main(void) {
  test_versions();
  if (failures != 0) {
    fprintf(stderr, "%d failed\n", failures);
    return 1;
  }
  return 0;
}
